// The skin mask from the AI segmentation: erode and blur it at half its size, compose it onto
// the frame's orientation at its own size, and smooth it over time against the mask kept from the
// previous frame, a copy in a target of its own.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "core/gl/gl_render_target.h"
#include "core/kelo_context.h"
#include "modules/beautify/beautify_image.h"
#include "modules/beautify/beautify_pass_support.h"
#include "modules/global/passes/ai_image_orientation.h"
#include "utils/kept_key.h"
#include "utils/log.h"

namespace {

using namespace kelo::beautify;
using FloatUniformMap = BeautifyImage::FloatUniformMap;
using Maps = std::vector<FloatUniformMap>;

// The two Gaussian targets are shared by the mask blur and the smoothing, so their content is
// valid only until the next Gaussian run.
const std::string &kErode = kelo::KeptText("rtt_other_skin_erode"),
                  &kGaussX = kelo::KeptText("rtt_gaussian_blur_whole_white_skin_x"),
                  &kGaussY = kelo::KeptText("rtt_gaussian_blur_whole_white_skin_y"),
                  &kLastMask = kelo::KeptText("rtt_skin_last_mask"), &kDiff = kelo::KeptText("rtt_skin_diff"),
                  &kSmooth = kelo::KeptText("rtt_skin_smooth");
const std::string& kCopyKey = kelo::KeptText("shader_re_choose");
// The text reads the varying texc, so the vertex text given to KeepSkinMask has to write it. The
// smoothing passes its own vertex text for this.
const std::string& kCopyFragment = kelo::KeptText(
    "\n        varying vec2 texc;\n        void main(){\n\t        gl_FragColor = texture2D(tex_mask,texc);\n        "
    "}");

// Texture uniforms need the "tex_" prefix: PreciousBeautyRender looks only at such names when it
// checks whether an input is the target's own texture.
const std::string &kTexOrigin = kelo::KeptText("tex_origin"), &kOffset = kelo::KeptText("offset"),
                  &kCoreSize = kelo::KeptText("coreSize"), &kType = kelo::KeptText("type"),
                  &kSampleDirs4 = kelo::KeptText("arrfloat4_sampleDirs"), &kR = kelo::KeptText("r"),
                  &kSampleDirs = kelo::KeptText("sampleDirs"), &kWeight = kelo::KeptText("arrfloat_weight"),
                  &kTexSkin = kelo::KeptText("tex_skin"), &kTexSkinBlur = kelo::KeptText("tex_skin_blur"),
                  &kFlipX = kelo::KeptText("flip_x"), &kFlipY = kelo::KeptText("flip_y"),
                  &kModelMatrix = kelo::KeptText("model_matrix"), &kWidth = kelo::KeptText("width"),
                  &kHeight = kelo::KeptText("height"), &kWidthRot = kelo::KeptText("width_rot"),
                  &kHeightRot = kelo::KeptText("height_rot"), &kCos = kelo::KeptText("cosAngle"),
                  &kSin = kelo::KeptText("sinAngle"), &kOutWh = kelo::KeptText("out_wh"),
                  &kInWh = kelo::KeptText("in_wh"), &kTexMask = kelo::KeptText("tex_mask"),
                  &kTexLastMask = kelo::KeptText("tex_last_mask"), &kTexDiff = kelo::KeptText("tex_diff");

// About 1 / sqrt(2), so a diagonal direction is as long as an axis one: 0.707 squared twice is
// about 1.
constexpr float kDiagonal = 0.707f;
constexpr std::array<float, 6> kWeights = {0.185555f, 0.166531f, 0.120384f, 0.0700949f, 0.0328741f, 0.0124185f};

// Every pass draws into a target of its own, bound without being made current.
bool Pass(int w, int h, const std::string& vertex, const std::string& fragment, const std::string& key,
          const Maps& maps, const std::string& target) {
  // Reused by every pass to avoid building a new vector each time. The vertex text must be first,
  // because the renderer takes element 0 as vertex and element 1 as fragment. Shared static
  // storage also means that passes must not run on two threads at once.
  static auto& shaders = *new std::vector<std::string>(2);
  shaders[0] = vertex;
  shaders[1] = fragment;
  return BeautifyImage::PreciousBeautyRender(w, h, shaders, key, maps, target, false, true, false, false, 0);
}

// Assigning replaces the whole entry, so no value of an earlier frame stays in the static maps
// even when the count changes.
void Put(FloatUniformMap& map, const std::string& name, std::initializer_list<float> values) {
  map[name].assign(values);
}
void PutArray(FloatUniformMap& map, const std::string& name, const float* values, size_t n) {
  map[name].assign(values, values + n);
}

uint32_t TextureOf(const std::string& name) {
  std::shared_ptr<GLRenderTarget> t = ColourTarget(name);
  return t ? t->getTex() : 0;
}

// Half the mask size, rounded up for positive sizes.
int Half(int side) { return TruncatedSize(double(float(side) * 0.5f) + 0.5); }

// Both sizes are checked up front because the passes draw at full and at half size; a refusal then
// comes before any target is touched.
bool MaskSizesAllowed(const char* who, int maskW, int maskH) {
  return SizeAllowed(who, maskW, maskH) && SizeAllowed(who, Half(maskW), Half(maskH));
}

// The separable Gaussian of source into the two Gaussian targets; false when a draw failed.
bool Gaussian(int hw, int hh, float r, const std::string& vertex, const std::string& fragment,
              const std::string& key, uint32_t source) {
  // Kept between calls, with one map for each direction. Everything that depends on the call is
  // written again below, so two runs with different r or size do not mix.
  static auto &x = *new Maps(1), &y = *new Maps(1);
  for (Maps* m : {&x, &y}) {
    Put((*m)[0], kR, {r});
    PutArray((*m)[0], kWeight, kWeights.data(), kWeights.size());
    Put((*m)[0], kOffset, {1.f / float(hw), 1.f / float(hh)});
  }
  Put(x[0], kTexOrigin, {float(source)});
  // Two opposite one-texel steps along x: a half width of 200 gives (0.005, 0) and (-0.005, 0).
  // The second pass has the same pair along y.
  Put(x[0], kSampleDirs, {1.f / float(hw), 0.f, -1.f / float(hw), 0.f});
  Put(x[0], kType, {0.f});
  if (!Pass(hw, hh, vertex, fragment, key, x, kGaussX)) return false;
  // Looked up only after the horizontal pass has drawn, as before that the target may not exist or
  // may hold an older blur.
  Put(y[0], kTexOrigin, {float(TextureOf(kGaussX))});
  Put(y[0], kSampleDirs, {0.f, 1.f / float(hh), 0.f, -1.f / float(hh)});
  Put(y[0], kType, {1.f});
  return Pass(hw, hh, vertex, fragment, key, y, kGaussY);
}

}  // namespace

// Erodes the mask at half size, blurs the result, then composes the original and blurred masks at
// full mask size into outRtt. Each stage samples the one before it, and the first failure returns
// 0 without running the rest.
uint32_t BeautifyImage::BeautifyPreprocessBlurSkinSeg(
    int maskW, int maskH, int frameW, int frameH, const std::string& gaussVS, const std::string& gaussFS,
    std::vector<float>& maskMatrix, const std::string& gaussName, const std::string&, const std::string&,
    const std::string&, const std::string& chooseVS, const std::string& chooseFS, const std::string& chooseName,
    const std::string& erodeVS, const std::string& erodeFS, const std::string& erodeName, const std::string&,
    const std::string&, const std::string&, int maskTex, const std::string& outRtt) {
  static constexpr char kWho[] = "BeautifyPreprocessBlurSkinSeg";
  if (maskMatrix.size() < 6) {
    KLOGW(LOG_MODULE_KELO_BEAUTY, "{}: {} matrix values, 6 needed", kWho, maskMatrix.size());
    return 0;
  }
  if (!MaskSizesAllowed(kWho, maskW, maskH) || !SizeAllowed(kWho, frameW, frameH)) return 0;
  BindingScope binding;
  const bool detecting = g_context.m_face_detect_mode != 0;
  // With face detection on, the erode gets a core size of 1.875 and the blur a radius value of
  // 4.5; with it off they get 0 and 0.75.
  const float coreSize = detecting ? 1.875f : 0.f, r = detecting ? 4.5f : 0.75f;
  const int hw = Half(maskW), hh = Half(maskH);

  static auto &erode = *new Maps(1), &compose = *new Maps(1);
  Put(erode[0], kTexOrigin, {float(maskTex)});
  Put(erode[0], kOffset, {1.f / float(hw), 1.f / float(hh)});
  Put(erode[0], kCoreSize, {coreSize});
  Put(erode[0], kType, {1.f});
  // Eight x, y directions, 45 degrees apart and starting at (1, 0), in 16 floats.
  Put(erode[0], kSampleDirs4, {1.f, 0.f, kDiagonal, kDiagonal, 0.f, 1.f, -kDiagonal, kDiagonal, -1.f, 0.f, -kDiagonal,
                               -kDiagonal, 0.f, -1.f, kDiagonal, -kDiagonal});
  // The || runs the erode first and evaluates the lookup of its texture only once it has drawn.
  if (!Pass(hw, hh, erodeVS, erodeFS, erodeName, erode, kErode) ||
      !Gaussian(hw, hh, r, gaussVS, gaussFS, gaussName, TextureOf(kErode)))
    return 0;

  const AIImageOrientation o = AIImageOrientationOf(g_context.m_buf_mat, frameW, frameH);
  FloatUniformMap& c = compose[0];
  Put(c, kTexSkin, {float(maskTex)});
  Put(c, kTexSkinBlur, {float(TextureOf(kGaussY))});
  Put(c, kFlipX, {o.flip_x});
  Put(c, kFlipY, {o.flip_y});
  // Writes straight into the vector that indexing creates in the map. The size check at the top
  // guarantees the six values read here.
  AffineToModelMatrix(maskMatrix.data(), c[kModelMatrix]);
  Put(c, kWidth, {float(frameW)});
  Put(c, kHeight, {float(frameH)});
  Put(c, kWidthRot, {o.width_rot});
  Put(c, kHeightRot, {o.height_rot});
  Put(c, kCos, {o.cos_angle});
  Put(c, kSin, {o.sin_angle});
  Put(c, kOutWh, {float(maskW), float(maskH)});
  Put(c, kInWh, {float(frameW), float(frameH)});
  if (!Pass(maskW, maskH, chooseVS, chooseFS, chooseName, compose, outRtt)) return 0;
  return TextureOf(outRtt);
}

// Compares the current mask with the kept one at half size, blurs the difference and lets the
// smoothing shader weigh both masks with it at full mask size. Returns the smoothed texture, or 0
// as soon as a step fails.
uint32_t BeautifyImage::BeautifyPreprocessSkinSegSmooth(int maskW, int maskH, int, int, const std::string& smoothVS,
                                                        const std::string& smoothFS, const std::string& smoothName,
                                                        const std::string& gaussVS, const std::string& gaussFS,
                                                        const std::string& gaussName, const std::string& diffVS,
                                                        const std::string& diffFS, const std::string& diffName,
                                                        int curMaskTex, int lastMaskTex, const std::string&) {
  static constexpr char kWho[] = "BeautifyPreprocessSkinSegSmooth";
  if (!MaskSizesAllowed(kWho, maskW, maskH)) return 0;
  BindingScope binding;
  const int hw = Half(maskW), hh = Half(maskH);
  // The previous mask may already be the kept copy; the copy pass never reads its own target.
  if (uint32_t(lastMaskTex) != TextureOf(kLastMask) && !KeepSkinMask(maskW, maskH, smoothVS, uint32_t(lastMaskTex)))
    return 0;
  // Looked up after the copy, so the passes below read the kept target and not the texture the
  // caller passed in.
  const uint32_t last = TextureOf(kLastMask);

  static auto &diff = *new Maps(1), &smooth = *new Maps(1);
  Put(diff[0], kTexMask, {float(curMaskTex)});
  Put(diff[0], kTexLastMask, {float(last)});
  if (!Pass(hw, hh, diffVS, diffFS, diffName, diff, kDiff)) return 0;
  constexpr float kSmoothR = 9.375f;
  // The second run blurs the result of the first. Its source is the vertical target, which is safe
  // because the horizontal pass reads it before the vertical pass overwrites it.
  if (!Gaussian(hw, hh, kSmoothR, gaussVS, gaussFS, gaussName, TextureOf(kDiff)) ||
      !Gaussian(hw, hh, kSmoothR, gaussVS, gaussFS, gaussName, TextureOf(kGaussY)))
    return 0;
  Put(smooth[0], kTexMask, {float(curMaskTex)});
  Put(smooth[0], kTexLastMask, {float(last)});
  Put(smooth[0], kTexDiff, {float(TextureOf(kGaussY))});
  if (!Pass(maskW, maskH, smoothVS, smoothFS, smoothName, smooth, kSmooth)) return 0;
  return TextureOf(kSmooth);
}

// Copies a mask into the target that the next smoothing reads as the previous frame. The copy is
// kept at half the given size, and the target is overwritten on each call, so only the latest mask
// is held.
uint32_t BeautifyImage::KeepSkinMask(int maskW, int maskH, const std::string& vertex, uint32_t mask) {
  static constexpr char kWho[] = "KeepSkinMask";
  if (!MaskSizesAllowed(kWho, maskW, maskH)) return 0;
  BindingScope binding;
  static auto& copy = *new Maps(1);
  Put(copy[0], kTexMask, {float(mask)});
  if (!Pass(Half(maskW), Half(maskH), vertex, kCopyFragment, kCopyKey, copy, kLastMask)) return 0;
  return TextureOf(kLastMask);
}

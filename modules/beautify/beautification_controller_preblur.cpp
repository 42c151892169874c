// The frame's skin-smoothing material, once per frame: one of four variants renders the blurred
// frame into named targets through the image-beautify passes, and the snippet that mixes it back
// goes into the frame's image-filter chain, which the input image pass draws.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/gl/gl_api.h"
#include "core/gl/gl_render_target.h"
#include "core/kelo_context.h"
#include "modules/beautify/beautification_controller.h"
#include "modules/beautify/beautify_image.h"
#include "modules/beautify/beautify_pass_support.h"
#include "modules/global/passes/image_filter_state.h"
#include "utils/kept_key.h"

namespace {

const std::string& kBlurTarget = kelo::KeptText("g_blur_context1");

const std::string& kColour = kelo::KeptText("color");

const std::string &kHeavyBlurH = kelo::KeptText("s_heavy_blur_h"), &kHeavyBlurV = kelo::KeptText("s_heavy_blur_v"),
                  &kHeavyBlurMix = kelo::KeptText("s_heavy_blur_mix");
const std::string &kClearBlur = kelo::KeptText("s_clear_blur"), &kClearBlurMix = kelo::KeptText("s_clear_blur_mix"),
                  &kClearBlurMixMask = kelo::KeptText("s_clear_blur_mix_mask");
const std::string& kSharpenOnly = kelo::KeptText("s_nonblur_sharpen_mix");
const auto& kDetailShaders = *new std::array<std::string, 4>{"k_s_v_mp_1", "k_s_f_mp_1", "k_s_v_mp_2", "k_s_f_mp_2"};
const auto& kMergeShaders = *new std::array<std::string, 2>{"k_s_v_mp_3", "k_s_f_mp_3_sharp"};
const auto& kMaskedMergeShaders = *new std::array<std::string, 2>{"k_s_v_mp_3", "k_s_f_mp_3_sharp_mask"};
const std::string& kTexMask = kelo::KeptText("tex_mask");
const auto& kSurfaceShaders = *new std::array<std::string, 2>{"k_s_v_surfaceblur_pre", "k_s_f_surfaceblur_pre"};
const std::string& kSurfaceTechnique = kelo::KeptText("pre_enlighten_blur");
const std::string& kNoPrefix = kelo::KeptText("");

constexpr char kClearMixEntry[] = "shader_main_s_clear_blur_mix";
constexpr char kSharpenEntry[] = "shader_main_s_sharpen_mix";
constexpr char kUseSharpen[] = "\n#define USE_SHARPEN\n";

// Uniform names, kept as strings so that refilling a map builds no key.
const std::string &kTexBeautified = kelo::KeptText("tex_beautified"), &kSkinDetect = kelo::KeptText("skin_detect"),
                  &kNonskinBlurScale = kelo::KeptText("nonskin_blur_scale"),
                  &kImageRatio = kelo::KeptText("image_ratio_to_std_size"), &kSizeInvW = kelo::KeptText("sizeInvW"),
                  &kSizeInvH = kelo::KeptText("sizeInvH"), &kBlurAmount = kelo::KeptText("blur_amount"),
                  &kRatio = kelo::KeptText("ratio"), &kIsRgba = kelo::KeptText("is_rgba"),
                  &kBlurInputScale = kelo::KeptText("blur_input_scale");
const std::string &kTexelHeight = kelo::KeptText("texelHeightOffset"),
                  &kTexelWidth = kelo::KeptText("texelWidthOffset"), &kWSmall = kelo::KeptText("w_small"),
                  &kHSmall = kelo::KeptText("h_small");
const std::string &kHeightOffset = kelo::KeptText("heightOffset"), &kWidthOffset = kelo::KeptText("widthOffset"),
                  &kBlurAlpha = kelo::KeptText("blurAlpha"), &kStrength = kelo::KeptText("strength"),
                  &kFrequencyBlur = kelo::KeptText("frequencyRangeBlur"),
                  &kFrequencyValue = kelo::KeptText("frequencyRangeValue");
const std::string &kSampleDirs = kelo::KeptText("arrfloat4_sampleDirs"), &kSampleLens = kelo::KeptText("sampleLens"),
                  &kYFactor = kelo::KeptText("yFactor");
const std::string &kMixBeautified = kelo::KeptText("tex_beautified_s_clear_blur_mix"),
                  &kMixAmount = kelo::KeptText("blur_amount_s_clear_blur_mix"),
                  &kMixSkinDetect = kelo::KeptText("skin_detect_s_clear_blur_mix"),
                  &kMixNonskin = kelo::KeptText("nonskin_blur_scale_s_clear_blur_mix"),
                  &kMixHeight = kelo::KeptText("heightOffset_s_clear_blur_mix"),
                  &kMixWidth = kelo::KeptText("widthOffset_s_clear_blur_mix"),
                  &kMixSharpen = kelo::KeptText("sharpen_s_clear_blur_mix");
const std::string &kSharpenHeight = kelo::KeptText("heightOffset_s_sharpen_mix"),
                  &kSharpenWidth = kelo::KeptText("widthOffset_s_sharpen_mix"),
                  &kSharpenAmount = kelo::KeptText("sharpen_s_sharpen_mix");

// The standard frame, and the short side of the reduced targets.
constexpr float kStandardLong = 1280.f, kStandardShort = 720.f, kReducedShortSide = 320.f;
// The sample directions of the surface pre-blur: eight at 45-degree steps.
constexpr float kDiagonal = 0.707f;

bool Above(float value, double threshold) { return double(value) > threshold; }
bool Below(float value, double threshold) { return double(value) < threshold; }

// floorf(scale x side); a value without an integer size gives one the size checks refuse.
int FloorSize(float scale, int side) { return kelo::beautify::TruncatedSize(std::floor(scale * float(side))); }

// The draws of its life limited to a box of pixels, the scissor given back afterwards; a scope
// without a box changes nothing.
class ScissorBox {
 public:
  ScissorBox() = default;
  void Limit(int x, int y, int w, int h) {
    active_ = true;
    enabled_ = glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
    glGetIntegerv(GL_SCISSOR_BOX, box_);
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, y, w, h);
  }
  ~ScissorBox() {
    if (!active_) return;
    glScissor(box_[0], box_[1], box_[2], box_[3]);
    if (!enabled_) glDisable(GL_SCISSOR_TEST);
  }
  ScissorBox(const ScissorBox&) = delete;
  ScissorBox& operator=(const ScissorBox&) = delete;

 private:
  bool active_ = false, enabled_ = false;
  GLint box_[4] = {0, 0, 0, 0};
};

// The texts of keys behind prefix, into storage kept by the caller.
template <size_t N, class Lookup>
void Texts(std::vector<std::string>& out, const std::string& prefix, const std::array<std::string, N>& keys,
           Lookup&& text) {
  out.resize(N);
  for (size_t i = 0; i < N; ++i) out[i].assign(prefix).append(text(keys[i]));
}

// A published beautified texture: the pass's own, not one left by an earlier frame.
uint32_t Published() { return g_context.m_texid_beautified; }
void ForgetPublished() { g_context.m_texid_beautified = 0; }

}  // namespace

void BeautificationController::Put(FloatUniformMap& map, const std::string& name, std::initializer_list<float> values) {
  kelo::UniformSlot(map, name).assign(values);
}

void BeautificationController::InsertColourSnippet(const char* prefix, const std::string& source, const char* entry,
                                                   FloatUniformMap&& uniforms) {
  // The insert takes its texts by value: they are made on storage the chain gives back.
  const size_t entryLength = std::strlen(entry);
  std::string text = kelo::SpareText(std::strlen(prefix) + source.size());
  std::string call = kelo::SpareText(entryLength), id = kelo::SpareText(entryLength);
  text.assign(prefix).append(source);
  call.assign(entry);
  id.assign(entry);
  ::BeautifyImage::InsertNonReplaceImageFilterV2(kColour, std::move(text), std::move(call), std::move(id),
                                                 std::move(uniforms), 0);
}

void BeautificationController::PreBlurPass(bool, bool b_last_face) {
  if (!ActsNow(b_last_face)) return;
  const BeautificationParam& p = params;
  const int width = g_context.g_image_w, height = g_context.g_image_h;
  bool published = false;
  if (p.blur_level > 0.f || (p.heavy_blur > 0.f && p.blur_type == 3)) {
    BlurFrame frame;
    frame.width = width;
    frame.height = height;
    frame.longer = float(std::max(width, height));
    frame.shorter = float(std::min(width, height));
    frame.ratio = std::min(frame.longer / kStandardLong, frame.shorter / kStandardShort);
    frame.strength = p.blur_level / 6.f;
    if (p.heavy_blur > 0.5f) {
      published = HeavyBlur(frame);
    } else {
      switch (p.blur_type) {
        case 3: SurfacePreBlur(frame); break;
        case 2: published = DetailBlur(frame); break;
        case 1: published = HeavyBlur(frame); break;
        default:
          if (ClearBlur(frame)) InsertClearBlurMix(frame);
          break;
      }
    }
    // The detail variant, and the heavy one under blur_type 2, end with the clear-blur mix.
    if (published && p.blur_level > 0.f && p.blur_use_mask < 0.5f && p.blur_type == 2) InsertClearBlurMix(frame);
  } else if (Above(p.sharpen, 0.001) && Below(p.delspot_level, 0.001)) {
    InsertSharpenOnly(width, height);
  }
}

bool BeautificationController::HeavyBlur(const BlurFrame& f) {
  const float scale = params.lower_quality > 0.5f ? 0.3f : 1.f;
  ForgetPublished();
  ::BeautifyImage::BeautifyPreprocessEXT(f.width, f.height, Shader(kHeavyBlurH), Shader(kHeavyBlurV), scale,
                                         f.ratio * f.strength);
  const uint32_t blurred = Published();
  if (blurred == 0) return false;  // the pass logged why; no mix of a stale frame
  FloatUniformMap map;
  Put(map, kTexBeautified, {float(blurred)});
  Put(map, kSkinDetect, {params.skin_detect});
  Put(map, kNonskinBlurScale, {params.nonskin_blur_scale});
  Put(map, kImageRatio, {f.ratio});
  // Reciprocals of the longer and the shorter side, whatever the orientation.
  Put(map, kSizeInvW, {1.f / f.longer});
  Put(map, kSizeInvH, {1.f / f.shorter});
  Put(map, kBlurAmount, {f.strength});
  Put(map, kRatio, {params.blur_blend_ratio});
  Put(map, kIsRgba, {1.f});
  const std::string& shader = Shader(kHeavyBlurMix);
  std::string source = kelo::SpareText(shader.size());
  source.assign(shader);
  ::BeautifyImage::InsertImageFilterV2(kColour, std::move(source), std::move(map), 0);
  return true;
}

void BeautificationController::SurfacePreBlur(const BlurFrame& f) {
  const BeautificationParam& p = params;
  if (!(p.pre_enlighten > 0.5f)) return;
  auto shader = [this](const std::string& key) -> const std::string& { return Shader(key); };
  const float reduced = kReducedShortSide / f.shorter;
  const float scale = p.manual_scale > 0.5f ? p.blur_scale_ratio : reduced;
  // The sample offsets keep the 320-pixel size whatever the targets' scale.
  const double dx = 1.0 / double(FloorSize(reduced, f.width)) * double(p.blur_offset_scale);
  const double dy = 1.0 / double(FloorSize(reduced, f.height)) * double(p.blur_offset_scale);
  const float x = float(dx), y = float(dy), dx7 = kDiagonal * x, dy7 = kDiagonal * y;
  Texts(surface_sources_, shader_prologue, kSurfaceShaders, shader);
  surface_maps_.resize(4);
  Put(surface_maps_[0], kSampleDirs, {x, 0.f, dx7, dy7, 0.f, y, -dx7, dy7, -x, 0.f, -dx7, -dy7, 0.f, -y, dx7, -dy7});
  Put(surface_maps_[0], kSampleLens, {2.5f, 2.f, 5.f, 8.f});
  Put(surface_maps_[1], kWSmall, {float(FloorSize(scale, f.width))});
  Put(surface_maps_[1], kHSmall, {float(FloorSize(scale, f.height))});
  Put(surface_maps_[2], kYFactor, {40.f});
  Put(surface_maps_[3], kYFactor, {20.f});
  ::BeautifyImage::BeautifyPreprocessSurfaceBlurGeneratePreBlur(f.width, f.height, surface_sources_, kSurfaceTechnique,
                                                               surface_maps_);
}

bool BeautificationController::DetailBlur(const BlurFrame& f) {
  if (!(params.blur_use_mask < 0.5f)) return false;  // with a mask the per-face detail blur does this
  return DetailBlurPasses(f, false);
}

// The blur-difference passes at the reduced size and the merge at the frame size; masked: the
// merge keeps to the face mask, with its own shader and frequency ranges.
bool BeautificationController::DetailBlurPasses(const BlurFrame& f, bool masked) {
  const BeautificationParam& p = params;
  auto shader = [this](const std::string& key) -> const std::string& { return Shader(key); };
  const float scale = p.manual_scale > 0.5f ? p.blur_scale_ratio : kReducedShortSide / f.shorter;
  const int ws = FloorSize(scale, f.width), hs = FloorSize(scale, f.height);
  const float dy = float(1.0 / double(hs) * double(p.blur_offset_scale));
  const float dx = float(1.0 / double(ws) * double(p.blur_offset_scale));
  Texts(detail_sources_, kNoPrefix, kDetailShaders, shader);
  detail_maps_.resize(5);
  for (size_t i : {0u, 3u}) {
    Put(detail_maps_[i], kTexelHeight, {dy});
    Put(detail_maps_[i], kTexelWidth, {0.f});
  }
  for (size_t i : {1u, 4u}) {
    Put(detail_maps_[i], kTexelHeight, {0.f});
    Put(detail_maps_[i], kTexelWidth, {dx});
  }
  Put(detail_maps_[2], kWSmall, {float(ws)});
  Put(detail_maps_[2], kHSmall, {float(hs)});
  ::BeautifyImage::BeautifyPreprocessMYV2GenerateBlurDiff(f.width, f.height, detail_sources_, detail_maps_);

  Texts(merge_sources_, kNoPrefix, masked ? kMaskedMergeShaders : kMergeShaders, shader);
  merge_maps_.resize(1);
  FloatUniformMap& merge = merge_maps_[0];
  Put(merge, kHeightOffset, {1.f / float(f.height)});
  Put(merge, kWidthOffset, {1.f / float(f.width)});
  Put(merge, kBlurAlpha, {1.f});
  Put(merge, kStrength, {1.f});
  if (masked) {
    Put(merge, kTexMask, {float(face_mask_tex)});
    Put(merge, kFrequencyBlur, {1.f, 0.9f, 0.5f, 0.08f});
  } else {
    merge.erase(kTexMask);
    Put(merge, kFrequencyBlur, {1.f, 0.85f, 0.45f, 0.1f});
  }
  Put(merge, kFrequencyValue, {0.2f, 0.5f, 0.9f, 0.9f});
  Put(merge, kIsRgba, {1.f});
  ForgetPublished();
  ::BeautifyImage::BeautifyPreprocessMYV2MergeBlurWithDiff(f.width, f.height, merge_sources_, merge_maps_);
  return Published() != 0;
}

bool BeautificationController::ClearBlur(const BlurFrame& f) {
  const BeautificationParam& p = params;
  const float scale = p.lower_quality > 0.5f ? float(double(p.blur_level) * 0.06 + 0.44) : 1.f;
  FloatUniformMap map;
  Put(map, kBlurInputScale, {scale});
  Put(map, kImageRatio, {f.ratio * f.strength});
  ForgetPublished();
  // The masked mix reads the blur only where a face mask is: the blur is drawn there alone (two
  // blur texels wider, for the mix's bilinear read), unless the input is the blur's own target.
  ScissorBox scissor;
  float region[4];
  const std::shared_ptr<GLRenderTarget> own = kelo::beautify::ColourTarget(kBlurTarget);
  if ((Above(p.eye_bright, 0.001) || Above(p.eye_bright_v2, 0.001)) &&
      !(own && own->getTex() == kelo::beautify::RawInputTexture()) && FrameMaskRegion(f.width, f.height, region)) {
    const int w = kelo::beautify::TruncatedSize(double(float(f.width) * scale)),
              h = kelo::beautify::TruncatedSize(double(float(f.height) * scale));
    const int x0 = std::clamp(int(std::floor(region[0] * float(w))) - 2, 0, w),
              x1 = std::clamp(int(std::ceil(region[2] * float(w))) + 2, 0, w),
              y0 = std::clamp(int(std::floor(region[1] * float(h))) - 2, 0, h),
              y1 = std::clamp(int(std::ceil(region[3] * float(h))) + 2, 0, h);
    scissor.Limit(x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0));
  }
  ::BeautifyImage::BeautifyPreprocessV2(f.width, f.height, Shader(kClearBlur), std::move(map));
  return Published() != 0;
}

void BeautificationController::InsertClearBlurMix(const BlurFrame& f) {
  const BeautificationParam& p = params;
  // With eye brightening the mix keeps the face mask's regions (the eyes) apart.
  const bool masked = Above(p.eye_bright, 0.001) || Above(p.eye_bright_v2, 0.001);
  if (masked) g_context.m_has_pending_mask_tex = true;
  FloatUniformMap map;
  Put(map, kMixBeautified, {float(Published())});
  Put(map, kMixAmount, {f.strength});
  Put(map, kMixSkinDetect, {p.skin_detect});
  Put(map, kMixNonskin, {p.nonskin_blur_scale});
  Put(map, kMixHeight, {1.f / float(f.height)});
  Put(map, kMixWidth, {1.f / float(f.width)});
  Put(map, kMixSharpen, {p.sharpen});
  InsertColourSnippet(Above(p.sharpen, 0.001) ? kUseSharpen : "", Shader(masked ? kClearBlurMixMask : kClearBlurMix),
                      kClearMixEntry, std::move(map));
}

void BeautificationController::InsertSharpenOnly(int width, int height) {
  FloatUniformMap map;
  Put(map, kSharpenHeight, {1.f / float(height)});
  Put(map, kSharpenWidth, {1.f / float(width)});
  Put(map, kSharpenAmount, {params.sharpen});
  InsertColourSnippet("", Shader(kSharpenOnly), kSharpenEntry, std::move(map));
}

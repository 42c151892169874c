// Two blurs of a mask: over the face box at the working size with a Gaussian kernel whose
// radius follows the face (the 3D look's mask), and over a whole mask at its own size.
#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "core/gl/gl_api.h"
#include "core/gl/gl_render_target.h"
#include "core/gl/gl_script_technique.h"
#include "core/kelo_context.h"
#include "core/parked_rtts.h"
#include "modules/beautify/beautify_image.h"
#include "modules/beautify/beautify_pass_support.h"
#include "modules/beautify/face_box_passes.h"
#include "utils/kept_key.h"
#include "utils/log.h"

namespace {

using namespace kelo::beautify;

const std::string &kThreedX = kelo::KeptText("g_blur_context_threed_x"),
                  &kThreedY = kelo::KeptText("g_blur_context_threed_y");
const std::string &kMaskBlur1 = kelo::KeptText("g_blur_context_mask_blur1"),
                  &kMaskBlur2 = kelo::KeptText("g_blur_context_mask_blur2");
const std::string &kTexOrigin = kelo::KeptText("tex_origin"), &kR = kelo::KeptText("r"),
                  &kSampleDirs = kelo::KeptText("sampleDirs"), &kWeight = kelo::KeptText("arrfloat_weight");
const std::string &kTex = kelo::KeptText("tex"), &kWidthOffset = kelo::KeptText("widthOffset"),
                  &kHeightOffset = kelo::KeptText("heightOffset"), &kIsBlurMask = kelo::KeptText("is_blur_mask");
// The whole-mask blur declares other varyings than the removal blur of the same name: its
// programme is kept apart even for the same texts.
const std::string& kMaskBlurKey = kelo::KeptText("is_blur_mask");

// Gaussian weights at 0..5 steps, standard deviation 2.15 steps.
constexpr std::array<float, 6> kWeights = {0.185555f, 0.166531f, 0.120384f, 0.0700949f, 0.0328741f, 0.0124185f};
// A face of this size at scale 1 gives t = 8 in ThreeDMaskRadius, and so a radius of 2 * (7.2 /
// 0.3 + 1) + 1 = 51.
constexpr double kStdFaceSize = 716.824;
constexpr double kFaceSizeFactor = 8.0;

}  // namespace

// The radius grows linearly with the face size in working pixels. t is held at 1 or more, so small
// or zero sizes still give 2 * (0.2 / 0.3 + 1) + 1, about 4.33.
float BeautifyImage::ThreeDMaskRadius(float faceSize, float scale) {
  const float t = float(double(scale) * (double(faceSize) * kFaceSizeFactor) / kStdFaceSize);
  return 2.f * ((std::max(t, 1.f) - 0.8f) / 0.3f + 1.f) + 1.f;
}

// Blurs maskTexture horizontally into the x target, then that result vertically into the y target,
// both through the face box quad. Returns the y target's texture, or 0 when the size is refused, a
// target or the quad is missing, or a pass did not draw.
uint32_t BeautifyImage::PrepareThreeDMask(int width, int height, const std::string& vertex,
                                          const std::string& fragment, int maskTexture, float faceSize,
                                          std::vector<float>& faceBox, float scale) {
  static constexpr char kWho[] = "PrepareThreeDMask";
  // Adding 0.5 before the truncation rounds to the nearest pixel: 725 * 0.25 = 181.25 becomes 181,
  // and 721 * 0.5 = 360.5 becomes 361.
  const int w = TruncatedSize(double(float(width) * scale) + 0.5);
  const int h = TruncatedSize(double(float(height) * scale) + 0.5);
  if (!SizeAllowed(kWho, w, h)) return 0;
  uint32_t result = 0;
  {
    // The inner block ends this scope, and drops the local references to both targets, before the
    // intermediate is parked below.
    BindingScope binding;
    std::shared_ptr<GLRenderTarget> x = ClearedPassTarget(kThreedX, w, h);
    std::shared_ptr<GLRenderTarget> y = ClearedPassTarget(kThreedY, w, h);
    const uint32_t box = FaceBoxQuad(faceBox);
    if (x && y && box != 0) {
      static auto& program = *new PassProgram();
      GLTechnique& t = program.Get("threed_blur", nullptr, vertex, fragment, {});
      glDisable(GL_DEPTH_TEST);
      const float r = ThreeDMaskRadius(faceSize, scale);
      // One texel of the working target in texture coordinates, so the sampling step follows the
      // scaled size and not the full frame.
      const float sx = float(1.0 / double(w)), sy = float(1.0 / double(h));
      // The map outlives the call, but all four entries are assigned again before the first draw.
      // The second pass changes only the texture and the directions; r and the weights carry over.
      static auto& map = *new BeautifyImage::FloatUniformMap();
      map[kR].assign({r});
      map[kWeight].assign(kWeights.begin(), kWeights.end());
      // The map holds floats only, so the texture name travels as one; a float keeps whole numbers
      // exact up to 2^24.
      map[kTexOrigin].assign({float(maskTexture)});
      // Two opposite directions, (sx, 0) and (-sx, 0), make this pass horizontal; the second pass
      // uses (0, sy) and (0, -sy).
      map[kSampleDirs].assign({sx, 0.f, -sx, 0.f});
      t.SetUniformMapV2(map);
      bool drawn = DrawPassQuad(t, *x, w, h, box);
      map[kTexOrigin].assign({float(x->getTex())});
      map[kSampleDirs].assign({0.f, sy, 0.f, -sy});
      t.SetUniformMapV2(map);
      // Draws even if the first pass failed, but the result is then withheld, so a half-blurred
      // mask is not returned. Only x is parked afterwards, since y holds the texture handed to the
      // caller.
      drawn = DrawPassQuad(t, *y, w, h, box) && drawn;
      if (drawn) result = y->getTex();
      else KLOGE(LOG_MODULE_KELO_BEAUTY, "{}: a pass did not draw", kWho);
    }
  }
  // The intermediate leaves the map but keeps its GL objects for the next call.
  kelo::ParkRTT(kThreedX);
  return result;
}

// The same two-step scheme without a face box: width and height are used unscaled and the caller
// gives the sampling steps. Returns the second target's texture, or 0 on a refused size, a missing
// target or a failed draw.
uint32_t BeautifyImage::blurFaceMask(int width, int height, const std::string& vertex, const std::string& fragment,
                                     float stepX, float stepY, unsigned int maskTexture) {
  static constexpr char kWho[] = "blurFaceMask";
  if (!SizeAllowed(kWho, width, height)) return 0;
  BindingScope binding;
  std::shared_ptr<GLRenderTarget> first = ClearedPassTarget(kMaskBlur1, width, height);
  std::shared_ptr<GLRenderTarget> second = ClearedPassTarget(kMaskBlur2, width, height);
  if (!first || !second) return 0;
  static auto& program = *new PassProgram();
  GLTechnique& t = program.Get("removepouch_blur", &kMaskBlurKey, vertex, fragment,
                               {"vec4 textureShift_0", "vec4 textureShift_1", "vec4 textureShift_2",
                                "vec4 textureShift_3", "vec4 textureShift_4", "vec2 vUV"});
  glDisable(GL_DEPTH_TEST);
  t.SetTexture2D(kTex, maskTexture);
  // One offset is zero in each pass, which keeps the blur to a single axis. The caller's step is
  // doubled: stepX = 0.002 gives an offset of 0.004.
  t.SetFloat(kWidthOffset, 2.f * stepX);
  t.SetFloat(kHeightOffset, 0.f);
  t.SetFloat(kIsBlurMask, 1.f);
  bool drawn = DrawPassQuad(t, *first, width, height, 0);
  // Reads what the first pass has just drawn, so the two draws cannot change places.
  t.SetTexture2D(kTex, first->getTex());
  t.SetFloat(kWidthOffset, 0.f);
  t.SetFloat(kHeightOffset, 2.f * stepY);
  t.SetFloat(kIsBlurMask, 1.f);
  drawn = DrawPassQuad(t, *second, width, height, 0) && drawn;
  if (!drawn) {
    KLOGE(LOG_MODULE_KELO_BEAUTY, "{}: a pass did not draw", kWho);
    return 0;
  }
  return second->getTex();
}

// What eye-bag and fold removal samples: version 1, a half-size copy of the current frame and
// its separable blur; version 2, four blur levels of the face box at the working size, merged at
// twice that size. The input is the current target's colour texture; nothing is drawn outside the
// passes' own targets, and the caller's framebuffer and viewport are put back.
#include <memory>
#include <string>
#include <vector>

#include "core/gl/gl_api.h"
#include "core/gl/gl_render_target.h"
#include "core/gl/gl_script_technique.h"
#include "core/kelo_context.h"
#include "modules/beautify/beautify_image.h"
#include "modules/beautify/beautify_pass_support.h"
#include "modules/beautify/face_box_passes.h"
#include "utils/kept_key.h"
#include "utils/log.h"

namespace {

using namespace kelo::beautify;

// These names identify targets in the shared context, so later calls find the same targets again.
// The version-2 names are separate, which keeps the two versions from overwriting each other's
// results.
const std::string &kScale = kelo::KeptText("g_scale_context"), &kBlur3 = kelo::KeptText("g_blur_context3"),
                  &kBlur4 = kelo::KeptText("g_blur_context4");
const std::string &kBlur3V2 = kelo::KeptText("g_blur_context3_v2"), &kBlur4V2 = kelo::KeptText("g_blur_context4_v2"),
                  &kBlur5V2 = kelo::KeptText("g_blur_context5_v2"), &kBlur6V2 = kelo::KeptText("g_blur_context6_v2"),
                  &kBlur7V2 = kelo::KeptText("g_blur_context7_v2"),
                  &kCombineV2 = kelo::KeptText("g_blur_context_combine_v2");
const std::string &kTex = kelo::KeptText("tex"), &kTexMask = kelo::KeptText("tex_mask"),
                  &kWidthOffset = kelo::KeptText("widthOffset"), &kHeightOffset = kelo::KeptText("heightOffset"),
                  &kType = kelo::KeptText("type"), &kRate = kelo::KeptText("rate");
const std::string &kSlight = kelo::KeptText("tex_inputScaledSlight"),
                  &kBlurMore = kelo::KeptText("tex_inputScaledBlurMore"),
                  &kScaledBlur = kelo::KeptText("tex_inputScaledBlur"), &kScaled = kelo::KeptText("tex_inputScaled");

// The face length that makes the blur rate 1 at the working size.
constexpr double kRateFaceSize = 195.77;
// A share of the normal rate: where that is 1, the slight passes run at 0.6.
constexpr double kSlightRate = 0.6;

// The current target's colour texture, the input of both versions; 0 (logged) without one.
uint32_t FrameInput(const char* who) {
  // Reads whatever target is current at the moment of the call, so it has to run before a pass
  // binds a target of its own.
  GLRenderTarget* current = GLRenderTarget::CurRtt;
  const uint32_t texture = current ? current->getTex() : 0;
  if (texture == 0) KLOGW(LOG_MODULE_KELO_BEAUTY, "{}: no current target, nothing drawn", who);
  return texture;
}

// One version-2 blur pass over the face box.
struct BlurPass {
  // Names rather than textures, because the table is built once while the targets are looked up
  // again in each call. The table must stay below the name references whose addresses it takes.
  const std::string* target;
  const std::string* source;  // null: the frame's input
  bool horizontal;
  float type;
  bool slight;  // at the slight rate
};
// The order matters because targets are reused. The input goes through 3 into 4 with type 0; from
// 4, three type 1 rounds end in 6, then 3, then 6 again. Last, the input goes through 5 into 7 at
// the slight rate. No pass reads the target it draws, and 3 and 5 are overwritten only after their
// earlier content has been used. At the end 4, 3, 6 and 7 hold the four levels the merge samples.
const BlurPass kBlurPasses[] = {
    {&kBlur3V2, nullptr, true, 0.f, false},   {&kBlur4V2, &kBlur3V2, false, 0.f, false},
    {&kBlur5V2, &kBlur4V2, true, 1.f, false}, {&kBlur6V2, &kBlur5V2, false, 1.f, false},
    {&kBlur5V2, &kBlur6V2, true, 1.f, false}, {&kBlur3V2, &kBlur5V2, false, 1.f, false},
    {&kBlur5V2, &kBlur3V2, true, 1.f, false}, {&kBlur6V2, &kBlur5V2, false, 1.f, false},
    {&kBlur5V2, nullptr, true, 0.f, true},    {&kBlur7V2, &kBlur5V2, false, 0.f, true},
};

// Gives 0 when no such target is found, so a caller gets a texture name in every case.
uint32_t TextureOf(const std::string& name) {
  const std::shared_ptr<GLRenderTarget> t = ColourTarget(name);
  return t ? t->getTex() : 0;
}

}  // namespace

// Returns the scaled copy first and its blur second, or two zeros on failure, so callers can index
// both elements in every case.
std::vector<uint32_t> BeautifyImage::PrepareRemovePouchResource(int, int width, int height, const std::string& scaleVS,
                                                                const std::string& scaleFS, const std::string& blurVS,
                                                                const std::string& blurFS, float stepX, float stepY) {
  static constexpr char kWho[] = "PrepareRemovePouchResource";
  // The fraction is dropped: a 1081 x 721 frame gives 540 x 360.
  const int hw = int(float(width) * 0.5f), hh = int(float(height) * 0.5f);
  const uint32_t input = FrameInput(kWho);
  if (input == 0 || !SizeAllowed(kWho, hw, hh)) return {0, 0};
  BindingScope binding;
  std::shared_ptr<GLRenderTarget> blur3 = ClearedPassTarget(kBlur3, hw, hh);
  std::shared_ptr<GLRenderTarget> blur4 = ClearedPassTarget(kBlur4, hw, hh);
  std::shared_ptr<GLRenderTarget> scaled = ClearedPassTarget(kScale, hw, hh);
  if (!blur3 || !blur4 || !scaled) return {0, 0};

  // Allocated once and never deleted, so no destructor runs for these programmes at process exit,
  // when a GL context may no longer exist.
  static auto &scaleProgram = *new PassProgram(), &blurProgram = *new PassProgram();
  GLTechnique& scale = scaleProgram.Get("removepouch_scale", nullptr, scaleVS, scaleFS, {"vec2 vUV"});
  GLTechnique& blur = blurProgram.Get("removepouch_blur", nullptr, blurVS, blurFS,
                                      {"vec4 textureShift_1", "vec4 textureShift_2", "vec4 textureShift_3",
                                       "vec4 textureShift_4", "vec2 vUV"});
  glDisable(GL_DEPTH_TEST);
  scale.SetTexture2D(kTex, input);
  // The scaled copy has to be drawn first because the horizontal blur samples it.
  bool drawn = DrawPassQuad(scale, *scaled, hw, hh, 0);
  blur.SetTexture2D(kTex, scaled->getTex());
  blur.SetFloat(kWidthOffset, stepX);
  blur.SetFloat(kHeightOffset, 0.f);
  // The draw stands to the left of &&, so it runs even after an earlier pass failed, and one
  // failure keeps the flag false to the end.
  drawn = DrawPassQuad(blur, *blur3, hw, hh, 0) && drawn;
  // The same technique serves both directions, so both offsets are set again. With widthOffset
  // left at stepX the second pass would step diagonally instead of vertically.
  blur.SetTexture2D(kTex, blur3->getTex());
  blur.SetFloat(kWidthOffset, 0.f);
  blur.SetFloat(kHeightOffset, stepY);
  drawn = DrawPassQuad(blur, *blur4, hw, hh, 0) && drawn;
  // A partial result is never handed out: if any of the three draws failed, both textures are
  // reported as 0.
  if (!drawn) {
    KLOGE(LOG_MODULE_KELO_BEAUTY, "{}: a pass did not draw", kWho);
    return {0, 0};
  }
  return {scaled->getTex(), blur4->getTex()};
}

// Returns one element, the merged texture, or a single 0 on failure. The ten blur passes cover
// only the face box, while the merge covers its whole target.
std::vector<uint32_t> BeautifyImage::PrepareRemovePouchResourceV2(int, int width, int height,
                                                                  const std::string& scaleVS, const std::string&,
                                                                  const std::string& blurVS, const std::string& blurFS,
                                                                  const std::string& combineFS, int maskTexture,
                                                                  float faceSize, std::vector<float>& faceBox,
                                                                  float scale) {
  static constexpr char kWho[] = "PrepareRemovePouchResourceV2";
  // Adding 0.5 before truncation rounds a positive size to the nearest whole number: 375 at scale
  // 0.5 is 187.5, plus 0.5 gives 188.
  const int w = TruncatedSize(double(float(width) * scale) + 0.5);
  const int h = TruncatedSize(double(float(height) * scale) + 0.5);
  const uint32_t input = FrameInput(kWho);
  // The double size is checked as well because the merge target uses it; a working size can be
  // within the limit while its double is not.
  if (input == 0 || !SizeAllowed(kWho, w, h) || !SizeAllowed(kWho, 2 * w, 2 * h)) return {0};
  BindingScope binding;
  // Cleared once, before the passes and not between them. The passes draw only the face box, so
  // the area outside it keeps the cleared content that the merge then samples.
  for (const std::string* name : {&kBlur3V2, &kBlur4V2, &kBlur5V2, &kBlur6V2, &kBlur7V2})
    if (!ClearedPassTarget(*name, w, h)) return {0};
  std::shared_ptr<GLRenderTarget> combine = ClearedPassTarget(kCombineV2, 2 * w, 2 * h);
  const uint32_t box = FaceBoxQuad(faceBox);
  if (!combine || box == 0) return {0};

  static auto &blurProgram = *new PassProgram(), &combineProgram = *new PassProgram();
  GLTechnique& blur = blurProgram.Get("removepouch_blur_v2", nullptr, blurVS, blurFS,
                                      {"vec4 textureShift_1", "vec4 textureShift_3", "vec4 textureShift_4",
                                       "vec4 textureShift_5", "vec4 textureShift_6", "vec2 vUV"});
  GLTechnique& merge = combineProgram.Get("removepouch_combine", nullptr, scaleVS, combineFS, {"vec2 vUV"});
  glDisable(GL_DEPTH_TEST);
  // One texel in texture coordinates: a working width of 200 gives 0.005. Each pass uses one of
  // the two and sets the other offset to 0.
  const float dx = float(1.0 / double(w)), dy = float(1.0 / double(h));
  // Equals faceSize * scale / 195.77. A face of 391.54 at scale 0.5 gives 1 and a slight rate of
  // 0.6, and a face twice as long gives 2 and 1.2. A zero face size divides to infinity first and
  // so ends as 0.
  const float rate = float(1.0 / (kRateFaceSize / double(faceSize * scale)));
  const float slightRate = float(kSlightRate * double(rate));
  bool drawn = true;
  // All passes share one technique, so every uniform is set for each of them; a value left from
  // the previous pass would otherwise carry over.
  for (const BlurPass& pass : kBlurPasses) {
    const std::shared_ptr<GLRenderTarget> target = ColourTarget(*pass.target);
    if (!target) return {0};
    blur.SetTexture2D(kTex, pass.source ? TextureOf(*pass.source) : input);
    blur.SetFloat(kWidthOffset, pass.horizontal ? dx : 0.f);
    blur.SetFloat(kHeightOffset, pass.horizontal ? 0.f : dy);
    blur.SetFloat(kType, pass.type);
    blur.SetTexture2D(kTexMask, uint32_t(maskTexture));
    blur.SetFloat(kRate, pass.slight ? slightRate : rate);
    drawn = DrawPassQuad(blur, *target, w, h, box) && drawn;
  }
  // Must follow the whole table, since 3 and 6 hold intermediate results until their last write.
  merge.SetTexture2D(kSlight, TextureOf(kBlur7V2));
  merge.SetTexture2D(kBlurMore, TextureOf(kBlur6V2));
  merge.SetTexture2D(kScaledBlur, TextureOf(kBlur3V2));
  merge.SetTexture2D(kScaled, TextureOf(kBlur4V2));
  drawn = DrawPassQuad(merge, *combine, 2 * w, 2 * h, 0) && drawn;
  if (!drawn) {
    KLOGE(LOG_MODULE_KELO_BEAUTY, "{}: a pass did not draw", kWho);
    return {0};
  }
  return {combine->getTex()};
}

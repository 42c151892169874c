// Surface-blur smoothing: a pre-blur and a blur, each two draws at the working size (360 wide by
// default), a frame-size pre-enlighten whose result becomes the raw input, and a frame-size merge
// with the blur-difference targets that becomes the beautified frame. The caller hands in every
// shader and uniform.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "core/gl/gl_api.h"
#include "core/gl/gl_render_target.h"
#include "core/gl/gl_script_technique.h"
#include "modules/beautify/beautify_image.h"
#include "modules/beautify/beautify_pass_support.h"
#include "modules/global/vantelisk/stack_timer.h"
#include "utils/kept_key.h"
#include "utils/log.h"

namespace {

using namespace kelo::beautify;
using FloatUniformMap = BeautifyImage::FloatUniformMap;
using Maps = std::vector<FloatUniformMap>;
using Sources = std::vector<std::string>;

const std::string& kFrameTarget = kelo::KeptText("g_rtt_context2");
// No pass below draws into these two: the blur pass writes the "g_beauty_surf_" pair and the
// pre-blur the "_pre" pair. They must exist by the time the merge runs, or it gives up.
const auto& kMergeInputs = *new std::array<std::string, 2>{"g_beauty_context1", "g_beauty_context2"};
const std::string &kWidthKey = kelo::KeptText("w_small"), &kHeightKey = kelo::KeptText("h_small");
const std::string &kInput = kelo::KeptText("tex_input"), &kOrigin = kelo::KeptText("tex_origin"),
                  &kBlur1 = kelo::KeptText("tex_blur1"), &kBlur2 = kelo::KeptText("tex_blur2");
const std::string& kQuadAttribute = kelo::KeptText("Pquad");

// The fixed description of one pass. OneDraw recognises the merge by the address of its Pass, so
// hand these on by reference; a copy of kMerge would be treated as a pre-enlighten. The
// single-draw passes leave both targets empty.
struct Pass {
  const char* timer;
  const char* name;
  const char* role;  // technique name prefix
  const std::string targets[2];
};

const auto& kPreBlur = *new Pass{"timer_beautify_preprocess_surfaceblur_pre",
                                 "BeautifyPreprocessSurfaceBlurGeneratePreBlur",
                                 "surface_preblur_",
                                 {"g_beauty_context1_pre", "g_beauty_context2_pre"}};
const auto& kBlur = *new Pass{"timer_beautify_preprocess_surfaceblur_gen", "BeautifyPreprocessSurfaceBlurGenerateBlur",
                 "surface_blur_", {"g_beauty_surf_context1", "g_beauty_surf_context2"}};
const auto& kPreEnlighten = *new Pass{"timer_beautify_preprocess_surfaceblur_preenlighten",
                         "BeautifyPreprocessSurfaceBlurGeneratePreEnlighten", "surface_preenlighten_", {}};
const auto& kMerge = *new Pass{
    "timer_beautify_preprocess_surfaceblur_merge", "BeautifyPreprocessSurfaceBlurMergeWithMask", "surface_merge_", {}};

// The vertex shader has to read its corners from the attribute "Pquad", two floats for each of
// four vertices. Target, viewport, textures and uniforms must be set beforehand.
bool DrawQuad(GLTechnique& t, uint32_t quad) {
  t.SetVertexPointer(kQuadAttribute, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  return t.Draw(quad, GL_TRIANGLE_FAN, 4);
}

// This check makes the later indexing valid: sources[0] and sources[1], and maps[0] up to needMaps
// - 1. A two-draw pass given three maps is logged and refused, while surplus entries are ignored.
bool Enough(const Pass& pass, const Sources& sources, const Maps& maps, size_t needMaps) {
  if (sources.size() >= 2 && maps.size() >= needMaps) return true;
  KLOGE(LOG_MODULE_KELO_BEAUTY, "{}: {} sources and {} uniform maps, 2 and {} needed", pass.name, sources.size(),
        maps.size(), needMaps);
  return false;
}

// Map 1's override of one side: the first value, truncated; an empty list counts as absent.
void Override(const FloatUniformMap& map, const std::string& key, int& size) {
  auto it = map.find(key);
  if (it != map.end() && !it->second.empty()) size = TruncatedSize(double(it->second.front()));
}

// The pre-blur and blur passes: input into the first working target, that into the second.
void TwoDraws(const Pass& pass, int width, int height, const Sources& sources, const std::string* key,
              const Maps& maps) {
  kelo::StackTimer timer(pass.timer);
  KLOGD(LOG_MODULE_KELO_BEAUTY, "{}", pass.name);
  // The frame size is checked before the working height is worked out, because that divides by the
  // width.
  if (!Enough(pass, sources, maps, 4) || !SizeAllowed(pass.name, width, height)) return;
  BindingScope binding;
  if (!EnsureFrameTargets(width, height)) return;
  int ws = 360;
  // Keeps the frame's proportions at a width of 360: 720x1280 gives 1280 * 0.5 = 640, and 720x1281
  // gives 640.5, truncated to 640.
  int hs = TruncatedSize(double(height) * (360.0 / double(width)));
  // Map 1 carries only these sizes and is never set as uniforms. Each side is overridden by
  // itself, so w_small = 180 alone on a 720x1280 frame gives 180x640; proportions hold only if the
  // caller sends both.
  Override(maps[1], kWidthKey, ws);
  Override(maps[1], kHeightKey, hs);
  KLOGD(LOG_MODULE_KELO_BEAUTY, "w_small:{}, h_small:{}", ws, hs);
  // Checked after the overrides, since they can replace the derived size with any number the
  // caller chose.
  if (!SizeAllowed(pass.name, ws, hs)) return;
  const uint32_t input = RawInputTexture();
  std::shared_ptr<GLRenderTarget> first = WorkingTarget(pass.targets[0], ws, hs);
  std::shared_ptr<GLRenderTarget> second = first ? WorkingTarget(pass.targets[1], ws, hs) : nullptr;
  if (!second) return;
  DisableBlendAndDepth();
  const uint32_t quad = BeautyQuad();
  // One technique serves both draws, so its inputs and uniforms have to be set again before the
  // second.
  GLTechnique& t = PassTechnique(pass.role, key, sources[0], sources[1]);

  const bool known = t.createFailed;
  t.SetTexture2D(kInput, UnaliasedInput(input, *first));
  // Map 0 is common to both draws, map 2 belongs to the first and map 3 to the second. The draw's
  // own map comes last so that it wins for a name found in both.
  t.SetUniformMapV2(maps[0]);
  t.SetUniformMapV2(maps[2]);
  // Set once for both draws, as the two targets have the same size.
  glViewport(0, 0, ws, hs);
  first->bind();
  bool drawn = DrawQuad(t, quad);

  // The second target is bound before the first one's texture is sampled, so no draw reads the
  // texture it is writing.
  second->bind();
  t.SetTexture2D(kInput, first->getTex());
  // Map 0 is applied again because map 2 may have replaced some of its values for the first draw.
  t.SetUniformMapV2(maps[0]);
  t.SetUniformMapV2(maps[3]);
  // DrawQuad stands left of the && so that the second draw is issued even when the first failed.
  // Nothing is published here; the results stay in the named targets.
  drawn = DrawQuad(t, quad) && drawn;
  if (!drawn) ReportFailedDraw(pass.name, known);
}

// The pre-enlighten and merge passes: one draw into "g_rtt_context2" at the frame size, which
// then becomes the raw input (pre-enlighten) or the beautified frame (merge).
void OneDraw(const Pass& pass, int width, int height, const Sources& sources, const std::string* key,
             const Maps& maps) {
  kelo::StackTimer timer(pass.timer);
  KLOGD(LOG_MODULE_KELO_BEAUTY, "{}", pass.name);
  if (!Enough(pass, sources, maps, 1) || !SizeAllowed(pass.name, width, height)) return;
  BindingScope binding;
  if (!EnsureFrameTargets(width, height)) return;
  const uint32_t input = RawInputTexture();
  const bool merge = &pass == &kMerge;
  std::shared_ptr<GLRenderTarget> target = ColourTarget(kFrameTarget);
  std::shared_ptr<GLRenderTarget> blur1 = merge ? ColourTarget(kMergeInputs[0]) : nullptr;
  std::shared_ptr<GLRenderTarget> blur2 = merge ? ColourTarget(kMergeInputs[1]) : nullptr;
  // The blur targets are null by design in a pre-enlighten, so their absence is an error only for
  // the merge.
  if (!target || (merge && (!blur1 || !blur2))) {
    KLOGE(LOG_MODULE_KELO_BEAUTY, "{}: its targets are missing", pass.name);
    return;
  }
  DisableBlendAndDepth();
  const uint32_t quad = BeautyQuad();
  // After a pre-enlighten the raw input is this very target's texture.
  const uint32_t source = UnaliasedInput(input, *target);
  // Viewport and target are set after UnaliasedInput, so the draw does not depend on any GL state
  // that call leaves behind.
  glViewport(0, 0, width, height);
  target->bind();
  GLTechnique& t = PassTechnique(pass.role, key, sources[0], sources[1]);
  t.SetTexture2D(kOrigin, source);
  if (merge) {
    t.SetTexture2D(kBlur1, blur1->getTex());
    t.SetTexture2D(kBlur2, blur2->getTex());
  }
  t.SetUniformMapV2(maps[0]);
  const bool known = t.createFailed;
  // Returning here leaves the previously published raw input or beautified texture in place, so a
  // failed draw never hands on this target.
  if (!DrawQuad(t, quad)) {
    ReportFailedDraw(pass.name, known);
    return;
  }
  // A pass that asks for the raw input after a pre-enlighten gets the enlightened frame, so the
  // order in which the caller runs the passes changes their input.
  if (merge)
    PublishBeautified(target->getTex(), false);
  else
    PublishRawInput(target->getTex(), true);
}

}  // namespace

void BeautifyImage::BeautifyPreprocessSurfaceBlurGeneratePreBlur(int width, int height, const Sources& sources,
                                                                 const std::string& key, const Maps& maps) {
  // The key goes down as a pointer so that a pass without one, which hands over null, differs from
  // a pass whose key is an empty string.
  TwoDraws(kPreBlur, width, height, sources, &key, maps);
}

void BeautifyImage::BeautifyPreprocessSurfaceBlurGeneratePreEnlighten(int width, int height, const Sources& sources,
                                                                      std::string key, const Maps& maps) {
  // The pointer refers to this call's own copy of the key, which lives until OneDraw has returned.
  OneDraw(kPreEnlighten, width, height, sources, &key, maps);
}

void BeautifyImage::BeautifyPreprocessSurfaceBlurGenerateBlur(int width, int height, const Sources& sources,
                                                              const Maps& maps) {
  TwoDraws(kBlur, width, height, sources, nullptr, maps);
}

void BeautifyImage::BeautifyPreprocessSurfaceBlurMergeWithMask(int width, int height, const Sources& sources,
                                                               const Maps& maps) {
  OneDraw(kMerge, width, height, sources, nullptr, maps);
}

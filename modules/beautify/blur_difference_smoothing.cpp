// Blur-difference smoothing: at the working size (360 wide by default) the input's local mean,
// the difference of input and mean, and that difference blurred twice; then one frame-size pass
// merges input, mean and blurred difference into "g_rtt_context2", the beautified frame. The GLSL
// of every pass is the caller's; this file fixes the pass graph around it.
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
#include "modules/webgl/item_gl_ledger.h"
#include "script/duk_value.h"
#include "utils/kept_key.h"
#include "utils/log.h"

namespace {

using namespace kelo::beautify;
using FloatUniformMap = BeautifyImage::FloatUniformMap;

// By index: 0 holds the first blur and later the difference, 1 the mean, 2 the difference blurred
// once, 3 the difference blurred twice. Merge reads 1 and 3, so those two must survive to the end
// of Generate.
const auto& kSmall =
    *new std::array<std::string, 4>{"g_beauty_context1", "g_beauty_context2", "g_beauty_context3", "g_beauty_context4"};
const std::string& kMergeTarget = kelo::KeptText("g_rtt_context2");
// Optional keys of the third uniform set that replace the default working size.
const std::string &kWidthKey = kelo::KeptText("w_small"), &kHeightKey = kelo::KeptText("h_small");
const std::string &kSrc = kelo::KeptText("tex_src"), &kMean = kelo::KeptText("tex_mean"),
                  &kDiff = kelo::KeptText("tex_diff"), &kQuadAttribute = kelo::KeptText("P_quad");

// Set when a generate pass drew all five passes, with whom it worked for: a merge without it would
// combine stale targets, and a merge for another item that item's frame.
bool g_generated = false;
// Compared as an identity only and never dereferenced, so it may outlive the item it points to.
const void* g_generated_for = nullptr;

// Both halves must hold: the last generate succeeded, and it ran for the item that is current now.
bool GeneratedForCaller() { return g_generated && g_generated_for == kelo::webgl::CurrentOwner(); }

// The uniform sets in their two forms: float maps for the native pair, script values for the
// script form.
struct NativeSets {
  // A reference, not a copy: the caller's vector must live as long as this wrapper. Both wrappers
  // offer the same Apply and SizeKey, which is all that Generate and Merge ask of them.
  const std::vector<FloatUniformMap>& sets;
  void Apply(GLTechnique& t, size_t i) const { t.SetUniformMapV2(sets[i]); }
  // The first float of the key's list, truncated; an empty list counts as absent.
  void SizeKey(size_t i, const std::string& key, int& size) const {
    // A missing key leaves size untouched, so the caller's default stands.
    auto it = sets[i].find(key);
    if (it != sets[i].end() && !it->second.empty()) size = TruncatedSize(double(it->second.front()));
  }
};

struct ScriptSets {
  const std::vector<DukValue>& sets;
  void Apply(GLTechnique& t, size_t i) const { t.SetUniformJS(sets[i]); }
  // A boolean gives 0 or 1, a number is truncated, any other value 0.
  void SizeKey(size_t i, const std::string& key, int& size) const {
    // The value is read from the top of the script stack. Undefined keeps the default, whereas
    // null or a string such as "480" falls to the last branch and gives 0.
    ReadProperty(sets[i], key.c_str(), [&size](duk_context* c) {
      if (duk_is_undefined(c, -1)) return;
      if (duk_is_boolean(c, -1))
        size = duk_get_boolean(c, -1) ? 1 : 0;
      else if (duk_is_number(c, -1))
        size = TruncatedSize(duk_get_number(c, -1));
      else
        size = 0;
    });
  }
};

// Draws four vertices of two floats each as a fan, from offset 0 of the quad buffer. Textures,
// uniforms and the viewport are the caller's to set beforehand.
bool DrawQuad(GLTechnique& t, GLRenderTarget& target, uint32_t quad) {
  target.bind();
  t.SetVertexPointer(kQuadAttribute, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  return t.Draw(quad, GL_TRIANGLE_FAN, 4);
}

// Passes 1 to 5 at the working size; true when every one drew.
template <class Sets>
bool Generate(const char* who, StageTimers& stages, int width, int height, const std::vector<std::string>& shaders, const Sets& sets,
              uint32_t input) {
  int ws = 360;
  // For a 720 x 1280 frame this is 1280 * (360 / 720) = 640. The constant is a double because an
  // integer 360 / 720 would be 0. The entry points check the width before it divides here.
  int hs = TruncatedSize(double(height) * (360.0 / double(width)));
  // Each side is replaced by itself: a set with only w_small at 180 keeps the height of 640, so
  // the proportions are then the caller's concern.
  sets.SizeKey(2, kWidthKey, ws);
  sets.SizeKey(2, kHeightKey, hs);
  KLOGD(LOG_MODULE_KELO_BEAUTY, "w_small:{}, h_small:{}", ws, hs);
  // Checked again because the two sizes may now come from the uniform set and not from the frame.
  if (!SizeAllowed(who, ws, hs)) return false;
  std::shared_ptr<GLRenderTarget> t[4];
  // All four targets are obtained before the first draw, so a failure here leaves no half-run
  // chain.
  for (int i = 0; i < 4; ++i)
    if (!(t[i] = WorkingTarget(kSmall[i], ws, hs))) return false;
  DisableBlendAndDepth();
  const uint32_t quad = BeautyQuad();
  // The first and third passes sample the input while drawing into target 0, and GL leaves
  // sampling the texture being drawn to undefined. The input therefore must not be that target's
  // own texture.
  const uint32_t source = UnaliasedInput(input, *t[0]);

  // One technique serves passes 1, 2, 4 and 5; they differ in source texture, uniform set and
  // target.
  GLTechnique& blur = PassTechnique("beauty_blur_", nullptr, shaders[0], shaders[1],
                                    {"vec4 textureShift_1", "vec4 textureShift_2", "vec4 textureShift_3",
                                     "vec4 textureShift_4", "vec2 st"});
  GLTechnique& diff = PassTechnique("beauty_diff_", nullptr, shaders[2], shaders[3], {"vec2 st"});
  // Read before the first draw, so it tells a failure that already existed from one that the draws
  // below bring about.
  const bool known = blur.createFailed || diff.createFailed;
  blur.SetTexture2D(kSrc, source);
  sets.Apply(blur, 0);
  // Set once for the five draws, whose targets all have the working size.
  glViewport(0, 0, ws, hs);
  bool drawn = DrawQuad(blur, *t[0], quad);

  stages.Next("timer_beautify_preprocess_d2");
  blur.SetTexture2D(kSrc, t[0]->getTex());
  sets.Apply(blur, 1);
  // The draw stands left of the && so that it runs even after an earlier failure; the other way
  // round, the remaining passes would be skipped.
  drawn = DrawQuad(blur, *t[1], quad) && drawn;  // the mean

  stages.Next("timer_beautify_preprocess_d3");
  diff.SetTexture2D(kSrc, source);
  diff.SetTexture2D(kMean, t[1]->getTex());
  sets.Apply(diff, 2);
  // Target 0 may be reused because the mean pass, the only reader of the first blur, is done.
  // Moving this pass ahead of it would average the difference instead of the input.
  drawn = DrawQuad(diff, *t[0], quad) && drawn;  // the difference, over the first blur

  stages.Next("timer_beautify_preprocess_d4");
  blur.SetTexture2D(kSrc, t[0]->getTex());
  sets.Apply(blur, 3);
  drawn = DrawQuad(blur, *t[2], quad) && drawn;

  stages.Next("timer_beautify_preprocess_d5");
  blur.SetTexture2D(kSrc, t[2]->getTex());
  sets.Apply(blur, 4);
  // Ends in target 3 and leaves the mean in target 1 alone, which is the pair Merge picks up.
  drawn = DrawQuad(blur, *t[3], quad) && drawn;
  if (!drawn) ReportFailedDraw(who, known);
  return drawn;
}

// The frame-size merge into "g_rtt_context2", published when it drew.
template <class Sets>
void Merge(const char* who, int width, int height, const std::string& vertex, const std::string& fragment,
           const Sets& sets, size_t set, uint32_t input) {
  std::shared_ptr<GLRenderTarget> target = ColourTarget(kMergeTarget);
  // Fetched by name, since in the native form the generate pass ran in a separate call and its
  // pointers are gone.
  std::shared_ptr<GLRenderTarget> mean = ColourTarget(kSmall[1]), diff = ColourTarget(kSmall[3]);
  // Existing targets are not proof enough, as they keep their names between frames; the flag and
  // owner show that the contents belong together.
  if (!target || !mean || !diff || !GeneratedForCaller()) {
    KLOGE(LOG_MODULE_KELO_BEAUTY, "{}: no generated mean and difference to merge", who);
    return;
  }
  DisableBlendAndDepth();
  const uint32_t quad = BeautyQuad();
  const uint32_t source = UnaliasedInput(input, *target);
  // Back to the frame size: after a generate pass the viewport may still be the working size, for
  // example 360 x 640.
  glViewport(0, 0, width, height);
  GLTechnique& merge = PassTechnique("beauty_merge_", nullptr, vertex, fragment, {"vec2 st"});
  merge.SetTexture2D(kSrc, source);
  merge.SetTexture2D(kDiff, diff->getTex());
  merge.SetTexture2D(kMean, mean->getTex());
  sets.Apply(merge, set);
  const bool known = merge.createFailed;
  // The result is published only after a successful draw, so a failed merge does not hand on the
  // target's old contents.
  if (DrawQuad(merge, *target, quad))
    PublishBeautified(target->getTex(), false);
  else
    ReportFailedDraw(who, known);
}

// Guards the fixed indices used later, such as shaders[3] and sets[4]. Longer lists are accepted
// and their extra entries ignored.
bool Enough(const char* who, size_t shaders, size_t needShaders, size_t sets, size_t needSets) {
  if (shaders >= needShaders && sets >= needSets) return true;
  KLOGE(LOG_MODULE_KELO_BEAUTY, "{}: {} shaders and {} uniform sets, {} and {} needed", who, shaders, sets,
        needShaders, needSets);
  return false;
}

}  // namespace

void BeautifyImage::BeautifyPreprocessMYV2GenerateBlurDiff(int width, int height,
                                                           const std::vector<std::string>& shaders,
                                                           const std::vector<FloatUniformMap>& sets) {
  kelo::StackTimer whole("timer_beautify_preprocessMY_gen");
  StageTimers stages("timer_beautify_preprocess_d1");
  KLOGD(LOG_MODULE_KELO_BEAUTY, "BeautifyImage::BeautifyPreprocessMY");
  // Cleared before the checks, so that a return at one of them makes the next merge refuse instead
  // of reusing the last frame's result.
  g_generated = false;
  if (!Enough("BeautifyPreprocessMYV2GenerateBlurDiff", shaders.size(), 4, sets.size(), 5) ||
      !SizeAllowed("BeautifyPreprocessMYV2GenerateBlurDiff", width, height))
    return;
  BindingScope binding;
  if (!EnsureFrameTargets(width, height)) return;
  g_generated = Generate("BeautifyPreprocessMYV2GenerateBlurDiff", stages, width, height, shaders, NativeSets{sets},
                         RawInputTexture());
  // Recorded after a failed generate too, which does no harm because GeneratedForCaller also needs
  // the flag.
  g_generated_for = kelo::webgl::CurrentOwner();
}

// Second half of the native pair: the same item must have generated successfully first. Its lists
// are its own, so the merge shaders are 0 and 1 and the uniform set is 0. The flag is not cleared,
// so a repeated merge reuses the same mean and difference.
void BeautifyImage::BeautifyPreprocessMYV2MergeBlurWithDiff(int width, int height,
                                                            const std::vector<std::string>& shaders,
                                                            const std::vector<FloatUniformMap>& sets) {
  static constexpr char kWho[] = "BeautifyPreprocessMYV2MergeBlurWithDiff";
  kelo::StackTimer whole("timer_beautify_preprocessMY_merge");
  KLOGD(LOG_MODULE_KELO_BEAUTY, "BeautifyPreprocessMYV2MergeBlurWithDiff");
  if (!Enough(kWho, shaders.size(), 2, sets.size(), 1) || !SizeAllowed(kWho, width, height)) return;
  BindingScope binding;
  if (!EnsureFrameTargets(width, height)) return;
  Merge(kWho, width, height, shaders[0], shaders[1], NativeSets{sets}, 0, RawInputTexture());
}

// Runs both halves in one call from one pair of lists: shaders 0 to 3 and sets 0 to 4 generate,
// shaders 4 and 5 with set 5 merge.
void BeautifyImage::BeautifyPreprocessMY(int width, int height, const std::vector<std::string>& shaders,
                                         const std::vector<DukValue>& sets) {
  static constexpr char kWho[] = "BeautifyPreprocessMY";
  kelo::StackTimer whole("timer_beautify_preprocessMY");
  StageTimers stages("timer_beautify_preprocess_d1");
  KLOGD(LOG_MODULE_KELO_BEAUTY, "BeautifyImage::BeautifyPreprocessMY");
  g_generated = false;
  if (!Enough(kWho, shaders.size(), 6, sets.size(), 6) || !SizeAllowed(kWho, width, height)) return;
  BindingScope binding;
  if (!EnsureFrameTargets(width, height)) return;
  // Read once and given to both halves, so the merge works on the same image the difference was
  // taken from.
  const uint32_t input = RawInputTexture();
  const ScriptSets scriptSets{sets};
  g_generated = Generate(kWho, stages, width, height, shaders, scriptSets, input);
  g_generated_for = kelo::webgl::CurrentOwner();
  if (g_generated) Merge(kWho, width, height, shaders[4], shaders[5], scriptSets, 5, input);
}

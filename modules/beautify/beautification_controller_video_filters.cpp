// The controller's whole-frame whitening: the AI skin mask blurred (and smoothed over time), one
// whitening pass of the current target under it into "rtt_white_video", copied back. Skipped in
// a frame whose face passes whitened already.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "core/frame/frame_flags.h"
#include "core/gl/gl_render_target.h"
#include "core/kelo_context.h"
#include "modules/beautify/beautification_controller.h"
#include "modules/beautify/beautify_image.h"
#include "modules/beautify/beautify_pass_support.h"
#include "modules/beautify/whiten_uniform_names.h"
#include "modules/global/vantelisk/stack_timer.h"
#include "modules/vkai_wrapper/vkai_types.h"
#include "utils/kept_key.h"
#include "utils/log.h"

namespace {

// Decides whether the frame still needs whitening, picks a colour table and uniform names for one
// of two paths, draws into a side target and copies the result over the target that was current.
// SkinMask has to run first, and the target current after it is remembered, drawn from and bound
// again at the end. The uniform maps and shader texts are statics refilled at each draw, so calls
// must not overlap.
const std::string &kImageVS = kelo::KeptText("s_image_vs"),
                  &kCustomOnlyFS = kelo::KeptText("s_color_custom_shader_whitten_only"),
                  &kPlainOnlyFS = kelo::KeptText("s_color_custom_shader_only");
const std::string& kTarget = kelo::KeptText("rtt_white_video");
const std::string &kOrigin = kelo::KeptText("origin"), &kWhiten = kelo::KeptText("whiten"),
                  &kWhitenV2 = kelo::KeptText("whiten_v2");
const std::string &kTexOrigin = kelo::KeptText("tex_origin"), &kTexSkin = kelo::KeptText("tex_skin");
constexpr char kDebugMask[] = "\n#define DEBUG_MASK\n";

// Uniform names of the two paths.
using kelo::beautify::WhitenUniformNames;
const auto &kPlain = *new WhitenUniformNames("s_color_shader_whitten"),
           &kCustom = *new WhitenUniformNames("s_color_custom_shader_whitten");
// Technique keys by path and debug variant.
const auto& kTechniques = *new std::array<std::array<std::string, 2>, 2>{
    {{"shader_white_video_old0", "shader_white_video_old1"}, {"shader_white_video0", "shader_white_video1"}}};

}  // namespace

// Returns 0 only when beauty is switched off; a skipped, refused or failed whitening still returns
// 1, so the result does not tell whether the picture changed.
int BeautificationController::VideoFilters() {
  KLOGD(LOG_MODULE_KELO_BEAUTY, "BeautificationController::VideoFilters begin");
  if (params.is_beauty_on < 0.5f) return 0;
  KeloContext& c = g_context;
  const BeautificationParam& p = params;
  if (whiten_done || !(p.color_level > 0.f || p.color_level_v2 > 0.f) ||
      !kelo::HasAIType(c.m_frame_ai_type, kelo::VKAITYPE_FACEPROCESSOR_SKINSEGMENT)) {
    KLOGD(LOG_MODULE_KELO_BEAUTY, "BeautificationController::VideoFilters end");
    return 1;
  }
  FacePass frame;
  frame.width = c.g_image_w;
  frame.height = c.g_image_h;
  {
    kelo::StackTimer timer("get_skin_mask");
    SkinMask(frame);
  }

  GLRenderTarget* entry = GLRenderTarget::CurRtt;
  const bool custom = p.use_new_whiten > 0.5f, debug = p.debug_mask > 0.5f;
  // The second level counts on the custom path alone and wins over the first there. With
  // use_new_whiten 1, color_level 0.3 and color_level_v2 0.6 the table is whiten_v2 at level 0.6;
  // with use_new_whiten 0 it is origin at 0.3.
  const bool second = custom && p.color_level_v2 > 0.f;
  uint32_t table = 0;
  const FilterItem* layout = nullptr;
  if (!entry || entry->getTex() == 0) {
    KLOGW(LOG_MODULE_KELO_BEAUTY, "BeautificationController::VideoFilters: no current target, nothing drawn");
  } else if (custom || p.color_level >= 0.f) {
    table = NamedTexture(custom ? (second ? kWhitenV2 : kWhiten) : kOrigin, "the video whitening");
    if (auto it = textures.find(kWhiten); custom && it != textures.end()) layout = &it->second;
    if (custom && table != 0 && !layout)
      KLOGW(LOG_MODULE_KELO_BEAUTY, "BeautificationController: no \"whiten\" layout, the video whitening skipped");
  }
  // Guards the layout reads below: the custom path needs one, while the plain path never looks one
  // up and goes without.
  if (table != 0 && (layout || !custom)) {
    const WhitenUniformNames& n = custom ? kCustom : kPlain;
    // One map set a path, refilled under the same names every frame.
    static auto& pathMaps = *new std::array<std::vector<FloatUniformMap>, 2>{std::vector<FloatUniformMap>(1),
                                                       std::vector<FloatUniformMap>(1)};
    // A path fills the same keys at each draw, so no value from an earlier frame survives, and
    // separate sets keep the custom path's raw, col and dim entries out of the plain path's map.
    std::vector<FloatUniformMap>& maps = pathMaps[custom];
    FloatUniformMap& map = maps[0];
    map[kTexOrigin].assign({float(entry->getTex())});
    map[n.strip].assign({1.f});
    map[n.table].assign({float(table)});
    map[n.index].assign({0.f});
    map[n.level].assign({second ? p.color_level_v2 : p.color_level});
    map[n.scale].assign({1.f});
    if (custom) {
      map[n.raw].assign({float(layout->filter_raw)});
      map[n.col].assign({float(layout->filter_col)});
      map[n.dim].assign({float(layout->filter_dim)});
    }
    map[kTexSkin].assign({float(c.m_skin_seg.mask_tex)});
    static auto& shaders = *new std::vector<std::string>(2);
    shaders[0] = Shader(kImageVS);
    shaders[1].assign(debug ? kDebugMask : "").append(Shader(custom ? kCustomOnlyFS : kPlainOnlyFS));
    const bool drawn = ::BeautifyImage::PreciousBeautyRender(c.g_image_w, c.g_image_h, shaders,
                                                             kTechniques[custom][debug], maps, kTarget, false, true,
                                                             false, false, 0);
    // PreciousBeautyRender leaves rtt_white_video bound, so without this the copy would have that
    // texture as source and destination. entry cannot be null here, as a nonzero table is only
    // looked up with a usable target.
    entry->bind();
    const std::shared_ptr<GLRenderTarget> whitened = kelo::beautify::ColourTarget(kTarget);
    // After a failed draw the copy is left out and entry keeps its unwhitened picture.
    if (drawn && whitened) c.CopyTex(whitened->getTex(), 0, 0, 0);
  } else if (entry) {
    entry->bind();
  }
  KLOGD(LOG_MODULE_KELO_BEAUTY, "BeautificationController::VideoFilters end");
  return 1;
}

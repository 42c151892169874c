// The passes the scene render runs between its queues: the lights' shadow maps, and in AR mode
// the avatars' blurred coverage mask and the head shadow drawn from it.
#include <algorithm>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/gl/gl_api.h"
#include "core/gl/gl_render_target.h"
#include "core/gl/gl_state.h"
#include "core/kelo_context.h"
#include "modules/avt_components/behaviour/transition_names.h"
#include "modules/avt_components/bundles/scene_lights.h"
#include "modules/avt_components/controller/controller_internal.h"
#include "modules/avt_components/controller/controller_manager.h"
#include "modules/avt_components/controller/frame_states.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/params/controller_global_params.h"
#include "modules/avt_components/scene/post_processor.h"
#include "modules/avt_components/scene/render_target.h"
#include "modules/avt_components/scene/scene_params.h"
#include "utils/saturate.h"

namespace Controller {
namespace {

namespace fs = frame_states;

constexpr int kRgba8 = 0x8058;
constexpr uint32_t kPyramidBaseFlags = 2;  // level 0 has a depth attachment for the mask's queues
constexpr const char kBlurProgram[] = "dual_kawase_blur_depth_alpla";
constexpr const char kHeadShadowProgram[] = "screen_head_shadow";
constexpr Kelo::ClearBufferMask kClearAll =
    static_cast<Kelo::ClearBufferMask>(Kelo::kClearColor | Kelo::kClearDepth | Kelo::kClearStencil);
constexpr Kelo::ClearBufferMask kClearDepthStencil =
    static_cast<Kelo::ClearBufferMask>(Kelo::kClearDepth | Kelo::kClearStencil);

float TextureUniform(uint32_t name) { return static_cast<float>(name) + 0.5f; }

// A pass's uniform map, made once, and where its values live, rewritten in place every frame.
struct BlurUniforms {
  PostProcessor::Uniforms map = {{"is_down_sample", {0.0f}},
                                 {"sample_offset", {0.0f}},
                                 {"tex_color", {0.0f}},
                                 {"texel_half_size", {0.0f, 0.0f}}};
  std::vector<float>& down = map.at("is_down_sample");
  std::vector<float>& offset = map.at("sample_offset");
  std::vector<float>& texture = map.at("tex_color");
  std::vector<float>& texel_half_size = map.at("texel_half_size");
  BlurUniforms() = default;
  BlurUniforms(const BlurUniforms&) = delete;
};
struct HeadShadowUniforms {
  PostProcessor::Uniforms map = {
      {"alpha_swizzle", {0, 1, 0, 0}}, {"fixed_color", {0, 0, 0}}, {"alpha_warp", {0.0f}}, {"tex_color", {0.0f}}};
  std::vector<float>& intensity = map.at("alpha_warp");
  std::vector<float>& texture = map.at("tex_color");
  HeadShadowUniforms() = default;
  HeadShadowUniforms(const HeadShadowUniforms&) = delete;
};

// What the passes keep from frame to frame so a warm frame allocates nothing: target names, the
// uniform maps and the outputs over the pyramid's framebuffers. The pyramid itself is looked up
// again each frame (the list keeps its room, not its targets, so a GL release frees them).
struct PassStorage {
  const std::string blur_program = kBlurProgram;
  const std::string head_shadow_program = kHeadShadowProgram;
  const std::string level_prefix = "rtt_pyramid_without_depth";
  std::vector<std::string> shadow_map_names;
  std::vector<std::string> level_names;
  std::vector<std::shared_ptr<GLRenderTarget>> pyramid;
  std::vector<std::shared_ptr<RenderTarget>> level_outputs;
  std::shared_ptr<RenderTarget> frame_output = std::make_shared<RenderTarget>();
  BlurUniforms blur;
  HeadShadowUniforms head_shadow;
};

// One controller per process, so one store. Never destroyed: it holds no GL object and nothing
// needs it at exit.
PassStorage& Storage() {
  static PassStorage* storage = new PassStorage();
  return *storage;
}

// names[i] is prefix + "_" + i, made the first time i is asked for.
const std::string& IndexedName(std::vector<std::string>& names, const std::string& prefix, size_t i) {
  while (names.size() <= i) names.push_back(fmt::format("{}_{}", prefix, names.size()));
  return names[i];
}

// Points the output at the target's framebuffer.
void Wrap(RenderTarget& out, const GLRenderTarget& target) {
  out.m_fbo = target.getFBO();
  out.m_width = target.width;
  out.m_height = target.height;
}

// Level 0 the frame; then a quarter per step, the last step a half; never below one pixel.
// False, with the list empty, when a level cannot be made.
bool Pyramid(PassStorage& storage, const SceneParams& scene, int levels) {
  std::vector<std::shared_ptr<GLRenderTarget>>& out = storage.pyramid;
  out.clear();
  int w = kelo::Saturated<int>(scene.frame_width), h = kelo::Saturated<int>(scene.frame_height);
  for (int level = 0; level <= levels; ++level) {
    auto target = g_context.CheckAndCreateRTT(IndexedName(storage.level_names, storage.level_prefix, level), w, h,
                                              level == 0 ? kPyramidBaseFlags : 0, 0, false, kRgba8);
    if (!target) {
      out.clear();
      return false;
    }
    out.push_back(std::move(target));
    const int divisor = level < levels - 1 ? 4 : 2;
    w = std::max(w / divisor, 1);
    h = std::max(h / divisor, 1);
  }
  while (storage.level_outputs.size() < out.size()) storage.level_outputs.push_back(std::make_shared<RenderTarget>());
  return true;
}

}  // namespace

void ControllerManager::RenderShadowMap() {
  const std::shared_ptr<SceneParams>& scene = m_current_scene;
  if (!scene || !scene->enable_shadow) return;
  GLState::saveFrame();
  GLState::PushFBO();
  const int size = scene->shadow_map_size;
  glViewport(0, 0, size, size);
  // Held, so a draw that replaces the scene's lights leaves this list alive; read by index, so
  // one that changes the list does not read past it.
  const std::shared_ptr<SceneLights> lights = scene->light_system.m_current_lights;
  for (size_t i = 0; lights && i < lights->lights.size(); ++i) {
    if (!lights->lights[i].cast_shadow) continue;
    auto target = g_context.CheckAndCreateRTT(IndexedName(Storage().shadow_map_names, SHADOW_MPA_NAME, i), size, size,
                                              scene->shadow_map_target_flags, 0, false, kRgba8);
    if (!target) continue;
    target->bind();
    fs::Apply(fs::ShadowDepth());
    fs::Apply(fs::OpaqueBlend());
    GLBackend::getInstance().ClearTarget(kClearAll, 1, 1, 1, 1, 1.0f, 0);
    scene->light_system.UpdateLightFrameUniformBuffer(static_cast<int>(i));
    DrawQueue(m_render_instances, m_global_params, scene, Constants::RENDERQUEUE_SHADOW);
  }
  GLState::PopFBO();
  GLState::loadFrame();
}

void ControllerManager::CustomPassDepthToAlpha(std::map<int, std::shared_ptr<Instance>>& instances) {
  std::shared_ptr<SceneParams> scene = m_current_scene;
  if (!scene || !m_global_params || scene->render_mode != 1) return;
  const bool depth_to_alpha = scene->depth_to_alpha_active;
  const bool opaque = (scene->depth_to_alpha_bits & Constants::RENDERQUEUE_OPAQUE) != 0;
  if (!depth_to_alpha && !opaque) return;
  // A negative count makes no level at all; it is taken as no blur.
  const int levels = std::max(scene->depth_to_alpha_mask_blur_iterator_count, 0);
  PassStorage& storage = Storage();
  if (!Pyramid(storage, *scene, levels)) return;
  const std::vector<std::shared_ptr<GLRenderTarget>>& pyramid = storage.pyramid;

  GLBackend& backend = GLBackend::getInstance();
  GLState::PushFBO();
  fs::Apply(fs::OpaqueBlend());
  pyramid[0]->bind();
  backend.ClearTarget(kClearAll, 1, 1, 1, 1, 1.0f, 0);
  if (depth_to_alpha) {
    DrawQueue(instances, m_global_params, scene, Constants::RENDERQUEUE_CUSTOM_DEPTH_TO_ALPHA_0);
    DrawQueue(instances, m_global_params, scene, Constants::RENDERQUEUE_CUSTOM_DEPTH_TO_ALPHA_1);
  }
  if (opaque) {
    backend.ClearTarget(kClearDepthStencil, 1, 1, 1, 1, 1.0f, 0);
    DrawQueue(instances, m_global_params, scene, Constants::RENDERQUEUE_CUSTOM_DEPTH_TO_ALPHA_0);
    DrawQueue(instances, m_global_params, scene, Constants::RENDERQUEUE_CUSTOM_DEPTH_TO_ALPHA_2);
    fs::Apply(fs::OpaqueBlend());
  }
  GLState::PopFBO();
  fs::Apply(fs::BlurDepth());

  PostProcessor& passes = *m_global_params->post_processor;
  // Built once; the sources are only put together then.
  if (passes.m_programs.count(storage.blur_program) == 0)
    passes.CreateShader(storage.blur_program, m_global_params->dual_kawase_blur_vs,
                        "#define DEPTH_ALPHA\n" + m_global_params->dual_kawase_blur_fs);
  BlurUniforms& u = storage.blur;
  u.offset[0] = scene->depth_to_alpha_mask_blur_radius;
  auto blur = [&](size_t from, size_t to, float down) {
    const GLRenderTarget& source = *pyramid[from];
    std::shared_ptr<RenderTarget>& output = storage.level_outputs[to];
    Wrap(*output, *pyramid[to]);
    u.down[0] = down;
    u.texture[0] = TextureUniform(source.getTex());
    u.texel_half_size[0] = 0.5f / static_cast<float>(source.width);
    u.texel_half_size[1] = 0.5f / static_cast<float>(source.height);
    passes.PostProcessing(storage.blur_program, output, u.map, true);
  };
  for (int i = 0; i < levels; ++i) blur(i, i + 1, 1.0f);
  for (int i = levels; i >= 1; --i) {
    // The mask lives in green: the first up pass writes nothing else.
    if (i == levels) fs::Apply(fs::GreenOnly());
    blur(i, i - 1, 0.0f);
    if (i == levels) fs::Apply(fs::OpaqueBlend());
  }
  fs::Apply(fs::ShadowDepth());
  storage.pyramid.clear();
}

void ControllerManager::CustomPassHeadShadowInARMode(std::shared_ptr<SceneParams>& scene) {
  if (!scene || !m_global_params || scene->render_mode != 1 ||
      (scene->depth_to_alpha_bits & Constants::RENDERQUEUE_OPAQUE) == 0 || !GLRenderTarget::CurRtt)
    return;
  fs::Apply(fs::BehindAvatar());
  fs::Apply(fs::AlphaBlend());
  PostProcessor& passes = *m_global_params->post_processor;
  PassStorage& storage = Storage();
  if (passes.m_programs.count(storage.head_shadow_program) == 0)
    passes.CreateShader(storage.head_shadow_program, m_global_params->quad_vs,
                        "#define screen_shadow\n" + m_global_params->quad_fs);
  Wrap(*storage.frame_output, *GLRenderTarget::CurRtt);
  auto mask = g_context.CheckAndCreateRTT(IndexedName(storage.level_names, storage.level_prefix, 0),
                                          kelo::Saturated<int>(scene->frame_width),
                                          kelo::Saturated<int>(scene->frame_height), kPyramidBaseFlags, 0, false,
                                          kRgba8);
  if (!mask) return;
  HeadShadowUniforms& u = storage.head_shadow;
  u.intensity[0] = scene->m_ar_mode_head_shadow_intensity;
  u.texture[0] = TextureUniform(mask->getTex());
  passes.PostProcessing(storage.head_shadow_program, storage.frame_output, u.map, false);
}

}  // namespace Controller

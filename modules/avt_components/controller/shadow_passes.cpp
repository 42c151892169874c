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

void DrawQueue(std::map<int, std::shared_ptr<Instance>>& instances, const std::shared_ptr<ControllerGlobalParams>& g,
               const std::shared_ptr<SceneParams>& s, Constants::RENDERQUEUE queue) {
  const auto mode = static_cast<Constants::RENDER_MODE>(s->render_mode);
  for (auto& [handle, instance] : instances)
    if (instance) instance->Render(g, s, queue, mode);
}

// An output that only wraps the target's framebuffer.
std::shared_ptr<RenderTarget> Wrap(const GLRenderTarget& target) {
  auto out = std::make_shared<RenderTarget>();
  out->m_fbo = target.getFBO();
  out->m_width = target.width;
  out->m_height = target.height;
  return out;
}

float TextureUniform(uint32_t name) { return static_cast<float>(name) + 0.5f; }

// Level 0 the frame; then a quarter per step, the last step a half; never below one pixel.
std::vector<std::shared_ptr<GLRenderTarget>> Pyramid(const SceneParams& scene, int levels) {
  std::vector<std::shared_ptr<GLRenderTarget>> out;
  int w = kelo::Saturated<int>(scene.frame_width), h = kelo::Saturated<int>(scene.frame_height);
  for (int level = 0; level <= levels; ++level) {
    auto target = g_context.CheckAndCreateRTT(fmt::format("rtt_pyramid_without_depth_{}", level), w, h,
                                              level == 0 ? kPyramidBaseFlags : 0, 0, false, kRgba8);
    if (!target) return {};
    out.push_back(std::move(target));
    const int divisor = level < levels - 1 ? 4 : 2;
    w = std::max(w / divisor, 1);
    h = std::max(h / divisor, 1);
  }
  return out;
}

}  // namespace

void ControllerManager::RenderShadowMap() {
  const std::shared_ptr<SceneParams>& scene = m_current_scene;
  if (!scene || !scene->enable_shadow) return;
  GLState::saveFrame();
  GLState::PushFBO();
  const int size = scene->shadow_map_size;
  glViewport(0, 0, size, size);
  const std::shared_ptr<SceneLights> lights = scene->light_system.m_current_lights;
  const std::vector<Light> list = lights ? lights->lights : std::vector<Light>{};
  for (size_t i = 0; i < list.size(); ++i) {
    if (!list[i].cast_shadow) continue;
    auto target = g_context.CheckAndCreateRTT(SHADOW_MPA_NAME + "_" + std::to_string(i), size, size,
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
  std::vector<std::shared_ptr<GLRenderTarget>> pyramid = Pyramid(*scene, levels);
  if (pyramid.empty()) return;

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
  passes.CreateShader(kBlurProgram, m_global_params->dual_kawase_blur_vs,
                      "#define DEPTH_ALPHA\n" + m_global_params->dual_kawase_blur_fs);
  auto blur = [&](size_t from, size_t to, float down) {
    const GLRenderTarget& source = *pyramid[from];
    std::shared_ptr<RenderTarget> output = Wrap(*pyramid[to]);
    const PostProcessor::Uniforms uniforms = {
        {"is_down_sample", {down}},
        {"sample_offset", {scene->depth_to_alpha_mask_blur_radius}},
        {"tex_color", {TextureUniform(source.getTex())}},
        {"texel_half_size", {0.5f / static_cast<float>(source.width), 0.5f / static_cast<float>(source.height)}}};
    passes.PostProcessing(kBlurProgram, output, uniforms, true);
  };
  for (int i = 0; i < levels; ++i) blur(i, i + 1, 1.0f);
  for (int i = levels; i >= 1; --i) {
    // The mask lives in green: the first up pass writes nothing else.
    if (i == levels) fs::Apply(fs::GreenOnly());
    blur(i, i - 1, 0.0f);
    if (i == levels) fs::Apply(fs::OpaqueBlend());
  }
  fs::Apply(fs::ShadowDepth());
}

void ControllerManager::CustomPassHeadShadowInARMode(std::shared_ptr<SceneParams>& scene) {
  if (!scene || !m_global_params || scene->render_mode != 1 ||
      (scene->depth_to_alpha_bits & Constants::RENDERQUEUE_OPAQUE) == 0 || !GLRenderTarget::CurRtt)
    return;
  fs::Apply(fs::BehindAvatar());
  fs::Apply(fs::AlphaBlend());
  PostProcessor& passes = *m_global_params->post_processor;
  passes.CreateShader(kHeadShadowProgram, m_global_params->quad_vs,
                      "#define screen_shadow\n" + m_global_params->quad_fs);
  std::shared_ptr<RenderTarget> output = Wrap(*GLRenderTarget::CurRtt);
  auto mask = g_context.CheckAndCreateRTT("rtt_pyramid_without_depth_0", kelo::Saturated<int>(scene->frame_width),
                                          kelo::Saturated<int>(scene->frame_height), kPyramidBaseFlags, 0, false,
                                          kRgba8);
  if (!mask) return;
  const PostProcessor::Uniforms uniforms = {{"alpha_swizzle", {0, 1, 0, 0}},
                                            {"fixed_color", {0, 0, 0}},
                                            {"alpha_warp", {scene->m_ar_mode_head_shadow_intensity}},
                                            {"tex_color", {TextureUniform(mask->getTex())}}};
  passes.PostProcessing(kHeadShadowProgram, output, uniforms, false);
}

}  // namespace Controller

// The avatar scene's frame: per-frame uploads, the optional HDR target, then the render queues
// with the shadow and custom passes, the camera image, background and foreground layers and
// particles between them, in a fixed order.
#include <optional>
#include <string>

#include "core/frame/owed_input.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_call_gate.h"
#include "core/gl/gl_capabilities.h"
#include "core/gl/gl_render_target.h"
#include "modules/avt_components/scene/post_processor.h"
#include "core/gl/gl_state.h"
#include "core/kelo_context.h"
#include "modules/avt_components/bundles/scene_lights.h"
#include "modules/avt_components/controller/controller_internal.h"
#include "modules/avt_components/controller/controller_manager.h"
#include "modules/avt_components/controller/frame_states.h"
#include "modules/avt_components/controller/post_process_chain.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/instance/instance_state.h"
#include "modules/avt_components/params/controller_global_params.h"
#include "modules/avt_components/scene/background_component.h"
#include "modules/avt_components/scene/background_renderer.h"
#include "modules/avt_components/scene/flower_particle.h"
#include "modules/avt_components/scene/nine_slice_sprite_renderer.h"
#include "modules/avt_components/scene/portal_particle.h"
#include "modules/avt_components/scene/scene_params.h"
#include "modules/avt_components/scene/sprite_component.h"
#include "utils/kept_key.h"
#include "utils/log.h"
#include "utils/saturate.h"

namespace Controller {
namespace {

namespace fs = frame_states;

constexpr int kRgba16F = 0x881A;
constexpr int kR11fG11fB10f = 0x8C3A;
// A string made once: a name this long would be allocated anew on every look-up.
const std::string& HdrTarget() {
  static const std::string& name = kelo::KeptText("g_rtt_context_hdr");
  return name;
}

// The frame target's depth-stencil buffer lent to the HDR target; given back when the scene is
// handed over, or by the destructor when a draw throws.
class DepthStencilLoan {
 public:
  DepthStencilLoan(GLRenderTarget& entry, uint32_t depth) : m_entry(entry), m_depth(depth) {
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
  }
  // A depth-stencil texture, when given, stands in for the frame's buffer.
  void LendTo(GLRenderTarget& hdr, uint32_t depth_texture) {
    m_hdr = &hdr;
    hdr.bind();
    if (depth_texture != 0)
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, depth_texture, 0);
    else
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_depth);
  }
  // The HDR colour texture (resolved when multisampled), read before the frame target returns.
  uint32_t GiveBack() {
    uint32_t texture = 0;
    if (m_hdr) {
      m_hdr->bind();
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
      texture = GLState::GetCurRttTex();
      m_hdr = nullptr;
    }
    if (!m_returned) {
      m_entry.bind();
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_depth);
      m_returned = true;
    }
    return texture;
  }
  ~DepthStencilLoan() { GiveBack(); }
  DepthStencilLoan(const DepthStencilLoan&) = delete;
  DepthStencilLoan& operator=(const DepthStencilLoan&) = delete;

 private:
  GLRenderTarget& m_entry;
  uint32_t m_depth;
  GLRenderTarget* m_hdr = nullptr;
  bool m_returned = false;
};

SpriteRenderer* RendererOf(ControllerGlobalParams& g, SpriteComponent& layer) {
  return layer.GetType() == SpriteComponent::kSprite9 ? static_cast<SpriteRenderer*>(g.sprite9_renderer.get())
                                                      : static_cast<SpriteRenderer*>(g.background_renderer.get());
}

// The layer of its own that the first instance with one draws in the background (or foreground)
// stage; null when no instance has one.
template <class Instances>
BackgroundComponent* InstanceLayer(const Instances& instances, bool foreground) {
  for (const auto& [handle, instance] : instances) {
    if (!instance || !instance->has_background) continue;
    const std::shared_ptr<BackgroundComponent>& layer =
        foreground ? instance->foreground_component : instance->background_component;
    if (layer) return layer.get();
  }
  return nullptr;
}

// True when an instance drew its own layer.
bool DrawInstanceLayer(const std::map<int, std::shared_ptr<Instance>>& instances, SceneParams& scene,
                       ControllerGlobalParams& g, double delta, bool foreground) {
  BackgroundComponent* layer = InstanceLayer(instances, foreground);
  if (layer) layer->Render(&scene, g.background_renderer.get(), delta);
  return layer != nullptr;
}

// Whether the background stage lays a layer that leaves nothing under it showing behind the avatars.
template <class Instances>
bool BackgroundHides(const Instances& instances, const SceneParams& s, const ControllerGlobalParams& g) {
  const BackgroundRenderer* renderer = g.background_renderer.get();
  if (!renderer) return false;
  if (const BackgroundComponent* own = InstanceLayer(instances, false)) return own->HidesWhatIsBehind(s, *renderer);
  for (const auto& [handle, layer] : s.sprite_components)
    if (layer && !layer->m_foreground && !layer->m_mask && layer->GetType() == SpriteComponent::kBackground &&
        static_cast<const BackgroundComponent&>(*layer).HidesWhatIsBehind(s, *renderer))
      return true;
  return false;
}

// Whether a drawn frame leaves nothing of what its target held showing: outside AR mode (whose
// depth-to-alpha passes mark avatar pixels they do not colour) the opaque queue replaces what the
// avatars cover, and the camera image or a hiding layer everything else behind them; what comes
// later draws over that. A post-processed scene reaches the target only through the screen
// chain, which needs its passes built. Needs a target cleared for the frame, whose stencil holds no old
// marks.
template <class Instances>
bool HidesTarget(const Instances& instances, const SceneParams& s, const ControllerGlobalParams& g, bool camera,
                 bool post_processes) {
  if (!s.enable_render || kelo::UNUSE_UNIFORM_BUFFER || s.render_mode != 0) return false;
  if (post_processes && (!g.post_processor || !g.post_processor->Built())) return false;
  return camera || BackgroundHides(instances, s, g);
}

void ApplyLayerState(SpriteComponent& layer, const DepthStencilState& otherwise) {
  if (layer.m_scissor_target) {
    SpriteComponent::ApplyStencil();
  } else {
    fs::Apply(otherwise);
    fs::Apply(fs::AlphaBlend());
  }
}

}  // namespace

void DrawQueue(std::map<int, std::shared_ptr<Instance>>& instances, const std::shared_ptr<ControllerGlobalParams>& g,
               const std::shared_ptr<SceneParams>& s, Constants::RENDERQUEUE queue) {
  const auto mode = static_cast<Constants::RENDER_MODE>(s->render_mode);
  for (auto& [handle, instance] : instances)
    if (instance) instance->Render(g, s, queue, mode);
}

bool ControllerManager::SceneExpectedToHideTarget() const {
  if (m_controller_handle == 0 || !m_current_scene || !m_global_params) return false;
  return HidesTarget(m_current_scene->instances, *m_current_scene, *m_global_params, m_draw_camera_image,
                     IfNeedPostProcessor());
}

bool ControllerManager::Render() {
  if (m_controller_handle == 0 || !m_current_scene || !m_global_params) return false;
  const std::shared_ptr<SceneParams> scene = m_current_scene;
  const std::shared_ptr<ControllerGlobalParams> globals = m_global_params;
  SceneParams& s = *scene;
  ControllerGlobalParams& g = *globals;
  m_hand_over = FrameHandOver{};
  if (!s.enable_render) return true;
  if (kelo::UNUSE_UNIFORM_BUFFER) {
    static bool logged = false;
    if (!logged) KLOGE(LOG_MODULE_AVT, "{}: no uniform buffers on this context, the avatar scene is not drawn", "Render");
    logged = true;
    return true;
  }
  GLRenderTarget* entry = GLRenderTarget::CurRtt;
  if (!entry) {
    if (!kelo::gl_gate::RefusedForWantOfTarget())
      KLOGE(LOG_MODULE_AVT, "{}: no render target is current, the avatar scene is not drawn", "Render");
    return false;
  }

  for (auto& [handle, instance] : m_render_instances) {
    if (!instance) continue;
    instance->ComputeBlendshape(scene);
    instance->UpdateMVPUniformBuffer();
  }
  CheckPrepareGLResource();
  s.light_system.UpdateUniformBuffer(scene, m_render_instances);

  m_instance_has_background = false;
  for (auto& [handle, instance] : m_render_instances) m_instance_has_background |= instance && instance->has_background;
  const bool has_layers = !s.sprite_components.empty();
  if ((has_layers || m_instance_has_background) && !g.background_renderer)
    g.background_renderer = MakeGLReleasable<BackgroundRenderer>(g.background_vs, g.background_fs, g.background3d_vs,
                                                                 g.background3d_fs, g.background_animation_fs);
  if (has_layers && !g.sprite9_renderer) g.sprite9_renderer = MakeGLReleasable<Sprite9Renderer>(g.sprite9_vs, g.sprite9_fs);

  // Before the first draw, and before the state cache is pushed, which a drawn input would undo.
  kelo::SettleInputDraw(entry, HidesTarget(m_render_instances, s, g, m_draw_camera_image, IfNeedPostProcessor()));

  GLBackend& backend = GLBackend::getInstance();
  backend.InitState();
  const uint32_t depth = entry->getRboDepth();

  std::optional<DepthStencilLoan> loan;
  bool hdr_used = false;
  if (IfNeedPostProcessor()) {
    const int width = kelo::Saturated<int>(s.frame_width), height = kelo::Saturated<int>(s.frame_height);
    const int format = s.m_hdr_use_rgba16f ? kRgba16F : kR11fG11fB10f;
    loan.emplace(*entry, depth);
    std::shared_ptr<GLRenderTarget> hdr =
        g_context.CheckAndCreateRTT(HdrTarget(), width, height, 0, entry->samples, entry->is_multisampleEXT, format);
    if (hdr) {
      m_hand_over.depth_texture = FrameDepthStencilTexture(s, *hdr);
      loan->LendTo(*hdr, m_hand_over.depth_texture);
      fs::Apply(fs::OpaqueBlend());
      fs::Apply(fs::SceneDepth());
      glm::vec4 clear(0.0f);
      if (s.gl_clear) clear = glm::vec4(glm::vec3(s.gl_clear_color) * glm::vec3(s.gl_clear_color), s.gl_clear_color.a);
      backend.ClearTarget(static_cast<Kelo::ClearBufferMask>(Kelo::kClearColor | Kelo::kClearDepth | Kelo::kClearStencil),
                          clear.r, clear.g, clear.b, clear.a, 1.0f, 0);
      hdr_used = true;
    } else {
      // The context refused the target (a size or float format it cannot hold): the scene is
      // drawn straight into the frame.
      KLOGE(LOG_MODULE_AVT, "{}: {} of {}x{} cannot be made, the scene is drawn without it", "Render", HdrTarget(),
            width, height);
      loan.reset();
    }
  }

  for (auto& [handle, instance] : m_render_instances)
    if (instance) instance->CompositeMainTexture(scene, globals);

  s.depth_to_alpha_active = false;
  s.depth_to_alpha_bits = 0;
  for (auto& [handle, instance] : m_render_instances) {
    if (!instance || !instance->state) continue;
    s.depth_to_alpha_active |= instance->state->depth_to_alpha_mask_in_ar_mode;
    s.depth_to_alpha_bits |= instance->state->ar_mask_mode;
  }

  RenderShadowMap();
  DrawQueue(m_render_instances, globals, scene, Constants::RENDERQUEUE_DEPTHONLY);
  CustomPassDepthToAlpha(m_render_instances);
  DrawQueue(m_render_instances, globals, scene, Constants::RENDERQUEUE_OPAQUE);

  fs::Apply(fs::BehindAvatar());
  fs::Apply(fs::OpaqueBlend());
  bool background_drawn = false;
  if (m_draw_camera_image) {
    // A layer that hides everything behind the avatars would cover all of it.
    if (!BackgroundHides(m_render_instances, s, g))
      g_context.RenderInputCameraImage(g_context.m_texid_raw_input, g_context.m_texid_raw_input_is_external ? 1 : 0,
                                       0, hdr_used, true);
    background_drawn = true;
  }
  fs::Apply(fs::AlphaBlend());

  if (DrawInstanceLayer(m_render_instances, s, g, m_delta_time, false)) {
    background_drawn = true;
  } else {
    for (auto& [handle, layer] : s.sprite_components)
      if (layer && layer->m_mask) layer->RenderThisMask(&s, RendererOf(g, *layer), m_delta_time);
    for (auto& [handle, layer] : s.sprite_components) {
      if (!layer || layer->m_foreground || layer->m_mask) continue;
      ApplyLayerState(*layer, fs::BehindAvatar());
      background_drawn = true;
      layer->Render(&s, RendererOf(g, *layer), m_delta_time);
    }
  }

  std::shared_ptr<SceneParams> current = scene;
  CustomPassHeadShadowInARMode(current);
  DrawQueue(m_render_instances, globals, scene, Constants::RENDERQUEUE_TRANSPARENT);
  DrawQueue(m_render_instances, globals, scene, Constants::RENDERQUEUE_BACKFACING);
  fs::Apply(fs::DefaultRaster());

  fs::Apply(fs::AlphaBlend());
  fs::Apply(fs::Overlay());
  if (DrawInstanceLayer(m_render_instances, s, g, m_delta_time, true)) {
    background_drawn = true;
  } else {
    for (auto& [handle, layer] : s.sprite_components) {
      if (!layer || !layer->m_foreground || layer->m_mask) continue;
      ApplyLayerState(*layer, fs::Overlay());
      background_drawn = true;
      layer->Render(&s, RendererOf(g, *layer), m_delta_time);
    }
  }

  if (s.portal_particle) s.portal_particle->RenderNonFace(scene, static_cast<float>(m_delta_time));
  if (s.flower_particle) s.flower_particle->RenderNonFace(scene);

  if (s.enable_ground_reflection && s.render_mode == 0) {
    DrawQueue(m_render_instances, globals, scene, Constants::RENDERQUEUE_REFLECTION_DEPTHONLY);
    DrawQueue(m_render_instances, globals, scene, Constants::RENDERQUEUE_REFLECTION_OPAQUE);
    DrawQueue(m_render_instances, globals, scene, Constants::RENDERQUEUE_REFLECTION_TRANSPARENT);
    fs::Apply(fs::DefaultRaster());
  }

  // The screen post-processing chain (or the cartoon bloom on the frame itself) continues from
  // here with what the hand-over names.
  m_hand_over.output = entry;
  m_hand_over.hdr_used = hdr_used;
  m_hand_over.background_drawn = background_drawn;
  if (loan) m_hand_over.hdr_texture = loan->GiveBack();
  FinishFrame();
  return true;
}

}  // namespace Controller

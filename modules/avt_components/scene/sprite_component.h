// The flat image layers of an avatar scene (backgrounds, nine-slice sprites) and the renderers
// their kinds share. A layer carries its role flags, a live texture and named float parameters;
// the scene render drives every kind through the same virtual operations, and the stencil
// roles (mask layers, layers clipped to them) are drawn here for all kinds alike.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "modules/avt_components/instance/component.h"
#include "modules/avt_components/scene/sprite_renderer.h"

class GLTexture;
struct BlendState;

namespace Controller {

class SceneParams;

class SpriteComponent : public Component {
 public:
  // Layer kinds; also the index of the kind's renderer in the controller's renderer table.
  static constexpr int kBackground = 0;
  static constexpr int kSprite9 = 1;
  // The stencil value mask layers write and clipped layers test for.
  static constexpr int kMaskStencil = 4;

  ~SpriteComponent() override;

  void ReleaseGLResources() override {}
  virtual int GetType() = 0;
  virtual void ResetAnimation() {}
  virtual float GetAnimationProgress() { return 0.0f; }
  virtual void EnableAnimationLoop(bool) {}
  virtual void UpdateUVAnimation(double) {}
  // Re-reads m_params into the kind's drawing state.
  virtual void UpdateParams() {}
  virtual void Render(SceneParams*, SpriteRenderer*, double) {}
  // Draws the layer into the stencil only: 4 wherever the stencil held less, no colour. The
  // depth-stencil state comes back; blending is left on with every channel written.
  virtual void RenderThisMask(SceneParams* scene, SpriteRenderer* renderer, double timeStep);

  void SetScissorTarget(bool value) { m_scissor_target = value; }
  void SetZeroAlpha(bool value) { m_zero_alpha = value; }
  void SetForeground(bool value) { m_foreground = value; }
  std::shared_ptr<GLTexture> GetLiveTex() const { return m_live_tex; }
  void SetLiveTex(std::shared_ptr<GLTexture> texture) { m_live_tex = std::move(texture); }

  // Stores a copy of value; takes effect at the next UpdateParams.
  void SetParam(const std::string& key, const std::vector<float>& value);
  // The stored value topped up from defaultValue where it is shorter; defaultValue when absent.
  std::vector<float> GetParam(const std::string& key, std::vector<float> defaultValue);

  // Refills the live texture with a copy of width x height RGBA8 host pixels when it is an RGBA8
  // texture of that size, else makes a new lazy texture of that name; its GL upload waits for
  // the next draw. A null pointer, a side below 1 or beyond the GL texture limit, or a size
  // beyond 2^31 bytes is refused (false, logged). who names the calling operation in the log.
  bool UpdateLiveTexFromPixels(const char* who, const std::string& textureName, const void* pixels, int width,
                               int height);

  // Stencil state for a clipped layer: drawn only where a mask layer wrote 4 this frame.
  static void ApplyStencil();

  bool m_foreground = false;
  bool m_mask = false;
  bool m_scissor_target = false;
  std::shared_ptr<GLTexture> m_live_tex;
  // The last host pixels copied for the live texture, reused for the next copy of that size.
  std::shared_ptr<uint8_t> m_live_pixels;
  size_t m_live_pixel_bytes = 0;
  std::map<std::string, std::vector<float>> m_params;
  bool m_zero_alpha = false;
};

// State changes of the layer draws go through the GL layer's state cache, so the passes after
// them find GL as the cache says; GL is touched only when the cached state differs.
void PushBlendState(const BlendState& wanted);
// Back faces culled, or no culling.
void SetSpriteCulling(bool on);

}  // namespace Controller

// One framebuffer over one RGBA colour texture, re-made only when its size changes: the targets
// a scene keeps by name for the avatar renderer's screen passes.
#pragma once

#include <cstdint>
#include <vector>

namespace Controller {

class RenderTarget {
 public:
  // True when the size differs from the last create or there is no framebuffer.
  bool NeedReCreate(int32_t width, int32_t height) const;
  // Makes the framebuffer and texture at this size (nothing when NeedReCreate is false); the
  // framebuffer and renderbuffer bindings found are bound again afterwards.
  void create(int32_t width, int32_t height);
  // Queues both names for deletion at the end of the frame; the size stays.
  void release();
  // Binds the framebuffer with a viewport over the whole target, recording what it replaces.
  void bind();

  uint32_t m_fbo = 0;
  int32_t m_width = 0;
  int32_t m_height = 0;
  uint32_t m_texture = 0;
  int32_t m_prev_framebuffer = 0;
  std::vector<int32_t> m_prev_viewport;
  bool m_created = false;
};

}  // namespace Controller

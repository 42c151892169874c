// Output conversion's preparation steps, which InputProcess runs before the frame is drawn, and
// the host's pixel-pack buffer that the host-output modes read into.
#pragma once

#include <cstdint>

// Registers the host's render-target pair as the frame's output for FRAME_FORMAT_HOST_RENDER_TARGET;
// for any other format drops a host pair an earlier frame left as "g_rtt_context".
void PrepareHostOutputBeforeTexture(int out_format, void* out_ptr);
// FRAME_FORMAT_HOST_FRAMEBUFFER: binds the host's framebuffer with the frame fitted into its
// viewport, or, for a record that asks for it, a cleared "g_rtt_context" at the turned size.
void PrepareHostFramebuffer(void* out_ptr, int width, int height);

namespace kelo {

// The frame resets the pixel-pack binding to the library's (none): the host's buffer, as bound
// when a frame call was made, is kept for the call's length.
class HostPackBinding {
 public:
  HostPackBinding();
  ~HostPackBinding();
  HostPackBinding(const HostPackBinding&) = delete;
  HostPackBinding& operator=(const HostPackBinding&) = delete;
};
// The host's pixel-pack buffer: the call's while a frame call runs, else the one bound now.
uint32_t HostPackBuffer();
// The size in bytes of that buffer; the binding is left as it was.
long long HostPackBufferSize(uint32_t buffer);

}  // namespace kelo

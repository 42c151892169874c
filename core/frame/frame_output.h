// Output conversion's preparation steps, which InputProcess runs before the frame is drawn.
#pragma once

// Registers the host's render-target pair as the frame's output for FRAME_FORMAT_HOST_RENDER_TARGET;
// for any other format drops a host pair an earlier frame left as "g_rtt_context".
void PrepareHostOutputBeforeTexture(int out_format, void* out_ptr);
// FRAME_FORMAT_HOST_FRAMEBUFFER: binds the host's framebuffer with the frame fitted into its
// viewport, or, for a record that asks for it, a cleared "g_rtt_context" at the turned size.
void PrepareHostFramebuffer(void* out_ptr, int width, int height);

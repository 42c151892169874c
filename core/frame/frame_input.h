// Input conversion helpers shared with output conversion's preparation steps.
#pragma once

// Output-side preparation that runs inside InputProcess (frame_output.cpp).
void PrepareHostOutputBeforeTexture(int out_format, void* out_ptr);
void PrepareHostFramebuffer(void* out_ptr, int width, int height);

// Binds the host's framebuffer and viewport the frame driver saved at the start of the frame.
void RestoreHostFramebuffer();

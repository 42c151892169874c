// GL set-up shared by the benchmarks that draw.
#pragma once

namespace kelo::bench {

// Keeps the current context, or makes a surfaceless 3.3 compatibility one current for the run;
// then loads the GL entry points and probes the capabilities. False when no context can be had.
bool EnsureGLContext();

// A width x height RGBA8 texture of varied texels, linearly filtered; nothing stays bound.
unsigned int FrameTexture(int width, int height);

// Binds a 1x1 RGBA colour target, so the rasteriser's share of each draw stays small.
void BindTinyTarget();

}  // namespace kelo::bench

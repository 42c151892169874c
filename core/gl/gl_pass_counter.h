// What frames ask of GL, counted where it happens: draw calls of the GL layer's techniques and
// programs, screen-quad passes and the pixels their viewports cover, host-frame uploads,
// framebuffer-to-framebuffer copies and read-backs into host memory. Benchmarks and tests read
// it to see how many passes a frame costs; nothing in the library depends on it.
#pragma once

#include <cstdint>

namespace kelo {

struct PassCounts {
  uint64_t draws = 0;
  uint64_t quad_passes = 0;
  uint64_t quad_pixels = 0;
  uint64_t uploads = 0;
  uint64_t copies = 0;
  uint64_t readbacks = 0;
};

// The process's counts; GL work runs under the library's lock, so plain integers do.
PassCounts& FramePassCounts();

// A screen-quad pass over the current viewport.
void CountQuadPass();
// A screen-quad pass over a viewport of this size, for callers that know it without asking GL.
void CountQuadPass(int width, int height);

}  // namespace kelo

/*
 * Keeps one process-wide tally of GL work and adds screen-quad passes to it, sized by the caller
 * or by the current viewport.
 */
#include "core/gl/gl_pass_counter.h"

#include "core/gl/gl_api.h"

namespace kelo {

PassCounts& FramePassCounts() {
  static PassCounts counts;
  return counts;
}

void CountQuadPass() {
  GLint viewport[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, viewport);
  CountQuadPass(viewport[2], viewport[3]);
}

void CountQuadPass(int width, int height) {
  PassCounts& c = FramePassCounts();
  ++c.quad_passes;
  // An empty viewport still counts as a pass.
  if (width > 0 && height > 0) c.quad_pixels += static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
}

}  // namespace kelo

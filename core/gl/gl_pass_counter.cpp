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
  PassCounts& c = FramePassCounts();
  ++c.quad_passes;
  if (viewport[2] > 0 && viewport[3] > 0) c.quad_pixels += static_cast<uint64_t>(viewport[2]) * viewport[3];
}

}  // namespace kelo

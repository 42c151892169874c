// The canvas of a makeup run: the frame in the working target "g_rtt_context9", a copy of it in
// the scratch target "g_rtt_context5", which stays bound so the first layer reads it.
#include "core/gl/gl_api.h"
#include "core/gl/gl_render_target.h"
#include "core/kelo_context.h"
#include "modules/makeup/makeup.h"
#include "modules/makeup/makeup_pass_gl.h"

using namespace kelo::makeup;

int CMakeup::CheckRttAndRenderInput() {
  static constexpr float kClear[4] = {0, 0, 0, 0};
  WorkingFrame frame;
  m_frameRtt = nullptr;
  if (!PrepareWorkingFrame(frame, kClear, "CheckRttAndRenderInput")) return 0;
  m_frameRtt = frame.work.get();
  frame.scratch->bind();
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  g_context.CopyTex(frame.source, 0, 0, 0);
  return 0;
}

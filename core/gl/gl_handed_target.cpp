#include "core/gl/gl_handed_target.h"

#include <array>

#include "core/gl/gl_api.h"
#include "core/gl/gl_render_target.h"

namespace kelo {
namespace {

// A framebuffer binding, the library's current target and the viewport.
struct Target {
  GLint framebuffer = 0;
  GLRenderTarget* current = nullptr;
  std::array<GLint, 4> viewport{};

  static Target Now() {
    Target t;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &t.framebuffer);
    glGetIntegerv(GL_VIEWPORT, t.viewport.data());
    t.current = GLRenderTarget::CurRtt;
    return t;
  }
  bool operator==(const Target&) const = default;
};

struct Handed {
  bool kept = false;
  Target handed;               // before the first change
  bool current_bound = false;  // the handed framebuffer was its target's (a resize renames it)
  Target left;                 // after the last change
};

// Only used on the GL thread under the global mutex.
Handed g_handed;

}  // namespace

ItemRetargets::ItemRetargets() {
  if (g_handed.kept) return;
  g_handed.handed = Target::Now();
  const Target& h = g_handed.handed;
  g_handed.current_bound = h.current && GLint(h.current->fbo) == h.framebuffer;
  g_handed.kept = true;
}

ItemRetargets::~ItemRetargets() { g_handed.left = Target::Now(); }

bool HandsFramebuffer(uint32_t fbo) {
  GLint bound = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  const auto name = GLint(fbo);
  if (!g_handed.kept) return name == bound;
  return name == g_handed.handed.framebuffer || (name == bound && bound != g_handed.left.framebuffer);
}

void RestoreHandedTarget() {
  if (!g_handed.kept) return;
  const Handed h = g_handed;
  g_handed = Handed{};
  if (!(Target::Now() == h.left)) return;  // the library has bound its own since
  if (h.current_bound) glBindFramebuffer(GL_FRAMEBUFFER, h.handed.current->fbo);
  else if (h.handed.framebuffer == 0 || glIsFramebuffer(GLuint(h.handed.framebuffer)))
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(h.handed.framebuffer));
  GLRenderTarget::CurRtt = h.handed.current;
  const std::array<GLint, 4>& v = h.handed.viewport;
  glViewport(v[0], v[1], v[2], v[3]);
}

void ForgetHandedTarget() { g_handed = Handed{}; }

void ForgetHandedTarget(const GLRenderTarget* going) {
  if (g_handed.handed.current == going || g_handed.left.current == going) g_handed = Handed{};
}

}  // namespace kelo

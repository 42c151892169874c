#include "core/frame/owed_input.h"

#include <array>

#include "core/backend/opengl/gl_backend.h"
#include "core/frame/frame_stages.h"
#include "core/frame/item_frame.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_owed_draw.h"
#include "core/gl/gl_render_target.h"
#include "core/gl/gl_state.h"
#include "core/gl/gl_state_calls.h"
#include "modules/global/passes/input_image_pass.h"
#include "utils/kept_key.h"

namespace kelo {
namespace {

using Viewport = std::array<GLint, 4>;

struct Debt {
  const ItemFrame* frame = nullptr;
  const GLRenderTarget* target = nullptr;
  Viewport viewport{};
};
Debt g_debt;

Viewport CurrentViewport() {
  Viewport v{};
  glGetIntegerv(GL_VIEWPORT, v.data());
  return v;
}

// The program and the 2D textures of the first units, which the input pass takes over.
class TextureUnits {
 public:
  TextureUnits() : program_(GLInteger(GL_CURRENT_PROGRAM)), active_(GLInteger(GL_ACTIVE_TEXTURE)) {
    for (size_t i = 0; i < textures_.size(); ++i) {
      glActiveTexture(GLenum(GL_TEXTURE0 + i));
      textures_[i] = GLInteger(GL_TEXTURE_BINDING_2D);
    }
  }
  ~TextureUnits() {
    for (size_t i = 0; i < textures_.size(); ++i) {
      glActiveTexture(GLenum(GL_TEXTURE0 + i));
      glBindTexture(GL_TEXTURE_2D, GLuint(textures_[i]));
    }
    glActiveTexture(GLenum(active_));
    glUseProgram(GLuint(program_));
  }
  TextureUnits(const TextureUnits&) = delete;
  TextureUnits& operator=(const TextureUnits&) = delete;

 private:
  GLint program_, active_;
  std::array<GLint, 4> textures_{};
};

// The default input pass's draw, into the frame target bound as that pass binds it, under the
// library's defaults for what the draw does not set itself; what was bound comes back.
void DrawInput(const ItemFrame& f) {
  KeloContext& c = g_context;
  const GLint framebuffer = GLInteger(GL_FRAMEBUFFER_BINDING);
  GLRenderTarget* const current = GLRenderTarget::CurRtt;
  const Viewport viewport = CurrentViewport();
  if (BindFrameTarget(f, c)) {
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_SCISSOR_TEST);
    static const std::string& shader = kelo::KeptText(kPlainInputShader);
    const DukValue none;
    RenderInputImage(shader, none, none, float(f.call.width), float(f.call.height), 0.f, 1, 0);
  }
  // Set behind the state cache's back: its next records go to GL whole.
  GLBackend::getInstance().Invalidate();
  glBindFramebuffer(GL_FRAMEBUFFER, GLuint(framebuffer));
  GLRenderTarget::CurRtt = current;
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}

// Paid from inside a call that someone set up: all the state that draw reads comes back.
void DrawInputKeepingState(const ItemFrame& f) {
  const TextureUnits units;
  const GLAutoStatus status;
  const GLHostState state;
  DrawInput(f);
}

// The first drawing call of the GL layer or the gl object pays.
void PayFromADrawingCall() {
  const ItemFrame* frame = g_debt.frame;
  g_debt = Debt{};
  if (frame) DrawInputKeepingState(*frame);
}

}  // namespace

void OweInputDraw(const ItemFrame& frame) {
  g_debt = {&frame, GLRenderTarget::CurRtt, CurrentViewport()};
  OweDraw(&PayFromADrawingCall);
}

bool InputDrawOwed() { return g_debt.frame != nullptr; }

void SettleInputDraw(const GLRenderTarget* target, bool hides) {
  if (!g_debt.frame) return;
  const Debt debt = g_debt;
  g_debt = Debt{};
  OweDraw(nullptr);
  if (hides && target && target == debt.target && CurrentViewport() == debt.viewport) return;
  DrawInput(*debt.frame);
}

void DropInputDraw() {
  g_debt = Debt{};
  OweDraw(nullptr);
}

}  // namespace kelo

#include "core/backend/opengl/gl_backend.h"

#include <array>
#include <cstddef>

#include "core/gl/gl_api.h"
#include "core/gl/gl_owed_draw.h"
#include "core/gl/gl_state_calls.h"

namespace {

template <size_t N>
uint32_t Lookup(const GLenum (&table)[N], uint32_t value, GLenum fallback) {
  return value < N ? table[value] : fallback;
}

// The values one GL call was last given, unknown until it is made and again after Invalidate.
template <size_t N>
class SentCall {
 public:
  // Remembers the values; true when GL may not hold them yet.
  bool Changed(const std::array<uint32_t, N>& values) {
    if (m_known && values == m_last) return false;
    m_last = values;
    m_known = true;
    return true;
  }

 private:
  std::array<uint32_t, N> m_last{};
  bool m_known = false;
};

// What GL holds of the state the cache pushes, as the setters last sent it.
struct SentState {
  SentCall<1> polygon_mode, cull_on, front_face, cull_face;
  SentCall<1> depth_on, depth_func, depth_mask, stencil_on, stencil_mask;
  SentCall<3> stencil_op, stencil_func;
  SentCall<1> blend_on;
  SentCall<4> blend_func, colour_mask;
  SentCall<2> blend_equation;
};

SentState& Sent() {
  static SentState sent;
  return sent;
}

void SetEnabled(SentCall<1>& sent, GLenum cap, bool on) {
  if (sent.Changed({on})) kelo::GLSetEnabled(cap, on);
}

}  // namespace

uint32_t getCompareFunction(CompareFunc f) {
  static const GLenum kTable[] = {GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
  return Lookup(kTable, f, GL_LEQUAL);
}

uint32_t getBlendFunction(Kelo::BlendFunction f) {
  static const GLenum kTable[] = {GL_ZERO,      GL_ONE,           GL_SRC_COLOR,          GL_ONE_MINUS_SRC_COLOR,
                                  GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA,   GL_ONE_MINUS_SRC_ALPHA,
                                  GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_SRC_ALPHA_SATURATE, GL_CONSTANT_COLOR};
  return Lookup(kTable, f, GL_ONE);
}

uint32_t getBlendEquation(Kelo::BlendEquation e) {
  static const GLenum kTable[] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX};
  return Lookup(kTable, e, GL_FUNC_ADD);
}

uint32_t getStencilOperation(Kelo::STENCIL_OP op) {
  static const GLenum kTable[] = {GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
  return Lookup(kTable, op, GL_KEEP);
}

GLBackend& GLBackend::getInstance() {
  static GLBackend* instance = new GLBackend();  // never destroyed
  return *instance;
}

void GLBackend::InitState() {
  SetRasterStateSlow();
  SetDepthStencilStateSlow();
  SetBlendStateSlow();
}

void GLBackend::Invalidate() { Sent() = SentState{}; }

void GLBackend::SetRasterStateSlow() {
  SentState& sent = Sent();
  const RasterState& r = rasterState;
  if (r.fillMode <= 1) {
    const GLenum mode = r.fillMode == 1 ? GL_FILL : GL_LINE;
    if (sent.polygon_mode.Changed({mode})) glPolygonMode(GL_FRONT_AND_BACK, mode);
  }
  if (r.cullMode == 0) {
    SetEnabled(sent.cull_on, GL_CULL_FACE, false);
  } else if (r.cullMode == 1 || r.cullMode == 2) {
    SetEnabled(sent.cull_on, GL_CULL_FACE, true);
    if (sent.front_face.Changed({GL_CCW})) glFrontFace(GL_CCW);
    const GLenum face = r.cullMode == 2 ? GL_BACK : GL_FRONT;
    if (sent.cull_face.Changed({face})) glCullFace(face);
  }
}

void GLBackend::SetDepthStencilStateSlow() {
  SentState& sent = Sent();
  const DepthStencilState& d = depthStencilState;
  SetEnabled(sent.depth_on, GL_DEPTH_TEST, d.depthTestEnable);
  if (d.depthTestEnable) {
    const GLenum func = getCompareFunction(static_cast<CompareFunc>(d.depthFunc));
    if (sent.depth_func.Changed({func})) glDepthFunc(func);
    if (sent.depth_mask.Changed({d.depthWriteEnable})) glDepthMask(d.depthWriteEnable ? GL_TRUE : GL_FALSE);
  }
  SetEnabled(sent.stencil_on, GL_STENCIL_TEST, d.stencilTestEnable);
  if (!d.stencilTestEnable) return;
  if (sent.stencil_mask.Changed({d.stencilWriteMask})) glStencilMask(d.stencilWriteMask);
  const std::array<uint32_t, 3> ops = {
      getStencilOperation(static_cast<Kelo::STENCIL_OP>(d.front.stencilFailOp)),
      getStencilOperation(static_cast<Kelo::STENCIL_OP>(d.front.depthFailOp)),
      getStencilOperation(static_cast<Kelo::STENCIL_OP>(d.front.passOp))};
  if (sent.stencil_op.Changed(ops)) glStencilOp(ops[0], ops[1], ops[2]);
  const std::array<uint32_t, 3> func = {getCompareFunction(static_cast<CompareFunc>(d.front.func)), d.stencilRef,
                                        d.stencilReadMask};
  if (sent.stencil_func.Changed(func)) glStencilFunc(func[0], static_cast<GLint>(func[1]), func[2]);
}

void GLBackend::SetBlendStateSlow() {
  SentState& sent = Sent();
  const RenderTargetBlend& b = blendState.targets[0];
  SetEnabled(sent.blend_on, GL_BLEND, b.blendEnable);
  if (b.blendEnable) {
    const std::array<uint32_t, 4> factors = {getBlendFunction(static_cast<Kelo::BlendFunction>(b.srcColor)),
                                             getBlendFunction(static_cast<Kelo::BlendFunction>(b.dstColor)),
                                             getBlendFunction(static_cast<Kelo::BlendFunction>(b.srcAlpha)),
                                             getBlendFunction(static_cast<Kelo::BlendFunction>(b.dstAlpha))};
    if (sent.blend_func.Changed(factors)) glBlendFuncSeparate(factors[0], factors[1], factors[2], factors[3]);
    const std::array<uint32_t, 2> equations = {getBlendEquation(static_cast<Kelo::BlendEquation>(b.colorOp)),
                                               getBlendEquation(static_cast<Kelo::BlendEquation>(b.alphaOp))};
    if (sent.blend_equation.Changed(equations)) glBlendEquationSeparate(equations[0], equations[1]);
  }
  if (sent.colour_mask.Changed({b.writeRed, b.writeGreen, b.writeBlue, b.writeAlpha}))
    glColorMask(b.writeRed, b.writeGreen, b.writeBlue, b.writeAlpha);
}

void GLBackend::ClearTarget(Kelo::ClearBufferMask mask, float red, float green, float blue, float alpha, float depth,
                            int32_t stencil) {
  kelo::PayOwedDraw();
  glClearColor(red, green, blue, alpha);
  if (glad_glClearDepth)
    glClearDepth(static_cast<double>(depth));
  else if (glad_glClearDepthf)
    glClearDepthf(depth);
  glClearStencil(stencil);
  GLbitfield bits = 0;
  if (mask & Kelo::kClearColor) bits |= GL_COLOR_BUFFER_BIT;
  if (mask & Kelo::kClearDepth) bits |= GL_DEPTH_BUFFER_BIT;
  if (mask & Kelo::kClearStencil) bits |= GL_STENCIL_BUFFER_BIT;
  if (bits) glClear(bits);
}

void GLBackend::SetBlendColor(float red, float green, float blue, float alpha) { glBlendColor(red, green, blue, alpha); }

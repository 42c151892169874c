#include "core/backend/opengl/gl_backend.h"

#include <cstddef>

#include "core/gl/gl_api.h"

namespace {

template <size_t N>
uint32_t Lookup(const GLenum (&table)[N], uint32_t value, GLenum fallback) {
  return value < N ? table[value] : fallback;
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

void GLBackend::SetRasterStateSlow() {
  const RasterState& r = rasterState;
  if (r.fillMode == 1)
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  else if (r.fillMode == 0)
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  if (r.cullMode == 0) {
    glDisable(GL_CULL_FACE);
  } else if (r.cullMode == 1 || r.cullMode == 2) {
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glCullFace(r.cullMode == 2 ? GL_BACK : GL_FRONT);
  }
}

void GLBackend::SetDepthStencilStateSlow() {
  const DepthStencilState& d = depthStencilState;
  if (!d.depthTestEnable) {
    glDisable(GL_DEPTH_TEST);
  } else {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(getCompareFunction(static_cast<CompareFunc>(d.depthFunc)));
    glDepthMask(d.depthWriteEnable ? GL_TRUE : GL_FALSE);
  }
  if (!d.stencilTestEnable) {
    glDisable(GL_STENCIL_TEST);
    return;
  }
  glEnable(GL_STENCIL_TEST);
  glStencilMask(d.stencilWriteMask);
  glStencilOp(getStencilOperation(static_cast<Kelo::STENCIL_OP>(d.front.stencilFailOp)),
              getStencilOperation(static_cast<Kelo::STENCIL_OP>(d.front.depthFailOp)),
              getStencilOperation(static_cast<Kelo::STENCIL_OP>(d.front.passOp)));
  glStencilFunc(getCompareFunction(static_cast<CompareFunc>(d.front.func)), static_cast<GLint>(d.stencilRef),
                d.stencilReadMask);
}

void GLBackend::SetBlendStateSlow() {
  const RenderTargetBlend& b = blendState.targets[0];
  if (!b.blendEnable) {
    glDisable(GL_BLEND);
  } else {
    glEnable(GL_BLEND);
    glBlendFuncSeparate(getBlendFunction(static_cast<Kelo::BlendFunction>(b.srcColor)),
                        getBlendFunction(static_cast<Kelo::BlendFunction>(b.dstColor)),
                        getBlendFunction(static_cast<Kelo::BlendFunction>(b.srcAlpha)),
                        getBlendFunction(static_cast<Kelo::BlendFunction>(b.dstAlpha)));
    glBlendEquationSeparate(getBlendEquation(static_cast<Kelo::BlendEquation>(b.colorOp)),
                            getBlendEquation(static_cast<Kelo::BlendEquation>(b.alphaOp)));
  }
  glColorMask(b.writeRed, b.writeGreen, b.writeBlue, b.writeAlpha);
}

void GLBackend::ClearTarget(Kelo::ClearBufferMask mask, float red, float green, float blue, float alpha, float depth,
                            int32_t stencil) {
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

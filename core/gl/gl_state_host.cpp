#include <cstddef>

#include "core/backend/opengl/gl_backend.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_state.h"
#include "core/gl/gl_state_calls.h"
#include "utils/log.h"

namespace {

struct Capability {
  GLenum cap;
  bool initial;
  int major;  // the GL version that has it
};

// Every capability a script's gl.enable may reach that changes what a draw writes.
constexpr Capability kCapabilityTable[GLHostState::kCapabilities] = {
    {GL_BLEND, false, 1},
    {GL_CULL_FACE, false, 1},
    {GL_DEPTH_TEST, false, 1},
    {GL_DITHER, true, 1},
    {GL_POLYGON_OFFSET_FILL, false, 1},
    {GL_SAMPLE_ALPHA_TO_COVERAGE, false, 1},
    {GL_SAMPLE_COVERAGE, false, 1},
    {GL_SCISSOR_TEST, false, 1},
    {GL_STENCIL_TEST, false, 1},
    {GL_RASTERIZER_DISCARD, false, 3},
};

struct PixelStore {
  GLenum name;
  GLint initial;
};

constexpr PixelStore kPixelStoreTable[GLHostState::kPixelStores] = {
    {GL_UNPACK_ALIGNMENT, 4}, {GL_UNPACK_ROW_LENGTH, 0}, {GL_UNPACK_SKIP_PIXELS, 0}, {GL_UNPACK_SKIP_ROWS, 0},
    {GL_PACK_ALIGNMENT, 4},   {GL_PACK_ROW_LENGTH, 0},   {GL_PACK_SKIP_PIXELS, 0},   {GL_PACK_SKIP_ROWS, 0},
};

// Front and back stencil queries, in the order of GLHostState::stencil_.
constexpr GLenum kStencil[2][7] = {
    {GL_STENCIL_FUNC, GL_STENCIL_REF, GL_STENCIL_VALUE_MASK, GL_STENCIL_WRITEMASK, GL_STENCIL_FAIL,
     GL_STENCIL_PASS_DEPTH_FAIL, GL_STENCIL_PASS_DEPTH_PASS},
    {GL_STENCIL_BACK_FUNC, GL_STENCIL_BACK_REF, GL_STENCIL_BACK_VALUE_MASK, GL_STENCIL_BACK_WRITEMASK,
     GL_STENCIL_BACK_FAIL, GL_STENCIL_BACK_PASS_DEPTH_FAIL, GL_STENCIL_BACK_PASS_DEPTH_PASS},
};
constexpr GLenum kFaces[2] = {GL_FRONT, GL_BACK};

bool Reachable(const Capability& c) { return GLVersion.major >= c.major; }
// Pixel buffers are core from 2.1.
bool HasPixelBuffers() { return GLVersion.major > 2 || (GLVersion.major == 2 && GLVersion.minor >= 1); }



void SetStencil(GLenum face, const GLint* s) {
  glStencilFuncSeparate(face, GLenum(s[0]), s[1], GLuint(s[2]));
  glStencilMaskSeparate(face, GLuint(s[3]));
  glStencilOpSeparate(face, GLenum(s[4]), GLenum(s[5]), GLenum(s[6]));
}

}  // namespace

GLHostState::GLHostState() {
  // The host may have changed anything since the library last drew.
  GLBackend::getInstance().Invalidate();
  for (int i = 0; i < kCapabilities; ++i)
    enabled_[i] = Reachable(kCapabilityTable[i]) ? glIsEnabled(kCapabilityTable[i].cap) : kCapabilityTable[i].initial;
  GLboolean mask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
  glGetBooleanv(GL_COLOR_WRITEMASK, mask);
  for (int i = 0; i < 4; ++i) colorMask_[i] = mask[i];
  GLboolean depth = GL_TRUE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depth);
  depthMask_ = depth;
  glGetIntegerv(GL_SCISSOR_BOX, scissorBox_);
  blendEquationRgb_ = kelo::GLInteger(GL_BLEND_EQUATION_RGB);
  blendEquationAlpha_ = kelo::GLInteger(GL_BLEND_EQUATION_ALPHA);
  blendSrcRgb_ = kelo::GLInteger(GL_BLEND_SRC_RGB);
  blendDstRgb_ = kelo::GLInteger(GL_BLEND_DST_RGB);
  blendSrcAlpha_ = kelo::GLInteger(GL_BLEND_SRC_ALPHA);
  blendDstAlpha_ = kelo::GLInteger(GL_BLEND_DST_ALPHA);
  glGetFloatv(GL_BLEND_COLOR, blendColor_);
  depthFunc_ = kelo::GLInteger(GL_DEPTH_FUNC);
  cullFaceMode_ = kelo::GLInteger(GL_CULL_FACE_MODE);
  frontFace_ = kelo::GLInteger(GL_FRONT_FACE);
  for (int f = 0; f < 2; ++f)
    for (int i = 0; i < 7; ++i) stencil_[f][i] = kelo::GLInteger(kStencil[f][i]);
  polygonOffset_[0] = 0.f;
  polygonOffset_[1] = 0.f;
  glGetFloatv(GL_POLYGON_OFFSET_FACTOR, &polygonOffset_[0]);
  glGetFloatv(GL_POLYGON_OFFSET_UNITS, &polygonOffset_[1]);
  for (int i = 0; i < kPixelStores; ++i) pixelStore_[i] = kelo::GLInteger(kPixelStoreTable[i].name);
  if (HasPixelBuffers()) {
    unpackBuffer_ = kelo::GLInteger(GL_PIXEL_UNPACK_BUFFER_BINDING);
    packBuffer_ = kelo::GLInteger(GL_PIXEL_PACK_BUFFER_BINDING);
  }
  if (GLenum err = glGetError(); err != GL_NO_ERROR) KLOGE(LOG_MODULE_PIPE, "GLHostState(),glerror:{}", err);
}

GLHostState::~GLHostState() {
  GLBackend::getInstance().Invalidate();
  for (int i = 0; i < kCapabilities; ++i)
    if (Reachable(kCapabilityTable[i])) kelo::GLSetEnabled(kCapabilityTable[i].cap, enabled_[i] != 0);
  glColorMask(colorMask_[0], colorMask_[1], colorMask_[2], colorMask_[3]);
  glDepthMask(depthMask_);
  glScissor(scissorBox_[0], scissorBox_[1], scissorBox_[2], scissorBox_[3]);
  glBlendEquationSeparate(GLenum(blendEquationRgb_), GLenum(blendEquationAlpha_));
  glBlendFuncSeparate(GLenum(blendSrcRgb_), GLenum(blendDstRgb_), GLenum(blendSrcAlpha_), GLenum(blendDstAlpha_));
  glBlendColor(blendColor_[0], blendColor_[1], blendColor_[2], blendColor_[3]);
  glDepthFunc(GLenum(depthFunc_));
  glCullFace(GLenum(cullFaceMode_));
  glFrontFace(GLenum(frontFace_));
  for (int f = 0; f < 2; ++f) SetStencil(kFaces[f], stencil_[f]);
  glPolygonOffset(polygonOffset_[0], polygonOffset_[1]);
  for (int i = 0; i < kPixelStores; ++i) glPixelStorei(kPixelStoreTable[i].name, pixelStore_[i]);
  if (HasPixelBuffers()) {
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, GLuint(unpackBuffer_));
    glBindBuffer(GL_PIXEL_PACK_BUFFER, GLuint(packBuffer_));
  }
  if (GLenum err = glGetError(); err != GL_NO_ERROR) KLOGE(LOG_MODULE_PIPE, "~GLHostState(),glerror:{}", err);
}

void GLHostState::ApplyLibraryDefaults() {
  GLBackend::getInstance().Invalidate();
  for (const Capability& c : kCapabilityTable)
    if (Reachable(c)) kelo::GLSetEnabled(c.cap, c.initial);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
  glBlendFuncSeparate(GL_ONE, GL_ZERO, GL_ONE, GL_ZERO);
  glBlendColor(0.f, 0.f, 0.f, 0.f);
  glDepthFunc(GL_LESS);
  glCullFace(GL_BACK);
  glFrontFace(GL_CCW);
  static constexpr GLint kStencilInitial[7] = {GL_ALWAYS, 0, ~0, ~0, GL_KEEP, GL_KEEP, GL_KEEP};
  for (GLenum face : kFaces) SetStencil(face, kStencilInitial);
  glPolygonOffset(0.f, 0.f);
  for (const PixelStore& p : kPixelStoreTable) glPixelStorei(p.name, p.initial);
  if (HasPixelBuffers()) {
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  }
}

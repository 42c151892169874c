/*
 * Captures the host's GL state, sets GL to a known starting state for the library and its scripts,
 * and writes the host's values back at the end. Constant tables drive most of it: each row names a
 * piece of state, its initial value and the GL version that introduced it, and the constructor,
 * destructor and ApplyLibraryDefaults walk the same rows. States can nest, but only the outermost,
 * held in g_outermost, keeps texture bindings, and it does so lazily, one unit at a time before
 * that unit is first changed. A second shared mask records the units scripts bound on, so that the
 * defaults unbind just those.
 */
#include <algorithm>
#include <cstddef>

#include "core/backend/opengl/gl_backend.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_capabilities.h"
#include "core/gl/gl_handed_target.h"
#include "core/gl/gl_state.h"
#include "core/gl/gl_state_calls.h"
#include "utils/log.h"

namespace {

// The GL version that has a name; compatibility-only names need a compatibility context.
struct Since {
  // The lowest context version on which the name may be used.
  int major;
  int minor;
  // Left out of a row, this is false, so the version alone decides.
  bool compatibility_only = false;
};

bool Reachable(const Since& v) {
  if (v.compatibility_only && kelo::IS_CORE_PROFILE) return false;
  return GLVersion.major > v.major || (GLVersion.major == v.major && GLVersion.minor >= v.minor);
}

// One row per entry of enabled_, matched by index. A table shorter than kCapabilities would still
// compile: its last rows would be zeros, pass Reachable and query capability 0, so the constant
// and the rows must change together.
struct Capability {
  GLenum cap;
  // The value ApplyLibraryDefaults sets; it also fills the saved slot when the context lacks the
  // capability.
  bool initial;
  Since since;
  // Whether an item may set it: smoothing is outside the model the gl object follows, and the
  // driver draws a smoothed line or polygon through a fragment program of its own made from the
  // item's, built at that draw. The library puts it back for the host all the same.
  bool item = true;
};

// Every capability the library puts back, and a script's gl.enable may reach: those that change
// what a draw writes.
constexpr Capability kCapabilityTable[GLHostState::kCapabilities] = {
    {GL_BLEND, false, {1, 0}},
    {GL_CULL_FACE, false, {1, 0}},
    {GL_DEPTH_TEST, false, {1, 0}},
    {GL_DITHER, true, {1, 0}},
    {GL_POLYGON_OFFSET_FILL, false, {1, 1}},
    {GL_SAMPLE_ALPHA_TO_COVERAGE, false, {1, 3}},
    {GL_SAMPLE_COVERAGE, false, {1, 3}},
    {GL_SCISSOR_TEST, false, {1, 0}},
    {GL_STENCIL_TEST, false, {1, 0}},
    {GL_RASTERIZER_DISCARD, false, {3, 0}},
    {GL_COLOR_LOGIC_OP, false, {1, 1}},
    {GL_LINE_SMOOTH, false, {1, 0}, false},
    {GL_POLYGON_SMOOTH, false, {1, 0}, false},
    {GL_POLYGON_OFFSET_LINE, false, {1, 1}},
    {GL_POLYGON_OFFSET_POINT, false, {1, 1}},
    {GL_MULTISAMPLE, true, {1, 3}},
    {GL_SAMPLE_ALPHA_TO_ONE, false, {1, 3}},
    {GL_PROGRAM_POINT_SIZE, false, {2, 0}},
    {GL_FRAMEBUFFER_SRGB, false, {3, 0}},
    {GL_PRIMITIVE_RESTART, false, {3, 1}},
    {GL_DEPTH_CLAMP, false, {3, 2}},
    {GL_TEXTURE_CUBE_MAP_SEAMLESS, false, {3, 2}},
    {GL_SAMPLE_MASK, false, {3, 2}},
    {GL_CLIP_DISTANCE0, false, {3, 0}},
    {GL_CLIP_DISTANCE1, false, {3, 0}},
    {GL_CLIP_DISTANCE2, false, {3, 0}},
    {GL_CLIP_DISTANCE3, false, {3, 0}},
    {GL_CLIP_DISTANCE4, false, {3, 0}},
    {GL_CLIP_DISTANCE5, false, {3, 0}},
    {GL_CLIP_DISTANCE6, false, {3, 0}},
    {GL_CLIP_DISTANCE7, false, {3, 0}},
    {GL_SAMPLE_SHADING, false, {4, 0}},
    {GL_PRIMITIVE_RESTART_FIXED_INDEX, false, {4, 3}},
};

// An integer state with its default, used for both pixel storage and hints.
struct Setting {
  GLenum name;
  GLint initial;
  Since since;
};

// Rows match pixelStore_ by index, so their number must equal kPixelStores. The two alignments are
// the only entries that do not start at 0.
constexpr Setting kPixelStoreTable[GLHostState::kPixelStores] = {
    {GL_UNPACK_SWAP_BYTES, 0, {1, 0}},
    {GL_UNPACK_LSB_FIRST, 0, {1, 0}},
    {GL_UNPACK_ROW_LENGTH, 0, {1, 0}},
    {GL_UNPACK_SKIP_ROWS, 0, {1, 0}},
    {GL_UNPACK_SKIP_PIXELS, 0, {1, 0}},
    {GL_UNPACK_ALIGNMENT, 4, {1, 0}},
    {GL_UNPACK_IMAGE_HEIGHT, 0, {1, 2}},
    {GL_UNPACK_SKIP_IMAGES, 0, {1, 2}},
    {GL_UNPACK_COMPRESSED_BLOCK_WIDTH, 0, {4, 2}},
    {GL_UNPACK_COMPRESSED_BLOCK_HEIGHT, 0, {4, 2}},
    {GL_UNPACK_COMPRESSED_BLOCK_DEPTH, 0, {4, 2}},
    {GL_UNPACK_COMPRESSED_BLOCK_SIZE, 0, {4, 2}},
    {GL_PACK_SWAP_BYTES, 0, {1, 0}},
    {GL_PACK_LSB_FIRST, 0, {1, 0}},
    {GL_PACK_ROW_LENGTH, 0, {1, 0}},
    {GL_PACK_SKIP_ROWS, 0, {1, 0}},
    {GL_PACK_SKIP_PIXELS, 0, {1, 0}},
    {GL_PACK_ALIGNMENT, 4, {1, 0}},
    {GL_PACK_IMAGE_HEIGHT, 0, {1, 2}},
    {GL_PACK_SKIP_IMAGES, 0, {1, 2}},
    {GL_PACK_COMPRESSED_BLOCK_WIDTH, 0, {4, 2}},
    {GL_PACK_COMPRESSED_BLOCK_HEIGHT, 0, {4, 2}},
    {GL_PACK_COMPRESSED_BLOCK_DEPTH, 0, {4, 2}},
    {GL_PACK_COMPRESSED_BLOCK_SIZE, 0, {4, 2}},
};

// The mipmap hint is the one row marked compatibility-only, so a core context neither reads nor
// writes it, whatever its version.
constexpr Setting kHintTable[GLHostState::kHints] = {
    {GL_LINE_SMOOTH_HINT, GL_DONT_CARE, {1, 0}},           {GL_POLYGON_SMOOTH_HINT, GL_DONT_CARE, {1, 0}},
    {GL_TEXTURE_COMPRESSION_HINT, GL_DONT_CARE, {1, 3}},   {GL_FRAGMENT_SHADER_DERIVATIVE_HINT, GL_DONT_CARE, {2, 0}},
    {GL_GENERATE_MIPMAP_HINT, GL_DONT_CARE, {1, 4, true}},
};

// A binding point and the query that reads what it holds.
struct Binding {
  // The point to bind to; the next field is the name glGetIntegerv takes to read that point, and
  // swapping the two would be a GL error.
  GLenum target;
  GLenum binding;
  Since since;
};

// Generic buffer bindings a script's gl.bindBuffer reaches that nothing else puts back (the
// element array and uniform bindings are GLAutoStatus's, the pixel buffers below).
constexpr Binding kBufferTable[GLHostState::kBufferBindings] = {
    {GL_ARRAY_BUFFER, GL_ARRAY_BUFFER_BINDING, {1, 5}},
    {GL_COPY_READ_BUFFER, GL_COPY_READ_BUFFER_BINDING, {3, 1}},
    {GL_COPY_WRITE_BUFFER, GL_COPY_WRITE_BUFFER_BINDING, {3, 1}},
    {GL_TRANSFORM_FEEDBACK_BUFFER, GL_TRANSFORM_FEEDBACK_BUFFER_BINDING, {3, 0}},
};

// Front and back stencil queries, in the order of GLHostState::stencil_.
constexpr GLenum kStencil[2][7] = {
    {GL_STENCIL_FUNC, GL_STENCIL_REF, GL_STENCIL_VALUE_MASK, GL_STENCIL_WRITEMASK, GL_STENCIL_FAIL,
     GL_STENCIL_PASS_DEPTH_FAIL, GL_STENCIL_PASS_DEPTH_PASS},
    {GL_STENCIL_BACK_FUNC, GL_STENCIL_BACK_REF, GL_STENCIL_BACK_VALUE_MASK, GL_STENCIL_BACK_WRITEMASK,
     GL_STENCIL_BACK_FAIL, GL_STENCIL_BACK_PASS_DEPTH_FAIL, GL_STENCIL_BACK_PASS_DEPTH_PASS},
};
// Same order as the rows of kStencil and stencil_: index 0 is front, 1 is back.
constexpr GLenum kFaces[2] = {GL_FRONT, GL_BACK};
// Gates the pixel unpack and pack buffer bindings, which have no table row of their own.
constexpr Since kPixelBuffers{2, 1};

// The texture targets of a unit: every target the library's loaders and passes bind, and those a
// script's gl.bindTexture may bind (the first two, which the library's defaults unbind).
constexpr Binding kUnitTargetTable[GLHostState::kUnitTargets] = {
    {GL_TEXTURE_2D, GL_TEXTURE_BINDING_2D, {1, 0}},
    {GL_TEXTURE_CUBE_MAP, GL_TEXTURE_BINDING_CUBE_MAP, {1, 3}},
    {GL_TEXTURE_1D, GL_TEXTURE_BINDING_1D, {1, 0}},
    {GL_TEXTURE_3D, GL_TEXTURE_BINDING_3D, {1, 2}},
    {GL_TEXTURE_1D_ARRAY, GL_TEXTURE_BINDING_1D_ARRAY, {3, 0}},
    {GL_TEXTURE_2D_ARRAY, GL_TEXTURE_BINDING_2D_ARRAY, {3, 0}},
    {GL_TEXTURE_CUBE_MAP_ARRAY, GL_TEXTURE_BINDING_CUBE_MAP_ARRAY, {4, 0}},
};
// Counts rows from the top of kUnitTargetTable, so the 2D and cube map rows must stay first. Both
// are unbound without a Reachable test.
constexpr int kScriptUnitTargets = 2;

// Takes seven values in the order of kStencil: s[0] to s[2] are the test, s[3] the write mask and
// s[4] to s[6] the operations. The masks are stored signed and cast back, so ~0 means every bit
// set.
void SetStencil(GLenum face, const GLint* s) {
  glStencilFuncSeparate(face, GLenum(s[0]), s[1], GLuint(s[2]));
  glStencilMaskSeparate(face, GLuint(s[3]));
  glStencilOpSeparate(face, GLenum(s[4]), GLenum(s[5]), GLenum(s[6]));
}

// The clamp keeps indexes inside attributes_: a driver reporting 64 gives 32, and a query that
// writes nothing gives 0.
int AttributeCount() { return std::clamp(kelo::GLInteger(GL_MAX_VERTEX_ATTRIBS), 0, GLHostState::kAttributes); }

// Generic attribute 0 has no current value of its own on a compatibility context.
int FirstCurrentAttribute() { return kelo::IS_CORE_PROFILE ? 0 : 1; }

// The default vertex array, which scripts' gl calls reach, is bound (a core profile has none; a
// vertex array of the library's keeps what the library put in it).
bool DefaultArraysBound() {
  // Without glBindVertexArray there are no vertex array objects at all, so the default arrays are
  // the ones in use.
  if (kelo::IS_CORE_PROFILE) return false;
  return !glad_glBindVertexArray || kelo::GLInteger(GL_VERTEX_ARRAY_BINDING) == 0;
}

// Only used on the GL thread under the global mutex.
GLHostState* g_outermost = nullptr;
// Bit u stands for unit u, which is why kTextureUnits cannot grow past 32 without a wider type
// here and in savedUnits_.
uint32_t g_script_units = 0;  // units a script bound a texture on since the last defaults

}  // namespace

// outer_ takes the previous outermost state before this one can register itself, so null means
// this object is the outermost. A nested state captures everything below except texture bindings,
// which remain the outermost one's to keep.
GLHostState::GLHostState() : outer_(g_outermost) {
  // The host may have changed anything since the library last drew.
  GLBackend::getInstance().Invalidate();
  // A capability the context lacks is not queried; the destructor skips the same rows, so its
  // placeholder value never reaches GL.
  for (int i = 0; i < kCapabilities; ++i) {
    const Capability& c = kCapabilityTable[i];
    enabled_[i] = Reachable(c.since) ? glIsEnabled(c.cap) : c.initial;
  }
  // Starts all true so that a query that fails leaves writing enabled rather than a random mask.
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
  glGetFloatv(GL_POLYGON_OFFSET_FACTOR, &polygonOffset_[0]);
  glGetFloatv(GL_POLYGON_OFFSET_UNITS, &polygonOffset_[1]);
  for (int i = 0; i < kPixelStores; ++i)
    pixelStore_[i] =
        Reachable(kPixelStoreTable[i].since) ? kelo::GLInteger(kPixelStoreTable[i].name) : kPixelStoreTable[i].initial;
  // On an older context both stay 0, and the destructor skips them by the same test.
  if (Reachable(kPixelBuffers)) {
    unpackBuffer_ = kelo::GLInteger(GL_PIXEL_UNPACK_BUFFER_BINDING);
    packBuffer_ = kelo::GLInteger(GL_PIXEL_PACK_BUFFER_BINDING);
  }
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColor_);
  glGetDoublev(GL_DEPTH_CLEAR_VALUE, &clearDepth_);
  clearStencil_ = kelo::GLInteger(GL_STENCIL_CLEAR_VALUE);
  glGetFloatv(GL_LINE_WIDTH, &lineWidth_);
  glGetFloatv(GL_POINT_SIZE, &pointSize_);
  for (int i = 0; i < kHints; ++i)
    hints_[i] = Reachable(kHintTable[i].since) ? kelo::GLInteger(kHintTable[i].name) : kHintTable[i].initial;
  glGetFloatv(GL_SAMPLE_COVERAGE_VALUE, &sampleCoverage_);
  GLboolean invert = GL_FALSE;
  glGetBooleanv(GL_SAMPLE_COVERAGE_INVERT, &invert);
  sampleCoverageInvert_ = invert;
  program_ = kelo::GLInteger(GL_CURRENT_PROGRAM);
  activeTexture_ = kelo::GLInteger(GL_ACTIVE_TEXTURE);
  // With the host on unit 3, this keeps units 3 and 0, making savedUnits_ 1001 in binary. With the
  // host on unit 0, the second SaveUnit finds the bit set and returns at once.
  if (!outer_) {
    g_outermost = this;
    kelo::ForgetHandedTarget();
    // The library binds on unit 0 and on whatever unit is active without selecting one; every
    // other unit is kept when the library or a script first selects it.
    SaveUnit(uint32_t(activeTexture_ - GL_TEXTURE0));
    // Texture binding queries answer for the active unit, so unit 0 has to be selected before it
    // is saved, and the host's selection put back afterwards.
    glActiveTexture(GL_TEXTURE0);
    SaveUnit(0);
    glActiveTexture(GLenum(activeTexture_));
  }
  if (glad_glBindRenderbuffer) renderbuffer_ = kelo::GLInteger(GL_RENDERBUFFER_BINDING);
  for (int i = 0; i < kBufferBindings; ++i)
    if (Reachable(kBufferTable[i].since)) buffers_[i] = kelo::GLInteger(kBufferTable[i].binding);
  // Kept in the object so that the destructor writes back exactly the attributes read here.
  attributeCount_ = AttributeCount();
  for (int i = FirstCurrentAttribute(); i < attributeCount_; ++i)
    glGetVertexAttribfv(GLuint(i), GL_CURRENT_VERTEX_ATTRIB, attributes_[i]);
  // Looks once after all the queries, so the log shows that one of them failed but not which.
  // Reading the error also clears it.
  if (GLenum err = glGetError(); err != GL_NO_ERROR) KLOGE(LOG_MODULE_PIPE, "GLHostState(),glerror:{}", err);
}

// Writes the captured values back under the same version tests the constructor used. States have
// to end in the reverse order of their making: a nested one gives back what its surroundings had
// set, and the outermost then gives back the host's values.
GLHostState::~GLHostState() {
  GLBackend::getInstance().Invalidate();
  for (int i = 0; i < kCapabilities; ++i)
    if (Reachable(kCapabilityTable[i].since)) kelo::GLSetEnabled(kCapabilityTable[i].cap, enabled_[i] != 0);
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
  for (int i = 0; i < kPixelStores; ++i)
    if (Reachable(kPixelStoreTable[i].since)) glPixelStorei(kPixelStoreTable[i].name, pixelStore_[i]);
  if (Reachable(kPixelBuffers)) {
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, GLuint(unpackBuffer_));
    glBindBuffer(GL_PIXEL_PACK_BUFFER, GLuint(packBuffer_));
  }
  glClearColor(clearColor_[0], clearColor_[1], clearColor_[2], clearColor_[3]);
  glClearDepth(clearDepth_);
  glClearStencil(clearStencil_);
  glLineWidth(lineWidth_);
  glPointSize(pointSize_);
  for (int i = 0; i < kHints; ++i)
    if (Reachable(kHintTable[i].since)) glHint(kHintTable[i].name, GLenum(hints_[i]));
  glSampleCoverage(sampleCoverage_, sampleCoverageInvert_);
  glUseProgram(GLuint(program_));
  if (glad_glBindRenderbuffer) glBindRenderbuffer(GL_RENDERBUFFER, GLuint(renderbuffer_));
  for (int i = 0; i < kBufferBindings; ++i)
    if (Reachable(kBufferTable[i].since)) glBindBuffer(kBufferTable[i].target, GLuint(buffers_[i]));
  for (int i = FirstCurrentAttribute(); i < attributeCount_; ++i) glVertexAttrib4fv(GLuint(i), attributes_[i]);
  // Goes through only the units whose bit is set. In a nested state savedUnits_ is 0, so the loop
  // binds nothing there.
  for (int u = 0; u < kTextureUnits; ++u) {
    if (!(savedUnits_ & (1u << u))) continue;
    glActiveTexture(GLenum(GL_TEXTURE0 + u));
    for (int t = 0; t < kUnitTargets; ++t)
      if (Reachable(kUnitTargetTable[t].since)) glBindTexture(kUnitTargetTable[t].target, GLuint(unitTextures_[u][t]));
  }
  // Has to follow the loop above, which leaves the last restored unit selected.
  glActiveTexture(GLenum(activeTexture_));
  // Clearing the pointer stops later SaveUnit calls from reaching a destroyed object. A nested
  // state leaves it alone, as the outermost is still alive.
  if (!outer_) {
    g_outermost = nullptr;
    g_script_units = 0;
    kelo::ForgetHandedTarget();
  }
  if (GLenum err = glGetError(); err != GL_NO_ERROR) KLOGE(LOG_MODULE_PIPE, "~GLHostState(),glerror:{}", err);
}

// Requires that the unit is the active one, since the queries read whichever unit is selected. The
// first save wins: a repeat would overwrite the host's textures with ones bound since. Units of 32
// and above are ignored, which also keeps the shift and the array index in range.
void GLHostState::SaveUnit(uint32_t unit) {
  if (unit >= uint32_t(kTextureUnits) || (savedUnits_ & (1u << unit))) return;
  for (int t = 0; t < kUnitTargets; ++t)
    if (Reachable(kUnitTargetTable[t].since)) unitTextures_[unit][t] = kelo::GLInteger(kUnitTargetTable[t].binding);
  savedUnits_ |= 1u << unit;
}

// The host's bindings are read before the caller binds, while they are still in place. The script
// bit is set even when no GLHostState exists, so the next ApplyLibraryDefaults still unbinds the
// unit.
void GLHostState::NoteScriptTextureUnit(uint32_t unit) {
  if (unit >= uint32_t(kTextureUnits)) return;
  if (g_outermost) g_outermost->SaveUnit(unit);
  g_script_units |= 1u << unit;
}

// Selects first and saves second, the order SaveUnit depends on. Only the first selection of a
// unit costs the binding queries; later ones find its bit set.
void GLHostState::ActivateTextureUnit(uint32_t unit) {
  glActiveTexture(GLenum(GL_TEXTURE0 + unit));
  if (g_outermost) g_outermost->SaveUnit(unit);
}

// A capability missing from the table gives false, as do the two smoothing rows. The context's
// version plays no part in the answer.
bool GLHostState::ItemMaySet(uint32_t cap) {
  return std::any_of(std::begin(kCapabilityTable), std::end(kCapabilityTable),
                     [cap](const Capability& c) { return c.cap == cap && c.item; });
}

// Makes no capture of its own, so a GLHostState must already be alive for the host to get its
// values back. The order matters in two places: the handed target goes first because the scissor
// box is read from its viewport, and the active unit goes last because the texture loop moves it.
void GLHostState::ApplyLibraryDefaults() {
  GLBackend::getInstance().Invalidate();
  kelo::RestoreHandedTarget();
  for (const Capability& c : kCapabilityTable)
    if (Reachable(c.since)) kelo::GLSetEnabled(c.cap, c.initial);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  // Read after RestoreHandedTarget, so a viewport of 0, 0, 1280, 720 gives that same scissor box.
  // The scissor test itself is off by the table; a script that enables it without setting a box
  // clips to the viewport.
  GLint viewport[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, viewport);
  glScissor(viewport[0], viewport[1], viewport[2], viewport[3]);
  glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
  glBlendFuncSeparate(GL_ONE, GL_ZERO, GL_ONE, GL_ZERO);
  glBlendColor(0.f, 0.f, 0.f, 0.f);
  glDepthFunc(GL_LESS);
  glCullFace(GL_BACK);
  glFrontFace(GL_CCW);
  // The test passes for every pixel, both masks have all bits set and the stored value is kept.
  static constexpr GLint kStencilInitial[7] = {GL_ALWAYS, 0, ~0, ~0, GL_KEEP, GL_KEEP, GL_KEEP};
  for (GLenum face : kFaces) SetStencil(face, kStencilInitial);
  glPolygonOffset(0.f, 0.f);
  for (const Setting& p : kPixelStoreTable)
    if (Reachable(p.since)) glPixelStorei(p.name, p.initial);
  // While a pixel buffer is bound, GL reads the pointer given to a texture upload or a pixel read
  // as an offset into that buffer; unbinding makes it a memory address again.
  if (Reachable(kPixelBuffers)) {
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  }
  glClearColor(0.f, 0.f, 0.f, 0.f);
  glClearDepth(1.0);
  glClearStencil(0);
  glLineWidth(1.f);
  glPointSize(1.f);
  for (const Setting& h : kHintTable)
    if (Reachable(h.since)) glHint(h.name, GLenum(h.initial));
  glSampleCoverage(1.f, GL_FALSE);
  glUseProgram(0);
  if (glad_glBindRenderbuffer) glBindRenderbuffer(GL_RENDERBUFFER, 0);
  for (const Binding& b : kBufferTable)
    if (Reachable(b.since)) glBindBuffer(b.target, 0);
  const int attributes = AttributeCount();
  // There are three cases. The default arrays are cleaned directly; a core context just has its
  // vertex array unbound; a compatibility context with a vertex array object bound is left
  // untouched, because the element buffer and the enabled arrays belong to that object and would
  // be changed inside it.
  if (DefaultArraysBound()) {
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    for (int i = 0; i < attributes; ++i) glDisableVertexAttribArray(GLuint(i));
  } else if (kelo::IS_CORE_PROFILE && glad_glBindVertexArray) {
    // Nothing after an item's gl calls writes into the item's own vertex array.
    glBindVertexArray(0);
  }
  // Zeros with a last component of 1 are GL's initial attribute value.
  for (int i = FirstCurrentAttribute(); i < attributes; ++i) glVertexAttrib4f(GLuint(i), 0.f, 0.f, 0.f, 1.f);
  // A mask of 5 visits units 0 and 2. Textures the library bound on other units stay, as do the
  // other targets of the visited ones.
  for (int u = 0; u < kTextureUnits; ++u) {
    if (!(g_script_units & (1u << u))) continue;
    glActiveTexture(GLenum(GL_TEXTURE0 + u));
    for (int t = 0; t < kScriptUnitTargets; ++t) glBindTexture(kUnitTargetTable[t].target, 0);
  }
  // Cleared so that the next call unbinds only what scripts bind from here on.
  g_script_units = 0;
  glActiveTexture(GL_TEXTURE0);
}

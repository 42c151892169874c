// Technique vertex streams, index data and drawing.
#include <algorithm>
#include <cstring>

#include "core/gl/context_seam.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_owed_draw.h"
#include "core/gl/gl_buffer.h"
#include "core/gl/gl_capabilities.h"
#include "core/gl/gl_client_arrays.h"
#include "core/gl/gl_technique.h"
#include "core/gl/gl_diagnostics.h"
#include "core/gl/gl_pass_counter.h"
#include "utils/kept_key.h"
#include "utils/log.h"

namespace {

// Value of indexType while no index data is set; Draw picks glDrawArrays on it and puts it back
// once it has drawn.
constexpr uint32_t kNoIndices = 0x500;
// Name a queued buffer switch goes under, which Draw recognises by comparing text. Braces cannot
// occur in a GLSL identifier, so no shader attribute can share it.
const std::string& kSwitchName = kelo::KeptText("{svbo}");

// The trailing space belongs to the word, since the name is appended straight after it. Sizes
// below 2 give a float, and sizes above 4 give an empty word.
const char* TypeWord(int32_t size) {
  switch (size) {
    case 2: return "vec2 ";
    case 3: return "vec3 ";
    case 4: return "vec4 ";
    default: return size < 2 ? "float " : "";
  }
}

// Takes a code already read, because glGetError clears the flag it returns and a second read here
// would lose it.
void RecordError(GLenum e) {
  if (e == 0) return;
  kelo::RecordGLError(e);
  KLOGE(LOG_MODULE_PIPE, "glGetError:{}", kelo::gluGetErrorString(static_cast<int32_t>(e)));
}

// Maps the unit square to the whole viewport: corner (0, 1) becomes (-1, 1) in clip space. P_quad
// and st are not declared in this text; DrawScreenQuad queues their declarations.
const char kQuadVertexShader[] =
    "void main(){\n\t\t\t  gl_Position = vec4(P_quad*2.0 - 1.0, 0.999, 1.0);\n\t\t\t  st = P_quad;}//opengles 2.0";
const char kQuickVertexShader[] = "void main(){\n\t\t\tgl_Position = vec4(P_quad*2.0 - 1.0, 1.0, 1.0);\n\t\t\tst = P_quad;}";
const char kQuickFragmentShader[] = "void main(){\n\t\t\t\t\tgl_FragColor=texture2D(tex, st);\n\t\t\t\t\t}\n";

// Made on first use and then shared through the static name. The corners run (0,0), (1,0), (1,1),
// (0,1), the order a four-vertex triangle fan needs to cover the square.
void EnsureScreenQuad() {
  if (GLTechniqueBase::g_screen_quad_vbo != 0) return;
  const float corners[] = {0.f, 0.f, 1.f, 0.f, 1.f, 1.f, 0.f, 1.f};
  glGenBuffers(1, &GLTechniqueBase::g_screen_quad_vbo);
  glBindBuffer(GL_ARRAY_BUFFER, GLTechniqueBase::g_screen_quad_vbo);
  glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

}  // namespace

uint32_t GLTechniqueBase::CreateProgram() {
  if (program != 0) return program;
  return createProgram({}, 0) ? program : 0;
}

// Stores the layout of one attribute and queues a declaration whose apply step sets the pointer
// during the draw. Slots are reused: a finished draw resets attribCount_ to 0 while the vector
// keeps its entries.
void GLTechniqueBase::AddAttribute(const AttribSpec& attrib, const std::string& name) {
  // Counted once it is stored, so a refused allocation leaves no slot counted that was never made.
  const size_t slot = attribCount_;
  if (slot == attribSpecs_.size()) attribSpecs_.push_back(attrib);
  else attribSpecs_[slot] = attrib;
  ++attribCount_;
  TDeclItem& d = NextDecl();
  // Cleared on warm draws too, so that no text from an earlier use of this entry is left behind.
  d.decl.clear();
  d.declGLES3.clear();
  // The declaration lines are read only by the build: a warm draw builds none.
  if (program == 0) {
    // Both dialects are written side by side. A first attribute "P" of size 3 gives
    // "layout(location = 0) in vec3 P;" here and "attribute vec3 P;" below, so the order of the
    // calls decides the locations.
    d.declGLES3.append("layout(location = ").append(std::to_string(nextAttributeLocation)).append(") in ");
    d.declGLES3.append(TypeWord(attrib.size)).append(name).append(";\n");
    if (attrib.size < 2)
      d.decl.append("attribute float ").append(name).append(";\n");
    else
      d.decl.append("attribute vec").append(std::to_string(attrib.size)).append(" ").append(name).append(";\n");
  }
  ++nextAttributeLocation;
  d.name.assign(name);
  // Captures the slot number and not the address of the spec, since a later push_back may move the
  // vector's storage.
  d.apply = [this, slot](int32_t location) { ApplyAttribute(slot, location); };
}

// Runs during the draw, once per queued attribute. The pointer is a byte offset when a buffer is
// bound and a client address when none is.
void GLTechniqueBase::ApplyAttribute(size_t slot, int32_t location) {
  const AttribSpec& s = attribSpecs_[slot];
  // boundArrayBuffer_ mirrors what Draw or SwitchVBO bound last, which spares asking GL for it.
  const uint32_t buffer = s.withBuffer ? s.buffer : boundArrayBuffer_;
  if (s.withBuffer) glBindBuffer(GL_ARRAY_BUFFER, s.buffer);
  // Just the low byte counts, as if the value had been narrowed to a GLboolean: 1 normalizes, 256
  // does not.
  const GLboolean normalized = static_cast<GLboolean>(s.normalized & 0xFF) ? GL_TRUE : GL_FALSE;
  // A core profile refuses vertex pointers into client memory, so such data goes through the
  // stream, which is told how many vertices to take by streamVertices_.
  if (kelo::IS_CORE_PROFILE && buffer == 0 && s.pointer) {
    ClientArrayStream::Instance().Attribute(static_cast<uint32_t>(location), s.size, static_cast<uint32_t>(s.type),
                                            normalized == GL_TRUE, s.stride, s.pointer, streamVertices_);
  } else {
    glVertexAttribPointer(static_cast<GLuint>(location), s.size, static_cast<GLenum>(s.type), normalized, s.stride,
                          s.pointer);
  }
  // The binding ends at 0 and not at the buffer bound before. A following attribute without its
  // own buffer therefore finds none bound unless a SwitchVBO entry comes in between.
  if (s.withBuffer) {
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    boundArrayBuffer_ = 0;
  }
}

// Names no buffer, so the pointer refers to whichever one is bound when the draw reaches this
// attribute.
void GLTechniqueBase::SetVertexPointer(const std::string& name, int32_t size, int32_t type, int32_t normalized,
                                       int32_t stride, const void* pointer) {
  AddAttribute({0, false, size, type, normalized, stride, pointer}, name);
}

void GLTechniqueBase::SetVertexPointerWithBuffer(uint32_t buffer, const std::string& name, int32_t size, int32_t type,
                                                 int32_t normalized, int32_t stride, const void* pointer) {
  AddAttribute({buffer, true, size, type, normalized, stride, pointer}, name);
}

// Queued among the attributes rather than bound at once, so it affects the ones set after it and
// leaves those set before it on the earlier buffer. The newline adds nothing to the shader.
void GLTechniqueBase::SwitchVBO(uint32_t buffer) {
  Declare("\n", kSwitchName, [this, buffer](int32_t) {
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    boundArrayBuffer_ = buffer;
  });
}

// With a non-zero buffer the offset counts bytes into it; with buffer 0 it is the address of
// indices in client memory.
void GLTechniqueBase::SetIndexBuffer(uint32_t buffer, const void* offset, int32_t type) {
  indexBuffer = buffer;
  indexData.data = offset;
  indexType = static_cast<uint32_t>(type);
}

void GLTechniqueBase::SetIndexBuffer(uint32_t buffer, const TDataHolder& holder) {
  indexBuffer = buffer;
  indexData = holder;
}

// The pointer is stored without copying the indices, so the array must stay alive until Draw
// returns. The first field is 1 for 16-bit and 0 for 32-bit indices, as in createESIndexBuffer.
void GLTechniqueBase::SetIndexArray(const uint16_t* indices, uint32_t count) {
  indexData = {1, count, indices};
  indexType = GL_UNSIGNED_SHORT;
}

void GLTechniqueBase::SetIndexArray(const uint32_t* indices, uint32_t count) {
  indexData = {0, count, indices};
  indexType = GL_UNSIGNED_INT;
}

// For mode 7 without indices, builds indices that cut each group of four vertices into two
// triangles. With 10 vertices there are 10 / 4 = 2 groups and 12 indices, the second group giving
// 4,5,6,4,6,7; vertices 8 and 9 are left out. The mode itself is passed by value and does not
// change for the caller.
void GLTechniqueBase::createESIndexBuffer(uint32_t mode, int32_t vertexCount) {
  if (mode != 7 || indexType != kNoIndices) return;
  const int32_t quads = vertexCount / 4;
  if (quads <= 0) return;
  const uint32_t n = static_cast<uint32_t>(quads) * 6;
  // At 65535 vertices there are 16383 whole groups and the highest index is 65531, which fits 16
  // bits; from 65536 vertices on, the indices take 32 bits.
  const bool wide = vertexCount > 65535;
  quadIndices_.reset(new uint8_t[n * (wide ? 4 : 2)]);
  for (uint32_t k = 0; k < static_cast<uint32_t>(quads); ++k) {
    const uint32_t b = 4 * k;
    const uint32_t six[6] = {b, b + 1, b + 2, b, b + 2, b + 3};
    for (int j = 0; j < 6; ++j) {
      if (wide)
        reinterpret_cast<uint32_t*>(quadIndices_.get())[6 * k + j] = six[j];
      else
        reinterpret_cast<uint16_t*>(quadIndices_.get())[6 * k + j] = static_cast<uint16_t>(six[j]);
    }
  }
  indexType = wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
  // Points into quadIndices_, which keeps ownership: the indices last until the next call replaces
  // them. Buffer 0 below marks them as client memory.
  indexData = {wide ? 0u : 1u, n, quadIndices_.get()};
  indexBuffer = 0;
}

// Tells how many vertices a client array has to supply. Client indices 0,1,2,0,2,3 have a count of
// 6 but reach vertex 3, so the answer is 4. Without readable client indices the draw count stands
// in, and outside a core profile nothing is streamed.
int32_t GLTechniqueBase::StreamVertexCount(int32_t count) const {
  if (!kelo::IS_CORE_PROFILE) return 0;
  if (indexType == kNoIndices || indexBuffer != 0 || !indexData.data) return count;
  return static_cast<int32_t>(ClientArrayStream::MaxIndex(indexType, indexData.data, count) + 1);
}

// Clears the bookkeeping once uniforms, textures and attributes have reached GL. Index settings
// are left alone because Draw still needs them. The active unit goes back to 0 after BindTexture
// has moved it.
void GLTechniqueBase::ResetPerDraw() {
  glActiveTexture(GL_TEXTURE0);
  ForgetPending();
  pendingCount_ = 0;
  attribCount_ = 0;
  nextAttributeLocation = 0;
  InActiveAllUniforms();
  nextTextureUnit = 0;
}

void GLTechniqueBase::DiscardPendingDraw() {
  // What was set for the draw that never came goes: the next user of the technique finds each
  // uniform as the last draw left it, and a build still to come none declared since.
  const bool buildToCome = program == 0 && !createFailed;
  for (auto it = uniforms.begin(); it != uniforms.end();) {
    TUniformItem& u = it->second;
    // A uniform new since the last draw would otherwise be declared in the coming build. Once a
    // program exists, or its build has failed, the entry stays and is just made inactive.
    if (u.declaredSinceDraw && buildToCome) {
      it = uniforms.erase(it);
      continue;
    }
    // Restores the values of the last draw. At least one float is copied even for a count of 0, so
    // both arrays need room for one.
    if (u.active && u.drawn) std::copy(u.drawn.get(), u.drawn.get() + std::max(u.count, 1), u.data.get());
    u.active = false;
    ++it;
  }
  scriptUniforms.Resize(KeptUniformsBytes());
  ForgetPending();
  pendingCount_ = 0;
  attribCount_ = 0;
  nextAttributeLocation = 0;
  indexType = kNoIndices;
  indexBuffer = 0;
  indexData.data = nullptr;
}

// Drops the queue of a technique whose build has failed and returns false, so that callers can
// pass the result straight on.
bool GLTechniqueBase::DropFailedDraw() {
  ForgetPending();
  pendingCount_ = 0;
  attribCount_ = 0;
  return false;
}

// Builds the program if there is none, uploads uniforms, replays the queued declarations in call
// order, draws and then unbinds. Everything for the draw must be set beforehand, as the queue and
// the index settings are used up by it. Returns true when GL reported no error for the draw
// itself.
bool GLTechniqueBase::Draw(uint32_t vertexBuffer, uint32_t mode, int32_t count) {
  KLOGD(LOG_MODULE_PIPE, "GLTechniqueBase::Draw");
  kelo::PayOwedDraw();
  if (createFailed) return DropFailedDraw();
  if (program == 0 && (!createProgram({}, 0) || program == 0)) {
    // A build refused for now (room) leaves nothing set for the next draw, which builds it.
    if (!createFailed) DiscardPendingDraw();
    return false;
  }

  const bool core = kelo::IS_CORE_PROFILE;
  // A core profile has no default vertex array, so one must be bound before attributes are enabled
  // or pointed.
  if (core) glBindVertexArray(ClientArrayStream::Instance().VertexArray());
  glUseProgram(program);
  glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
  boundArrayBuffer_ = vertexBuffer;
  // Must be known before the queue is replayed, because ApplyAttribute passes it to the client
  // stream.
  streamVertices_ = StreamVertexCount(count);
  setUniforms();
  // Enables locations 0 up to attributeCount - 1, which relies on the attributes being numbered
  // without gaps.
  for (uint32_t i = 0; i < attributeCount; ++i) glEnableVertexAttribArray(i);
  for (size_t i = 0; i < pendingCount_; ++i) {
    TDeclItem& d = decls[i];
    if (d.name == kSwitchName) {
      // The switch ignores its location argument, so it does not matter that the lookup may add an
      // entry of 0.
      d.apply(locations[kSwitchName]);
      continue;
    }
    auto it = locations.find(d.name);
    // A name with no known location is skipped, so setting something the program lacks does no
    // harm to the rest of the draw.
    if (it != locations.end() && d.apply) d.apply(it->second);
  }
  ResetPerDraw();
  // Reads errors raised during set-up here, so they are logged without being taken for a failure
  // of the draw call below.
  RecordError(glGetError());

  // Counts of 0 and 1 both mean a plain draw.
  const bool instanced = instanceCount >= 2;
  ++kelo::FramePassCounts().draws;
  GLenum e = 0;
  if (indexType == kNoIndices) {
    if (!instanced)
      glDrawArrays(mode, 0, count);
    else if (glad_glDrawArraysInstanced)
      glDrawArraysInstanced(mode, 0, count, static_cast<GLsizei>(instanceCount));
    // When instancing is wanted but its entry point is absent, nothing is drawn and the result is
    // an invalid operation.
    e = glad_glDrawArraysInstanced || !instanced ? glGetError() : GL_INVALID_OPERATION;
  } else {
    const void* offset = indexData.data;
    // Client indices are not allowed in a core profile either; once streamed they are read from
    // offset 0, hence the null pointer.
    if (core && indexBuffer == 0 && offset) {
      ClientArrayStream::Instance().Indices(indexType, offset, count);
      offset = nullptr;
    } else {
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    }
    if (!instanced)
      glDrawElements(mode, count, indexType, offset);
    else if (glad_glDrawElementsInstanced)
      glDrawElementsInstanced(mode, count, indexType, offset, static_cast<GLsizei>(instanceCount));
    e = glad_glDrawElementsInstanced || !instanced ? glGetError() : GL_INVALID_OPERATION;
    RecordError(e);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  }
  for (uint32_t i = attributeCount; i > 0; --i) glDisableVertexAttribArray(i - 1);
  glUseProgram(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  if (core) glBindVertexArray(0);
  // The next draw starts without indices, so an indexed draw has to set them again.
  indexType = kNoIndices;
  indexBuffer = 0;
  indexData.data = nullptr;
  RecordError(e);
  return e == 0;
}

// Works like Draw, but vertices, indices and index type come from the buffer object. Indices set
// on the technique are not used.
bool GLTechniqueBase::DrawBuffer(GLBuffer* buffer, uint32_t mode, int32_t count) {
  kelo::PayOwedDraw();
  if (!buffer) {
    KLOGE(LOG_MODULE_PIPE, "DrawBuffer: no buffer");
    return false;
  }
  if (createFailed) return DropFailedDraw();
  if (program == 0 && (!createProgram({}, 0) || program == 0)) {
    // As Draw: a build refused for now leaves nothing set for the next draw, which builds it.
    if (!createFailed) DiscardPendingDraw();
    return false;
  }

  glUseProgram(program);
  buffer->bind();
  // Records no buffer although one was just bound: in a core profile an attribute queued without
  // its own buffer, and with a non-null pointer, is then streamed from client memory.
  boundArrayBuffer_ = 0;
  streamVertices_ = kelo::IS_CORE_PROFILE ? count : 0;
  setUniforms();
  for (uint32_t i = 0; i < attributeCount; ++i) glEnableVertexAttribArray(i);
  for (size_t i = 0; i < pendingCount_; ++i) {
    TDeclItem& d = decls[i];
    auto it = locations.find(d.name);
    if (it != locations.end() && d.apply) d.apply(it->second);
  }
  ResetPerDraw();

  const bool instanced = instanceCount >= 2;
  const GLsizei instances = static_cast<GLsizei>(instanceCount);
  // Set inside the conditions below when instancing is wanted but its entry point is absent.
  bool missing = false;
  ++kelo::FramePassCounts().draws;
  if (buffer->hasIndexBuffer()) {
    const GLenum type = static_cast<GLenum>(buffer->indexType());
    if (!instanced)
      glDrawElements(mode, count, type, nullptr);
    else if (!(missing = !glad_glDrawElementsInstanced))
      glDrawElementsInstanced(mode, count, type, nullptr, instances);
  } else {
    if (!instanced)
      glDrawArrays(mode, 0, count);
    else if (!(missing = !glad_glDrawArraysInstanced))
      glDrawArraysInstanced(mode, 0, count, instances);
  }
  // Read before the clean-up calls, so that an error from those cannot be taken for one of the
  // draw.
  GLenum e = missing ? GL_INVALID_OPERATION : glGetError();
  for (uint32_t i = attributeCount; i > 0; --i) glDisableVertexAttribArray(i - 1);
  glUseProgram(0);
  buffer->unBind();
  RecordError(e);
  return e == 0;
}

// The attribute and varying are queued for each draw, but the vertex shader is replaced just
// before the first build. The fragment shader is the caller's.
bool GLTechniqueBase::DrawScreenQuad(bool setVertexShader) {
  KLOGD(LOG_MODULE_PIPE, "GLTechniqueBase::DrawScreenQuad");
  EnsureScreenQuad();
  {
    const LibraryTextScope library(*this);
    SetVarying("vec2 st;");
    SetVertexPointer("P_quad", 2, GL_FLOAT, 0, 0, nullptr);
    if (setVertexShader && program == 0) vertexShader = kQuadVertexShader;
  }
  kelo::CountQuadPass();
  return Draw(g_screen_quad_vbo, GL_TRIANGLE_FAN, 4);
}

// Draws one texture over the viewport. Both shaders are set only while no program exists, so a
// technique already built keeps its own.
bool GLTechniqueBase::DrawScreenQuadQuick(uint32_t texture) {
  EnsureScreenQuad();
  {
    const LibraryTextScope library(*this);
    SetVarying("vec2 st;");
    SetVertexPointer("P_quad", 2, GL_FLOAT, 0, 0, nullptr);
    if (program == 0) {
      vertexShader = kQuickVertexShader;
      fragmentShader = kQuickFragmentShader;
    }
  }
  // The name has to match the sampler in the quick fragment shader. If this throws, SetTexture has
  // already dropped the quad attribute queued above.
  SetTexture("tex", "sampler2D", GL_TEXTURE_2D, texture);
  kelo::CountQuadPass();
  return Draw(g_screen_quad_vbo, GL_TRIANGLE_FAN, 4);
}

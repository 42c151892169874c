// The gl object's methods that hand script data to GL, and the draws. Typed-array memory goes
// to GL by address, never copied, and only after its byte length was checked against what GL
// will read or write. Vertex data comes from buffers only: no script number becomes an address.
#include <algorithm>
#include <cstdint>
#include <string>

#include "core/gl/gl_api.h"
#include "modules/webgl/webgl.h"
#include "modules/webgl/webgl_checks.h"
#include "modules/webgl/webgl_formats.h"
#include "modules/webgl/webgl_guards.h"
#include "modules/webgl/webgl_storage.h"

using kelo::webgl::PixelDirection;
using kelo::webgl::Refuse;

namespace {

// Gives 0 when nothing is bound to the binding point, which the callers below take as "no buffer".
GLint BoundName(GLenum binding) {
  GLint name = 0;
  glGetIntegerv(binding, &name);
  return name;
}

std::string Bytes(uint64_t n) { return std::to_string(n) + " bytes"; }

// A bound pixel buffer is what GL reads the pixels from or writes them into: the item's own only.
bool OwnPixelBuffer(PixelDirection direction, const char* call) {
  // False means no pixel buffer is bound, so a pixel address is real memory. With one bound, the
  // ownership check runs before true is returned.
  if (!kelo::webgl::PixelBufferBound(direction)) return false;
  kelo::webgl::NeedOwnBoundBuffer(direction == PixelDirection::Pack ? GL_PIXEL_PACK_BUFFER : GL_PIXEL_UNPACK_BUFFER,
                                  call);
  return true;
}

// Pixel data for a transfer of width x height: refused when GL would touch more than it holds.
// Without data the address stays null, allowed only where null means "no data" to GL, or where it
// is an offset into the bound pixel buffer (`buffer`).
void CheckPixels(const char* method, PixelDirection direction, uint32_t format, uint32_t type, int32_t width,
                 int32_t height, const WebGL::ScriptData& pixels, bool buffer, bool nullAllocates) {
  // A width or height of 0 or less needs 0 bytes and passes here, leaving GL to judge the size.
  // The unknown pair has to be caught first, because -1 cast to unsigned would read as an enormous
  // byte count.
  const int64_t needed = kelo::webgl::PixelTransferBytes(direction, format, type, width, height);
  if (needed < 0) Refuse(method, "unknown format and type pair");
  if (!pixels.data) {
    if (needed == 0 || nullAllocates || buffer) return;
    Refuse(method, "no pixel data for " + Bytes(static_cast<uint64_t>(needed)));
  }
  // A 2x2 GL_RGBA transfer of GL_UNSIGNED_BYTE needs 16 bytes, so a 12-byte array is refused. A
  // longer array is accepted and its tail left alone.
  if (static_cast<uint64_t>(needed) > pixels.bytes)
    Refuse(method, "the pixel data holds " + Bytes(pixels.bytes) + ", " + Bytes(static_cast<uint64_t>(needed)) +
                       " needed");
}

// Missing data is refused even when nothing is needed, so callers for which an empty size is legal
// test for that before calling.
void CheckLength(const char* method, const WebGL::ScriptData& data, uint64_t needed) {
  if (!data.data || data.bytes < needed)
    Refuse(method, "the data holds " + Bytes(data.bytes) + ", " + Bytes(needed) + " needed");
}

}  // namespace

void WebGL::bufferData(uint32_t target, ScriptData data, uint32_t usage, OptionalCount srcOffset,
                       OptionalCount length) {
  KELO_NEED_GL(glBufferData);
  const kelo::webgl::ByteRange range = kelo::webgl::SourceRange("bufferData", data, srcOffset, length);
  // The byte count comes from the narrowed range, not the whole array. It is booked before GL
  // allocates, so a refusal here leaves the buffer's present store as it was.
  kelo::webgl::StoreBuffer(target, range.bytes, "gl.bufferData");
  // An empty range passes null, since its address may point just past the end of the script's
  // array.
  glBufferData(target, static_cast<GLsizeiptr>(range.bytes), range.bytes ? range.data : nullptr, usage);
}

void WebGL::bufferSubData(uint32_t target, long offset, ScriptData data, OptionalCount srcOffset,
                          OptionalCount length) {
  KELO_NEED_GL(glBufferSubData);
  const kelo::webgl::ByteRange range = kelo::webgl::SourceRange("bufferSubData", data, srcOffset, length);
  // Nothing is booked here: the call writes into a store that already exists and cannot enlarge
  // it.
  kelo::webgl::NeedOwnBoundBuffer(target, "gl.bufferSubData");
  // GL checks offset and size against the buffer's store; the source is checked above.
  glBufferSubData(target, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(range.bytes),
                  range.bytes ? range.data : nullptr);
}

void WebGL::compressedTexImage2D(uint32_t target, int32_t level, uint32_t internalformat, int32_t width,
                                 int32_t height, int32_t border, int32_t imageSize, ScriptData data) {
  KELO_NEED_GL(glCompressedTexImage2D);
  kelo::webgl::NeedTableCompressed("gl.compressedTexImage2D", border, internalformat);
  kelo::webgl::CheckTextureSize("compressedTexImage2D", width, height, level);
  const bool buffer = OwnPixelBuffer(PixelDirection::Unpack, "gl.compressedTexImage2D");
  // With no data and an own unpack buffer bound, the null address means offset 0 into that buffer,
  // so there is no script array to measure.
  if (imageSize > 0 && !(data.data == nullptr && buffer))
    CheckLength("compressedTexImage2D", data, static_cast<uint64_t>(imageSize));
  // A negative imageSize is booked as 0 and left for GL to reject. Cast directly to 64 unsigned
  // bits, -1 would become 18446744073709551615.
  kelo::webgl::StoreTextureLevel(target, level, uint64_t(std::max(imageSize, 0)), "gl.compressedTexImage2D");
  glCompressedTexImage2D(target, level, internalformat, width, height, border, imageSize, data.data);
}

void WebGL::compressedTexSubImage2D(uint32_t target, int32_t level, int32_t xoffset, int32_t yoffset, int32_t width,
                                    int32_t height, uint32_t format, int32_t imageSize, ScriptData data) {
  KELO_NEED_GL(glCompressedTexSubImage2D);
  // This call has no border argument, so the shared check gets 0.
  kelo::webgl::NeedTableCompressed("gl.compressedTexSubImage2D", 0, format);
  kelo::webgl::OwnBoundTexture(target, "gl.compressedTexSubImage2D");
  const bool buffer = OwnPixelBuffer(PixelDirection::Unpack, "gl.compressedTexSubImage2D");
  if (imageSize > 0 && !(data.data == nullptr && buffer))
    CheckLength("compressedTexSubImage2D", data, static_cast<uint64_t>(imageSize));
  glCompressedTexSubImage2D(target, level, xoffset, yoffset, width, height, format, imageSize, data.data);
}

void WebGL::readPixels(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t format, uint32_t type,
                       ScriptData pixels) {
  KELO_NEED_GL(glReadPixels);
  // Here GL writes into the script's own array, so a short array would mean memory overwritten
  // past its end. Null is refused unless a pack buffer is bound or the size is empty, because GL
  // would otherwise write to address 0.
  CheckPixels("readPixels", PixelDirection::Pack, format, type, width, height, pixels,
              OwnPixelBuffer(PixelDirection::Pack, "gl.readPixels"), false);
  kelo::webgl::ReadsPixels();
  glReadPixels(x, y, width, height, format, type, pixels.data);
}

void WebGL::texImage2D(uint32_t target, int32_t level, int32_t internalformat, int32_t width, int32_t height,
                       int32_t border, uint32_t format, uint32_t type, ScriptData pixels) {
  KELO_NEED_GL(glTexImage2D);
  kelo::webgl::NeedTableImage("gl.texImage2D", border, uint32_t(internalformat), format, type);
  // Has to precede the storage sum below, which casts width and height to unsigned and relies on
  // both being positive.
  kelo::webgl::CheckTextureSize("texImage2D", width, height, level);
  // Null pixels are allowed here: glTexImage2D then allocates the level without filling it.
  CheckPixels("texImage2D", PixelDirection::Unpack, format, type, width, height, pixels,
              OwnPixelBuffer(PixelDirection::Unpack, "gl.texImage2D"), true);
  // Multiplied in 64 bits, as large levels exceed 32: 32768 x 32768 at 4 bytes is 4294967296.
  // Booking comes after the checks above, so a call they refuse is not counted, and before GL
  // allocates.
  kelo::webgl::StoreTextureLevel(
      target, level,
      uint64_t(width) * uint64_t(height) * kelo::webgl::StoredTexelBytes(uint32_t(internalformat), format, type),
      "gl.texImage2D");
  glTexImage2D(target, level, internalformat, width, height, border, format, type, pixels.data);
}

void WebGL::copyTexImage2D(uint32_t target, int32_t level, uint32_t internalformat, int32_t x, int32_t y,
                           int32_t width, int32_t height, int32_t border) {
  KELO_NEED_GL(glCopyTexImage2D);
  kelo::webgl::NeedTableCopy("gl.copyTexImage2D", border, internalformat);
  kelo::webgl::CheckTextureSize("copyTexImage2D", width, height, level);
  // The pixels come from the framebuffer, so there is no client format or type, and the texel size
  // is taken from the internal format alone.
  kelo::webgl::StoreTextureLevel(target, level,
                                 uint64_t(width) * uint64_t(height) * kelo::webgl::StoredTexelBytes(internalformat),
                                 "gl.copyTexImage2D");
  // Announced before both calls in this group that read the framebuffer, glReadPixels and
  // glCopyTexImage2D. A new method that reads it should do the same.
  kelo::webgl::ReadsPixels();
  glCopyTexImage2D(target, level, internalformat, x, y, width, height, border);
}

void WebGL::renderbufferStorage(uint32_t target, uint32_t internalformat, int32_t width, int32_t height) {
  KELO_NEED_GL(glRenderbufferStorage);
  kelo::webgl::NeedTableRenderbuffer("gl.renderbufferStorage", internalformat);
  kelo::webgl::CheckRenderbufferSize("renderbufferStorage", width, height);
  // Booked only after the size check, for the same reason as a texture level: the unsigned casts
  // need positive sides.
  kelo::webgl::StoreRenderbuffer(target,
                                 uint64_t(width) * uint64_t(height) * kelo::webgl::StoredTexelBytes(internalformat),
                                 "gl.renderbufferStorage");
  glRenderbufferStorage(target, internalformat, width, height);
}

void WebGL::texSubImage2D(uint32_t target, int32_t level, int32_t xoffset, int32_t yoffset, int32_t width,
                          int32_t height, uint32_t format, uint32_t type, ScriptData pixels) {
  KELO_NEED_GL(glTexSubImage2D);
  // Unlike texImage2D, null pixels are refused unless the size is empty or an unpack buffer is
  // bound. Nothing is allocated by this call, and GL would read from address 0.
  CheckPixels("texSubImage2D", PixelDirection::Unpack, format, type, width, height, pixels,
              OwnPixelBuffer(PixelDirection::Unpack, "gl.texSubImage2D"), false);
  kelo::webgl::OwnBoundTexture(target, "gl.texSubImage2D");
  kelo::webgl::NeedTableSubImage("gl.texSubImage2D", target, level, format, type);
  glTexSubImage2D(target, level, xoffset, yoffset, width, height, format, type, pixels.data);
}

namespace {

// Values GL reads for a texture parameter given by address: four for the colour and swizzle
// lists, one for every other name.
uint64_t TexParameterBytes(uint32_t pname) {
  return (pname == GL_TEXTURE_BORDER_COLOR || pname == GL_TEXTURE_SWIZZLE_RGBA) ? 16 : 4;
}

}  // namespace

void WebGL::texParameterfv(uint32_t target, uint32_t pname, ScriptData params) {
  KELO_NEED_GL(glTexParameterfv);
  // The length check must stay first: the next line already reads the first value of the array.
  // The parameter check sees only that first value, even for the names that take four.
  CheckLength("texParameterfv", params, TexParameterBytes(pname));
  kelo::webgl::ItemTextureParameter(pname, static_cast<const GLfloat*>(params.data)[0], "gl.texParameterfv");
  kelo::webgl::OwnBoundTexture(target, "gl.texParameterfv");
  glTexParameterfv(target, pname, static_cast<const GLfloat*>(params.data));
}

void WebGL::texParameteriv(uint32_t target, uint32_t pname, ScriptData params) {
  KELO_NEED_GL(glTexParameteriv);
  // Same order as in texParameterfv, with the array's bytes read as integers: length first, then
  // the first value, then the bound texture.
  CheckLength("texParameteriv", params, TexParameterBytes(pname));
  kelo::webgl::ItemTextureParameter(pname, static_cast<const GLint*>(params.data)[0], "gl.texParameteriv");
  kelo::webgl::OwnBoundTexture(target, "gl.texParameteriv");
  glTexParameteriv(target, pname, static_cast<const GLint*>(params.data));
}

void WebGL::generateMipmap(uint32_t target) {
  KELO_NEED_GL(glGenerateMipmap);
  // GL sizes and allocates the smaller levels itself, with no dimensions from the script, so the
  // whole chain is booked from the target before the call.
  kelo::webgl::StoreMipChain(target, "gl.generateMipmap");
  glGenerateMipmap(target);
}

void WebGL::vertexAttrib1fv(uint32_t index, ScriptData values) {
  KELO_NEED_GL(glVertexAttrib1fv);
  // The four vertexAttrib methods need 4 bytes for each component, so 4, 8, 12 and 16. Longer
  // arrays are accepted and only their first values are read.
  CheckLength("vertexAttrib1fv", values, 4);
  glVertexAttrib1fv(index, static_cast<const GLfloat*>(values.data));
}
void WebGL::vertexAttrib2fv(uint32_t index, ScriptData values) {
  KELO_NEED_GL(glVertexAttrib2fv);
  CheckLength("vertexAttrib2fv", values, 8);
  glVertexAttrib2fv(index, static_cast<const GLfloat*>(values.data));
}
void WebGL::vertexAttrib3fv(uint32_t index, ScriptData values) {
  KELO_NEED_GL(glVertexAttrib3fv);
  CheckLength("vertexAttrib3fv", values, 12);
  glVertexAttrib3fv(index, static_cast<const GLfloat*>(values.data));
}
void WebGL::vertexAttrib4fv(uint32_t index, ScriptData values) {
  KELO_NEED_GL(glVertexAttrib4fv);
  CheckLength("vertexAttrib4fv", values, 16);
  glVertexAttrib4fv(index, static_cast<const GLfloat*>(values.data));
}

void WebGL::vertexAttribPointer(int32_t index, int32_t size, uint32_t type, bool normalized, int32_t stride,
                                AttribOffset offset) {
  KELO_NEED_GL(glVertexAttribPointer);
  // The index arrives signed and is checked as unsigned, so -1 is seen as 4294967295.
  kelo::webgl::NeedVertexAttribute("gl.vertexAttribPointer", uint32_t(index));
  // The offset counts into the bound array buffer; with none bound GL would take it as an
  // address in this process.
  if (BoundName(GL_ARRAY_BUFFER_BINDING) == 0) Refuse("vertexAttribPointer", "no array buffer is bound");
  // GL records the buffer bound at this moment together with the offset. Binding another array
  // buffer later does not change the attribute, which is why VertexCapacity asks each attribute
  // for its own buffer.
  glVertexAttribPointer(static_cast<GLuint>(index), size, type, normalized, stride,
                        reinterpret_cast<const void*>(static_cast<intptr_t>(offset.offset)));
}

namespace {

// An enabled attribute array without a buffer reads client memory at its pointer: the null
// default, or an address some earlier caller left behind.
// A draw that reads no array still runs the vertex shader once per vertex: its count is kept to
// this many, so a script cannot stall the frame in the driver with a count of billions.
constexpr int64_t kMaxFreeVertices = int64_t(1) << 20;
// 16777216 indices, for draws from the element buffer and from script data alike.
constexpr int64_t kMaxIndices = int64_t(1) << 24;

uint64_t AttributeTypeBytes(GLint type) {
  switch (type) {
    case GL_BYTE: case GL_UNSIGNED_BYTE: return 1;
    case GL_SHORT: case GL_UNSIGNED_SHORT: case GL_HALF_FLOAT: return 2;
    default: return 4;
  }
}

// Vertices the enabled arrays hold: the fewest any enabled array's buffer gives from its offset;
// kMaxFreeVertices when none is enabled. Refuses an enabled array without a buffer.
int64_t VertexCapacity(const char* method, int32_t& maxAttribs) {
  // The limit is queried once and kept through the reference in the caller's m_max_vertex_attribs;
  // a negative value means it was not read yet.
  if (maxAttribs < 0) {
    GLint n = 0;
    glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &n);
    maxAttribs = n;
  }
  // -1 stands for "no enabled array seen" and must stay distinct from 0, which means an enabled
  // array whose buffer holds not even one vertex.
  int64_t capacity = -1;
  // The loop binds each attribute's buffer to GL_ARRAY_BUFFER to ask for its size, so the script's
  // binding is kept here and put back on both ways out. Without that, the script's next bufferData
  // or vertexAttribPointer would reach the wrong buffer. The attributes keep their own buffers
  // throughout.
  const GLint bound = BoundName(GL_ARRAY_BUFFER_BINDING);
  for (GLint i = 0; i < maxAttribs; ++i) {
    const auto index = static_cast<GLuint>(i);
    GLint enabled = 0;
    glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    if (!enabled) continue;
    GLint buffer = 0, size = 0, type = 0, stride = 0;
    glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &buffer);
    if (buffer == 0) {
      // Refuse throws, so the line after the loop is not reached from here and the binding has to
      // be restored first.
      glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(bound));
      Refuse(method, "vertex attribute " + std::to_string(i) + " is enabled without a buffer");
    }
    glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_SIZE, &size);
    glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_TYPE, &type);
    glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &stride);
    void* pointer = nullptr;
    glGetVertexAttribPointerv(index, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
    GLint bytes = 0;
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(buffer));
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &bytes);
    // GL may report the size of an attribute as GL_BGRA instead of a number; that stands for four
    // components.
    const uint64_t element = uint64_t(size == GL_BGRA ? 4 : std::max(size, 1)) * AttributeTypeBytes(type);
    // GL reports a stride of 0 as given, meaning tightly packed, so the step is then the element
    // itself. It also keeps the division below from dividing by 0.
    const uint64_t step = stride > 0 ? uint64_t(stride) : element;
    const uint64_t offset = reinterpret_cast<uintptr_t>(pointer);
    const uint64_t total = bytes > 0 ? uint64_t(bytes) : 0;
    // The last vertex needs only its element, not a full stride. A 48-byte buffer with offset 4,
    // stride 16 and three floats per vertex gives (48 - 4 - 12) / 16 + 1 = 3 vertices, at bytes 4,
    // 20 and 36.
    const int64_t vertices = total >= offset + element ? int64_t((total - offset - element) / step + 1) : 0;
    // The shortest array decides: buffers holding 4 and 100 vertices allow 4.
    capacity = capacity < 0 ? vertices : std::min(capacity, vertices);
  }
  glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(bound));
  return capacity < 0 ? kMaxFreeVertices : capacity;
}

uint64_t IndexBytes(uint32_t type) {
  switch (type) {
    case GL_UNSIGNED_BYTE: return 1;
    case GL_UNSIGNED_SHORT: return 2;
    case GL_UNSIGNED_INT: return 4;
    default: return 0;
  }
}

}  // namespace

void WebGL::drawArrays(uint32_t mode, int32_t first, int32_t count) {
  KELO_NEED_GL(glDrawArrays);
  kelo::webgl::DrawsPixels("gl.drawArrays");
  const int64_t capacity = VertexCapacity("drawArrays", m_max_vertex_attribs);
  // Added in 64 bits, since first and count may together exceed the 32-bit range. With a capacity
  // of 4, first 1 and count 3 pass, while count 4 is refused.
  if (count > 0 && first >= 0 && int64_t(first) + count > capacity)
    Refuse("drawArrays", std::to_string(count) + " vertices from " + std::to_string(first) + " stated, " +
                             std::to_string(capacity) + " can be drawn");
  glDrawArrays(mode, first, count);
}

void WebGL::drawElements(uint32_t mode, int32_t count, uint32_t type, ScriptData indices) {
  KELO_NEED_GL(glDrawElements);
  kelo::webgl::DrawsPixels("gl.drawElements");
  // Called for its refusal of an enabled array without a buffer, which GL would read from client
  // memory.
  VertexCapacity("drawElements", m_max_vertex_attribs);
  if (count > kMaxIndices) Refuse("drawElements", std::to_string(count) + " indices stated, at most " +
                                                     std::to_string(kMaxIndices) + " are drawn");
  const uint64_t size = IndexBytes(type);
  const GLint elementBuffer = BoundName(GL_ELEMENT_ARRAY_BUFFER_BINDING);
  // Without index data the indices come from the element buffer; with it they come from the
  // script's array, even if an element buffer is bound.
  if (!indices.data) {
    // Offset 0 into the bound element buffer, which must hold every index.
    if (elementBuffer == 0) Refuse("drawElements", "no element array buffer is bound and no index data given");
    GLint bytes = 0;
    glGetBufferParameteriv(GL_ELEMENT_ARRAY_BUFFER, GL_BUFFER_SIZE, &bytes);
    // 36 indices of GL_UNSIGNED_SHORT need 72 bytes. An unknown type has size 0 and skips this
    // test; GL then rejects the type itself and draws nothing.
    if (size != 0 && count > 0 && static_cast<uint64_t>(count) * size > static_cast<uint64_t>(std::max(bytes, 0)))
      Refuse("drawElements", "the element buffer holds " + Bytes(uint64_t(std::max(bytes, 0))) + ", " +
                                 Bytes(static_cast<uint64_t>(count) * size) + " needed");
    glDrawElements(mode, count, type, nullptr);
    return;
  }
  // Script memory cannot be measured without an index size, so an unknown type ends here instead
  // of going on to GL.
  if (size == 0) Refuse("drawElements", "unknown index type");
  if (count > 0 && static_cast<uint64_t>(count) * size > indices.bytes)
    Refuse("drawElements", "the index data holds " + Bytes(indices.bytes) + ", " +
                               Bytes(static_cast<uint64_t>(count) * size) + " needed");
  // Client indices are read from memory only while no element buffer is bound.
  if (elementBuffer != 0) glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  glDrawElements(mode, count, type, indices.data);
  // Puts the script's binding back, because a later draw without index data depends on it. No
  // check that can throw stands between the unbinding and this line.
  if (elementBuffer != 0) glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLuint>(elementBuffer));
}

namespace {

// The values of a uniform array: objects only (a plain buffer value or an ordinary array gives
// none), count = bytes / element size rounded down, optionally narrowed to a stated range.
struct UniformValues {
  const void* data = nullptr;
  GLsizei count = 0;
};

// Turns a script array into the address and count a glUniform call takes. elementBytes is the size
// of one whole vector or matrix, components the number of values in it. A Float32Array of 7 given
// to uniform3fv is 28 bytes, so 28 / 12 gives 2 vectors and the seventh value is dropped.
UniformValues Uniforms(const char* method, const WebGL::ScriptData& v, const WebGL::OptionalCount& srcOffset,
                       const WebGL::OptionalCount& srcLength, uint64_t elementBytes, uint64_t components) {
  if (!v.is_object || !v.data) {
    // Without usable data the result is null with count 0, so GL reads nothing. Only a stated
    // length above 0 makes this an error, since the script then claims values that do not exist.
    if (srcLength.present && srcLength.value > 0) Refuse(method, "no array data for the stated length");
    return {};
  }
  const kelo::webgl::ByteRange range = kelo::webgl::SourceRange(method, v, srcOffset, srcLength);
  // Rounding down applies only when no length is stated. A stated length has to fit exactly: 7 for
  // uniform3fv is refused, 6 passes as two vectors.
  if (srcLength.present && (range.bytes / 4) % components != 0)
    Refuse(method, "the stated length is not a multiple of " + std::to_string(components));
  return {range.data, static_cast<GLsizei>(range.bytes / elementBytes)};
}

}  // namespace

// Defines one method per use. The load test pastes glad_ onto glfn, so the argument must be the
// plain GL name. The current program's ownership is checked before the array is looked at, because
// uniforms are written into that program.
#define KELO_WEBGL_UNIFORM_V(method, glfn, ctype, bytes, components) \
  void WebGL::method(int32_t location, ScriptData v, OptionalCount srcOffset, OptionalCount srcLength) { \
    if (!glad_##glfn) kelo::webgl::MissingEntryPoint(#glfn); \
    kelo::webgl::OwnCurrentProgram("gl." #method); \
    const UniformValues u = Uniforms(#method, v, srcOffset, srcLength, bytes, components); \
    glfn(location, u.count, static_cast<const ctype*>(u.data)); \
  }

// The last two arguments must agree: bytes is components times 4, for floats and integers alike.
// The matrix methods below follow the same rule, with 9 components and 36 bytes for a 3x3 matrix.
KELO_WEBGL_UNIFORM_V(uniform1fv, glUniform1fv, GLfloat, 4, 1)
KELO_WEBGL_UNIFORM_V(uniform2fv, glUniform2fv, GLfloat, 8, 2)
KELO_WEBGL_UNIFORM_V(uniform3fv, glUniform3fv, GLfloat, 12, 3)
KELO_WEBGL_UNIFORM_V(uniform4fv, glUniform4fv, GLfloat, 16, 4)
KELO_WEBGL_UNIFORM_V(uniform1iv, glUniform1iv, GLint, 4, 1)
KELO_WEBGL_UNIFORM_V(uniform2iv, glUniform2iv, GLint, 8, 2)
KELO_WEBGL_UNIFORM_V(uniform3iv, glUniform3iv, GLint, 12, 3)
KELO_WEBGL_UNIFORM_V(uniform4iv, glUniform4iv, GLint, 16, 4)
#undef KELO_WEBGL_UNIFORM_V

#define KELO_WEBGL_UNIFORM_MATRIX(method, glfn, bytes, components) \
  void WebGL::method(int32_t location, uint8_t transpose, ScriptData v, OptionalCount srcOffset, \
                     OptionalCount srcLength) { \
    if (!glad_##glfn) kelo::webgl::MissingEntryPoint(#glfn); \
    kelo::webgl::OwnCurrentProgram("gl." #method); \
    const UniformValues u = Uniforms(#method, v, srcOffset, srcLength, bytes, components); \
    glfn(location, u.count, transpose, static_cast<const GLfloat*>(u.data)); \
  }

KELO_WEBGL_UNIFORM_MATRIX(uniformMatrix2fv, glUniformMatrix2fv, 16, 4)
KELO_WEBGL_UNIFORM_MATRIX(uniformMatrix3fv, glUniformMatrix3fv, 36, 9)
KELO_WEBGL_UNIFORM_MATRIX(uniformMatrix4fv, glUniformMatrix4fv, 64, 16)
#undef KELO_WEBGL_UNIFORM_MATRIX

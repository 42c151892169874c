// The technique's script methods, and the checks that keep script offsets inside bound buffers.
#include "core/gl/gl_script_technique.h"

#include <stdexcept>

#include "core/gl/gl_api.h"
#include "core/gl/gl_client_arrays.h"
#include "core/gl/script_gl_checks.h"
#include "utils/log.h"

namespace {

constexpr int64_t kQuadBufferBytes = 8 * sizeof(float);  // the shared screen quad: 4 vec2

// 0 stands for a type that is not accepted. SetVertexPointer_js refuses it, so a recorded
// attribute has a real element size.
uint32_t TypeBytes(int32_t type) {
  switch (type) {
    case GL_BYTE:
    case GL_UNSIGNED_BYTE: return 1;
    case GL_SHORT:
    case GL_UNSIGNED_SHORT:
    case GL_HALF_FLOAT: return 2;
    case GL_INT:
    case GL_UNSIGNED_INT:
    case GL_FLOAT:
    case GL_FIXED: return 4;
    default: return 0;
  }
}

// Works like TypeBytes: 0 makes SetIndexBuffer_js refuse, so a recorded index type has a width of
// 1, 2 or 4.
uint32_t IndexBytes(uint32_t type) {
  switch (type) {
    case GL_UNSIGNED_BYTE: return 1;
    case GL_UNSIGNED_SHORT: return 2;
    case GL_UNSIGNED_INT: return 4;
    default: return 0;
  }
}

// The size of a buffer object, or -1 when the name is not one. The array binding is put back.
int64_t BufferBytes(uint32_t buffer) {
  // A name that was generated but never bound is not a buffer yet and also gives -1. That is below
  // whatever a draw needs, so the callers' size comparison refuses it.
  if (buffer == 0 || !glIsBuffer(buffer)) return -1;
  GLint bound = 0;
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
  // Index buffers are measured through the array target too, because the element array binding
  // belongs to the vertex array object and would be changed by binding there.
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  GLint size = 0;
  glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
  glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(bound));
  return size;
}

}  // namespace

// Does not return, so the checks need no return after it. The pending draw and the recorded
// offsets are dropped before the throw; otherwise the script's next draw would be checked against
// leftovers of this one.
void GLTechnique::Refuse(const std::string& message) {
  DiscardPendingDraw();
  EndScriptDraw();
  KLOGE(LOG_MODULE_PIPE, "{}", message);
  throw std::invalid_argument(message);
}

// Gives a failing name check the same cleanup as Refuse, then passes the original exception on.
void GLTechnique::NeedScriptName(void (*check)(uint32_t, const char*), uint32_t name, const char* call) {
  try {
    check(name, call);
  } catch (...) {
    DiscardPendingDraw();
    EndScriptDraw();
    throw;
  }
}

void GLTechnique::EndScriptDraw() {
  scriptAttributes_.clear();
  // scriptIndices_ may keep its old value, since it is read only while this flag is set.
  scriptIndexed_ = false;
  switched_ = false;
  switchedBuffer_ = 0;
}

void GLTechnique::SwitchVBO_js(unsigned int buffer) {
  NeedScriptName(kelo::NeedScriptBuffer, buffer, "technique.switchVBO");
  // Until EndScriptDraw, attributes are recorded against this buffer instead of the one handed to
  // the draw call.
  switched_ = true;
  switchedBuffer_ = buffer;
  SwitchVBO(buffer);
}

void GLTechnique::SetIndexBuffer_js(unsigned int buffer, int offset, int type) {
  if (offset < 0) Refuse("SetIndexBuffer: negative offset " + std::to_string(offset));
  // Without a bound index buffer GL would take the offset for an address in client memory.
  if (buffer == 0) Refuse("SetIndexBuffer: an index buffer is required");
  if (IndexBytes(static_cast<uint32_t>(type)) == 0) Refuse("SetIndexBuffer: unknown index type " + std::to_string(type));
  NeedScriptName(kelo::NeedScriptBuffer, buffer, "technique.SetIndexBuffer");
  scriptIndices_ = {buffer, static_cast<uint32_t>(offset), static_cast<uint32_t>(type)};
  scriptIndexed_ = true;
  // With a buffer bound, GL reads this pointer argument as a byte offset, hence the cast from a
  // number.
  SetIndexBuffer(buffer, reinterpret_cast<const void*>(static_cast<uintptr_t>(offset)), type);
}

void GLTechnique::SetVertexPointer_js(std::string name, int size, int type, int normalized, int stride, int offset) {
  if (offset < 0) Refuse("SetVertexPointer: negative offset " + std::to_string(offset));
  if (stride < 0) Refuse("SetVertexPointer: negative stride " + std::to_string(stride));
  if (size < 1 || size > 4) Refuse("SetVertexPointer: size " + std::to_string(size) + " is not 1 to 4");
  const uint32_t bytes = TypeBytes(type);
  if (bytes == 0) Refuse("SetVertexPointer: unknown type " + std::to_string(type));
  const uint32_t element = bytes * static_cast<uint32_t>(size);
  // A stride of 0 means tightly packed, so the element size is recorded in its place: three
  // GL_FLOAT give 12. Before a buffer switch the owner is still unknown, so the entry is marked to
  // take the draw's own buffer.
  scriptAttributes_.push_back({switchedBuffer_, !switched_, element,
                               stride ? static_cast<uint32_t>(stride) : element, static_cast<uint32_t>(offset)});
  SetVertexPointer(name, size, type, normalized, stride, reinterpret_cast<const void*>(static_cast<uintptr_t>(offset)));
}

uint32_t GLTechnique::ScriptVertexCount(int32_t count) {
  if (!scriptIndexed_) return static_cast<uint32_t>(count);
  // Indexed: the vertices read are those up to the largest index the draw uses.
  const uint32_t width = IndexBytes(scriptIndices_.type);
  const size_t bytes = static_cast<size_t>(count) * width;
  if (bytes == 0) return 0;
  indexScratch_.resize(bytes);
  GLint bound = 0;
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
  glBindBuffer(GL_ARRAY_BUFFER, scriptIndices_.buffer);
  // CheckScriptDraw has to verify the index range against the buffer's size before this read. For
  // the indices 0, 2, 5 the result is 6 vertices.
  glGetBufferSubData(GL_ARRAY_BUFFER, scriptIndices_.offset, static_cast<GLsizeiptr>(bytes), indexScratch_.data());
  glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(bound));
  return static_cast<uint32_t>(ClientArrayStream::MaxIndex(scriptIndices_.type, indexScratch_.data(), count) + 1);
}

// Runs before the draw and compares the bytes it would read with what the buffers hold.
// drawBufferBytes is -1 for an ordinary draw, whose buffer is then measured, or the known size of
// the shared quad.
void GLTechnique::CheckScriptDraw(uint32_t drawBuffer, int64_t drawBufferBytes, int32_t count) {
  if (count < 0) Refuse("Draw: negative count " + std::to_string(count));
  if (scriptIndexed_) {
    const int64_t have = BufferBytes(scriptIndices_.buffer);
    // 64-bit arithmetic keeps a large offset plus count from wrapping. Six GL_UNSIGNED_SHORT
    // indices at offset 4 need 4 + 6 x 2 = 16 bytes.
    const int64_t need = scriptIndices_.offset + int64_t(count) * IndexBytes(scriptIndices_.type);
    if (have < need)
      Refuse("Draw: index buffer " + std::to_string(scriptIndices_.buffer) + " holds " + std::to_string(have) +
             " bytes, the draw reads " + std::to_string(need));
  }
  if (scriptAttributes_.empty() || count == 0) return;
  const uint32_t vertices = ScriptVertexCount(count);
  if (vertices == 0) return;
  for (const ScriptAttribute& a : scriptAttributes_) {
    const uint32_t buffer = a.fromDraw ? drawBuffer : a.buffer;
    // The quad's buffer name may still be 0 at this point, so its size comes from the caller
    // instead of from GL.
    const bool quad = a.fromDraw && drawBufferBytes >= 0;  // the shared quad, made at the draw
    if (buffer == 0 && !quad) Refuse("Draw: a vertex offset needs a bound vertex buffer");
    const int64_t have = quad ? drawBufferBytes : BufferBytes(buffer);
    // The last vertex needs its element but not a full stride: offset 4, stride 20, element 12 and
    // 4 vertices need 4 + 3 x 20 + 12 = 76 bytes.
    const int64_t need = int64_t(a.offset) + int64_t(vertices - 1) * a.stride + a.elementBytes;
    if (have < need)
      Refuse("Draw: vertex buffer " + std::to_string(buffer) + " holds " + std::to_string(have) +
             " bytes, the draw reads " + std::to_string(need));
  }
}

void GLTechnique::SetTexture2D_js(std::string name, unsigned int texture) {
  NeedScriptName(kelo::NeedScriptTexture, texture, "technique.SetTexture2D");
  SetTexture2D(name, texture);
}

int GLTechnique::Draw_js(unsigned int vertexBuffer, unsigned int mode, int count) {
  NeedScriptName(kelo::NeedScriptBuffer, vertexBuffer, "technique.Draw");
  CheckScriptDraw(vertexBuffer, -1, count);
  // Comes after the check, which reads the records cleared here, and before the draw, so that the
  // next one starts without them whatever Draw returns.
  EndScriptDraw();
  return Draw(vertexBuffer, mode, count) ? 1 : 0;
}

int GLTechnique::DrawScreenQuad_js() {
  // The quad has 4 vertices in 32 bytes, so a packed attribute of two floats just fits: 3 x 8 + 8
  // = 32. A third component or a nonzero offset is refused.
  CheckScriptDraw(g_screen_quad_vbo, kQuadBufferBytes, 4);
  EndScriptDraw();
  return DrawScreenQuad(true) ? 1 : 0;
}

int GLTechnique::DrawScreenQuadQuick_js(unsigned int texture) {
  NeedScriptName(kelo::NeedScriptTexture, texture, "technique.DrawScreenQuadQuick");
  // Attributes the script set earlier still count for this draw, so they get the same check
  // against the quad's size.
  CheckScriptDraw(g_screen_quad_vbo, kQuadBufferBytes, 4);
  EndScriptDraw();
  return DrawScreenQuadQuick(texture) ? 1 : 0;
}

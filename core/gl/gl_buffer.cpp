/*
 * Creates, fills and deletes GL buffers under three kinds of ownership. Buffers attached to an
 * object live with its vertex array and go in the destructor; the create functions hand a bare
 * name to the caller; managed buffers are kept in static maps by text name, one for vertex and one
 * for index data, with a single usage table beside both. One more static buffer is scratch space
 * for small vertex lists. The calls issue GL commands directly, so a context must be current on
 * the calling thread.
 */
#include "core/gl/gl_buffer.h"

#include <algorithm>
#include <string>

#include "core/gl/gl_api.h"
#include "core/gl/gl_capabilities.h"
#include "core/gl/made_for_items.h"
#include "utils/thread_owned.h"

uint32_t GLBuffer::g_small_vbo = 0;
uint64_t GLBuffer::g_small_vbo_sz = 0;
// The maps are allocated once and never freed, so no static destructor takes them away from code
// that still runs at exit.
GLBuffer::ManagedMap& GLBuffer::managed_vbos_ = *new ManagedMap;
GLBuffer::ManagedMap& GLBuffer::managed_ebos_ = *new ManagedMap;
std::unordered_map<std::string, uint32_t>& GLBuffer::managed_bos_usage_ =
    *new std::unordered_map<std::string, uint32_t>;

namespace {

// Leaves target bound to zero, not to what was bound before. The element binding belongs to the
// bound vertex array, so an index buffer made here while one is bound leaves that array without
// its index buffer.
uint32_t CreateOn(GLenum target, const void* data, uint32_t size, GLenum usage) {
  GLuint buffer = 0;
  glGenBuffers(1, &buffer);
  glBindBuffer(target, buffer);
  glBufferData(target, size, data, usage);
  glBindBuffer(target, 0);
  return buffer;
}

void UpdateOn(GLenum target, uint32_t buffer, uint32_t offset, uint32_t size, const void* data) {
  glBindBuffer(target, buffer);
  glBufferSubData(target, offset, size, data);
  glBindBuffer(target, 0);
}

// Pairs a registry with its GL target so one set of helpers serves both kinds. The map is held by
// reference, so passing this by value still changes the shared registry.
struct ManagedKind {
  GLBuffer::ManagedMap& map;
  GLenum target;
};

ManagedKind ArrayKind() { return {GLBuffer::managed_vbos_, GL_ARRAY_BUFFER}; }
ManagedKind IndexKind() { return {GLBuffer::managed_ebos_, GL_ELEMENT_ARRAY_BUFFER}; }

uint32_t CreateManaged(ManagedKind kind, const char* name, const void* data, uint32_t size, int32_t usage) {
  if (!name) return 0;
  uint32_t buffer = CreateOn(kind.target, data, size, static_cast<GLenum>(usage));
  if (buffer == 0) return 0;
  kind.map[name] = {buffer, size};
  GLBuffer::managed_bos_usage_[name] = static_cast<uint32_t>(usage);
  return buffer;
}

// Returns 1 when a buffer was deleted and -1 for a null or unknown name. The GL delete comes
// before the erase because entry refers into the map.
int32_t DestroyManaged(ManagedKind kind, const char* name) {
  if (!name) return -1;
  auto& entry = kind.map[name];
  if (entry.first == 0) return -1;
  glDeleteBuffers(1, &entry.first);
  kind.map.erase(name);
  GLBuffer::managed_bos_usage_.erase(name);
  return 1;
}

// Writes a range into the named buffer, making or enlarging it first, and returns the name that
// now holds it. Enlarging makes a new buffer and does not carry the old bytes over: with 64 bytes
// held, offset 48 and size 32 need 80, so an 80-byte buffer replaces it and only bytes 48 to 79
// are written. Use the returned name, since an earlier one may be deleted.
uint32_t UpdateManaged(ManagedKind kind, const char* name, uint32_t offset, uint32_t size, const void* data) {
  if (!name) return 0;
  // The key text keeps its storage, so a warm upload under a long name allocates nothing.
  KELO_THREAD_OWNED(thread_local std::string key;)
  key.assign(name);
  const uint32_t needed = offset + size;
  auto it = kind.map.find(key);
  // A zero name counts as absent, because look-ups with operator[] elsewhere can leave empty
  // entries behind.
  if (it == kind.map.end() || it->second.first == 0) {
    CreateManaged(kind, name, nullptr, needed, GL_DYNAMIC_DRAW);
  } else if (it->second.second < needed) {
    // Read before DestroyManaged, which erases the usage record the replacement is to inherit.
    auto usage_it = GLBuffer::managed_bos_usage_.find(key);
    uint32_t usage = usage_it == GLBuffer::managed_bos_usage_.end() ? 0 : usage_it->second;
    DestroyManaged(kind, name);
    CreateManaged(kind, name, nullptr, needed, usage ? static_cast<int32_t>(usage) : GL_DYNAMIC_DRAW);
  }
  // Looked up again because the steps above may have put a new name in the map.
  const std::pair<uint32_t, uint64_t> entry = kind.map[key];
  UpdateOn(kind.target, entry.first, offset, size, data);
  return entry.first;
}

// The wider signed result leaves room for -1 beside the full range of 32-bit buffer names.
int64_t QueryManaged(ManagedKind kind, const char* name) {
  if (!name) return -1;
  uint32_t buffer = kind.map[name].first;
  return buffer == 0 ? -1 : static_cast<int64_t>(buffer);
}

// With IS_SAFE_RELEASE set, no GL delete is issued and just the records are dropped.
void DestroyAllManaged(ManagedKind kind) {
  for (auto& [name, entry] : kind.map) {
    if (!IS_SAFE_RELEASE && entry.first != 0) glDeleteBuffers(1, &entry.first);
    GLBuffer::managed_bos_usage_.erase(name);
  }
  kind.map.clear();
}

}  // namespace

GLBuffer::GLBuffer() { glGenVertexArrays(1, &vao_); }

GLBuffer::~GLBuffer() {
  if (!IS_SAFE_RELEASE) {
    if (vao_ != 0) glDeleteVertexArrays(1, &vao_);
    if (indexBuffer_ != 0) glDeleteBuffers(1, &indexBuffer_);
    for (uint32_t buffer : arrayBuffers_)
      if (buffer != 0) glDeleteBuffers(1, &buffer);
  }
  arrayBuffers_.clear();
}

// The object keeps the new buffer in arrayBuffers_ and deletes it in its destructor, so the caller
// must not. Attribute pointers are not set here.
uint32_t GLBuffer::attachArrayBuffer(const void* data, uint32_t size, int32_t usage) {
  glBindVertexArray(vao_);
  uint32_t buffer = 0;
  glGenBuffers(1, &buffer);
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  glBufferData(GL_ARRAY_BUFFER, size, data, static_cast<GLenum>(usage));
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  arrayBuffers_.push_back(buffer);
  glBindVertexArray(0);
  return buffer;
}

// The vertex array must be bound before the element buffer, or the binding would be recorded in
// another array. The index type is only stored; size counts bytes, not indices.
uint32_t GLBuffer::attachIndexBuffer(const void* data, uint32_t size, int32_t indexType, int32_t usage) {
  glBindVertexArray(vao_);
  hasIndex_ = true;
  glGenBuffers(1, &indexBuffer_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, size, data, static_cast<GLenum>(usage));
  indexType_ = indexType;
  glBindVertexArray(0);  // the vertex array keeps the element buffer bound inside it
  return indexBuffer_;
}

void GLBuffer::bind() const { glBindVertexArray(vao_); }
void GLBuffer::unBind() const { glBindVertexArray(0); }

uint32_t GLBuffer::createArrayBuffer(const void* data, uint32_t size, int32_t usage) {
  return CreateOn(GL_ARRAY_BUFFER, data, size, static_cast<GLenum>(usage));
}
uint32_t GLBuffer::createIndexBuffer(const void* data, uint32_t size, int32_t usage) {
  return CreateOn(GL_ELEMENT_ARRAY_BUFFER, data, size, static_cast<GLenum>(usage));
}
uint32_t GLBuffer::createUniformBuffer(const void* data, uint32_t size, int32_t usage) {
  return CreateOn(GL_UNIFORM_BUFFER, data, size, static_cast<GLenum>(usage));
}
// Null data reserves storage with undefined contents, to be filled later by a GL read-back.
uint32_t GLBuffer::createPixelPackBuffer(uint32_t size, int32_t usage) {
  return CreateOn(GL_PIXEL_PACK_BUFFER, nullptr, size, static_cast<GLenum>(usage));
}

// Packs the lists end to end in one buffer that the caller owns. The first pass finds the total
// because storage is allocated once: lists of 3 and 2 floats take 20 bytes, the second starting at
// byte 12. Empty lists take no space.
uint32_t GLBuffer::createSubArrayBuffer(const std::vector<std::vector<float>>& lists, uint32_t usage) {
  size_t total = 0;
  for (const auto& list : lists) total += list.size() * sizeof(float);
  GLuint buffer = 0;
  glGenBuffers(1, &buffer);
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(total), nullptr, usage);
  size_t offset = 0;
  for (const auto& list : lists) {
    if (list.empty()) continue;
    const size_t bytes = list.size() * sizeof(float);
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(bytes), list.data());
    offset += bytes;
  }
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  return buffer;
}

void GLBuffer::updateArrayBuffer(uint32_t buffer, uint32_t offset, uint32_t size, const void* data) {
  UpdateOn(GL_ARRAY_BUFFER, buffer, offset, size, data);
}
void GLBuffer::updateIndexBuffer(uint32_t buffer, uint32_t offset, uint32_t size, const void* data) {
  UpdateOn(GL_ELEMENT_ARRAY_BUFFER, buffer, offset, size, data);
}
void GLBuffer::updateUniformBuffer(uint32_t buffer, uint32_t offset, uint32_t size, const void* data) {
  UpdateOn(GL_UNIFORM_BUFFER, buffer, offset, size, data);
}

// Meant for names from the create functions; attached and managed buffers have their own records,
// which this does not update.
void GLBuffer::destoryBuffer(uint32_t buffer) {
  if (buffer != 0) glDeleteBuffers(1, &buffer);
}

// Gives the bytes of an image whose rows, the last included, are padded to alignment.
// Three-component bytes at width 5 make a 15-byte row, padded to 16 at alignment 4, so height 2
// gives 32. An unlisted format gives 0.
uint64_t GLBuffer::computeDataSize(int32_t format, int32_t type, uint64_t width, uint64_t height, uint64_t alignment) {
  uint64_t components = 0;
  switch (format) {
    case GL_DEPTH_COMPONENT: case GL_RED: case GL_ALPHA: case GL_RED_INTEGER: components = 1; break;
    case GL_RG: case GL_RG_INTEGER: case GL_DEPTH_STENCIL: components = 2; break;
    case GL_RGB: case GL_RGB_INTEGER: components = 3; break;
    case GL_RGBA: case GL_RGBA_INTEGER: components = 4; break;
    default: components = 0; break;
  }
  uint64_t bytes = 1;
  switch (type) {
    case GL_FLOAT: case GL_INT: case GL_UNSIGNED_INT: bytes = 4; break;
    case GL_HALF_FLOAT: case GL_SHORT: case GL_UNSIGNED_SHORT: bytes = 2; break;
    default: bytes = 1; break;
  }
  uint64_t row = width * components * bytes;
  // The mask rounds up correctly only for powers of two; 0 and 1 mean no padding.
  if (alignment > 1) row = (row + alignment - 1) & ~(alignment - 1);
  return row * height;
}

// Puts the values at the start of the one shared scratch buffer, so each call overwrites what the
// previous one left. An empty list uploads nothing but still returns a name.
uint32_t GLBuffer::MakeSmallVBO(const std::vector<float>& values) {
  const uint64_t needed = values.size() * sizeof(float);
  if (g_small_vbo != 0 && g_small_vbo_sz < needed) {
    glDeleteBuffers(1, &g_small_vbo);
    g_small_vbo = 0;
  }
  if (g_small_vbo == 0) {
    // Growth at least doubles, to spare reallocations: from 64 bytes, a need of 80 gives 128 and a
    // need of 200 gives 200. The old size outlives the deletion above for this reason.
    if (g_small_vbo_sz < needed) g_small_vbo_sz = std::max<uint64_t>(g_small_vbo_sz * 2, needed);
    glGenBuffers(1, &g_small_vbo);
    glBindBuffer(GL_ARRAY_BUFFER, g_small_vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(g_small_vbo_sz), nullptr, GL_DYNAMIC_DRAW);
  }
  glBindBuffer(GL_ARRAY_BUFFER, g_small_vbo);
  if (needed > 0) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(needed), values.data());
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  // What the calling item put there is its own to read.
  kelo::BufferHoldsCallerData(&g_small_vbo, g_small_vbo);
  return g_small_vbo;
}

bool GLBuffer::DestorySmallVBO() {
  if (g_small_vbo == 0) return true;
  if (!IS_SAFE_RELEASE) glDeleteBuffers(1, &g_small_vbo);
  // Passes the same address that MakeSmallVBO registered, which stays fixed while the GL name
  // changes.
  kelo::MadeObjectGone(&g_small_vbo);
  g_small_vbo = 0;
  g_small_vbo_sz = 0;
  return true;
}

uint32_t GLBuffer::CreateManagedArrayBuffer(const char* name, const void* data, uint32_t size, int32_t usage) {
  return CreateManaged(ArrayKind(), name, data, size, usage);
}
uint32_t GLBuffer::CreateManagedIndexBuffer(const char* name, const void* data, uint32_t size, int32_t usage) {
  return CreateManaged(IndexKind(), name, data, size, usage);
}
uint32_t GLBuffer::UpdateManagedArrayBuffer(const char* name, uint32_t offset, uint32_t size, const void* data) {
  return UpdateManaged(ArrayKind(), name, offset, size, data);
}
uint32_t GLBuffer::UpdateManagedIndexBuffer(const char* name, uint32_t offset, uint32_t size, const void* data) {
  return UpdateManaged(IndexKind(), name, offset, size, data);
}
int32_t GLBuffer::DestoryManagedArrayBuffer(const char* name) { return DestroyManaged(ArrayKind(), name); }
int32_t GLBuffer::DestoryManagedIndexBuffer(const char* name) { return DestroyManaged(IndexKind(), name); }
int64_t GLBuffer::QueryManagedArrayBuffer(const char* name) { return QueryManaged(ArrayKind(), name); }
int64_t GLBuffer::QueryManagedIndexBuffer(const char* name) { return QueryManaged(IndexKind(), name); }

bool GLBuffer::DestoryAllManagedArrayBuffer() {
  DestroyAllManaged(ArrayKind());
  return true;
}
bool GLBuffer::DestoryAllManagedIndexBuffer() {
  DestroyAllManaged(IndexKind());
  return true;
}
bool GLBuffer::DestoryAllManagedBuffers() {
  DestroyAllManaged(ArrayKind());
  DestroyAllManaged(IndexKind());
  // Clears whatever usage records the two passes did not match by name.
  managed_bos_usage_.clear();
  return true;
}

// Unmanaged and owned by the caller; target is a GL enum passed as an int, and the usage is fixed.
uint32_t glCreateBuffer(int target, void* data, unsigned int size) {
  return CreateOn(GLenum(target), data, size, GL_STATIC_DRAW);
}

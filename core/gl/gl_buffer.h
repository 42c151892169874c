// GL buffer objects: one-off buffers, the shared small vertex buffer, named managed
// buffers, and a vertex-array object that owns its buffers.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// Wraps GL buffer objects in two ways. An instance gathers a list of array buffers and one index
// buffer under one vertex array, and keeps what an indexed draw must know of them. The static
// functions work instead on plain GL names, on one small vertex buffer shared by all callers, or
// on buffers found by string in static maps. GL names mean something only to the context that made
// them, or its share group, so that context must be current for these calls.
class GLBuffer {
 public:
  GLBuffer();
  ~GLBuffer();
  // A copy would hold the same GL names, leaving two owners for one set of buffers.
  GLBuffer(const GLBuffer&) = delete;
  GLBuffer& operator=(const GLBuffer&) = delete;

  uint32_t attachArrayBuffer(const void* data, uint32_t size, int32_t usage);
  uint32_t attachIndexBuffer(const void* data, uint32_t size, int32_t indexType, int32_t usage);
  void bind() const;
  void unBind() const;
  bool hasIndexBuffer() const { return hasIndex_; }
  // Stays 0, which is no GL index type, until one is set, so ask hasIndexBuffer() first.
  int32_t indexType() const { return indexType_; }
  uint32_t vertexArray() const { return vao_; }

  static uint32_t createArrayBuffer(const void* data, uint32_t size, int32_t usage);
  static uint32_t createIndexBuffer(const void* data, uint32_t size, int32_t usage);
  static uint32_t createUniformBuffer(const void* data, uint32_t size, int32_t usage);
  static uint32_t createPixelPackBuffer(uint32_t size, int32_t usage);
  // Each inner vector is its own allocation, so the floats do not lie in one block that a single
  // pointer could upload.
  static uint32_t createSubArrayBuffer(const std::vector<std::vector<float>>& lists, uint32_t usage);
  static void updateArrayBuffer(uint32_t buffer, uint32_t offset, uint32_t size, const void* data);
  static void updateIndexBuffer(uint32_t buffer, uint32_t offset, uint32_t size, const void* data);
  static void updateUniformBuffer(uint32_t buffer, uint32_t offset, uint32_t size, const void* data);
  static void destoryBuffer(uint32_t buffer);
  // Works in 64 bits: 32768 by 32768 texels of four bytes take 4294967296 bytes, one more than the
  // uint32_t sizes of the create functions can hold.
  static uint64_t computeDataSize(int32_t format, int32_t type, uint64_t width, uint64_t height, uint64_t alignment);

  static uint32_t MakeSmallVBO(const std::vector<float>& values);
  static bool DestorySmallVBO();

  static uint32_t CreateManagedArrayBuffer(const char* name, const void* data, uint32_t size, int32_t usage);
  static uint32_t CreateManagedIndexBuffer(const char* name, const void* data, uint32_t size, int32_t usage);
  static uint32_t UpdateManagedArrayBuffer(const char* name, uint32_t offset, uint32_t size, const void* data);
  static uint32_t UpdateManagedIndexBuffer(const char* name, uint32_t offset, uint32_t size, const void* data);
  static int32_t DestoryManagedArrayBuffer(const char* name);
  static int32_t DestoryManagedIndexBuffer(const char* name);
  static int64_t QueryManagedArrayBuffer(const char* name);
  static int64_t QueryManagedIndexBuffer(const char* name);
  static bool DestoryAllManagedArrayBuffer();
  static bool DestoryAllManagedIndexBuffer();
  static bool DestoryAllManagedBuffers();

  using ManagedMap = std::unordered_map<std::string, std::pair<uint32_t, uint64_t>>;
  static uint32_t g_small_vbo;
  static uint64_t g_small_vbo_sz;
  // Never destroyed, as the context whose buffers they name.
  static ManagedMap& managed_vbos_;
  // Separate from managed_vbos_, so one name can stand for both a vertex and an index buffer.
  static ManagedMap& managed_ebos_;
  static std::unordered_map<std::string, uint32_t>& managed_bos_usage_;

 private:
  bool hasIndex_ = false;
  int32_t indexType_ = 0;
  uint32_t vao_ = 0;
  std::vector<uint32_t> arrayBuffers_;
  uint32_t indexBuffer_ = 0;
};

// One buffer object on target (GL_ARRAY_BUFFER, GL_ELEMENT_ARRAY_BUFFER, ...) holding size bytes
// of data, static-draw usage; the target is left unbound. Returns the buffer's name.
uint32_t glCreateBuffer(int target, void* data, unsigned int size);

// The mesh of draw-call primitives: one dynamic stream of 16-bit positions and normals, one
// static byte stream, one 16-bit index stream, with morph targets and vertex topology.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/mesh/aligned_allocator.h"

namespace kelo {

enum : uint8_t {
  kAttribPosition = 0,
  kAttribNormal = 1,
  kAttribTangent = 2,
  kAttribUv0 = 4,
  kAttribBoneIndice0 = 6,
  kAttribBoneWeight0 = 7,
  kAttribBoneIndice1 = 8,
  kAttribBoneWeight1 = 9,
  kAttribSlots = 16,
  kAttribEmpty = 16,
};

// Shader attribute name of an attribute id; empty for ids without one.
const char* MeshAttribName(unsigned id);

struct VertexAttrib {
  uint8_t id = kAttribEmpty;
  uint32_t offset = 0;  // inside one vertex record of its stream
  uint32_t start = 0;   // of the primitive's first vertex, inside the mesh-level stream
  uint32_t stride = 0;
  uint8_t format = 0;   // 8..11: 1..4 x s16 normalised; 24..27: 1..4 x f32

  bool filled() const { return id != kAttribEmpty; }
};

struct MorphTargetBlock {
  uint32_t dst_offset = 0;  // bytes into vbo_dyn
  uint32_t length = 0;      // 16-bit delta values
  uint32_t src_offset = 0;  // bytes into the primitive's deltas
};

struct MorphTarget {
  std::vector<MorphTargetBlock> blocks;
};

struct MorphData {
  std::vector<MorphTarget> targets;
  std::vector<std::string> names;
  AlignedVector<uint8_t> deltas;  // laid out like dynamic-stream vertices
};

struct VertexTopology {
  std::string name;
  std::vector<int32_t> vertex_map;  // per vertex: the shared vertex it was split from
};

struct VertexGroup {
  std::vector<std::string> dc_names;
  std::vector<int32_t> split_vertices;
};

struct MeshPrimitive {
  std::string name;
  std::vector<float> bounding;
  std::array<float, 3> scales{1.0f, 1.0f, 1.0f};
  std::array<VertexAttrib, kAttribSlots> attribs{};
  uint32_t vert_count = 0;
  uint32_t ebo_offset = 0;  // bytes into ebo
  uint32_t index_count = 0;
  int32_t ebo_split = -1;
  uint32_t is_ebo_32bit = 0;
  uint32_t is_dynamic = 0;
  MorphData morph;
  float sclera_scale = 1.0f;
  std::map<std::string, VertexTopology> topology;

  // A slot is in the dynamic stream exactly when it is position or normal of a dynamic primitive.
  bool IsDynamicSlot(unsigned slot) const { return is_dynamic && slot <= kAttribNormal; }
  void GetVertexStride(uint32_t& dynamic_stride, uint32_t& static_stride) const;
  uint8_t GetFirstStaticAttr() const;
  uint32_t IndexWidth() const { return is_ebo_32bit ? 4u : 2u; }
};

class Mesh {
 public:
  Mesh() = default;
  ~Mesh();
  // Copies share the GL names; the caller decides which copy later releases them.
  Mesh(const Mesh&) = default;
  Mesh& operator=(const Mesh&) = default;

  void releaseGLResource();
  void CheckDeviceAge();

  const MeshPrimitive* GetMeshPrimitive(const std::string& name) const;
  MeshPrimitive* GetMeshPrimitiveNonConst(const std::string& name);

  // Appends a copy of one primitive of src with its vertex, morph and index data.
  // False (nothing appended, logged) when the primitive's data lies outside src's arrays.
  bool PushPrimitive(const Mesh& src, const MeshPrimitive& p);
  // Merges primitives of src into one named draw call, in vertex-group order.
  bool PushPrimitive(const Mesh& src, const std::string& name, std::vector<const MeshPrimitive*> list);
  // Turns the per-primitive vertex maps into groups of vertices sharing one normal.
  void UpdateCombineNormalInfo();

  std::vector<MeshPrimitive> primitives;
  std::vector<std::vector<int32_t>> share_normal_groups;
  int32_t blendshape_cnt = -1;
  AlignedVector<int16_t> vbo_dyn;
  AlignedVector<float> vbo_dyn_float;
  AlignedVector<uint8_t> vbo_static;
  AlignedVector<uint16_t> ebo;
  uint32_t device_age = 0;
  unsigned dynamic_vbo = 0;
  unsigned static_vbo = 0;
  unsigned static_ebo = 0;
  unsigned vao = 0;
  std::map<std::string, VertexGroup> vertex_groups;
  AlignedVector<float> float_work;
  AlignedVector<int16_t> dyn_work;
  bool dyn_dirty = true;
  // Index ranges already scanned for the GPU draw: {ebo_offset, count, width, largest index}.
  std::vector<std::array<uint32_t, 4>> index_tops;

 private:
  int GroupOrdinal(const std::string& dc_name) const;
};

// Element index in vbo_dyn of position x of vertex i of a dynamic primitive; -1 when the
// primitive's position start is negative as a signed value.
int32_t GetVertexIndexAfterSort(const MeshPrimitive& p, int32_t i);

}  // namespace kelo

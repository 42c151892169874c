/*
 * Answers layout and name queries on mesh primitives and manages the GL names a mesh owns. Names
 * of the current device are queued for deletion, while those of an older one are only zeroed.
 */
#include "core/mesh/mesh.h"

#include "core/gl/context_seam.h"

namespace kelo {

const char* MeshAttribName(unsigned id) {
  static constexpr const char* kNames[kAttribSlots] = {
      "mesh_position", "mesh_normal", "mesh_tangent", "", "mesh_uv0", "", "mesh_bone_indice0",
      "mesh_bone_weight0", "mesh_bone_indice1", "mesh_bone_weight1", "", "", "", "", "", ""};
  return id < kAttribSlots ? kNames[id] : "";
}

void MeshPrimitive::GetVertexStride(uint32_t& dynamic_stride, uint32_t& static_stride) const {
  dynamic_stride = 0;
  static_stride = 0;
  for (unsigned i = 0; i < kAttribSlots; ++i) {
    uint32_t& out = IsDynamicSlot(i) ? dynamic_stride : static_stride;
    if (attribs[i].stride > out) out = attribs[i].stride;
  }
}

// Returns the id of the first filled static attribute at offset 0; 0 also means that none was
// found.
uint8_t MeshPrimitive::GetFirstStaticAttr() const {
  for (unsigned i = 0; i < kAttribSlots; ++i) {
    const VertexAttrib& a = attribs[i];
    if (a.filled() && !IsDynamicSlot(i) && a.offset == 0) return a.id;
  }
  return 0;
}

// Converts a byte start to 16-bit elements, then steps 8 elements per vertex: start = 32 and i = 3
// give 16 + 24 = 40. A start that is negative as a signed number gives -1.
int32_t GetVertexIndexAfterSort(const MeshPrimitive& p, int32_t i) {
  const auto s = static_cast<int32_t>(p.attribs[kAttribPosition].start);
  if (s < 0) return -1;
  return static_cast<int32_t>((static_cast<int64_t>(s) >> 1) + 8 * static_cast<int64_t>(i));
}

Mesh::~Mesh() {
  // Names of an older device belong to a context that is gone: forget them.
  if (device_age == kelo::DeviceAge()) releaseGLResource();
}

// Zeroing each name after queueing it makes a second call harmless.
void Mesh::releaseGLResource() {
  for (unsigned* name : {&dynamic_vbo, &static_vbo, &static_ebo}) {
    if (*name) kelo::QueueGLDelete(kelo::GLObjectKind::kBuffer, *name);
    *name = 0;
  }
  if (vao) kelo::QueueGLDelete(kelo::GLObjectKind::kVertexArray, vao);
  vao = 0;
}

void Mesh::CheckDeviceAge() {
  const uint32_t age = kelo::DeviceAge();
  if (device_age == age) return;
  dynamic_vbo = static_vbo = static_ebo = vao = 0;
  device_age = age;
}

// With duplicate names the first primitive wins; an unknown name gives null.
const MeshPrimitive* Mesh::GetMeshPrimitive(const std::string& name) const {
  for (const MeshPrimitive& p : primitives)
    if (p.name == name) return &p;
  return nullptr;
}

MeshPrimitive* Mesh::GetMeshPrimitiveNonConst(const std::string& name) {
  for (MeshPrimitive& p : primitives)
    if (p.name == name) return &p;
  return nullptr;
}

}  // namespace kelo

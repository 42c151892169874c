// The AR face mesh of one tracked face, prepared for drawing: its vertices, a rigid transform
// from the head pose and, on request, per-vertex normals; fetched once and cached.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kelo {

// What the mesh reads of the AI wrapper: VkAIWrapper::Instance()'s AR mesh vertices, named
// face results and AR mesh topology. The wrapper installs itself here.
class ARMeshSource {
 public:
  virtual ~ARMeshSource() = default;
  virtual int GetARMeshVertices(int face, std::vector<float>& out, bool convert) = 0;
  virtual std::vector<float> FaceProcessorGet(int face, const std::string& name, bool convert, bool flag) = 0;
  // Triangles of the AR mesh, three vertex indices each; the vertex count beside them.
  virtual const std::vector<uint16_t>& ARMeshTriangles() const = 0;
  virtual int ARMeshVertexCount() const = 0;

  static ARMeshSource* Current();
  static void Install(ARMeshSource* source);
};

class JSARMesh {
 public:
  explicit JSARMesh(int faceIndex) : m_face(faceIndex) {}
  // As new for faceIndex, keeping the lists' storage.
  void Reset(int faceIndex);

  // The first argument has no effect. Returns 1.
  int ComputeMesh(int unused, int normals, bool convert);

  int m_face = 0;
  std::vector<float> m_transform = std::vector<float>(16, 0.0f);
  std::vector<float> m_vertices;
  std::vector<float> m_normals;
};

}  // namespace kelo

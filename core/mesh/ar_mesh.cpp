/*
 * Builds the drawable mesh of one tracked face from a single installed source. ComputeMesh pulls
 * vertices and head pose from that source the first time, then derives normals from the source's
 * triangles when asked. Empty lists mean "not done yet", so Reset is what makes the next call
 * fetch again.
 */
#include "core/mesh/ar_mesh.h"

#include <algorithm>
#include <cmath>

#include "utils/hmath.h"

namespace kelo {
namespace {

// Not owned: Install only swaps the pointer, so the installer must keep the object alive until it
// installs another or null. While it is null, ComputeMesh leaves the mesh untouched.
ARMeshSource* g_source = nullptr;

// GL-space vertices of the AI library are in its own units; 34 brings them to the tracker's.
constexpr float kGLSpaceScale = 34.0f;

}  // namespace

ARMeshSource* ARMeshSource::Current() { return g_source; }
void ARMeshSource::Install(ARMeshSource* source) { g_source = source; }

void JSARMesh::Reset(int faceIndex) {
  m_face = faceIndex;
  m_transform.assign(16, 0.0f);
  m_vertices.clear();
  m_normals.clear();
}

int JSARMesh::ComputeMesh(int, int normals, bool convert) {
  ARMeshSource* ai = ARMeshSource::Current();
  if (!ai) return 1;
  // convert counts only when the fetch happens; later calls keep the vertices they have until
  // Reset. A source that gives none is asked again next time.
  if (m_vertices.empty()) {
    ai->GetARMeshVertices(m_face, m_vertices, convert);
    if (!convert)
      for (float& v : m_vertices) v *= kGLSpaceScale;
    const std::vector<float> rotation = ai->FaceProcessorGet(m_face, "rotation", convert, true);
    const std::vector<float> translation = ai->FaceProcessorGet(m_face, "translation", convert, true);
    // If either result is missing, the matrix stays as it was, all zeros after Reset.
    if (!rotation.empty() && !translation.empty()) m_transform = HMath::rigidMatrixFromQuat(rotation, translation);
  }
  // Normals need vertices; a topology reaching past them is skipped triangle by triangle.
  if (normals && m_normals.empty() && !m_vertices.empty()) {
    const size_t n = size_t(std::max(ai->ARMeshVertexCount(), 0));
    m_normals.assign(3 * n, 0.0f);
    const std::vector<uint16_t>& tris = ai->ARMeshTriangles();
    // With a vertex count of 4 but only 9 floats fetched, have is 3: a triangle naming vertex 3 is
    // skipped and that normal stays zero.
    const size_t have = std::min(n, m_vertices.size() / 3);
    for (size_t t = 0; t + 2 < tris.size(); t += 3) {
      const size_t i0 = tris[t], i1 = tris[t + 1], i2 = tris[t + 2];
      if (i0 >= have || i1 >= have || i2 >= have) continue;
      const float* p0 = &m_vertices[3 * i0];
      const float* p1 = &m_vertices[3 * i1];
      const float* p2 = &m_vertices[3 * i2];
      const float a[3] = {p0[0] - p1[0], p0[1] - p1[1], p0[2] - p1[2]};
      const float b[3] = {p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2]};
      // The cross product is left unnormalised, so larger triangles weigh more in a shared vertex.
      // For p0 (1,0,0), p1 (0,0,0) and p2 (0,1,0) it is (0,0,1).
      const float c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
      for (size_t i : {i0, i1, i2})
        for (int k = 0; k < 3; ++k) m_normals[3 * i + k] += c[k];
    }
    for (size_t i = 0; i < n; ++i) {
      float* v = &m_normals[3 * i];
      const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
      // A vertex that no usable triangle touches keeps a zero normal instead of being divided by
      // zero.
      if (len > 0)
        for (int k = 0; k < 3; ++k) v[k] /= len;
    }
  }
  return 1;
}

}  // namespace kelo

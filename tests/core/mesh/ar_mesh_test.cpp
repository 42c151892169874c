// The AR face mesh over a scripted AI source: scaled vertices, pose, normals, all cached.
#include "core/mesh/ar_mesh.h"

#include <gtest/gtest.h>

namespace kelo {
namespace {

// A face whose results the test sets; counts the vertex fetches.
class ScriptedFace : public ARMeshSource {
 public:
  int GetARMeshVertices(int face, std::vector<float>& out, bool convert) override {
    ++fetches;
    if (face != 0 || vertices.empty()) return 0;
    out = vertices;
    if (convert)
      for (float& v : out) v += 100.0f;  // a visible stand-in for the tracker conversion
    return int(out.size());
  }
  std::vector<float> FaceProcessorGet(int face, const std::string& name, bool, bool) override {
    if (face != 0 || vertices.empty()) return {};
    return name == "rotation" ? std::vector<float>{0, 0, 0, 1} : std::vector<float>{1, 2, 3};
  }
  const std::vector<uint16_t>& ARMeshTriangles() const override { return triangles; }
  int ARMeshVertexCount() const override { return int(vertices.size() / 3); }

  std::vector<float> vertices{0, 0, 0, 1, 0, 0, 0, 1, 0};
  std::vector<uint16_t> triangles{0, 1, 2, 0, 1, 9};  // the second reaches past the vertices
  int fetches = 0;
};

class ARMesh : public ::testing::Test {
 protected:
  void SetUp() override { ARMeshSource::Install(&face); }
  void TearDown() override { ARMeshSource::Install(nullptr); }
  ScriptedFace face;
};

TEST_F(ARMesh, GLSpaceVerticesAreScaledAndCached) {
  JSARMesh mesh(0);
  EXPECT_EQ(mesh.ComputeMesh(0, 0, false), 1);
  EXPECT_EQ(mesh.m_vertices, (std::vector<float>{0, 0, 0, 34, 0, 0, 0, 34, 0}));
  EXPECT_FLOAT_EQ(mesh.m_transform[12], 1.0f);  // the translation of the pose
  EXPECT_FLOAT_EQ(mesh.m_transform[0], 1.0f);
  face.vertices = {5, 5, 5, 5, 5, 5, 5, 5, 5};  // the face moved
  mesh.ComputeMesh(0, 0, false);
  EXPECT_EQ(mesh.m_vertices[3], 34.0f);
  EXPECT_EQ(face.fetches, 1);
  JSARMesh converted(0);
  converted.ComputeMesh(0, 0, true);
  EXPECT_EQ(converted.m_vertices[0], 105.0f);
}

TEST_F(ARMesh, NormalsComeLaterFromTheCachedVertices) {
  JSARMesh mesh(0);
  mesh.ComputeMesh(0, 0, true);
  EXPECT_TRUE(mesh.m_normals.empty());
  mesh.ComputeMesh(0, 1, false);
  ASSERT_EQ(mesh.m_normals.size(), 9u);
  for (int v = 0; v < 3; ++v) EXPECT_NEAR(std::abs(mesh.m_normals[3 * v + 2]), 1.0f, 1e-6) << v;
}

TEST_F(ARMesh, UntrackedFaceKeepsZeroTransformAndRetries) {
  JSARMesh mesh(3);
  mesh.ComputeMesh(0, 1, true);
  EXPECT_TRUE(mesh.m_vertices.empty());
  EXPECT_TRUE(mesh.m_normals.empty());
  EXPECT_EQ(mesh.m_transform, std::vector<float>(16, 0.0f));
  mesh.ComputeMesh(0, 0, true);
  EXPECT_EQ(face.fetches, 2);
}

}  // namespace
}  // namespace kelo

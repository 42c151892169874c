// The AR face mesh's named buffers: sizes and the texture coordinates written once at creation,
// no work on a second call, and new buffers when the mesh's size changes.
#include <vector>

#include "modules/global/ar/ar_mesh_buffers.h"
#include "tests/modules/global/passes/render_pass_fixture.h"
#include "tests/modules/vkai_wrapper/wrapper_fixture.h"

namespace kelo::test {
namespace {

// Checks the buffers that InitSparseARBuffer keeps in g_context by name, against the mesh the
// wrapper currently holds. LoadMesh must run first, because the expected sizes and contents come
// from that model. The tests then read the buffers back through GL and compare them with the
// wrapper's own lists.
class ARMeshBuffers : public RenderPassFixture<GLTest>, public WrapperHarness {
 protected:
  void SetUp() override {
    RenderPassFixture<GLTest>::SetUp();
    Start();
  }
  // Reverse order of SetUp: the wrapper stops before the base fixture is torn down.
  void TearDown() override {
    Stop();
    RenderPassFixture<GLTest>::TearDown();
  }

  // A face processor whose AR mesh is a fan of `vertices` around vertex 0.
  void LoadMesh(int vertices) {
    nlohmann::json bundle = FaceBundle();
    std::vector<int> triangles;
    // A fan of n vertices has n - 2 triangles: 11 vertices give i = 1 to 9, so 9 triangles and 27
    // indices.
    for (int i = 1; i + 1 < vertices; ++i) triangles.insert(triangles.end(), {0, i, i + 1});
    std::vector<float> uv;
    for (int i = 0; i < vertices; ++i) uv.insert(uv.end(), {float(i) / float(vertices), 0.5f});
    bundle["dde"] = {{"vertices", vertices}, {"triangles", triangles}, {"texcoords", uv}};
    // Model slot 256 is emptied first, so a second LoadMesh in one test replaces the earlier mesh.
    w.AIOnDemandReleaseModel(256);
    std::vector<uint8_t> bytes = Bytes(bundle);
    ASSERT_TRUE(w.AIOnDemandCreateModel(256, bytes));
    ASSERT_EQ(w.GetARVerticesSize(), vertices);
  }

  static GLint Size(GLenum target, GLuint buffer) {
    GLint size = 0;
    glBindBuffer(target, buffer);
    glGetBufferParameteriv(target, GL_BUFFER_SIZE, &size);
    glBindBuffer(target, 0);
    return size;
  }
};

TEST_F(ARMeshBuffers, CreatedOnceWithTheTextureCoordinatesAfterThePositions) {
  LoadMesh(11);
  InitSparseARBuffer();
  const int t = w.GetARTrianglesSize();
  ASSERT_EQ(t, 9);
  const GLuint vbo = g_context.m_vbos.at("gl_ar_vbo"), ebo = g_context.m_ebos.at("gl_ar_ebo");
  // 28 bytes per vertex, stored block after block: 11 * 12 = 132 bytes of positions, then 11 * 4 =
  // 44 bytes of 16-bit coordinate pairs. The contents of the remaining 12 bytes per vertex are not
  // checked here.
  EXPECT_EQ(Size(GL_ARRAY_BUFFER, vbo), 11 * 28);
  EXPECT_EQ(Size(GL_ELEMENT_ARRAY_BUFFER, ebo), t * 6);
  std::vector<uint16_t> uv(22);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  glGetBufferSubData(GL_ARRAY_BUFFER, 11 * 12, 11 * 4, uv.data());
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  EXPECT_EQ(uv, w.ARTexCoords());
  std::vector<uint16_t> indices(size_t(t) * 3);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo);
  glGetBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, t * 6, indices.data());
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  EXPECT_EQ(indices, std::vector<uint16_t>(w.ARTriangles().begin(), w.ARTriangles().begin() + 3 * t));

  // Same mesh size, so the buffer names must stay the same.
  InitSparseARBuffer();
  EXPECT_EQ(g_context.m_vbos.at("gl_ar_vbo"), vbo);
  EXPECT_EQ(g_context.m_ebos.at("gl_ar_ebo"), ebo);
  EXPECT_EQ(GLErrorNow(), 0u);
}

TEST_F(ARMeshBuffers, AMeshOfAnotherSizeGetsBuffersOfItsSize) {
  LoadMesh(11);
  InitSparseARBuffer();
  LoadMesh(20);
  InitSparseARBuffer();
  // 20 vertices need 560 bytes in place of 308, and the fan's 18 triangles need 108 bytes of
  // indices.
  EXPECT_EQ(Size(GL_ARRAY_BUFFER, g_context.m_vbos.at("gl_ar_vbo")), 20 * 28);
  EXPECT_EQ(Size(GL_ELEMENT_ARRAY_BUFFER, g_context.m_ebos.at("gl_ar_ebo")), w.GetARTrianglesSize() * 6);
  EXPECT_EQ(GLErrorNow(), 0u);
}

}  // namespace
}  // namespace kelo::test

// One draw call of a mesh drawn through RenderMeshGPU and read back, on the 3.3 compatibility
// and core contexts; a GL release makes the mesh forget its names and build them again.
#include "core/mesh/mesh_gpu.h"

#include <string>

#include "core/gl/gl_api.h"
#include "core/gl/gl_program_new.h"
#include "core/kelo_context.h"
#include "support/gl_test.h"
#include "tests/core/gl/gl_flags.h"
#include "tests/core/gl/technique_support.h"

namespace kelo::test {
namespace {

// Attributes at their ids: the mesh declares slot i at location i.
std::shared_ptr<GLProgramNew> MeshTestProgram() {
  auto program = std::make_shared<GLProgramNew>();
  program->SetVertexShader(
      "#version 330\nlayout(location=0) in vec3 mesh_position;\n"
      "void main(){ gl_Position = vec4(mesh_position, 1.0); }");
  program->SetFragmentShader("#version 330\nout vec4 o;\nvoid main(){ o = vec4(1.0, 0.0, 0.0, 1.0); }");
  EXPECT_TRUE(program->CreateProgram());
  return program;
}

// One triangle over the lower-left half of the target: dynamic s16 positions (8 values per
// vertex, normal at +8 bytes) or static float positions.
Mesh TriangleMesh(bool dynamic) {
  Mesh m;
  MeshPrimitive p;
  p.name = "tri";
  p.vert_count = 3;
  p.index_count = 3;
  p.is_dynamic = dynamic;
  const float corners[3][2] = {{-1, -1}, {1, -1}, {-1, 1}};
  if (dynamic) {
    for (auto& c : corners) m.vbo_dyn.insert(m.vbo_dyn.end(), {int16_t(c[0] * 32767), int16_t(c[1] * 32767), 0, 0,
                                                               0, 0, 32767, 0});
    m.dyn_work = m.vbo_dyn;
    p.attribs[0] = {kAttribPosition, 0, 0, 16, 10};
    p.attribs[1] = {kAttribNormal, 8, 0, 16, 10};
  } else {
    for (auto& c : corners)
      for (float f : {c[0], c[1], 0.0f}) {
        const auto* b = reinterpret_cast<const uint8_t*>(&f);
        m.vbo_static.insert(m.vbo_static.end(), b, b + 4);
      }
    p.attribs[0] = {kAttribPosition, 0, 0, 12, 26};
  }
  m.ebo = {0, 1, 2};
  m.primitives.push_back(p);
  return m;
}

template <class Base>
class MeshGpu : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    ResetGLFlags();  // the profile is probed again for this test's context
    LoadGL();
    program = MeshTestProgram();
    KeloContext::g_gl_pending_discard_buffer.clear();
    KeloContext::g_gl_pending_discard_vao.clear();
  }
  void TearDown() override {
    g_context.DeletePendingGLObjects();
    program.reset();
    Base::TearDown();
  }

  // Draws into a fresh target and returns (inside, outside) pixels.
  std::pair<Rgba, Rgba> Draw(Mesh& m, int count) {
    TestFramebuffer fb(8, 8);
    fb.Bind();
    ClearColor(0, 0, 0, 1);
    EXPECT_TRUE(RenderMeshGPU(m, m.primitives[0], count, program));
    return {ReadPixel(1, 1), ReadPixel(6, 6)};
  }

  std::shared_ptr<GLProgramNew> program;
};

using Contexts = ::testing::Types<GLTest, GLCoreTest>;
TYPED_TEST_SUITE(MeshGpu, Contexts);

TYPED_TEST(MeshGpu, DynamicAndStaticTrianglesReadBack) {
  for (bool dynamic : {true, false}) {
    Mesh m = TriangleMesh(dynamic);
    auto [in, out] = this->Draw(m, 3);
    EXPECT_TRUE(ColorNear(in, {255, 0, 0, 255})) << "dynamic " << dynamic;
    EXPECT_TRUE(ColorNear(out, {0, 0, 0, 255})) << "dynamic " << dynamic;
    EXPECT_FALSE(m.dyn_dirty && dynamic);
    EXPECT_EQ(glGetError(), 0u);
  }
}

TYPED_TEST(MeshGpu, BlendedStreamIsUploadedWhenDirty) {
  Mesh m = TriangleMesh(true);
  this->Draw(m, 3);
  // Move the triangle to the upper-right half through the blended stream only.
  for (size_t v = 0; v < 3; ++v)
    for (size_t c = 0; c < 2; ++c) m.dyn_work[8 * v + c] = int16_t(-m.dyn_work[8 * v + c]);
  auto [stale_in, stale_out] = this->Draw(m, 3);
  EXPECT_TRUE(ColorNear(stale_in, {255, 0, 0, 255}));  // not dirty: nothing uploaded
  m.dyn_dirty = true;
  auto [in, out] = this->Draw(m, 3);
  EXPECT_TRUE(ColorNear(in, {0, 0, 0, 255}));
  EXPECT_TRUE(ColorNear(out, {255, 0, 0, 255}));
}

TYPED_TEST(MeshGpu, AfterGLReleaseNamesAreForgottenAndRebuilt) {
  Mesh m = TriangleMesh(true);
  this->Draw(m, 3);
  ASSERT_NE(m.vao, 0u);
  ASSERT_NE(m.static_ebo, 0u);
  g_context.ReleaseGLResources();
  KeloContext::g_gl_pending_discard_buffer.clear();
  m.CheckDeviceAge();
  EXPECT_EQ(m.vao, 0u);
  EXPECT_EQ(m.static_vbo, 0u);
  EXPECT_EQ(m.static_ebo, 0u);
  EXPECT_EQ(m.dynamic_vbo, 0u);
  EXPECT_TRUE(KeloContext::g_gl_pending_discard_buffer.empty());
  m.dyn_dirty = true;
  this->program = MeshTestProgram();  // the caller rebuilds its program after a release
  auto [in, out] = this->Draw(m, 3);
  EXPECT_TRUE(ColorNear(in, {255, 0, 0, 255}));
  EXPECT_NE(m.vao, 0u);
}

TYPED_TEST(MeshGpu, DrawsOutsideTheArraysAreRefused) {
  struct Case {
    const char* what;
    void (*mutate)(Mesh&);
    int count;
  };
  const Case cases[] = {
      {"count past the index buffer", [](Mesh&) {}, 6},
      {"negative count", [](Mesh&) {}, -3},
      {"index beyond the vertex count", [](Mesh& m) { m.ebo[2] = 3; }, 3},
      {"position stream too short", [](Mesh& m) { m.primitives[0].vert_count = 4, m.ebo[2] = 3; }, 3},
      {"unknown attribute format", [](Mesh& m) { m.primitives[0].attribs[4] = {kAttribUv0, 0, 0, 8, 12}; }, 3},
  };
  for (const Case& c : cases) {
    Mesh m = TriangleMesh(false);
    c.mutate(m);
    auto [in, out] = this->Draw(m, c.count);
    EXPECT_TRUE(ColorNear(in, {0, 0, 0, 255})) << c.what;
    EXPECT_EQ(glGetError(), 0u) << c.what;
    EXPECT_EQ(m.vao, 0u) << c.what;
  }
}

TYPED_TEST(MeshGpu, DynamicDrawBeforeBlendingIsSkipped) {
  Mesh m = TriangleMesh(true);
  m.dyn_work.clear();
  auto [in, out] = this->Draw(m, 3);
  EXPECT_TRUE(ColorNear(in, {0, 0, 0, 255}));
  EXPECT_EQ(m.vao, 0u);
}

TYPED_TEST(MeshGpu, UnbuiltOrMissingProgramDrawsNothingAndStillSucceeds) {
  Mesh m = TriangleMesh(false);
  this->program = std::make_shared<GLProgramNew>();  // never built
  auto [in, out] = this->Draw(m, 3);
  EXPECT_TRUE(ColorNear(in, {0, 0, 0, 255}));
  this->program.reset();
  std::tie(in, out) = this->Draw(m, 3);
  EXPECT_TRUE(ColorNear(in, {0, 0, 0, 255}));
  GLint vao = -1;
  glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vao);
  EXPECT_EQ(vao, 0);
}

}  // namespace
}  // namespace kelo::test

// A quad of an avatar mesh with one triangle hidden by the seam configuration draws half its
// pixels, and the index buffer it was drawn with before goes to the context's deletions.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "core/gl/gl_program_new.h"
#include "core/gl/shader_source_manager.h"
#include "core/kelo_context.h"
#include "core/mesh/mesh.h"
#include "modules/avt_components/params/controller_global_params.h"
#include "modules/avt_components/scene/material.h"
#include "tests/modules/avt_components/instance/share_normal_fixture.h"
#include "tests/modules/avt_components/scene/scene_gl_fixture.h"

namespace kelo::test {
namespace {

// Vertex i of the quad goes to a corner of the clip square.
const char kVertex[] =
    "#version 330\n#define SHADER_NAME hide_test_vs\n"
    "void main(){ int i = gl_VertexID % 4;\n"
    "  vec2 c = vec2((i == 1 || i == 2) ? 1.0 : -1.0, i >= 2 ? 1.0 : -1.0);\n"
    "  gl_Position = vec4(c, 0.0, 1.0); }\n";
// The SHADER_NAME line carries the name by which the fixture later asks for this source.
const char kFragment[] =
    "#version 330\n#define SHADER_NAME hide_test_fs\nout vec4 color;\n"
    "void main(){ color = vec4(1.0, 0.0, 0.0, 1.0); }\n";

// SetUp prepares a single quad with its own shaders, RedPixelsOfADraw draws it and counts the
// covered pixels, and ExpectHalfAQuad compares the counts before and after a triangle is hidden.
// The template runs the same steps on both kinds of context.
template <class Base>
class HiddenTrianglesT : public SceneGLFixture<Base> {
 protected:
  void SetUp() override {
    SceneGLFixture<Base>::SetUp();
    sources->AddShaderSource(kVertex);
    sources->AddShaderSource(kFragment);
    object = bundle.object;
    // Both pointers now name one mesh, so the changes to the primitive below apply to either.
    object->m_draw_mesh = object->m_mesh;
    kelo::MeshPrimitive& p = object->m_draw_mesh->primitives.front();
    // An identity map, so vertex numbers in the seam configuration are the mesh's own.
    p.topology[p.name].vertex_map = {0, 1, 2, 3};
    object->m_vertex_shader_names[p.name] = "hide_test_vs";
    object->m_fragment_shader_names[p.name] = "hide_test_fs";
    object->m_materials[p.name] = std::make_shared<Material>();
    std::vector<float> none;
    object->ComputeBlendshape(none, 0, 0);
  }
  int RedPixelsOfADraw() {
    TestFramebuffer target(16, 16);
    target.Bind();
    // Each of these states could drop or alter pixels; with them fixed the count depends only on
    // the triangles drawn.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    ClearColor(0, 0, 0, 0);
    const kelo::MeshPrimitive& p = object->m_draw_mesh->primitives.front();
    const std::string pass =
        Controller::ProgramPassText(4, "#define USE_GL_COMPATIBLE\n", "hide_test_vs", "hide_test_fs");
    // The index count is asked for again at every draw, since hiding triangles changes it.
    object->RenderBlendshape(p.name, p, object->DrawnIndexCount(p, 0, *avatar.instance->state), pass, sources, programs,
                             false, "");
    EXPECT_EQ(GLErrorNow(), 0u);
    int red = 0;
    const std::vector<uint8_t> pixels = ReadPixels(0, 0, 16, 16);
    // Four bytes per pixel, so the step of 4 visits the red channel only.
    for (size_t i = 0; i < pixels.size(); i += 4) red += pixels[i] > 128;
    return red;
  }
  void ExpectHalfAQuad() {
    avatar.instance->mesh_objects.push_back(object);
    // The full target is 16 * 16 = 256 pixels. This draw has to come first, because the index
    // buffer name read next must be the one it used.
    EXPECT_EQ(RedPixelsOfADraw(), 256);
    const uint32_t drawn_with = object->m_draw_mesh->static_ebo;
    ASSERT_NE(drawn_with, 0u);
    // A triangle is hidden when all its corners are listed. The other triangle uses vertex 3 and
    // stays.
    avatar.Configure({Group({Member("a", {}, {0, 1, 2})})});
    avatar.instance->UpdateShareNormal();
    // The replaced buffer is queued on the context's list, so it still gets deleted.
    EXPECT_TRUE(Contains(KeloContext::g_gl_pending_discard_buffer, drawn_with));
    const int red = RedPixelsOfADraw();
    // The cut runs through the centres of the 16 diagonal pixels, which may fall to either side:
    // (256 - 16) / 2 = 120 without them, 136 with them.
    EXPECT_GE(red, 120);
    EXPECT_LE(red, 136);
  }

  ShareNormalInstance avatar;
  MeshBundle bundle{WithMesh({"a"}, {{"builtin_info.json", BuiltinName("hair")}})};
  std::shared_ptr<Controller::MeshComponentObject> object;
  std::map<std::string, std::shared_ptr<GLProgramNew>> programs;
  const std::shared_ptr<ShaderSourceManager> sources = std::make_shared<ShaderSourceManager>();
};

using HiddenTriangles = HiddenTrianglesT<GLTest>;
using HiddenTrianglesCore = HiddenTrianglesT<GLCoreTest>;

TEST_F(HiddenTriangles, AQuadWithOneTriangleHiddenDrawsHalf) { ExpectHalfAQuad(); }
TEST_F(HiddenTrianglesCore, AQuadWithOneTriangleHiddenDrawsHalfOnACoreContext) { ExpectHalfAQuad(); }

}  // namespace
}  // namespace kelo::test

// Warm frames of a bound avatar with seam groups and hidden triangles: the instance's seam pass,
// component-state check and frame close allocate nothing, and whole frames with blendshapes and
// draws create no GL object and queue no buffer for deletion.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <string>

#include "core/gl/gl_program_new.h"
#include "core/gl/shader_source_manager.h"
#include "core/kelo_context.h"
#include "modules/avt_components/params/controller_global_params.h"
#include "modules/avt_components/scene/material.h"
#include "support/alloc_counter.h"
#include "utils/log.h"
#include "tests/modules/avt_components/instance/share_normal_fixture.h"
#include "tests/modules/avt_components/scene/scene_gl_fixture.h"

namespace kelo::test {
namespace {

// AddShaderSource gets nothing but this text, so the SHADER_NAME in it has to match the names that
// SetUp gives the draw calls and that the pass text is built from.
const char kVertex[] =
    "#version 330\n#define SHADER_NAME warm_seam_vs\nin vec3 mesh_position;\n"
    "void main(){ gl_Position = vec4(mesh_position, 1.0); }\n";
const char kFragment[] =
    "#version 330\n#define SHADER_NAME warm_seam_fs\nout vec4 color;\nvoid main(){ color = vec4(1.0); }\n";

// Two separately loaded meshes, face and torso, bound to one instance so that a seam runs between
// them. SetUp prepares everything a draw looks up by primitive name, and the test then repeats
// either Frame or just its instance steps.
class WarmSeams : public SceneGLFixture<GLTest> {
 protected:
  void SetUp() override {
    SceneGLFixture<GLTest>::SetUp();
    Log::Instance()->SetLogLevel(6);
    sources->AddShaderSource(kVertex);
    sources->AddShaderSource(kFragment);
    for (auto* bundle : {&head, &body}) {
      auto object = bundle->object;
      object->m_draw_mesh = object->m_mesh;
      for (kelo::MeshPrimitive& p : object->m_draw_mesh->primitives) {
        std::vector<int32_t>& map = p.topology[p.name].vertex_map;
        map.resize(p.vert_count);
        // An identity map makes authored index i the vertex i, so the groups below can name
        // vertices directly by position.
        for (size_t i = 0; i < map.size(); ++i) map[i] = static_cast<int32_t>(i);
        object->m_vertex_shader_names[p.name] = "warm_seam_vs";
        object->m_fragment_shader_names[p.name] = "warm_seam_fs";
        object->m_materials[p.name] = std::make_shared<Material>();
      }
      // Bound directly rather than through avatar.Add, which would replace the loaded mesh with a
      // hand-made one that has no GL buffers.
      avatar.instance->mesh_objects.push_back(object);
    }
    // The first group joins vertices 0 to 2 of both meshes; the second shares nothing and hides
    // those same vertices of torso. This comes after the loop because the objects and their vertex
    // maps must be in place.
    avatar.Configure({Group({Member("face", {0, 1, 2}), Member("torso", {0, 1, 2})}),
                      Group({Member("torso", {}, {0, 1, 2})})});
    avatar.instance->state->component_state_dirty = false;
  }
  void Frame() {
    // The weights stay empty throughout; the call is here so that a whole frame includes the
    // blendshape step ahead of the seam pass.
    for (auto* bundle : {&head, &body}) bundle->object->ComputeBlendshape(weights_, 0, 0);
    InstanceSteps();
    Draw();
  }
  // Kept apart from Frame because the allocation count covers these three calls alone, without
  // blendshapes and draws.
  void InstanceSteps() {
    avatar.instance->UpdateShareNormal();
    avatar.instance->UpdateComponentState(avatar.scene, nullptr);
    avatar.instance->Postprocess();
  }
  void Draw() {
    target.Bind();
    for (auto* bundle : {&head, &body}) {
      auto& object = *bundle->object;
      // The index count is asked for again at every draw, with the instance state, so the hidden
      // triangles are taken into account.
      for (const kelo::MeshPrimitive& p : object.m_draw_mesh->primitives)
        object.RenderBlendshape(p.name, p, object.DrawnIndexCount(p, 0, *avatar.instance->state), pass, sources,
                                programs, false, "");
    }
  }

  ShareNormalInstance avatar;
  const std::shared_ptr<ShaderSourceManager> sources = std::make_shared<ShaderSourceManager>();
  MeshBundle head{WithMesh({"face"}, {{"builtin_info.json", BuiltinName("hair")}})};
  MeshBundle body{WithMesh({"torso"}, {{"builtin_info.json", BuiltinName("cloth")}})};
  // Outlives the frames, so a program made in an early frame can be found again; growth after
  // warm-up would mean that another was made.
  std::map<std::string, std::shared_ptr<GLProgramNew>> programs;
  std::string pass = Controller::ProgramPassText(4, "#define USE_GL_COMPATIBLE\n", "warm_seam_vs", "warm_seam_fs");
  std::vector<float> weights_;
  TestFramebuffer target{8, 8};
};

TEST_F(WarmSeams, AWarmFrameAllocatesCreatesAndQueuesNothing) {
  // Two unmeasured frames let storage, programs and buffers reach their lasting size before any
  // baseline is taken.
  Frame();
  Frame();
  const size_t queued = KeloContext::g_gl_pending_discard_buffer.size();
  const kelo::Mesh& mesh = *body.object->m_draw_mesh;
  const unsigned names[] = {mesh.vao, mesh.static_vbo, mesh.static_ebo, mesh.dynamic_vbo};
  const size_t program_count = programs.size();
  long before = bench::CppAllocations();
  for (int i = 0; i < 30; ++i) InstanceSteps();
  // Checked before the whole frames run, since those are not held to zero allocations.
  EXPECT_EQ(bench::CppAllocations() - before, 0);
  for (int i = 0; i < 30; ++i) Frame();
  EXPECT_EQ(KeloContext::g_gl_pending_discard_buffer.size(), queued);
  const unsigned after[] = {mesh.vao, mesh.static_vbo, mesh.static_ebo, mesh.dynamic_vbo};
  // Unchanged names together with an unchanged discard queue show that no buffer was replaced;
  // either check alone could miss a swap.
  EXPECT_TRUE(std::equal(std::begin(names), std::end(names), std::begin(after)));
  EXPECT_EQ(programs.size(), program_count);
  // Proves that the hide group really was at work in the measured frames; at() throws if torso
  // never got a limit.
  EXPECT_EQ(body.object->m_index_count_limits.at("torso"), 3);
  EXPECT_EQ(GLErrorNow(), 0u);
}

}  // namespace
}  // namespace kelo::test

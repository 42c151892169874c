// On the 2.1 context, which has no uniform buffers, a mesh object draws nothing, says so once and
// leaves GL without an error.
#include <gtest/gtest.h>

#include <memory>

#include <nlohmann/json.hpp>

#include "core/gl/gl_api.h"
#include "core/gl/gl_capabilities.h"
#include "core/mesh/mesh.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/params/controller_constants.h"
#include "modules/avt_components/params/controller_global_params.h"
#include "modules/avt_components/scene/scene_params.h"
#include "tests/core/log_capture.h"
#include "tests/modules/avt_components/bundles/mesh_package_fixtures.h"
#include "tests/modules/avt_components/params/controller_bundle.h"
#include "tests/modules/avt_components/scene/scene_gl_fixture.h"

namespace kelo::test {
namespace {

using MeshRender21 = SceneGLFixture<GL21Test>;

TEST_F(MeshRender21, NothingIsDrawnAndItIsSaidOnce) {
  // The rest of the test holds only on a context without uniform buffers, so a wrong capability
  // flag stops it here.
  ASSERT_TRUE(UNUSE_UNIFORM_BUFFER);
  MeshBundle bundle{WithMesh({"a"}, {{"builtin_info.json", BuiltinName("body")}})};
  Controller::MeshComponentObject& object = *bundle.object;
  // Mesh, material settings and shader names are filled in by hand, so the draw call does not lack
  // them when Render runs and the empty results below cannot be put down to a missing entry.
  object.m_draw_mesh = object.m_mesh;
  object.m_materials_json["a"] = nlohmann::json::object();
  object.m_vertex_shader_names["a"] = "any_vs";
  object.m_fragment_shader_names["a"] = "any_fs";
  auto scene = Controller::MakeGLReleasable<Controller::SceneParams>(nullptr, -1);
  auto instance = std::make_shared<Controller::Instance>(scene, nullptr, -1);
  auto globals = GlobalData({});
  TestFramebuffer target(4, 4);
  target.Bind();
  ClearColor(0, 0, 0, 0);

  LogCapture log;
  // Two queues mean two calls of Render, which is what gives the count of one below its meaning: a
  // message per call would be counted twice.
  for (int32_t queue : {Controller::Constants::RENDERQUEUE_OPAQUE, Controller::Constants::RENDERQUEUE_TRANSPARENT})
    object.Render(instance.get(), queue, 0, scene, globals);
  EXPECT_EQ(log.Count("avatars are not drawn"), 1u);
  // No material and no technique entry may be left behind, so Render has to give up before it
  // prepares anything for the draw call, not merely before the GL draw.
  EXPECT_TRUE(object.m_materials.empty());
  EXPECT_TRUE(globals->tech_map.empty());
  EXPECT_TRUE(ColorNear(ReadPixel(2, 2), {0, 0, 0, 0}));
  EXPECT_EQ(GLErrorNow(), 0u);
}

}  // namespace
}  // namespace kelo::test

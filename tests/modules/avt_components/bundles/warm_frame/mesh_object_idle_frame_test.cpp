// The main loop's draw-call step of a mesh object whose combining and lazy update are done: it
// rebuilds nothing and allocates nothing.
#include <gtest/gtest.h>

#include <memory>

#include "modules/avt_components/bundles/mesh_component_object.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/params/controller_global_params.h"
#include "modules/avt_components/scene/scene_params.h"
#include "support/alloc_counter.h"
#include "tests/modules/avt_components/bundles/mesh_package_fixtures.h"
#include "tests/modules/avt_components/params/controller_bundle.h"

namespace kelo {
namespace {

// Runs the draw-call step once to do the pending combining, which turns a, b and c into G and c,
// then three more times to show that a settled object keeps its mesh and allocates nothing.
TEST(MeshObjectIdleFrame, AFrameWithNothingPendingRebuildsAndAllocatesNothing) {
  auto globals = test::GlobalData({});
  auto scene = Controller::MakeGLReleasable<Controller::SceneParams>(nullptr, -1);
  auto instance = std::make_shared<Controller::Instance>(scene, nullptr, -1);
  test::MeshBundle body(test::TemplatePackage("cloth", {"a", "b", "c"},
                                              R"({"drawcall_combine_groups": {"G": ["a", "b"]}})"));
  // The item added to the avatar system below carries the same 5, and both are set before the
  // first update.
  body.component->m_uuid = 5;
  auto& items = scene->avatar_system;
  items.AddItem(items.FGetInstance(instance->entity), 5, "cloth_1", {"a", "b", "c"});
  items.Prepare();
  Controller::MeshComponentObject& object = *body.object;
  object.UpdateDrawcallsOfFrame(instance.get(), scene, globals);
  ASSERT_EQ(test::DrawcallNames(*object.m_draw_mesh), (std::vector<std::string>{"G", "c"}));
  // Holding a reference keeps the first mesh alive, so a rebuilt one could not land at the same
  // address and pass the comparison at the end.
  const std::shared_ptr<kelo::Mesh> drawn = object.m_draw_mesh;
  const long before = bench::CppAllocations();
  for (int frame = 0; frame < 3; ++frame) object.UpdateDrawcallsOfFrame(instance.get(), scene, globals);
  EXPECT_EQ(bench::CppAllocations() - before, 0);
  EXPECT_EQ(object.m_draw_mesh, drawn);
}

}  // namespace
}  // namespace kelo

// The head reset through the controller's parameters: the current instance's head goes back to
// its package.
#include <gtest/gtest.h>

#include <vector>

#include <nlohmann/json.hpp>

#include "modules/avt_components/bundles/mesh_component_object.h"
#include "tests/modules/avt_components/bundles/mesh_package_fixtures.h"
#include "tests/modules/avt_components/controller/controller_fixture.h"

namespace kelo::test {
namespace {

using json = nlohmann::json;

TEST_F(ControllerTest, ResetHeadReturnsTheCurrentHeadToItsPackage) {
  ASSERT_GE(MakeController(), 1);
  PackageEntries files = TemplatePackage("cloth", {"a"}, R"({"is_head": 1, "enable_replace_dc": 1})");
  files["materials.json"] = R"({"a": {"from_skin_color": 1}})";
  MeshBundle head(files);
  auto dirty = [&] {
    head.object->m_materials_json = json::object();
    head.object->m_lazy_update = false;
    Current()->face_component_array["eye"] = "blue_eye";
  };

  // Off, or no head: nothing changes.
  dirty();
  for (const char* value : {"0", "0.5", "[]"}) {
    LogCapture log;
    EXPECT_TRUE(SetParam("reset_head", value)) << value;
    EXPECT_EQ(log.text(), "") << value;
  }
  {
    LogCapture log;
    EXPECT_FALSE(SetParam("reset_head", "1"));
    EXPECT_TRUE(log.Has("head component is null! can't reset head.")) << log.text();
    EXPECT_TRUE(log.Has("ControllerManager::SetParam(reset_head): value = true"));
  }
  EXPECT_EQ(Current()->face_component_array.size(), 1u);

  Current()->state->head_mesh_object = head.object.get();
  for (const char* road : {"script", "C API"}) {
    SCOPED_TRACE(road);
    dirty();
    std::vector<float> on{1.0f};
    const bool done = road[0] == 's' ? SetParam("reset_head", "1")
                                     : Manager().SetInstanceParam(CurrentEntity(), "vkResetInstanceHead", on);
    EXPECT_TRUE(done);
    EXPECT_EQ(head.object->m_materials_json,
              json::parse(R"({"a": {"from_skin_color": 1, "color_from": "skin_color", "color_change_type": 0}})"));
    EXPECT_TRUE(head.object->m_lazy_update);
    EXPECT_TRUE(Current()->face_component_array.empty());
  }
  Current()->state->head_mesh_object = nullptr;
}

}  // namespace
}  // namespace kelo::test

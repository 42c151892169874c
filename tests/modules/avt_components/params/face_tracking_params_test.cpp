// The face-tracking keys through the controller's parameters: the head reset (the current
// instance's head goes back to its package) and the eye-follow terms (the eyes turn toward the
// scene's camera by them).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include "modules/avt_components/behaviour/animator_component.h"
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

// A head at the scene camera's height with an eye three units to each side, looking along +z,
// bound to the current instance of a controller whose bone group names them.
PackageEntries EyesBody() {
  const char* bones =
      R"({"Root_M":{"index":0,"parentname":"None","localpos":[0,0,0],"localrot":[0,0,0,1],"localscale":[1,1,1]},)"
      R"("Head_M":{"index":1,"parentname":"Root_M","localpos":[0,140,0],"localrot":[0,0,0,1],"localscale":[1,1,1]},)"
      R"("Eye_L":{"index":2,"parentname":"Head_M","localpos":[3,0,0],"localrot":[0,0,0,1],"localscale":[1,1,1]},)"
      R"("Eye_R":{"index":3,"parentname":"Head_M","localpos":[-3,0,0],"localrot":[0,0,0,1],"localscale":[1,1,1]}})";
  return WithMesh({"Body"}, {{"builtin_info.json", BuiltinName("body")},
                             {"globals.json", R"({"name": "body_res"})"},
                             {"boneMap_new.json", bones}});
}

TEST_F(ControllerTest, TheEyeFollowKeysTurnTheEyesTowardTheCamera) {
  ASSERT_GE(MakeController({{"bone_group.json", R"({"bone_name_map": {"Root_M": "Root_M", "Head_M": "Head_M",
                                                   "Eye_L": "Eye_L", "Eye_R": "Eye_R"}})"}}),
            1);
  const int body = CreateItem(EyesBody());
  ASSERT_EQ(BindToInstance(CurrentEntity(), body), 1);
  ASSERT_TRUE(SetParam("enable_fouce_eye_to_camera", "1"));
  // Where the left eye looks after a frame.
  auto gaze = [&] {
    EXPECT_TRUE(Manager().MainLoop());
    float q[4] = {0, 0, 0, 1};
    EXPECT_TRUE(Current()->state->animator->GetBoneGlobalRotationFromSkeletonTree("Eye_L", q));
    return glm::quat(q[3], q[0], q[1], q[2]) * glm::vec3(0.0f, 0.0f, 1.0f);
  };
  // The camera stands 300 in front at the eyes' height; the terms move the point looked at.
  const struct {
    float height, distance, weight;
    glm::vec3 toward;
  } cases[] = {
      {0, 0, 0, {0, 0, 1}},           // no weight: the eye keeps its pose
      {300, 0, 1, {-3, 300, 300}},    // raised: up at 45 degrees
      {300, 0, 0.5f, {-3, 300, 300}},  // half the weight: half the turn
      {0, -300, 1, {-3, 0, 0}},       // brought to the eyes' depth: sideways
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.height << " " << c.distance << " " << c.weight);
    ASSERT_TRUE(SetParam("fouce_eye_to_camera_height_adjust", std::to_string(c.height)));
    ASSERT_TRUE(SetParam("fouce_eye_to_camera_distance_adjust", std::to_string(c.distance)));
    ASSERT_TRUE(SetParam("fouce_eye_to_camera_weight", std::to_string(c.weight)));
    const glm::vec3 looking = gaze();
    const float full = std::acos(std::clamp(glm::dot(glm::normalize(c.toward), glm::vec3(0, 0, 1)), -1.0f, 1.0f));
    const float turned = std::acos(std::clamp(glm::dot(looking, glm::vec3(0, 0, 1)), -1.0f, 1.0f));
    EXPECT_NEAR(turned, full * c.weight, 0.02f) << looking.x << " " << looking.y << " " << looking.z;
  }
}

}  // namespace
}  // namespace kelo::test

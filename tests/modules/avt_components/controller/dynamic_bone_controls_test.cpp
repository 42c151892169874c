// An instance's dynamic bones as a host and a script drive them: a hair package whose chain of
// four bones lies along x from its root, bound to the instance, whose model matrix moves the
// root, and main-loop frames on the host's clock. What the exports and keys change shows in how
// far the chain's tip trails its bones after the root jumps or turns: the root speed limits and
// the teleport mode, the reset and refresh keys, immediate and deferred.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include <glm/geometric.hpp>

#include "core/api/kelo_avatar_api.h"
#include "modules/avt_components/behaviour/animator_component.h"
#include "tests/modules/avt_components/bundles/mesh_package_fixtures.h"
#include "tests/modules/avt_components/controller/controller_fixture.h"

namespace kelo::test {
namespace {

constexpr float kStep = 1.0f / 30.0f;
constexpr const char* kTip = "hair3";

// hair0 to hair3, each one unit along x from its parent.
std::string LyingChain() {
  std::string text = "{";
  for (int i = 0; i < 4; ++i) {
    if (i) text += ",";
    text += "\"hair" + std::to_string(i) + "\":{\"index\":" + std::to_string(i) + ",\"parentname\":\"" +
            (i == 0 ? std::string("None") : "hair" + std::to_string(i - 1)) + "\",\"localpos\":[" +
            (i == 0 ? "0" : "1") + ",0,0],\"localrot\":[0,0,0,1],\"localscale\":[1,1,1]}";
  }
  return text + "}";
}

// A slack chain: no gravity, no force, little stiffness, so a jump of its root leaves it behind.
// Its bones past the root form the special group "tight", stiff while the group is enabled.
constexpr char kChainSetup[] = R"({
  "Version": 5, "UpdateRate": 60, "MaxIterationTime": 8, "colliders": [], "constraints": [],
  "dynamicBone": [{"root_bonename": "hair0",
    "Damping_Default": 0.2, "Elasticity_Default": 0.05, "Stiffness_Default": 0, "Inert_Default": 0,
    "Friction_Default": 0, "TorqueDamping_Default": 0, "Radius_Default": 0, "EndLength": 0, "UseEndParameter": false,
    "EndOffset": [0, 0, 0], "Gravity": [0, 0, 0], "Force": [0, 0, 0], "Colliders": [], "ExclusionColliders": [],
    "Exclusions": []}],
  "boneTypes": [{"bonename": "hair1", "type": "tight"}, {"bonename": "hair2", "type": "tight"},
                {"bonename": "hair3", "type": "tight"}]
})";

PackageEntries HairPackage() {
  return WithMesh({"Hair"}, {{"builtin_info.json", BuiltinName("hair")},
                             {"globals.json", R"({"name": "hair_res", "enabledynamicbone": 1})"},
                             {"boneMap_new.json", LyingChain()},
                             {"dynamicBone.json", kChainSetup}});
}

class DynamicBoneControls : public SceneInstanceTest {
 protected:
  void SetUp() override {
    SceneInstanceTest::SetUp();
    hair_ = CreateItem(HairPackage());
    ASSERT_GT(hair_, 0);
    ASSERT_EQ(BindToInstance(instance->entity.getId(), hair_), 1);
    ASSERT_EQ(vkEnableControlTimeUpdate(scene_handle, 1), 1);
    ASSERT_EQ(vkEnableInstanceModelMatToBone(handle, 1), 1);
    Settle();
    ASSERT_EQ(instance->state->animator->m_dynamic_bones.size(), 1u);
  }
  void Frame() {
    t_ += kStep;
    ASSERT_EQ(vkSetCurrentTime(scene_handle, t_), 1);
    ASSERT_TRUE(Manager().MainLoop());
  }
  // Long enough for the chain to come to rest on its bones.
  void Settle() {
    for (int i = 0; i < 120; ++i) Frame();
  }
  glm::vec3 Global(const std::string& bone) {
    float t[3] = {0, 0, 0};
    instance->state->animator->GetBoneGlobalTranslationFromSkeletonTree(bone, t);
    return {t[0], t[1], t[2]};
  }
  // Where the tip is from the root, and how far it is from where its bones put it (three units
  // along the root's x axis, turned by the instance's angle about y in degrees).
  float Trail(float degrees = 0.0f) {
    const float a = glm::radians(degrees);
    const glm::vec3 along(std::cos(a), 0.0f, std::sin(a));
    const glm::vec3 offset = Global(kTip) - Global("hair0");
    return glm::length(offset - along * glm::length(Global("hair1") - Global("hair0")) * 3.0f);
  }
  void JumpTo(float z) { ASSERT_EQ(vkSetInstanceTargetPosition(handle, 0.0f, 0.0f, z), 1); }

  int hair_ = 0;
  float t_ = 1.0f, z_ = 0.0f;
};

TEST_F(DynamicBoneControls, TheRootSpeedLimitsCarryTheChainWithAJumpingRoot) {
  struct Case {
    const char* how;
    std::function<int(int)> limit;
    std::function<void()> move, back;
    float degrees;
  };
  const Case cases[] = {
      {"translation", [this](int on) { return vkEnableInstanceDynamicBoneRootTranslationSpeedLimitMode(handle, on); },
       [this] { JumpTo(20.0f); }, [this] { JumpTo(0.0f); }, 0.0f},
      {"rotation", [this](int on) { return vkEnableInstanceDynamicBoneRootRotationSpeedLimitMode(handle, on); },
       [this] { ASSERT_EQ(vkSetInstanceTargetAngle(handle, 90.0f), 1); },
       [this] { ASSERT_EQ(vkSetInstanceTargetAngle(handle, 0.0f), 1); }, 90.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    float trail[2] = {};
    for (int on = 0; on < 2; ++on) {
      c.back();
      Settle();
      ASSERT_LT(Trail(), 1e-3f);
      ASSERT_EQ(c.limit(on), 1);
      c.move();
      Frame();
      trail[on] = Trail(c.degrees);
      ASSERT_EQ(c.limit(0), 1);
    }
    EXPECT_GT(trail[0], 0.5f);
    EXPECT_LT(trail[1], trail[0] * 0.5f) << trail[0] << " " << trail[1];
  }
}

TEST_F(DynamicBoneControls, InTeleportModeTheChainJumpsWithItsRoot) {
  ASSERT_EQ(vkEnableInstanceDynamicBoneTeleportMode(handle, 1), 1);
  JumpTo(20.0f);
  Frame();
  EXPECT_LT(Trail(), 1e-3f);
  ASSERT_EQ(vkEnableInstanceDynamicBoneTeleportMode(handle, 0), 1);
  JumpTo(0.0f);
  Frame();
  EXPECT_GT(Trail(), 0.5f);
}

// Each key does what its text names. With the scene's dynamic bones switched off the skeleton
// stands in its pose while the chain's particles stay where they trailed; a reset or a refresh
// puts them back on the bones, at once (so the root moving before the bones run again leaves
// them behind) or at the next update (after that move, which they then do not trail).
TEST_F(DynamicBoneControls, TheResetAndRefreshKeysActNowOrAtTheNextUpdate) {
  const struct {
    const char* key;
    bool deferred;
  } cases[] = {{"dynamicBone_Reset", false},
               {"dynamicBone_Refresh", false},
               {"dynamicBone_Delay_Reset", true},
               {"dynamicBone_Delay_Refresh", true}};
  float z = 0.0f;
  // The chain left behind by a jump, then the bones held still.
  auto trailing_then_held = [&] {
    Settle();
    JumpTo(z += 20.0f);
    Frame();
    ASSERT_GT(Trail(), 0.5f);
    ASSERT_EQ(vkEnableDynamicBone(scene_handle, 0), 1);
    Frame();
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    trailing_then_held();
    EXPECT_TRUE(SetParam(c.key, "1"));
    ASSERT_EQ(vkEnableDynamicBone(scene_handle, 1), 1);
    Frame();
    EXPECT_LT(Trail(), 1e-3f);

    trailing_then_held();
    EXPECT_TRUE(SetParam(c.key, "1"));
    JumpTo(z += 20.0f);
    Frame();
    ASSERT_EQ(vkEnableDynamicBone(scene_handle, 1), 1);
    Frame();
    if (c.deferred)
      EXPECT_LT(Trail(), 1e-3f);
    else
      EXPECT_GT(Trail(), 0.5f);
  }
}

// The scene's data bundle names the hair's special group, which the instance then hands its
// dynamic bones: the chain goes stiff. A reset keeps the particles and so the group; a deferred
// refresh makes the particles again and enables the group on them again; an immediate one makes
// them without it.
TEST_F(DynamicBoneControls, TheSpecialBonesTheDataNamesStayEnabledThroughADeferredRefresh) {
  auto trail_after_jump = [&] {
    Settle();
    JumpTo(z_ += 20.0f);
    Frame();
    return Trail();
  };
  EXPECT_GT(trail_after_jump(), 0.5f);
  const int data = CreateItem({{"builtin_info.json", R"({"name": "data"})"},
                               {"globals.json", R"({"name": "data_res"})"},
                               {"enable_special_bone_data_map.json", R"({"hair_res": {"hair_res": ["tight"]}})"}});
  ASSERT_GT(data, 0);
  ASSERT_EQ(Bind(scene->handle, data), 1);
  const float stiff = trail_after_jump();
  EXPECT_LT(stiff, 0.1f);
  const struct {
    const char* key;
    bool stays_stiff;
  } cases[] = {{"dynamicBone_Reset", true},
               {"dynamicBone_Delay_Reset", true},
               {"dynamicBone_Delay_Refresh", true},
               {"dynamicBone_Refresh", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_TRUE(SetParam(c.key, "1"));
    const float trail = trail_after_jump();
    if (c.stays_stiff)
      EXPECT_NEAR(trail, stiff, 0.01f);
    else
      EXPECT_GT(trail, 0.5f);
  }
}

}  // namespace
}  // namespace kelo::test

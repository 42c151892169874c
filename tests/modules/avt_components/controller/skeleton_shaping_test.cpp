// An instance's skeleton shaped by the host's deformation calls, frame by frame through the main
// loop: a body of three bones (Root_M, Spine and Head_M, one unit apart upwards) bound to the
// instance. The offsets reach the skeleton once a frame; the positions the frame measures the
// ground by are taken from the shaped skeleton; the blendshape dump key prints the instance's
// blendshape target.
#include <gtest/gtest.h>

#include <string>

#include <glm/geometric.hpp>

#include "core/api/kelo_avatar_api.h"
#include "modules/avt_components/behaviour/animator_component.h"
#include "tests/modules/avt_components/bundles/mesh_package_fixtures.h"
#include "tests/modules/avt_components/controller/controller_fixture.h"

namespace kelo::test {
namespace {

constexpr char kBones[] =
    R"({"Root_M":{"index":0,"parentname":"None","localpos":[0,0,0],"localrot":[0,0,0,1],"localscale":[1,1,1]},)"
    R"("Spine":{"index":1,"parentname":"Root_M","localpos":[0,1,0],"localrot":[0,0,0,1],"localscale":[1,1,1]},)"
    R"("Head_M":{"index":2,"parentname":"Spine","localpos":[0,1,0],"localrot":[0,0,0,1],"localscale":[1,1,1]}})";

class SkeletonShaping : public ControllerTest {
 protected:
  void SetUp() override {
    ASSERT_GE(MakeController({{"bone_group.json", R"({"bone_name_map": {"Root_M": "Root_M", "Head_M": "Head_M"}})"}}),
              1);
    handle_ = static_cast<int>(CurrentEntity());
    // One draw call standing on y = 0 (its bounds, which the ground is measured by).
    PkgDrawCall call;
    call.name = "Body";
    call.indices = {0, 1, 2, 0, 2, 3};
    call.extra["bounding"] = {-1.0f, 0.0f, -1.0f, 1.0f, 2.0f, 1.0f};
    const Package mesh = WritePackage(MakeSpec({call}));
    body_ = CreateItem({{"builtin_info.json", BuiltinName("body")},
                        {"globals.json", R"({"name": "body_res"})"},
                        {"boneMap_new.json", kBones},
                        {"materials.json", R"({"Body": {}})"},
                        {"avatar.json", mesh.HeaderText()},
                        {"avatar.bin", std::string(mesh.blob.begin(), mesh.blob.end())}});
    ASSERT_GT(body_, 0);
  }
  void Frame() { ASSERT_TRUE(Manager().MainLoop()); }
  glm::vec3 Global(const char* bone) {
    float t[3] = {0, 0, 0};
    EXPECT_TRUE(Current()->state->animator->GetBoneGlobalTranslationFromSkeletonTree(bone, t));
    return {t[0], t[1], t[2]};
  }

  int handle_ = 0, body_ = 0;
};

TEST_F(SkeletonShaping, DeformationOffsetsShapeEachFrameOnceAndALaterOneReplacesTheFirst) {
  ASSERT_EQ(BindToInstance(CurrentEntity(), body_), 1);
  Frame();
  ASSERT_EQ(Global("Head_M"), glm::vec3(0, 2, 0));
  ASSERT_EQ(vkSetInstanceDeformationTranslation(handle_, "Head_M", 0, 2, 0), 1);
  for (int frame = 0; frame < 2; ++frame) {
    Frame();
    EXPECT_EQ(Global("Head_M"), glm::vec3(0, 4, 0)) << frame;
  }
  ASSERT_EQ(vkSetInstanceDeformationTranslation(handle_, "Head_M", 0, 3, 0), 1);
  Frame();
  EXPECT_EQ(Global("Head_M"), glm::vec3(0, 5, 0));
  // A scale offset adds to the spine's scale, which carries the head twice as far.
  ASSERT_EQ(vkSetInstanceDeformationScale(handle_, "Spine", 1, 1, 1), 1);
  Frame();
  EXPECT_NEAR(glm::distance(Global("Head_M"), Global("Spine")), 8.0f, 1e-4f);
  // A quarter turn of the spine lays the head over sideways, as far from it.
  ASSERT_EQ(vkSetInstanceDeformationRotation(handle_, "Spine", 0, 0, 90), 1);
  Frame();
  EXPECT_NEAR(glm::distance(Global("Head_M"), Global("Spine")), 8.0f, 1e-3f);
  EXPECT_NEAR(Global("Head_M").y, Global("Spine").y, 1e-3f);
}

// The ground of the reflection lies where the shaped skeleton puts the root: an offset raising
// the root raises the ground with it once the instance's parts change.
TEST_F(SkeletonShaping, TheGroundIsMeasuredOnTheShapedSkeleton) {
  const int scene = static_cast<int>(Scene()->handle);
  ASSERT_EQ(vkEnableGroundReflection(scene, 1), 1);
  ASSERT_EQ(BindToInstance(CurrentEntity(), body_), 1);
  Frame();
  const float ground = Scene()->reflection_plane_height;
  ASSERT_NEAR(ground, 0.0f, 1e-4f);  // the foot of the body's bounds
  ASSERT_EQ(vkSetInstanceDeformationTranslation(handle_, "Root_M", 0, 5, 0), 1);
  ASSERT_EQ(UnbindFromInstance(CurrentEntity(), body_), 1);
  ASSERT_EQ(BindToInstance(CurrentEntity(), body_), 1);
  Frame();
  EXPECT_NEAR(Scene()->reflection_plane_height, ground + 5.0f, 1e-4f);
}

TEST_F(SkeletonShaping, TheBlendShapeDumpKeyPrintsTheInstancesTarget) {
  ASSERT_EQ(BindToInstance(CurrentEntity(), body_), 1);
  LogCapture log;
  EXPECT_TRUE(SetParam("BlendShape_Print", "1"));
  EXPECT_TRUE(log.Has("PrintBlendShapeTree: bs uid = " + std::to_string(Current()->state->animator->m_bs_uid)))
      << log.text();
  EXPECT_TRUE(log.Has("PrintBlendShape"));
}

}  // namespace
}  // namespace kelo::test

// An avatar's dynamic bones: controllers per mesh package and setup, the three switches that
// must all allow a package's bones to move, the selected setup, and immediate and deferred resets.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <unordered_map>

#include <glm/gtc/matrix_transform.hpp>

#include "animator/api/animator_registries.h"
#include "tests/core/log_capture.h"
#include "tests/modules/avt_components/behaviour/animator_test_support.h"

namespace Controller {
namespace {

using kelo::test::LogCapture;
using Source = DYNAMIC_BONE_CONTROL_TYPE;
using Type = DYNAMIC_BONE_TYPE;

// A chain of four bones standing up from "hair0" when its setup is made. Gravity acts beyond the
// part the rest pose already bears, so it pulls the chain down once the skeleton lies on its side.
std::string ChainSetup(float gravity) {
  return R"({"dynamicBone":[{"root_bonename":"hair0","EndLength":0,"EndLength_Parameter":false,)"
         R"("EndOffset":[0,0,0],"Gravity":[0,)" +
         std::to_string(gravity) + R"(,0],"Force":[0,0,0]}]})";
}

// The skeleton turned a quarter about z: the chain points along -x, its tip at height 0.
const glm::mat4 kOnItsSide = glm::rotate(glm::mat4(1.0f), glm::radians(90.0f), glm::vec3(0.0f, 0.0f, 1.0f));

class DynamicBones : public ::testing::Test {
 protected:
  void SetUp() override { animator.MergeBoneToSkeletonTree(test::HashOf(kChain), kChain, 75); }

  // One frame as the instance runs it: rest pose, root, globals, dynamic bones.
  void Frame(double dt = 1.0 / 30) {
    animator.ResetSkeletonTreeToLocalOrigin();
    animator.SetRootBoneLocalMat(kOnItsSide);
    animator.SkeletonTreeLocalToGlobal();
    animator.UpdateDynamicBone(dt, kOnItsSide);
  }
  float TipY() {
    float t[3] = {0, 0, 0};
    animator.GetBoneGlobalTranslationFromSkeletonTree("hair3", t);
    return t[1];
  }
  // How far the tip has sagged after a second of frames.
  float Swing() {
    for (int i = 0; i < 30; ++i) Frame();
    return std::fabs(TipY());
  }
  const DynamicBoneComponentData& Record(uint32_t instance, uint32_t handle) {
    return animator.m_dynamic_bones.at(AnimatorComponent::DynamicBoneKey(instance, handle));
  }

  const std::string kChain = test::Chain(4, "hair");
  AnimatorComponent animator;
};

TEST_F(DynamicBones, AChainSwingsUnderGravityAndComesBackAfterAReset) {
  ASSERT_TRUE(animator.AddDynamicBone(3, 12, {{"dynamicBone", ChainSetup(-20.0f)}}, glm::mat4(1.0f)));
  ASSERT_EQ(animator.m_dynamic_bones.count("3_12_"), 1u);
  EXPECT_EQ(Record(3, 12).controllers.size(), 1u);
  EXPECT_GT(Swing(), 0.3f);

  // An immediate reset puts the particles back on the bones of the rest pose.
  animator.ResetSkeletonTreeToLocalOrigin();
  animator.SetRootBoneLocalMat(kOnItsSide);
  animator.SkeletonTreeLocalToGlobal();
  animator.ResetDynamicBone(true, kOnItsSide);
  Frame(1e-3);
  EXPECT_LT(std::fabs(TipY()), 0.05f);

  // Deferred, the reset happens at the next update only: the one after swings on.
  Swing();
  animator.ResetDynamicBone(false, kOnItsSide);
  Frame(1e-3);
  EXPECT_LT(std::fabs(TipY()), 0.05f);
  EXPECT_FALSE(animator.m_dynamic_bone_reset);
  EXPECT_GT(Swing(), 0.3f);
}

TEST_F(DynamicBones, TheBonesMoveOnlyWhileAllThreeSourcesAllowIt) {
  ASSERT_TRUE(animator.AddDynamicBone(3, 12, {{"dynamicBone", ChainSetup(-20.0f)}}, glm::mat4(1.0f)));
  for (int bits = 0; bits < 8; ++bits) {
    SCOPED_TRACE(bits);
    for (int s = 0; s < 3; ++s)
      EXPECT_TRUE(animator.SetDynamicBoneControl(3, 12, static_cast<Source>(s), (bits >> s) & 1));
    LogCapture log;
    const bool moves = Swing() > 0.3f;
    EXPECT_EQ(moves, bits == 7);
    EXPECT_EQ(Record(3, 12).enabled, bits == 7);
  }
  // A source outside the three changes nothing; a key without a record is refused.
  EXPECT_TRUE(animator.SetDynamicBoneControl(3, 12, static_cast<Source>(5), false));
  EXPECT_TRUE(Record(3, 12).controlEnabled.all());
  EXPECT_FALSE(animator.SetDynamicBoneControl(3, 13, Source::Trigger, false));

  // Switching one off logs once and resets the particles, leaving the chain at rest.
  LogCapture log;
  animator.SetDynamicBoneControl(3, 12, Source::Trigger, false);
  Frame();
  Frame();
  EXPECT_TRUE(log.Has("UpdateDynamicBone: instance_id_handle_id = 3_12_, enable_dynamic_bone = false"));
  EXPECT_EQ(log.text().find("enable_dynamic_bone"), log.text().rfind("enable_dynamic_bone"));
  EXPECT_LT(std::fabs(TipY()), 1e-4f);
}

TEST_F(DynamicBones, OnlyTheSelectedSetupIsStepped) {
  // Only the body-collision setup: kept, but nothing steps until it is selected.
  ASSERT_TRUE(animator.AddDynamicBone(1, 2, {{"dynamicBone_body_collision", ChainSetup(-20.0f)}}, glm::mat4(1.0f)));
  EXPECT_LT(Swing(), 1e-4f);
  EXPECT_FALSE(animator.SelectDynamicBoneType(1, 2, static_cast<Type>(2)));
  EXPECT_FALSE(animator.SelectDynamicBoneType(1, 2, Type::Default));
  ASSERT_TRUE(animator.SelectDynamicBoneType(1, 2, Type::BodyCollision));
  LogCapture log;
  EXPECT_GT(Swing(), 0.3f);
  EXPECT_TRUE(log.Has("UpdateDynamicBone: instance_id_handle_id = 1_2_, dynamicBone_type = 1"));

  // Both setups: the default one is stepped, the other one is only reset with it.
  ASSERT_TRUE(animator.AddDynamicBone(
      1, 2, {{"dynamicBone", ChainSetup(0.0f)}, {"dynamicBone_body_collision", ChainSetup(-20.0f)}}, glm::mat4(1.0f)));
  EXPECT_EQ(Record(1, 2).controllers.size(), 2u);
  EXPECT_LT(Swing(), 0.05f);
}

TEST_F(DynamicBones, RecordsAreReplacedRemovedAndDeletedWithTheirControllers) {
  ASSERT_TRUE(animator.AddDynamicBone(1, 2, {{"dynamicBone", ChainSetup(-20.0f)}}, glm::mat4(1.0f)));
  const uint32_t first = Record(1, 2).controllers.at(Type::Default);

  // An empty map keeps the record; unknown names alone drop it.
  EXPECT_FALSE(animator.AddDynamicBone(1, 2, {}, glm::mat4(1.0f)));
  EXPECT_EQ(Record(1, 2).controllers.at(Type::Default), first);
  LogCapture log;
  EXPECT_FALSE(animator.AddDynamicBone(1, 2, {{"cloth", ChainSetup(1.0f)}, {"dynamicBone", ""}}, glm::mat4(1.0f)));
  EXPECT_TRUE(log.Has("AddDynamicBone: dynamicBone type name = cloth,  unknown type, instance_id = 1, handle = 2"));
  EXPECT_FALSE(animator.m_dynamic_bones.count("1_2_"));
  EXPECT_FALSE(animator::DynamicBoneControllerGroup().count(first));
  EXPECT_FALSE(animator.RemoveDynamicBone(1, 2));

  // A setup the library refuses is skipped with a warning.
  EXPECT_FALSE(animator.AddDynamicBone(1, 2, {{"dynamicBone", "not json"}}, glm::mat4(1.0f)));
  EXPECT_TRUE(log.Has("AddDynamicBone: CreateDynamicBoneControllerWithJson Failed!!!, instance_id = 1, handle = 2"));

  // The animator's end deletes the controllers still recorded.
  uint32_t kept = 0;
  {
    AnimatorComponent other;
    other.MergeBoneToSkeletonTree(test::HashOf(kChain), kChain, 75);
    ASSERT_TRUE(other.AddDynamicBone(4, 5, {{"dynamicBone", ChainSetup(1.0f)}}, glm::mat4(1.0f)));
    kept = other.m_dynamic_bones.at("4_5_").controllers.at(Type::Default);
    ASSERT_TRUE(animator::DynamicBoneControllerGroup().count(kept));
  }
  EXPECT_FALSE(animator::DynamicBoneControllerGroup().count(kept));
}

}  // namespace
}  // namespace Controller

// The dynamic-bone function tests' fixture: a tree whose "root" carries a straight three-bone
// chain b0 -> b1 -> b2 hanging one unit per bone along -y from (0, 2, 0), a controller over it,
// and the frame order a host follows.
#pragma once

#include <array>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include "animator/api/animator_registries.h"
#include "animator/dynamic_bone/dynamic_bone.h"
#include "animator/dynamic_bone/dynamic_bone_controller.h"
#include "core/api/kelo_animator_api.h"

namespace kelo::test {

inline constexpr const char* kHangingChain =
    R"({"root":{"parentname":"","localpos":[0,2,0],"localrot":[0,0,0,1],"localscale":[1,1,1]},)"
    R"("b0":{"parentname":"root","localpos":[0,0,0],"localrot":[0,0,0,1],"localscale":[1,1,1]},)"
    R"("b1":{"parentname":"b0","localpos":[0,-1,0],"localrot":[0,0,0,1],"localscale":[1,1,1]},)"
    R"("b2":{"parentname":"b1","localpos":[0,-1,0],"localrot":[0,0,0,1],"localscale":[1,1,1]}})";

class DynamicBoneApiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree = CreateBone(kHangingChain);
    ASSERT_NE(tree, 0u);
    ASSERT_EQ(BoneLocalToGlobal(tree), 1);
    controller = CreateDynamicBoneController(tree);
    ASSERT_NE(controller, 0u);
  }
  void TearDown() override {
    DeleteDynamicBoneController(controller);
    DeleteBone(tree);
  }

  animator::DynamicBoneController& Controller() { return *animator::DynamicBoneControllerGroup().at(controller); }
  animator::DynamicBone& Chain(unsigned int uid) { return *Controller().m_DynamicBones.at(uid); }

  // A chain on b0, its particles built.
  unsigned int HangChain() {
    const unsigned int chain = CreateDynamicBone(controller, "b0");
    EXPECT_NE(chain, 0u);
    EXPECT_EQ(RefreshDynamicBoneController(controller), 1);
    return chain;
  }

  // One frame: undo the last write-back, pose the root, globals, simulate.
  void Frame(glm::vec3 rootPosition, double elapsed = 1.0 / 60.0) {
    ASSERT_EQ(PreUpdateDynamicBoneController(controller), 1);
    const float at[3] = {rootPosition.x, rootPosition.y, rootPosition.z};
    ASSERT_EQ(SetBoneLocalTranslation(tree, "root", at, 0), 1);
    ASSERT_EQ(BoneLocalToGlobal(tree), 1);
    ASSERT_EQ(UpdateDynamicBoneController(controller, elapsed), 1);
  }

  glm::vec3 Position(const char* bone) {
    float p[3] = {0, 0, 0};
    EXPECT_EQ(GetBoneGlobalTranslation(tree, bone, p), 1);
    return {p[0], p[1], p[2]};
  }

  unsigned int tree = 0;
  unsigned int controller = 0;
};

}  // namespace kelo::test

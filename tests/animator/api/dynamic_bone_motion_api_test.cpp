// A three-bone chain driven only through the C functions, in the host's frame order.
#include <cmath>

#include "tests/animator/api/dynamic_bone_api_fixture.h"

namespace {

using kelo::test::DynamicBoneApiTest;

constexpr glm::vec3 kRoot{0, 2, 0};
constexpr glm::vec3 kMoved{1, 2, 0};

class DynamicBoneMotionTest : public DynamicBoneApiTest {
 protected:
  // The tip's offset from the root after the root jumped one unit along x, a few frames on.
  glm::vec3 TipOffsetAfterJump() {
    Frame(kRoot);
    for (int i = 0; i < 3; ++i) Frame(kMoved);
    return Position("b2") - Position("root");
  }
};

constexpr glm::vec3 kRestTip{0, -2, 0};

TEST_F(DynamicBoneMotionTest, WithoutTeleportOrInertiaTheTipSwings) {
  HangChain();
  const glm::vec3 tip = TipOffsetAfterJump();
  EXPECT_LT(tip.x, -0.1f);  // left behind by the jump
}

TEST_F(DynamicBoneMotionTest, TeleportFollowsTheRootRigidly) {
  HangChain();
  ASSERT_EQ(SetTeleportModeDynamicBoneController(controller, 1), 1);
  const glm::vec3 tip = TipOffsetAfterJump();
  EXPECT_NEAR(tip.x, kRestTip.x, 1e-4f);
  EXPECT_NEAR(tip.y, kRestTip.y, 1e-4f);
}

TEST_F(DynamicBoneMotionTest, FullInertiaCarriesTheChainWithoutSwing) {
  const unsigned int chain = HangChain();
  for (const char* bone : {"b1", "b2"}) ASSERT_EQ(SetDynamicBoneInert(controller, chain, bone, 1.0f), 1);
  ASSERT_EQ(RefreshDynamicBoneController(controller), 1);
  const glm::vec3 tip = TipOffsetAfterJump();
  EXPECT_NEAR(tip.x, kRestTip.x, 1e-4f);
  EXPECT_NEAR(tip.y, kRestTip.y, 1e-4f);
}

TEST_F(DynamicBoneMotionTest, GravityBendsATiltedChain) {
  const unsigned int chain = HangChain();
  ASSERT_EQ(SetDynamicBoneGravity(controller, chain, 0, -20, 0), 1);
  // Gravity the rest pose already shows does nothing.
  for (int i = 0; i < 10; ++i) Frame(kRoot);
  EXPECT_NEAR(Position("b2").x, 0.0f, 1e-4f);
  // With the root turned a quarter, the chain points along +x and sags.
  const float quarter[4] = {0, 0, std::sqrt(0.5f), std::sqrt(0.5f)};
  float straight = 0;
  for (int i = 0; i < 30; ++i) {
    PreUpdateDynamicBoneController(controller);
    SetBoneLocalRotation(tree, "root", quarter, 0);
    BoneLocalToGlobal(tree);
    float tip[3] = {0, 0, 0};
    GetBoneGlobalTranslation(tree, "b2", tip);
    straight = tip[1];
    UpdateDynamicBoneController(controller, 1.0 / 60.0);
  }
  EXPECT_LT(Position("b2").y, straight - 0.1f);
}

TEST_F(DynamicBoneMotionTest, ALinkedSphereKeepsParticlesOut) {
  const unsigned int chain = HangChain();
  ASSERT_EQ(SetDynamicBoneRadius(controller, chain, "b2", 0.1f), 1);
  ASSERT_EQ(RefreshDynamicBoneController(controller), 1);
  const unsigned int sphere = CreateCollider(controller, "root", 0, 0);
  ASSERT_EQ(SetColliderCenter(controller, sphere, 0.3f, -2.0f, 0), 1);
  ASSERT_EQ(SetColliderRadius0(controller, sphere, 0.5f), 1);
  const glm::vec3 centre{0.3f, 0.0f, 0.0f};
  for (int i = 0; i < 5; ++i) Frame(kRoot);
  EXPECT_LT(glm::length(Position("b2") - centre), 0.35f);  // not linked: the tip stays inside
  ASSERT_EQ(AddDynamicBoneCollider(controller, chain, sphere), 1);
  for (int i = 0; i < 30; ++i) Frame(kRoot);
  EXPECT_GT(glm::length(Position("b2") - centre), 0.55f);
}

TEST_F(DynamicBoneMotionTest, AnExclusionActsAfterTheNextRefresh) {
  const unsigned int chain = HangChain();
  ASSERT_EQ(AddDynamicBoneExclusion(controller, chain, "b2"), 1);
  EXPECT_EQ(Chain(chain).m_Particles.size(), 3u);
  EXPECT_FALSE(Controller().GetParticle("b2").expired());
  ASSERT_EQ(RefreshDynamicBoneController(controller), 1);
  EXPECT_EQ(Chain(chain).m_Particles.size(), 2u);
  EXPECT_TRUE(Controller().GetParticle("b2").expired());
  // The root's own name is never cut.
  ASSERT_EQ(AddDynamicBoneExclusion(controller, chain, "b0"), 1);
  ASSERT_EQ(RefreshDynamicBoneController(controller), 1);
  EXPECT_EQ(Chain(chain).m_Particles.size(), 2u);
}

// The root turns a quarter about z in one frame; the rest pose then points the chain along +x.
struct TurnCase {
  const char* name;
  int mode;
  float maxRotateSpeed;  // radians a second
  bool rigid;            // the chain takes up the whole turn at once
};

class DynamicBoneTurnTest : public DynamicBoneMotionTest, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(DynamicBoneTurnTest, TheRotateLimitCarriesTheExcessTurnRigidly) {
  const TurnCase& c = GetParam();
  SCOPED_TRACE(c.name);
  const unsigned int chain = HangChain();
  ASSERT_EQ(SetDynamicBoneRootRotateSpeedLimitMode(controller, chain, 5), 1);
  ASSERT_EQ(SetDynamicBoneRootRotateSpeedLimitMode(controller, chain, c.mode), 1);  // 0 turns it off again
  ASSERT_EQ(SetDynamicBoneMaxRotateSpeed(controller, chain, c.maxRotateSpeed), 1);
  Frame(kRoot);
  const float quarter[4] = {0, 0, std::sqrt(0.5f), std::sqrt(0.5f)};
  ASSERT_EQ(PreUpdateDynamicBoneController(controller), 1);
  ASSERT_EQ(SetBoneLocalRotation(tree, "root", quarter, 0), 1);
  ASSERT_EQ(BoneLocalToGlobal(tree), 1);
  ASSERT_EQ(UpdateDynamicBoneController(controller, 1.0 / 60.0), 1);
  const glm::vec3 tip = Position("b2") - Position("root");
  if (c.rigid) {
    EXPECT_NEAR(tip.x, 2.0f, 1e-3f);
    EXPECT_NEAR(tip.y, 0.0f, 1e-3f);
  } else {
    EXPECT_LT(tip.x, 1.0f);  // left behind, swinging after the root
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, DynamicBoneTurnTest,
                         ::testing::Values(TurnCase{"off", 0, 0.0f, false},
                                           TurnCase{"on, no turn allowed", 5, 0.0f, true},
                                           TurnCase{"on, turn within the limit", 5, 1000.0f, false}));

}  // namespace

// The spring constraint's solve and its segment collision.
#include <memory>

#include <gtest/gtest.h>

#include "tests/animator/dynamic_bone/dynamic_bone_test_support.h"
#include "tests/core/log_capture.h"

namespace {

using namespace animator;
using kelo::test::MakeTree;

// Keeps the tree alive next to the controller, and holds both particles directly so that tests can
// move them and read them back.
struct Rig {
  std::shared_ptr<NodeTrees> tree;
  std::shared_ptr<DynamicBoneController> controller;
  std::shared_ptr<DynamicParticle> a, b;
};

// Bones a and b hung from r at the given offsets, each chain one particle long; the particles
// are then placed at pa and pb.
Rig TwoParticles(glm::vec3 boneA, glm::vec3 boneB, glm::vec3 pa, glm::vec3 pb) {
  Rig rig;
  rig.tree = MakeTree({{"a", "", boneA}, {"b", "", boneB}});
  rig.controller = std::make_shared<DynamicBoneController>(rig.tree);
  rig.controller->AddDynamicBone(std::make_shared<DynamicBone>("a"));
  rig.controller->AddDynamicBone(std::make_shared<DynamicBone>("b"));
  // The particles exist from here on; before it, GetParticle would give an expired pointer.
  rig.controller->Refresh(true);
  rig.a = rig.controller->GetParticle("a").lock();
  rig.b = rig.controller->GetParticle("b").lock();
  // Moves the particles but not the bones. The spring takes its rest length from the bones and its
  // current length from the particles, so the two can differ.
  rig.a->m_Position = pa;
  rig.b->m_Position = pb;
  return rig;
}

TEST(DynamicBoneConstraint, SpringSolveTable) {
  // With a rest length of 1 and a distance of 2, elasticity 0.5 brings the ends 0.6 closer, to
  // 1.4. At the clamped elasticity of 1 they come 1.2 closer and pass the rest length, to 0.8.
  // Bones at one point give no rest length, and the spring then does nothing.
  struct Case {
    const char* what;
    float elasticity;
    glm::vec3 boneB;
    glm::vec3 pb;
    float apart;
  } cases[] = {
      {"pulled together", 0.5f, {1, 0, 0}, {2, 0, 0}, 1.4f},
      {"at rest", 0.5f, {1, 0, 0}, {1, 0, 0}, 1.0f},
      {"bones coincide", 0.5f, {0, 0, 0}, {2, 0, 0}, 2.0f},
      {"elasticity clamped to 1", 5.0f, {1, 0, 0}, {2, 0, 0}, 0.8f},
      {"elasticity 0 disables", 0.0f, {1, 0, 0}, {2, 0, 0}, 2.0f},
  };
  for (const Case& c : cases) {
    Rig rig = TwoParticles({0, 0, 0}, c.boneB, {0, 0, 0}, c.pb);
    auto spring = std::make_shared<DynamicBoneConstraintSpring>("a", "b", c.elasticity);
    // The spring knows its ends by name and finds the particles through the controller, so it must
    // be added first.
    rig.controller->AddConstraint(spring);
    spring->SolverConstraint();
    EXPECT_NEAR(glm::distance(rig.a->m_Position, rig.b->m_Position), c.apart, 1e-5f) << c.what;
    // Both ends move by the same amount in opposite directions, so the sum of their x stays what
    // it was.
    EXPECT_NEAR(rig.a->m_Position.x + rig.b->m_Position.x, c.pb.x, 1e-5f) << c.what;  // moved equally
  }
  // Particles that coincide stay finite.
  Rig rig = TwoParticles({0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {0, 0, 0});
  auto spring = std::make_shared<DynamicBoneConstraintSpring>("a", "b", 1.0f);
  rig.controller->AddConstraint(spring);
  // Two particles at one point give no direction to push along; dividing by their distance would
  // yield NaN.
  spring->SolverConstraint();
  EXPECT_EQ(rig.a->m_Position, glm::vec3(0));
  EXPECT_EQ(rig.b->m_Position, glm::vec3(0));
}

TEST(DynamicBoneConstraint, SegmentCollision) {
  Rig rig = TwoParticles({-1, 0.2f, 0}, {1, 0.2f, 0}, {-1, 0.2f, 0}, {1, 0.2f, 0});
  auto sphere = std::make_shared<DynamicBoneColliderSphere>("a", 0);
  // Bone a stands at (-1, 0.2, 0), and adding (1, -0.2, 0) gives the origin.
  sphere->m_Center = glm::vec3(1, -0.2f, 0);  // the origin, in bone a's space
  auto plane = std::make_shared<DynamicBoneColliderPlane>("a", 1);
  rig.controller->AddCollider(sphere);
  rig.controller->AddCollider(plane);
  // A time of 0 takes no simulation step but still places the colliders, which the calls below
  // depend on.
  rig.controller->Update(0);
  auto spring = std::make_shared<DynamicBoneConstraintSpring>("a", "b", 0.5f);
  rig.controller->AddConstraint(spring);
  spring->AddCollider(plane->uid);
  spring->isCollider = true;
  spring->colliderRadius = 0.1f;
  EXPECT_FALSE(spring->Collide());  // a plane never pushes a segment
  // Set by hand to show that a zero colliderRadius returns before the flag is touched.
  spring->isInCollide = true;
  spring->colliderRadius = 0;
  EXPECT_FALSE(spring->Collide());
  EXPECT_TRUE(spring->isInCollide);  // left as it was
  spring->colliderRadius = 0.1f;
  spring->AddCollider(sphere->uid);
  spring->AddCollider(999);  // no such collider: skipped
  // The segment at height 0.2 crosses over the sphere's centre and is lifted to 0.5 + 0.1 = 0.6 at
  // both ends.
  EXPECT_TRUE(spring->Collide());
  EXPECT_NEAR(rig.a->m_Position.y, 0.6f, 1e-5f);
  EXPECT_NEAR(rig.b->m_Position.y, 0.6f, 1e-5f);
  EXPECT_TRUE(rig.a->m_isCollide);
  kelo::test::LogCapture log;
  EXPECT_FALSE(spring->AddCollider(sphere->uid));
  EXPECT_TRUE(log.Has("DYNAMICBONE --- (AddCollider_Constraint) " + std::to_string(sphere->uid) + " is already exist"));
}

TEST(DynamicBoneConstraint, CheckSameIgnoresOrder) {
  // No controller is needed, as the comparison uses the two names; a-b equals b-a, while a-c
  // differs in one end.
  DynamicBoneConstraintSpring ab("a", "b", 1), ba("b", "a", 1), ac("a", "c", 1);
  EXPECT_TRUE(ab.CheckSame(ba));
  EXPECT_TRUE(ab.CheckSame(&ba));
  EXPECT_FALSE(ab.CheckSame(ac));
  nlohmann::json dump = ab.PrintSelf(DetailLevel::None);
  EXPECT_EQ(dump["DynamicBoneConstraintBase"]["pA"], "a");
  EXPECT_EQ(dump["m_Elasticity"], 1.0f);
}

}  // namespace

// A chain swung past a sphere frame by frame, in the order a host drives it: reset the simulated
// bones, write the animated pose, compute globals, update, compute deltas.
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "tests/animator/dynamic_bone/dynamic_bone_test_support.h"

namespace {

using namespace animator;
using kelo::test::BoneSpec;
using kelo::test::MakeTree;

constexpr int kBones = 5;
constexpr float kParticleRadius = 0.1f;
// At rest the chain hangs at x = 0 with b3 at y = -3, level with this centre. The gap is 0.8 -
// (0.5 + 0.1) = 0.2, so the chain starts clear of the sphere and has to be swung into it.
const glm::vec3 kSphereCentre(0.8f, -3, 0);
constexpr float kSphereRadius = 0.5f;

struct Scene {
  std::shared_ptr<NodeTrees> tree;
  std::shared_ptr<DynamicBoneController> controller;
  std::shared_ptr<DynamicBone> chain;
};

Scene MakeScene() {
  Scene s;
  // The collider names this top bone. It sits at the origin and Frame does not move it, so
  // m_Center can be compared directly with particle positions.
  std::vector<BoneSpec> bones{{"world", "", {0, 0, 0}}};
  for (int i = 0; i < kBones; ++i)
    bones.push_back({"b" + std::to_string(i), i == 0 ? "" : "b" + std::to_string(i - 1), {0, i == 0 ? 0 : -1, 0}});
  s.tree = MakeTree(bones);
  s.controller = std::make_shared<DynamicBoneController>(s.tree);
  s.chain = std::make_shared<DynamicBone>("b0");
  s.chain->SetRadius(kParticleRadius);
  s.chain->SetGravity(glm::vec3(0, -9.8f, 0));
  auto sphere = std::make_shared<DynamicBoneColliderSphere>("world", 0);
  sphere->m_Center = kSphereCentre;
  sphere->SetRadius(kSphereRadius);
  s.chain->AddCollider(s.controller->AddCollider(sphere));
  s.controller->AddDynamicBone(s.chain);
  s.controller->Refresh(true);
  return s;
}

// Root x over the run: out to 1.2 and back in 80 frames, then held.
float RootX(int frame) {
  if (frame >= 80) return 0;
  // Frame 40 gives the sine of a quarter turn, the full 1.2. The cast keeps the division from
  // truncating to 0.
  return 1.2f * std::sin(float(frame) / 80 * 3.14159265f);
}

void Frame(Scene& s, int frame, double dt) {
  s.controller->PreUpdate();
  s.tree->GetNode("b0").lock()->SetLocalTranslate(glm::vec3(RootX(frame), 0, 0));
  // Has to follow the new root translation, or the update would see the globals of the previous
  // pose.
  s.tree->LocalMatToGlobalMat();
  s.controller->Update(dt);
  s.tree->GlobalMatToDeltaMat();
}

std::vector<glm::vec3> Positions(Scene& s) {
  std::vector<glm::vec3> out;
  for (auto& p : s.chain->m_Particles) out.push_back(p->m_Position);
  return out;
}

// Looks at the delta matrices as well as the globals, so a NaN that shows up in just one of them
// is still found.
bool TreeFinite(NodeTrees& tree) {
  for (auto& [name, node] : tree.nodes) {
    const glm::mat4 m = node->GetGlobalMat();
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 4; ++r)
        if (!std::isfinite(m[c][r]) || !std::isfinite(node->deltaMat[c][r])) return false;
  }
  return true;
}

TEST(DynamicBoneSimulation, ChainSwingsPastSphereWithoutEnteringIt) {
  Scene s = MakeScene();
  ASSERT_EQ(s.chain->m_Particles.size(), size_t(kBones));
  float deepest = 1e9f;
  bool touched = false;
  for (int frame = 0; frame < 120; ++frame) {
    Frame(s, frame, 1.0 / 60);
    for (size_t i = 1; i < s.chain->m_Particles.size(); ++i) {
      const float d = glm::distance(s.chain->m_Particles[i]->m_Position, kSphereCentre);
      // Negative means overlap: a distance of 0.58 against the contact distance 0.6 gives -0.02.
      // The minimum runs over all frames, so one bad frame is enough to fail.
      deepest = std::min(deepest, d - (kSphereRadius + kParticleRadius));
      touched = touched || s.chain->m_Particles[i]->m_isCollide;
    }
  }
  // Without this, the depth check below would also pass for a chain that stayed away from the
  // sphere.
  EXPECT_TRUE(touched) << "the swing should reach the sphere";
  EXPECT_GT(deepest, -1e-4f);
  for (int i = 1; i < kBones; ++i) {
    const glm::vec3 a = kelo::test::BonePosition(*s.tree, "b" + std::to_string(i - 1));
    const glm::vec3 b = kelo::test::BonePosition(*s.tree, "b" + std::to_string(i));
    // Measured on the tree's bones, not on the particles, after the root has been held for 40
    // frames.
    EXPECT_NEAR(glm::distance(a, b), 1.0f, 1e-4f) << i;
  }
  EXPECT_TRUE(TreeFinite(*s.tree));
}

TEST(DynamicBoneSimulation, TwoRunsAreBitIdentical) {
  Scene first = MakeScene();
  Scene second = MakeScene();
  for (int frame = 0; frame < 120; ++frame) {
    // The two scenes are stepped in turn, so state leaking from one into the other would show up
    // as a difference.
    Frame(first, frame, 1.0 / 60);
    Frame(second, frame, 1.0 / 60);
  }
  const std::vector<glm::vec3> a = Positions(first), b = Positions(second);
  ASSERT_EQ(a.size(), b.size());
  // Compares bits, which is stricter than == on floats: 0.0 and -0.0 count as different.
  EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(glm::vec3)), 0);
}

TEST(DynamicBoneSimulation, BadElapsedTimesAndRateZeroLeaveNoNaN) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (float rate : {60.0f, 0.0f}) {
    Scene s = MakeScene();
    s.controller->SetUpdateRate(rate);
    const double times[] = {0, -1, nan, 1e9, 1.0 / 60};
    // Each of the five times comes up 24 times, and a normal step follows the huge one, so damage
    // left behind by a bad value has later frames to spread in.
    for (int frame = 0; frame < 120; ++frame) Frame(s, frame, times[frame % 5]);
    EXPECT_TRUE(TreeFinite(*s.tree)) << rate;
    // One NaN or infinite component makes the sum non-finite, so a single test covers all three.
    for (const glm::vec3& p : Positions(s)) EXPECT_TRUE(std::isfinite(p.x + p.y + p.z)) << rate;
    EXPECT_TRUE(std::isfinite(s.controller->m_Time)) << rate;
  }
}

}  // namespace

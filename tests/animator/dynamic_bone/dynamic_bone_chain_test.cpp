// Building a chain's particles, its settings and links, its root limits and write-back.
#include <cmath>
#include <limits>
#include <memory>

#include <gtest/gtest.h>

#include <glm/gtc/matrix_inverse.hpp>

#include "tests/animator/dynamic_bone/dynamic_bone_test_support.h"
#include "tests/core/log_capture.h"

namespace {

using namespace animator;
using kelo::test::BonePosition;
using kelo::test::MakeTree;

// angleAxis needs a unit axis, hence the normalize. The tilt makes B's own space differ from world
// space, so an end offset left in world space would fail the test.
const glm::quat kTilt = glm::angleAxis(glm::radians(30.0f), glm::normalize(glm::vec3(1, 0, 1)));

// Holds the tree as well as the controller, because the controller does not keep the tree alive by
// itself.
struct Rig {
  std::shared_ptr<NodeTrees> tree;
  std::shared_ptr<DynamicBoneController> controller;
  std::shared_ptr<DynamicBone> chain;
};

// R -> A -> B, B turned and moved off the straight line.
Rig RAB(float endLength) {
  Rig rig;
  // Offsets are relative to the parent: A stands at (0, 1, 0) and B at (0.5, 2, 0) in the world.
  rig.tree = MakeTree({{"R", "", {0, 0, 0}}, {"A", "R", {0, 1, 0}}, {"B", "A", {0.5f, 1, 0}, kTilt}});
  rig.controller = std::make_shared<DynamicBoneController>(rig.tree);
  rig.chain = std::make_shared<DynamicBone>("R");
  rig.chain->SetEndLength(endLength);
  // Adding the chain creates no particles yet. Tests can still change its settings, and
  // Refresh(true) then builds from them.
  rig.controller->AddDynamicBone(rig.chain);
  return rig;
}

TEST(DynamicBoneChain, BuildsEndParticleOneBoneBeyondTheLeaf) {
  Rig rig = RAB(1.0f);
  ASSERT_TRUE(rig.controller->Refresh(true));
  const auto& particles = rig.chain->m_Particles;
  ASSERT_EQ(particles.size(), 4u);
  EXPECT_EQ(particles[0]->m_Transform_nodename, "R");
  EXPECT_EQ(particles[2]->m_Transform_nodename, "B");
  EXPECT_TRUE(particles[3]->isEndLength);
  EXPECT_EQ(particles[3]->m_Transform_nodename, "");
  // Children are stored as positions in m_Particles, not as uids or names.
  EXPECT_EQ(particles[2]->m_ChildrenIndex, std::vector<int32_t>{3});
  const glm::vec3 a = BonePosition(*rig.tree, "A");
  const glm::vec3 b = BonePosition(*rig.tree, "B");
  // With end length 1 the tip lies one more A-to-B step past B: 2 * (0.5, 2, 0) - (0, 1, 0) = (1,
  // 3, 0). The inverse matrix takes that point into B's space, and w = 1 lets the translation
  // count.
  const glm::vec3 expected = glm::vec3(glm::inverse(rig.tree->GetGlobalMat_ByName("B")) * glm::vec4(2.0f * b - a, 1));
  EXPECT_NEAR(glm::distance(particles[3]->m_EndOffset, expected), 0, 1e-5f);
  EXPECT_NEAR(glm::distance(particles[3]->m_Position, 2.0f * b - a), 0, 1e-5f);
  // The chain's total length is the m_BoneLength of the particle at its far end.
  EXPECT_FLOAT_EQ(rig.chain->GetBoneTotalLength(), particles[3]->m_BoneLength);
  EXPECT_FALSE(rig.chain->needReCreateParticles);
}

TEST(DynamicBoneChain, ExclusionsMatchNamesExactly) {
  // The particles counted are R, A, B for 3, R alone for 1, and R with an end particle for 2.
  struct Case {
    const char* exclusion;
    float endLength;
    size_t particles;
  } cases[] = {
      {"a", 0, 3},  // differs in letter case: excludes nothing
      {"A", 0, 1},  // A and everything below it left out
      {"A", 1, 2},  // an end particle in A's place
  };
  for (const Case& c : cases) {
    Rig rig = RAB(c.endLength);
    // Has to come before Refresh, which reads the exclusions while it builds the particles.
    rig.chain->AddExclusion(c.exclusion);
    rig.controller->Refresh(true);
    EXPECT_EQ(rig.chain->m_Particles.size(), c.particles) << c.exclusion << " " << c.endLength;
  }
}

TEST(DynamicBoneChain, PerBoneParametersAndEndValues) {
  Rig rig = RAB(1.0f);
  rig.chain->SetStiffness("B", 0.4f);
  // No bone of this name is in the tree. The value is stored all the same, clamped from 2 to 1.
  rig.chain->SetStiffness("hair_02", 2.0f);
  rig.chain->SetEndStiffness(0.9f);
  rig.controller->Refresh(true);
  EXPECT_FLOAT_EQ(rig.chain->GetStiffness("hair_02"), 1.0f);
  EXPECT_FLOAT_EQ(rig.chain->GetStiffness("A"), 0.1f);
  // Particles 1, 2 and 3 are A, B and the end. A has no value of its own and takes the chain's
  // 0.1, B takes its override, and the end takes the end value.
  EXPECT_FLOAT_EQ(rig.chain->m_Particles[1]->m_Stiffness, 0.1f);
  EXPECT_FLOAT_EQ(rig.chain->m_Particles[2]->m_Stiffness, 0.4f);
  EXPECT_FLOAT_EQ(rig.chain->m_Particles[3]->m_Stiffness, 0.9f);
}

TEST(DynamicBoneChain, SettersClampAndMarkRebuilds) {
  DynamicBone chain("R");
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    // Setter and getter are member pointers, so one loop covers the whole table. Damping-like
    // values are held to 0..1, a radius has a lower bound alone, and NaN becomes 0.
    void (DynamicBone::*set)(float);
    float (DynamicBone::*get)() const;
    float in, out;
  } cases[] = {
      {&DynamicBone::SetDamping, &DynamicBone::GetDamping, 1.7f, 1},
      {&DynamicBone::SetDamping, &DynamicBone::GetDamping, -0.2f, 0},
      {&DynamicBone::SetElasticity, &DynamicBone::GetElasticity, nan, 0},
      {&DynamicBone::SetEndTorqueDamping, &DynamicBone::GetEndTorqueDamping, 3, 1},
      {&DynamicBone::SetRadius, &DynamicBone::GetRadius, -3, 0},
      {&DynamicBone::SetRadius, &DynamicBone::GetRadius, 3, 3},
      {&DynamicBone::SetEndRadius, &DynamicBone::GetEndRadius, nan, 0},
  };
  for (const Case& c : cases) {
    (chain.*c.set)(c.in);
    EXPECT_EQ((chain.*c.get)(), c.out) << c.in;
  }
  // Cleared by hand, as there is no controller whose Refresh would do it. The three calls below
  // repeat the values already set, so they must not ask for a rebuild.
  chain.needReCreateParticles = false;
  chain.SetEndLength(0);
  chain.SetRoot_nodename("R");
  chain.SetEndOffset(glm::vec3(0));
  EXPECT_FALSE(chain.needReCreateParticles);
  chain.SetEndLength(-2);
  EXPECT_TRUE(chain.needReCreateParticles);
  // A negative end length is kept as given, unlike a negative radius.
  EXPECT_EQ(chain.GetEndLength(), -2);
}

TEST(DynamicBoneChain, LinksWarnWhenNothingChanges) {
  DynamicBone chain("R");
  kelo::test::LogCapture log;
  // The chain has no controller here, so a link is just a stored uid and 7 need not name an
  // existing collider.
  EXPECT_TRUE(chain.AddCollider(7));
  EXPECT_FALSE(chain.AddCollider(7));
  EXPECT_TRUE(log.Has("DYNAMICBONE --- (AddCollider) 7 is already exist"));
  EXPECT_TRUE(chain.RemoveCollider(7));
  EXPECT_FALSE(chain.RemoveCollider(7));
  EXPECT_TRUE(log.Has("DYNAMICBONE --- (RemoveCollider) 7 is not exist"));
  EXPECT_FALSE(chain.RemoveExclusion("hair"));
  EXPECT_TRUE(log.Has("DYNAMICBONE --- (RemoveExclusion) hair is not exist"));
  log.Clear();
  // Collider 7 is already gone, and clearing an empty list logs nothing.
  chain.ClearColliders();
  EXPECT_EQ(log.text(), "");
}

TEST(DynamicBoneChain, WithoutControllerEveryOperationLogsAndDoesNothing) {
  DynamicBone chain("R");
  kelo::test::LogCapture log;
  chain.SetupParticles(nullptr);
  chain.DoRootMove(0.1f, true);
  chain.ApplyParticlesToTransforms();
  EXPECT_TRUE(chain.m_Particles.empty());
  for (const char* operation : {"SetupParticles", "DoRootMove", "ApplyParticlesToTransforms"})
    EXPECT_TRUE(log.Has(std::string("DYNAMICBONE --- (") + operation + ") dynamicBoneController is NULL")) << operation;
  nlohmann::json dump = chain.PrintSelf(DetailLevel::None);
  // The two dump forms mark a missing controller differently: the number 0 here, the string "NULL"
  // in the rapidjson form.
  EXPECT_EQ(dump["dynamicBoneController uid"], 0);
  rapidjson::Document doc;
  EXPECT_STREQ(chain.PrintSelf(doc, DetailLevel::None)["dynamicBoneController uid"].GetString(), "NULL");
}

TEST(DynamicBoneChain, RootParticleWithoutItsBoneStaysInPlace) {
  Rig rig = RAB(0);
  rig.controller->Refresh(true);
  auto& root = *rig.chain->m_Particles[0];
  // Far from the bone's place at the origin, so that any write to the particle would show. Equal
  // positions also mean no velocity.
  root.m_Position = glm::vec3(4, 5, 6);
  root.m_PrevPosition = glm::vec3(4, 5, 6);
  rig.tree->DeleteNodes(std::vector<std::string>{"R"});
  ASSERT_TRUE(rig.controller->GetNode("R").expired());
  rig.controller->ResetParticlesPosition();
  EXPECT_EQ(root.m_Position, glm::vec3(4, 5, 6));
  EXPECT_EQ(root.m_PrevPosition, glm::vec3(4, 5, 6));
}

TEST(DynamicBoneChain, DumpKeepsEveryEndParticle) {
  // Two leaves, each with an end particle of the empty name.
  auto tree = MakeTree({{"R", "", {0, 0, 0}}, {"L", "R", {-1, 0, 0}}, {"M", "R", {1, 0, 0}}});
  auto controller = std::make_shared<DynamicBoneController>(tree);
  auto chain = std::make_shared<DynamicBone>("R");
  chain->SetEndLength(0.5f);
  controller->AddDynamicBone(chain);
  controller->Refresh(true);
  // R, L and M plus one end particle for each of the two leaves.
  ASSERT_EQ(chain->m_Particles.size(), 5u);
  auto count = [](auto const& keys) {
    size_t n = 0;
    // rfind with start 0 can match at the front alone, so this is a prefix test; the bool adds 0
    // or 1.
    for (const std::string& key : keys) n += key.rfind("m_Particles[", 0) == 0;
    return n;
  };
  std::vector<std::string> jsonKeys, rapidKeys;
  const nlohmann::json json = chain->PrintSelf(DetailLevel::None);
  for (auto it = json.begin(); it != json.end(); ++it) jsonKeys.push_back(it.key());
  rapidjson::Document doc;
  rapidjson::Value dump = chain->PrintSelf(doc, DetailLevel::None);
  for (auto& member : dump.GetObject()) rapidKeys.push_back(member.name.GetString());
  // A JSON object holds a key once, so two end particles under the same empty name would merge and
  // leave 4. The particle's index after the bracket keeps the keys apart.
  EXPECT_EQ(count(jsonKeys), 5u);
  EXPECT_EQ(count(rapidKeys), 5u);
  EXPECT_EQ(rapidKeys.back(), "m_Particles[]4");
}

TEST(DynamicBoneChain, TranslationLimitCarriesTheExcessRigidly) {
  Rig rig = RAB(0);
  rig.chain->m_RootTranslateSpeedLimitMode = true;
  rig.chain->m_MaxTranslateSpeed = 10;
  rig.controller->Refresh(true);
  std::vector<glm::vec3> before, velocity;
  for (auto& p : rig.chain->m_Particles) {
    before.push_back(p->m_Position);
    // Velocity is not stored; it is the difference between the current and the previous position.
    velocity.push_back(p->m_Position - p->m_PrevPosition);
  }
  const glm::vec3 d(1, 2, 0.5f);
  rig.tree->GetNode("R").lock()->SetLocalTranslate(d);
  // The global matrices do not follow a local change by themselves, and the chain reads the root's
  // global place.
  rig.tree->LocalMatToGlobalMat();
  // The limit allows 10 * 1/30 = 1/3 of a unit in this step, while the root moved |d| = 2.29. The
  // remaining 1.96 is the excess that the particles are carried along.
  rig.chain->DoRootMove(1.0f / 30, true);
  EXPECT_NEAR(glm::length(rig.chain->m_InertMove), 1.0f / 3, 1e-5f);
  // A zero cross product shows that the limited move keeps the direction of d.
  EXPECT_NEAR(glm::length(glm::cross(rig.chain->m_InertMove, d)), 0, 1e-5f);
  const glm::vec3 excess = d - rig.chain->m_InertMove;
  EXPECT_EQ(rig.chain->m_Particles[0]->m_Position, before[0]);
  for (size_t i = 1; i < before.size(); ++i) {
    auto& p = *rig.chain->m_Particles[i];
    EXPECT_NEAR(glm::distance(p.m_Position, before[i] + excess), 0, 1e-5f) << i;
    // Both positions are shifted by the same excess, so the carry adds no velocity.
    EXPECT_NEAR(glm::distance(p.m_Position - p.m_PrevPosition, velocity[i]), 0, 1e-5f) << i;
  }
  // The full displacement is recorded, so what was over the limit is not counted again in the next
  // step.
  EXPECT_EQ(rig.chain->m_Current_Position, d);
}

TEST(DynamicBoneChain, OppositeVectorsTurnHalfwayAboutAPerpendicular) {
  // Each u is perpendicular to its axis. The first axis is z cross u = (-0.2, 1, 0); the second u
  // lies near z, where that product would be short, and its axis is x cross u = (0, -1, 0.3).
  struct Case {
    glm::vec3 u;
    glm::vec3 axis;
  } cases[] = {{{1, 0.2f, 0.1f}, {-0.2f, 1, 0}}, {{0.1f, 0.3f, 1}, {0, -1, 0.3f}}};
  for (const Case& c : cases) {
    const glm::quat q = RotationFromTo(c.u, -c.u);
    const glm::vec3 axis = glm::normalize(c.axis);
    // w is the cosine of half the angle, so 0 means a turn of 180 degrees.
    EXPECT_NEAR(q.w, 0, 1e-6f);
    EXPECT_NEAR(glm::distance(glm::vec3(q.x, q.y, q.z), axis), 0, 1e-6f) << c.u.x;
  }
  // A zero vector has no direction, so the result is the identity; the glm constructor takes w
  // first.
  EXPECT_EQ(RotationFromTo(glm::vec3(0), glm::vec3(1, 0, 0)), glm::quat(1, 0, 0, 0));
}

TEST(DynamicBoneChain, WriteBackAveragesOnlyChildrenWithBones) {
  // P has a simulated child C and an excluded child E that becomes an end particle. At rest the
  // write-back must not turn P.
  auto tree = MakeTree({{"R", "", {0, 0, 0}}, {"P", "R", {0, 1, 0}}, {"C", "P", {1, 0, 0}}, {"E", "P", {0, 0, 1}}});
  auto controller = std::make_shared<DynamicBoneController>(tree);
  auto chain = std::make_shared<DynamicBone>("R");
  chain->SetEndLength(0.5f);
  // With an end length set, the excluded E still yields a particle, but one without a bone to
  // compare it with.
  chain->AddExclusion("E");
  controller->AddDynamicBone(chain);
  controller->Refresh(true);
  const glm::quat before = glm::quat_cast(tree->GetGlobalMat_ByName("P"));
  controller->Update(1.0 / 60);
  const glm::quat after = glm::quat_cast(tree->GetGlobalMat_ByName("P"));
  // q and -q are the same rotation, so the absolute value of the dot product is compared with 1.
  EXPECT_NEAR(std::fabs(glm::dot(before, after)), 1.0f, 1e-6f);
}

}  // namespace

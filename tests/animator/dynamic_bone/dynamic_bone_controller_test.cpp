// The controller's settings, look-ups, membership, fixed-rate step count and modes.
#include <cmath>
#include <limits>
#include <memory>

#include <gtest/gtest.h>

#include "tests/animator/dynamic_bone/dynamic_bone_test_support.h"
#include "tests/core/log_capture.h"

namespace {

using namespace animator;
using kelo::test::MakeStraightChain;
using kelo::test::StepCounter;

TEST(DynamicBoneController, SettersClamp) {
  // The settings work without a tree, so none is given.
  DynamicBoneController controller(nullptr);
  EXPECT_EQ(MAXNUMOFUPDATES_DYNAMICBONE, 8);
  struct Case {
    int32_t in, out;
  } counts[] = {{-5, 0}, {20, 8}, {3, 3}};
  for (const Case& c : counts) {
    controller.SetMaxIterationTime(c.in);
    EXPECT_EQ(controller.GetMaxIterationTime(), c.out) << c.in;
  }
  controller.SetUpdateRate(-1);
  EXPECT_EQ(controller.GetUpdateRate(), 0);
  // Comparisons with NaN are false, so a plain lower bound could let it through; the setter must
  // turn it into 0.
  controller.SetUpdateRate(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(controller.GetUpdateRate(), 0);
  controller.SetUpdateRate(30);
  EXPECT_EQ(controller.GetUpdateRate(), 30);
}

TEST(DynamicBoneController, LookUps) {
  auto tree = MakeStraightChain(2, glm::vec3(0), 1);
  auto controller = std::make_shared<DynamicBoneController>(tree);
  kelo::test::LogCapture log;
  // The unsigned argument selects the look-up by uid. A miss is logged and gives an expired
  // pointer.
  EXPECT_TRUE(controller->GetCollider(5u).expired());
  EXPECT_TRUE(log.Has("DYNAMICBONE --- (GetCollider) 5 is not exist"));
  // Bone b1 is in the tree, but no chain has made a particle for it.
  EXPECT_TRUE(controller->GetParticle("b1").expired());
  auto first = std::make_shared<DynamicBoneColliderSphere>("b1", 0);
  auto second = std::make_shared<DynamicBoneColliderSphere>("b1", 1);
  controller->AddCollider(first);
  controller->AddCollider(second);
  // Two colliders share the bone b1, so the index is what tells them apart.
  EXPECT_EQ(controller->GetCollider("b1", 1).lock(), second);
  EXPECT_FALSE(controller->GetNode("b1").expired());
  log.Clear();
  // The controller holds the tree weakly. Once the tree is gone, look-ups and Refresh fail
  // quietly, without a log line.
  tree.reset();
  EXPECT_TRUE(controller->GetNode("b1").expired());
  EXPECT_TRUE(controller->GetRootNode().expired());
  EXPECT_FALSE(controller->Refresh(true));
  EXPECT_EQ(log.text(), "");
}

TEST(DynamicBoneController, LettingGoOfAMemberClearsItsBackReference) {
  auto tree = MakeStraightChain(3, glm::vec3(0), 1);
  auto chain = std::make_shared<DynamicBone>("b0");
  auto collider = std::make_shared<DynamicBoneColliderSphere>("b1", 0);
  auto spring = std::make_shared<DynamicBoneConstraintSpring>("b1", "b2", 0.5f);
  {
    // A local object, so that its destructor runs at the end of the block while the members are
    // still held outside.
    DynamicBoneController controller(tree);
    EXPECT_EQ(controller.AddDynamicBone(chain), chain->uid);
    controller.AddCollider(collider);
    controller.AddConstraint(spring);
    controller.Refresh(true);
    // The three members are let go in three ways: the collider by uid, the spring by a clear, and
    // the chain by the controller's destructor.
    EXPECT_TRUE(controller.RemoveCollider(collider->uid));
    EXPECT_EQ(collider->dynamicBoneController, nullptr);
    kelo::test::LogCapture log;
    EXPECT_FALSE(controller.RemoveConstraint(12345));
    EXPECT_TRUE(log.Has("DYNAMICBONE --- (RemoveConstraint) 12345 is not exist"));
    controller.ClearConstraints();
    EXPECT_EQ(spring->dynamicBoneController, nullptr);
  }
  // The controller is gone; the chain still held here must not reach it.
  EXPECT_EQ(chain->dynamicBoneController, nullptr);
  kelo::test::LogCapture log;
  const glm::vec3 before = chain->m_Particles[1]->m_Position;
  // The node is valid, so the missing controller is what stops the integration; particle 1 must
  // keep its place.
  chain->Particles_Integration(tree->GetNode("b0").lock(), 1.0f / 60);
  chain->ApplyParticlesToTransforms();
  spring->SolverConstraint();
  EXPECT_FALSE(spring->Collide());
  collider->UpdateCollider();
  EXPECT_TRUE(log.Has("DYNAMICBONE --- (Particles_Integration) dynamicBoneController is NULL"));
  EXPECT_TRUE(log.Has("DYNAMICBONE --- (ApplyParticlesToTransforms) dynamicBoneController is NULL"));
  EXPECT_EQ(chain->m_Particles[1]->m_Position, before);
  nlohmann::json dump = chain->PrintSelf(DetailLevel::None);
  EXPECT_EQ(dump["dynamicBoneController uid"], 0);
}

TEST(DynamicBoneController, ClearResetsSettingsAndDetachesMembers) {
  auto tree = MakeStraightChain(2, glm::vec3(0), 1);
  DynamicBoneController controller(tree);
  auto chain = std::make_shared<DynamicBone>("b0");
  controller.AddDynamicBone(chain);
  // Two settings are moved off their defaults, so that Clear has something to restore: 60 for the
  // rate and false for the mode.
  controller.SetUpdateRate(10);
  controller.m_TeleportMode = true;
  controller.Clear();
  EXPECT_EQ(controller.GetUpdateRate(), 60);
  EXPECT_FALSE(controller.m_TeleportMode);
  EXPECT_TRUE(controller.m_DynamicBones.empty());
  EXPECT_EQ(chain->dynamicBoneController, nullptr);
}

// Steps taken by each update of the sequence, counted by a constraint's solves.
std::vector<int> Steps(DynamicBoneController& controller, std::vector<double> const& updates) {
  // Takes part as an ordinary constraint. The solver runs it once in a step, so the growth of its
  // count over one Update is the number of steps taken.
  auto counter = std::make_shared<StepCounter>();
  controller.AddConstraint(counter);
  std::vector<int> steps;
  for (double dt : updates) {
    const int before = counter->steps;
    controller.Update(dt);
    steps.push_back(counter->steps - before);
  }
  // Removed again, so that the controller is left as it was and a later call starts with a counter
  // of its own.
  controller.RemoveConstraint(counter->uid);
  return steps;
}

TEST(DynamicBoneController, StepTableAtSixtyHertz) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // One step at 60 Hz uses 1/60 = 0.0167 s. The first 0.01 s is too little, the second makes 0.02,
  // which pays for one step and leaves 0.0033. Half a second would be 30 steps; the bound allows
  // 8, and the rest of the time is thrown away, not carried over. A bound of 0 still permits one
  // step, while a rate of 0 permits none.
  struct Case {
    const char* what;
    float rate;
    int32_t bound;
    std::vector<double> updates;
    std::vector<int> steps;
    float timeLeft;  // m_Time after the last update; NaN: not checked
  } cases[] = {
      {"one step", 60, 8, {1.0 / 60}, {1}, nan},
      {"two steps", 60, 8, {1.0 / 30}, {2}, nan},
      {"none then one", 60, 8, {0.01, 0.01}, {0, 1}, 0.02f - 1.0f / 60},
      {"bounded, rest dropped", 60, 8, {0.5}, {8}, 0},
      {"bound 3", 60, 3, {10.0 / 60}, {3}, 0},
      {"bound 0 still one", 60, 0, {0.5}, {1}, 0},
      {"rate 0 takes none", 0, 8, {1.0, 0.5}, {0, 0}, 0},
      {"bad times count as 0", 60, 8, {-1.0, double(nan), double(inf), 1.0 / 60}, {0, 0, 0, 1}, nan},
  };
  for (const Case& c : cases) {
    auto tree = MakeStraightChain(2, glm::vec3(0), 1);
    DynamicBoneController controller(tree);
    controller.SetUpdateRate(c.rate);
    controller.SetMaxIterationTime(c.bound);
    EXPECT_EQ(Steps(controller, c.updates), c.steps) << c.what;
    // NaN is unequal even to itself, so the "not checked" mark has to be found with isnan.
    if (!std::isnan(c.timeLeft)) {
      EXPECT_NEAR(controller.m_Time, c.timeLeft, 1e-6f) << c.what;
    }
    // The time accumulates, so a single NaN let into it would stay there and stop all later steps.
    EXPECT_FALSE(std::isnan(controller.m_Time)) << c.what;
  }
}

TEST(DynamicBoneController, TeleportFollowsTheRootWithoutIntegrating) {
  auto tree = MakeStraightChain(3, glm::vec3(0), 1);
  DynamicBoneController controller(tree);
  auto chain = std::make_shared<DynamicBone>("b0");
  chain->SetGravity(glm::vec3(0, -9.8f, 0));
  // With stiffness and elasticity at 0 nothing pulls the chain back to its shape, so an
  // integration step would show at once as a fall under gravity.
  chain->SetStiffness(0);
  chain->SetElasticity(0);
  controller.AddDynamicBone(chain);
  controller.Refresh(true);
  controller.m_TeleportMode = true;
  auto sphere = std::make_shared<DynamicBoneColliderSphere>("b0", 0);
  controller.AddCollider(sphere);
  const glm::vec3 tip = chain->m_Particles[2]->m_Position;
  tree->GetNode("b0").lock()->SetLocalTranslate(glm::vec3(2, 0, 0));
  tree->LocalMatToGlobalMat();
  // Two updates with time enough for two steps each, yet the solver does not run at all in this
  // mode.
  EXPECT_EQ(Steps(controller, {1.0 / 30, 1.0 / 30}), (std::vector<int>{0, 0}));
  // Carried along by the root's whole displacement, with no gravity or velocity added.
  EXPECT_NEAR(glm::distance(chain->m_Particles[2]->m_Position, tip + glm::vec3(2, 0, 0)), 0, 1e-5f);
  // Colliders still follow their bones while the simulation is skipped.
  EXPECT_EQ(sphere->sphereP, glm::vec3(2, 0, 0));
}

TEST(DynamicBoneController, SpecialStiffnessSwitchesPerLabel) {
  auto tree = MakeStraightChain(4, glm::vec3(0), 1);
  DynamicBoneController controller(tree);
  auto chain = std::make_shared<DynamicBone>("b0");
  chain->SetStiffness(0.2f);
  chain->SetTorqueDamping(0.3f);
  controller.AddDynamicBone(chain);
  EXPECT_FALSE(controller.AddSpecialBoneData("b1", "skirt"));  // no particle before a refresh
  // Labels attach to particles, so they can be added from here on.
  controller.Refresh(true);
  ASSERT_TRUE(controller.AddSpecialBoneData("b1", "skirt"));
  ASSERT_TRUE(controller.AddSpecialBoneData("b2", "hair"));
  // Looks the particle up anew on each call, so no pointer is carried across the Refresh below.
  auto particle = [&](const char* name) { return controller.GetParticle(name).lock(); };
  // Enabling a label sets stiffness 1 and torque damping 0 on its bones; b2 has another label and
  // keeps the chain's 0.2.
  controller.SpecialBoneDataEnable("skirt");
  EXPECT_EQ(particle("b1")->m_Stiffness, 1.0f);
  EXPECT_EQ(particle("b1")->m_TorqueDamping, 0.0f);
  EXPECT_EQ(particle("b2")->m_Stiffness, 0.2f);
  controller.SpecialBoneDataEnable("hair");
  EXPECT_EQ(particle("b2")->m_Stiffness, 1.0f);
  // Puts back the chain's own values, 0.2 and 0.3, under both labels.
  controller.SpecialBoneDataDisableAll();
  EXPECT_EQ(particle("b1")->m_Stiffness, 0.2f);
  EXPECT_EQ(particle("b2")->m_TorqueDamping, 0.3f);
  controller.SpecialBoneDataEnable("skirt");
  controller.Refresh(false);  // the chain's own values again
  EXPECT_EQ(particle("b1")->m_Stiffness, 0.2f);
  kelo::test::LogCapture log;
  // b3 is a bone of the chain but was given no label, so there is nothing to remove.
  EXPECT_FALSE(controller.RemoveSpecialBoneData("b3"));
  EXPECT_TRUE(log.Has("DYNAMICBONE --- (RemoveSpecialBoneData) b3 is not exist"));
}

TEST(DynamicBoneController, DumpListsEveryMember) {
  auto tree = MakeStraightChain(2, glm::vec3(0), 1);
  DynamicBoneController controller(tree);
  auto chain = std::make_shared<DynamicBone>("b0");
  controller.AddDynamicBone(chain);
  controller.Refresh(true);
  controller.AddSpecialBoneData("b1", "hair");
  nlohmann::json dump = controller.PrintSelf(DetailLevel::None);
  EXPECT_EQ(dump["nodeTrees uid"], tree->uid);
  EXPECT_TRUE(dump.contains("m_DynamicBones[" + std::to_string(chain->uid) + "]"));
  // The map goes from a bone's name to the uid of its particle; particle 1 belongs to b1.
  EXPECT_EQ(dump["m_NodeParticleMap[b1]"], chain->m_Particles[1]->uid);
  EXPECT_EQ(dump["m_BoneTypes[b1]"]["type"], "hair");
  // Plain settings such as this one are left out at DetailLevel::None.
  EXPECT_FALSE(dump.contains("m_MaxIterationTime"));
  rapidjson::Document doc;
  rapidjson::Value value = controller.PrintSelf(doc, DetailLevel::None);
  // rapidjson keeps members in the order they were added, so this also fixes Base as the first
  // one.
  EXPECT_STREQ(value.MemberBegin()->name.GetString(), "Base");
  tree.reset();
  // A dump has to work after the tree is gone; it then writes the string "NULL" in place of a uid.
  EXPECT_STREQ(controller.PrintSelf(doc, DetailLevel::None)["nodeTrees uid"].GetString(), "NULL");
}

}  // namespace

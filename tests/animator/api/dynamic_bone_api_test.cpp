/*
 * Exercises the dynamic-bone functions against a controller over the fixture's hanging chain, then
 * reads the controller's own objects to see what was really stored. Chains, colliders and
 * constraints are all looked up inside one controller, so each call names the controller first and
 * the item second. Setters return 1 when they store a value, possibly clamped, and 0 when the
 * handle is unknown or the value is not finite, in which case the old value stays. Settings on a
 * chain reach its particles only at the next refresh, which is why some tests refresh between
 * setting and reading.
 */
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "animator/dynamic_bone/dynamic_bone_collider.h"
#include "animator/dynamic_bone/dynamic_bone_constraint.h"
#include "tests/animator/api/dynamic_bone_api_fixture.h"
#include "tests/animator/dynamic_bone/dynamic_bone_test_support.h"
#include "tests/core/log_capture.h"

namespace {

using kelo::test::DynamicBoneApiTest;
using kelo::test::LogCapture;
using kelo::test::StepCounter;

// NaN compares false with everything, so it slips through a plain range check; infinity would be
// clamped like a large number. Setters are expected to refuse both.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Builds the expected log line; for example, SetDynamicBoneDamping, "DynamicBone uid" and 5 give
// "DYNAMICBONE --- (SetDynamicBoneDamping) can not find DynamicBone uid=5".
std::string Missing(const char* function, const char* what, unsigned int uid) {
  return "DYNAMICBONE --- (" + std::string(function) + ") can not find " + what + "=" + std::to_string(uid);
}

TEST(DynamicBoneApi, EveryFunctionRefusesAnUnknownController) {
  LogCapture log;
  // The calls are stored as functions and run one by one in the loop, so a failure is reported
  // beside the call that caused it. The other arguments are ordinary ones, apart from collider
  // type 7, which is there to show which check comes first.
  const struct {
    const char* name;
    std::function<int()> call;
  } calls[] = {
      {"DeleteDynamicBoneController", [] { return DeleteDynamicBoneController(0); }},
      {"PrintDynamicBoneController", [] { return PrintDynamicBoneController(0, 1); }},
      {"PreUpdateDynamicBoneController", [] { return PreUpdateDynamicBoneController(0); }},
      {"UpdateDynamicBoneController", [] { return UpdateDynamicBoneController(0, 0.1); }},
      {"RefreshDynamicBoneController", [] { return RefreshDynamicBoneController(0); }},
      {"ResetParticlesPositionDynamicBoneController", [] { return ResetParticlesPositionDynamicBoneController(0); }},
      {"SpecialBoneDataEnableDynamicBoneController", [] { return SpecialBoneDataEnableDynamicBoneController(0, "a"); }},
      {"SpecialBoneDataDisableDynamicBoneController", [] { return SpecialBoneDataDisableDynamicBoneController(0, "a"); }},
      {"SpecialBoneDataDisableAllDynamicBoneController", [] { return SpecialBoneDataDisableAllDynamicBoneController(0); }},
      {"SetUpdateRateDynamicBoneController", [] { return SetUpdateRateDynamicBoneController(0, 30); }},
      {"SetMaxIterationTimeDynamicBoneController", [] { return SetMaxIterationTimeDynamicBoneController(0, 2); }},
      {"SetTeleportModeDynamicBoneController", [] { return SetTeleportModeDynamicBoneController(0, 1); }},
      {"SetRootTranslateSpeedLimitMode", [] { return SetRootTranslateSpeedLimitMode(0, 1); }},
      {"SetRootRotateSpeedLimitMode", [] { return SetRootRotateSpeedLimitMode(0, 1); }},
      {"CreateDynamicBone", [] { return static_cast<int>(CreateDynamicBone(0, "b0")); }},
      {"DeleteDynamicBone", [] { return DeleteDynamicBone(0, 1); }},
      {"SetDynamicBoneMaxTranslateSpeed", [] { return SetDynamicBoneMaxTranslateSpeed(0, 1, 1); }},
      {"SetDynamicBoneDamping", [] { return SetDynamicBoneDamping(0, 1, "b1", 0.5f); }},
      {"SetDynamicBoneEndLength", [] { return SetDynamicBoneEndLength(0, 1, 0.5f); }},
      {"SetDynamicBoneGravity", [] { return SetDynamicBoneGravity(0, 1, 0, -1, 0); }},
      {"CreateCollider", [] { return static_cast<int>(CreateCollider(0, "b0", 0, 7)); }},
      {"DeleteCollider", [] { return DeleteCollider(0, 1); }},
      {"SetColliderLength", [] { return SetColliderLength(0, 1, 1); }},
      {"AddDynamicBoneCollider", [] { return AddDynamicBoneCollider(0, 1, 1); }},
      {"RemoveDynamicBoneExclusion", [] { return RemoveDynamicBoneExclusion(0, 1, "b1"); }},
      {"CreateConstraint", [] { return static_cast<int>(CreateConstraint(0, "b1", "b2", 0.5f)); }},
      {"SetConstraintIsCollider", [] { return SetConstraintIsCollider(0, 1, 1); }},
      {"RemoveConstraintCollider", [] { return RemoveConstraintCollider(0, 1, 1); }},
  };
  for (auto const& call : calls) {
    EXPECT_EQ(call.call(), 0) << call.name;
    EXPECT_TRUE(log.Has(Missing(call.name, "DynamicBoneController uid", 0))) << call.name;
  }
  // The controller is looked up before the collider kind.
  EXPECT_FALSE(log.Has("_type=7"));
  // Creation looks for a tree rather than a controller, so its line names a bone uid.
  EXPECT_EQ(CreateDynamicBoneController(0), 0u);
  EXPECT_TRUE(log.Has(Missing("CreateDynamicBoneController", "bone uid", 0)));
}

TEST_F(DynamicBoneApiTest, ControllersAreIndependentAndDeletedOnce) {
  LogCapture log;
  // Both controllers sit on the same tree, so any setting leaking from one to the other would
  // show.
  const unsigned int other = CreateDynamicBoneController(tree);
  ASSERT_NE(other, 0u);
  EXPECT_NE(other, controller);
  EXPECT_EQ(SetUpdateRateDynamicBoneController(other, 30), 1);
  // The fixture's controller still has the default rate of 60 after the other was set to 30.
  EXPECT_EQ(Controller().m_UpdateRate, 60.0f);
  EXPECT_EQ(DeleteDynamicBoneController(other), 1);
  EXPECT_EQ(DeleteDynamicBoneController(other), 0);
  EXPECT_TRUE(log.Has(Missing("DeleteDynamicBoneController", "DynamicBoneController uid", other)));

  // An empty controller does all its per-frame work.
  EXPECT_EQ(PreUpdateDynamicBoneController(controller), 1);
  EXPECT_EQ(UpdateDynamicBoneController(controller, 0.1), 1);
  EXPECT_EQ(RefreshDynamicBoneController(controller), 1);
  EXPECT_EQ(ResetParticlesPositionDynamicBoneController(controller), 1);
  EXPECT_EQ(PrintDynamicBoneController(controller, 1), 1);
  EXPECT_TRUE(log.Has("------------- PrintDynamicBoneController Start(R) -------------\n\n{\"DynamicBoneController\":{"));
  EXPECT_TRUE(log.Has("------------- PrintDynamicBoneController End -------------"));
}

TEST_F(DynamicBoneApiTest, TheTreeIsHeldWeakly) {
  HangChain();
  ASSERT_EQ(DeleteBone(tree), 1);
  // Refreshing needs the tree and reports its loss, while the two per-frame calls still return 1.
  // A host may therefore keep running frames after deleting the tree.
  EXPECT_EQ(RefreshDynamicBoneController(controller), 0);
  EXPECT_EQ(PreUpdateDynamicBoneController(controller), 1);
  EXPECT_EQ(UpdateDynamicBoneController(controller, 0.1), 1);
}

TEST_F(DynamicBoneApiTest, StepsAtTheUpdateRateUpToTheBound) {
  // Added as a constraint, the counter is run along with the simulation steps, which makes the
  // number of steps visible without hanging a chain.
  auto counter = std::make_shared<StepCounter>();
  Controller().AddConstraint(counter);
  // The rows build on each other, as unused time is carried on. At 60 steps a second a step is
  // about 0.0167 s: 0.01 is too short and is kept, the next 0.01 makes 0.02, which is one step
  // with about 0.0033 left. Then 0.5 would be 30 steps, but the bound of 8 stops it and drops the
  // remainder. Negative and NaN times count as no time.
  const struct {
    double elapsed;
    int steps;
    float timeLeft;
  } table[] = {
      {1.0 / 60.0, 1, 0.0f},
      {0.01, 0, 0.01f},
      {0.01, 1, 0.02f - 1.0f / 60.0f},
      {0.5, 8, 0.0f},
      {-1.0, 0, 0.0f},
      {std::numeric_limits<double>::quiet_NaN(), 0, 0.0f},
  };
  for (auto const& row : table) {
    // Only the count starts afresh for each row; the controller's leftover time must not be reset.
    counter->steps = 0;
    ASSERT_EQ(UpdateDynamicBoneController(controller, row.elapsed), 1);
    EXPECT_EQ(counter->steps, row.steps) << row.elapsed;
    EXPECT_NEAR(Controller().m_Time, row.timeLeft, 1e-6f) << row.elapsed;
  }

  // The bound is held between 0 and 8, so 100 becomes 8 and -3 becomes 0.
  EXPECT_EQ(SetMaxIterationTimeDynamicBoneController(controller, 100), 1);
  EXPECT_EQ(Controller().m_MaxIterationTime, 8);
  EXPECT_EQ(SetMaxIterationTimeDynamicBoneController(controller, -3), 1);
  EXPECT_EQ(Controller().m_MaxIterationTime, 0);
  // 0.1 s is worth about six steps at 60 a second.
  counter->steps = 0;
  UpdateDynamicBoneController(controller, 0.1);
  EXPECT_EQ(counter->steps, 1);  // a bound of 0 still runs one step, and drops the rest
  EXPECT_EQ(Controller().m_Time, 0.0f);

  // A negative rate is stored as 0, and at rate 0 even a whole second runs no step.
  EXPECT_EQ(SetUpdateRateDynamicBoneController(controller, -1), 1);
  EXPECT_EQ(Controller().m_UpdateRate, 0.0f);
  counter->steps = 0;
  UpdateDynamicBoneController(controller, 1.0);
  EXPECT_EQ(counter->steps, 0);

  // The bound is still 0 from above and would allow a single step; 8 leaves room for the two that
  // 1/60 s makes at 120 a second.
  EXPECT_EQ(SetMaxIterationTimeDynamicBoneController(controller, 8), 1);
  EXPECT_EQ(SetUpdateRateDynamicBoneController(controller, 120), 1);
  UpdateDynamicBoneController(controller, 1.0 / 60.0);
  EXPECT_EQ(counter->steps, 2);
  // With teleport mode on, a whole second adds no step, so the count stays at 2.
  EXPECT_EQ(SetTeleportModeDynamicBoneController(controller, 2), 1);
  UpdateDynamicBoneController(controller, 1.0);
  EXPECT_EQ(counter->steps, 2);
}

TEST_F(DynamicBoneApiTest, RootSpeedLimitModesReachTheChainsHeldNow) {
  // The third bone is not in the tree, yet its chain gets a handle and takes settings like the
  // others.
  const unsigned int chains[] = {CreateDynamicBone(controller, "b0"), CreateDynamicBone(controller, "b1"),
                                 CreateDynamicBone(controller, "nope")};
  // Any of these flags is on when not zero: 3 here and 5 below both read back as true.
  EXPECT_EQ(SetRootTranslateSpeedLimitMode(controller, 3), 1);
  EXPECT_EQ(SetRootRotateSpeedLimitMode(controller, 1), 1);
  for (const unsigned int chain : chains) {
    EXPECT_TRUE(Chain(chain).m_RootTranslateSpeedLimitMode);
    EXPECT_TRUE(Chain(chain).m_RootRotateSpeedLimitMode);
  }
  // The controller-wide call writes to the chains present at that moment and is not remembered, so
  // a chain made afterwards starts with its limit off and has to be set by itself.
  const unsigned int later = CreateDynamicBone(controller, "b0");
  EXPECT_FALSE(Chain(later).m_RootTranslateSpeedLimitMode);
  EXPECT_EQ(SetDynamicBoneRootTranslateSpeedLimitMode(controller, later, 5), 1);
  EXPECT_TRUE(Chain(later).m_RootTranslateSpeedLimitMode);
  EXPECT_EQ(SetRootRotateSpeedLimitMode(controller, 0), 1);
  EXPECT_FALSE(Chain(chains[0]).m_RootRotateSpeedLimitMode);
}

TEST_F(DynamicBoneApiTest, PerBoneSettersClampAndLeaveTheDefault) {
  const unsigned int chain = HangChain();
  using PerBone = int (*)(unsigned int, unsigned int, const char*, float);
  // Each row pairs a setter with the map it must write and the default it must leave alone, so a
  // setter wired to the wrong field is caught. Factors are held between 0 and 1, as with 1.7
  // stored as 1 and -0.2 as 0; a radius of -3 becomes 0.
  const struct {
    const char* name;
    PerBone set;
    float animator::DynamicBone::*chainDefault;
    animator::BoneFloatMap animator::DynamicBone::*perBone;
    float value;
    float stored;
  } table[] = {
      {"damping", SetDynamicBoneDamping, &animator::DynamicBone::m_Damping_default, &animator::DynamicBone::m_Damping,
       1.7f, 1.0f},
      {"elasticity", SetDynamicBoneElasticity, &animator::DynamicBone::m_Elasticity_default,
       &animator::DynamicBone::m_Elasticity, -0.2f, 0.0f},
      {"stiffness", SetDynamicBoneStiffness, &animator::DynamicBone::m_Stiffness_default,
       &animator::DynamicBone::m_Stiffness, 0.25f, 0.25f},
      {"inert", SetDynamicBoneInert, &animator::DynamicBone::m_Inert_default, &animator::DynamicBone::m_Inert, 2.0f,
       1.0f},
      {"friction", SetDynamicBoneFriction, &animator::DynamicBone::m_Friction_default,
       &animator::DynamicBone::m_Friction, 0.5f, 0.5f},
      {"torque damping", SetDynamicBoneTorqueDamping, &animator::DynamicBone::m_TorqueDamping_default,
       &animator::DynamicBone::m_TorqueDamping, 1.5f, 1.0f},
      {"radius", SetDynamicBoneRadius, &animator::DynamicBone::m_Radius_default, &animator::DynamicBone::m_Radius,
       -3.0f, 0.0f},
  };
  LogCapture log;
  for (auto const& row : table) {
    // Read from the chain in each round, so the check does not depend on what the defaults are.
    const float before = Chain(chain).*row.chainDefault;
    EXPECT_EQ(row.set(controller, chain, "b1", row.value), 1) << row.name;
    // The lookup throws when there is no entry for "b1", so a value filed under another name fails
    // too.
    EXPECT_EQ((Chain(chain).*row.perBone).at("b1"), row.stored) << row.name;
    EXPECT_EQ(Chain(chain).*row.chainDefault, before) << row.name;
    // Not finite: refused, the stored value kept.
    EXPECT_EQ(row.set(controller, chain, "b1", kNaN), 0) << row.name;
    EXPECT_EQ((Chain(chain).*row.perBone).at("b1"), row.stored) << row.name;
    EXPECT_EQ(row.set(controller, chain, nullptr, 0.5f), 0) << row.name;
  }
  EXPECT_EQ(Chain(chain).m_Damping_default, 0.1f);
  EXPECT_TRUE(log.Has("DYNAMICBONE --- (SetDynamicBoneDamping) value is not finite"));

  // The particles keep their copies until the next refresh.
  auto particle = Controller().GetParticle("b1").lock();
  // The controller hands out a weak pointer, so it must be locked and checked before use.
  ASSERT_TRUE(particle);
  EXPECT_EQ(particle->m_Damping, 0.1f);
  ASSERT_EQ(RefreshDynamicBoneController(controller), 1);
  // Looked up again instead of reading the pointer held above, so the check holds whether the
  // refresh updates the particle or replaces it.
  EXPECT_EQ(Controller().GetParticle("b1").lock()->m_Damping, 1.0f);
}

TEST_F(DynamicBoneApiTest, EndAndVectorSettersAndTheRebuildMark) {
  const unsigned int chain = HangChain();
  // The refresh inside HangChain has built the particles and left the mark clear, which is the
  // starting point for the next checks.
  ASSERT_FALSE(Chain(chain).needReCreateParticles);
  // A length of 0 asks for no rebuild, whereas 0.5 sets the mark; the new particles are made
  // later, not by the setter.
  EXPECT_EQ(SetDynamicBoneEndLength(controller, chain, 0.0f), 1);
  EXPECT_FALSE(Chain(chain).needReCreateParticles);
  EXPECT_EQ(SetDynamicBoneEndLength(controller, chain, 0.5f), 1);
  EXPECT_TRUE(Chain(chain).needReCreateParticles);

  // The end values follow the same limits as the per-bone ones: 1.7 and 4 become 1, -1 becomes 0,
  // and a radius of -3 becomes 0. The two speed limits are stored as given, so -2 stays negative.
  const struct {
    int (*set)(unsigned int, unsigned int, float);
    float animator::DynamicBone::*field;
    float value;
    float stored;
  } ends[] = {
      {SetDynamicBoneEndDamping, &animator::DynamicBone::m_EndDamping, 1.7f, 1.0f},
      {SetDynamicBoneEndElasticity, &animator::DynamicBone::m_EndElasticity, 0.3f, 0.3f},
      {SetDynamicBoneEndStiffness, &animator::DynamicBone::m_EndStiffness, -1.0f, 0.0f},
      {SetDynamicBoneEndInert, &animator::DynamicBone::m_EndInert, 0.9f, 0.9f},
      {SetDynamicBoneEndFriction, &animator::DynamicBone::m_EndFriction, 4.0f, 1.0f},
      {SetDynamicBoneEndTorqueDamping, &animator::DynamicBone::m_EndTorqueDamping, 0.2f, 0.2f},
      {SetDynamicBoneEndRadius, &animator::DynamicBone::m_EndRadius, -3.0f, 0.0f},
      {SetDynamicBoneMaxTranslateSpeed, &animator::DynamicBone::m_MaxTranslateSpeed, -2.0f, -2.0f},
      {SetDynamicBoneMaxRotateSpeed, &animator::DynamicBone::m_MaxRotateSpeed, 7.0f, 7.0f},
  };
  for (auto const& row : ends) {
    EXPECT_EQ(row.set(controller, chain, row.value), 1);
    EXPECT_EQ(Chain(chain).*row.field, row.stored);
    // Infinity is refused, not clamped to the upper limit, and the value from the call before
    // survives.
    EXPECT_EQ(row.set(controller, chain, kInf), 0);
    EXPECT_EQ(Chain(chain).*row.field, row.stored);
  }
  EXPECT_EQ(SetDynamicBoneEndLength(controller, chain, kNaN), 0);
  EXPECT_EQ(Chain(chain).m_EndLength, 0.5f);

  // A vector is taken whole or not at all: with NaN in y, the good x and z of the second call must
  // not be stored either.
  const struct {
    int (*set)(unsigned int, unsigned int, float, float, float);
    glm::vec3 animator::DynamicBone::*field;
  } vectors[] = {
      {SetDynamicBoneEndOffset, &animator::DynamicBone::m_EndOffset},
      {SetDynamicBoneGravity, &animator::DynamicBone::m_Gravity},
      {SetDynamicBoneForce, &animator::DynamicBone::m_Force},
  };
  for (auto const& row : vectors) {
    EXPECT_EQ(row.set(controller, chain, 1, 2, 3), 1);
    EXPECT_EQ(Chain(chain).*row.field, glm::vec3(1, 2, 3));
    EXPECT_EQ(row.set(controller, chain, 4, kNaN, 6), 0);
    EXPECT_EQ(Chain(chain).*row.field, glm::vec3(1, 2, 3));
  }
}

TEST_F(DynamicBoneApiTest, ChainsAreFoundOnlyInTheirController) {
  LogCapture log;
  // Built over the same tree and bone name, so only the owning controller can make the lookup
  // fail.
  const unsigned int other = CreateDynamicBoneController(tree);
  const unsigned int foreign = CreateDynamicBone(other, "b0");
  EXPECT_EQ(SetDynamicBoneDamping(controller, foreign, "b1", 0.5f), 0);
  // One failed call leaves two lines: the controller's own lookup writes the first and the called
  // function the second.
  EXPECT_TRUE(log.Has("DYNAMICBONE --- (GetDynamicBone) " + std::to_string(foreign) + " is not exist"));
  EXPECT_TRUE(log.Has(Missing("SetDynamicBoneDamping", "DynamicBone uid", foreign)));
  EXPECT_EQ(AddDynamicBoneExclusion(controller, foreign, "b1"), 0);
  EXPECT_TRUE(log.Has(Missing("AddDynamicBoneExclusion", "DynamicBone uid", foreign)));
  EXPECT_EQ(DeleteDynamicBone(other, foreign), 1);
  EXPECT_EQ(DeleteDynamicBone(other, foreign), 0);
  // A second deletion is reported by the controller under its own method name, not under
  // DeleteDynamicBone.
  EXPECT_TRUE(log.Has("DYNAMICBONE --- (RemoveDynamicBone) " + std::to_string(foreign) + " is not exist"));
  DeleteDynamicBoneController(other);
}

TEST_F(DynamicBoneApiTest, ColliderKindsTakeTheirFieldsOnly) {
  LogCapture log;
  // The nearest values outside the known kinds: 0 is a sphere, 1 a capsule and 2 a plane.
  for (const int type : {3, -1}) {
    EXPECT_EQ(CreateCollider(controller, "b1", 0, type), 0u);
    EXPECT_TRUE(log.Has("DYNAMICBONE --- (CreateCollider) _type=" + std::to_string(type) + " is an unknown type"));
  }
  const unsigned int sphere = CreateCollider(controller, "b1", 0, 0);
  const unsigned int capsule = CreateCollider(controller, "b1", 0, 1);
  // A collider may name a bone the tree lacks; it is created all the same and gets a handle.
  const unsigned int plane = CreateCollider(controller, "missing bone", 2, 2);
  ASSERT_NE(sphere, 0u);
  EXPECT_NE(capsule, sphere);
  ASSERT_NE(plane, 0u);

  // The kind's fields: 1 where it has one, 0 with the line naming the kind.
  const struct {
    const char* field;
    std::function<int(unsigned int)> set;
    bool sphere, capsule, plane;
  } table[] = {
      {"Center", [&](unsigned int c) { return SetColliderCenter(controller, c, 1, 2, 3); }, true, true, true},
      {"Rotate", [&](unsigned int c) { return SetColliderRotate(controller, c, 0, 0, 0, 2); }, false, true, true},
      {"Direction", [&](unsigned int c) { return SetColliderDirection(controller, c, 5); }, false, true, false},
      {"Radius0", [&](unsigned int c) { return SetColliderRadius0(controller, c, 0.3f); }, true, true, false},
      {"Radius1", [&](unsigned int c) { return SetColliderRadius1(controller, c, 0.4f); }, true, true, false},
      {"Length", [&](unsigned int c) { return SetColliderLength(controller, c, 2.0f); }, false, true, false},
  };
  // Each entry's function picks its own kind's flag out of a row, so the loops below can try every
  // field on every collider.
  const struct {
    unsigned int uid;
    const char* kind;
    bool (*takes)(bool, bool, bool);
  } kinds[] = {
      {sphere, "Sphere", [](bool s, bool, bool) { return s; }},
      {capsule, "Capsule", [](bool, bool c, bool) { return c; }},
      {plane, "Plane", [](bool, bool, bool p) { return p; }},
  };
  for (auto const& row : table) {
    for (auto const& kind : kinds) {
      const bool takes = kind.takes(row.sphere, row.capsule, row.plane);
      EXPECT_EQ(row.set(kind.uid), takes ? 1 : 0) << row.field << " " << kind.kind;
      const std::string refusal = "collider _colliderUID=" + std::to_string(kind.uid) + " Type is " + kind.kind +
                                  " which can not be set " + row.field;
      // The log keeps earlier lines, but the text holds both the handle and the field name, so no
      // other pair can satisfy or spoil this check.
      EXPECT_EQ(log.Has(refusal), !takes) << refusal;
    }
  }
  // The casts rely on the kinds the colliders were created with. Both references point into
  // objects the controller holds, so s must not be read once the sphere is deleted below.
  auto& s = static_cast<animator::DynamicBoneColliderSphere&>(*Controller().m_Colliders.at(sphere));
  EXPECT_EQ(s.m_Radius, 0.4f);  // both radius setters set its one radius; the later wins
  EXPECT_EQ(s.m_Center, glm::vec3(1, 2, 3));
  auto& c = static_cast<animator::DynamicBoneColliderCapsule&>(*Controller().m_Colliders.at(capsule));
  // The setter takes x, y, z, w while glm's constructor takes w first, so (0, 0, 0, 2) becomes
  // quat(2, 0, 0, 0). The 2 also shows that the rotation is stored without being normalised.
  EXPECT_EQ(c.m_Rotate, glm::quat(2, 0, 0, 0));
  // The number is kept as the direction's underlying value.
  EXPECT_EQ(static_cast<int>(c.m_Direction), 5);
  EXPECT_EQ(c.m_StartRadius, 0.3f);
  EXPECT_EQ(c.m_EndRadius, 0.4f);
  EXPECT_EQ(c.m_Length, 2.0f);
  // A negative radius is accepted and stored as 0, so the call still returns 1.
  EXPECT_EQ(SetColliderRadius0(controller, capsule, -1.0f), 1);
  EXPECT_EQ(c.m_StartRadius, 0.0f);

  // Values that are not finite change nothing.
  EXPECT_EQ(SetColliderCenter(controller, sphere, kNaN, 0, 0), 0);
  EXPECT_EQ(SetColliderRotate(controller, capsule, 0, kInf, 0, 1), 0);
  EXPECT_EQ(SetColliderLength(controller, capsule, kNaN), 0);
  // The refused calls above came with some good components, and none of those may have been
  // stored.
  EXPECT_EQ(s.m_Center, glm::vec3(1, 2, 3));
  EXPECT_EQ(c.m_Rotate, glm::quat(2, 0, 0, 0));
  EXPECT_EQ(c.m_Length, 2.0f);

  EXPECT_EQ(DeleteCollider(controller, sphere), 1);
  EXPECT_EQ(DeleteCollider(controller, sphere), 0);
  // Handle 0 is not needed to provoke this: a handle that was valid a moment ago is refused in the
  // same way.
  EXPECT_EQ(SetColliderCenter(controller, sphere, 0, 0, 0), 0);
  EXPECT_TRUE(log.Has(Missing("SetColliderCenter", "collider _colliderUID", sphere)));
}

TEST_F(DynamicBoneApiTest, LinksChangeOnlyWhenTheSetDoes) {
  const unsigned int chain = HangChain();
  const unsigned int collider = CreateCollider(controller, "b1", 0, 0);
  // Each pair works on one set of the chain, and every round removes what it added, so the rows do
  // not affect each other.
  const struct {
    const char* name;
    std::function<int()> add, remove;
  } links[] = {
      {"collider", [&] { return AddDynamicBoneCollider(controller, chain, collider); },
       [&] { return RemoveDynamicBoneCollider(controller, chain, collider); }},
      {"exclusion", [&] { return AddDynamicBoneExclusion(controller, chain, "b2"); },
       [&] { return RemoveDynamicBoneExclusion(controller, chain, "b2"); }},
      {"exclusion collider", [&] { return AddDynamicBoneExclusionCollider(controller, chain, "b2"); },
       [&] { return RemoveDynamicBoneExclusionCollider(controller, chain, "b2"); }},
  };
  for (auto const& link : links) {
    // Here 1 means that the set changed, not merely that the handles were found: adding a member
    // twice or removing an absent one gives 0. A caller cannot treat 0 as a bad handle.
    EXPECT_EQ(link.add(), 1) << link.name;
    EXPECT_EQ(link.add(), 0) << link.name;
    EXPECT_EQ(link.remove(), 1) << link.name;
    EXPECT_EQ(link.remove(), 0) << link.name;
  }
  EXPECT_EQ(AddDynamicBoneExclusion(controller, chain, nullptr), 0);
}

TEST_F(DynamicBoneApiTest, ConstraintsAndTheirColliders) {
  LogCapture log;
  // The second bone does not exist, and the constraint is created regardless; bone names are not
  // checked at this point.
  const unsigned int spring = CreateConstraint(controller, "b1", "nowhere", 0.0f);
  ASSERT_NE(spring, 0u);
  // Refers to the object the controller holds, so it is only good until DeleteConstraint below.
  auto& constraint = *Controller().m_Constraints.at(spring);
  // Any number other than 0 turns the flag on.
  EXPECT_EQ(SetConstraintIsCollider(controller, spring, 2), 1);
  EXPECT_TRUE(constraint.isCollider);
  EXPECT_EQ(SetConstraintColliderRadius(controller, spring, -1.0f), 1);
  // Unlike a collider's radius, this one is not raised to 0: the negative value is stored, and
  // only values that are not finite are refused.
  EXPECT_EQ(constraint.colliderRadius, -1.0f);
  EXPECT_EQ(SetConstraintColliderRadius(controller, spring, kNaN), 0);
  EXPECT_EQ(constraint.colliderRadius, -1.0f);
  const unsigned int plane = CreateCollider(controller, "b1", 0, 2);
  EXPECT_EQ(AddConstraintCollider(controller, spring, plane), 1);
  // As with a chain's links, adding the same collider again or removing it twice returns 0.
  EXPECT_EQ(AddConstraintCollider(controller, spring, plane), 0);
  EXPECT_EQ(RemoveConstraintCollider(controller, spring, plane), 1);
  EXPECT_EQ(RemoveConstraintCollider(controller, spring, plane), 0);
  // A constraint whose bones have no particles runs without effect.
  HangChain();
  EXPECT_EQ(UpdateDynamicBoneController(controller, 0.1), 1);

  EXPECT_EQ(DeleteConstraint(controller, spring), 1);
  EXPECT_EQ(DeleteConstraint(controller, spring), 0);
  // The plane collider still exists from here on, so the refusals below can only come from the
  // deleted constraint.
  EXPECT_EQ(SetConstraintIsCollider(controller, spring, 0), 0);
  // The two setters log the handle as "_constraintUID" and the two link functions as "uid", so the
  // expected lines differ between the pairs.
  EXPECT_TRUE(log.Has(Missing("SetConstraintIsCollider", "Constraint _constraintUID", spring)));
  EXPECT_EQ(SetConstraintColliderRadius(controller, spring, 1), 0);
  EXPECT_TRUE(log.Has(Missing("SetConstraintColliderRadius", "Constraint _constraintUID", spring)));
  EXPECT_EQ(AddConstraintCollider(controller, spring, plane), 0);
  EXPECT_TRUE(log.Has(Missing("AddConstraintCollider", "Constraint uid", spring)));
  EXPECT_EQ(RemoveConstraintCollider(controller, spring, plane), 0);
  EXPECT_TRUE(log.Has(Missing("RemoveConstraintCollider", "Constraint uid", spring)));
}

}  // namespace

// The exported physics functions: what they do before set-up, one world shared by every set-up
// until the release, the deprecated pair, gravity, removal, frames and mouse picking. The three
// variables are read where the library defines them, as a host finds them with dlsym.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/api/kelo_cxx_api.h"
#include "core/api/kelo_physics_api.h"
#include "modules/physics/engine/bullet_physics.h"
#include "modules/physics/engine/mmd_physics.h"
#include "tests/modules/physics/engine/physics_test_support.h"

namespace kelo::test {
namespace {

// Calls the exported functions as a host would, from set-up through frames and mouse input to the
// release, and checks their results, their printed text and the world behind them. Exported finds
// a library variable by name, and World, Manager and InitFlag return references to those
// variables, so a test sees a new world or a null pointer as soon as the library stores it. This
// state belongs to the whole process, so the fixture releases it after each test; otherwise one
// test's bodies would be counted in the next.
template <typename T>
T& Exported(const char* name) {
  void* address = dlsym(RTLD_DEFAULT, name);
  EXPECT_NE(address, nullptr) << name;
  // The cast is not checked, so the type argument must be exactly the type with which the library
  // defines the variable.
  return *static_cast<T*>(address);
}
// Gives the library's own shared pointer, not a copy. A copy held by a test would keep the world
// alive past the release.
std::shared_ptr<BulletPhysics>& World() { return Exported<std::shared_ptr<BulletPhysics>>("bulletPhysics"); }
std::shared_ptr<MMDPhysics>& Manager() { return Exported<std::shared_ptr<MMDPhysics>>("mmdPhysics"); }
bool& InitFlag() { return Exported<bool>("isPhysicsInit"); }


class PhysicsExports : public ::testing::Test {
 protected:
  // Runs after a failed ASSERT as well, so the next test starts without a world. Releasing when
  // nothing is set up returns 0 and does no harm.
  void TearDown() override {
    StdCapture quiet;
    physicsRelease();
  }
  // Sets up (or adds) an item and gives its result; out holds what it printed.
  int Setup(const std::string& rigid, const std::string& joints, const std::string& id, std::string* out = nullptr) {
    // The functions take char*, not const char*, so they get local copies that live until the call
    // returns.
    std::string r = rigid, j = joints, i = id;
    StdCapture capture;
    const int result = physicsSetup(r.data(), j.data(), i.data(), nullptr);
    if (out) *out = capture.out();
    return result;
  }
  std::string PointerLine() {
    char line[160];
    // The addresses differ from run to run, so the expected line is built from the live pointers.
    // It has to be called after the set-up whose output it is compared with.
    std::snprintf(line, sizeof line, "physicsSetup! ptr is: bulletPhysics=%p mmdPhysics=%p \n",
                  static_cast<void*>(World().get()), static_cast<void*>(Manager().get()));
    return line;
  }
  ManualClock clock;
};

TEST_F(PhysicsExports, BeforeSetUpNothingHappensAndUpdatesGiveTheEmptyText) {
  StdCapture out;
  std::string frame = "{}";
  int p = 0;
  for (int mode : {0, 1}) {
    const char* text = physicsUpdateRigidBody(frame.data(), &p, mode);
    // The updates give an empty text rather than a null pointer, so a host can read the result as
    // a C string without a check.
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "");
    const char* array = physicsUpdateRigidBody_Array(frame.data(), nullptr, &p, mode);
    ASSERT_NE(array, nullptr);
    EXPECT_STREQ(array, "");
  }
  std::string rigid = Fixture("arm_rigid.json"), id = "1";
  // Adding before set-up returns 0 though nothing is added, while the mouse functions return -1.
  // The result alone does not tell a host that the set-up is lacking.
  EXPECT_EQ(physicsAddRigidBody(rigid.data(), nullptr, id.data(), nullptr), 0);
  EXPECT_EQ(physicsRemoveRigidBody(id.data()), 0);
  physicsSetGravity(-3.0f);
  EXPECT_EQ(setRender(0, 0, 10, 0, 0, 0, 100, 100), 0);
  EXPECT_EQ(mouseButtonCallback(0, 1, 50, 50), -1);
  EXPECT_EQ(mouseMoveCallback(50, 50), -1);
  EXPECT_EQ(physicsRelease(), 0);
  EXPECT_EQ(physicsRelease(), 0);
  out.Take();
  EXPECT_EQ(out.out(), "");
  EXPECT_EQ(out.err(), "");
  EXPECT_FALSE(isPhysicsInited());
  EXPECT_FALSE(InitFlag());
  EXPECT_EQ(World(), nullptr);
  EXPECT_EQ(Manager(), nullptr);
}

TEST_F(PhysicsExports, DeprecatedFunctionsOnlyPrint) {
  // The second pass shows that physicsReset does not reset: it returns -1 and the world stays set
  // up.
  for (bool setUp : {false, true}) {
    SCOPED_TRACE(setUp ? "after set-up" : "before set-up");
    if (setUp) Setup("", "", "1");
    StdCapture out;
    EXPECT_EQ(physicsReset(), -1);
    EXPECT_EQ(physicsUpdateBones(), 0);
    EXPECT_EQ(out.out(),
              "physicsReset is abandoned! use physicsRelease and physicsSetup instead\n"
              "physicsUpdateBones is abandone! use physicsUpdateRigidBody instead\n");
    EXPECT_EQ(isPhysicsInited(), setUp);
  }
}

TEST_F(PhysicsExports, SetUpsShareOneWorldUntilTheRelease) {
  std::string out;
  EXPECT_EQ(Setup(Fixture("arm_rigid.json"), Fixture("arm_joint.json"), "1", &out), 0);
  EXPECT_TRUE(isPhysicsInited());
  EXPECT_TRUE(InitFlag());
  ASSERT_NE(World(), nullptr);
  EXPECT_EQ(out, "bulletPhysics Init!!! \n" + PointerLine() + "physicsAddRigidBody \naddRigidBody Normal mode\n");
  EXPECT_EQ(Manager()->bulletWorld, World());
  // A raw pointer serves to compare identity without sharing ownership, and is not used after the
  // release.
  BulletPhysics* first = World().get();

  EXPECT_EQ(Setup(Fixture("one_body.json"), "", "2", &out), 0);
  // No "Init" line and no pointer line: a later set-up only adds its item to the world that is
  // there.
  EXPECT_EQ(out, "physicsAddRigidBody \naddRigidBody Normal mode\n");
  EXPECT_EQ(World().get(), first);
  std::string rigid = Fixture("one_body.json"), id = "3";
  {
    StdCapture quiet;
    EXPECT_EQ(physicsAddRigidBody(rigid.data(), nullptr, id.data(), nullptr), 0);
  }
  // Two arm bodies and one each from items "2" and "3" make 4; both constraints come from the arm.
  EXPECT_EQ(World()->getNumCollisionObjects(), 4);
  EXPECT_EQ(World()->getNumConstraints(), 2);

  {
    StdCapture quiet;
    EXPECT_EQ(physicsRelease(), 0);
  }
  EXPECT_FALSE(isPhysicsInited());
  EXPECT_FALSE(InitFlag());
  EXPECT_EQ(World(), nullptr);
  EXPECT_EQ(Manager(), nullptr);

  EXPECT_EQ(Setup(Fixture("one_body.json"), "", "2", &out), 0);
  // The opening lines are back, which shows that a new world was made after the release.
  EXPECT_EQ(out, "bulletPhysics Init!!! \n" + PointerLine() + "physicsAddRigidBody \naddRigidBody Normal mode\n");
  EXPECT_TRUE(InitFlag());
  EXPECT_EQ(World()->getNumCollisionObjects(), 1);  // a world of its own
}

TEST_F(PhysicsExports, RefusedItemsReportFailureAndAddNothing) {
  Setup(Fixture("arm_rigid.json"), Fixture("arm_joint.json"), "1");
  std::string bad = Fixture("bad_mass.json"), joints = Fixture("arm_joint.json"), id = "2";
  StdCapture out;
  EXPECT_EQ(physicsSetup(bad.data(), nullptr, id.data(), nullptr), -1);
  // The joint text is good here, but the bad mass in the other text is enough to refuse the item.
  EXPECT_EQ(physicsAddRigidBody(bad.data(), joints.data(), id.data(), nullptr), -1);
  out.Take();
  EXPECT_NE(out.out().find("Rigid name = heavy"), std::string::npos);
  EXPECT_EQ(World()->getNumCollisionObjects(), 2);
  EXPECT_EQ(World()->getNumConstraints(), 2);
}

TEST_F(PhysicsExports, GravityAndRemovalReachTheWorld) {
  Setup(Fixture("arm_rigid.json"), Fixture("arm_joint.json"), "1");
  Setup(Fixture("one_body.json"), "", "2");
  physicsSetGravity(-9.8f);
  EXPECT_EQ(World()->world->getGravity(), btVector3(0, -9.8f, 0));
  // A second call replaces the value instead of adding to it. The number is passed on with its
  // sign as the Y component, so a negative one pulls down.
  physicsSetGravity(-3.0f);
  EXPECT_EQ(World()->world->getGravity(), btVector3(0, -3.0f, 0));
  std::string id = "1";
  StdCapture out;
  EXPECT_EQ(physicsRemoveRigidBody(id.data()), 0);
  // The count names what remains: the single body of item "2".
  EXPECT_NE(out.out().find("removeRigidBody result body=1 \n"), std::string::npos);
  EXPECT_EQ(World()->getNumConstraints(), 0);
}

TEST_F(PhysicsExports, FramesStepTheWorldAndComeBackUpdated) {
  Setup(Fixture("arm_rigid.json"), Fixture("arm_joint.json"), "1");
  Setup(Fixture("one_body.json"), "", "2");
  // Positions 0 and 1 are the arm's bodies, so the sphere of item "2" is at 2.
  btRigidBody* sphere = Manager()->json_RigidBodys[2]->rigidBody;
  // The numbers are half floats written as integers: 15360 is 0x3C00, which is 1.0. The fifth one
  // moves the arm by 1 along X, and memIndex 8 places the second bone just after the eight halves
  // of the first.
  std::string frame =
      R"({"arm": {"InstanceID": "1", "skeletonDq": [0, 0, 0, 15360, 15360, 0, 0, 15360], "memIndex": 0},
          "forearm": {"InstanceID": "1", "skeletonDq": [0, 0, 0, 15360, 0, 0, 0, 15360], "memIndex": 8}})";
  int p = 0;
  clock.Advance(100000);
  const std::string text = physicsUpdateRigidBody(frame.data(), &p, 0);
  EXPECT_EQ(text.substr(0, 16), "{\"TRANSLATION\":n");
  // The body's own place (0, 1, 0) moved by the bone's (1, 0, 0) gives (1, 1, 0).
  EXPECT_EQ(glm::vec3(World()->GetWorld(Manager()->json_RigidBodys[0]->rigidBody)[3]), glm::vec3(1, 1, 0));
  // The frame does not mention the sphere, so its downward speed can come only from a simulation
  // step.
  EXPECT_LT(sphere->getLinearVelocity().y(), 0.0f);  // stepped
  EXPECT_EQ(p, 0);

  // The buffer form with identifier bytes: the arm moves to x = 2 (half 0x4000).
  std::vector<uint16_t> halves = {0, 0, 0, 0x3C00, 0x4000, 0, 0, 0x3C00, 0, 0, 0, 0, 0, 0, 0, 0};
  // Each record has eight bytes for its identifier, filled up with zeros, so the second one starts
  // at byte 8.
  std::vector<char> ids(16, 0);
  ids[0] = ids[8] = '1';
  // With the buffer form the result is written into the halves, and the returned text stays empty.
  EXPECT_STREQ(physicsUpdateRigidBody_Array(reinterpret_cast<char*>(halves.data()), ids.data(), &p, 1), "");
  EXPECT_EQ(glm::vec3(World()->GetWorld(Manager()->json_RigidBodys[0]->rigidBody)[3]), glm::vec3(2, 1, 0));
  // This half was 0 on the way in, so the 1.0 found here was written by the call. Index 15 is 8 +
  // 7, the last half of the second record.
  EXPECT_EQ(halves[15], 0x3C00);  // the forearm written back
  // A frame that does not parse: the empty text, and the last result stays.
  std::string bad = "{";
  StdCapture out;
  EXPECT_STREQ(physicsUpdateRigidBody(bad.data(), &p, 0), "");
  EXPECT_EQ(out.err(), "frame json parse failed!\n");
  // Neither the buffer form nor the failed frame has replaced the text of the first update.
  EXPECT_EQ(Manager()->resultJson, text);
}

TEST_F(PhysicsExports, TheMouseDragsADynamicBody) {
  const std::string rigid =
      R"({"body0": {"name": "ball", "pos": [0, 0, 0], "box_type": 1, "size": [1, 1, 1], "body_mode": 2,
                    "mass": 1, "group": 1, "mask": -1, "bone": "b"}})";
  Setup(rigid, "", "1");
  // Without gravity, the mouse is the only thing that can move the ball.
  physicsSetGravity(0);
  StdCapture out;
  EXPECT_EQ(setRender(0, 0, 10, 0, 0, 0, 100, 100), 0);
  // The camera looks from z = 10 at the origin in a view of 100 by 100, so the centre (50, 50)
  // points straight at the ball.
  EXPECT_EQ(mouseButtonCallback(0, 1, 50, 50), 0);
  out.Take();
  EXPECT_EQ(out.out().substr(0, 13), "init renderer");
  EXPECT_NE(out.out().find("hit !"), std::string::npos);
  ASSERT_NE(World()->pickConstraint, nullptr);
  // The grip is itself a constraint in the world, so it counts here although the item has no
  // joints.
  EXPECT_EQ(World()->getNumConstraints(), 1);
  EXPECT_EQ(mouseMoveCallback(70, 50), 0);
  const btVector3 pivot = World()->pickConstraint->getPivotInB();
  // Moving the mouse shifts the grip's target, not the ball: 20 pixels to the right of the centre
  // put it at a positive x.
  EXPECT_GT(pivot.x(), 0.5f);
  // The ball follows only as the world is stepped; 30 steps of 1/60 make half a second.
  for (int i = 0; i < 30; ++i) World()->StepSimulation(1.0f / 60.0f);
  EXPECT_GT(World()->GetWorld(World()->pickedBody)[3].x, 0.1f);  // dragged towards the pointer
  // State 0 lets go of the ball, which takes the grip's constraint out of the world again.
  EXPECT_EQ(mouseButtonCallback(0, 0, 70, 50), 0);
  EXPECT_EQ(World()->getNumConstraints(), 0);
}

}  // namespace
}  // namespace kelo::test

// The rigid-body manager over the real world: items read from our fixtures in both modes, their
// bodies and spring joints made, refused whole when a text is bad, and removed item by item.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "modules/physics/engine/mmd_physics.h"
#include "tests/modules/physics/engine/physics_test_support.h"

namespace kelo::test {
namespace {

// Hands rigid-body and joint JSON to the manager and checks the result from three sides: the
// printed lines, the manager's two record lists and the counts of objects and constraints in the
// Bullet world. Add and Remove capture what a call prints, so a test can compare the text exactly;
// Body and Joint then reach records by their position. Positions follow the order of adding, so a
// second item's records start after the first's and move down when the first is removed. The
// parameterised cases start from a world that already holds a good item, so that a half-added bad
// one shows up in the counts.
class Manager : public ManagerTest {
 protected:
  // Adds an item and gives what it printed: standard output, then standard error after a '|'.
  std::string Add(const std::string& rigid, const std::string& joints, const std::string& id,
                  const float* initPos = nullptr, bool* accepted = nullptr) {
    StdCapture out;
    const bool ok = manager->addRigidBody(rigid, joints, id, initPos);
    // The returned string is taken up by the printed text, so the manager's verdict leaves through
    // this optional pointer.
    if (accepted) *accepted = ok;
    // The '|' is written even when standard error is empty. An expected text that ends in '|'
    // therefore also proves that nothing was reported there.
    return out.out() + "|" + out.err();
  }
  std::string Remove(const std::string& id) {
    StdCapture out;
    manager->removeRigidBody(id);
    return out.out();
  }
  // at() throws on an index past the end, so a missing record fails the test instead of reading
  // beyond the list.
  Json_RigidBody& Body(size_t i) { return *manager->json_RigidBodys.at(i); }
  Json_Joint& Joint(size_t i) { return *manager->json_Joints.at(i); }
};

// A plain TEST with its own manager, because the manager has to die inside the test while the
// world lives on in the outer shared pointer.
TEST(ManagerLifecycle, AnnouncesItselfAndTakesItsJointsOutWhenDestroyed) {
  auto world = std::make_shared<BulletPhysics>();
  {
    StdCapture out;
    MMDPhysics manager(world);
    EXPECT_EQ(out.out(), "bulletPhysics Init!!! \n");
    manager.addRigidBody(Fixture("arm_rigid.json"), Fixture("arm_joint.json"), "1", nullptr);
    // Shows that there are two constraints to take out; without this the zero after the block
    // would prove nothing.
    EXPECT_EQ(world->getNumConstraints(), 2);
  }
  EXPECT_EQ(world->getNumConstraints(), 0);  // deleted, not left dangling in the world
  // The destructor takes out joints but leaves the bodies, so both arm bodies are still in the
  // world.
  EXPECT_EQ(world->getNumCollisionObjects(), 2);
}

TEST_F(Manager, NormalItemMakesItsBodiesAndJoints) {
  EXPECT_EQ(Add(Fixture("arm_rigid.json"), Fixture("arm_joint.json"), "1"), "addRigidBody Normal mode\n|");
  // ASSERT, since the lookups by position below make no sense with another number of records.
  ASSERT_EQ(manager->json_RigidBodys.size(), 2u);
  const Json_RigidBody& upper = Body(0);
  EXPECT_EQ(upper.name, "upper");
  EXPECT_EQ(upper.itemID, "1");
  EXPECT_EQ(upper.body_mode, 1);
  EXPECT_EQ(upper.mass, 0.0f);  // read only for simulated bodies
  EXPECT_EQ(upper.memIndex, -1);
  EXPECT_TRUE(upper.created);
  // Body mode 1 gives a kinematic body: the simulation does not move it, its place is set from
  // outside.
  EXPECT_TRUE(upper.rigidBody->isKinematicObject());
  // glm stores matrices by column, so index 3 is the translation: the body stands at y = 1.
  EXPECT_EQ(upper.worldMatrix[3], glm::vec4(0, 1, 0, 1));
  const Json_RigidBody& lower = Body(1);
  EXPECT_EQ(lower.mass, 1.0f);
  EXPECT_EQ(lower.bone, "forearm");
  // A cylinder's height leaves out its two end caps: 1.2 - 2 * 0.1.
  auto* cylinder = static_cast<btCylinderShape*>(lower.rigidBody->getCollisionShape());
  EXPECT_EQ(cylinder->getShapeType(), CYLINDER_SHAPE_PROXYTYPE);
  // The cylinder lies along Z, so its length is read there: 1.2 - 0.2 = 1.0, and half of that is
  // 0.5.
  EXPECT_NEAR(cylinder->getHalfExtentsWithMargin().z(), 0.5f, 1e-6f);
  // The collision group is kept on the broadphase proxy, which a body gets when it is added to a
  // world, so this also shows that the body was really added.
  EXPECT_EQ(lower.rigidBody->getBroadphaseHandle()->m_collisionFilterGroup, 2);

  ASSERT_EQ(manager->json_Joints.size(), 2u);
  const Json_Joint& elbow = Joint(0);
  EXPECT_EQ(elbow.body_a, "upper");
  EXPECT_EQ(elbow.body_b, "lower");
  EXPECT_EQ(elbow.rigidA, upper.rigidBody);
  EXPECT_EQ(elbow.rigidB, lower.rigidBody);
  ASSERT_NE(elbow.constraint, nullptr);
  // Bullet numbers the six degrees of freedom 0 to 2 for movement and 3 to 5 for rotation about X,
  // Y and Z. Here the Z rotation has a spring and the X rotation has none.
  EXPECT_TRUE(elbow.constraint->isSpringEnabled(5));
  EXPECT_FALSE(elbow.constraint->isSpringEnabled(3));
  EXPECT_EQ(elbow.stiffness[5], 20.0f);  // radians in normal mode, as read
  EXPECT_EQ(elbow.damping[5], 0.5f);
  // The joint frame is expressed in each body's frame: elbow at y 0.5, upper at 1, lower at -0.2.
  EXPECT_NEAR(elbow.constraint->getFrameOffsetA().getOrigin().y(), -0.5f, 1e-6f);
  // The joint lies above this body, so the offset is positive: 0.5 - (-0.2) = 0.7. For the upper
  // body it is 0.5 - 1 = -0.5.
  EXPECT_NEAR(elbow.constraint->getFrameOffsetB().getOrigin().y(), 0.7f, 1e-6f);
  const Json_Joint& tether = Joint(1);
  EXPECT_TRUE(tether.body_b.empty());
  // Given a single body, Bullet puts it in slot B and ties it to a fixed body in slot A. The
  // constraint's body B is thus a real body although the record's body_b is empty.
  EXPECT_EQ(&tether.constraint->getRigidBodyB(), lower.rigidBody);  // the one-body form
  EXPECT_EQ(world->getNumCollisionObjects(), 2);
  EXPECT_EQ(world->getNumConstraints(), 2);
  EXPECT_EQ(manager->findRigidByName("lower", "1"), 1);
  // The search needs both the name and the item to match, and gives -1 when no record does.
  EXPECT_EQ(manager->findRigidByName("lower", "2"), -1);
  EXPECT_EQ(manager->findJointByName("tether", "1"), 1);
}

TEST_F(Manager, CompatibilityModeConvertsCodesAndFilesUnderOneItem) {
  // The '{' in the identifier chooses the mode; in "hair{1}" it stands at index 4, counted from
  // zero. The two errors here drop just the faulty record: the ribbon and the joint of a body with
  // itself are left out, and the rest of the item is still added.
  EXPECT_EQ(Add(Fixture("hair_rigid.json"), Fixture("hair_joint.json"), "hair{1}"),
            "find '{' in ItemID at 4,open compatibility mode\n"
            "Error! Unknown box_type in compatibleMode. Rigid name = ribbon\n"
            "Error! body_a==body_b \n|");
  EXPECT_TRUE(manager->compatibleMode);
  ASSERT_EQ(manager->json_RigidBodys.size(), 3u);
  struct Expect {
    const char* name;
    int box_type, body_mode;
    glm::vec3 size;
    float mass;
  };
  const Expect expected[] = {
      {"head", 1, 1, {0.3f, 0.3f, 0.3f}, 0.0f},
      {"strand", 3, 2, {0.05f, 0.4f, 1.0f}, 0.2f},  // a capsule standing on Y
      {"tip", 2, 2, {0.05f, 0.0f, 0.0f}, 0.0f},     // a sphere keeps its radius; no "mass", mass 0
  };
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(Body(i).name, expected[i].name);
    // The caller's identifier is not kept in this mode. Records share one fixed name, so code that
    // looks for "hair{1}" afterwards finds nothing under it.
    EXPECT_EQ(Body(i).itemID, "compatibleMode");
    EXPECT_EQ(Body(i).box_type, expected[i].box_type);
    EXPECT_EQ(Body(i).body_mode, expected[i].body_mode);
    EXPECT_EQ(Body(i).size, expected[i].size);
    EXPECT_FLOAT_EQ(Body(i).mass, expected[i].mass);
  }
  // Up axis 1 is Y, whereas the cylinders of normal mode have axis 2, which is Z.
  EXPECT_EQ(static_cast<btCapsuleShape*>(Body(1).rigidBody->getCollisionShape())->getUpAxis(), 1);

  ASSERT_EQ(manager->json_Joints.size(), 2u);
  const Json_Joint& root = Joint(0);
  EXPECT_EQ(root.body_a, "head");
  EXPECT_EQ(root.body_b, "strand");
  EXPECT_EQ(root.sp_rotate, glm::vec3(180, 90, 0));  // kept as read
  // 180 degrees become pi and 90 become half of pi, while sp_rotate above still holds the degrees.
  // Normal mode takes its stiffness unconverted, so the same number means different springs in the
  // two modes.
  EXPECT_EQ(root.stiffness[3], 3.1415925f);         // degrees on the way in
  EXPECT_EQ(root.stiffness[4], 1.5707963f);
  EXPECT_EQ(root.stiffness[5], 0.0f);
  EXPECT_EQ(Joint(1).body_a, "strand");
  EXPECT_EQ(Joint(1).body_b, "tip");
  EXPECT_EQ(world->getNumConstraints(), 2);

  // Any identifier removes the compatibility-mode item.
  EXPECT_EQ(Remove("7"),
            "removeRigidBody \nremoveRigidBody in compatibleMode mode\n"
            "removeRigidBody result body=0 \nremoveRigidBody result constraint=0 \n"
            "removeRigidBody json_RigidBodys.size=0 \nremoveRigidBody json_Joints.size=0 \n");
}

TEST_F(Manager, NormalItemAfterCompatibilityModeClearsItFirst) {
  Add(Fixture("hair_rigid.json"), Fixture("hair_joint.json"), "hair{1}");
  // The printed order shows the sequence: the old item is removed in full before the new one is
  // announced. The two modes are never mixed in the lists here.
  EXPECT_EQ(Add(Fixture("arm_rigid.json"), Fixture("arm_joint.json"), "1"),
            "it's already in compatibility mode,clear all phyobjs first!\n"
            "removeRigidBody \nremoveRigidBody in compatibleMode mode\n"
            "removeRigidBody result body=0 \nremoveRigidBody result constraint=0 \n"
            "removeRigidBody json_RigidBodys.size=0 \nremoveRigidBody json_Joints.size=0 \n"
            "addRigidBody Normal mode\n|");
  EXPECT_FALSE(manager->compatibleMode);
  // Two records, not five: the three hair bodies are gone and the arm starts again at position 0.
  EXPECT_EQ(manager->json_RigidBodys.size(), 2u);
  EXPECT_EQ(Body(0).itemID, "1");
}

TEST_F(Manager, RemovingOneItemKeepsTheOthers) {
  const float shift[3] = {1, 2, 3};
  Add(Fixture("arm_rigid.json"), Fixture("arm_joint.json"), "1");
  EXPECT_EQ(Add(Fixture("arm_rigid.json"), Fixture("arm_joint.json"), "2", shift),
            "addRigidBody Normal mode\ninitPos 1.000000,2.000000,3.000000\n|");
  EXPECT_EQ(world->getNumCollisionObjects(), 4);
  EXPECT_EQ(world->getNumConstraints(), 4);
  // The item's place moves its bodies and joint frames; their own placement stays.
  EXPECT_EQ(Body(2).worldMatrix[3], glm::vec4(1, 3, 3, 1));
  // Item "1" owns positions 0 and 1 and item "2" owns 2 and 3, so these are the same body in two
  // places: (0, 1, 0) plus the shift (1, 2, 3) gives (1, 3, 3) in the world matrix alone.
  EXPECT_EQ(Body(2).localMatrix, Body(0).localMatrix);
  // The elbow's height moves by the same shift: 0.5 + 2 = 2.5.
  EXPECT_EQ(Joint(2).frameMatrix[3], glm::vec4(1, 2.5f, 3, 1));
  // Joints connect bodies of their own item only.
  EXPECT_EQ(Joint(2).rigidA, Body(2).rigidBody);

  // The printed counts say what is left, not what was taken out: of four bodies and four
  // constraints, two of each remain.
  EXPECT_EQ(Remove("1"),
            "removeRigidBody \nremoveRigidBody result body=2 \nremoveRigidBody result constraint=2 \n"
            "removeRigidBody json_RigidBodys.size=2 \nremoveRigidBody json_Joints.size=2 \n");
  for (const auto& body : manager->json_RigidBodys) EXPECT_EQ(body->itemID, "2");
  for (const auto& joint : manager->json_Joints) EXPECT_EQ(joint->itemID, "2");
  // The records of item "2" have moved down to position 0, yet the joint still points at its own
  // body, because the link is a pointer and not a position.
  EXPECT_EQ(Joint(0).rigidA, Body(0).rigidBody);
  // An identifier without records changes nothing.
  EXPECT_EQ(Remove("9"),
            "removeRigidBody \nremoveRigidBody result body=2 \nremoveRigidBody result constraint=2 \n"
            "removeRigidBody json_RigidBodys.size=2 \nremoveRigidBody json_Joints.size=2 \n");
}

// An empty string stands for an empty text, so the fault can be kept to the one text under test.
// The line is searched for within its stream, not compared with the whole of it.
struct BadCase {
  const char* name;
  const char* rigid;   // fixture or ""
  const char* joints;  // fixture or ""
  const char* line;    // the fault's line, on the stream given
  bool onStderr;
};

// Joins the manager fixture with a parameter, so that a case can use the helpers and GetParam
// together.
class BadTexts : public Manager, public ::testing::WithParamInterface<BadCase> {};

// Item "1" is in; a bad item "2" leaves every count, record and mode as it was.
TEST_P(BadTexts, AreRefusedWithTheirLineAndChangeNothing) {
  const BadCase& c = GetParam();
  // With a good item already in, the counts of 2 below catch both a bad item that was partly added
  // and a good one that was lost.
  Add(Fixture("arm_rigid.json"), Fixture("arm_joint.json"), "1");
  // Looks at the first character: a terminator there means there is no fixture to load.
  const std::string rigid = *c.rigid ? Fixture(c.rigid) : "", joints = *c.joints ? Fixture(c.joints) : "";
  StdCapture out;
  // Calls the manager directly, since Add joins the two streams and the case has to know which of
  // them carried the line.
  EXPECT_FALSE(manager->addRigidBody(rigid, joints, "2", nullptr));
  const std::string& stream = c.onStderr ? out.err() : out.out();
  EXPECT_NE(stream.find(c.line), std::string::npos) << "stdout: " << out.out() << "\nstderr: " << out.err();
  EXPECT_NE(out.out().find("addRigidBody refused, nothing added: itemID:2\n"), std::string::npos);
  // The mode line belongs to accepted items; a refused one must not announce a mode.
  EXPECT_EQ(out.out().find("addRigidBody Normal mode"), std::string::npos);
  EXPECT_EQ(world->getNumCollisionObjects(), 2);
  EXPECT_EQ(world->getNumConstraints(), 2);
  EXPECT_EQ(manager->json_RigidBodys.size(), 2u);
  EXPECT_EQ(manager->json_Joints.size(), 2u);
}

// In the joint cases with one_body.json the bodies are good, so they show that a bad joint text
// throws out good bodies too. The two cases with bad_joint_foreign.json share one joint: with the
// body present, body_a is found and body_b fails, as "upper" belongs to item "1"; without it the
// search already fails at body_a. The lambda makes each name part of a test name, so names may
// hold letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, BadTexts,
    ::testing::Values(
        BadCase{"rigid_syntax", "bad_syntax.json", "", "rigid json file parse failed!\n", true},
        BadCase{"joint_syntax", "one_body.json", "bad_syntax.json", "_joint json file parse failed!\n", true},
        BadCase{"size_of_wrong_kind", "bad_size_kind.json", "",
                "rigid json: \"body0\".\"size\" holds a value of the wrong kind\n", true},
        BadCase{"root_not_an_object", "bad_root.json", "", "rigid json: the root is not an object\n", true},
        BadCase{"negative_mass", "bad_mass.json", "", "Error! mass must be a finite number >= 0. Rigid name = heavy\n",
                false},
        BadCase{"negative_size", "bad_size.json", "", "Error! size must be finite numbers >= 0. Rigid name = flat\n",
                false},
        BadCase{"infinite_size", "bad_huge_size.json", "",
                "Error! size must be finite numbers >= 0. Rigid name = vast\n", false},
        BadCase{"joint_to_another_items_body", "one_body.json", "bad_joint_foreign.json",
                "Error!:CAN NOT FIND reach.body_b:upper,itemID:2\n", false},
        BadCase{"joint_to_a_missing_body", "", "bad_joint_foreign.json",
                "Error!:CAN NOT FIND reach.body_a:lower,itemID:2\n", false},
        BadCase{"joint_bodies_of_wrong_kind", "one_body.json", "bad_joint_bodies_kind.json",
                "_joint json: \"joint0\".\"bodies\" holds a value of the wrong kind\n", true}),
    [](const ::testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

TEST_F(Manager, CompatibilityJointPastTheBodyListIsRefused) {
  // In compatibility mode "bodies" holds numbers instead of names. Here 1 finds a body and 5 does
  // not.
  const std::string joints = R"({"joint0": {"name": "far", "bodies": [1, 5]}})";
  bool accepted = true;
  const std::string out = Add(Fixture("hair_rigid.json"), joints, "hair{2}", nullptr, &accepted);
  EXPECT_FALSE(accepted);
  EXPECT_NE(out.find("can not find body_b id=5 for jointItem name=far \n"), std::string::npos) << out;
  // The mode changes only with an accepted item. Had the '{' alone switched it, the next normal
  // item would go through the clearing step for nothing.
  EXPECT_FALSE(manager->compatibleMode);
  EXPECT_EQ(world->getNumCollisionObjects(), 0);
}

TEST_F(Manager, OnlyNumberedMembersThatExistAreRead) {
  // "body1" is missing and "version" is no body; "body10" comes after "body2".
  const std::string rigid =
      R"({"version": 1, "body10": {"name": "ten", "box_type": 2, "size": [1, 0, 0]},
          "body0": {"name": "zero", "box_type": 2, "size": [1, 0, 0]},
          "body2": {"name": "two", "box_type": 2, "size": [1, 0, 0]}, "body02": {"name": "not read"}})";
  // Members are ordered by number, giving 0, 2, 10; ordered as text, "body10" would come before
  // "body2". The gap at 1 does not end the reading, and "body02" is not another spelling of
  // "body2".
  Add(rigid, "", "1");
  ASSERT_EQ(manager->json_RigidBodys.size(), 3u);
  EXPECT_EQ(Body(0).name, "zero");
  EXPECT_EQ(Body(1).name, "two");
  EXPECT_EQ(Body(2).name, "ten");
  EXPECT_EQ(world->getNumCollisionObjects(), 3);  // no phantom body for "body1"
}

TEST_F(Manager, BodyDetailsFollowTheirCodes) {
  const std::string rigid =
      R"({"body0": {"name": "short", "box_type": 4, "size": [0.5, 0.8, 1], "body_mode": 2},
          "body1": {"name": "tall", "box_type": 4, "size": [0.5, 3, 2], "body_mode": 1, "mass": 9},
          "body2": {"name": "odd", "box_type": 9, "size": [1, 1, 1], "body_mode": 2, "mass": 2.5},
          "body3": {"name": "int", "box_type": 2.7, "size": [1, 0, 0], "body_mode": 2, "mass": 3}})";
  const std::string joints =
      R"({"joint0": {"name": "twice", "bodies": ["short", "short"]},
          "joint1": {"name": "none", "bodies": []},
          "joint2": {"name": "to_odd", "bodies": ["odd"]}})";
  // Only the joint to the shapeless body is reported. The joint on one body twice stays silent
  // here, while compatibility mode prints an error and keeps no record of it.
  EXPECT_EQ(Add(rigid, joints, "1"),
            "addRigidBody Normal mode\nError!:to_odd.body_a:odd has no physics body,itemID:1\n|");
  // A short cylinder is two radii high; mass comes only with body mode 2.
  auto* s = static_cast<btCylinderShape*>(Body(0).rigidBody->getCollisionShape());
  // Taking off the caps would give 0.8 - 2 * 0.5 = -0.2, no usable height. The full height becomes
  // 1.0 instead, so half is 0.5.
  EXPECT_FLOAT_EQ(s->getHalfExtentsWithMargin().z(), 0.5f);
  EXPECT_EQ(Body(0).mass, 0.0f);  // body mode 2 without "mass"
  auto* t = static_cast<btCylinderShape*>(Body(1).rigidBody->getCollisionShape());
  // The ordinary case for comparison: 3 - 2 * 0.5 = 2, and half of that is 1.0.
  EXPECT_FLOAT_EQ(t->getHalfExtentsWithMargin().z(), 1.0f);
  EXPECT_EQ(t->getUpAxis(), 2);
  EXPECT_EQ(Body(1).mass, 0.0f);  // body mode 1 ignores "mass"
  // The created flag says that the record was dealt with, not that a body exists. Code that uses
  // rigidBody has to check the pointer itself.
  EXPECT_TRUE(Body(2).created);
  EXPECT_EQ(Body(2).rigidBody, nullptr);  // no shape for code 9
  EXPECT_EQ(Body(3).box_type, 2);         // truncated toward zero
  // Four records but three bodies, because the one with code 9 has none.
  EXPECT_EQ(world->getNumCollisionObjects(), 3);
  // A joint on one body twice, or on none, waits unmade; one on a body without a shape is made
  // without a constraint.
  EXPECT_FALSE(Joint(0).created);
  EXPECT_FALSE(Joint(1).created);
  EXPECT_TRUE(Joint(2).created);
  EXPECT_EQ(Joint(2).constraint, nullptr);
  EXPECT_EQ(world->getNumConstraints(), 0);
}

TEST_F(Manager, EmptyTextsDescribeNothing) {
  bool accepted = false;
  // An empty text and one of blanks alone are both accepted without a parse error, and the mode is
  // still announced.
  EXPECT_EQ(Add("", "  \n", "1", nullptr, &accepted), "addRigidBody Normal mode\n|");
  EXPECT_TRUE(accepted);
  EXPECT_TRUE(manager->json_RigidBodys.empty());
  // A JSON null counts as no joints, although any root that is neither null nor an object would
  // not describe a list of members.
  EXPECT_EQ(Add(Fixture("arm_rigid.json"), "null", "1", nullptr, &accepted), "addRigidBody Normal mode\n|");
  EXPECT_EQ(manager->json_RigidBodys.size(), 2u);
  EXPECT_TRUE(manager->json_Joints.empty());
}

// Adding an identifier twice keeps both sets; joints find the first set's bodies by name.
TEST_F(Manager, AnItemAddedTwiceKeepsBothSets) {
  Add(Fixture("arm_rigid.json"), Fixture("arm_joint.json"), "1");
  Add(Fixture("arm_rigid.json"), Fixture("arm_joint.json"), "1");
  EXPECT_EQ(world->getNumCollisionObjects(), 4);
  EXPECT_EQ(Joint(2).rigidA, Body(0).rigidBody);
  // One call removes both sets, as they share the identifier: four bodies and four constraints go.
  Remove("1");
  EXPECT_EQ(world->getNumCollisionObjects(), 0);
  EXPECT_EQ(world->getNumConstraints(), 0);
}

}  // namespace
}  // namespace kelo::test

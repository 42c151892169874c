// The physics world over the real Bullet library: its settings, the shapes and bodies it makes,
// spring joints, the clamped time step, a body falling to rest, and mouse picking.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include <glm/gtc/matrix_transform.hpp>

#include "modules/physics/engine/bullet_physics.h"
#include "tests/modules/physics/engine/physics_test_support.h"

namespace kelo::test {
namespace {

const glm::mat4 kIdentity(1.0f);

// The offset lands in column 3 of the matrix, which is why tests read a body's position as
// GetWorld(body)[3].
glm::mat4 At(float x, float y, float z) { return glm::translate(glm::mat4(1.0f), glm::vec3(x, y, z)); }

// The arguments after the mass are restitution 0, friction 0.5, linear and angular damping 0, not
// kinematic, group 1, and mask -1, which has every bit set. With no damping, velocities in the
// tests below follow from force and time alone.
btRigidBody* DynamicBox(BulletPhysics& w, const glm::mat4& at, float mass = 1.0f, float edge = 1.0f) {
  return w.CreateBox(edge, edge, edge, &at, mass, 0.0f, 0.5f, 0.0f, 0.0f, false, 1, -1);
}

TEST(BulletWorld, NewWorldHasGravityAndItsSolverSettings) {
  BulletPhysics w;
  EXPECT_EQ(w.world->getGravity(), btVector3(0, -9.8f, 0));
  w.SetGravity(-10.0f);
  EXPECT_EQ(w.world->getGravity(), btVector3(0, -10.0f, 0));

  const btContactSolverInfo& s = w.world->getSolverInfo();
  EXPECT_FLOAT_EQ(s.m_tau, 0.6f);
  EXPECT_FLOAT_EQ(s.m_damping, 1.0f);
  EXPECT_FLOAT_EQ(s.m_friction, 0.3f);
  EXPECT_EQ(s.m_timeStep, 1.0f / 60.0f);
  EXPECT_EQ(s.m_restitution, 0.0f);
  EXPECT_EQ(s.m_numIterations, 10);
  EXPECT_FLOAT_EQ(s.m_maxErrorReduction, 20.0f);
  EXPECT_FLOAT_EQ(s.m_sor, 1.0f);
  EXPECT_FLOAT_EQ(s.m_erp, 0.2f);
  EXPECT_FLOAT_EQ(s.m_erp2, 0.8f);  // the library's world writes 0.2
  EXPECT_EQ(s.m_globalCfm, 0.0f);
  EXPECT_EQ(s.m_splitImpulse, 0);  // on in the library's world
  EXPECT_FLOAT_EQ(s.m_splitImpulsePenetrationThreshold, -0.04f);
  EXPECT_FLOAT_EQ(s.m_splitImpulseTurnErp, 0.1f);
  EXPECT_EQ(s.m_linearSlop, 0.0f);
  EXPECT_FLOAT_EQ(s.m_warmstartingFactor, 0.85f);
  EXPECT_EQ(s.m_solverMode, 260);
  EXPECT_EQ(s.m_restingContactRestitutionThreshold, 2);
  EXPECT_EQ(s.m_minimumSolverBatchSize, 128);
  EXPECT_FLOAT_EQ(s.m_maxGyroscopicForce, 100.0f);
  EXPECT_FLOAT_EQ(s.m_singleAxisRollingFrictionThreshold, 1e30f);
  EXPECT_EQ(s.m_leastSquaresResidualThreshold, 0.0f);
  // Fields the table does not name keep the library's defaults.
  const btContactSolverInfo defaults;
  // These are compared with a default-built struct instead of literals, so the expected values
  // follow whichever Bullet the test is linked with.
  EXPECT_EQ(s.m_frictionERP, defaults.m_frictionERP);
  EXPECT_EQ(s.m_restitutionVelocityThreshold, defaults.m_restitutionVelocityThreshold);
  EXPECT_EQ(s.m_numNonContactInnerIterations, defaults.m_numNonContactInnerIterations);
  EXPECT_EQ(w.getNumCollisionObjects(), 0);
  EXPECT_EQ(w.getNumConstraints(), 0);
}

TEST(BulletWorld, ShapesGetTheirDimensionsAndAxes) {
  BulletPhysics w;
  struct Case {
    const char* name;
    btRigidBody* body;
    int shapeType;
    int upAxis;  // -1: no axis
    btVector3 halfExtents;
  };
  // Building the table also creates the bodies, so its five rows count towards the total checked
  // at the end. Axis code 7 names no axis and is expected to give the Y axis, index 1.
  const Case cases[] = {
      {"box 2,4,6", w.CreateBox(2, 4, 6, &kIdentity, 1, 0, 0, 0, 0, false, 1, -1), BOX_SHAPE_PROXYTYPE, -1, {1, 2, 3}},
      {"cylinder Y", w.CreateCylinder(0.5f, 3, 1, &kIdentity, 1, 0, 0, 0, 0, false, 1, -1), CYLINDER_SHAPE_PROXYTYPE, 1,
       {0.5f, 0.5f, 1.5f}},
      {"cylinder Z", w.CreateCylinder(0.5f, 3, 2, &kIdentity, 1, 0, 0, 0, 0, false, 1, -1), CYLINDER_SHAPE_PROXYTYPE, 2,
       {0.5f, 0.5f, 1.5f}},
      {"cylinder X", w.CreateCylinder(0.5f, 3, 0, &kIdentity, 1, 0, 0, 0, 0, false, 1, -1), CYLINDER_SHAPE_PROXYTYPE, 0,
       {0.5f, 0.5f, 1.5f}},
      {"cylinder code 7", w.CreateCylinder(0.5f, 3, 7, &kIdentity, 1, 0, 0, 0, 0, false, 1, -1),
       CYLINDER_SHAPE_PROXYTYPE, 1, {0.5f, 0.5f, 1.5f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // ASSERT leaves the test at once on a mismatch, so the casts below are reached only with the
    // shape type they expect.
    ASSERT_EQ(c.body->getCollisionShape()->getShapeType(), c.shapeType);
    if (c.shapeType == BOX_SHAPE_PROXYTYPE) {
      // Bullet stores these shapes shrunk by the collision margin. This getter adds the margin
      // back, so edges 2, 4, 6 give exactly 1, 2, 3.
      EXPECT_EQ(static_cast<btBoxShape*>(c.body->getCollisionShape())->getHalfExtentsWithMargin(), c.halfExtents);
    } else {
      auto* cylinder = static_cast<btCylinderShape*>(c.body->getCollisionShape());
      EXPECT_EQ(cylinder->getUpAxis(), c.upAxis);
      EXPECT_EQ(cylinder->getHalfExtentsWithMargin(), c.halfExtents);
    }
  }
  struct CapsuleCase {
    int axis;
    int upAxis;
  };
  // The last pair passes -1, which is no axis and is expected to fall back to Y, as code 7 does
  // for cylinders.
  for (const CapsuleCase c : {CapsuleCase{0, 0}, CapsuleCase{1, 1}, CapsuleCase{2, 2}, CapsuleCase{-1, 1}}) {
    SCOPED_TRACE("capsule axis " + std::to_string(c.axis));
    btRigidBody* body = w.CreateCapsule(0.25f, 2, c.axis, &kIdentity, 1, 0, 0, 0, 0, false, 1, -1);
    auto* capsule = static_cast<btCapsuleShape*>(body->getCollisionShape());
    EXPECT_EQ(capsule->getShapeType(), CAPSULE_SHAPE_PROXYTYPE);
    EXPECT_EQ(capsule->getUpAxis(), c.upAxis);
    EXPECT_FLOAT_EQ(capsule->getRadius(), 0.25f);
    // Bullet measures a capsule's height between the centres of its two caps, so length 2 gives a
    // half height of 1 and the radius is not part of it.
    EXPECT_FLOAT_EQ(capsule->getHalfHeight(), 1.0f);
  }
  btRigidBody* sphere = w.CreateSphere(0.75f, &kIdentity, 1, 0, 0, 0, 0, false, 1, -1);
  EXPECT_FLOAT_EQ(static_cast<btSphereShape*>(sphere->getCollisionShape())->getRadius(), 0.75f);
  // Five bodies from the table, four capsules and one sphere.
  EXPECT_EQ(w.getNumCollisionObjects(), 10);
}

// The same arguments go through all four shape makers, with different values for restitution,
// friction and the two dampings, so that swapped parameters in one of them would show.
TEST(BulletWorld, KinematicBodiesHaveNoMassAndNeverSleep) {
  BulletPhysics w;
  const glm::mat4 start = At(1, 2, 3);
  btRigidBody* bodies[] = {
      w.CreateBox(1, 1, 1, &start, 5, 0.1f, 0.2f, 0.3f, 0.4f, true, 4, 6),
      w.CreateSphere(1, &start, 5, 0.1f, 0.2f, 0.3f, 0.4f, true, 4, 6),
      w.CreateCapsule(1, 2, 1, &start, 5, 0.1f, 0.2f, 0.3f, 0.4f, true, 4, 6),
      w.CreateCylinder(1, 2, 1, &start, 5, 0.1f, 0.2f, 0.3f, 0.4f, true, 4, 6),
  };
  for (btRigidBody* b : bodies) {
    SCOPED_TRACE(b->getCollisionShape()->getName());
    EXPECT_EQ(b->getInvMass(), 0.0f);  // mass 0 whatever was passed
    EXPECT_EQ(b->getLocalInertia(), btVector3(0, 0, 0));
    EXPECT_TRUE(b->getCollisionFlags() & btCollisionObject::CF_KINEMATIC_OBJECT);
    EXPECT_EQ(b->getActivationState(), DISABLE_DEACTIVATION);
    EXPECT_EQ(b->getLinearSleepingThreshold(), 0.0f);
    EXPECT_EQ(b->getAngularSleepingThreshold(), 0.0f);
    // A body has a broadphase handle only once it is in a world, so this also shows that the
    // Create call added it, with group 4 and mask 6.
    EXPECT_EQ(b->getBroadphaseHandle()->m_collisionFilterGroup, 4);
    EXPECT_EQ(b->getBroadphaseHandle()->m_collisionFilterMask, 6);
    EXPECT_FLOAT_EQ(b->getRestitution(), 0.1f);
    EXPECT_FLOAT_EQ(b->getFriction(), 0.2f);
    EXPECT_FLOAT_EQ(b->getLinearDamping(), 0.3f);
    EXPECT_FLOAT_EQ(b->getAngularDamping(), 0.4f);
    // Exact comparison works because the start is a plain translation by small whole numbers,
    // which the conversion to Bullet's transform and back keeps unchanged.
    EXPECT_EQ(w.GetWorld(b), start);
  }
  // A simulated body has its mass and inertia, and the library clamps the damping into [0, 1].
  btRigidBody* dynamic = w.CreateBox(1, 1, 1, &start, 2, 0, 0, 3.0f, -1.0f, false, 1, -1);
  EXPECT_FLOAT_EQ(dynamic->getInvMass(), 0.5f);
  EXPECT_GT(dynamic->getLocalInertia().x(), 0.0f);
  EXPECT_FALSE(dynamic->getCollisionFlags() & btCollisionObject::CF_KINEMATIC_OBJECT);
  EXPECT_EQ(dynamic->getActivationState(), DISABLE_DEACTIVATION);
  // The 3.0 passed as linear damping is cut to 1 and the -1.0 passed as angular damping is raised
  // to 0.
  EXPECT_EQ(dynamic->getLinearDamping(), 1.0f);
  EXPECT_EQ(dynamic->getAngularDamping(), 0.0f);
}

TEST(BulletWorld, MovedBodiesReadBackAndRemovalFreesThem) {
  BulletPhysics w;
  btRigidBody* a = DynamicBox(w, kIdentity);
  DynamicBox(w, At(0, 5, 0));
  const glm::mat4 to = At(1, 2, 3) * glm::rotate(glm::mat4(1.0f), 0.5f, glm::vec3(0, 0, 1));
  w.MoveRigidBody(a, &to);
  const glm::mat4 back = w.GetWorld(a);
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) EXPECT_NEAR(back[c][r], to[c][r], 1e-6f) << c << "," << r;
  // The two static converters must give bit for bit what moving the body and reading it back gave;
  // only the comparison with the input matrix needs a tolerance, because of the rotation.
  EXPECT_EQ(BulletPhysics::ConvertMatrixBTToGL(BulletPhysics::ConvertMatrixGLToBT(to)), back);
  // A null body is accepted and ignored, so both boxes are still counted.
  w.removeRigidBody(nullptr);
  EXPECT_EQ(w.getNumCollisionObjects(), 2);
  // The pointer must not be used after this call; only the world's count is checked.
  w.removeRigidBody(a);
  EXPECT_EQ(w.getNumCollisionObjects(), 1);
}

TEST(BulletWorld, SpringJointsSpringOnlyOnAxesWithStiffness) {
  BulletPhysics w;
  btRigidBody* a = DynamicBox(w, kIdentity);
  btRigidBody* b = DynamicBox(w, At(0, 2, 0));
  // Bullet numbers the axes with the three linear ones first and then the three angular ones, so
  // index 3 is the first angular axis and the only one given a spring here.
  const float stiffness[6] = {0, 0, 0, 50, 0, 0};
  // The 9s belong to axes without stiffness and must not reach the joint; axis 0 is checked below
  // to show that they were left out.
  const float damping[6] = {9, 9, 9, 0.5f, 9, 9};
  const glm::vec3 zero(0.0f);
  btGeneric6DofSpringConstraint* two =
      w.Add6DofSpringConstraint(a, b, At(0, 1, 0), At(0, -1, 0), zero, zero, glm::vec3(-1), glm::vec3(1), stiffness,
                                damping);
  for (int axis = 0; axis < 6; ++axis) EXPECT_EQ(two->isSpringEnabled(axis), axis == 3) << axis;
  EXPECT_EQ(two->getStiffness(3), 50.0f);
  EXPECT_EQ(two->getDamping(3), 0.5f);
  EXPECT_EQ(two->getDamping(0), 1.0f);  // the library's default: axes without a spring keep it
  EXPECT_FLOAT_EQ(two->getParam(BT_CONSTRAINT_STOP_CFM, 0), 1e-5f);
  EXPECT_FALSE(a->checkCollideWith(b));  // the two-body form disables collisions between them
  btVector3 lower(0, 0, 0);  // the getter fills three components only
  two->getAngularLowerLimit(lower);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(lower[i], -1.0f) << i;

  // The one-body form takes a single frame and follows the same rule: a spring only where the
  // stiffness is not zero.
  btGeneric6DofSpringConstraint* one =
      w.Add6DofSpringConstraint(a, At(0, 1, 0), zero, zero, zero, zero, stiffness, damping);
  EXPECT_TRUE(one->isSpringEnabled(3));
  EXPECT_FALSE(one->isSpringEnabled(0));
  EXPECT_EQ(w.getNumConstraints(), 2);
  // Removing a joint only takes it off the world's list. The caller still owns it, so each is
  // deleted below, after the world has let go of it and while both bodies still exist.
  w.removeConstraint(one);
  w.removeConstraint(two);
  EXPECT_EQ(w.getNumConstraints(), 0);
  delete one;
  delete two;
}

TEST(BulletWorld, TimeStepIsClampedAndShortStepsAccumulate) {
  // Declared before the world, because the world takes its start time from this clock. Advance
  // counts microseconds, while the time step read back is in seconds.
  ManualClock clock;
  BulletPhysics w;  // the clock starts here
  clock.Advance(400);
  EXPECT_EQ(w.getDeltaTimeMicroseconds(), 0.001f);  // not reset
  clock.Advance(400);
  EXPECT_EQ(w.getDeltaTimeMicroseconds(), 0.001f);  // 0.8 ms since the start
  clock.Advance(700);
  EXPECT_EQ(w.getDeltaTimeMicroseconds(), 0.0015f);  // 1.5 ms: taken, the clock starts again
  clock.Advance(500);
  // 0.5 ms since the restart, so the 0.001 s floor applies. Had the last read not restarted the
  // clock, this would be 2 ms.
  EXPECT_EQ(w.getDeltaTimeMicroseconds(), 0.001f);
  clock.Advance(2000000);
  // 2.0005 s have built up since the last restart, and the result is cut to the 0.1 s ceiling.
  EXPECT_EQ(w.getDeltaTimeMicroseconds(), 0.1f);
}

TEST(BulletWorld, SingleStepTakesOneSixtiethAtMost) {
  BulletPhysics w;
  btRigidBody* box = DynamicBox(w, kIdentity);
  // A whole second is asked for, but only one sub-step of 1/60 s is run, so the speed is 9.8 / 60,
  // about 0.163, and not 9.8.
  w.StepSimulation(1.0f);
  EXPECT_NEAR(box->getLinearVelocity().y(), -9.8f / 60.0f, 1e-5f);
  // One second would need 60 sub-steps and at most three are allowed. With the one already taken
  // that makes four, so the speed is about 0.653.
  w.StepSimulation(1.0f, 3, 0.016667f);
  EXPECT_NEAR(box->getLinearVelocity().y(), -9.8f * 4 * 0.016667f, 1e-3f);
}

TEST(BulletWorld, DroppedBoxComesToRestOnTheGround) {
  BulletPhysics w;
  // The slab is 1 thick and centred at -0.5, so its top face lies at y = 0 and a unit box resting
  // on it has its centre at 0.5.
  const glm::mat4 ground = At(0, -0.5f, 0);
  w.CreateBox(10, 1, 10, &ground, 0, 0, 0.8f, 0, 0, true, 1, -1);
  btRigidBody* box = DynamicBox(w, At(0.2f, 3, 0));
  // This is six seconds in all, with about two sub-steps a call, which stays under the limit of
  // three. The 2.5 unit fall takes about 0.7 s, so the rest is time to settle.
  for (int i = 0; i < 180; ++i) w.StepSimulation(1.0f / 30.0f, 3, 0.016667f);
  const glm::mat4 rest = w.GetWorld(box);
  EXPECT_NEAR(rest[3][1], 0.5f, 0.02f);  // a face on the ground's top face
  // The slab reaches 5 units out from its centre; taking off the box's half edge leaves 4.5.
  EXPECT_LT(std::abs(rest[3][0]), 4.5f);  // still over the ground
  EXPECT_LT(std::abs(rest[3][2]), 4.5f);
  // Speed is checked and not sleep, because simulated bodies are made with deactivation disabled
  // and do not fall asleep.
  EXPECT_LT(box->getLinearVelocity().length(), 0.05f);
}

TEST(BulletWorld, WindPushesAndClearingStopsDynamicBodies) {
  BulletPhysics w;
  // Without gravity the wind is the only thing that accelerates the box, so the vectors below can
  // be compared exactly.
  w.SetGravity(0);
  btRigidBody* box = DynamicBox(w, kIdentity);
  const glm::mat4 far = At(0, 10, 0);
  btRigidBody* fixed = w.CreateBox(1, 1, 1, &far, 0, 0, 0, 0, 0, true, 1, -1);
  w.AddWindToWorld(2.0f, glm::vec3(1, 0, 0));
  // Strength 2 times the direction (1, 0, 0). It has to be read before the step, since Bullet
  // clears the gathered forces once it has stepped.
  EXPECT_EQ(box->getTotalForce(), btVector3(2, 0, 0));
  w.StepSimulation(1.0f / 60.0f);
  EXPECT_GT(box->getLinearVelocity().x(), 0.0f);
  // This clears velocity as well as force, so the box stops dead and does not drift on.
  w.ClearRigidBodyForces();
  EXPECT_EQ(box->getLinearVelocity(), btVector3(0, 0, 0));
  EXPECT_EQ(box->getTotalForce(), btVector3(0, 0, 0));
  EXPECT_EQ(fixed->getLinearVelocity(), btVector3(0, 0, 0));
}

// A capped world makes no pair past its cap (and says so once), keeps the pairs it has, and still
// filters by the bodies' groups and masks; a world never capped has no bound.
TEST(BulletWorld, ACappedWorldMakesNoPairPastItsCapAndKeepsItsFilter) {
  BulletPhysics capped;
  capped.CapPairs(3);
  BulletPhysics open;
  for (BulletPhysics* w : {&capped, &open}) {
    // The boxes have edge 1 and stand 0.1 apart, so all four overlap one another: 4 * 3 / 2 = 6
    // possible pairs. The open world must reach 6 and the capped one must stop at 3.
    for (int i = 0; i < 4; ++i) DynamicBox(*w, At(0.1f * float(i), 0, 0));
    w->CreateBox(1, 1, 1, &kIdentity, 1, 0, 0, 0, 0, false, 1, 0);  // collides with nothing
  }
  EXPECT_EQ(capped.getNumOverlappingPairs(), 3);
  EXPECT_TRUE(capped.TakePairsCut());
  // Asking takes the flag down, so a second call with no new cut in between gives false.
  EXPECT_FALSE(capped.TakePairsCut());
  EXPECT_EQ(open.getNumOverlappingPairs(), 6);
  EXPECT_FALSE(open.TakePairsCut());
  // A raised cap lets new pairs come, up to it, also as the bodies move.
  capped.CapPairs(5);
  // This box overlaps the four others, which offers four new pairs on top of the three kept. Only
  // two fit under the cap of 5.
  DynamicBox(capped, At(0.05f, 0, 0));
  EXPECT_EQ(capped.getNumOverlappingPairs(), 5);
  for (int i = 0; i < 3; ++i) capped.StepSimulation(1.0f / 60.0f);
  // An upper bound and not an equality, since the overlapping boxes push each other apart and
  // pairs may end as they move.
  EXPECT_LE(capped.getNumOverlappingPairs(), 5);
}

// A camera on the Z axis, ten units out, over a 100 x 100 viewport: pixel (50, 50) looks at the
// origin.
class Picking : public ::testing::Test {
 protected:
  void SetUp() override { w.SetGravity(0); }
  void Camera(uint32_t width = 100, uint32_t height = 100, float targetZ = 0.0f) {
    // The first camera prints a message. It is swallowed here so that Press captures only what the
    // press itself writes.
    StdCapture quiet;
    w.setRender(0, 0, 10, 0, 0, targetZ, width, height);
  }
  std::string Press(float x, float y) {
    StdCapture out;
    // Button 0 with state 1 is a press and state 0 a release. The callback gives false even when
    // it picks something, so the tests look at pickedBody for the outcome.
    EXPECT_FALSE(w.mouseButtonCallback(0, 1, x, y));
    return out.out();
  }
  BulletPhysics w;
};

TEST_F(Picking, NothingWithoutACameraAndTheFirstCameraIsAnnounced) {
  DynamicBox(w, kIdentity);
  {
    StdCapture out;
    // No setRender call has been made yet, so press, move and ray all do nothing and print
    // nothing, although a box stands at the origin.
    EXPECT_FALSE(w.mouseButtonCallback(0, 1, 50, 50));
    EXPECT_FALSE(w.mouseMoveCallback(50, 50));
    EXPECT_EQ(w.getRayTo(50, 50), btVector3(0, 0, 0));
    EXPECT_EQ(out.out(), "");
  }
  EXPECT_EQ(w.pickedBody, nullptr);
  StdCapture out;
  w.setRender(0, 0, 10, 0, 0, 0, 100, 100);
  w.setRender(0, 0, 10, 0, 0, 0, 100, 100);
  // Two camera calls, but the message appears once.
  EXPECT_EQ(out.out(), "init renderer");
  EXPECT_EQ(w.getRayTo(50, 50), btVector3(0, 0, -2990));
  // The ray ends 3000 units ahead of the eye, 10 - 3000 = -2990, on a plane 6000 units wide and
  // high. A pixel is therefore 60 units, and pixel (0, 0) is the top left corner, with y positive.
  EXPECT_EQ(w.getRayTo(0, 0), btVector3(-3000, 3000, -2990));
}

TEST_F(Picking, PressHoldsADynamicBodyAndDraggingKeepsItsDistance) {
  btRigidBody* box = DynamicBox(w, kIdentity);
  Camera();
  EXPECT_EQ(Press(50, 50),
            "camera position: [0.000000 0.000000 10.000000] \n"
            "rayFrom: [0.000000,0.000000,10.000000]  rayTo [0.000000,0.000000,-2990.000000] \n"
            "hit !\n\n\n\n\n hit!!!!!!!!!!!!!!!!!!!!!!!!!!!!!! \n");
  ASSERT_EQ(w.pickedBody, box);
  ASSERT_NE(w.pickConstraint, nullptr);
  // The hold is itself a constraint in the world, so it shows up in the count.
  EXPECT_EQ(w.getNumConstraints(), 1);
  // From the eye at z = 10 to the box's front face at z = 0.5.
  EXPECT_FLOAT_EQ(w.oldPickingDistance, 9.5f);
  EXPECT_FLOAT_EQ(w.pickConstraint->m_setting.m_impulseClamp, 30.0f);
  EXPECT_FLOAT_EQ(w.pickConstraint->m_setting.m_tau, 0.001f);

  // Ten pixels right of centre aims at x = 600 on the far plane. The held point moves onto that
  // ray but stays 9.5 from the eye, which puts its x at about 1.86.
  EXPECT_FALSE(w.mouseMoveCallback(60, 50));
  const btVector3 eye(0, 0, 10);
  const btVector3 pivot = w.pickConstraint->getPivotInB();
  EXPECT_NEAR((pivot - eye).length(), 9.5f, 1e-4f);
  EXPECT_GT(pivot.x(), 0.0f);
  // A dot product of 1 between unit vectors means that the pivot lies exactly in the direction of
  // the new ray.
  EXPECT_NEAR((pivot - eye).normalized().dot((w.getRayTo(60, 50) - eye).normalized()), 1.0f, 1e-6f);

  StdCapture out;
  EXPECT_FALSE(w.mouseButtonCallback(0, 0, 60, 50));  // released
  EXPECT_EQ(out.out(), "");
  EXPECT_EQ(w.pickedBody, nullptr);
  EXPECT_EQ(w.getNumConstraints(), 0);
  // Letting go must leave the body in the activation state it was created with.
  EXPECT_EQ(box->getActivationState(), DISABLE_DEACTIVATION);
}

TEST_F(Picking, ASecondPressLetsTheFirstBodyGo) {
  btRigidBody* left = DynamicBox(w, At(-2, 0, 0));
  btRigidBody* right = DynamicBox(w, At(2, 0, 0));
  Camera();
  // Pixel x for world x = +-2 at the boxes' front face: x/100*6000 - 3000 scaled to depth 9.5.
  const float offset = 2.0f / 9.5f * 3000.0f / 6000.0f * 100.0f;
  // The offset comes to about 10.5 pixels, so the two presses land near x = 39.5 and x = 60.5.
  Press(50 - offset, 50);
  ASSERT_EQ(w.pickedBody, left);
  Press(50 + offset, 50);
  EXPECT_EQ(w.pickedBody, right);
  // There was no release between the presses. A count of 1 shows that the first hold was taken out
  // of the world and not just forgotten.
  EXPECT_EQ(w.getNumConstraints(), 1);
  // Removing the body held takes the pick with it.
  w.removeRigidBody(right);
  EXPECT_EQ(w.pickedBody, nullptr);
  EXPECT_EQ(w.pickConstraint, nullptr);
  EXPECT_EQ(w.getNumConstraints(), 0);
}

TEST_F(Picking, KinematicHitsArePointedAtButNotHeld) {
  const glm::mat4 start(1.0f);
  w.CreateBox(1, 1, 1, &start, 1, 0, 0, 0, 0, true, 1, -1);
  Camera();
  const std::string out = Press(50, 50);
  EXPECT_NE(out.find("rayFrom: "), std::string::npos);
  // The ray was cast, as its printed start shows, but the message for a held body is missing.
  EXPECT_EQ(out.find("hit !"), std::string::npos);
  EXPECT_EQ(w.pickedBody, nullptr);
  EXPECT_FLOAT_EQ(w.oldPickingDistance, 9.5f);
  EXPECT_NEAR(w.hitPosition.z(), 0.5f, 1e-4f);
  // With no body held, the distance and hit point are still recorded, while this field keeps the
  // far end of the ray and not the point that was hit.
  EXPECT_EQ(w.oldPickingPosition, btVector3(0, 0, -2990));
}

TEST_F(Picking, AnEmptyViewportOrACameraOnItsTargetPicksNothing) {
  DynamicBox(w, kIdentity);
  struct Case {
    const char* name;
    uint32_t width, height;
    float targetZ;
  };
  // A viewport with no width or height has no usable aspect ratio, and a target at the eye's own z
  // of 10 gives no direction to look in.
  for (const Case& c : {Case{"zero width", 0, 100, 0.0f}, Case{"zero height", 100, 0, 0.0f},
                        Case{"target on the eye", 100, 100, 10.0f}}) {
    SCOPED_TRACE(c.name);
    Camera(c.width, c.height, c.targetZ);
    EXPECT_EQ(w.getRayTo(50, 50), btVector3(0, 0, 0));
    // The box stands where the centre pixel would normally find it, so this is no ordinary miss:
    // the press stops after printing the camera, before a ray is cast.
    EXPECT_EQ(Press(50, 50), "camera position: [0.000000 0.000000 10.000000] \n");
    EXPECT_EQ(w.pickedBody, nullptr);
  }
}

}  // namespace
}  // namespace kelo::test

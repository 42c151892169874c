/*
 * Wraps a Bullet dynamics world for the rest of the engine: it builds rigid bodies and constraints
 * from glm values, steps the simulation and hands transforms back as glm matrices. The
 * shape-specific creators funnel into CreateShape, which sets up the body and adds it to the
 * world. A body owns its motion state and its collision shape here, and both are deleted with it.
 * A camera given through setRender turns screen positions into rays, with which a press picks a
 * body, a move drags it and a release lets it go.
 */
#include "modules/physics/engine/bullet_physics.h"

#include <cstdio>

namespace {

constexpr float kGravity = -9.8f;
constexpr float kDefaultStep = 1.0f / 60.0f;
constexpr float kMinStep = 0.001f;
constexpr float kMaxStep = 0.1f;
constexpr float kFarPlane = 3000.0f;
constexpr float kRayPlane = 6000.0f;  // twice the far plane times tan(45 degrees)
// Compared with a squared length, which saves the square root.
constexpr float kTinySquared = 1.4210855e-14f;
constexpr float kPickImpulseClamp = 30.0f;
constexpr float kPickTau = 0.001f;
constexpr float kSpringStopCfm = 1.0e-5f;

// The contact-solver settings the world runs with: the library's defaults except a stiffer
// contact error reduction and no split impulse.
btContactSolverInfo SolverSettings() {
  btContactSolverInfo info;
  info.m_tau = 0.6f;
  info.m_damping = 1.0f;
  info.m_friction = 0.3f;
  // Bullet replaces this with the length of the substep whenever it steps the world.
  info.m_timeStep = kDefaultStep;
  info.m_restitution = 0.0f;
  info.m_numIterations = 10;
  info.m_maxErrorReduction = 20.0f;
  info.m_sor = 1.0f;
  info.m_erp = 0.2f;
  info.m_erp2 = 0.8f;
  info.m_globalCfm = 0.0f;
  // With split impulse off, the penetration threshold and the turn setting below have no effect.
  info.m_splitImpulse = 0;
  info.m_splitImpulsePenetrationThreshold = -0.04f;
  info.m_splitImpulseTurnErp = 0.1f;
  info.m_linearSlop = 0.0f;
  info.m_warmstartingFactor = 0.85f;
  info.m_solverMode = SOLVER_USE_WARMSTARTING | SOLVER_SIMD;
  info.m_restingContactRestitutionThreshold = 2;
  info.m_minimumSolverBatchSize = 128;
  info.m_maxGyroscopicForce = 100.0f;
  info.m_singleAxisRollingFrictionThreshold = 1e30f;
  info.m_leastSquaresResidualThreshold = 0.0f;
  return info;
}

// Normalising a zero vector divides by zero. A camera looking straight up or down gives such a
// vector in CameraRay, and the X axis then stands in for its sideways direction.
btVector3 NormalisedOrX(btVector3 v) {
  return v.length2() < kTinySquared ? btVector3(1, 0, 0) : v.normalized();
}

template <class Constraint>
void SetLimits(Constraint* c, glm::vec3 linearLower, glm::vec3 linearUpper, glm::vec3 angularLower,
               glm::vec3 angularUpper) {
  // Bullet reads the limits axis by axis: equal values lock the axis, a lower value above the
  // upper one frees it, and anything else is a range. Limits of 0 and 0 lock an axis, while 1 and
  // 0 let it move without bound. Angular limits are in radians.
  c->setLinearLowerLimit(BulletPhysics::ConvertVectorGLToBT(linearLower));
  c->setLinearUpperLimit(BulletPhysics::ConvertVectorGLToBT(linearUpper));
  c->setAngularLowerLimit(BulletPhysics::ConvertVectorGLToBT(angularLower));
  c->setAngularUpperLimit(BulletPhysics::ConvertVectorGLToBT(angularUpper));
}

void SetSprings(btGeneric6DofSpringConstraint* c, const float* stiffness, const float* damping) {
  // Both arrays must hold six values: axes 0 to 2 are the linear ones, 3 to 5 the angular ones.
  // With a stiffness of {0, 0, 0, 10, 0, 0} only axis 3 gets a spring, and only its damping is
  // read.
  for (int axis = 0; axis < 6; ++axis) {
    if (stiffness[axis] == 0.0f) continue;  // a NaN gets its spring
    c->enableSpring(axis, true);
    c->setStiffness(axis, stiffness[axis]);
    c->setDamping(axis, damping[axis]);
  }
}

}  // namespace

BulletPhysics::BulletPhysics(int poolSize) {
  btDefaultCollisionConstructionInfo info;
  // Null pools make the configuration create and own its pools, using the sizes given below.
  info.m_persistentManifoldPool = nullptr;
  info.m_collisionAlgorithmPool = nullptr;
  info.m_defaultMaxPersistentManifoldPoolSize = poolSize;
  info.m_defaultMaxCollisionAlgorithmPoolSize = poolSize;
  info.m_customCollisionAlgorithmMaxElementSize = 0;
  info.m_useEpaPenetrationAlgorithm = 1;
  collisionConfiguration = new btDefaultCollisionConfiguration(info);
  dispatcher = new btCollisionDispatcher(collisionConfiguration);
  broadphase = new btDbvtBroadphase(nullptr);
  solver = new btSequentialImpulseConstraintSolver();
  // The world keeps plain pointers to these four parts and does not delete them, so they must
  // outlive it.
  world = new btDiscreteDynamicsWorld(dispatcher, broadphase, solver, collisionConfiguration);
  world->setGravity(btVector3(0, kGravity, 0));
  world->getSolverInfo() = SolverSettings();
}

BulletPhysics::~BulletPhysics() {
  // Must come first: letting go touches the picked body, which the loop below deletes.
  removePickingConstraint();
  renderCamera.reset();
  // Every pair at once first: taking out each body then walks no pairs, so a world of many
  // overlapping bodies goes in time linear in what it holds.
  struct DropAll : btOverlapCallback {
    // Returning true tells Bullet to remove the pair.
    bool processOverlap(btBroadphasePair&) override { return true; }
  } drop;
  world->getPairCache()->processAllOverlappingPairs(&drop, dispatcher);
  // Goes from the end because each pass removes an object from the array being walked.
  for (int i = world->getNumCollisionObjects() - 1; i >= 0; --i) {
    btCollisionObject* object = world->getCollisionObjectArray()[i];
    btRigidBody* body = btRigidBody::upcast(object);
    if (body && body->getMotionState()) delete body->getMotionState();
    world->removeCollisionObject(object);
    // The shape is fetched while the object still exists and deleted after it. Each object must
    // have a shape of its own, since a shape shared by two bodies would be deleted twice.
    btCollisionShape* shape = object->getCollisionShape();
    delete object;
    delete shape;
  }
  // Taken down in reverse order of creation, so nothing goes while a part built on it is still
  // alive.
  delete world;
  delete solver;
  delete broadphase;
  delete dispatcher;
  delete collisionConfiguration;
}

// The value is signed along Y: -9.8 pulls down as the constructor's setting does, and a positive
// one pushes bodies up.
void BulletPhysics::SetGravity(float g) { world->setGravity(btVector3(0, g, 0)); }

void BulletPhysics::SetDebugMode(int mode) {
  // Without a debug drawer in the world the call has no effect.
  if (btIDebugDraw* drawer = world->getDebugDrawer()) drawer->setDebugMode(mode);
}

void BulletPhysics::DebugDrawWorld() { world->debugDrawWorld(); }

int BulletPhysics::getNumCollisionObjects() const { return world->getNumCollisionObjects(); }

int BulletPhysics::getNumConstraints() const { return world->getNumConstraints(); }

int BulletPhysics::getNumOverlappingPairs() const { return world->getPairCache()->getNumOverlappingPairs(); }

void BulletPhysics::CapPairs(size_t most) {
  // The filter is made on the first call and stays installed, because the pair cache holds a plain
  // pointer to it. Later calls change just the limit.
  if (!pairCap) {
    pairCap = std::make_unique<kelo::physics::PairCap>(*world->getPairCache());
    world->getPairCache()->setOverlapFilterCallback(pairCap.get());
  }
  pairCap->set_most(most);
}

// False as long as CapPairs has not been called.
bool BulletPhysics::TakePairsCut() { return pairCap && pairCap->TakeCut(); }

// Takes full edge lengths, whereas Bullet wants half extents: an edge of 2 becomes 1. A kinematic
// body gets mass 0 whatever mass was given, because Bullet expects such bodies to have none. The
// start matrix must not be null, as CreateShape dereferences it.
btRigidBody* BulletPhysics::CreateBox(float x, float y, float z, const glm::mat4* start, float mass,
                                      float restitution, float friction, float linearDamping, float angularDamping,
                                      bool kinematic, int32_t group, int32_t mask) {
  return CreateShape(new btBoxShape(btVector3(x / 2, y / 2, z / 2)), start, kinematic ? 0.0f : mass, restitution,
                     friction, linearDamping, angularDamping, kinematic, group, mask);
}

btRigidBody* BulletPhysics::CreateSphere(float radius, const glm::mat4* start, float mass, float restitution,
                                         float friction, float linearDamping, float angularDamping, bool kinematic,
                                         int32_t group, int32_t mask) {
  return CreateShape(new btSphereShape(radius), start, kinematic ? 0.0f : mass, restitution, friction,
                     linearDamping, angularDamping, kinematic, group, mask);
}

btRigidBody* BulletPhysics::CreateCapsule(float radius, float height, int32_t axis, const glm::mat4* start,
                                          float mass, float restitution, float friction, float linearDamping,
                                          float angularDamping, bool kinematic, int32_t group, int32_t mask) {
  // Axis 2 is Z and 0 is X; any other value gives Y. Bullet's capsule height is the distance
  // between the centres of its two end spheres, so a radius of 0.5 and a height of 2 make a
  // capsule 3 long.
  btCollisionShape* shape = axis == 2   ? static_cast<btCollisionShape*>(new btCapsuleShapeZ(radius, height))
                            : axis == 0 ? new btCapsuleShapeX(radius, height)
                                        : new btCapsuleShape(radius, height);
  return CreateShape(shape, start, kinematic ? 0.0f : mass, restitution, friction, linearDamping, angularDamping,
                     kinematic, group, mask);
}

btRigidBody* BulletPhysics::CreateCylinder(float radius, float height, int32_t axis, const glm::mat4* start,
                                           float mass, float restitution, float friction, float linearDamping,
                                           float angularDamping, bool kinematic, int32_t group, int32_t mask) {
  const btVector3 halfExtents(radius, radius, height / 2);
  btCollisionShape* shape = axis == 2   ? static_cast<btCollisionShape*>(new btCylinderShapeZ(halfExtents))
                            : axis == 0 ? new btCylinderShapeX(halfExtents)
                                        : new btCylinderShape(halfExtents);
  return CreateShape(shape, start, kinematic ? 0.0f : mass, restitution, friction, linearDamping, angularDamping,
                     kinematic, group, mask);
}

// Takes over the shape: it is deleted together with the body, so a caller must pass a new one each
// time. Group and mask decide which bodies it collides with, and also whether the ray in pickBody
// can hit it.
btRigidBody* BulletPhysics::CreateShape(btCollisionShape* shape, const glm::mat4* start, float mass,
                                        float restitution, float friction, float linearDamping, float angularDamping,
                                        bool kinematic, int32_t group, int32_t mask) {
  btVector3 inertia(0, 0, 0);
  // A mass of 0 makes the body static in Bullet, and its inertia stays zero.
  if (mass != 0.0f) shape->calculateLocalInertia(mass, inertia);
  auto* motion = new btDefaultMotionState(ConvertMatrixGLToBT(*start));
  btRigidBody::btRigidBodyConstructionInfo info(mass, motion, shape, inertia);
  auto* body = new btRigidBody(info);
  body->setRestitution(restitution);
  body->setFriction(friction);
  body->setDamping(linearDamping, angularDamping);
  // Set before the body is added, because the world looks at these flags when it takes a body in.
  if (kinematic) body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
  // Keeps the body from falling asleep, so it answers at once to wind, moved kinematic bodies and
  // changed gravity.
  body->setActivationState(DISABLE_DEACTIVATION);
  body->setSleepingThresholds(0, 0);
  world->addRigidBody(body, group, mask);
  return body;
}

// Takes a shape made by the caller and becomes its owner. Unlike CreateShape it uses Bullet's
// default collision groups and leaves the body free to fall asleep. The colour is ignored.
btRigidBody* BulletPhysics::createRigidBody(float mass, const btTransform& startTransform, btCollisionShape* shape,
                                            const glm::vec4& /*colour*/) {
  btVector3 inertia(0, 0, 0);
  if (mass != 0.0f) shape->calculateLocalInertia(mass, inertia);
  auto* motion = new btDefaultMotionState(startTransform);
  btRigidBody::btRigidBodyConstructionInfo info(mass, motion, shape, inertia);
  auto* body = new btRigidBody(info);
  body->setUserIndex(-1);
  world->addRigidBody(body);
  return body;
}

void BulletPhysics::MoveRigidBody(btRigidBody* body, const glm::mat4* matrix) {
  const btTransform t = ConvertMatrixGLToBT(*matrix);
  // Both copies of the transform are needed. GetWorld reads the motion state, and Bullet takes the
  // position of a kinematic body from there on each step, so a body moved alone would jump back.
  body->setCenterOfMassTransform(t);
  body->getMotionState()->setWorldTransform(t);
}

// Reads the motion state, which Bullet keeps interpolated between fixed substeps, so the result
// can differ slightly from the body's own transform. The body must have a motion state, as those
// made by this class do.
glm::mat4 BulletPhysics::GetWorld(btRigidBody* body) const {
  btTransform t;
  body->getMotionState()->getWorldTransform(t);
  return ConvertMatrixBTToGL(t);
}

// Null is accepted. The pointer is invalid afterwards, and so is the body's shape. Constraints
// that the caller attached to the body must be removed beforehand, because they keep referring to
// it.
void BulletPhysics::removeRigidBody(btRigidBody* body) {
  if (!body) return;
  // The picking constraint refers to this body, so it has to go first.
  if (body == pickedBody) removePickingConstraint();
  btCollisionShape* shape = body->getCollisionShape();
  delete body->getMotionState();
  world->removeRigidBody(body);
  delete body;
  delete shape;
}

void BulletPhysics::AddWindToWorld(float strength, glm::vec3 direction) {
  // The direction is not normalised, so its length scales the force: strength 3 along (0, 0, 2)
  // gives 6. Being a force, it moves a body of mass 2 with half the acceleration of one of mass 1.
  // Bullet clears forces at the end of a step, so lasting wind must be added again before each
  // one.
  const btVector3 force = strength * ConvertVectorGLToBT(direction);
  for (int i = world->getNumCollisionObjects() - 1; i >= 0; --i) {
    btCollisionObject* object = world->getCollisionObjectArray()[i];
    // Bodies of mass 0 carry this flag, which also covers the kinematic ones made by CreateShape.
    if (object->getCollisionFlags() & btCollisionObject::CF_STATIC_OBJECT) continue;
    if (btRigidBody* body = btRigidBody::upcast(object)) body->applyCentralForce(force);
  }
}

void BulletPhysics::ClearRigidBodyForces() {
  for (int i = world->getNumCollisionObjects() - 1; i >= 0; --i) {
    btCollisionObject* object = world->getCollisionObjectArray()[i];
    if (object->getCollisionFlags() & btCollisionObject::CF_STATIC_OBJECT) continue;
    btRigidBody* body = btRigidBody::upcast(object);
    if (!body) continue;
    body->clearForces();
    body->setLinearVelocity(btVector3(0, 0, 0));
    body->setAngularVelocity(btVector3(0, 0, 0));
    // The forced call is taken whatever state the body is in, where setActivationState can be
    // ignored. A body made by createRigidBody stops falling asleep from here on.
    body->forceActivationState(DISABLE_DEACTIVATION);
  }
}

// The pivot is in the body's own space. The other end is the point in the world where the pivot
// lies at this moment, so the body must be in place before the call.
btPoint2PointConstraint* BulletPhysics::AddPointToPointConstraint(btRigidBody* body, glm::vec3 pivot) {
  auto* c = new btPoint2PointConstraint(*body, ConvertVectorGLToBT(pivot));
  // False leaves collisions between the linked bodies on.
  world->addConstraint(c, false);
  return c;
}

btPoint2PointConstraint* BulletPhysics::AddPointToPointConstraint(btRigidBody* bodyA, btRigidBody* bodyB,
                                                                  glm::vec3 pivotA, glm::vec3 pivotB) {
  auto* c = new btPoint2PointConstraint(*bodyA, *bodyB, ConvertVectorGLToBT(pivotA), ConvertVectorGLToBT(pivotB));
  world->addConstraint(c, false);
  return c;
}

btGeneric6DofConstraint* BulletPhysics::Add6DofConstraint(btRigidBody* bodyA, btRigidBody* bodyB,
                                                          const glm::mat4& frameA, const glm::mat4& frameB,
                                                          glm::vec3 linearLower, glm::vec3 linearUpper,
                                                          glm::vec3 angularLower, glm::vec3 angularUpper) {
  // The final true makes the linear limits count along the axes of frame A, not those of frame B.
  auto* c = new btGeneric6DofConstraint(*bodyA, *bodyB, ConvertMatrixGLToBT(frameA), ConvertMatrixGLToBT(frameB),
                                        true);
  SetLimits(c, linearLower, linearUpper, angularLower, angularUpper);
  world->addConstraint(c, false);
  return c;
}

btGeneric6DofSpringConstraint* BulletPhysics::Add6DofSpringConstraint(
    btRigidBody* bodyA, btRigidBody* bodyB, const glm::mat4& frameA, const glm::mat4& frameB, glm::vec3 linearLower,
    glm::vec3 linearUpper, glm::vec3 angularLower, glm::vec3 angularUpper, const float* stiffness,
    const float* damping) {
  auto* c = new btGeneric6DofSpringConstraint(*bodyA, *bodyB, ConvertMatrixGLToBT(frameA),
                                              ConvertMatrixGLToBT(frameB), true);
  SetLimits(c, linearLower, linearUpper, angularLower, angularUpper);
  SetSprings(c, stiffness, damping);
  c->setParam(BT_CONSTRAINT_STOP_CFM, kSpringStopCfm, 0);
  // Takes the bodies' present relative pose as the rest position of the springs, so both must be
  // placed before this call. It comes after the frames are set because it is measured between
  // them.
  c->setEquilibriumPoint();
  // True switches off collisions between the two linked bodies, unlike the other constraint
  // methods here that a caller can use.
  world->addConstraint(c, true);
  return c;
}

btGeneric6DofSpringConstraint* BulletPhysics::Add6DofSpringConstraint(btRigidBody* body, const glm::mat4& frame,
                                                                      glm::vec3 linearLower, glm::vec3 linearUpper,
                                                                      glm::vec3 angularLower, glm::vec3 angularUpper,
                                                                      const float* stiffness, const float* damping) {
  // Ties the frame to the place in the world it has now. No equilibrium point is set, so the
  // springs rest at zero offset from that anchor.
  auto* c = new btGeneric6DofSpringConstraint(*body, ConvertMatrixGLToBT(frame), true);
  SetLimits(c, linearLower, linearUpper, angularLower, angularUpper);
  SetSprings(c, stiffness, damping);
  world->addConstraint(c, false);
  return c;
}

// Takes the constraint out of the world without deleting the object.
void BulletPhysics::removeConstraint(btTypedConstraint* constraint) { world->removeConstraint(constraint); }

// Advances by whole steps of fixedTimeStep, at most maxSubSteps of them; Bullet carries a
// remainder shorter than one step over to the next call. Time beyond the maximum is lost, so
// timeStep should stay below maxSubSteps times fixedTimeStep.
void BulletPhysics::StepSimulation(float timeStep, int32_t maxSubSteps, float fixedTimeStep) {
  world->stepSimulation(timeStep, maxSubSteps, fixedTimeStep);
}

// At most one substep of 1/60 second: a timeStep of 0.1 still advances the world by a single
// substep, and slow frames therefore slow the motion down.
void BulletPhysics::StepSimulation(float timeStep) { world->stepSimulation(timeStep, 1, kDefaultStep); }

float BulletPhysics::getDeltaTimeMicroseconds() {
  // The result is in seconds, whatever the name says: 20000 microseconds give 0.02.
  float t = static_cast<float>(clock.getTimeMicroseconds()) / 1e6f;
  if (t > kMaxStep) t = kMaxStep;
  // Returns without restarting the clock, so a very short interval goes on growing until a later
  // call measures it. At the other end, 0.25 seconds are cut to 0.1 and the rest is dropped.
  if (t < kMinStep) return kMinStep;
  clock.reset();
  return t;
}

btTransform BulletPhysics::ConvertMatrixGLToBT(const glm::mat4& m) {
  // A glm matrix is indexed column first and Bullet's constructor takes rows, so m[1][0], column 1
  // of row 0, is the second argument. The matrix should hold rotation and translation alone,
  // because a scale would end up in a basis that Bullet treats as a pure rotation.
  const btMatrix3x3 basis(m[0][0], m[1][0], m[2][0], m[0][1], m[1][1], m[2][1], m[0][2], m[1][2], m[2][2]);
  return btTransform(basis, btVector3(m[3][0], m[3][1], m[3][2]));
}

glm::mat4 BulletPhysics::ConvertMatrixBTToGL(const btTransform& t) {
  const btMatrix3x3& b = t.getBasis();
  const btVector3& o = t.getOrigin();
  glm::mat4 m(1.0f);
  // The inverse of the conversion above: b[row][column] fills glm column j, and the fourth row
  // becomes 0, 0, 0, 1.
  for (int j = 0; j < 3; ++j) m[j] = glm::vec4(b[0][j], b[1][j], b[2][j], 0.0f);
  m[3] = glm::vec4(o.x(), o.y(), o.z(), 1.0f);
  return m;
}

btVector3 BulletPhysics::ConvertVectorGLToBT(glm::vec3 v) { return btVector3(v.x, v.y, v.z); }

glm::vec3 BulletPhysics::ConvertVectorBTToGL(const btVector3& v) { return glm::vec3(v.x(), v.y(), v.z()); }

void BulletPhysics::setRender(float px, float py, float pz, float tx, float ty, float tz, uint32_t width,
                              uint32_t height) {
  // The camera appears with the first call; until then the mouse callbacks return early. Later
  // calls update it in place.
  if (!renderCamera) {
    renderCamera = std::make_unique<RenderCamera>();
    std::printf("init renderer");
  }
  renderCamera->position = glm::vec3(px, py, pz);
  renderCamera->target = glm::vec3(tx, ty, tz);
  renderCamera->width = width;
  renderCamera->height = height;
}

// Finds the point on the far plane under a pixel, counted from the top left, and leaves rayTo
// alone on failure. Failure means no camera, a zero width or height, or a target equal to the
// position.
bool BulletPhysics::CameraRay(int32_t x, int32_t y, btVector3& rayTo) const {
  if (!renderCamera || renderCamera->width == 0 || renderCamera->height == 0) return false;
  const btVector3 eye = ConvertVectorGLToBT(renderCamera->position);
  btVector3 forward = ConvertVectorGLToBT(renderCamera->target) - eye;
  if (forward.length2() == 0) return false;
  forward = forward.normalized() * kFarPlane;
  const btVector3 up(0, 1, 0);
  btVector3 hor = NormalisedOrX(forward.cross(up));
  btVector3 vertical = NormalisedOrX(hor.cross(forward));
  const float width = static_cast<float>(renderCamera->width);
  const float height = static_cast<float>(renderCamera->height);
  vertical *= kRayPlane;
  // Scaled by the aspect ratio: a 200 by 100 view spans 12000 across and 6000 down at a distance
  // of 3000.
  hor *= kRayPlane * (width / height);
  // Starts at the top left corner of that plane and moves right and down by the pixel's share. The
  // middle pixel cancels both halves and gives eye + forward; pixel (0, 0) gives the corner
  // itself.
  rayTo = eye + forward - 0.5f * hor + 0.5f * vertical + (static_cast<float>(x) / width) * hor -
          (static_cast<float>(y) / height) * vertical;
  return true;
}

btVector3 BulletPhysics::getRayTo(int32_t x, int32_t y) const {
  btVector3 rayTo(0, 0, 0);
  // A failure gives the origin, which could also be a real point; code that must tell them apart
  // uses CameraRay and its result.
  return CameraRay(x, y, rayTo) ? rayTo : btVector3(0, 0, 0);
}

bool BulletPhysics::pickBody(const btVector3& rayFrom, const btVector3& rayTo) {
  if (!world) return false;
  btCollisionWorld::ClosestRayResultCallback hit(rayFrom, rayTo);
  // Group 1 is Bullet's default group and a mask of -1 accepts all groups. The test works both
  // ways, so a body whose own mask lacks bit 1 is not hit.
  hit.m_collisionFilterGroup = 1;
  hit.m_collisionFilterMask = -1;
  world->rayTest(rayFrom, rayTo, hit);
  std::printf("rayFrom: [%f,%f,%f]  rayTo [%f,%f,%f] \n", rayFrom.x(), rayFrom.y(), rayFrom.z(), rayTo.x(), rayTo.y(),
              rayTo.z());
  if (!hit.hasHit()) return false;
  const btVector3 point = hit.m_hitPointWorld;
  btRigidBody* body = const_cast<btRigidBody*>(btRigidBody::upcast(hit.m_collisionObject));
  if (body && !body->isStaticObject() && !body->isKinematicObject()) {
    removePickingConstraint();  // one body at a time: the one held is let go
    pickedBody = body;
    // Saved before it is overwritten, so that removePickingConstraint can put it back. The body
    // must stay awake while held, or it would stop following the pointer.
    savedActivationState = body->getActivationState();
    body->setActivationState(DISABLE_DEACTIVATION);
    // The hit point in the body's own space, so the body hangs from the spot that was hit and not
    // from its centre.
    const btVector3 localPivot = body->getCenterOfMassTransform().inverse() * point;
    pickConstraint = new btPoint2PointConstraint(*body, localPivot);
    world->addConstraint(pickConstraint, true);
    // The clamp limits how hard the body is pulled and the small tau makes it follow softly
    // instead of snapping to the pointer.
    pickConstraint->m_setting.m_impulseClamp = kPickImpulseClamp;
    pickConstraint->m_setting.m_tau = kPickTau;
    std::puts("hit !\n\n\n\n\n hit!!!!!!!!!!!!!!!!!!!!!!!!!!!!!! ");
  }
  oldPickingPosition = rayTo;
  hitPosition = point;
  // movePickedBody holds the body at this distance along later rays.
  oldPickingDistance = (point - rayFrom).length();
  return false;
}

bool BulletPhysics::movePickedBody(const btVector3& rayFrom, const btVector3& rayTo) {
  if (!pickedBody || !pickConstraint) return false;
  // The target keeps the distance of the original hit: a body picked 5 units away stays 5 units
  // from the camera as the ray turns. Two equal points leave the direction at zero, which must not
  // be normalised.
  btVector3 direction = rayTo - rayFrom;
  if (direction.length2() > 0) direction.normalize();
  pickConstraint->setPivotB(rayFrom + direction * oldPickingDistance);
  return true;
}

void BulletPhysics::removePickingConstraint() {
  if (!pickConstraint) return;
  // The plain setter does not leave DISABLE_DEACTIVATION, hence the forced one. The activate call
  // then wakes a body that had been asleep when picked, so it falls on release instead of hanging
  // in the air.
  pickedBody->forceActivationState(savedActivationState);
  pickedBody->activate();
  // The world must drop the constraint before it is deleted. Clearing both pointers makes a second
  // call harmless.
  world->removeConstraint(pickConstraint);
  delete pickConstraint;
  pickConstraint = nullptr;
  pickedBody = nullptr;
}

// Only button 0 counts. State 1 is a press and picks along the ray through the pointer; any other
// state is a release. Nothing happens before setRender has been called.
bool BulletPhysics::mouseButtonCallback(int32_t button, int32_t state, float x, float y) {
  if (!renderCamera) return false;
  if (button != 0) return false;
  if (state == 1) {
    const glm::vec3& p = renderCamera->position;
    std::printf("camera position: [%f %f %f] \n", p.x, p.y, p.z);
    btVector3 rayTo;
    if (CameraRay(static_cast<int32_t>(x), static_cast<int32_t>(y), rayTo)) pickBody(ConvertVectorGLToBT(p), rayTo);
  } else {
    removePickingConstraint();
  }
  return false;
}

bool BulletPhysics::mouseMoveCallback(float x, float y) {
  if (!renderCamera) return false;
  btVector3 rayTo;
  // Without a picked body movePickedBody does nothing, so moves between picks have no effect.
  if (CameraRay(static_cast<int32_t>(x), static_cast<int32_t>(y), rayTo))
    movePickedBody(ConvertVectorGLToBT(renderCamera->position), rayTo);
  return false;
}

// A physics world of the avatar rigid bodies (the host's, or an item's): a Bullet discrete
// dynamics world with the operations its callers need (bodies of four shapes, spring joints, a
// clamped time step, wind, gravity, a bound on its pairs) and mouse picking for hosts. Callers
// speak glm (column vectors, translation in column 3); the conversions to Bullet's types are
// here. Messages go to standard output.
#pragma once

#include <cstdint>
#include <memory>

#include <btBulletDynamicsCommon.h>
#include <glm/glm.hpp>

#include "modules/physics/engine/pair_cap.h"
#include "modules/physics/engine/physics_clock.h"

// The picking camera: eye point, the point looked at, and the viewport in pixels.
struct RenderCamera {
  glm::vec3 position{0.0f};
  glm::vec3 target{0.0f};
  uint32_t width = 0;
  uint32_t height = 0;
};

class BulletPhysics {
 public:
  // The contact manifolds and collision algorithms the world keeps pooled (more are allocated as
  // they are needed).
  static constexpr int kDefaultPoolSize = 4096;
  explicit BulletPhysics(int poolSize = kDefaultPoolSize);
  ~BulletPhysics();
  BulletPhysics(const BulletPhysics&) = delete;
  BulletPhysics& operator=(const BulletPhysics&) = delete;

  // ---- world settings ----
  void SetGravity(float g);  // (0, g, 0)
  void SetDebugMode(int mode);
  void DebugDrawWorld();
  int getNumCollisionObjects() const;
  int getNumConstraints() const;
  int getNumOverlappingPairs() const;
  // At most `most` overlapping pairs from now on (pair_cap.h); a world never capped has no bound.
  void CapPairs(size_t most);
  // Whether a pair was left out at the cap since the last call.
  bool TakePairsCut();

  // ---- bodies: each is in the world when returned; a kinematic body gets mass 0 ----
  // x, y, z are full edge lengths.
  btRigidBody* CreateBox(float x, float y, float z, const glm::mat4* start, float mass, float restitution,
                         float friction, float linearDamping, float angularDamping, bool kinematic, int32_t group,
                         int32_t mask);
  btRigidBody* CreateSphere(float radius, const glm::mat4* start, float mass, float restitution, float friction,
                            float linearDamping, float angularDamping, bool kinematic, int32_t group, int32_t mask);
  // axis: 0 X, 2 Z, any other value Y.
  btRigidBody* CreateCapsule(float radius, float height, int32_t axis, const glm::mat4* start, float mass,
                             float restitution, float friction, float linearDamping, float angularDamping,
                             bool kinematic, int32_t group, int32_t mask);
  btRigidBody* CreateCylinder(float radius, float height, int32_t axis, const glm::mat4* start, float mass,
                              float restitution, float friction, float linearDamping, float angularDamping,
                              bool kinematic, int32_t group, int32_t mask);
  // Takes the shape; the body gets a motion state of its own and never sleeps.
  btRigidBody* CreateShape(btCollisionShape* shape, const glm::mat4* start, float mass, float restitution,
                           float friction, float linearDamping, float angularDamping, bool kinematic, int32_t group,
                           int32_t mask);
  btRigidBody* createRigidBody(float mass, const btTransform& startTransform, btCollisionShape* shape,
                               const glm::vec4& colour);
  void MoveRigidBody(btRigidBody* body, const glm::mat4* matrix);
  glm::mat4 GetWorld(btRigidBody* body) const;
  // Frees the body with its motion state and shape; a body held by the mouse is let go first.
  void removeRigidBody(btRigidBody* body);
  void AddWindToWorld(float strength, glm::vec3 direction);
  void ClearRigidBodyForces();

  // ---- constraints: added to the world; the caller removes (and deletes) them ----
  btPoint2PointConstraint* AddPointToPointConstraint(btRigidBody* body, glm::vec3 pivot);
  btPoint2PointConstraint* AddPointToPointConstraint(btRigidBody* bodyA, btRigidBody* bodyB, glm::vec3 pivotA,
                                                     glm::vec3 pivotB);
  btGeneric6DofConstraint* Add6DofConstraint(btRigidBody* bodyA, btRigidBody* bodyB, const glm::mat4& frameA,
                                             const glm::mat4& frameB, glm::vec3 linearLower, glm::vec3 linearUpper,
                                             glm::vec3 angularLower, glm::vec3 angularUpper);
  // stiffness and damping: six floats, linear x, y, z then angular x, y, z; a spring on each axis
  // whose stiffness is not 0.
  btGeneric6DofSpringConstraint* Add6DofSpringConstraint(btRigidBody* bodyA, btRigidBody* bodyB,
                                                         const glm::mat4& frameA, const glm::mat4& frameB,
                                                         glm::vec3 linearLower, glm::vec3 linearUpper,
                                                         glm::vec3 angularLower, glm::vec3 angularUpper,
                                                         const float* stiffness, const float* damping);
  btGeneric6DofSpringConstraint* Add6DofSpringConstraint(btRigidBody* body, const glm::mat4& frame,
                                                         glm::vec3 linearLower, glm::vec3 linearUpper,
                                                         glm::vec3 angularLower, glm::vec3 angularUpper,
                                                         const float* stiffness, const float* damping);
  void removeConstraint(btTypedConstraint* constraint);

  // ---- stepping ----
  void StepSimulation(float timeStep, int32_t maxSubSteps, float fixedTimeStep);
  void StepSimulation(float timeStep);  // one sub-step of 1/60 s at most
  // Seconds since the last accepted step, clamped into [0.001, 0.1]; below a millisecond the
  // time keeps accumulating towards the next call.
  float getDeltaTimeMicroseconds();

  // ---- conversions ----
  static btTransform ConvertMatrixGLToBT(const glm::mat4& m);
  static glm::mat4 ConvertMatrixBTToGL(const btTransform& t);
  static btVector3 ConvertVectorGLToBT(glm::vec3 v);
  static glm::vec3 ConvertVectorBTToGL(const btVector3& v);

  // ---- picking ----
  void setRender(float px, float py, float pz, float tx, float ty, float tz, uint32_t width, uint32_t height);
  // The far end of the pick ray through pixel (x, y), origin top left; (0, 0, 0) without a camera,
  // with an empty viewport or with the target on the eye point.
  btVector3 getRayTo(int32_t x, int32_t y) const;
  bool pickBody(const btVector3& rayFrom, const btVector3& rayTo);
  bool movePickedBody(const btVector3& rayFrom, const btVector3& rayTo);
  void removePickingConstraint();
  bool mouseButtonCallback(int32_t button, int32_t state, float x, float y);
  bool mouseMoveCallback(float x, float y);

  btDiscreteDynamicsWorld* world = nullptr;
  btDefaultCollisionConfiguration* collisionConfiguration = nullptr;
  btCollisionDispatcher* dispatcher = nullptr;
  btDbvtBroadphase* broadphase = nullptr;
  btSequentialImpulseConstraintSolver* solver = nullptr;
  btRigidBody* pickedBody = nullptr;
  btPoint2PointConstraint* pickConstraint = nullptr;
  int32_t savedActivationState = 0;
  btVector3 oldPickingPosition{0, 0, 0};
  btVector3 hitPosition{0, 0, 0};
  float oldPickingDistance = 0.0f;
  std::unique_ptr<RenderCamera> renderCamera;
  PhysicsClock clock;
  std::unique_ptr<kelo::physics::PairCap> pairCap;

 private:
  // The pick ray's far end, or false when the camera cannot make one.
  bool CameraRay(int32_t x, int32_t y, btVector3& rayTo) const;
};

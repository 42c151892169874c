// Colliders placed on their bones, and the contact table of each shape.
#include <cmath>
#include <limits>
#include <memory>

#include <gtest/gtest.h>

#include "tests/animator/dynamic_bone/dynamic_bone_test_support.h"

namespace {

using namespace animator;
using kelo::test::MakeTree;

// The tree is kept here because the controller does not own it; letting go of it is how a test
// takes the bone away.
struct Fixture {
  std::shared_ptr<NodeTrees> tree;
  std::shared_ptr<DynamicBoneController> controller;
};

// One bone "c" with the given global placement.
Fixture OneBone(glm::vec3 position, glm::quat rotation = glm::quat(1, 0, 0, 0), glm::vec3 scale = glm::vec3(1)) {
  Fixture f;
  f.tree = MakeTree({{"c", "", position, rotation, scale}});
  f.controller = std::make_shared<DynamicBoneController>(f.tree);
  return f;
}

// Creates a collider on bone "c" and registers it. It has no world placement until UpdateCollider
// or the controller's Update runs, so settings made in between still count.
template <typename Collider>
std::shared_ptr<Collider> Placed(Fixture& f) {
  auto collider = std::make_shared<Collider>("c", 0);
  f.controller->AddCollider(collider);
  return collider;
}

TEST(DynamicBoneCollider, SphereContactTable) {
  Fixture f = OneBone({1, 2, 3});
  auto sphere = Placed<DynamicBoneColliderSphere>(f);
  sphere->SetRadius(1.0f);
  sphere->UpdateCollider();
  // The cases below are offsets from this centre, so a wrong placement stops the test here.
  ASSERT_EQ(sphere->sphereP, glm::vec3(1, 2, 3));
  // Contact needs a distance below 1 + 0.5 = 1.5, and touching at exactly 1.5 is not contact. A
  // particle at distance 0.5 is pushed out along its own direction to 1.5; at the centre there is
  // no direction, so it stays.
  struct Case {
    const char* what;
    glm::vec3 offset;
    bool contact;
    glm::vec3 expected;
  } cases[] = {
      {"at the centre", {0, 0, 0}, false, {0, 0, 0}},
      {"exactly at radius + r", {1.5f, 0, 0}, false, {1.5f, 0, 0}},
      {"inside", {0, 0.5f, 0}, true, {0, 1.5f, 0}},
      {"outside", {0, 0, 2}, false, {0, 0, 2}},
  };
  for (const Case& c : cases) {
    glm::vec3 p = sphere->sphereP + c.offset;
    EXPECT_EQ(sphere->Collide(p, 0.5f), c.contact) << c.what;
    EXPECT_NEAR(glm::distance(p, sphere->sphereP + c.expected), 0.0f, 1e-6f) << c.what;
  }
}

TEST(DynamicBoneCollider, NegativeScaleCountsOnlyAbsoluteX) {
  // The x scale of -2 counts as 2, which doubles the radii: 0.25 to 0.5, 0.5 to 1 and 0.75 to 1.5.
  // A factor of 5 would show that y or z had been used.
  Fixture f = OneBone({0, 0, 0}, glm::quat(1, 0, 0, 0), {-2, 5, 5});
  auto sphere = Placed<DynamicBoneColliderSphere>(f);
  auto capsule = Placed<DynamicBoneColliderCapsule>(f);
  sphere->SetRadius(0.25f);
  capsule->SetStartRadius(0.5f);
  capsule->SetEndRadius(0.75f);
  f.controller->Update(0);  // places every collider
  EXPECT_FLOAT_EQ(sphere->radius, 0.5f);
  EXPECT_FLOAT_EQ(capsule->capsuleR0, 1.0f);
  EXPECT_FLOAT_EQ(capsule->capsuleR1, 1.5f);
}

TEST(DynamicBoneCollider, CapsuleWithoutLengthOrAxisNeverTouches) {
  Fixture f = OneBone({0, 0, 0});
  auto zero = Placed<DynamicBoneColliderCapsule>(f);
  zero->SetLength(0);
  auto badAxis = Placed<DynamicBoneColliderCapsule>(f);
  badAxis->SetDirection(static_cast<Direction>(7));
  f.controller->Update(0);
  // An unlisted direction value reads back as +z, yet this capsule still makes no contact.
  EXPECT_EQ(badAxis->GetLocalDir(), glm::vec3(0, 0, 1));
  for (auto* capsule : {zero.get(), badAxis.get()}) {
    // The starts lie within the default radius of 0.5 around the bone, where a working capsule
    // would push.
    for (glm::vec3 start : {glm::vec3(0.1f, 0, 0), glm::vec3(0, 0.2f, 0.1f), glm::vec3(0)}) {
      glm::vec3 p = start;
      EXPECT_FALSE(capsule->Collide(p, 0.2f));
      EXPECT_EQ(p, start);
      glm::vec3 a = start, b = start + glm::vec3(0, 0, 0.1f);
      EXPECT_FALSE(capsule->Collide(a, b, 0.2f));
    }
  }
}

TEST(DynamicBoneCollider, CapsuleRotationNeedsHalfLengthOfRootPointOne) {
  // A quarter turn about z lays the y axis along -x, but only for long enough capsules.
  const glm::quat quarter = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1));
  // Half lengths of 0.3 and 0.35 lie on either side of the square root of 0.1, about 0.316. Only
  // the longer capsule takes the rotation.
  for (const auto& [length, rotated] : {std::pair{0.6f, false}, std::pair{0.7f, true}}) {
    Fixture f = OneBone({0, 0, 0});
    auto capsule = Placed<DynamicBoneColliderCapsule>(f);
    capsule->SetLength(length);
    capsule->SetRotate(quarter);
    capsule->UpdateCollider();
    const glm::vec3 axis = capsule->capsuleP1 - capsule->capsuleP0;
    if (rotated) {
      // The turn sends +y to -x, so the axis of length 0.7 becomes (-0.7, 0, 0).
      EXPECT_NEAR(axis.x, -length, 1e-5f) << length;
      EXPECT_NEAR(axis.y, 0, 1e-5f) << length;
    } else {
      EXPECT_EQ(axis, glm::vec3(0, length, 0)) << length;
    }
  }
}

TEST(DynamicBoneCollider, CapsuleSideCapsAndAxis) {
  Fixture f = OneBone({0, 0, 0});
  auto capsule = Placed<DynamicBoneColliderCapsule>(f);
  capsule->SetLength(2);  // y from -1 to 1, radius 0.5
  capsule->UpdateCollider();
  // Contact distance is 0.5 + 0.1 = 0.6. On the side it is measured from the axis, so x goes from
  // 0.3 to 0.6. Past an end it is measured from that end point, so y goes from 1.2 to 1 + 0.6 =
  // 1.6.
  struct Case {
    const char* what;
    glm::vec3 start;
    bool contact;
    glm::vec3 expected;
  } cases[] = {
      {"side", {0.3f, 0.2f, 0}, true, {0.6f, 0.2f, 0}},
      {"end cap", {0, 1.2f, 0}, true, {0, 1.6f, 0}},
      {"start cap", {0, -1.3f, 0}, true, {0, -1.6f, 0}},
      {"outside", {1, 0, 0}, false, {1, 0, 0}},
      // On the axis there is no direction to push in: the particle stays.
      {"on the axis", {0, 0.25f, 0}, false, {0, 0.25f, 0}},
  };
  for (const Case& c : cases) {
    glm::vec3 p = c.start;
    EXPECT_EQ(capsule->Collide(p, 0.1f), c.contact) << c.what;
    EXPECT_NEAR(glm::distance(p, c.expected), 0.0f, 1e-5f) << c.what;
    // Dividing by a zero distance to the axis would give NaN here.
    EXPECT_FALSE(std::isnan(p.x)) << c.what;
  }
  // The segment form pushes both ends by one vector.
  glm::vec3 a(0.3f, 0.2f, -0.5f), b(0.3f, 0.2f, 0.5f);
  // The segment comes nearest to the axis at its middle, at distance 0.3, and the missing 0.3 is
  // added to both ends, so its length and direction stay.
  EXPECT_TRUE(capsule->Collide(a, b, 0.1f));
  EXPECT_NEAR(a.x, 0.6f, 1e-5f);
  EXPECT_NEAR(b.x, 0.6f, 1e-5f);
  EXPECT_NEAR(b.z - a.z, 1.0f, 1e-6f);
}

TEST(DynamicBoneCollider, PlaneMakesItsBackSolid) {
  Fixture f = OneBone({0, 1, 0});
  auto plane = Placed<DynamicBoneColliderPlane>(f);
  plane->UpdateCollider();
  // Ten units behind the plane at y = 1. Depth does not matter: the particle is set in front at 1
  // + 0.1, moved along the normal alone, so x stays 3.
  glm::vec3 deep(3, 1 - 10, 0);
  EXPECT_TRUE(plane->Collide(deep, 0.1f));
  EXPECT_NEAR(deep.y, 1.1f, 1e-5f);
  EXPECT_FLOAT_EQ(deep.x, 3);
  glm::vec3 front(0, 2, 0);
  EXPECT_FALSE(plane->Collide(front, 0.1f));
  glm::vec3 a(0, -5, 0), b(0, -6, 0);
  // Both ends are behind the plane, but the segment form reports no contact and moves nothing.
  EXPECT_FALSE(plane->Collide(a, b, 0.1f));
  EXPECT_EQ(a, glm::vec3(0, -5, 0));
}

TEST(DynamicBoneCollider, SphereSegmentOnlyWhereTheCentreProjectsInside) {
  Fixture f = OneBone({0, 0, 0});
  auto sphere = Placed<DynamicBoneColliderSphere>(f);
  sphere->UpdateCollider();  // radius 0.5 at the origin
  glm::vec3 a(-1, 0.2f, 0), b(1, 0.2f, 0);
  // The centre projects onto the middle of the segment at distance 0.2. Contact distance is 0.5 +
  // 0.1 = 0.6, so both ends rise by 0.4.
  EXPECT_TRUE(sphere->Collide(a, b, 0.1f));
  EXPECT_NEAR(a.y, 0.6f, 1e-5f);
  EXPECT_NEAR(b.y, 0.6f, 1e-5f);
  // The projection falls beyond p1, though p1 is inside: not pushed.
  glm::vec3 c(-2, 0, 0.1f), d(-0.1f, 0, 0.1f);
  // The centre projects to x = 0, past the end at x = -0.1. That end is just 0.14 from the centre,
  // but the point form is not tried for it.
  EXPECT_FALSE(sphere->Collide(c, d, 0.1f));
  EXPECT_EQ(d, glm::vec3(-0.1f, 0, 0.1f));
}

TEST(DynamicBoneCollider, KeepsPlacementWithoutControllerOrBone) {
  Fixture f = OneBone({1, 0, 0});
  auto sphere = Placed<DynamicBoneColliderSphere>(f);
  sphere->UpdateCollider();
  auto stray = std::make_shared<DynamicBoneColliderSphere>("missing", 0);
  f.controller->AddCollider(stray);
  // A hand-set mark, since no bone "missing" can give a place; UpdateCollider must leave it alone.
  stray->sphereP = glm::vec3(9);
  stray->UpdateCollider();
  EXPECT_EQ(stray->sphereP, glm::vec3(9));
  // Destroys the tree, so the bone can no longer be found and the last placement stands.
  f.tree.reset();
  sphere->UpdateCollider();
  EXPECT_EQ(sphere->sphereP, glm::vec3(1, 0, 0));
}

TEST(DynamicBoneCollider, DumpsNameTheShape) {
  Fixture f = OneBone({0, 0, 0});
  rapidjson::Document doc;
  EXPECT_EQ(Placed<DynamicBoneColliderSphere>(f)->PrintSelf(DetailLevel::None)["DynamicBoneColliderBase"]["type"], "");
  auto capsule = Placed<DynamicBoneColliderCapsule>(f);
  EXPECT_EQ(capsule->PrintSelf(DetailLevel::None)["DynamicBoneColliderBase"]["type"], "Capsule");
  // Y is the direction a capsule has when none is set.
  EXPECT_EQ(capsule->PrintSelf(DetailLevel::None)["m_Direction"], "Y");
  rapidjson::Value plane = Placed<DynamicBoneColliderPlane>(f)->PrintSelf(doc, DetailLevel::None);
  EXPECT_STREQ(plane["DynamicBoneColliderBase"]["type"].GetString(), "Plane");
  EXPECT_TRUE(plane["DynamicBoneColliderBase"].HasMember("Base"));
  // The dump at DetailLevel::None leaves this field out.
  EXPECT_FALSE(plane.HasMember("m_LocalNormal"));
}

}  // namespace

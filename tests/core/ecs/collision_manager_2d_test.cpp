/*
 * Checks 2D collision at two levels: the manager's stream of contact events and the
 * separating-axis test for single pairs of shapes. In the fixture an entity gets a transform, a
 * state and a collider given in pixels, and Step runs one update and copies out that update's
 * results. Contacts depend on the update before, so the order and number of steps matter: a new
 * pair enters, a lasting one stays, a lost one exits once. The later tests call SAT and the
 * overlap functions directly, without entities, and pin down axes, projected intervals and how
 * touching shapes count.
 */
#include "core/ecs/collision_manager_2d.h"

#include <gtest/gtest.h>

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <memory>
#include <vector>

#include "core/ecs/collision_manager_2d_impl.h"
#include "core/ecs/sat.h"
#include "core/ecs/state_manager.h"
#include "core/ecs/transform_manager_impl.h"
#include "log_capture.h"

namespace kelo {
namespace {

using CM = CollisionManager2D;

// A comparable copy of one result, so whole steps can be checked against expected lists.
struct Seen {
  uint32_t a, b;
  CM::CollisionType type;
  bool operator==(const Seen&) const = default;
};

// Lets the test framework print readable events when a comparison fails.
std::ostream& operator<<(std::ostream& os, const Seen& s) {
  return os << "{" << s.a << "," << s.b << "," << int(s.type) << "}";
}

class CollisionTest : public ::testing::Test {
 protected:
  CollisionTest() {
    colliders.SetStateManager(states);
    colliders.SetTransManager(transforms);
  }

  // The transform and state come before any collider. The game-object flag is switched on here, so
  // a test that wants a contact to end can switch off the collider flag alone.
  Entity Add(uint32_t id) {
    const Entity e(id);
    transforms->create(e);
    states->create(e);
    states->setActive(states->getInstance(e), ECS_STATE_GAME_OBJECT, true);
    return e;
  }
  // The box is left, low y, right, high y in pixels.
  Entity Box(uint32_t id, glm::vec4 box) {
    const Entity e = Add(id);
    colliders.createBox2DCollider(e, box);
    return e;
  }
  Entity Circle(uint32_t id, glm::vec2 centre, float r) {
    const Entity e = Add(id);
    // The collider vector holds the centre in x and y, a zero, and the radius last.
    colliders.createCircleCollider(e, {centre, 0.0f, r});
    return e;
  }
  // Moves an entity by pixels of the 380 x 672 screen.
  void MoveTo(Entity e, float px, float py) {
    // The transform works in clip space, where the screen is two units wide, so pixels are divided
    // by half the size: 190 and 336. It sets the offset from the collider's own shape and does not
    // add to an earlier move.
    transforms->setTransform(transforms->getInstance(e),
                             glm::translate(glm::mat4(1.0f), {px / 190.0f, py / 336.0f, 0.0f}));
  }
  std::vector<Seen> Step() {
    colliders.update(0);
    // Starts at -1 so that a call which fails to set the count shows up.
    int n = -1;
    const CM::CollisionResult* r = colliders.getCollision2DResults(n);
    EXPECT_EQ(n, colliders.getNumResults());
    std::vector<Seen> out;
    for (int k = 0; k < n; ++k) {
      EXPECT_EQ(r[k].pos, glm::vec2(0.0f));
      out.push_back({r[k].entityA.getId(), r[k].entityB.getId(), r[k].type});
    }
    return out;
  }

  std::shared_ptr<StateManager> states = std::make_shared<StateManager>();
  std::shared_ptr<TransformManagerImpl> transforms = std::make_shared<TransformManagerImpl>();
  CM colliders;
};

TEST_F(CollisionTest, PairGoesEnterStayExitWithLargerIdFirstOnExit) {
  Box(3, {0, 0, 20, 20});
  const Entity b = Box(8, {10, 10, 30, 30});
  // The boxes share the square from 10 to 20. While in contact the smaller id is first; on exit
  // the pair is reversed, and one step later it is gone.
  EXPECT_EQ(Step(), (std::vector<Seen>{Seen{3, 8, CM::COLLISION_ENTER}}));
  EXPECT_EQ(Step(), (std::vector<Seen>{Seen{3, 8, CM::COLLISION_STAY}}));
  MoveTo(b, 100, 0);
  EXPECT_EQ(Step(), (std::vector<Seen>{Seen{8, 3, CM::COLLISION_EXIT}}));
  EXPECT_TRUE(Step().empty());
}

TEST_F(CollisionTest, DeactivatingOrDestroyingEndsTheContact) {
  const Entity a = Box(1, {0, 0, 20, 20});
  Box(2, {10, 10, 30, 30});
  Box(3, {15, 15, 40, 40});
  Step();
  // Switching off the collider flag ends both contacts of entity 1 while 2 and 3 still touch. The
  // lasting contact is listed before the exits; the two exits are counted because their mutual
  // order is left open.
  states->setActive(states->getInstance(a), ECS_STATE_COLLIDER_2D, false);
  auto r = Step();
  EXPECT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0], (Seen{2, 3, CM::COLLISION_STAY}));
  EXPECT_EQ(std::count(r.begin(), r.end(), Seen{2, 1, CM::COLLISION_EXIT}), 1);
  EXPECT_EQ(std::count(r.begin(), r.end(), Seen{3, 1, CM::COLLISION_EXIT}), 1);
  // The exit still names the destroyed entity, so a receiver can get an id whose collider no
  // longer exists.
  colliders.destroy(Entity(3));
  EXPECT_EQ(Step(), (std::vector<Seen>{Seen{3, 2, CM::COLLISION_EXIT}}));
  colliders.destroy(Entity(2));
  colliders.destroy(Entity(1));
  // Entities 1 and 2 were not in contact in the step before, so destroying them reports nothing.
  EXPECT_TRUE(Step().empty());
}

TEST_F(CollisionTest, SharedEdgeCountsAsContact) {
  Box(1, {0, 0, 20, 20});
  Box(2, {20, 0, 40, 20});
  // Both boxes have an edge at x = 20, and the manager counts that as contact, unlike
  // isRectangleOverlap further down.
  EXPECT_EQ(Step().size(), 1u);
}

TEST_F(CollisionTest, CirclePairsAreReported) {
  Circle(1, {0, 0}, 10);
  const Entity b = Circle(2, {15, 0}, 10);
  EXPECT_EQ(Step(), (std::vector<Seen>{Seen{1, 2, CM::COLLISION_ENTER}}));
  MoveTo(b, 6, 0);  // centres 21 px apart, radii sum 20
  EXPECT_EQ(Step(), (std::vector<Seen>{Seen{2, 1, CM::COLLISION_EXIT}}));
}

TEST_F(CollisionTest, CircleRadiusIsInTheUnitsOfItsCentre) {
  // A 10 px circle against a box 50 px away: far apart on screen. Were the radius (in pixels)
  // tested against the centre in clip-space units, the circle would cover the whole screen.
  Circle(1, {0, 0}, 10);
  const Entity box = Box(2, {50, -5, 60, 5});
  EXPECT_TRUE(Step().empty());
  // Shifted by -41 the box spans 9 to 19, and the circle reaches 10.
  MoveTo(box, -41, 0);  // now 1 px inside the circle
  EXPECT_EQ(Step().size(), 1u);
}

TEST_F(CollisionTest, ShapesFollowTransformAndScale) {
  auto impl = std::make_shared<CollisionManager2DImpl>();
  impl->SetStateManager(states);
  impl->SetTransManager(transforms);
  const Entity e = Add(1);
  // Works on the implementation directly to see corners and world shape. The box covers the 380 x
  // 672 screen, so its corners land on -1 and 1 in both axes, starting at the low corner and going
  // up first.
  impl->create(e, {-190, -336, 190, 336}, CollisionManager2DImpl::COLLIDER_BOX);
  const auto corners = impl->GetVertexAABB(impl->getInstance(e), transforms, 0);
  const glm::vec4 expected[4] = {{-1, -1, 0, 1}, {-1, 1, 0, 1}, {1, 1, 0, 1}, {1, -1, 0, 1}};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(corners[k], expected[k]) << k;
  impl->setScaleEx(impl->getInstance(e), 0.5f);
  impl->update(0);
  // Point 2 is the (1, 1) corner, halved by the extra scale once update has recomputed the world
  // shape. An invalid instance reports a neutral scale of 1.
  EXPECT_EQ(impl->record(impl->getInstance(e)).worldShape.points[2], glm::vec2(0.5f, 0.5f));
  EXPECT_EQ(impl->getScaleEx(CollisionManager2DImpl::Instance()), 1.0f);
}

TEST_F(CollisionTest, DuplicateCreationOverwritesShapeAndType) {
  test::LogCapture log;
  Box(1, {0, 0, 10, 10});
  // The second creation replaces the box by a circle of radius 5 around (100, 100). Had the old
  // box survived, it would coincide with entity 2 and the step would not be empty.
  colliders.createCircleCollider(Entity(1), {100, 100, 0, 5});
  EXPECT_TRUE(log.contains("Entity:1 already comtains a collider component:1, will be overwrite"));
  Box(2, {0, 0, 10, 10});
  EXPECT_TRUE(Step().empty());  // entity 1 is now a small circle far away
}

TEST_F(CollisionTest, ResultsBeforeAnyUpdateAndWithoutManagers) {
  int n = -1;
  colliders.getCollision2DResults(n);
  EXPECT_EQ(n, 0);
  Box(1, {0, 0, 10, 10});
  Box(2, {0, 0, 10, 10});
  EXPECT_EQ(Step().size(), 1u);
  // Only the fixture owns the state manager, so this leaves the colliders without one. Update then
  // returns without clearing, and the old count of 1 remains readable.
  states.reset();  // update does nothing; the previous results stay
  colliders.update(0);
  EXPECT_EQ(colliders.getNumResults(), 1);
}

TEST(CollisionScreen, ScaleIgnoresOrientationAndBadSizes) {
  CollisionManager2DImpl a, b;
  a.setScreenSize(1280, 720);
  // The same size in landscape and portrait gives one scale. A zero or negative side is refused as
  // a whole, so b keeps the value from this call.
  b.setScreenSize(720, 1280);
  EXPECT_FLOAT_EQ(a.screenScale(), b.screenScale());
  b.setScreenSize(0, 100);
  b.setScreenSize(100, -5);
  EXPECT_FLOAT_EQ(a.screenScale(), b.screenScale());
}

// ---- the separating-axis test ----

SAT::Shape Poly(std::vector<glm::vec2> p) { return {std::move(p), SAT::Shape::kPolygon}; }
// A circle is stored as two points: the centre, then the radius in the x of the second, which is
// not a point on the rim.
SAT::Shape Circ(glm::vec2 c, float r) { return {{c, {r, 0}}, SAT::Shape::kCircle}; }

struct SatCase {
  const char* name;
  SAT::Shape a, b;
  bool overlap;
};

class SatCases : public ::testing::TestWithParam<SatCase> {};

// Runs the pair in both orders, as the verdict must not depend on which shape comes first.
TEST_P(SatCases, AgreeWithGeometry) {
  const SatCase& c = GetParam();
  EXPECT_EQ(SAT::IsOverlap(c.a, c.b), c.overlap) << c.name;
  EXPECT_EQ(SAT::IsOverlap(c.b, c.a), c.overlap) << c.name << " (swapped)";
}

// The corner order matters for the expected axes below: up the left side, across the top, down the
// right side.
const SAT::Shape kUnitSquare = Poly({{0, 0}, {0, 1}, {1, 1}, {1, 0}});

INSTANTIATE_TEST_SUITE_P(
    Shapes, SatCases,
    ::testing::Values(
        SatCase{"circle over the corner", kUnitSquare, Circ({1.3f, 1.3f}, 0.5f), true},
        // Only the corner axis would call this an overlap; the top edge is 1.0 away.
        SatCase{"circle just above the top edge", kUnitSquare, Circ({0.5f, 2.0f}, 0.99f), false},
        SatCase{"circle reaching into the top edge", kUnitSquare, Circ({0.5f, 1.9f}, 0.99f), true},
        SatCase{"circle centred on a corner", kUnitSquare, Circ({1, 1}, 0.1f), true},
        SatCase{"circle inside", kUnitSquare, Circ({0.5f, 0.5f}, 0.1f), true},
        SatCase{"touching squares", kUnitSquare, Poly({{1, 0}, {1, 1}, {2, 1}, {2, 0}}), true},
        SatCase{"separated squares", kUnitSquare, Poly({{1.1f, 0}, {1.1f, 1}, {2, 1}, {2, 0}}), false},
        // Apart only along the normal of the first triangle's closing edge.
        SatCase{"triangles split by a closing edge", Poly({{0, 0}, {1, 0}, {0, 1}}),
                Poly({{-0.1f, 0.5f}, {-1, -0.5f}, {-0.6f, 1.5f}}), false},
        SatCase{"overlapping circles", Circ({0, 0}, 1), Circ({1.5f, 0}, 1), true},
        SatCase{"touching circles", Circ({0, 0}, 1), Circ({2, 0}, 1), true},
        SatCase{"apart circles", Circ({0, 0}, 1), Circ({2.1f, 0}, 1), false},
        SatCase{"empty polygon", Poly({}), kUnitSquare, false}));

// The axes of a pair, the two intervals on one of them, and the verdict in both orders.
struct AxisCase {
  const char* name;
  SAT::Shape a, b;
  std::vector<glm::vec2> axes;  // getAxes(a, b)
  glm::vec2 axis;
  glm::vec2 intervalA, intervalB;
  bool overlap;
};

// Picks the projection that fits the shape's type.
glm::vec2 Interval(const SAT::Shape& s, glm::vec2 axis) {
  return s.type == SAT::Shape::kPolygon ? SAT::projectPoly(s, axis) : SAT::projectCircle(s, axis);
}

// A size mismatch leaves this helper at once, which keeps the loop from indexing past the shorter
// list; the calling test goes on.
void ExpectAxes(const std::vector<glm::vec2>& actual, const std::vector<glm::vec2>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); ++i) {
    EXPECT_NEAR(actual[i].x, expected[i].x, 1e-6f) << "axis " << i;
    EXPECT_NEAR(actual[i].y, expected[i].y, 1e-6f) << "axis " << i;
  }
}

class SatAxisCases : public ::testing::TestWithParam<AxisCase> {};

TEST_P(SatAxisCases, AxesIntervalsAndVerdict) {
  // Checks the steps of the decision and not just its outcome: which axes are built and in what
  // order, what each shape projects to on one of them, and the verdict.
  const AxisCase& c = GetParam();
  SCOPED_TRACE(c.name);
  ExpectAxes(SAT::getAxes(c.a, c.b), c.axes);
  const glm::vec2 a = Interval(c.a, c.axis), b = Interval(c.b, c.axis);
  EXPECT_NEAR(a.x, c.intervalA.x, 1e-5f);
  EXPECT_NEAR(a.y, c.intervalA.y, 1e-5f);
  EXPECT_NEAR(b.x, c.intervalB.x, 1e-5f);
  EXPECT_NEAR(b.y, c.intervalB.y, 1e-5f);
  EXPECT_EQ(SAT::isOverlaps(a, b), c.overlap);  // the axis shown is the deciding one
  EXPECT_EQ(SAT::IsOverlap(c.a, c.b), c.overlap);
  EXPECT_EQ(SAT::IsOverlap(c.b, c.a), c.overlap);
}

// A box's closing edge runs parallel to its second edge, so it has three axes; a triangle's
// does not, so its closing edge gives the third.
const std::vector<glm::vec2> kSquareAxes = {{-1, 0}, {0, 1}, {1, 0}};
std::vector<glm::vec2> Join(std::vector<glm::vec2> a, const std::vector<glm::vec2>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
const float kRoot2 = std::sqrt(2.0f);

// For a circle over a corner, the extra axis runs from its centre to the nearest vertex: (1, 1) -
// (1.3, 1.3) = (-0.3, -0.3). On it the square spans about -1.41 to 0 and the circle -2.34 to
// -1.34, so they overlap.
INSTANTIATE_TEST_SUITE_P(
    Shapes, SatAxisCases,
    ::testing::Values(
        AxisCase{"touching boxes", kUnitSquare, Poly({{1, 0}, {1, 1}, {2, 1}, {2, 0}}), Join(kSquareAxes, kSquareAxes),
                 {1, 0}, {0, 1}, {1, 2}, true},
        AxisCase{"boxes apart across the closing edge", kUnitSquare,
                 Poly({{0, -1.5f}, {0, -0.5f}, {1, -0.5f}, {1, -1.5f}}), Join(kSquareAxes, kSquareAxes), {0, 1},
                 {0, 1}, {-1.5f, -0.5f}, false},
        AxisCase{"triangles apart on the closing edge's axis", Poly({{0, 0}, {1, 0}, {0, 1}}),
                 Poly({{-0.1f, 0.5f}, {-1, -0.5f}, {-0.6f, 1.5f}}),
                 {{0, 1}, {-1, -1}, {1, 0}, {1, -0.9f}, {-2, 0.4f}, {1, 0.5f}}, {1, 0}, {0, 1}, {-1, -0.1f}, false},
        AxisCase{"box, then a circle over its corner", kUnitSquare, Circ({1.3f, 1.3f}, 0.5f),
                 Join(kSquareAxes, {{-0.3f, -0.3f}}), {-0.3f, -0.3f}, {-kRoot2, 0},
                 {-2.6f / kRoot2 - 0.5f, -2.6f / kRoot2 + 0.5f}, true},
        // The corner axis alone would call this an overlap; the top edge's axis parts them.
        AxisCase{"circle above a box, then the box", Circ({0.5f, 2.0f}, 0.99f), kUnitSquare,
                 Join(kSquareAxes, {{-0.5f, -1}}), {0, 1}, {1.01f, 2.99f}, {0, 1}, false},
        AxisCase{"one-point polygon beside a circle", Poly({{3, 3}}), Circ({0, 0}, 1), {{3, 3}}, {3, 3},
                 {3 * kRoot2, 3 * kRoot2}, {-1, 1}, false},
        AxisCase{"one-point polygon in a box", Poly({{0.5f, 0.5f}}), kUnitSquare, kSquareAxes, {1, 0}, {0.5f, 0.5f},
                 {0, 1}, true}));

TEST(SatAxes, FewPointsAndDegenerateEdges) {
  EXPECT_TRUE(SAT::getPloyAxes(Poly({})).empty());
  EXPECT_TRUE(SAT::getPloyAxes(Poly({{3, 3}})).empty());
  ExpectAxes(SAT::getPloyAxes(Poly({{0, 0}, {2, 0}})), {{0, 2}});  // the way back adds nothing
  // An edge (dx, dy) gives the axis (-dy, dx). The repeated first point makes a zero-length edge,
  // which is left out; the closing edge (-1, -1) gives (1, -1).
  ExpectAxes(SAT::getPloyAxes(Poly({{0, 0}, {0, 0}, {1, 0}, {1, 1}})), {{0, 1}, {-1, 0}, {1, -1}});
  EXPECT_TRUE(SAT::getCirAxes(kUnitSquare, Circ({1, 1}, 0.5f)).empty());  // centre on the vertex
  EXPECT_TRUE(SAT::getCirAxes(Poly({}), Circ({1, 1}, 0.5f)).empty());
  // The vertices (0, 1) and (1, 1) are equally near, and the first one wins: (0, 1) - (0.5, 2) =
  // (-0.5, -1).
  ExpectAxes(SAT::getCirAxes(kUnitSquare, Circ({0.5f, 2.0f}, 1)), {{-0.5f, -1}});  // first of two nearest
  // Two circles yield no axes, so their verdict has to come from somewhere other than the axis
  // loop.
  EXPECT_TRUE(SAT::getAxes(Circ({0, 0}, 1), Circ({3, 0}, 1)).empty());
  // A circle without its second point projects to an interval that overlaps nothing, however wide
  // the other one is.
  const glm::vec2 none = SAT::projectCircle({{{1, 1}}, SAT::Shape::kCircle}, {1, 0});  // no radius
  EXPECT_FALSE(SAT::isOverlaps(none, {-100, 100}));
}

TEST(SatHelpers, ProjectionsAndIntervals) {
  // The dot products run from 0 to 2 and are divided by the axis length 2. For the circle below,
  // the centre projects to 4 and the radius widens that to 3 and 5.
  EXPECT_EQ(SAT::projectPoly(kUnitSquare, {2, 0}), glm::vec2(0, 1));  // axis length divides out
  EXPECT_EQ(SAT::projectCircle(Circ({3, 4}, 1), {0, 5}), glm::vec2(3, 5));
  EXPECT_TRUE(SAT::isOverlaps({0, 1}, {1, 2}));
  EXPECT_FALSE(SAT::isOverlaps({0, 1}, {1.01f, 2}));
}

TEST(OverlapFunctions, RectanglesAndCircles) {
  EXPECT_TRUE(isRectangleOverlap({0, 0, 2, 2}, {1, 1, 3, 3}));
  // Rectangles need a shared area, while the two circle functions accept touching, so these
  // functions can't be swapped for one another at the edges.
  EXPECT_FALSE(isRectangleOverlap({0, 0, 1, 1}, {1, 0, 2, 1}));  // touching edges do not
  EXPECT_TRUE(isRectangleCircleOverlap({0, 0, 2, 2}, {3, 1, 0, 1}));  // touching does
  // The nearest point of the rectangle is its corner (2, 2), about 1.41 from the centre and so
  // beyond the radius of 1.
  EXPECT_FALSE(isRectangleCircleOverlap({0, 0, 2, 2}, {3, 3, 0, 1}));
  EXPECT_TRUE(isCircleOverlap({0, 0, 0, 1}, {2, 0, 0, 1}));
  EXPECT_FALSE(isCircleOverlap({0, 0, 0, 1}, {2.5f, 0, 0, 1}));
}

}  // namespace
}  // namespace kelo

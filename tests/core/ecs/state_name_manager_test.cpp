/*
 * Tests two per-entity record stores of the ECS: one holds six on/off flags, the other a name with
 * a lookup back to the entity. Reads and writes go through an instance obtained for the entity,
 * and instance 0 refers to no record. IsEntityActive combines flags within one entity, while
 * getActiveInHierarchy follows the parents held by a transform manager. Each test builds its own
 * managers, so no record carries over to the next.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/ecs/name_manager.h"
#include "core/ecs/name_manager_impl.h"
#include "core/ecs/state_manager.h"
#include "core/ecs/transform_manager_impl.h"
#include "log_capture.h"

namespace kelo {
namespace {

using SI = StateManager::Instance;
using NI = NameManager::Instance;

// Position t of the result is the flag with enum value t, so one comparison also catches a write
// that disturbed a neighbouring flag.
std::array<bool, 6> Flags(const StateManager& sm, SI i) {
  std::array<bool, 6> out{};
  for (uint32_t t = 0; t < 6; ++t) out[t] = sm.getActive(i, eEcsStateType(t));
  return out;
}
// Only flag 1, ECS_STATE_GAME_OBJECT, starts off, which keeps a new entity inactive until it is
// set.
constexpr std::array<bool, 6> kNewFlags{true, false, true, true, true, true};

TEST(StateManager, NewRecordAndDefaultFlags) {
  StateManager sm;
  sm.create(Entity(1));
  EXPECT_EQ(Flags(sm, sm.getInstance(Entity(1))), kNewFlags);
  EXPECT_EQ(Flags(sm, SI()), kNewFlags);
  EXPECT_FALSE(sm.getActive(sm.getInstance(Entity(1)), eEcsStateType(6)));  // no such flag
  // The null entity gets no record, so create on it must leave hasComponent false.
  sm.create(Entity());
  EXPECT_FALSE(sm.hasComponent(Entity()));
}

TEST(StateManager, WritingWithoutARecordChangesNobody) {
  // Slot 0 stands for every entity without a state record; a write through instance 0
  // would switch all of them on at once.
  auto sm = std::make_shared<StateManager>();
  sm->setActive(SI(), ECS_STATE_GAME_OBJECT, true);
  sm->setActive(SI(), ECS_STATE_BUNDLE, false);
  EXPECT_EQ(Flags(*sm, SI()), kNewFlags);
  // Entity 5 reads the defaults: flags 0 and 2 are on, but flag 1 is off and decides the answer.
  EXPECT_FALSE(IsEntityActive(sm, Entity(5), ECS_STATE_SPRITE_RENDER));
  sm->setActive(SI(1234), ECS_STATE_GAME_OBJECT, true);  // past the end: nothing
}

TEST(StateManager, SecondCreateTurnsBundleBackOn) {
  test::LogCapture log;
  StateManager sm;
  sm.create(Entity(3));
  const SI i = sm.getInstance(Entity(3));
  sm.setActive(i, ECS_STATE_BUNDLE, false);
  sm.setActive(i, ECS_STATE_SPRITE_RENDER, false);
  sm.setActive(i, ECS_STATE_GAME_OBJECT, true);
  sm.create(Entity(3));
  // The second create resets flag 0 alone: flags 1 and 2 keep the values written above, true and
  // false. Instance i stays valid because the record is reused.
  EXPECT_EQ(Flags(sm, i), (std::array<bool, 6>{true, true, false, true, true, true}));
  EXPECT_TRUE(log.contains("Entity:3 already comtains a State component:1"));
}

// IsActive of a component kind: flags 0, 1 and the kind's own flag.
struct ActiveCase {
  bool bundle, gameObject, own;
  bool expected;
};
class IsActiveTable : public ::testing::TestWithParam<ActiveCase> {};

TEST_P(IsActiveTable, ReadsThreeFlags) {
  const ActiveCase c = GetParam();
  auto sm = std::make_shared<StateManager>();
  sm->create(Entity(1));
  const SI i = sm->getInstance(Entity(1));
  sm->setActive(i, ECS_STATE_BUNDLE, c.bundle);
  sm->setActive(i, ECS_STATE_GAME_OBJECT, c.gameObject);
  // The own flag is switched back on after each kind, so a false result can't come from a kind
  // tested earlier.
  for (eEcsStateType own : {ECS_STATE_SPRITE_RENDER, ECS_STATE_SCRIPT, ECS_STATE_COLLIDER_2D, ECS_STATE_ANIM_CURVES}) {
    sm->setActive(i, own, c.own);
    EXPECT_EQ(IsEntityActive(sm, Entity(1), own), c.expected) << own;
    sm->setActive(i, own, true);
  }
}

// One row has all three flags on, three rows turn off one flag each, and the last turns off all,
// so ignoring any single flag fails a row.
INSTANTIATE_TEST_SUITE_P(Flags, IsActiveTable,
                         ::testing::Values(ActiveCase{true, true, true, true}, ActiveCase{true, false, true, false},
                                           ActiveCase{false, true, true, false}, ActiveCase{true, true, false, false},
                                           ActiveCase{false, false, false, false}));

TEST(StateManager, IsActiveNeedsGameObjectAndALiveManager) {
  auto sm = std::make_shared<StateManager>();
  sm->create(Entity(1));
  EXPECT_FALSE(IsEntityActive(sm, Entity(1), ECS_STATE_SCRIPT));  // fresh record: flag 1 off
  sm->setActive(sm->getInstance(Entity(1)), ECS_STATE_GAME_OBJECT, true);
  EXPECT_TRUE(IsEntityActive(sm, Entity(1), ECS_STATE_SCRIPT));
  EXPECT_FALSE(IsEntityActive(sm, Entity(2), ECS_STATE_SCRIPT));  // no record
  std::weak_ptr<StateManager> weak = sm;
  // Drops the last strong reference, so the weak pointer expires; an expired manager answers false
  // even for an entity that was active.
  sm.reset();
  EXPECT_FALSE(IsEntityActive(weak, Entity(1), ECS_STATE_SCRIPT));
  EXPECT_FALSE(IsEntityActive(std::weak_ptr<StateManager>(), Entity(1), ECS_STATE_SCRIPT));
}

TEST(StateManager, ActiveInHierarchyWalksTransformParents) {
  StateManager sm;
  TransformManagerImpl tm;
  for (uint32_t e = 1; e <= 3; ++e) sm.create(Entity(e));
  tm.create(Entity(1));
  tm.create(Entity(2), tm.getInstance(Entity(1)));
  tm.create(Entity(3), tm.getInstance(Entity(2)));
  const SI leaf = sm.getInstance(Entity(3)), root = sm.getInstance(Entity(1));
  // Without a record the hierarchy query answers true, although getActive reads flag 1 of instance
  // 0 as false.
  EXPECT_TRUE(sm.getActiveInHierarchy(SI(), ECS_STATE_GAME_OBJECT, tm));
  EXPECT_EQ(sm.getActiveInHierarchy(root, ECS_STATE_SPRITE_RENDER, tm), sm.getActive(root, ECS_STATE_SPRITE_RENDER));
  EXPECT_TRUE(sm.getActiveInHierarchy(leaf, ECS_STATE_SPRITE_RENDER, tm));
  sm.setActive(root, ECS_STATE_SPRITE_RENDER, false);
  EXPECT_FALSE(sm.getActiveInHierarchy(leaf, ECS_STATE_SPRITE_RENDER, tm));
  // An ancestor without a state record counts with the default flags (flag 1 off).
  for (uint32_t e = 2; e <= 3; ++e) sm.setActive(sm.getInstance(Entity(e)), ECS_STATE_GAME_OBJECT, true);
  // Removes only the state record; the transform of entity 1 remains, so the walk from 3 through 2
  // still reaches it. Flag 1 is on for 2 and 3, so only the root's default can make the result
  // false.
  sm.destroy(Entity(1));
  EXPECT_FALSE(sm.getActiveInHierarchy(sm.getInstance(Entity(3)), ECS_STATE_GAME_OBJECT, tm));
}

TEST(NameManager, LowestIdWinsAndIndexEmptiesOnDestroy) {
  NameManagerImpl nm;
  nm.create(Entity(9), "hero");
  nm.create(Entity(4), "hero");
  // Entity 9 took the name first, so creation order does not decide; once 4 is renamed, 9 is found
  // again.
  EXPECT_EQ(nm.findEntityByName("hero"), Entity(4));
  nm.setName(nm.getInstance(Entity(4)), "villain");
  EXPECT_EQ(nm.findEntityByName("hero"), Entity(9));
  EXPECT_EQ(nm.findEntityByName("villain"), Entity(4));
  nm.destroy(Entity(9));
  nm.destroy(Entity(4));
  EXPECT_TRUE(nm.findEntityByName("hero").isNull());
  EXPECT_EQ(nm.indexEntryCount(), 0u);
  EXPECT_TRUE(nm.findEntityByName(nullptr).isNull());
}

TEST(NameManager, NullNames) {
  NameManagerImpl nm;
  nm.create(Entity(1), nullptr);
  EXPECT_STREQ(nm.getName(nm.getInstance(Entity(1))), "");
  // A null name reads back as "" but is not indexed, unlike a name created as "", which can be
  // found.
  EXPECT_EQ(nm.indexEntryCount(), 0u);
  nm.create(Entity(2), "old");
  // Setting null removes the entity from the lookup yet leaves the old text readable.
  nm.setName(nm.getInstance(Entity(2)), nullptr);
  EXPECT_STREQ(nm.getName(nm.getInstance(Entity(2))), "old");
  EXPECT_TRUE(nm.findEntityByName("old").isNull());
  EXPECT_EQ(nm.getName(NI()), nullptr);
  EXPECT_TRUE(nm.getEntity(NI()).isNull());
  nm.setName(NI(), "x");
  EXPECT_TRUE(nm.findEntityByName("x").isNull());
}

TEST(NameManager, EmptyNameEntryStaysTruthful) {
  NameManagerImpl nm;
  nm.create(Entity(1), "");
  EXPECT_EQ(nm.findEntityByName(""), Entity(1));
  nm.setName(nm.getInstance(Entity(1)), "named");
  // The empty string is an ordinary key, so renaming or destroying its holder must remove the
  // entry.
  EXPECT_TRUE(nm.findEntityByName("").isNull());
  nm.create(Entity(2), "");
  nm.destroy(Entity(2));
  EXPECT_TRUE(nm.findEntityByName("").isNull());
}

TEST(NameManager, SecondCreateRenamesWithWarning) {
  test::LogCapture log;
  NameManager nm;
  nm.create(Entity(1), "a");
  nm.create(Entity(1), "b");
  EXPECT_STREQ(nm.getName(nm.getInstance(Entity(1))), "b");
  EXPECT_TRUE(nm.findEntityByName("a").isNull());
  EXPECT_TRUE(log.contains("Entity:1 already comtains a Name component:1"));
}

TEST(NameManager, SwapWithLastMovesTheName) {
  NameManager nm;
  nm.create(Entity(1), "one");
  nm.create(Entity(2), "two");
  nm.create(Entity(3), "three");
  nm.destroy(Entity(1));
  // Destroying the record in slot 1 moves the last one, from slot 3, into the gap. Instances held
  // across a destroy can therefore go stale and must be fetched again by entity.
  EXPECT_EQ(nm.getInstance(Entity(3)), NI(1));
  EXPECT_STREQ(nm.getName(NI(1)), "three");
  EXPECT_EQ(nm.getEntity(NI(1)), Entity(3));
  EXPECT_EQ(nm.findEntityByName("three"), Entity(3));
}

}  // namespace
}  // namespace kelo

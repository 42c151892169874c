/*
 * Exercises a component store that keeps its records in one dense array and finds them through a
 * map from entity to index. Index 0 holds a default record and doubles as the answer for an entity
 * without a component, so real records start at 1. Fill writes values derived from the entity id
 * and ExpectHolds reads them back, which shows a record that ended up under the wrong entity after
 * a removal. The last test drives the animation system through the same create and destroy calls
 * and checks who owns the shared animator.
 */
#include "modules/avt_components/behaviour/base_component_manager.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "avatar_items_fixture.h"
#include "modules/avt_components/behaviour/animation_system.h"

namespace {

using Controller::test::TestEngine;

// A move-only record that counts its live copies, so lost or doubled records show.
struct Record {
  // Shared by all tests in the process, so the final count of 0 holds only if earlier stores have
  // destroyed their records too.
  static inline int live = 0;
  Record() { ++live; }
  // A moved-from record still exists and will run its destructor, so the new one adds to the count
  // here. Declaring the move also removes the implicit copy, so a store that copied records would
  // not compile.
  Record(Record&& other) noexcept : label(std::move(other.label)), payload(std::move(other.payload)) { ++live; }
  // The count stays as it is, because an assignment neither begins nor ends the life of a record.
  Record& operator=(Record&& other) noexcept {
    label = std::move(other.label);
    payload = std::move(other.payload);
    return *this;
  }
  ~Record() { --live; }
  std::string label;
  std::unique_ptr<int> payload;
};

class TestSystem final : public Kelo::FBaseManager<Record, Kelo::ComponentInstance<TestSystem, false>> {
 public:
  using FBaseManager::FBaseManager;
  // The default record is counted, so a store with two components answers 3.
  uint32_t Size() const { return m_store.Size(); }
};

Kelo::Entity E(uint32_t id) { return Kelo::Entity(id); }

// Both fields come from the id: entity 20 gets the label "entity 20" and a payload of 20, so
// ExpectHolds needs nothing but the entity to verify them.
void Fill(TestSystem& sys, Kelo::Entity e) {
  Record& r = sys.FGetData(sys.FCreate(e));
  r.label = "entity " + std::to_string(e.getId());
  r.payload = std::make_unique<int>(int(e.getId()));
}

void ExpectHolds(const TestSystem& sys, Kelo::Entity e, uint32_t index) {
  EXPECT_EQ(sys.FGetInstance(e).asValue(), index) << e.getId();
  EXPECT_TRUE(sys.FHasComponent(e));
  const Record& r = sys.FGetData(index);
  EXPECT_EQ(r.label, "entity " + std::to_string(e.getId()));
  // Ends this helper before the null dereference below; the calling test carries on.
  ASSERT_TRUE(r.payload);
  EXPECT_EQ(*r.payload, int(e.getId()));
}

TEST(AvatarComponentStore, NewStoreHoldsOnlyTheDefaultRecord) {
  TestEngine engine;
  TestSystem sys(engine);
  EXPECT_EQ(sys.Size(), 1u);
  EXPECT_EQ(sys.FGetInstance(E(7)).asValue(), 0u);
  EXPECT_FALSE(sys.FHasComponent(E(7)));
  // Entity 0 never gets a record: creating it answers index 0 and leaves the size at 1.
  EXPECT_EQ(sys.FCreate(E(0)).asValue(), 0u);
  EXPECT_FALSE(sys.FHasComponent(E(0)));
  EXPECT_EQ(sys.Size(), 1u);
  EXPECT_TRUE(sys.FGetData(0).label.empty());
  EXPECT_FALSE(sys.FGetData(0).payload);
  // 0 means nothing was removed. It cannot be mistaken for a freed index, since index 0 belongs to
  // the default record.
  EXPECT_EQ(sys.FDestroy(E(7)), 0u);
}

struct RemovalCase {
  const char* name;
  std::vector<uint32_t> entities;  // created in this order at 1, 2, ...
  uint32_t removed;
  // This is the slot dropped from the end of the array, not the one the entity had. In the first
  // case 20 sits at 2, but 30 moves from 3 to 2 and the answer is 3.
  uint32_t freed;                               // FDestroy's answer
  std::map<uint32_t, uint32_t> after;           // entity -> index afterwards
};

TEST(AvatarComponentStore, RemovalMovesTheLastRecordIntoTheGap) {
  const RemovalCase cases[] = {
      {"middle of three", {10, 20, 30}, 20, 3, {{10, 1}, {30, 2}}},
      {"first of two", {10, 20}, 10, 2, {{20, 1}}},
      {"the last record", {10, 20}, 20, 2, {{10, 1}}},
      {"the only record", {10}, 10, 1, {}},
      {"no record", {10, 20}, 99, 0, {{10, 1}, {20, 2}}},
  };
  for (const RemovalCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestEngine engine;
    TestSystem sys(engine);
    for (size_t i = 0; i < c.entities.size(); ++i) {
      Fill(sys, E(c.entities[i]));
      ASSERT_EQ(sys.FGetInstance(E(c.entities[i])).asValue(), i + 1);
    }
    EXPECT_EQ(sys.FDestroy(E(c.removed)), c.freed);
    EXPECT_EQ(sys.Size(), c.after.size() + 1);
    for (const auto& [entity, index] : c.after) ExpectHolds(sys, E(entity), index);
    EXPECT_EQ(sys.FGetInstance(E(c.removed)).asValue(), c.after.contains(c.removed) ? c.after.at(c.removed) : 0u);
    // Removing the only record, or none, must not disturb the default one.
    EXPECT_TRUE(sys.FGetData(0).label.empty());
    // The next new entity takes the end of the array.
    EXPECT_EQ(sys.FCreate(E(1000)).asValue(), c.after.size() + 1);
  }
}

TEST(AvatarComponentStore, CreatingTwiceKeepsTheRecord) {
  TestEngine engine;
  TestSystem sys(engine);
  Fill(sys, E(5));
  sys.FGetData(1).label = "changed";
  // A second create finds the existing index and must not reset the record, so the label changed
  // above survives.
  EXPECT_EQ(sys.FCreate(E(5)).asValue(), 1u);
  EXPECT_EQ(sys.FGetData(1).label, "changed");
  EXPECT_EQ(sys.Size(), 2u);
}

// Many creations and removals (the array and both maps grow and rehash) against a plain model.
TEST(AvatarComponentStore, FollowsAModelThroughGrowthAndRemovals) {
  TestEngine engine;
  {
    TestSystem sys(engine);
    // Only the keys matter; the bool is never read.
    std::map<uint32_t, bool> model;
    for (uint32_t id = 1; id <= 300; ++id) {
      Fill(sys, E(id * 7919u));
      model[id * 7919u] = true;
      if (id % 3 == 0) {
        // Every third id removes one made earlier: id 3 removes 2, id 6 removes 4, id 300 removes
        // 200. The victims are all different and already created, so 200 of the 300 entities
        // remain.
        const uint32_t victim = (id / 3) * 2 * 7919u;
        if (model.erase(victim)) {
          // The model has already lost the victim, so its size plus one is the last index before
          // the removal.
          EXPECT_EQ(sys.FDestroy(E(victim)), model.size() + 1);
        }
      }
    }
    ASSERT_EQ(sys.Size(), model.size() + 1);
    // As many different indices as entities, all between 1 and the size, mean that the array has
    // no holes and no shared slots.
    std::vector<bool> seen(sys.Size(), false);
    for (const auto& [entity, unused] : model) {
      const uint32_t index = sys.FGetInstance(E(entity)).asValue();
      ASSERT_GT(index, 0u);
      ASSERT_LT(index, sys.Size());
      EXPECT_FALSE(seen[index]) << "two entities at " << index;
      seen[index] = true;
      ExpectHolds(sys, E(entity), index);
    }
    EXPECT_EQ(Record::live, int(sys.Size()));
  }
  EXPECT_EQ(Record::live, 0);  // every record destroyed once, the default one included
}

TEST(AvatarComponentStore, DataPastTheEndIsRefused) {
  TestEngine engine;
  TestSystem sys(engine);
  Fill(sys, E(3));
  EXPECT_NO_THROW(sys.FGetData(1));
  // With one component the size is 2, so index 2 is the first one past the end.
  EXPECT_THROW(sys.FGetData(2), std::out_of_range);
  const TestSystem& read_only = sys;
  EXPECT_THROW(read_only.FGetData(2), std::out_of_range);
}

TEST(AvatarAnimationSystem, SharesEachEntitysAnimatorAndBindsNothing) {
  TestEngine engine;
  Controller::FAnimationSystem sys(engine);
  EXPECT_EQ(sys.FCreate(E(0)).asValue(), 0u);
  EXPECT_FALSE(sys.FHasComponent(E(0)));
  const auto first = sys.FCreate(E(4));
  EXPECT_EQ(first.asValue(), 1u);
  EXPECT_EQ(sys.FCreate(E(4)), first);
  EXPECT_FALSE(sys.BindAnimationBundle(12, nullptr));
  EXPECT_FALSE(sys.UnbindAnimationBundle(12, nullptr));
  // Null arguments are accepted and leave the entity's instance as it was.
  sys.AddAnimation(nullptr, nullptr, nullptr);
  EXPECT_EQ(sys.FGetInstance(E(4)), first);
  const auto animator = std::make_shared<Controller::AnimatorComponent>();
  sys.AddAnimator(E(4), animator);
  // Entity 0 has no record to keep the animator in, so the lookup below gives null.
  sys.AddAnimator(E(0), animator);
  EXPECT_EQ(sys.AnimatorOf(E(4)), animator);
  EXPECT_EQ(sys.AnimatorOf(E(0)), nullptr);
  EXPECT_EQ(sys.AnimatorOf(E(7)), nullptr);
  EXPECT_EQ(sys.FDestroy(E(4)), 1u);
  EXPECT_EQ(sys.FGetInstance(E(4)).asValue(), 0u);
  EXPECT_EQ(sys.AnimatorOf(E(4)), nullptr);
  // Destroying the component must drop the store's reference, leaving just the local one.
  EXPECT_EQ(animator.use_count(), 1);
}

}  // namespace

#include "core/ecs/entity_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_set>
#include <vector>

#include "core/ecs/avatar_entity_manager.h"
#include "core/ecs/entity_manager_impl.h"

namespace kelo {
namespace {

constexpr uint32_t kGen1 = 1u << 17;  // generation 1 of index 0

std::vector<Entity> Create(EntityManagerImpl& m, size_t n) {
  std::vector<Entity> out(n);
  m.create(n, out.data());
  return out;
}

struct RecordingListener : EntityManager::Listener {
  std::vector<std::vector<Entity>> calls;
  void entitiesDestroyed(size_t n, const Entity* e) override { calls.emplace_back(e, e + n); }
};

TEST(EntityId, LayoutAndOrdering) {
  const Entity e = Entity::Make(5, 3);
  EXPECT_EQ(e.getId(), (3u << 17) | 5u);
  EXPECT_EQ(e.index(), 5u);
  EXPECT_EQ(e.generation(), 3);
  EXPECT_TRUE(Entity().isNull());
  EXPECT_EQ(std::hash<Entity>{}(e), e.getId());
  // A higher generation sorts after every lower one, whatever the indices.
  EXPECT_LT(Entity::Make(0x1FFFF, 0), Entity::Make(1, 1));
  EXPECT_EQ(fmt::format("{}", e), std::to_string(e.getId()));
}

TEST(EntityManager, FreshAllocatorCountsFromOne) {
  EntityManagerImpl m;
  auto ids = Create(m, 3);
  EXPECT_EQ(ids, (std::vector<Entity>{Entity(1), Entity(2), Entity(3)}));
  m.create(0, nullptr);  // a count of 0 changes nothing
  EXPECT_EQ(Create(m, 1)[0], Entity(4));
}

TEST(EntityManager, ReusesOldestIndexOnlyOnce1024Wait) {
  EntityManagerImpl m;
  auto ids = Create(m, 1100);
  m.destroy(1023, ids.data());
  // 1,023 waiting: still a never-used index.
  EXPECT_EQ(Create(m, 1)[0], Entity(1101));
  m.destroy(1, &ids[1023]);
  // 1,024 waiting: the oldest destroyed index (1) comes back with generation 1.
  EXPECT_EQ(Create(m, 1)[0], Entity(1 + kGen1));
  // Now 1,023 wait again, so a fresh index follows.
  EXPECT_EQ(Create(m, 1)[0], Entity(1102));
}

TEST(EntityManager, DestroyTwiceFreesOnceAndStillNotifies) {
  EntityManagerImpl m;
  RecordingListener listener;
  m.registerListener(&listener);
  m.registerListener(&listener);  // no duplicates
  auto ids = Create(m, 2);
  m.destroy(1, &ids[0]);
  m.destroy(1, &ids[0]);
  m.destroy(0, ids.data());
  ASSERT_EQ(listener.calls.size(), 3u);
  EXPECT_EQ(listener.calls[1], std::vector<Entity>{ids[0]});  // the array as given
  EXPECT_TRUE(listener.calls[2].empty());
  EXPECT_FALSE(m.isAlive(ids[0]));
  EXPECT_TRUE(m.isAlive(ids[1]));
  m.unregisterListener(&listener);
  m.destroy(1, &ids[1]);
  EXPECT_EQ(listener.calls.size(), 3u);
  EXPECT_TRUE(m.getListeners().empty());
}

TEST(EntityManager, ListenersRunInPointerOrderAndMayDestroy) {
  EntityManagerImpl m;
  std::vector<int> order;
  struct Tagged : EntityManager::Listener {
    std::vector<int>* order;
    int tag;
    void entitiesDestroyed(size_t, const Entity*) override { order->push_back(tag); }
  };
  auto listeners = std::make_unique<Tagged[]>(3);
  for (int k = 2; k >= 0; --k) {
    listeners[k].order = &order;
    listeners[k].tag = k;
    m.registerListener(&listeners[k]);
  }
  Entity e = Create(m, 1)[0];
  m.destroy(1, &e);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));

  // A listener that destroys entities itself must not deadlock.
  struct Chained : EntityManager::Listener {
    EntityManagerImpl* m;
    Entity next;
    void entitiesDestroyed(size_t, const Entity*) override {
      Entity e = next;
      next = Entity();
      if (e) m->destroy(1, &e);
    }
  } chained;
  for (int k = 0; k < 3; ++k) m.unregisterListener(&listeners[k]);
  auto ids = Create(m, 2);
  chained.m = &m;
  chained.next = ids[1];
  m.registerListener(&chained);
  m.destroy(1, &ids[0]);
  EXPECT_FALSE(m.isAlive(ids[1]));
}

TEST(FEntityManager, IdsOfFreeIndicesAreNotQueued) {
  Kelo::FEntityManager m;
  m.Create();
  const Entity a = m.Create();
  // Index 10 was never handed out, and index 2 is free at generation 1 once `a` is gone:
  // destroying such ids must not queue those indices, which would then be handed out twice.
  m.Destroy(Entity(10));
  m.Destroy(a);
  m.Destroy(Entity::Make(a.index(), 1));
  EXPECT_EQ(m.GetGenerationForIndex(10), 0);
  EXPECT_EQ(m.GetGenerationForIndex(a.index()), 1);
  std::vector<Entity> all(Entity::kIndexMask);
  m.Create(all.size(), all.data());
  std::unordered_set<uint32_t> indices;
  for (Entity e : all) {
    if (!e.isNull()) {
      EXPECT_TRUE(indices.insert(e.index()).second) << e.getId();
    }
  }
}

TEST(EntityManager, ProcessWideInstanceIsStable) {
  EntityManager& a = EntityManager::get();
  EXPECT_EQ(&a, &EntityManager::get());
  Entity e;
  a.create(1, &e);
  EXPECT_FALSE(e.isNull());
  a.destroy(1, &e);
}

// ---- the avatar allocator ----

TEST(FEntityManager, SingleOperationsAndLiveness) {
  Kelo::FEntityManager m;
  const Entity a = m.Create(), b = m.Create();
  EXPECT_EQ(a, Entity(1));
  EXPECT_EQ(b, Entity(2));
  EXPECT_TRUE(m.IsAlive(a));
  m.Destroy(a);
  EXPECT_FALSE(m.IsAlive(a));
  EXPECT_EQ(m.GetGenerationForIndex(1), 1);
  EXPECT_FALSE(m.IsAlive(Entity()));
  // Liveness compares generations only: an index never handed out is alive at generation 0.
  EXPECT_TRUE(m.IsAlive(Entity(500)));
  EXPECT_EQ(&Kelo::FEntityManager::Get(), &Kelo::EntityManager::Get());
}

TEST(FEntityManager, GenerationWrapsAfter256Reuses) {
  Kelo::FEntityManager m;
  // With 1,024 indices waiting, each creation reuses the oldest and each destruction queues
  // it again, so index 1 comes around every 1,024 creations.
  std::vector<Entity> pool(1024);
  m.Create(pool.size(), pool.data());
  const Entity first = pool[0];
  m.Destroy(pool.size(), pool.data());
  int reusesOfFirst = 0;
  for (int k = 0; k < 255 * 1024; ++k) {
    const Entity e = m.Create();
    if (e.index() == first.index()) {
      ++reusesOfFirst;
      ASSERT_EQ(e.generation(), reusesOfFirst % 256);
      ASSERT_FALSE(m.IsAlive(first));
    }
    m.Destroy(e);
  }
  EXPECT_EQ(reusesOfFirst, 255);
  // Destroyed 256 times in all: the identifier of its first use compares alive again.
  EXPECT_EQ(m.GetGenerationForIndex(first.index()), 0);
  EXPECT_TRUE(m.IsAlive(first));
  EXPECT_EQ(m.Create(), first);
}

TEST(FEntityManager, ExhaustionFillsNull) {
  Kelo::FEntityManager m;
  std::vector<Entity> all(Entity::kIndexMask);
  m.Create(all.size(), all.data());
  EXPECT_EQ(all.back(), Entity(0x1FFFF));
  EXPECT_EQ(m.Create(), Entity());
  std::vector<Entity> two(2, Entity(99));
  m.Create(2, two.data());
  EXPECT_EQ(two, (std::vector<Entity>{Entity(), Entity()}));
  // Once all were handed out, even one destroyed index is reused at once.
  m.Destroy(all[41]);
  EXPECT_EQ(m.Create(), Entity(42 + kGen1));
}

TEST(FEntityManager, ListenersInHashSetSeeEveryDestroy) {
  Kelo::FEntityManager m;
  struct Counter : Kelo::EntityManager::Listener {
    size_t total = 0;
    void entitiesDestroyed(size_t n, const Entity*) override { total += n; }
  } a, b;
  m.RegisterListener(&a);
  m.RegisterListener(&b);
  EXPECT_EQ(m.GetListeners().size(), 2u);
  Entity ids[3];
  m.Create(3, ids);
  m.Destroy(3, ids);
  m.UnregisterListener(&b);
  m.Destroy(ids[0]);
  EXPECT_EQ(a.total, 4u);
  EXPECT_EQ(b.total, 3u);
}

// Eight threads create and destroy; a live identifier is never handed out twice.
template <typename CreateFn, typename DestroyFn>
void HammerFromEightThreads(CreateFn create, DestroyFn destroy) {
  std::mutex liveMutex;
  std::unordered_set<uint32_t> live;
  std::atomic<int> duplicates{0}, nulls{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      std::vector<Entity> batch(16 + t);
      for (int round = 0; round < 400; ++round) {
        create(batch.size(), batch.data());
        {
          std::lock_guard<std::mutex> lock(liveMutex);
          for (Entity e : batch) {
            if (e.isNull()) ++nulls;
            else if (!live.insert(e.getId()).second) ++duplicates;
          }
        }
        {
          std::lock_guard<std::mutex> lock(liveMutex);
          for (Entity e : batch) live.erase(e.getId());
        }
        destroy(batch.size(), batch.data());
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(duplicates.load(), 0);
  EXPECT_EQ(nulls.load(), 0);
}

TEST(EntityManagerThreads, SceneAllocatorNeverDuplicatesLiveIds) {
  EntityManagerImpl m;
  HammerFromEightThreads([&](size_t n, Entity* e) { m.create(n, e); },
                         [&](size_t n, const Entity* e) { m.destroy(n, e); });
}

TEST(EntityManagerThreads, AvatarAllocatorNeverDuplicatesLiveIds) {
  Kelo::FEntityManager m;
  struct Counter : Kelo::EntityManager::Listener {
    std::atomic<size_t> total{0};
    void entitiesDestroyed(size_t n, const Entity*) override { total += n; }
  } counter;
  m.RegisterListener(&counter);
  HammerFromEightThreads([&](size_t n, Entity* e) { m.Create(n, e); },
                         [&](size_t n, const Entity* e) {
                           m.Destroy(n, e);
                           for (size_t k = 0; k < n; ++k) (void)m.IsAlive(e[k]);
                         });
  EXPECT_GT(counter.total.load(), 0u);
}

}  // namespace
}  // namespace kelo

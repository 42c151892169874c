/*
 * Exercises a process-wide registry of objects that own GL resources, through which one sweep asks
 * the live ones to release. MakeGLReleasable registers an object once it is fully built and takes
 * it out before its destructor starts, and the tests check this from one thread and across
 * several. Small classes count their releases or misbehave inside them by dropping objects, making
 * new ones or sweeping again. Promise pairs hold a constructor, destructor or release half-way, so
 * that the overlap is certain and not a matter of timing. The registry is shared, so a test must
 * drop its objects before it ends: several expect an exact count, or no registry at all.
 */
#include "modules/avt_components/instance/gl_releasable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "modules/avt_components/instance/component.h"

namespace {

using Controller::GLReleasable;
using Controller::MakeGLReleasable;
using namespace std::chrono_literals;

// Releases seen by classes whose objects may be gone when the test looks.
std::atomic<int> g_releases{0};

class Texture : public GLReleasable {
 public:
  void ReleaseGLResources() override { ++releases; }
  int releases = 0;
};

class Buffer : public GLReleasable {
 public:
  void ReleaseGLResources() override { ++releases; }
  int releases = 0;
};

// Below an abstract class of the tree, as the bundle components are.
class DataLike : public Controller::Component {
 public:
  void ReleaseGLResources() override { ++releases; }
  int releases = 0;
};

// No registry counts as not registered. The pointer serves only as a key and is never
// dereferenced; the const_cast is there because the set holds non-const pointers.
bool IsRegistered(const GLReleasable* object) {
  const auto set = GLReleasable::RegisteredObjects();
  return set && set->count(const_cast<GLReleasable*>(object));
}

// Runs fn on its own thread and ends the process if it does not come back: a deadlock fails
// at once instead of at the test timeout.
void ExpectFinishes(const std::function<void()>& fn) {
  // The packaged task carries an exception from fn into the future, so get() below rethrows it on
  // the test's thread.
  std::packaged_task<void()> task(fn);
  std::future<void> done = task.get_future();
  std::thread runner(std::move(task));
  if (done.wait_for(20s) != std::future_status::ready) {
    std::fprintf(stderr, "deadlock: the call did not return\n");
    // A stuck thread can be neither joined nor stopped, and destroying a joinable std::thread
    // would call std::terminate. _Exit leaves at once, without running destructors that might wait
    // for the same lock.
    std::_Exit(1);
  }
  // Join before get(): if get() threw first, the runner would be destroyed while still joinable.
  runner.join();
  done.get();
}

TEST(GLReleasableRegistry, ExistsOnlyWhileObjectsLive) {
  EXPECT_EQ(GLReleasable::RegisteredObjects(), nullptr);
  GLReleasable::ReleaseAllGLResources();  // nothing to do, nothing made
  EXPECT_EQ(GLReleasable::RegisteredObjects(), nullptr);

  auto first = MakeGLReleasable<Texture>();
  ASSERT_NE(GLReleasable::RegisteredObjects(), nullptr);
  EXPECT_EQ(*GLReleasable::RegisteredObjects(), GLReleasable::ObjectSet({first.get()}));
  auto second = MakeGLReleasable<Buffer>();
  EXPECT_EQ(GLReleasable::RegisteredObjects()->size(), 2u);

  first.reset();
  EXPECT_EQ(*GLReleasable::RegisteredObjects(), GLReleasable::ObjectSet({second.get()}));
  second.reset();
  EXPECT_EQ(GLReleasable::RegisteredObjects(), nullptr);

  // The registry vanished with the second object, so this one must bring up a new one that holds
  // nothing of the old.
  auto third = MakeGLReleasable<Texture>();
  EXPECT_EQ(*GLReleasable::RegisteredObjects(), GLReleasable::ObjectSet({third.get()}));
}

TEST(GLReleasableRegistry, CopyIsRegisteredApartAndAssignmentKeepsBothRegistrations) {
  auto original = MakeGLReleasable<Texture>();
  original->releases = 3;
  // The copy takes over the counter's value but needs an entry of its own, because the set is
  // keyed by address.
  auto copy = MakeGLReleasable<Texture>(*original);
  EXPECT_EQ(copy->releases, 3);
  EXPECT_EQ(GLReleasable::RegisteredObjects()->size(), 2u);
  *copy = *original;
  // Dropping the source must remove only its own entry; the assignment above must not have tied
  // the two registrations together.
  original.reset();
  EXPECT_TRUE(IsRegistered(copy.get()));
  EXPECT_EQ(GLReleasable::RegisteredObjects()->size(), 1u);
}

TEST(GLReleasableRegistry, SweepReachesEveryLiveObjectOnceWhateverItsClass) {
  auto texture = MakeGLReleasable<Texture>();
  auto buffer = MakeGLReleasable<Buffer>();
  auto component = MakeGLReleasable<DataLike>();
  // Dropped before the sweep: a stale entry would make the sweep call into freed memory.
  auto gone = MakeGLReleasable<Texture>();
  gone.reset();

  GLReleasable::ReleaseAllGLResources();
  EXPECT_EQ(texture->releases, 1);
  EXPECT_EQ(buffer->releases, 1);
  EXPECT_EQ(component->releases, 1);

  GLReleasable::ReleaseAllGLResources();
  EXPECT_EQ(texture->releases, 2);
  EXPECT_EQ(buffer->releases, 2);
  EXPECT_EQ(component->releases, 2);
  // Released objects stay registered: they make their GL objects again on next use.
  EXPECT_EQ(GLReleasable::RegisteredObjects()->size(), 3u);
}

// Drops the object in `victim` when released.
class Dropper : public GLReleasable {
 public:
  // Keeps the address of the caller's pointer, not a share of the object, so that variable must
  // outlive this object and must not move.
  explicit Dropper(std::shared_ptr<GLReleasable>* victim) : victim_(victim) {}
  void ReleaseGLResources() override {
    // The shared counter is used because one of the two droppers no longer exists when the test
    // checks.
    ++g_releases;
    victim_->reset();
  }

 private:
  std::shared_ptr<GLReleasable>* victim_;
};

// Makes a new object into `made` when released, and starts a sweep of its own.
class Maker : public GLReleasable {
 public:
  // Its release makes an object and then sweeps from inside the running sweep. That inner sweep
  // must not call this object again, or the two would recurse without end.
  explicit Maker(std::shared_ptr<Texture>* made) : made_(made) {}
  void ReleaseGLResources() override {
    *made_ = MakeGLReleasable<Texture>();
    GLReleasable::ReleaseAllGLResources();
  }

 private:
  std::shared_ptr<Texture>* made_;
};

TEST(GLReleasableRegistry, ReleaseThatDropsAnObjectNeitherDeadlocksNorReachesTheDroppedOne) {
  g_releases = 0;
  // Each drops the other: whichever the sweep reaches first, the other is gone before its turn.
  std::vector<std::shared_ptr<GLReleasable>> pair(2);
  // The vector already has both elements, so the addresses taken here stay valid; growing it
  // afterwards would break them.
  pair[0] = MakeGLReleasable<Dropper>(&pair[1]);
  pair[1] = MakeGLReleasable<Dropper>(&pair[0]);

  ExpectFinishes([] { GLReleasable::ReleaseAllGLResources(); });
  EXPECT_EQ(g_releases, 1);
  EXPECT_EQ((pair[0] == nullptr) + (pair[1] == nullptr), 1);
  EXPECT_EQ(GLReleasable::RegisteredObjects()->size(), 1u);
}

TEST(GLReleasableRegistry, ReleaseThatMakesAnObjectOrSweepsAgainDoesNotDeadlock) {
  std::shared_ptr<Texture> made;
  auto maker = MakeGLReleasable<Maker>(&made);
  ExpectFinishes([] { GLReleasable::ReleaseAllGLResources(); });
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->releases, 0) << "an object made during a sweep waits for the next one";
  EXPECT_TRUE(IsRegistered(made.get()));

  // The second sweep overwrites made with another object. This extra share keeps the first one
  // alive so that its counter can be read.
  auto first = made;
  ExpectFinishes([] { GLReleasable::ReleaseAllGLResources(); });
  EXPECT_EQ(first->releases, 1);
}

// A class whose construction or destruction can be held half-way by the test.
struct Gate {
  // Set by the held object once it is inside the code in question; the test waits for it before it
  // acts. A promise can be set only once, so each test needs a new gate.
  std::promise<void> reached;
  // Set by the test to let the held object go on.
  std::promise<void> open;
};

class SlowToBuild : public GLReleasable {
 public:
  // Blocks in the constructor body, when the base part already exists. Had the base constructor
  // registered the object, a sweep now would reach it and show up in g_releases.
  explicit SlowToBuild(Gate& gate) {
    gate.reached.set_value();
    gate.open.get_future().wait();
  }
  void ReleaseGLResources() override { ++g_releases; }
};

class SlowToDestroy : public GLReleasable {
 public:
  explicit SlowToDestroy(Gate& gate) : gate_(gate) {}
  // Blocks before the base destructor runs. Taking the object out of the registry only there would
  // be too late, as a sweep would still find it now.
  ~SlowToDestroy() override {
    gate_.reached.set_value();
    gate_.open.get_future().wait();
  }
  void ReleaseGLResources() override { ++g_releases; }

 private:
  Gate& gate_;
};

TEST(GLReleasableRegistry, ObjectIsNotReleasedWhileItIsBeingBuilt) {
  g_releases = 0;
  Gate gate;
  std::shared_ptr<SlowToBuild> object;
  std::thread builder([&] { object = MakeGLReleasable<SlowToBuild>(gate); });
  // From here the builder is known to be inside the constructor, so the sweep surely meets a
  // half-built object.
  gate.reached.get_future().wait();
  GLReleasable::ReleaseAllGLResources();
  EXPECT_EQ(g_releases, 0);
  gate.open.set_value();
  builder.join();
  // The second sweep shows that the object was only postponed: once built, it is released like any
  // other.
  GLReleasable::ReleaseAllGLResources();
  EXPECT_EQ(g_releases, 1);
}

TEST(GLReleasableRegistry, ObjectIsNotReleasedWhileItIsBeingDestroyed) {
  g_releases = 0;
  Gate gate;
  auto object = MakeGLReleasable<SlowToDestroy>(gate);
  std::thread destroyer([&] { object.reset(); });
  gate.reached.get_future().wait();
  GLReleasable::ReleaseAllGLResources();
  EXPECT_EQ(g_releases, 0);
  gate.open.set_value();
  destroyer.join();
}

std::atomic<bool> g_destroyed{false};

// Its release blocks until told to finish; it notes its own destruction in g_destroyed.
class HeldRelease : public GLReleasable {
 public:
  explicit HeldRelease(Gate& gate) : gate_(gate) {}
  ~HeldRelease() override { g_destroyed = true; }
  // May run only once per gate, since a second set_value would throw; the test therefore sweeps a
  // single time.
  void ReleaseGLResources() override {
    gate_.reached.set_value();
    gate_.open.get_future().wait();
    // The destroying thread has had time to finish if it were not held back.
    std::this_thread::sleep_for(50ms);
    destroyed_during_release = g_destroyed.load();
  }

  // Static because the object is gone when the test reads it. The sweeping thread writes it, and
  // the test reads it after joining that thread.
  static inline bool destroyed_during_release = false;

 private:
  Gate& gate_;
};

TEST(GLReleasableRegistry, DestructionOnAnotherThreadWaitsForTheObjectsRunningRelease) {
  g_destroyed = false;
  Gate gate;
  auto object = MakeGLReleasable<HeldRelease>(gate);
  std::thread sweeper([] { GLReleasable::ReleaseAllGLResources(); });
  gate.reached.get_future().wait();
  // The release is still held at this point, so the destructor has to wait for it. If it did not,
  // g_destroyed would turn true during the pause in the release.
  std::thread destroyer([&] { object.reset(); });
  gate.open.set_value();
  sweeper.join();
  destroyer.join();
  EXPECT_FALSE(HeldRelease::destroyed_during_release);
  EXPECT_TRUE(g_destroyed);
  EXPECT_EQ(GLReleasable::RegisteredObjects(), nullptr);
}

TEST(GLReleasableRegistry, ObjectsMadeAndDroppedOnOtherThreadsDuringSweepsStayConsistent) {
  std::atomic<bool> stop{false};
  std::vector<std::thread> workers;
  for (int t = 0; t < 3; ++t) {
    workers.emplace_back([&] {
      std::vector<std::shared_ptr<GLReleasable>> held;
      for (int i = 0; i < 2000 && !stop; ++i) {
        held.push_back(MakeGLReleasable<Texture>());
        // Each worker keeps at most eight objects: the ninth push drops the oldest, so registering
        // and removing alternate while the main thread sweeps. The remaining ones go when the
        // vector leaves scope.
        if (held.size() > 8) held.erase(held.begin());
      }
    });
  }
  for (int i = 0; i < 200; ++i) GLReleasable::ReleaseAllGLResources();
  // Ends the workers early if the sweeps finish first; after the joins nothing is held, so the
  // registry must be gone.
  stop = true;
  for (auto& w : workers) w.join();
  EXPECT_EQ(GLReleasable::RegisteredObjects(), nullptr);
}

}  // namespace

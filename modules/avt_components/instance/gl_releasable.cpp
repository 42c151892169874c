#include "modules/avt_components/instance/gl_releasable.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <vector>

#include "utils/log.h"

namespace Controller {
namespace {

struct Registry {
  // Guards everything below; never held while an object's release runs.
  std::mutex s_mutex;
  // The live set; reset when its last object leaves, so the next object starts a fresh one.
  std::shared_ptr<GLReleasable::ObjectSet> s_inst;
  // While a sweep runs: the objects that left since it began (skipped when their turn comes),
  // the object being released, and the condition its destruction waits on.
  bool sweeping = false;
  std::vector<const GLReleasable*> dropped;
  const GLReleasable* releasing = nullptr;
  std::condition_variable released;
  int waiting = 0;
  // One sweep at a time.
  std::mutex sweep_mutex;
};

// Made on first use and never destroyed: objects that die during static destruction still find it.
Registry& TheRegistry() {
  static Registry* registry = new Registry();
  return *registry;
}

// Set on the thread that runs a sweep, for the sweep's length.
thread_local bool t_in_sweep = false;

class SweepScope {
 public:
  SweepScope() { t_in_sweep = true; }
  ~SweepScope() { t_in_sweep = false; }
  SweepScope(const SweepScope&) = delete;
  SweepScope& operator=(const SweepScope&) = delete;
};

void ReleaseOne(GLReleasable& object) {
  try {
    object.ReleaseGLResources();
  } catch (const std::exception& e) {
    KLOGE(LOG_MODULE_AVT, "{}: {}", "ReleaseAllGLResources", e.what());
  } catch (...) {
    KLOGE(LOG_MODULE_AVT, "{}: unknown exception", "ReleaseAllGLResources");
  }
}

}  // namespace

GLReleasable::~GLReleasable() = default;

void GLReleasable::JoinRegistry() {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.s_mutex);
  if (!r.s_inst) r.s_inst = std::make_shared<ObjectSet>();
  r.s_inst->insert(this);
  // A new object where a dropped one was is whole, so the sweep may release it.
  if (r.sweeping) std::erase(r.dropped, this);
}

void GLReleasable::LeaveRegistry() {
  Registry& r = TheRegistry();
  std::unique_lock<std::mutex> lock(r.s_mutex);
  if (r.s_inst && r.s_inst->erase(this) && r.s_inst->empty()) r.s_inst.reset();
  if (r.sweeping) r.dropped.push_back(this);
  // A release of this object running on another thread finishes before the object goes. On the
  // sweeping thread itself the release is the caller, so there is nothing to wait for.
  if (r.releasing == this && !t_in_sweep) {
    ++r.waiting;
    r.released.wait(lock, [&] { return r.releasing != this; });
    --r.waiting;
  }
}

void GLReleasable::ReleaseAllGLResources() {
  if (t_in_sweep) return;
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> sweep(r.sweep_mutex);
  SweepScope scope;
  std::unique_lock<std::mutex> lock(r.s_mutex);
  if (!r.s_inst) return;
  const std::vector<GLReleasable*> snapshot(r.s_inst->begin(), r.s_inst->end());
  r.sweeping = true;
  for (GLReleasable* object : snapshot) {
    // Dropped by an earlier release or by another thread.
    if (!r.dropped.empty() && std::find(r.dropped.begin(), r.dropped.end(), object) != r.dropped.end()) continue;
    r.releasing = object;
    lock.unlock();
    ReleaseOne(*object);
    lock.lock();
    r.releasing = nullptr;
    if (r.waiting) r.released.notify_all();
  }
  r.sweeping = false;
  r.dropped.clear();
}

std::shared_ptr<const GLReleasable::ObjectSet> GLReleasable::RegisteredObjects() {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.s_mutex);
  return r.s_inst ? std::make_shared<const ObjectSet>(*r.s_inst) : nullptr;
}

}  // namespace Controller

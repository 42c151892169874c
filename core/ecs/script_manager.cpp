/*
 * Keeps script records in one dense array and delivers named messages to the objects they hold.
 * The facade forwards its calls to a JavaScriptManager it owns. create appends a record and lists
 * its index under the entity; destroy fills freed slots from the end of the array, so an index can
 * change hands. Handlers may create and destroy records while a message is going out, so both
 * delivery loops go by index and copy a record before calling into script.
 */
#include "core/ecs/script_manager.h"

#include <algorithm>
#include <array>
#include <exception>

#include "core/ecs/script_manager_impl.h"
#include "core/ecs/script_value_binding.h"
#include "core/ecs/state_manager.h"
#include "utils/log.h"

namespace kelo {

// ---- facade ----

ScriptManager::ScriptManager() : ScriptManager(nullptr) {}
ScriptManager::ScriptManager(std::shared_ptr<const ScriptValueBinding> binding)
    : impl_(new JavaScriptManager(std::move(binding))) {}
ScriptManager::~ScriptManager() { delete impl_; }

bool ScriptManager::hasComponent(Entity e) const { return impl_->hasComponent(e); }
ScriptManager::Instance ScriptManager::getInstance(Entity e) const { return impl_->getInstance(e); }
std::vector<ScriptManager::Instance> ScriptManager::getInstanceArray(Entity e) const {
  return impl_->getInstanceArray(e);
}
void ScriptManager::create(Entity e, void* v) { impl_->create(e, v); }
void ScriptManager::destroy(Entity e) { impl_->destroy(e); }
void ScriptManager::broadcastMessage(const char* n, void* v, bool f) { impl_->broadcastMessage(n, v, f); }
void ScriptManager::sendMessageToEntity(Entity e, const char* n, void* v) { impl_->sendMessageToEntity(e, n, v); }
void* ScriptManager::getScriptObj(Instance i) { return impl_->getScriptObj(i); }
Entity ScriptManager::getEntity(Instance i) const { return impl_->getEntity(i); }
void ScriptManager::SetStateManager(const std::shared_ptr<StateManager>& s) { impl_->SetStateManager(s); }
#define KELO_FORWARD_EVENT(name, b, a) \
  void ScriptManager::ProcessScriptEvent##name() { impl_->ProcessScriptEvent##name(); }
#define KELO_FORWARD_PAIR_EVENT(name, b, a)                                              \
  void ScriptManager::ProcessScriptEvent##name(Entity self, Entity other, void* value) { \
    impl_->ProcessScriptEvent##name(self, other, value);                                 \
  }
#define KELO_FORWARD_PAIR_EXIT_EVENT(name, b, a)                            \
  void ScriptManager::ProcessScriptEvent##name(Entity self, Entity other) { \
    impl_->ProcessScriptEvent##name(self, other);                           \
  }
// The lists expand once per event name, giving each facade entry point a body that forwards to the
// implementation; the blank arguments are a prefix and suffix these bodies don't use.
KELO_SCRIPT_EVENTS(KELO_FORWARD_EVENT, , )
KELO_SCRIPT_PAIR_EVENTS(KELO_FORWARD_PAIR_EVENT, , )
KELO_SCRIPT_PAIR_EXIT_EVENTS(KELO_FORWARD_PAIR_EXIT_EVENT, , )
#undef KELO_FORWARD_EVENT
#undef KELO_FORWARD_PAIR_EVENT
#undef KELO_FORWARD_PAIR_EXIT_EVENT

// ---- implementation ----

bool sendMessageToEntityHelper(const ScriptValueBinding* binding, const JavaScriptManager::JavaScriptComponent& record,
                               const char* name, const void* value) {
  // Having nothing to call counts as success: no host, a null value, a non-object or a missing
  // method returns true, and only a caught exception gives false.
  if (!record.created || !binding || !record.script) return true;
  const void* held = record.script.get();
  if (!binding->IsObject(held)) return true;
  try {
    // The look-up runs script code too (a proxy's trap), so it may throw like the call.
    if (!binding->HasProperty(held, name)) return true;
    binding->CallMethod(held, name, value);
    return true;
  } catch (const std::exception& err) {
    KLOGE(LOG_MODULE_JS, "sendMessageToEntityHelper error. entity:{} msg:{} error:{}", record.entity, name,
          err.what());
  } catch (...) {
    KLOGE(LOG_MODULE_JS, "sendMessageToEntityHelper error. entity:{} msg:{} error:{}", record.entity, name,
          "unknown exception");
  }
  return false;
}

JavaScriptManager::JavaScriptManager(std::shared_ptr<const ScriptValueBinding> binding)
    : binding_(std::move(binding)) {
  // Index 0 is taken by an empty record so that instance 0 can mean none.
  records_.emplace_back();
  map_.max_load_factor(1.0f);
}

JavaScriptManager::~JavaScriptManager() = default;

ScriptManager::Instance JavaScriptManager::getInstance(Entity e) const {
  auto it = map_.find(e);
  return it == map_.end() || it->second.empty() ? Instance() : it->second.front();
}

std::vector<ScriptManager::Instance> JavaScriptManager::getInstanceArray(Entity e) const {
  auto it = map_.find(e);
  return it == map_.end() ? std::vector<Instance>() : it->second;
}

void JavaScriptManager::create(Entity e, void* scriptValue) {
  if (e.isNull()) return;
  JavaScriptComponent r;
  r.script = binding_ ? binding_->Hold(scriptValue) : nullptr;
  r.created = true;
  r.entity = e;
  r.serial = nextSerial_++;
  // The size before the push is the new record's index; with the sentinel alone it is 1.
  const Instance i(static_cast<uint32_t>(records_.size()));
  records_.push_back(std::move(r));
  map_[e].push_back(i);
}

void JavaScriptManager::destroy(Entity e) {
  auto it = map_.find(e);
  if (it == map_.end()) return;
  // The list is taken out and the entry erased first, so the renumbering below edits only the
  // lists of other entities.
  std::vector<Instance> own = std::move(it->second);
  map_.erase(it);
  // Highest first: the last record is then never one of this entity's.
  std::sort(own.begin(), own.end(), [](Instance a, Instance b) { return a > b; });
  for (Instance inst : own) {
    const uint32_t i = inst.asValue();
    const uint32_t last = static_cast<uint32_t>(records_.size() - 1);
    if (i == 0 || i > last) continue;
    // A freed slot is filled with the last record, whose owner's list must then swap the old index
    // for the new one. Say A owns 1 and 3, B owns 2 and 4, and A is destroyed: slot 3 takes record
    // 4 and B's list goes from 2, 4 to 2, 3; then slot 1 takes record 3 and B ends with 2, 1. A
    // record already last is just popped.
    if (i != last) {
      records_[i] = std::move(records_[last]);
      auto moved = map_.find(records_[i].entity);
      if (moved != map_.end()) {
        auto& list = moved->second;
        auto pos = std::find(list.begin(), list.end(), Instance(last));
        if (pos != list.end()) list.erase(pos);
        list.push_back(inst);
      }
    }
    records_.pop_back();
  }
}

void JavaScriptManager::broadcastMessage(const char* name, void* value, bool force) {
  if (!name) return;
  // The size is re-read after every delivery: a handler may add or remove records.
  for (size_t i = 1; i < records_.size(); ++i) {
    // Asked again for each record, so an earlier handler can still change the answer; force skips
    // the check.
    if (!force && !IsActive(records_[i].entity)) continue;
    // A copy keeps the script object alive while the handler runs, whatever it destroys.
    const JavaScriptComponent record = records_[i];
    if (!sendMessageToEntityHelper(binding_.get(), record, name, value)) {
      KLOGE(LOG_MODULE_JS, "broadcastMessage error.");
    }
  }
}

void JavaScriptManager::sendMessageToEntity(Entity e, const char* name, void* value) {
  if (!name) return;
  auto it = map_.find(e);
  if (it == map_.end()) return;
  // Asked once, before the first handler runs; unlike in a broadcast, it isn't repeated between
  // records.
  if (!IsActive(e)) return;
  // Snapshot (instance, serial) pairs; a record freed or moved by a handler fails the serial check.
  struct Target {
    uint32_t instance;
    uint64_t serial;
  };
  constexpr size_t kInline = 8;
  std::array<Target, kInline> inlineTargets;
  std::vector<Target> heapTargets;
  const size_t n = it->second.size();
  Target* targets = inlineTargets.data();
  // Up to eight records need no heap allocation. The snapshot is needed because a handler may
  // change or erase the entity's list.
  if (n > kInline) {
    heapTargets.resize(n);
    targets = heapTargets.data();
  }
  for (size_t k = 0; k < n; ++k) {
    const uint32_t i = it->second[k].asValue();
    targets[k] = {i, records_[i].serial};
  }
  for (size_t k = 0; k < n; ++k) {
    const Target t = targets[k];
    // The range test comes first because the array may have shrunk since the snapshot. Serials
    // aren't reused, so a slot that destroy refilled with another record shows a different number
    // and is skipped.
    if (t.instance >= records_.size() || records_[t.instance].serial != t.serial) continue;
    const JavaScriptComponent record = records_[t.instance];
    if (!sendMessageToEntityHelper(binding_.get(), record, name, value)) {
      KLOGE(LOG_MODULE_JS, "sendMessageToEntity error.");
    }
  }
}

// The pointer is borrowed: it is good only while the record, or a copy of it, holds the value. An
// index past the end gives null too.
void* JavaScriptManager::getScriptObj(Instance i) {
  if (i.asValue() == 0 || i.asValue() >= records_.size()) return nullptr;
  return records_[i.asValue()].script.get();
}

Entity JavaScriptManager::getEntity(Instance i) const {
  if (i.asValue() == 0 || i.asValue() >= records_.size()) return Entity();
  return records_[i.asValue()].entity;
}

bool JavaScriptManager::IsActive(Entity e) { return IsEntityActive(states_, e, ECS_STATE_SCRIPT); }

}  // namespace kelo

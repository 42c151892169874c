// The script heap's memory: every block the engine asks for is counted against the realm whose
// code runs (the library's own is realm 0) and against the heap's total, each under its limit in
// utils/count_limits.h. A request past a limit gets no memory: the engine collects garbage, asks
// again, and failing that raises its out-of-memory error in the call that made the request.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "duktape.h"

namespace kelo {

class ScriptMemory {
 public:
  ScriptMemory(uint64_t realm_limit, uint64_t total_limit);
  ScriptMemory(const ScriptMemory&) = delete;
  ScriptMemory& operator=(const ScriptMemory&) = delete;

  // The engine's memory functions; udata is the ScriptMemory.
  static void* Alloc(void* udata, duk_size_t size);
  static void* Realloc(void* udata, void* ptr, duk_size_t size);
  static void Free(void* udata, void* ptr);

  // From now on blocks are counted against the realm of the heap's running thread.
  void AttachHeap(void* engine_heap) { heap_ = engine_heap; }

  // A new realm's number. Its count lives on after CloseRealm until all it kept has been freed,
  // and only then is the number given again.
  uint32_t OpenRealm();
  void CloseRealm(uint32_t realm);

  uint64_t RealmBytes(uint32_t realm) const { return realm < realms_.size() ? realms_[realm].bytes : 0; }
  uint64_t TotalBytes() const { return total_; }

 private:
  struct Realm {
    uint64_t bytes = 0;
    bool open = false;
  };

  uint32_t RunningRealm() const;
  bool Fits(uint32_t realm, uint64_t more) const;
  void Count(uint32_t realm, uint64_t bytes);
  void Uncount(uint32_t realm, uint64_t bytes);

  const uint64_t realm_limit_;
  const uint64_t total_limit_;
  void* heap_ = nullptr;
  std::vector<Realm> realms_;
  uint64_t total_ = 0;
};

}  // namespace kelo

// The identifier rule both entity allocators share: fresh indices while fewer than 1,024
// destroyed ones wait, then the oldest destroyed index with its next generation.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "core/ecs/entity.h"

namespace kelo {

class EntityIdAllocator {
 public:
  static constexpr size_t kMinFreeIndices = 1024;

  EntityIdAllocator();
  EntityIdAllocator(const EntityIdAllocator&) = delete;
  EntityIdAllocator& operator=(const EntityIdAllocator&) = delete;

  // Fills every slot with a new identifier, or with the null entity when none is left.
  void create(size_t n, Entity* entities);
  // Frees every live identifier among them; stale, null and never-issued ones are skipped.
  void destroy(size_t n, const Entity* entities);

  // Read without the lock: generations are atomics, so a reader racing a destroy sees
  // either the old or the new value.
  bool isAlive(Entity e) const {
    return !e.isNull() && e.generation() == generationForIndex(e.index());
  }
  uint8_t generationForIndex(size_t index) const {
    return generations_[index].load(std::memory_order_relaxed);
  }

 private:
  std::unique_ptr<std::atomic<uint8_t>[]> generations_;  // one per index, 128 KiB
  // Whether an index is handed out now. Without it a forged identifier of a free index
  // (or one 256 generations old) would queue that index twice and hand it out twice.
  std::vector<bool> issued_;
  uint32_t currentIndex_ = 1;
  std::deque<uint32_t> freeList_;
  std::mutex freeListMutex_;
};

}  // namespace kelo

/*
 * Issues and reclaims entity identifiers under one mutex. Each index has a generation that moves
 * on when it is freed, so an identifier kept from before no longer matches.
 */
#include "core/ecs/entity_id_allocator.h"

namespace kelo {

EntityIdAllocator::EntityIdAllocator()
    : generations_(new std::atomic<uint8_t>[Entity::kIndexCount]),
      issued_(Entity::kIndexCount, false) {
  for (size_t i = 0; i < Entity::kIndexCount; ++i) generations_[i].store(0, std::memory_order_relaxed);
}

void EntityIdAllocator::create(size_t n, Entity* entities) {
  std::lock_guard<std::mutex> lock(freeListMutex_);
  uint32_t current = currentIndex_;
  for (size_t k = 0; k < n; ++k) {
    uint32_t index;
    // Fresh indices run from 1 to 131,071. Once they are used up, the queue is drained even below
    // its minimum length.
    if (current <= Entity::kIndexMask && freeList_.size() < kMinFreeIndices) {
      index = current++;
    } else if (!freeList_.empty()) {
      index = freeList_.front();
      freeList_.pop_front();
    } else {
      entities[k] = Entity();
      continue;
    }
    issued_[index] = true;
    entities[k] = Entity::Make(index, generations_[index].load(std::memory_order_relaxed));
  }
  currentIndex_ = current;
}

void EntityIdAllocator::destroy(size_t n, const Entity* entities) {
  std::lock_guard<std::mutex> lock(freeListMutex_);
  for (size_t k = 0; k < n; ++k) {
    const Entity e = entities[k];
    if (e.isNull() || !e.hasValidLayout()) continue;
    const uint32_t index = e.index();
    if (!issued_[index] || e.generation() != generations_[index].load(std::memory_order_relaxed)) continue;
    issued_[index] = false;
    freeList_.push_back(index);
    // Index 5 freed at generation 0 returns as (1 << 17) | 5 = 131077; after 255 the cast wraps to
    // 0.
    generations_[index].store(static_cast<uint8_t>(e.generation() + 1), std::memory_order_relaxed);
  }
}

}  // namespace kelo

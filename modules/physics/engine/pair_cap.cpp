/*
 * Applies the group and mask filter first, then refuses new pairs at the bound, remembering that
 * until TakeCut.
 */
#include "modules/physics/engine/pair_cap.h"

#include <utility>

namespace kelo::physics {

bool PairCap::needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const {
  const bool filtered = (a->m_collisionFilterGroup & b->m_collisionFilterMask) != 0 &&
                        (b->m_collisionFilterGroup & a->m_collisionFilterMask) != 0;
  if (!filtered) return false;
  // A pair already in the cache passes even at the bound.
  if (static_cast<size_t>(pairs_.getNumOverlappingPairs()) < most_ || pairs_.findPair(a, b)) return true;
  cut_ = true;
  return false;
}

bool PairCap::TakeCut() { return std::exchange(cut_, false); }

}  // namespace kelo::physics

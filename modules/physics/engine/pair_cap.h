// A bound on the overlapping pairs a world's broadphase keeps. Past it no new pair is made, so
// the bodies of a pair left out pass through each other; each pair holds at most one contact
// manifold of four points, so the bound holds the contacts and the solver's work of a step too.
// The bodies' collision groups and masks filter as they do without a bound.
#pragma once

#include <cstddef>

#include <btBulletCollisionCommon.h>

namespace kelo::physics {

class PairCap final : public btOverlapFilterCallback {
 public:
  explicit PairCap(btOverlappingPairCache& pairs) : pairs_(pairs) {}

  bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override;

  void set_most(size_t most) { most_ = most; }
  size_t most() const { return most_; }
  // Whether a pair was left out since the last call.
  bool TakeCut();

 private:
  btOverlappingPairCache& pairs_;
  size_t most_ = 0;
  mutable bool cut_ = false;
};

}  // namespace kelo::physics

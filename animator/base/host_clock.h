// The time base of the players: the host hands in its time each update, the player keeps the
// time since its start and the step since the last update. A paused player re-bases on the next
// update, so the gap is never played (that update's step is 0).
#pragma once

namespace animator {

// Owner has pausemark, start_time, current_time, anim_time, last_anim_time and delta_time.
template <typename Owner>
void AdvanceClock(Owner& owner, double time) {
  if (owner.pausemark) {
    owner.start_time = time;
    owner.last_anim_time = 0.0;
    owner.pausemark = false;
  }
  owner.current_time = time;
  owner.anim_time = time - owner.start_time;
  owner.delta_time = owner.anim_time - owner.last_anim_time;
  owner.last_anim_time = owner.anim_time;
}

}  // namespace animator

// The mask of one track in a layer: one flag per element index of the track (it may be shorter
// than the track, or empty). An operation run with a mask value processes an element whose flag
// equals that value, and every element past the end of the flags; a mask whose maskor is 0 lets
// everything through for the value 0 and nothing for any other.
#pragma once

#include <cstdint>
#include <vector>

#include <tsl/robin_map.h>

namespace animator {

struct Mask {
  std::vector<int32_t> mask;
  int32_t maskor = 0;  // 1 when any flag is set
};

// What a layer's mask map gives for a track it holds no mask for.
extern const Mask& emptyMask;

// A layer's masks by track index; a pair's tracks all share one entry.
using MaskMap = tsl::robin_map<uint32_t, Mask>;

// The mask stored under the track index, or emptyMask.
inline Mask const& MaskFor(MaskMap const& masks, uint32_t index) {
  const auto it = masks.find(index);
  return it == masks.end() ? emptyMask : it->second;
}

}  // namespace animator

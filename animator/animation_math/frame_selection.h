// Which element indices of a frame range an operation processes under a mask and a mask value.
// Flags are read by absolute element index. With maskor 0 the value 0 selects the whole range and
// any other value nothing; otherwise the indices below the end of the flags (and of the range)
// whose flag equals the value are taken, then every index from the end of the flags to the range's end.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

#include "animator/base/mask.h"

namespace animator {

enum class FlagPass {
  InRange,    // only indices inside [start, end]
  FromZero,   // the flag pass starts at index 0, the tail at the end of the flags
  FromStart,  // the flag pass starts at start, the tail at the end of the flags (it may begin below start)
};

// Calls visit(i) for every selected index in ascending order; every index lies in [0, end].
template <typename Visit>
void ForEachSelected(Mask const& mask, int maskValue, int32_t start, int32_t end, FlagPass pass, Visit&& visit) {
  if (mask.maskor == 0) {
    if (maskValue != 0) return;
    for (int32_t i = start; i <= end; ++i) visit(i);
    return;
  }
  const auto flagCount = static_cast<int64_t>(
      std::min<size_t>(mask.mask.size(), static_cast<size_t>(std::numeric_limits<int32_t>::max())));
  const auto flagEnd = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(end) + 1, flagCount));
  for (int32_t i = pass == FlagPass::FromZero ? 0 : start; i < flagEnd; ++i)
    if (mask.mask[static_cast<size_t>(i)] == maskValue) visit(i);
  for (int32_t i = pass == FlagPass::InRange ? std::max(flagEnd, start) : flagEnd; i <= end; ++i) visit(i);
}

// As ForEachSelected, in stretches: visitRun(first, count) for each run of consecutive selected
// indices, ascending, so contiguous work can go to kernels that take many elements at once.
template <typename VisitRun>
void ForEachSelectedRun(Mask const& mask, int maskValue, int32_t start, int32_t end, FlagPass pass,
                        VisitRun&& visitRun) {
  if (mask.maskor == 0) {
    if (maskValue == 0 && start <= end) visitRun(start, end - start + 1);
    return;
  }
  int32_t first = 0, count = 0;
  auto take = [&](int32_t i) {
    if (count > 0 && first + count == i) {
      ++count;
      return;
    }
    if (count > 0) visitRun(first, count);
    first = i;
    count = 1;
  };
  ForEachSelected(mask, maskValue, start, end, pass, take);
  if (count > 0) visitRun(first, count);
}

}  // namespace animator

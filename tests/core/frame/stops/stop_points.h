// Which of the points an unstopped run counted a sweep stops at, and after which stops it draws
// and judges the next frame too.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace kelo::test {

// A point to stop at, and whether the frame after the stopped one is drawn and judged there.
struct StopPoint {
  uint64_t n;
  bool next_frame;
};

// Of a run that counted `count` points: 1 to count and one past it (where the last point of a run
// that takes one more than the counted run falls), every `stride`-th of them and the last two, and
// each of `firsts` (a stage's first point, say). The frame after the stop is drawn at every
// `next_stride`-th of the strided ones, the last two and each of `firsts`.
inline std::vector<StopPoint> StopPoints(uint64_t count, uint64_t stride, uint64_t next_stride,
                                         const std::vector<uint64_t>& firsts = {}) {
  std::vector<StopPoint> points;
  for (uint64_t n = 1; n <= count + 1; ++n)
    if ((n - 1) % stride == 0 || n >= count) points.push_back({n, (n - 1) % (stride * next_stride) == 0 || n >= count});
  for (const uint64_t n : firsts)
    if (n >= 1 && n <= count) points.push_back({n, true});
  std::sort(points.begin(), points.end(), [](const StopPoint& a, const StopPoint& b) {
    return a.n != b.n ? a.n < b.n : a.next_frame > b.next_frame;
  });
  points.erase(std::unique(points.begin(), points.end(), [](const StopPoint& a, const StopPoint& b) { return a.n == b.n; }),
               points.end());
  return points;
}

}  // namespace kelo::test

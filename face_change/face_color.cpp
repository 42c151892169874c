// Colour statistics of a face region: percentile levels of block means and a trimmed mean colour.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "face_change/face_pose_api.h"
#include "face_change/face_pose_cxx_api.h"

namespace {

constexpr int kRefused = -1;
constexpr int kChannels = 3;           // channels 0, 1, 2; channel 3 is not sampled
constexpr int kBlock = 5;              // colour range: blocks of 5 x 5 pixels
constexpr int kMinBlockPixels = 20;    // a block needs more lit pixels than this
constexpr int kPatchBefore = 2;        // colour average: the 4 x 4 pixels from 2 before the point
constexpr int kPatch = 4;
constexpr int kMinPatchPixels = 3;     // a patch needs more pixels than this
constexpr double kWindowShare = 0.01;  // the level window spans about 1 % of the blocks each way

// A sample: its sort key and three channel values.
struct MyData {
  float key;
  float c[kChannels];
  bool operator<(const MyData& other) const { return key < other.key; }
};

float Unit(unsigned char v) { return float(v / 255.0); }

float Clamp01(float f) { return f >= 0 ? std::min(f, 1.0f) : 0.0f; }  // NaN counts as 0

// Truncates toward zero; coordinates too far out to matter are pinned so the cast stays defined.
int64_t Trunc(float v) {
  constexpr float kFar = 1e9f;
  return int64_t(std::clamp(v, -kFar, kFar));
}

const unsigned char* Pixel(const unsigned char* image, int width, int64_t x, int64_t y) {
  return image + (size_t(y) * size_t(width) + size_t(x)) * 4;
}

// The means of one 5 x 5 block over its in-image pixels with a channel above 0; false when too few.
bool BlockMean(const unsigned char* image, int width, int height, int64_t bx, int64_t by, float mean[kChannels]) {
  double sum[kChannels] = {};
  int counted = 0;
  for (int64_t x = std::max<int64_t>(bx, 0); x < std::min<int64_t>(bx + kBlock, width); ++x)
    for (int64_t y = std::max<int64_t>(by, 0); y < std::min<int64_t>(by + kBlock, height); ++y) {
      const unsigned char* px = Pixel(image, width, x, y);
      if (!px[0] && !px[1] && !px[2]) continue;
      for (int c = 0; c < kChannels; ++c) sum[c] += Unit(px[c]);
      ++counted;
    }
  if (counted <= kMinBlockPixels) return false;
  for (int c = 0; c < kChannels; ++c) mean[c] = float(sum[c] / counted);
  return true;
}

// The first block start of the row lo, lo + 5, ... whose block reaches pixel 0.
int64_t FirstReaching(int64_t lo) {
  const int64_t first = -(kBlock - 1);
  return lo >= first ? lo : lo + (first - lo + kBlock - 1) / kBlock * kBlock;
}

// Channel c of the records at positions centre - w .. centre + w that lie in the list.
bool WindowMean(const std::vector<MyData> lists[kChannels], int64_t centre, int64_t w, float out[kChannels]) {
  const int64_t n = int64_t(lists[0].size());
  const int64_t from = std::max<int64_t>(centre - w, 0), to = std::min<int64_t>(centre + w + 1, n);
  if (from >= to) return false;
  for (int c = 0; c < kChannels; ++c) {
    double sum = 0;
    for (int64_t p = from; p < to; ++p) sum += lists[c][size_t(p)].c[c];
    out[c] = float(sum / double(to - from));
  }
  return true;
}

}  // namespace

void SeparateChannels(std::vector<lvg::Image<float, 1, 4>>& planes, const lvg::Image<unsigned char, 4, 4>& image) {
  constexpr int kPlanes = 4;
  planes.resize(kPlanes);
  for (auto& plane : planes) plane.create(image.width, image.height);
  for (int32_t y = 0; y < image.height; ++y) {
    const unsigned char* src = image.row(y);
    for (int c = 0; c < kPlanes; ++c) {
      float* dst = planes[c].row(y);
      for (int32_t x = 0; x < image.width; ++x) dst[x] = Unit(src[4 * x + c]);
    }
  }
}

int CalcFaceColorRange(const unsigned char* image, int width, int height, const float* points, int point_count,
                       float* out, float low_fraction, float high_fraction) {
  if (!out) return 0;
  if (!image || width < 1 || height < 1 || (point_count > 0 && !points)) return kRefused;
  float min_x = 9999, min_y = 9999, max_x = 0, max_y = 0;
  for (int i = 0; i < point_count; ++i) {
    const float x = points[2 * i], y = points[2 * i + 1];
    if (x < min_x) min_x = x;
    if (y < min_y) min_y = y;
    if (x > max_x) max_x = x;
    if (y > max_y) max_y = y;
  }
  const int64_t x0 = Trunc(min_x), y0 = Trunc(min_y), x1 = Trunc(max_x), y1 = Trunc(max_y);

  // Blocks that hold no pixel of the image are skipped; the others keep their places on the grid.
  std::vector<MyData> lists[kChannels];
  try {
    for (int64_t bx = FirstReaching(x0); bx < std::min<int64_t>(x1, width); bx += kBlock)
      for (int64_t by = FirstReaching(y0); by < std::min<int64_t>(y1, height); by += kBlock) {
        float mean[kChannels];
        if (!BlockMean(image, width, height, bx, by, mean)) continue;
        for (int c = 0; c < kChannels; ++c) {
          const float m = mean[c];
          lists[c].push_back({0.35f * m + 0.4f * m + 0.4f * m, {m, m, m}});
        }
      }
  } catch (const std::bad_alloc&) {
    return kRefused;
  }
  for (auto& list : lists) std::sort(list.begin(), list.end());

  const int64_t n = int64_t(lists[0].size());
  const auto lo = int64_t(Clamp01(low_fraction) * float(n));
  const auto hi = int64_t(float(n) - Clamp01(high_fraction) * float(n));
  const auto w = int64_t(double(n) * kWindowShare);
  float levels[2 * kChannels];
  if (!WindowMean(lists, lo, w, levels) || !WindowMean(lists, hi, w, levels + kChannels)) return kRefused;
  std::copy(levels, levels + 2 * kChannels, out);
  return 0;
}

int CalcFaceColorAverage(const unsigned char* image, int width, int height, const float* points, int point_count,
                         float* out, float low_fraction, float high_fraction) {
  if (!image || !out || width < 1 || height < 1 || (point_count > 0 && !points)) return kRefused;
  std::vector<MyData> records;
  try {
    records.reserve(size_t(std::max(point_count, 0)));
  } catch (const std::bad_alloc&) {
    return kRefused;
  }
  for (int i = 0; i < point_count; ++i) {
    if (std::isnan(points[2 * i]) || std::isnan(points[2 * i + 1])) continue;
    const int64_t px = Trunc(points[2 * i]), py = Trunc(points[2 * i + 1]);
    double sum[kChannels] = {};
    int counted = 0;
    for (int64_t y = std::max<int64_t>(py - kPatchBefore, 0); y < std::min<int64_t>(py - kPatchBefore + kPatch, height);
         ++y)
      for (int64_t x = std::max<int64_t>(px - kPatchBefore, 0);
           x < std::min<int64_t>(px - kPatchBefore + kPatch, width); ++x) {
        const unsigned char* pixel = Pixel(image, width, x, y);
        for (int c = 0; c < kChannels; ++c) sum[c] += Unit(pixel[c]);
        ++counted;
      }
    if (counted <= kMinPatchPixels) continue;
    MyData r;
    for (int c = 0; c < kChannels; ++c) r.c[c] = float(sum[c] / counted);
    r.key = 0.4f * r.c[0] + 0.4f * r.c[1] + 0.35f * r.c[2];
    records.push_back(r);
  }
  std::sort(records.begin(), records.end());

  const auto n = float(records.size());
  const auto lo = int64_t(Clamp01(low_fraction) * n), hi = int64_t(n - Clamp01(high_fraction) * n);
  if (hi - lo <= 0) return kRefused;
  double sum[kChannels] = {};
  for (int64_t k = lo; k < hi; ++k)
    for (int c = 0; c < kChannels; ++c) sum[c] += records[size_t(k)].c[c];
  for (int c = 0; c < kChannels; ++c) out[c] = float(sum[c] / double(hi - lo));
  return 0;
}

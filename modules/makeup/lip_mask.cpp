// The CPU lip segmenter: luma statistics of the lip pixels give a bright-lip threshold and a
// highlight band, shaped by an edge test and a fall-off toward the mouth corners.
#include "modules/makeup/lip_mask.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

// Turns one crop into a four-byte-per-pixel result. LipMaskRun creates the shared context when
// none exists and hands the crop to Process, which reuses that context's buffers on each call.
// Process makes a first pass over the pixels to collect lumas, derives its thresholds from them,
// then makes a second pass that writes the result and also overwrites byte 1 of the input. The
// shaping at the end reads that overwritten byte through sobelFilter, so the steps cannot be
// reordered.
LipContext* g_lip_context = nullptr;

namespace {

constexpr int kSide = LipContext::kSide;
constexpr int kCandidateAlpha = 201;
constexpr int kHighlightAlpha = 226;
constexpr double kBrightShare = 0.05;
constexpr double kThresholdStep = 0.025;
constexpr float kSpanDeviations = 1.5f;
constexpr float kFallOffStart = 0.6f;
constexpr double kSobelGain = 0.8;
// Room in front of each aligned block for the pointer malloc returned, which my_aligned_free reads
// back.
constexpr unsigned long kHeader = sizeof(void*);

// For other lip types no statistics are gathered, and the highlight and bright marks stay 0.
bool SegmentsHighlights(int lipType) { return lipType >= 2 && lipType <= 4; }

}  // namespace

extern "C" void SRGB2YIQ(unsigned char b, unsigned char g, unsigned char r, double& Y, double& I, double& Q) {
  Y = ((0.299 * r + 0.587 * g) + 0.114 * b) * 0.25;
  I = ((0.595716 * r - 0.274453 * g) - 0.321263 * b) + 128.0;
  Q = ((0.211456 * r - 0.522591 * g) + 0.311135 * b) + 128.0;
}

extern "C" double distance2(double* a, double* b, int n) {
  double sum = 0;
  for (int i = 0; i < n; ++i) sum += (a[i] - b[i]) * (a[i] - b[i]);
  return sum;
}

extern "C" int distancev(unsigned char* a, unsigned char* b, int n) {
  int sum = 0;
  for (int i = 0; i < n; ++i) sum += (int(a[i]) - int(b[i])) * (int(a[i]) - int(b[i]));
  return sum;
}

extern "C" void* my_aligned_malloc(unsigned long size, unsigned long alignment) {
  if (alignment == 0 || (alignment & (alignment - 1)) != 0) return nullptr;
  if (size > std::numeric_limits<unsigned long>::max() - alignment - kHeader) return nullptr;
  auto* start = static_cast<unsigned char*>(std::malloc(size + alignment + kHeader));
  if (!start) return nullptr;
  const uintptr_t base = reinterpret_cast<uintptr_t>(start);
  // Rounds up to the next multiple strictly above base + kHeader - 1 + 1: with base 1000, a header
  // of 8 and alignment 64, 1008 | 63 is 1023, so the block starts at 1024 and the header at 1016.
  // The offset is at most alignment + kHeader, which is what the allocation adds.
  unsigned char* aligned = start + ((((base + kHeader) | (alignment - 1)) + 1) - base);
  // Copied bytewise because an alignment below a pointer's own leaves this slot unaligned.
  std::memcpy(aligned - kHeader, &start, sizeof(start));
  return aligned;
}

extern "C" void my_aligned_free(void* p) {
  if (!p) return;
  void* start = nullptr;
  std::memcpy(&start, static_cast<unsigned char*>(p) - kHeader, sizeof(start));
  std::free(start);
}

LipContext* LipContext::Create() {
  LipContext* c = new (std::nothrow) LipContext();
  if (!c) return nullptr;
  c->result_u8 = new (std::nothrow) uint8_t[kBytes];
  c->feature_u8 = static_cast<uint8_t*>(my_aligned_malloc(kBytes, 64));
  c->yiq_f64 = new (std::nothrow) double[4 * kPixels];
  c->luma_f64 = new (std::nothrow) double[2 * kPixels]();
  bool ok = c->result_u8 && c->feature_u8 && c->yiq_f64 && c->luma_f64;
  if (ok) {
    try {
      // Two entries, x and y, per pixel is the most a call can push, so Process never reallocates
      // these lists.
      c->candidates_.reserve(2 * kPixels);
      c->highlights_.reserve(2 * kPixels);
      c->bright_.reserve(kPixels);
    } catch (const std::bad_alloc&) {
      ok = false;
    }
  }
  if (!ok) {
    // Works on a half-built context, since planes not yet allocated are still null and the
    // destructor accepts null.
    delete c;
    return nullptr;
  }
  std::printf("INFO[%s]", __FILE__);
  std::printf("feature_u8 addr : %p\n", static_cast<void*>(c->feature_u8));
  std::printf("\n");
  return c;
}

LipContext::~LipContext() {
  delete[] result_u8;
  my_aligned_free(feature_u8);
  delete[] yiq_f64;
  delete[] luma_f64;
}

float LipContext::sobelFilter(int x, int y, void* image, int horizontal) {
  const auto* px = static_cast<const uint8_t*>(image);
  const auto v = [px](int cx, int cy) {
    // Outside the crop counts as 0, so a highlight touching the border has an edge there.
    if (cx < 0 || cx >= kSide || cy < 0 || cy >= kSide) return 0.0f;
    return float(px[4 * (kSide * cy + cx) + 1]) / 255.0f;
  };
  static constexpr float kWeight[3] = {1.0f, 2.0f, 1.0f};
  float gx = 0.0f, gy = 0.0f;
  for (int d = -1; d <= 1; ++d) {
    gx += kWeight[d + 1] * (v(x + 1, y + d) - v(x - 1, y + d));
    gy += kWeight[d + 1] * (v(x + d, y + 1) - v(x + d, y - 1));
  }
  const float g = horizontal > 0 ? gx : gy;
  // A full 0 to 255 step sums to 4, giving 3.2 before the clamp; a step of 51 gives 0.64.
  return std::min(1.0f, float(kSobelGain * std::fabs(g)));
}

uint8_t* LipContext::Process(void* pixelsIn, int lipType, void* referenceIn, int horizontal) {
  auto* pixels = static_cast<uint8_t*>(pixelsIn);
  const auto* reference = static_cast<const uint8_t*>(referenceIn);
  const bool segment = SegmentsHighlights(lipType);
  candidates_.clear();
  highlights_.clear();
  bright_.clear();

  // Colour conversion and candidates.
  double sum = 0;
  for (int i = 0; i < kPixels; ++i) {
    const uint8_t* px = pixels + 4 * i;
    SRGB2YIQ(px[0], px[1], px[2], yiq_f64[4 * i], yiq_f64[4 * i + 1], yiq_f64[4 * i + 2]);
    if (segment && px[3] >= kCandidateAlpha) {
      // Undoes the quarter scale of SRGB2YIQ, so thresholds are on a 0 to 255 scale.
      const double luma = 4.0 * yiq_f64[4 * i];
      luma_f64[i] = luma;
      candidates_.push_back(i % kSide);
      candidates_.push_back(i / kSide);
      sum += luma;
    }
  }
  const size_t n = candidates_.size() / 2;

  // Lip statistics, the bright list and the highlight band.
  double t1 = 0, t2 = 0, span = 0;
  if (n > 0) {
    const double mean = sum / double(n);
    double squares = 0;
    for (size_t k = 0; k < n; ++k) {
      const double d = luma_f64[kSide * candidates_[2 * k + 1] + candidates_[2 * k]] - mean;
      squares += d * d;
    }
    const double sigma = std::sqrt(squares / double(n));
    t1 = mean + sigma;
    for (size_t k = 0; k < n; ++k) {
      const double luma = luma_f64[kSide * candidates_[2 * k + 1] + candidates_[2 * k]];
      if (luma > t1) bright_.push_back(luma);
    }
    const auto above = [this](double t) {
      return double(std::count_if(bright_.begin(), bright_.end(), [t](double v) { return v > t; }));
    };
    t2 = t1;
    if (double(bright_.size()) / double(n) > kBrightShare) {
      // Raises t2 until at most 5% of the candidates lie above it: with 1000 candidates and sigma
      // 20, it climbs by 0.5 until 50 or fewer remain. Counting in bright_ suffices because t2
      // never drops below t1.
      do t2 += kThresholdStep * sigma;
      while (above(t2) / double(n) > kBrightShare);
    }
    float s = 0.0f, m = 0.0f;
    int c = 0;
    for (double v : bright_)
      if (v > t2) {
        s += float(v);
        ++c;
      }
    if (c > 0) {
      m = s / float(c);
      float squared = 0.0f;
      for (double v : bright_)
        if (v > t2) squared += (float(v) - m) * (float(v) - m);
      const float dev = std::sqrt(squared / float(c));
      const float upper = m + kSpanDeviations * dev;
      // The luma range over which a highlight ramps to full: t2 180, mean 190 and deviation 4 give
      // 196 - 180 = 16, so luma 188 yields 127 and 196 or more yields 255.
      span = double(upper) - t2;
    }
  }

  // Result pass. Only this call's candidates carry a luma: a pixel outside the lips now is never
  // marked from an earlier crop.
  int extentMin = 999, extentMax = 0;
  for (int i = 0; i < kPixels; ++i) {
    const int x = i % kSide, y = i / kSide;
    uint8_t* px = pixels + 4 * i;
    uint8_t* out = result_u8 + 4 * i;
    const uint8_t a = px[3];
    if (a >= kCandidateAlpha) {
      const int e = horizontal ? x : y;
      extentMin = std::min(extentMin, e);
      extentMax = std::max(extentMax, e);
    }
    // When reference is the crop itself, byte 0 takes the alpha, not the crop's own byte 0.
    out[0] = reference == pixels ? a : reference ? reference[4 * i] : 0;
    uint8_t h = 0, mark = 0;
    if (segment && n > 0 && a >= kCandidateAlpha) {
      const double luma = luma_f64[i];
      // Stricter alpha than for the statistics, so softer mask pixels can be marked bright but get
      // no highlight.
      if (a >= kHighlightAlpha && luma > t2) {
        h = span > 0 ? uint8_t(255.0 * std::min(1.0, (luma - t2) / span)) : 255;
        highlights_.push_back(x);
        highlights_.push_back(y);
      }
      if (luma > t1) mark = 255;
    }
    out[1] = h;
    out[2] = mark;
    out[3] = a;
    // Leaves the unshaped highlight map in the input. Shaping changes only result_u8, so each edge
    // strength is independent of the order in which pixels are visited.
    px[1] = h;
  }

  // Highlight shaping: edges attenuated, then a fall-off from the centre of the lip extent.
  if (segment && !highlights_.empty()) {
    // Extents 20 to 101 give centre 60 and half width 40.
    const int centre = int((extentMin + extentMax) * 0.5);
    const int halfWidth = centre - extentMin;
    const size_t count = highlights_.size() / 2;
    for (size_t k = 0; k < count; ++k) {
      const int x = highlights_[2 * k], y = highlights_[2 * k + 1];
      uint8_t& value = result_u8[4 * (kSide * y + x) + 1];
      const double e = sobelFilter(x, y, pixels, horizontal);
      value = uint8_t(double(value) * (1.0 - e));
    }
    for (size_t k = 0; k < count; ++k) {
      const int x = highlights_[2 * k], y = highlights_[2 * k + 1];
      uint8_t& value = result_u8[4 * (kSide * y + x) + 1];
      // An extent of one or two pixels has no half width to divide by, so its highlights are
      // cleared.
      if (halfWidth <= 0) {
        value = 0;
        continue;
      }
      const int d = std::abs(centre - (horizontal ? x : y));
      const float r = float(double(d) / double(halfWidth));
      // With half width 40, distance 20 keeps the full value and 30 keeps a quarter; the weight
      // drops straight from 1 to 0.4 at ratio 0.6. Rounding the centre down allows a distance of
      // 41, whose negative weight the clamp turns into 0.
      const float f = std::clamp(r < kFallOffStart ? 1.0f : 1.0f - r, 0.0f, 1.0f);
      value = uint8_t(float(value) * f);
    }
  }
  return result_u8;
}

extern "C" int LipMaskGetSize(void) { return LipContext::kSide; }

extern "C" unsigned char* LipMaskRun(void* pixels, int lipType, void* reference, int horizontal) {
  if (!pixels) return nullptr;
  // A failed creation leaves the pointer null, so the next run tries again.
  if (!g_lip_context) g_lip_context = LipContext::Create();
  if (!g_lip_context) return nullptr;
  return g_lip_context->Process(pixels, lipType, reference, horizontal);
}

extern "C" void LipMaskRelease(void) {
  delete g_lip_context;
  // Lets a later LipMaskRun build a new context and makes a repeated release harmless.
  g_lip_context = nullptr;
}

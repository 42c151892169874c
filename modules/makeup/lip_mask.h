// The CPU lip segmenter's context: the planes of one crop, allocated once and reused.
#pragma once

#include <cstdint>
#include <vector>

#include "modules/makeup/lip_mask_api.h"

struct LipContext {
  static constexpr int kSide = 128;
  static constexpr int kPixels = kSide * kSide;
  static constexpr int kBytes = kPixels * 4;

  // Null when a plane cannot be allocated (nothing is left allocated then).
  static LipContext* Create();
  ~LipContext();
  LipContext(const LipContext&) = delete;
  LipContext& operator=(const LipContext&) = delete;

  // The lip mask of pixels (see lip_mask_api.h); reference may be pixels itself or null.
  uint8_t* Process(void* pixels, int lipType, void* reference, int horizontal);
  // The edge strength, 0 to 1, of the map in byte 1 of image at (x, y).
  static float sobelFilter(int x, int y, void* image, int horizontal);

  uint8_t* result_u8 = nullptr;
  uint8_t* feature_u8 = nullptr;  // not read by Process
  double* yiq_f64 = nullptr;
  double* luma_f64 = nullptr;  // zeroed, so a pixel never a candidate holds no stale luma

 private:
  LipContext() = default;
  // Working lists of one call, kept so a warm call allocates nothing.
  std::vector<int32_t> candidates_, highlights_;
  std::vector<double> bright_;
};

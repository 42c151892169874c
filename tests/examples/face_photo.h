// The face photograph's top-left 512 x 288 scaled down (nearest) to 256 x 144, the band the
// example items are framed on, and the stand-in face fitted to it, loaded as a host loads a model.
#pragma once

#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/kelo_render/scenario.h"

namespace kelo::test {

inline constexpr int kPhotoBandW = 256, kPhotoBandH = 144;

// Empty when the photograph is missing.
inline const std::vector<uint8_t>& PhotoBand() {
  static const std::vector<uint8_t> band = [] {
    std::vector<uint8_t> out;
    int channels = 0, w = 0, h = 0;
    unsigned char* decoded = stbi_load(KELO_PHOTO_PATH, &w, &h, &channels, 4);
    if (!decoded) return out;
    out.resize(size_t(kPhotoBandW) * kPhotoBandH * 4);
    for (int y = 0; y < kPhotoBandH; ++y)
      for (int x = 0; x < kPhotoBandW; ++x)
        std::copy_n(&decoded[(size_t(y * 2) * size_t(w) + size_t(x * 2)) * 4], 4,
                    &out[(size_t(y) * kPhotoBandW + size_t(x)) * 4]);
    stbi_image_free(decoded);
    return out;
  }();
  return band;
}

// The face of the band, as the tracker's stand-in.
inline void LoadPhotoBandFace() {
  ASSERT_FALSE(PhotoBand().empty()) << "the face photograph is missing: run 'bash scripts/photo.sh fetch'";
  std::string mapped, error;
  ScenarioPoints points;
  ASSERT_TRUE(MapScenario(std::string(KELO_EXAMPLES_SOURCE) + "/scenarios/astronaut_face.json", kPhotoBandW,
                          kPhotoBandH, mapped, points, error, {0, 0, 512, 288}))
      << error;
  ASSERT_TRUE(LoadScenarioAsHost(mapped, error)) << error;
}

}  // namespace kelo::test

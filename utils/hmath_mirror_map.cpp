// The face mesh's left-right vertex pairing. The numbering follows the AI library's face
// mesh: the first 70 vertices lie on the symmetry plane, the rest come in (left, right) pairs.
#include <array>

#include "utils/hmath.h"

namespace {

constexpr int kPlaneVertices = 70;

constexpr std::array<int, HMath::kVertMirrorMapSize> BuildMirrorMap() {
  std::array<int, HMath::kVertMirrorMapSize> m{};
  for (int i = 0; i < HMath::kVertMirrorMapSize; ++i)
    m[i] = i < kPlaneVertices ? i : (((i - kPlaneVertices) & 1) ? i - 1 : i + 1);
  return m;
}

}  // namespace

constinit const std::array<int, HMath::kVertMirrorMapSize> HMath::g_vert_mirror_map = BuildMirrorMap();

#include "modules/global/passes/face_region_split.h"

#include <algorithm>
#include <cmath>

#include "core/kelo_context.h"

namespace kelo {

void ExtendFaceBounds(ImageFilterState& f, float x0, float y0, float x1, float y1) {
  FaceBounds& b = f.face_bounds;
  // A bound that is not a number cannot be trusted to hold anything: the rectangle grows to all.
  if (!(std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1))) {
    x0 = y0 = 0.f;
    x1 = y1 = 1.f;
  }
  if (!b.any) {
    b = {true, x0, y0, x1, y1};
    return;
  }
  b.x0 = std::min(b.x0, x0);
  b.y0 = std::min(b.y0, y0);
  b.x1 = std::max(b.x1, x1);
  b.y1 = std::max(b.y1, y1);
}

bool SplitViewport(const ImageFilterState& f, const std::array<int, 4>& viewport, ViewportSplit& out) {
  const FaceBounds& b = f.face_bounds;
  const int vx = viewport[0], vy = viewport[1], vw = viewport[2], vh = viewport[3];
  if (!b.any || vw <= 0 || vh <= 0) return false;
  // Pixel i's coordinate is (i + 0.5) / size: a bound maps to the pixels on both sides of it.
  auto low = [](float t, int size) { return int(std::clamp(std::floor(double(t) * size) - 1.0, 0.0, double(size))); };
  auto high = [](float t, int size) { return int(std::clamp(std::ceil(double(t) * size) + 1.0, 0.0, double(size))); };
  const int x0 = low(b.x0, vw), x1 = high(b.x1, vw), y0 = low(b.y0, vh), y1 = high(b.y1, vh);
  if (x0 == 0 && y0 == 0 && x1 == vw && y1 == vh) return false;
  out = ViewportSplit{};
  if (x1 > x0 && y1 > y0) out.inner = {vx + x0, vy + y0, x1 - x0, y1 - y0};
  auto band = [&](int x, int y, int w, int h) {
    if (w > 0 && h > 0) out.outer[size_t(out.outer_count++)] = {vx + x, vy + y, w, h};
  };
  if (out.inner.width == 0) {
    band(0, 0, vw, vh);
    return true;
  }
  band(0, 0, vw, y0);             // below
  band(0, y1, vw, vh - y1);       // above
  band(0, y0, x0, y1 - y0);       // left
  band(x1, y0, vw - x1, y1 - y0);  // right
  return true;
}

}  // namespace kelo

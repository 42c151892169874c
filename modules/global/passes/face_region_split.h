// The input image pass drawn in two programmes: inside the rectangle that holds every pixel the
// chain's face-bound snippets can change, the whole chain; around it, the chain built with
// OUTSIDE_FACES, which such snippets read as "nothing of the face here". A face covers a small
// part of most frames, and its warp and masked mixes are most of the pass's work.
#pragma once

#include <array>

struct ImageFilterState;

namespace kelo {

// What a snippet that honours the define is told: it stands outside every face's rectangle.
inline constexpr char kOutsideFacesDefine[] = "\n#define OUTSIDE_FACES\n";

// Widens the chain's face rectangle (input texture coordinates, 0 to 1) by [x0, x1] x [y0, y1].
// A stage that inserts a snippet honouring OUTSIDE_FACES calls it for every pixel the snippet
// may change; the rectangle is emptied with the chain.
void ExtendFaceBounds(ImageFilterState& f, float x0, float y0, float x1, float y1);

struct PixelRect {
  int x = 0, y = 0, width = 0, height = 0;
};

// The viewport split into the face rectangle (one pixel wider each way than the bounds, so that
// rounding never leaves a changed pixel outside) and up to four bands around it.
struct ViewportSplit {
  PixelRect inner;
  std::array<PixelRect, 4> outer{};
  int outer_count = 0;
};

// False when the chain has no face rectangle, or it covers the whole viewport: then the pass draws
// the whole chain once, as before.
bool SplitViewport(const ImageFilterState& f, const std::array<int, 4>& viewport, ViewportSplit& out);

}  // namespace kelo

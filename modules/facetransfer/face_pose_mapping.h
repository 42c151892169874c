// Carrying face points from one face into another through the rotation and scale fitted between
// corresponding landmarks. Point lists are interleaved x, y floats; an odd last float is ignored.
#pragma once

#include <vector>

// The points of `list` (in the convention of a) scaled and rotated by the similarity that takes
// the points of a onto the first as many points of b, then through the remaining fit of the
// turned points onto b. One point out per point of list; empty when list holds no point, when a
// has fewer than two points or b fewer than a, or when the fit is refused. width and height are
// not used.
std::vector<float> calcPNPPosition(std::vector<float>& a, std::vector<float>& b, const std::vector<float>& list,
                                   int width, int height);

// Numbers the second-stage beauty passes take from a face: its head rotation as Euler angles, a
// box around its landmarks as fractions of the frame, and the downscale of a frame to a size
// limit. Apart from the exported rotation query of the same name, which reads the AI results
// differently.
#pragma once

#include <array>
#include <vector>

namespace kelo::beauty {

// The face's "rotation" quaternion (x, y, z, w) as angles in radians about x, y (the pitch, at
// most pi/2 either way) and z; zeros when the face has no four-value rotation.
std::array<float, 3> GetFaceRotationEuler(int face);

// The corners (left, top), (right, top), (right, bottom), (left, bottom) of the landmark bounds
// widened by a margin (the distance of points 35 and 43, at least 10 pixels) and kept in the
// frame, each over the frame's width or height; with extend > 0 the top edge rises by half the
// box height. Eight zeros for fewer than 44 points or a side of 0 or less.
std::array<float, 8> CalcFaceBox(const std::vector<float>& landmarks, int width, int height, int extend);

// 1 / (longer side / limit) when both sides exceed limit, else 1 (also for a limit of 0 or less).
float CalcZoomScale(int width, int height, int limit);

}  // namespace kelo::beauty

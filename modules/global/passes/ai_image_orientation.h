// How a pass that maps an AI image onto the frame sees the input's orientation. The AI library
// answers in pixels of the input as the host gave it; the frame target holds that input turned by
// the buffer transform, or as it is while no transform is set, and the AI wrapper maps landmarks
// the same way. A pass finds the input point of a frame point texc as
//   p = rotation(cos_angle, sin_angle) * ((texc - 0.5) * (flip_x, flip_y)) + 0.5,
// in input pixels p * (width_rot, height_rot), and reads the AI image through its own matrix.
#pragma once

struct mat_s;

struct AIImageOrientation {
  float flip_x = 1.f, flip_y = 1.f;
  float width_rot = 0.f, height_rot = 0.f;
  float cos_angle = 1.f, sin_angle = 0.f;
};

// For a frame of width x height under the input buffer state.
AIImageOrientation AIImageOrientationOf(const mat_s& state, float width, float height);

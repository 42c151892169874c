// The CPU face warp: a record of face-shape strengths, the point kernels and grid forms that
// move sampling positions of the warp grid, and the programmes that chain them from landmarks.
//
// Grid layout: (n+1)² points, column i and row j at index i·(n+1) + j, initially (i/n, j/n).
// A grid form works on q = point ⊙ dims and stores q ⊘ dims, clamped into [0, 1].
#pragma once

#include <span>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace kelo {

using WarpGrid = std::vector<glm::vec2>;

struct FaceWarp {
  float g_intensity_face = 0.f;
  float g_intensity_face_v2 = 0.f;
  float g_intensity_eye = 0.f;
  float g_intensity_eye_v2 = 0.f;
  float g_intensity_eye_circle = 0.f;
  float g_intensity_chin = 0.5f;
  float g_intensity_chin_v2 = 0.5f;
  float g_intensity_forehead = 0.5f;
  float g_intensity_forehead_v2 = 0.5f;
  float g_intensity_cheekbones = 0.f;
  float g_intensity_lower_jaw = 0.f;
  float g_intensity_nose = 0.f;
  float g_intensity_nose_v2 = 0.f;
  float g_intensity_mouth = 0.5f;
  float g_intensity_mouth_v2 = 0.5f;
  float g_intensity_philtrum = 0.5f;
  float g_intensity_long_nose = 0.5f;
  float g_intensity_eye_space = 0.5f;
  float g_intensity_smile = 0.f;
  float g_intensity_eye_rotate = 0.5f;
  float g_intensity_canthus = 0.f;
  float g_face_scale = 0.f;
  float g_eye_scale = 0.f;
  float eye_scale = 0.f;
  float eye_radius0 = 0.f;
  float eye_radius1 = 0.f;
  float g_intensity_face_v = 0.f;
  float g_intensity_face_narrow = 0.f;
  float g_intensity_face_narrow_v2 = 0.f;
  float g_intensity_face_small = 0.f;
  float g_intensity_face_short = 0.f;
  float g_intensity_face_small_v2 = 0.f;
  float g_intensity_face_oval = 0.f;
  float g_intensity_face_long = 0.f;
  float g_intensity_face_circle = 0.f;
  float g_intensity_lip_thick = 0.5f;
  float g_intensity_eye_height = 0.5f;
  glm::vec2 image_size{0.f, 0.f};
  glm::vec2 dims{0.f, 0.f};  // no grid form runs until a caller or programme sets it
  float standardLength = 0.f;
  glm::vec2 chin_dir{0.f, 0.f};
  float myparameter = 0.f;
  float myparameter1 = 0.f;
  float myparameter2 = 0.f;
  glm::vec2 xy_a{0.f, 0.f};
  float image_ratio_to_std_size_inv = 0.f;

  // Line a·x + b·y + c0 = 0 through two points, and the foot of the perpendicular from p.
  glm::vec3 get_coff_from_two_point(glm::vec2 p1, glm::vec2 p2) const;
  glm::vec2 pedal_from_point(glm::vec2 p, glm::vec3 line) const;

  // Point kernels. Degenerate shapes (radius or semi-axis not positive, zero line normal,
  // zero-length stretch) leave the point where it is.
  glm::vec2 stretchFun(glm::vec2 p, glm::vec2 c, glm::vec2 t, float r) const;
  glm::vec2 enlargeFun(glm::vec2 p, glm::vec2 c, float r, float k) const;
  glm::vec2 faceStretch(glm::vec2 p, glm::vec2 c, glm::vec2 t, float r) const;  // an offset
  glm::vec2 stretchFun_circle(glm::vec2 p, glm::vec3 line, float ra, float rb, glm::vec2 c, glm::vec2 t,
                              float k, float m) const;
  glm::vec2 enlargeOfOvalFun(glm::vec2 p, float ra, float rb, glm::vec2 c, float r, float k, glm::vec3 line,
                             float m) const;
  glm::vec2 narrowOfOvalFun(glm::vec2 p, float ra, float rb, glm::vec2 c, float r, float k, glm::vec3 line,
                            float m) const;
  glm::vec2 stretchOfOvalFun(glm::vec2 p, float ra, float rb, glm::vec2 c, float r, float k, glm::vec3 line,
                             float m, glm::vec2 v) const;
  glm::vec2 rotateFun_box(glm::vec2 p, glm::vec2 c, glm::vec3 line, float ra, float rb, float unused,
                          float alpha) const;

  // Grid forms: the kernel on the index box of the grid it can reach. A call with non-finite
  // or degenerate arguments, zero dims or a grid of the wrong size changes nothing.
  void grid_stretch(WarpGrid& grid, int n, const glm::vec2& c, const glm::vec2& t, float r) const;
  void grid_enlargeFun(WarpGrid& grid, int n, glm::vec2 c, float r, float k) const;
  void grid_stretch_smooth(WarpGrid& grid, int n, const glm::vec2& c, const glm::vec2& t, float k, float r) const;
  void grid_stretch3(WarpGrid& grid, int n, const glm::vec2& c, const glm::vec2& t, float r, float b1, float b2,
                     float slope, float wb, glm::vec2 point) const;
  void grid_enlargeOfOvalFun(WarpGrid& grid, int n, float ra, float rb, glm::vec2 c, float r, float k,
                             glm::vec3 line, float m) const;
  void grid_narrowOfOvalFun(WarpGrid& grid, int n, float ra, float rb, glm::vec2 c, float r, float k,
                            glm::vec3 line, float m) const;
  void grid_stretchOfOvalFun(WarpGrid& grid, int n, float ra, float rb, glm::vec2 c, float r, float k,
                             glm::vec3 line, float m, glm::vec2 v) const;
  void grid_stretchFun_circle(WarpGrid& grid, int n, glm::vec3 line, float ra, float rb, glm::vec2 c,
                              glm::vec2 t, float k, float m) const;
  void grid_rotateFun_box(WarpGrid& grid, int n, glm::vec2 c, glm::vec3 line, float ra, float rb, float unused,
                          float alpha) const;

  // Programmes. Landmarks are x, y pairs in pixels of image_size. Each returns false, logged,
  // and leaves the grid as it was when its input cannot be warped (too few landmarks, zero
  // image size, dims or standard length).
  bool ProcessFaceWarp_Type0(WarpGrid& grid, std::span<const float> landmarks);
  bool ProcessFaceWarp_Type1(WarpGrid& grid, std::span<const float> landmarks);
  bool ProcessFaceWarp_Type2(WarpGrid& grid, std::span<const float> landmarks);
  bool ProcessFaceWarp_Type3(WarpGrid& grid, std::span<const float> landmarks);
  bool ProcessFaceWarp_Type4_optimized(WarpGrid& grid, int n, std::span<const float> landmarks);
};

// Landmark counts (points, not floats) the programmes read.
constexpr int kFaceWarpLandmarksType0To3 = 65;
constexpr int kFaceWarpLandmarksType4 = 75;

}  // namespace kelo

/*
 * Turns a face's AI results into plain numbers: Euler angles from a quaternion, a padded landmark
 * box, and a downscale factor for large frames. The functions do not depend on one another, and
 * each answers unusable input with a neutral value, zeros or 1. The rotation query reuses one
 * vector between calls, so its calls must not overlap.
 */
#include "modules/beautify/face_box.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "modules/vkai_wrapper/vkai_wrapper.h"
#include "utils/kept_key.h"

namespace kelo::beauty {

namespace {

const std::string& kRotation = kelo::KeptText("rotation");
constexpr size_t kMarginPoints[2] = {35, 43};
// The margin reads point 43, the highest index used by number.
constexpr size_t kBoxPointsNeeded = 44;
constexpr int kMinMargin = 10;
constexpr float kHalfPi = 1.5707964f;

}  // namespace

std::array<float, 3> GetFaceRotationEuler(int face) {
  static auto& q = *new std::vector<float>();  // its storage serves every call
  VkAIWrapper::Instance().FaceProcessorGet(face, kRotation, true, true, q);
  if (q.size() != 4) return {0.f, 0.f, 0.f};
  const float x = q[0], y = q[1], z = q[2], w = q[3];
  // The sine of the middle angle. Rounding can push it to 1 or just past, where asin would give
  // NaN, so the return below uses pi/2 with the sign of s there.
  const float s = 2.f * (y * w - x * z);
  return {std::atan2(2.f * (y * z + x * w), 1.f - 2.f * (x * x + y * y)),
          std::fabs(s) < 1.f ? std::asin(s) : std::copysign(kHalfPi, s),
          std::atan2(2.f * (x * y + z * w), 1.f - 2.f * (y * y + z * z))};
}

std::array<float, 8> CalcFaceBox(const std::vector<float>& landmarks, int width, int height, int extend) {
  if (landmarks.size() / 2 < kBoxPointsNeeded || width <= 0 || height <= 0) return {};
  const size_t points = landmarks.size() / 2;
  int minX = int(landmarks[0]), maxX = minX, minY = int(landmarks[1]), maxY = minY;
  for (size_t i = 1; i < points; ++i) {
    const int x = int(landmarks[2 * i]), y = int(landmarks[2 * i + 1]);
    minX = std::min(minX, x);
    maxX = std::max(maxX, x);
    minY = std::min(minY, y);
    maxY = std::max(maxY, y);
  }
  const float dx = landmarks[2 * kMarginPoints[0]] - landmarks[2 * kMarginPoints[1]];
  const float dy = landmarks[2 * kMarginPoints[0] + 1] - landmarks[2 * kMarginPoints[1] + 1];
  // Points at (100, 50) and (130, 90) give a margin of 50; points closer than 10 pixels give 10.
  const int margin = std::max(kMinMargin, int(std::sqrt(dx * dx + dy * dy)));
  const int left = std::max(0, minX - margin), right = std::min(width - 1, maxX + margin);
  int top = std::max(0, minY - margin);
  const int bottom = std::min(height - 1, maxY + margin);
  // Uses the edges already kept in the frame: top 200 and bottom 400 give a new top of 100, while
  // top 50 and bottom 400 stop at 0.
  if (extend > 0) top = std::max(0, int(double(top) - 0.5 * double(bottom - top)));
  const float l = float(left) / float(width), r = float(right) / float(width);
  const float t = float(top) / float(height), b = float(bottom) / float(height);
  return {l, t, r, t, r, b, l, b};
}

float CalcZoomScale(int width, int height, int limit) {
  // One side within the limit is enough to keep full size: 1920x1080 with limit 1280 gives 1,
  // while 2560x1440 gives 0.5.
  if (limit <= 0 || width <= limit || height <= limit) return 1.f;
  const float s = float(double(std::max(width, height)) / double(limit));
  return 1.f / s;
}

}  // namespace kelo::beauty

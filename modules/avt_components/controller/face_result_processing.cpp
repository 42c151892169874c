/*
 * Moves a face-tracking record into an instance's state and adjusts tracked values: expression
 * coefficients, head rotation and head translation. The setter replaces the stored tracking data
 * as a whole, while the other functions work only on what they are passed, apart from the
 * translation, which also reads the global rotation mode. The rotation and translation steps share
 * one yaw, pitch and roll decomposition. Offsets and limits are given in degrees, and the
 * trigonometry runs in radians. A view matrix mirrored about a horizontal plane is built here too.
 */
#include "modules/avt_components/controller/face_result_processing.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "core/kelo_context.h"
#include "modules/avt_components/controller/face_processor_result.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/instance/instance_state.h"
#include "modules/vkai_wrapper/expression_mirror.h"
#include "utils/log.h"

namespace Controller {

namespace {

constexpr float kDegToRad = 0.017453292f;
constexpr float kRadToDeg = 57.29578f;
constexpr float kNoAngle = 0.001f;
constexpr float kFullRange = 179.9f;

glm::mat3 Rx(float a) { return glm::mat3_cast(glm::angleAxis(a, glm::vec3(1.0f, 0.0f, 0.0f))); }
glm::mat3 Ry(float a) { return glm::mat3_cast(glm::angleAxis(a, glm::vec3(0.0f, 1.0f, 0.0f))); }
glm::mat3 Rz(float a) { return glm::mat3_cast(glm::angleAxis(a, glm::vec3(0.0f, 0.0f, 1.0f))); }

// The vector stores x, y, z, w, but glm's constructor takes w first.
glm::mat3 RotationOf(glm::vec4 q) { return glm::mat3_cast(glm::quat(q.w, q.x, q.y, q.z)); }

// glm picks the largest of the w, x, y, z terms, a tie keeping the earlier one.
glm::vec4 QuatOf(const glm::mat3& m) {
  const glm::quat q = glm::quat_cast(m);
  return {q.x, q.y, q.z, q.w};
}

// The offsets multiply on the right, so they turn about the head's own axes, not the world's.
glm::mat3 WithOffsets(glm::vec4 rotation, glm::vec3 degrees) {
  return RotationOf(rotation) * Rz(degrees.z * kDegToRad) * Ry(degrees.y * kDegToRad) * Rx(degrees.x * kDegToRad);
}

struct Angles {
  float yaw, pitch, roll;
};

// The angles of m = Ry(yaw) * Rx(pitch) * Rz(roll); m[c][r] is row r, column c.
Angles Decompose(const glm::mat3& m) {
  Angles a{};
  a.yaw = std::atan2(m[2][0], m[2][2]);
  // The root is the size of cos(pitch), so pitch stays within -90 to 90 degrees.
  a.pitch = std::atan2(-m[2][1], std::sqrt(m[0][1] * m[0][1] + m[1][1] * m[1][1]));
  const float s = std::sin(a.yaw), c = std::cos(a.yaw);
  // Yaw is undone first, which leaves plain sin(roll) and cos(roll). Roll therefore does not lose
  // its inputs when pitch nears 90 degrees.
  a.roll = std::atan2(s * m[1][2] - c * m[1][0], c * m[0][0] - s * m[0][2]);
  return a;
}

}  // namespace

// Only processor types 2 and 3 take an outside record. Every test precedes the first write, so a
// refused record leaves the earlier state whole.
bool SetterFaceCaptureOuterPtr_Impl(Instance& instance, const FaceProcessorResult& record) {
  Instance::State& state = *instance.state;
  if (state.face_processor_type != 2 && state.face_processor_type != 3) return false;
  if (record.size != FaceProcessorResult::kSize) return false;
  state.face_tracked = record.is_face;
  state.face_capture_fov = record.fov;
  state.face_rotation = {record.rotation[0], record.rotation[1], record.rotation[2], record.rotation[3]};
  state.face_translation = {record.translation[0], record.translation[1], record.translation[2]};
  const auto expression = FaceProcessorResultExpression(record);
  state.tracked_expression.assign(expression.begin(), expression.end());
  const auto tongue = FaceProcessorResultTongue(record);
  state.face_tongue.assign(tongue.begin(), tongue.end());
  state.eye_rotation = {record.eyes_rotation[0], record.eyes_rotation[1], record.eyes_rotation[2],
                        record.eyes_rotation[3]};
  state.face_confidence = record.confidence;
  return true;
}

bool SetterFaceCaptureOuterPtr_Impl(std::shared_ptr<Instance> instance, const void* record) {
  if (!instance || !instance->state) return false;
  const int type = instance->state->face_processor_type;
  // Tested before the copy, so the host's memory is not read at all for other processor types.
  if (type != 2 && type != 3) return false;
  FaceProcessorResult copy;
  return ReadFaceProcessorResult(record, copy) && SetterFaceCaptureOuterPtr_Impl(*instance, copy);
}

// Remaps coefficients through piecewise linear curves chosen by age level, falling back to
// "default". Each entry reads one coefficient and writes its curve's value to one or more targets.
void PostProcessExpression(std::vector<float>& expression, const ExprPostprocessTable& table,
                           const std::string& age_level) {
  if (table.empty()) return;
  auto it = table.find(age_level);
  if (it == table.end()) it = table.find("default");
  if (it == table.end()) {
    KLOGW(LOG_MODULE_AVT,
          "{}: find no face processor expression post processor for age_level_type = {}, age_level_real = {}",
          "PostProcessExpression", age_level, "default");
    return;
  }
  const std::vector<ExprPostprocess>& entries = it->second;
  // Every index named must exist before any entry reads; a negative one names nothing.
  size_t n = expression.size();
  for (const ExprPostprocess& entry : entries) {
    if (entry.index >= 0) n = std::max(n, static_cast<size_t>(entry.index) + 1);
    for (const ExprPostprocess::BSInfo& target : entry.bs_list)
      if (target.index >= 0) n = std::max(n, static_cast<size_t>(target.index) + 1);
  }
  expression.resize(n, 0.0f);
  // Entries run in order on the same vector, so a later one reads what an earlier one wrote.
  for (const ExprPostprocess& entry : entries) {
    if (entry.index < 0) continue;
    const float x = expression[static_cast<size_t>(entry.index)];
    const std::vector<float>& r = entry.range;
    const size_t count = r.size();
    // Finds the segment holding x. With range {0, 0.5, 1} and x = 0.75, lo = 1, hi = 2 and w =
    // 0.5, so a target range {0, 0.2, 1} gives 0.6. At or below the first point both stay 0; above
    // the last, hi is clamped back to lo.
    size_t lo = 0, hi = 0;
    if (count > 0 && x > r[0]) {
      lo = count - 1;
      hi = count;
      for (size_t j = 1; j < count; ++j) {
        if (x <= r[j]) {
          lo = j - 1;
          hi = j;
          break;
        }
      }
    }
    if (count > 0) hi = std::min(hi, count - 1);
    // Equal indices take weight 1, which holds the end value and avoids dividing by zero.
    const float w = lo < hi ? (x - r[lo]) / (r[hi] - r[lo]) : 1.0f;
    for (const ExprPostprocess::BSInfo& target : entry.bs_list) {
      // lo never exceeds hi, so testing hi covers both reads, and an empty target range is skipped
      // too.
      if (target.index < 0 || static_cast<size_t>(target.index) >= expression.size() || hi >= target.range.size())
        continue;
      float value = target.range[lo] * (1.0f - w) + target.range[hi] * w;
      float& slot = expression[static_cast<size_t>(target.index)];
      // With enable_max the target can only rise; otherwise its old value is overwritten.
      if (target.enable_max) value = std::max(value, slot);
      slot = value;
    }
  }
}

// Offsets within 0.001 degrees on all axes return the input untouched, sparing it the rounding of
// a trip through a matrix.
glm::vec4 QuaterionMul(glm::vec4 rotation, glm::vec3 euler_degrees) {
  if (std::fabs(euler_degrees.z) <= kNoAngle && std::fabs(euler_degrees.x) <= kNoAngle &&
      std::fabs(euler_degrees.y) <= kNoAngle)
    return rotation;
  return QuatOf(WithOffsets(rotation, euler_degrees));
}

// Adds the offsets, then limits roll alone to the range in degrees: a roll of 40 with range -30 to
// 30 becomes 30. A range of -180 to 180 counts as open and skips the limit.
glm::vec4 PostProcessFaceProcessorRotation(glm::vec4 rotation, glm::vec3 delta, glm::vec2 range) {
  const bool full_range_open = range.x < -kFullRange && range.y > kFullRange;
  if (full_range_open && std::fabs(delta.x) <= kNoAngle && std::fabs(delta.y) <= kNoAngle &&
      std::fabs(delta.z) <= kNoAngle)
    return rotation;
  glm::mat3 m = WithOffsets(rotation, delta);
  if (!(range.x <= -kFullRange && range.y >= kFullRange)) {
    const Angles a = Decompose(m);
    const float roll = std::min(range.y, std::max(range.x, a.roll * kRadToDeg)) * kDegToRad;
    const float yaw = a.yaw * kRadToDeg * kDegToRad;
    const float pitch = a.pitch * kRadToDeg * kDegToRad;
    m = Rz(roll) * Ry(yaw) * Rx(pitch);
  }
  return QuatOf(m);
}

// Shifts x and y by head angles in radians scaled by k; z passes through.
glm::vec3 PostProcessFaceProcessorTranslation(glm::vec3 t, glm::vec4 q, glm::vec3 k, int mode, int /*second*/,
                                              int rotation_offset) {
  constexpr double kHalfPi = 1.5707963, kPi = 3.1415926, kTwoPi = 6.2831852;
  const Angles angles = Decompose(RotationOf(q));
  const double roll = angles.roll, yaw = angles.yaw, pitch = angles.pitch;
  // Adding 8 keeps the remainder in 0..3 for negative differences: mode 0 with offset 1 gives -1,
  // then 7, then 3.
  const int r = ((g_context.m_rotation_mode - rotation_offset) % 4 + 8) % 4;
  if (r == 0 || r == 2) {
    // Upside down, roll is measured from the half turn. Wrapping first keeps that continuous: 3.0
    // gives about 0.14 and -3.0 about -0.14.
    const double a = r == 0 ? roll : kPi - (roll < 0.0 ? roll + kTwoPi : roll);
    return {t.x + float(a) * k.x, t.y + float(pitch) * k.y, t.z};
  }
  // Quarter turns swap the axes; the sign of the roll term follows the turn and the mode.
  const bool plain = (r == 1) == (mode > 0);
  const double a = plain ? roll - kHalfPi : -(roll + kHalfPi);
  const double b = -yaw;
  // Here yaw moves x with k.y and roll moves y with k.x; pitch plays no part.
  return {t.x + float(b) * k.y, t.y + float(a) * k.x, t.z};
}

void FlipHorizontalExpression(std::vector<float>& expression) {
  // A short list is padded with zeros to the mirror table's length; a longer one keeps its size.
  if (expression.size() < kelo::ai::kExpressionMirror.size()) expression.resize(kelo::ai::kExpressionMirror.size(), 0.0f);
  kelo::ai::MirrorExpression(expression);
}

// Builds the view from an eye mirrored about the plane y = height: an eye at y = 3 with height 1
// goes to -1. Eye and centre must differ and up must not run along the line between them, or the
// normalizing divides by zero.
glm::mat4 GetFlipViewMatrix(glm::vec3 eye, glm::vec3 centre, glm::vec3 up, float height) {
  const glm::vec3 mirrored_eye(eye.x, 2.0f * height - eye.y, eye.z);
  const glm::vec3 d(centre.x - eye.x, -(centre.y - eye.y), centre.z - eye.z);
  const glm::vec3 f = glm::normalize(d);
  // The operands are in the opposite order to the usual look-at, which reverses the side vector
  // and with it the up vector. The view is thus half-turned about its axis but stays a pure
  // rotation, so triangle winding is kept.
  const glm::vec3 s = glm::normalize(glm::cross(up, d));
  const glm::vec3 u = glm::cross(s, f);
  glm::mat4 m(1.0f);
  for (int c = 0; c < 3; ++c) {
    m[c][0] = s[c];
    m[c][1] = u[c];
    m[c][2] = -f[c];
    m[c][3] = 0.0f;
  }
  // Minus the rotated eye position, which brings the mirrored eye to the origin.
  m[3] = glm::vec4(-glm::dot(s, mirrored_eye), -glm::dot(u, mirrored_eye), glm::dot(f, mirrored_eye), 1.0f);
  return m;
}

}  // namespace Controller

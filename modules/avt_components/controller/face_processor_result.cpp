/*
 * Builds a neutral face record, copies one out of host memory once its size field matches, and
 * exposes its two coefficient arrays as spans. Counts inside a record are not trusted on reading;
 * they are clamped when a span is made.
 */
#include "modules/avt_components/controller/face_processor_result.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr float kIdentity[4] = {0.0f, 0.0f, 0.0f, 1.0f};

// The clamp comes before the cast, since a negative count would turn into a huge size: -1 gives an
// empty span, and 60 against a capacity of 47 gives 47. The span only views the record, which must
// outlive it.
std::span<const float> Valid(const float* values, int32_t count, int32_t capacity) {
  return {values, static_cast<size_t>(std::clamp(count, 0, capacity))};
}

}  // namespace

void InitFaceProcessorResult(FaceProcessorResult& result, int is_face, float fov, float x, float y, float z) {
  // Clears every field first, so the coefficients start at zero.
  result = FaceProcessorResult{};
  result.size = FaceProcessorResult::kSize;
  result.is_face = is_face;
  result.fov = fov;
  result.confidence = 1.0f;
  result.translation[0] = x;
  result.translation[1] = y;
  result.translation[2] = z;
  std::copy(std::begin(kIdentity), std::end(kIdentity), result.rotation);
  result.expression_num = FaceProcessorResult::kMaxExpression;
  result.tongue_num = FaceProcessorResult::kMaxTongue;
  std::copy(std::begin(kIdentity), std::end(kIdentity), result.eyes_rotation);
}

bool ReadFaceProcessorResult(const void* record, FaceProcessorResult& out) {
  if (!record) return false;
  // The size field first: a record that is not 296 bytes may be shorter than that.
  int32_t size = 0;
  std::memcpy(&size, record, sizeof size);
  if (size != FaceProcessorResult::kSize) return false;
  std::memcpy(&out, record, sizeof out);
  return true;
}

std::span<const float> FaceProcessorResultExpression(const FaceProcessorResult& result) {
  return Valid(result.expression, result.expression_num, FaceProcessorResult::kMaxExpression);
}

std::span<const float> FaceProcessorResultTongue(const FaceProcessorResult& result) {
  return Valid(result.tongue, result.tongue_num, FaceProcessorResult::kMaxTongue);
}

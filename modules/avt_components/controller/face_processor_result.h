// The face-tracking record a host builds in its own memory and hands to an avatar instance; the
// controller bundle's default face result has the same form. 296 bytes of 32-bit fields in host
// byte order, without padding, so a host may fill one from any language.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

struct FaceProcessorResult {
  static constexpr int32_t kSize = 296;
  static constexpr int32_t kMaxExpression = 47;
  static constexpr int32_t kMaxTongue = 10;

  int32_t size;     // must be kSize
  int32_t is_face;  // > 0 while a face is tracked
  float fov;        // degrees
  float confidence;
  float translation[3];
  float rotation[4];  // x, y, z, w
  int32_t expression_num;
  float expression[kMaxExpression];
  int32_t tongue_num;
  float tongue[kMaxTongue];
  float eyes_rotation[4];  // x, y, z, w
};

static_assert(sizeof(FaceProcessorResult) == FaceProcessorResult::kSize);
static_assert(offsetof(FaceProcessorResult, is_face) == 4);
static_assert(offsetof(FaceProcessorResult, fov) == 8);
static_assert(offsetof(FaceProcessorResult, confidence) == 12);
static_assert(offsetof(FaceProcessorResult, translation) == 16);
static_assert(offsetof(FaceProcessorResult, rotation) == 28);
static_assert(offsetof(FaceProcessorResult, expression_num) == 44);
static_assert(offsetof(FaceProcessorResult, expression) == 48);
static_assert(offsetof(FaceProcessorResult, tongue_num) == 236);
static_assert(offsetof(FaceProcessorResult, tongue) == 240);
static_assert(offsetof(FaceProcessorResult, eyes_rotation) == 280);

// Size 296, confidence 1, identity head and eye rotations, 47 zero expression and 10 zero tongue
// coefficients, with the given face flag, field of view and translation.
void InitFaceProcessorResult(FaceProcessorResult& result, int is_face, float fov, float x, float y, float z);

// Copies the record a host pointer names into `out`; false, copying nothing, for a null pointer or
// a record whose size field is not 296. The host's memory need not be aligned.
bool ReadFaceProcessorResult(const void* record, FaceProcessorResult& out);

// The valid coefficients of a record: the counts clamped to 0..47 and 0..10.
std::span<const float> FaceProcessorResultExpression(const FaceProcessorResult& result);
std::span<const float> FaceProcessorResultTongue(const FaceProcessorResult& result);

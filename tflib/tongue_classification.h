// Tongue classification: a 100 x 100 patch placed by three face landmarks, a small network,
// per-face smoothing of its ten scores and a tongue-out score; plus the tongue correction of a
// group of expression coefficients.
#pragma once

#include <vector>

#include <vivazur.h>

#include "utils/kelo_api.h"
#include "utils/cnn_input.h"

struct TongueModelContext {
  VKAI_TfliteModel* model = nullptr;
  int input_width = 100;
  int input_height = 100;
  int input_channels = 3;
  float input_scale = 256.0f;
  int score_slots = 11;
  std::vector<float> crop_buffer;
  std::vector<float> input_buffer;
  std::vector<std::vector<float>> history;
};

namespace kelo::tongue {
constexpr int kScores = 10;
constexpr int kExpressionFloats = 40;  // the run reads expression[0..39]
constexpr int kLandmarkFloats = 128;   // and landmarks[0..127]
constexpr int kPostprocessFloats = 56;
}  // namespace kelo::tongue

extern "C" {
KELO_API extern TongueModelContext* tongue_model_tflite_ctx;

// A second init replaces the first context. Null (and no context) when the model is refused.
KELO_API TongueModelContext* tongue_model_tflite_init(const void* modelData, int size, int faceCount);
KELO_API int tongue_tflite_reset_coefs(void);
// Deletes the model, frees the context and clears tongue_model_tflite_ctx.
KELO_API int tongue_model_tflite_destory(void);
// 0 without a context, with a null array, a negative face index, or a failed network run.
KELO_API int tongue_model_tflite_run(const float* expression, const float* landmarks,
                                     const TDetectorInputImage* image, float* scores, int faceIndex);
KELO_API void tongue_model_tflite_postprocess(float* expressionWithTongue);
KELO_API void TransMatrix(const float* src, const float* dst, int count, float* out);
}

// Detection output of the gesture network: prior boxes from the feature-map shapes, softmax,
// decoding, per-class suppression and the global cut to keep_top_k records of seven floats.
#pragma once

#include "utils/kelo_api.h"

namespace kelo::ssd {

constexpr int kMaps = 6;
constexpr int kShapeCount = kMaps * 4;
constexpr int kPriors = 1917;
constexpr int kKeepTopK = 10;
constexpr int kRecordFloats = 7;
constexpr int kOutputFloats = kKeepTopK * kRecordFloats;

// The fixed tables of the gesture detector, with the score channels set for num_classes.
struct GestureTables {
  int conf_shapes[kShapeCount];
  int loc_shapes[kShapeCount];
  float prior_params[kMaps * 8];
};
void BuildGestureTables(int num_classes, GestureTables* tables);

}  // namespace kelo::ssd

// Returns the number of records written; a negative keep_top_k or num_classes below 1 is
// refused (0, nothing written), since the capacity of detections is then unknown.
KELO_C_API int get_ssd_output(const int* conf_shapes, const int* loc_shapes, int shape_count,
                              const float* conf_data, const float* loc_data, const float* prior_params,
                              int num_classes, float* detections, int keep_top_k);

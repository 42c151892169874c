// Box arithmetic of single-shot multibox detection: areas, overlaps, clipping, decoding of
// predicted offsets against prior boxes, score selection and greedy non-maximum suppression.
#pragma once

#include <map>
#include <utility>
#include <vector>

#include "utils/kelo_api.h"

// One box in fractions of the network input; nothing keeps it inside [0, 1].
class new_NormalizedBBox {
 public:
  new_NormalizedBBox() = default;
  new_NormalizedBBox(float x0, float y0, float x1, float y1) : xmin(x0), ymin(y0), xmax(x1), ymax(y1) {}
  virtual ~new_NormalizedBBox() = default;
  new_NormalizedBBox(const new_NormalizedBBox&) = default;
  new_NormalizedBBox& operator=(const new_NormalizedBBox&) = default;

  float xmin = 0.0f;
  float ymin = 0.0f;
  float xmax = 0.0f;
  float ymax = 0.0f;
  float size = 0.0f;
  bool has_size = false;
};

enum CodeType : int { CORNER = 1, CENTER_SIZE = 2 };

using LabelBBox = std::map<int, std::vector<new_NormalizedBBox>>;
using LabelScores = std::map<int, std::vector<float>>;
using ScorePair = std::pair<float, int>;

KELO_API float BBoxSize(const new_NormalizedBBox& bbox, bool normalized = true);
KELO_API void IntersectBBox(const new_NormalizedBBox& a, const new_NormalizedBBox& b, new_NormalizedBBox* out);
float JaccardOverlap(const new_NormalizedBBox& a, const new_NormalizedBBox& b, bool normalized = true);
KELO_API void ClipBBox(const new_NormalizedBBox& bbox, new_NormalizedBBox* out);

void DecodeBBox(const new_NormalizedBBox& prior, const std::vector<float>& prior_variance, CodeType code_type,
                bool variance_encoded_in_target, const new_NormalizedBBox& bbox, new_NormalizedBBox* out);
// Lists of unequal length decode only their common length.
KELO_API void DecodeBBoxes(const std::vector<new_NormalizedBBox>& prior_bboxes,
                           const std::vector<std::vector<float>>& prior_variances, CodeType code_type,
                           bool variance_encoded_in_target, const std::vector<new_NormalizedBBox>& bboxes,
                           std::vector<new_NormalizedBBox>* decoded);
void DecodeBBoxesAll(const std::vector<LabelBBox>& all_loc_preds, const std::vector<new_NormalizedBBox>& prior_bboxes,
                     const std::vector<std::vector<float>>& prior_variances, int num, bool share_location,
                     int num_loc_classes, int background_label_id, CodeType code_type,
                     bool variance_encoded_in_target, std::vector<LabelBBox>* all_decoded);

bool SortScorePairDescend(const ScorePair& a, const ScorePair& b);
void GetMaxScoreIndex(const std::vector<float>& scores, float threshold, int top_k, std::vector<ScorePair>* out);
// Kept indices in descending score order; only the boxes' common length with the scores counts.
KELO_API void ApplyNMSFast(const std::vector<new_NormalizedBBox>& bboxes, const std::vector<float>& scores,
                           float score_threshold, float nms_threshold, int top_k, std::vector<int>* indices);

void GetLocPredictions(const float* loc_data, int num, int num_preds_per_class, int num_loc_classes,
                       bool share_location, std::vector<LabelBBox>* loc_preds);
void GetConfidenceScores(const float* conf_data, int num, int num_preds_per_class, int num_classes,
                         std::vector<LabelScores>* conf_preds);
void GetPriorBBoxes(const float* prior_data, int num_priors, std::vector<new_NormalizedBBox>* prior_bboxes,
                    std::vector<std::vector<float>>* prior_variances);

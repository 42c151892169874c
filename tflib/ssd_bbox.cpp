/*
 * Turns the flat location, confidence and prior arrays of a single-shot detector into boxes and
 * thins them out by non-maximum suppression. The Get functions unpack the arrays into per-image
 * maps keyed by label, the decoding functions apply the predicted offsets to the priors, and
 * ApplyNMSFast picks box indices by score and overlap. Nothing is kept between calls: results go
 * into containers owned by the caller, and a box may carry its size next to its corners.
 */
#include "tflib/ssd_bbox.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

// An inverted box counts as 0 even if it carries a stored size. Otherwise the stored size wins,
// whatever normalized says. Pixel boxes include both end pixels, so 0 to 9 is 10 wide.
float BBoxSize(const new_NormalizedBBox& b, bool normalized) {
  if (b.xmax < b.xmin || b.ymax < b.ymin) return 0.0f;
  if (b.has_size) return b.size;
  float w = b.xmax - b.xmin;
  float h = b.ymax - b.ymin;
  return normalized ? w * h : (w + 1) * (h + 1);
}

void IntersectBBox(const new_NormalizedBBox& a, const new_NormalizedBBox& b, new_NormalizedBBox* out) {
  // The comparisons are strict, so boxes that share just an edge pass on and give an intersection
  // of zero width there.
  if (b.xmin > a.xmax || b.xmax < a.xmin || b.ymin > a.ymax || b.ymax < a.ymin) {
    out->xmin = out->ymin = out->xmax = out->ymax = 0.0f;
    return;
  }
  out->xmin = std::max(a.xmin, b.xmin);
  out->ymin = std::max(a.ymin, b.ymin);
  out->xmax = std::min(a.xmax, b.xmax);
  out->ymax = std::min(a.ymax, b.ymax);
}

// Intersection over union. For normalized boxes (0, 0, 0.5, 0.5) and (0.25, 0, 0.75, 0.5) the
// shared area is 0.25 * 0.5 = 0.125, and 0.125 / (0.25 + 0.25 - 0.125) is a third.
float JaccardOverlap(const new_NormalizedBBox& a, const new_NormalizedBBox& b, bool normalized) {
  new_NormalizedBBox inter;
  IntersectBBox(a, b, &inter);
  float w = inter.xmax - inter.xmin;
  float h = inter.ymax - inter.ymin;
  if (!normalized) {
    w += 1;
    h += 1;
  }
  // Written as a negation so that a NaN width or height also ends in 0.
  if (!(w > 0 && h > 0)) return 0.0f;
  float area = w * h;
  return area / (BBoxSize(a) + BBoxSize(b) - area);
}

// Limits each corner to 0 to 1: 1.2 becomes 1 and -0.1 becomes 0. A box wholly outside collapses
// onto the border.
void ClipBBox(const new_NormalizedBBox& bbox, new_NormalizedBBox* out) {
  out->xmin = std::max(std::min(bbox.xmin, 1.0f), 0.0f);
  out->ymin = std::max(std::min(bbox.ymin, 1.0f), 0.0f);
  out->xmax = std::max(std::min(bbox.xmax, 1.0f), 0.0f);
  out->ymax = std::max(std::min(bbox.ymax, 1.0f), 0.0f);
  out->size = BBoxSize(*out);
  out->has_size = true;
}

void DecodeBBox(const new_NormalizedBBox& p, const std::vector<float>& v, CodeType code_type,
                bool variance_encoded_in_target, const new_NormalizedBBox& t, new_NormalizedBBox* out) {
  // A short variance list decodes as if the variances were folded into the targets.
  const bool in_target = variance_encoded_in_target || v.size() < 4;
  if (code_type == CORNER) {
    if (in_target) {
      out->xmin = p.xmin + t.xmin;
      out->ymin = p.ymin + t.ymin;
      out->xmax = p.xmax + t.xmax;
      out->ymax = p.ymax + t.ymax;
    } else {
      // v has at least four entries here, because shorter lists took the other branch.
      out->xmin = p.xmin + v[0] * t.xmin;
      out->ymin = p.ymin + v[1] * t.ymin;
      out->xmax = p.xmax + v[2] * t.xmax;
      out->ymax = p.ymax + v[3] * t.ymax;
    }
  } else if (code_type == CENTER_SIZE) {
    const float pw = p.xmax - p.xmin;
    const float ph = p.ymax - p.ymin;
    const float pcx = (p.xmin + p.xmax) * 0.5f;
    const float pcy = (p.ymin + p.ymax) * 0.5f;
    float cx, cy, w, h;
    if (in_target) {
      cx = t.xmin * pw + pcx;
      cy = t.ymin * ph + pcy;
      w = std::exp(t.xmax) * pw;
      h = std::exp(t.ymax) * ph;
    } else {
      cx = (v[0] * t.xmin) * pw + pcx;
      cy = (v[1] * t.ymin) * ph + pcy;
      w = std::exp(v[2] * t.xmax) * pw;
      h = std::exp(v[3] * t.ymax) * ph;
    }
    // Worked out in double and rounded to float once per corner; float arithmetic throughout could
    // change the last digits.
    out->xmin = float(double(cx) - double(w) * 0.5);
    out->ymin = float(double(cy) - double(h) * 0.5);
    out->xmax = float(double(cx) + double(w) * 0.5);
    out->ymax = float(double(cy) + double(h) * 0.5);
  } else {
    std::fputs("Unknown LocLossType.", stdout);
  }
  out->size = BBoxSize(*out);
  out->has_size = true;
}

void DecodeBBoxes(const std::vector<new_NormalizedBBox>& priors, const std::vector<std::vector<float>>& variances,
                  CodeType code_type, bool variance_encoded_in_target,
                  const std::vector<new_NormalizedBBox>& bboxes, std::vector<new_NormalizedBBox>* decoded) {
  decoded->clear();
  // The shortest list sets the count, so surplus entries in the others are ignored.
  const size_t n = std::min({priors.size(), variances.size(), bboxes.size()});
  decoded->reserve(n);
  for (size_t i = 0; i < n; ++i) {
    new_NormalizedBBox box;
    DecodeBBox(priors[i], variances[i], code_type, variance_encoded_in_target, bboxes[i], &box);
    decoded->push_back(box);
  }
}

void DecodeBBoxesAll(const std::vector<LabelBBox>& all_loc, const std::vector<new_NormalizedBBox>& priors,
                     const std::vector<std::vector<float>>& variances, int num, bool share_location,
                     int num_loc_classes, int background_label_id, CodeType code_type,
                     bool variance_encoded_in_target, std::vector<LabelBBox>* all_decoded) {
  all_decoded->assign(size_t(std::max(num, 0)), LabelBBox{});
  for (int i = 0; i < num; ++i) {
    LabelBBox& decoded = (*all_decoded)[size_t(i)];
    for (int c = 0; c < num_loc_classes; ++c) {
      // Boxes shared by all classes are filed under -1. GetLocPredictions uses the same key, so
      // the two have to agree.
      const int label = share_location ? -1 : c;
      // With shared locations a background id of -1 would skip everything.
      if (label == background_label_id) continue;
      // Creates the entry before the lookup, so a label without predictions ends up with an empty
      // list.
      std::vector<new_NormalizedBBox>& out = decoded[label];
      out.clear();
      const LabelBBox* loc = size_t(i) < all_loc.size() ? &all_loc[size_t(i)] : nullptr;
      auto it = loc ? loc->find(label) : LabelBBox::const_iterator{};
      if (!loc || it == loc->end()) {
        std::printf("Could not find location predictions for label %d", label);
        continue;
      }
      DecodeBBoxes(priors, variances, code_type, variance_encoded_in_target, it->second, &out);
    }
  }
}

// Has to stay a strict comparison, as sorting requires; pairs with equal scores then count as
// equivalent.
bool SortScorePairDescend(const ScorePair& a, const ScorePair& b) { return a.first > b.first; }

// Appends to out without clearing it. Scores equal to the threshold are dropped, and a negative
// top_k keeps all. Scores {0.3, 0.9, 0.3} with threshold 0.2 and top_k 2 give (0.9, 1) and (0.3,
// 0): the stable sort lets the lower index win a tie.
void GetMaxScoreIndex(const std::vector<float>& scores, float threshold, int top_k, std::vector<ScorePair>* out) {
  for (size_t i = 0; i < scores.size(); ++i)
    if (scores[i] > threshold) out->emplace_back(scores[i], int(i));
  std::stable_sort(out->begin(), out->end(), SortScorePairDescend);
  if (top_k >= 0 && out->size() > size_t(top_k)) out->resize(size_t(top_k));
}

void ApplyNMSFast(const std::vector<new_NormalizedBBox>& bboxes, const std::vector<float>& scores,
                  float score_threshold, float nms_threshold, int top_k, std::vector<int>* indices) {
  std::vector<ScorePair> candidates;
  // Candidate indices are used to address bboxes, so scores without a box are cut off first.
  if (scores.size() > bboxes.size()) {
    std::vector<float> common(scores.begin(), scores.begin() + std::ptrdiff_t(bboxes.size()));
    GetMaxScoreIndex(common, score_threshold, top_k, &candidates);
  } else {
    GetMaxScoreIndex(scores, score_threshold, top_k, &candidates);
  }
  indices->clear();
  for (const ScorePair& c : candidates) {
    bool keep = true;
    for (int kept : *indices) {
      // Compares with kept boxes only. If the best box suppresses the second, a third that
      // overlaps just the second is still kept.
      if (JaccardOverlap(bboxes[size_t(c.second)], bboxes[size_t(kept)]) > nms_threshold) {
        keep = false;
        break;
      }
    }
    if (keep) indices->push_back(c.second);
  }
}

// Values are laid out by image, prior, class, then four coordinates: with 3 classes, prior 2 and
// class 1 start at (2 * 3 + 1) * 4 = 28. With share_location every class writes to the same slot,
// so num_loc_classes is expected to be 1.
void GetLocPredictions(const float* loc, int num, int num_preds_per_class, int num_loc_classes,
                       bool share_location, std::vector<LabelBBox>* loc_preds) {
  loc_preds->assign(size_t(std::max(num, 0)), LabelBBox{});
  for (int i = 0; i < num; ++i) {
    LabelBBox& labels = (*loc_preds)[size_t(i)];
    for (int p = 0; p < num_preds_per_class; ++p) {
      const size_t start = size_t(p) * size_t(num_loc_classes) * 4;
      for (int c = 0; c < num_loc_classes; ++c) {
        const int label = share_location ? -1 : c;
        auto& list = labels[label];
        // Sized once, on the label's first prior; later priors fill their own slots.
        if (list.empty()) list.resize(size_t(num_preds_per_class));
        const float* v = loc + start + size_t(c) * 4;
        new_NormalizedBBox& box = list[size_t(p)];
        box.xmin = v[0];
        box.ymin = v[1];
        box.xmax = v[2];
        box.ymax = v[3];
      }
    }
    loc += size_t(num_preds_per_class) * size_t(num_loc_classes) * 4;
  }
}

// Regroups scores from prior order to class order: with 3 classes and 2 priors, class 1 receives
// conf[1] and conf[4].
void GetConfidenceScores(const float* conf, int num, int num_preds_per_class, int num_classes,
                         std::vector<LabelScores>* conf_preds) {
  conf_preds->assign(size_t(std::max(num, 0)), LabelScores{});
  for (int i = 0; i < num; ++i) {
    LabelScores& labels = (*conf_preds)[size_t(i)];
    for (int c = 0; c < num_classes; ++c) labels[c].reserve(size_t(std::max(num_preds_per_class, 0)));
    for (int p = 0; p < num_preds_per_class; ++p) {
      const size_t start = size_t(p) * size_t(num_classes);
      for (int c = 0; c < num_classes; ++c) labels[c].push_back(conf[start + size_t(c)]);
    }
    conf += size_t(num_preds_per_class) * size_t(num_classes);
  }
}

// Expects 8 * num_priors floats: first all corners, then all variances. With two priors the second
// box is at 4 to 7 and its variances are at 4 * 2 + 4 * 1 = 12 to 15.
void GetPriorBBoxes(const float* prior, int num_priors, std::vector<new_NormalizedBBox>* boxes,
                    std::vector<std::vector<float>>* variances) {
  boxes->clear();
  variances->clear();
  const size_t n = size_t(std::max(num_priors, 0));
  boxes->reserve(n);
  variances->reserve(n);
  for (size_t i = 0; i < n; ++i) {
    new_NormalizedBBox box(prior[4 * i], prior[4 * i + 1], prior[4 * i + 2], prior[4 * i + 3]);
    box.size = BBoxSize(box);
    box.has_size = true;
    boxes->push_back(box);
  }
  for (size_t i = 0; i < n; ++i) {
    const float* v = prior + 4 * n + 4 * i;
    variances->emplace_back(v, v + 4);
  }
}

#include "tflib/ssd_output.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <tuple>
#include <vector>

#include "tflib/ssd_bbox.h"

namespace kelo::ssd {

namespace {
struct MapRow {
  int h, w, boxes, loc_channels;
  float min_size, max_size, ratio0, ratio1;
};
constexpr MapRow kGestureMaps[kMaps] = {
    {19, 19, 3, 12, 60, -1, 2, -1},   {10, 10, 6, 24, 105, 150, 2, 3}, {5, 5, 6, 24, 150, 195, 2, 3},
    {3, 3, 6, 24, 195, 240, 2, 3},    {2, 2, 6, 24, 240, 285, 2, 3},   {1, 1, 6, 24, 285, 300, 2, 3},
};
}  // namespace

void BuildGestureTables(int num_classes, GestureTables* t) {
  for (int m = 0; m < kMaps; ++m) {
    const MapRow& r = kGestureMaps[m];
    int* conf = t->conf_shapes + 4 * m;
    int* loc = t->loc_shapes + 4 * m;
    conf[0] = loc[0] = 1;
    conf[1] = loc[1] = r.h;
    conf[2] = loc[2] = r.w;
    conf[3] = r.boxes * num_classes;
    loc[3] = r.loc_channels;
    float* p = t->prior_params + 8 * m;
    p[0] = r.min_size;
    p[1] = r.max_size;
    p[2] = r.ratio0;
    p[3] = r.ratio1;
    p[4] = p[5] = 0.1f;
    p[6] = p[7] = 0.2f;
  }
}

}  // namespace kelo::ssd

namespace {

constexpr float kInputSize = 300.0f;
constexpr float kScoreThreshold = 0.01f;
constexpr float kNmsThreshold = 0.45f;
constexpr int kTopK = 100;

// Fills coordinates and variances of every prior. A map whose positive variances are not four
// still advances the cursor, with the usual 0.1, 0.1, 0.2, 0.2, so later maps keep their places.
void BuildPriors(const int* shapes, int maps, const float* params, int num_classes, size_t num_priors,
                 std::vector<float>& prior) {
  prior.assign(8 * num_priors, 0.0f);
  size_t coord = 0;
  size_t var = 4 * num_priors;
  for (int m = 0; m < maps; ++m) {
    const int* s = shapes + 4 * m;
    const float* p = params + 8 * m;
    const int H = s[1], W = s[2];
    const int k = s[3] / num_classes;
    const float min_size = p[0], max_size = p[1];
    std::vector<float> ratios;
    if (p[2] > 0) {
      ratios.push_back(p[2]);
      ratios.push_back(1.0f / p[2]);
      if (p[3] > 0) {
        ratios.push_back(p[3]);
        ratios.push_back(1.0f / p[3]);
      }
    }
    std::vector<float> variance;
    for (int i = 0; i < 4; ++i)
      if (p[4 + i] > 0) variance.push_back(p[4 + i]);
    if (variance.size() == 1) variance.assign(4, variance[0]);
    const float step_w = kInputSize / float(W);
    const float step_h = kInputSize / float(H);
    auto put = [&](float cx, float cy, float bw, float bh) {
      if (coord + 4 > 4 * num_priors) return;
      const double hw = double(bw) * 0.5, hh = double(bh) * 0.5;
      prior[coord++] = float((cx - hw) / kInputSize);
      prior[coord++] = float((cy - hh) / kInputSize);
      prior[coord++] = float((cx + hw) / kInputSize);
      prior[coord++] = float((cy + hh) / kInputSize);
    };
    for (int h = 0; h < H; ++h) {
      for (int w = 0; w < W; ++w) {
        const float cx = float((w + 0.5) * step_w);
        const float cy = float((h + 0.5) * step_h);
        put(cx, cy, min_size, min_size);
        if (max_size > 0) {
          const float side = std::sqrt(min_size * max_size);
          put(cx, cy, side, side);
        }
        for (float r : ratios) {
          if (std::fabs(double(r) - 1.0) < 1e-6) continue;
          put(cx, cy, min_size * std::sqrt(r), min_size / std::sqrt(r));
        }
      }
    }
    if (variance.size() != 4) {
      std::fputs("Error! Variance size doesn't match.\n", stdout);
      variance = {0.1f, 0.1f, 0.2f, 0.2f};
    }
    const size_t count = size_t(std::max(H, 0)) * size_t(std::max(W, 0)) * size_t(std::max(k, 0));
    for (size_t i = 0; i < count && var + 4 <= 8 * num_priors; ++i)
      for (int j = 0; j < 4; ++j) prior[var++] = variance[size_t(j)];
  }
}

void Softmax(const float* conf, size_t num_priors, int num_classes, std::vector<float>& prob) {
  prob.resize(num_priors * size_t(num_classes));
  for (size_t p = 0; p < num_priors; ++p) {
    const float* in = conf + p * size_t(num_classes);
    float* out = prob.data() + p * size_t(num_classes);
    float m = -2147483648.0f;
    for (int c = 0; c < num_classes; ++c) m = std::max(m, in[c]);
    float sum = 0.0f;
    for (int c = 0; c < num_classes; ++c) {
      out[c] = std::exp(in[c] - m);
      sum += out[c];
    }
    for (int c = 0; c < num_classes; ++c) out[c] /= sum;
  }
}

}  // namespace

int get_ssd_output(const int* conf_shapes, const int* /*loc_shapes*/, int shape_count, const float* conf_data,
                   const float* loc_data, const float* prior_params, int num_classes, float* detections,
                   int keep_top_k) {
  if (keep_top_k < 0 || num_classes < 1 || !detections || (shape_count >= 4 && (!conf_shapes || !prior_params))) {
    std::fputs("get_ssd_output: invalid arguments\n", stdout);
    return 0;
  }
  const int maps = std::max(shape_count, 0) / 4;
  int64_t total = 0;
  for (int m = 0; m < maps; ++m) {
    const int* s = conf_shapes + 4 * m;
    total += int64_t(s[0]) * s[1] * s[2] * s[3];
  }
  const size_t num_priors = total > 0 ? size_t(total / num_classes) : 0;
  if (num_priors > 0 && (!conf_data || !loc_data)) return 0;

  std::vector<float> prior;
  BuildPriors(conf_shapes, maps, prior_params, num_classes, num_priors, prior);
  std::vector<float> prob;
  Softmax(conf_data, num_priors, num_classes, prob);

  std::vector<LabelBBox> loc_preds;
  GetLocPredictions(loc_data, 1, int(num_priors), 1, true, &loc_preds);
  if (num_priors == 0) loc_preds[0].clear();
  std::vector<LabelScores> conf_preds;
  GetConfidenceScores(prob.data(), 1, int(num_priors), num_classes, &conf_preds);
  if (num_priors == 0) conf_preds[0].clear();
  std::vector<new_NormalizedBBox> prior_boxes;
  std::vector<std::vector<float>> prior_variances;
  GetPriorBBoxes(prior.data(), int(num_priors), &prior_boxes, &prior_variances);
  std::vector<LabelBBox> decoded_all;
  DecodeBBoxesAll(loc_preds, prior_boxes, prior_variances, 1, true, 1, 0, CENTER_SIZE, false, &decoded_all);
  const std::vector<new_NormalizedBBox>& decoded = decoded_all[0][-1];

  std::map<int, std::vector<int>> kept;
  int total_kept = 0;
  for (int c = 1; c < num_classes; ++c) {
    auto it = conf_preds[0].find(c);
    if (it == conf_preds[0].end()) {
      std::printf("Could not find confidence predictions for label %d", c);
      continue;
    }
    std::vector<int>& indices = kept[c];
    ApplyNMSFast(decoded, it->second, kScoreThreshold, kNmsThreshold, kTopK, &indices);
    total_kept += int(indices.size());
  }

  int records = total_kept;
  if (total_kept > keep_top_k) {
    std::vector<std::tuple<float, int, int>> all;
    all.reserve(size_t(total_kept));
    for (const auto& [c, indices] : kept)
      for (int i : indices) all.emplace_back(conf_preds[0][c][size_t(i)], c, i);
    std::stable_sort(all.begin(), all.end(),
                     [](const auto& a, const auto& b) { return std::get<0>(a) > std::get<0>(b); });
    all.resize(size_t(keep_top_k));
    kept.clear();
    for (const auto& [score, c, i] : all) kept[c].push_back(i);
    records = keep_top_k;
  }

  std::fill(detections, detections + size_t(keep_top_k) * 7, 0.0f);
  if (records == 0) {
    std::fputs("Couldn't find any detections", stdout);
    return 0;
  }
  float* out = detections;
  for (const auto& [c, indices] : kept) {
    const std::vector<float>& scores = conf_preds[0][c];
    for (int i : indices) {
      const new_NormalizedBBox& b = decoded[size_t(i)];
      out[0] = 0.0f;
      out[1] = float(c);
      out[2] = scores[size_t(i)];
      out[3] = std::max(std::min(b.xmin, 1.0f), 0.0f);
      out[4] = std::max(std::min(b.ymin, 1.0f), 0.0f);
      out[5] = std::max(std::min(b.xmax, 1.0f), 0.0f);
      out[6] = std::max(std::min(b.ymax, 1.0f), 0.0f);
      out += 7;
    }
  }
  return records;
}

#include "tflib/tongue_classification.h"

#include <Eigen/Dense>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "utils/log.h"

TongueModelContext* tongue_model_tflite_ctx = nullptr;

namespace {

int MissingContext() {
  std::printf("ERRO[%s]null pointer!\n", __FILE__);
  return 0;
}

void ResetEntry(std::vector<float>& h, int slots) {
  h.assign(size_t(slots), 0.0f);
  h[0] = 1.0f;
}

float Clamp01(float x) { return std::min(std::max(x, 0.0f), 1.0f); }

}  // namespace

void TransMatrix(const float* src, const float* dst, int count, float* out) {
  using Mat = Eigen::Matrix<float, Eigen::Dynamic, Eigen::Dynamic>;
  Mat A(count, 3);
  Eigen::VectorXf dx(count), dy(count);
  for (int i = 0; i < count; ++i) {
    A(i, 0) = src[2 * i];
    A(i, 1) = src[2 * i + 1];
    A(i, 2) = 1.0f;
    dx(i) = dst[2 * i];
    dy(i) = dst[2 * i + 1];
  }
  Eigen::Matrix3f ata = A.transpose() * A;
  Mat P = ata.inverse() * A.transpose();
  Eigen::Vector3f rx = P * dx;
  Eigen::Vector3f ry = P * dy;
  out[0] = rx(0);
  out[1] = rx(1);
  out[4] = rx(2);
  out[2] = ry(0);
  out[3] = ry(1);
  out[5] = ry(2);
}

TongueModelContext* tongue_model_tflite_init(const void* modelData, int size, int faceCount) {
  if (tongue_model_tflite_ctx) tongue_model_tflite_destory();
  VKAI_TfliteModel* model = VKAI_NewTfliteModel(modelData, size, 1);
  if (!model) {
    KLOGE(LOG_MODULE_KELO_VKAI, "tongue model creation failed");
    return nullptr;
  }
  auto* ctx = new TongueModelContext;
  ctx->model = model;
  const size_t n = size_t(ctx->input_width) * size_t(ctx->input_height) * size_t(ctx->input_channels);
  ctx->crop_buffer.assign(n, 0.0f);
  ctx->input_buffer.assign(n, 0.0f);
  ctx->history.resize(size_t(std::max(faceCount, 0)));
  for (auto& h : ctx->history) ResetEntry(h, ctx->score_slots);
  tongue_model_tflite_ctx = ctx;
  return ctx;
}

int tongue_tflite_reset_coefs(void) {
  TongueModelContext* ctx = tongue_model_tflite_ctx;
  if (!ctx) return MissingContext();
  for (auto& h : ctx->history) ResetEntry(h, ctx->score_slots);
  return 1;
}

int tongue_model_tflite_destory(void) {
  TongueModelContext* ctx = tongue_model_tflite_ctx;
  if (!ctx) return MissingContext();
  VKAI_DeleteTfliteModel(ctx->model);
  tongue_model_tflite_ctx = nullptr;
  delete ctx;
  return 1;
}

int tongue_model_tflite_run(const float* e, const float* lm, const TDetectorInputImage* image, float* scores,
                            int faceIndex) {
  TongueModelContext* ctx = tongue_model_tflite_ctx;
  if (!ctx) return MissingContext();
  if (!e || !lm || !image || !scores || faceIndex < 0) {
    KLOGE(LOG_MODULE_KELO_VKAI, "invalid tongue input");
    return 0;
  }
  const int slots = ctx->score_slots;
  const int old_count = int(ctx->history.size());
  if (old_count <= faceIndex) {
    const int new_count = faceIndex * 2 + 2;
    ctx->history.resize(size_t(new_count), std::vector<float>(size_t(slots), 0.0f));
    KLOGI(LOG_MODULE_KELO_VKAI, "resize tongue face index buffer {}->{}", old_count, new_count);
  }

  // Anchors: landmarks 1, 13 and 7 against their places in the patch.
  const float tmpl[6] = {-0.05f, -0.13f, 1.05f, -0.13f, 0.5f, 0.82f};
  const float anchors[6] = {lm[2], lm[3], lm[26], lm[27], lm[14], lm[15]};
  float fit[6];
  TransMatrix(tmpl, anchors, 3, fit);
  // The sampler reads x = m0 u + m2 v + m4, y = m1 u + m3 v + m5.
  const float sampling[6] = {fit[0], fit[2], fit[1], fit[3], fit[4], fit[5]};
  extract_cnn_input_kelo(ctx->crop_buffer.data(), ctx->input_width, ctx->input_height, ctx->input_channels, image,
                         sampling);
  for (size_t k = 0; k < ctx->crop_buffer.size(); ++k) ctx->input_buffer[k] = ctx->crop_buffer[k] * ctx->input_scale;

  const int outputs = slots - 1;
  const float* out = nullptr;
  if (VKAI_TfliteModelSetInputData(ctx->model, 0, ctx->input_buffer.data(), int(ctx->input_buffer.size() * 4)) &&
      VKAI_TfliteModelRun(ctx->model))
    out = VKAI_TfliteModelGetOutputData(ctx->model, 1);
  if (!out || VKAI_TfliteModelGetOutputSize(ctx->model, 1) < outputs) {
    KLOGE(LOG_MODULE_KELO_VKAI, "tongue model run failed");
    std::fill(scores, scores + outputs, 0.0f);
    return 0;
  }
  std::copy(out, out + outputs, scores);

  bool inside = true;
  for (int i = 46; i <= 63; ++i) {
    const float x = lm[2 * i], y = lm[2 * i + 1];
    inside = inside && x >= 0.0f && x < float(image->width) && y >= 0.0f && y < float(image->height);
  }
  const bool closed = e[21] < 0.1f && e[27] + e[29] > 0.5f && e[28] + e[30] > 0.5f;
  const bool counted = inside && !closed;

  std::vector<float>& h = ctx->history[size_t(faceIndex)];
  for (int k = 0; k < outputs; ++k) {
    const double fresh = counted ? double(scores[k]) * 0.3 : 0.0;
    const float v = float(double(h[size_t(k)]) * 0.7 + fresh);
    h[size_t(k)] = v;
    scores[k] = v;
  }

  const float f = std::sqrt((1.0f - Clamp01(e[38])) * (1.0f - Clamp01(e[39])));
  for (int k : {2, 4, 5, 6, 7, 8, 9}) scores[k] *= f;
  const float t = Clamp01((1.0f - (scores[7] + scores[8] + scores[9])) * Clamp01(e[21]) * 0.9f);
  const float s = Clamp01(scores[1] + scores[3] + scores[4] + scores[6]);
  scores[0] = Clamp01((1.0f - 0.5f * s) * t);
  return 1;
}

void tongue_model_tflite_postprocess(float* e) {
  if (!e) return;
  const float A = e[49] + e[52] + e[55];
  const float B = e[47] + e[50] + e[53];
  const float C = e[51];
  for (int i : {31, 23, 25, 27, 29}) e[i] = std::max(0.0f, e[i] - A - C);
  for (int i : {24, 26, 28, 30, 32}) e[i] = std::max(0.0f, e[i] - B - C);
  for (int i : {33, 40}) e[i] = std::max(0.0f, e[i] - A - B - C);
  e[21] = Clamp01(e[21] + 0.1f * std::pow(Clamp01(e[47] + e[48] + e[49]), 0.25f));
}

// Template points carried onto the face by anchor similarities, and the brow outline.
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "face_makeup/face_template_api.h"
#include "face_makeup/face_template_cxx_api.h"

namespace {

constexpr float kTwoPi = 6.283185f;
constexpr int kRefused = -1;

struct Pt {
  float x, y;
};

Pt At(const float* xy, int i) { return {xy[2 * i], xy[2 * i + 1]}; }
void Put(float* xy, int i, Pt p) { xy[2 * i] = p.x, xy[2 * i + 1] = p.y; }
float Dist(Pt a, Pt b) { return distanceP(a.x, b.x, a.y, b.y); }
float AngleOf(Pt from, Pt to) { return std::atan2(from.y - to.y, from.x - to.x); }  // of from - to

// Anchors that coincide (or are not numbers) leave the similarity undefined.
bool Apart(Pt a, Pt b) {
  const float d = Dist(a, b);
  return d > 0 && std::isfinite(d);
}

float WrapAngle(float a) {
  if (a < 0) a += kTwoPi;
  if (a > kTwoPi) a -= kTwoPi;
  return a;
}

// The angle form of the anchor similarity: a template point at angle gamma and distance r from
// template anchor a goes to image anchor c at angle (alpha - gamma) * sigma + beta + pi and
// distance r / |a - b| * |c - d| * scale. sigma -1 keeps the handedness, +1 mirrors.
struct AngleForm {
  Pt a, c;
  float alpha, beta, sigma, template_span, image_span, scale;

  AngleForm(Pt a_, Pt b, Pt c_, Pt d, float sigma_, float scale_)
      : a(a_), c(c_), alpha(AngleOf(a_, b)), beta(AngleOf(c_, d)), sigma(sigma_), template_span(Dist(a_, b)),
        image_span(Dist(c_, d)), scale(scale_) {}

  // AddPi: how the half turn is added (the two callers round it differently).
  template <class AddPi>
  Pt operator()(Pt p, AddPi add_pi) const {
    const float phi = add_pi((alpha - AngleOf(a, p)) * sigma + beta);
    const float r = Dist(a, p) / template_span * image_span * scale;
    return {c.x + r * std::cos(phi), c.y + r * std::sin(phi)};
  }
};

}  // namespace

float distanceP(float x1, float x2, float y1, float y2) {
  return std::sqrt((x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2));
}

float calcAngle(const float* a, const float* b) {
  return WrapAngle(std::atan2(b[1], b[0]) - std::atan2(a[1], a[0]));
}

int CalcPosFromUV(float* out, const float* uv, int count, const float*, int mirror, const int*, const float* uv_a,
                  const float* uv_b, const float* img_a, const float* img_b, int direction, float, float,
                  float scale) {
  if (count < 1) return 0;
  if (!out || !uv || !uv_a || !uv_b || !img_a || !img_b) return kRefused;
  const Pt a = At(uv_a, 0), b = At(uv_b, 0), c = At(img_a, 0), d = At(img_b, 0);
  if (!Apart(a, b) || !Apart(c, d)) return kRefused;
  const AngleForm form(a, b, c, d, float(mirror < 1 ? direction : -direction), scale);
  const auto add_pi = [](float phi) { return float(double(phi) + 3.1415926); };
  for (int i = 0; i < count; ++i) Put(out, i, form(At(uv, i), add_pi));
  return 0;
}

int CalcPosFromUV2(float* out, const float* uv, int count, const float*, int, const int*, const float* uv_a,
                   const float* uv_b, const float* img_a, const float* img_b, int, int, float, float, float) {
  if (count < 1) return 0;
  if (!out || !uv || !uv_a || !uv_b || !img_a || !img_b) return kRefused;
  const Pt a = At(uv_a, 0), b = At(uv_b, 0), c = At(img_a, 0), d = At(img_b, 0);
  if (!Apart(a, b) || !Apart(c, d)) return kRefused;
  const float lab = Dist(a, b), lcd = Dist(c, d);
  const Pt u{(b.x - a.x) / lab, (b.y - a.y) / lab}, w{(d.x - c.x) / lcd, (d.y - c.y) / lcd};
  const float cos_t = u.x * w.x + u.y * w.y, sin_t = u.x * w.y - u.y * w.x, s = lcd / lab;
  for (int i = 0; i < count; ++i) {
    const Pt p = At(uv, i), q{p.x - a.x, p.y - a.y};
    Put(out, i, {c.x + s * (q.x * cos_t - q.y * sin_t), c.y + s * (q.x * sin_t + q.y * cos_t)});
  }
  return 0;
}

int CalcInterpolatePoints(float* out, const float* points, const int* pairs, int pair_count) {
  if (pair_count < 1) return 0;
  if (!out || !points || !pairs) return kRefused;
  for (int k = 0; k < pair_count; ++k) {
    const Pt p = At(points, pairs[2 * k]), q = At(points, pairs[2 * k + 1]);
    Put(out, k, {(p.x + q.x) * 0.5f, (p.y + q.y) * 0.5f});
  }
  return 0;
}

int calcBrowData(float* out, int n, const float* template_points, const float* radius, const float* angle,
                 const int* index, int index_offset, const float* landmarks, int mirror, const int* pairs, int m) {
  constexpr int kRollA = 73, kRollB = 74;              // the eye centres give the head's roll
  constexpr int kAnchor0 = 0, kAnchor1 = 5, kLength = 6;  // brow points that fix length and placement
  constexpr int kExtraFirst = 13, kExtraCount = 4;      // template points placed after the brow points
  if (n < KELO_BROW_MIN_POINTS || m < 0 || m > KELO_BROW_MAX_MIDPOINTS ||
      n + kExtraCount + m > KELO_BROW_MAX_POINTS)
    return kRefused;
  if (!out || !template_points || !radius || !angle || !index || !landmarks || (m > 0 && !pairs)) return kRefused;
  const int base = n + kExtraCount;  // the points the midpoint pairs may name
  for (int i = 0; i < n; ++i)
    if (index[i] + index_offset < 0) return kRefused;
  for (int k = 0; k < 2 * m; ++k)
    if (pairs[k] < 0 || pairs[k] >= base) return kRefused;

  float p_row[2 * KELO_BROW_MAX_POINTS], q_row[2 * KELO_BROW_MAX_POINTS];
  for (int i = 0; i < n; ++i) Put(p_row, i, At(landmarks, index[i] + index_offset));
  const Pt t0 = At(template_points, kAnchor0), t5 = At(template_points, kAnchor1);
  const Pt p0 = At(p_row, kAnchor0), p5 = At(p_row, kAnchor1);
  if (!Apart(t0, t5) || !Apart(p0, p5)) return kRefused;

  const float length = Dist(p0, At(p_row, kLength));
  const float roll = WrapAngle(-AngleOf(At(landmarks, kRollA), At(landmarks, kRollB)));
  for (int i = 0; i < n; ++i) {
    const float a = roll - angle[i], r = radius[i] * length;
    const Pt p = At(p_row, i);
    Put(q_row, i, {p.x - r * std::cos(a), p.y + r * std::sin(a)});
  }
  const AngleForm form(t0, t5, p0, p5, mirror == 0 ? -1.0f : 1.0f, 1.0f);
  const auto add_pi = [](float phi) { return phi + 3.1415925f; };
  for (int j = 0; j < kExtraCount; ++j) {
    const Pt e = form(At(template_points, kExtraFirst + j), add_pi);
    Put(p_row, n + j, e);
    Put(q_row, n + j, e);
  }
  for (float* row : {p_row, q_row})
    CalcInterpolatePoints(row + 2 * base, row, pairs, m);  // the pairs name only the first base points

  const int total = base + m;
  std::memcpy(out, p_row, sizeof(float) * 2 * total);
  std::memcpy(out + 2 * total, q_row, sizeof(float) * 2 * total);
  return 0;
}

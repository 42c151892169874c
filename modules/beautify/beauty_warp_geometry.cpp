/*
 * Turns slider positions and face landmarks into the numbers the warp passes and masks use,
 * without touching GL. FeatureWarpIntensities gives signed strengths; the pass functions scale
 * them by the measures of MeasureFace and fill a uniform map, or return false and leave it as it
 * was when the strengths are negligible. The mesh functions normalise landmarks and add forehead
 * or extension points in an order that fixes the vertex numbers the index lists and template
 * tables rely on. Bare float pointers carry no length, so the caller must have checked for 75
 * points beforehand.
 */
#include "modules/beautify/beauty_warp_geometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <utility>

#include "face_makeup/face_template_api.h"
#include "modules/global/passes/image_filter_state.h"
#include "utils/landmark_densify.h"

namespace kelo::beautywarp {

namespace {

struct V2 {
  double x = 0.0, y = 0.0;
};
V2 operator-(V2 a, V2 b) { return {a.x - b.x, a.y - b.y}; }
V2 operator+(V2 a, V2 b) { return {a.x + b.x, a.y + b.y}; }
V2 operator*(V2 a, double s) { return {a.x * s, a.y * s}; }
double Len(V2 a) { return std::sqrt(a.x * a.x + a.y * a.y); }
V2 Mid(V2 a, V2 b) { return {(a.x + b.x) * 0.5, (a.y + b.y) * 0.5}; }
// A zero-length vector stays zero, so coincident landmarks give no push instead of a NaN that
// would spread through the uniforms.
V2 Unit(V2 a) {
  const double l = Len(a);
  return l > 0.0 ? V2{a.x / l, a.y / l} : V2{};
}
V2 Perp(V2 a) { return {-a.y, a.x}; }
V2 P(const float* p, int k) { return {p[2 * k], p[2 * k + 1]}; }
// a / b, or fallback when b is zero or the quotient is not finite.
double Ratio(double a, double b, double fallback) {
  const double q = b != 0.0 ? a / b : fallback;
  return std::isfinite(q) ? q : fallback;
}

void Put1(FloatUniformMap& m, const char* name, double v) { kelo::UniformSlot(m, name).assign({float(v)}); }
void Put2(FloatUniformMap& m, const char* name, V2 v) { kelo::UniformSlot(m, name).assign({float(v.x), float(v.y)}); }
// A box with fewer than four values means the whole frame, which is why the two joint passes hand
// in {}.
void PutBox(FloatUniformMap& m, const std::vector<float>& box) {
  const bool whole = box.size() < 4;
  kelo::UniformSlot(m, "offset").assign({whole ? 0.f : box[0], whole ? 0.f : box[1]});
  kelo::UniformSlot(m, "wh").assign({whole ? 1.f : box[2], whole ? 1.f : box[3]});
}
bool Negligible(double v) { return std::fabs(v) <= 0.0001; }

// The push stands at right angles to the line from point 29 to point 33. Its length follows the
// face's own size: the distance from point 39 to the middle of points 36 and 42, times tk.
V2 BrowPush(const float* p, float tk) {
  return Perp(Unit(P(p, 33) - P(p, 29))) * (Len(Mid(P(p, 36), P(p, 42)) - P(p, 39)) * tk);
}

// The eye axes of the two whole-frame passes: 0.2 of the nose-to-chin line and the eye width.
void PutEyeAxes(const float* p, FloatUniformMap& out) {
  const V2 ver = (P(p, 39) - P(p, 7)) * 0.2, hor = P(p, 33) - P(p, 31);
  Put2(out, "ver", ver);
  Put2(out, "ver2", ver);
  Put2(out, "hor", hor);
  Put2(out, "hor2", hor);
}

// out is cleared before ebo is read, so the two must be different vectors. A triangle with even
// one rejected corner is dropped whole.
template <typename Keep>
void KeepTriangles(const std::vector<uint16_t>& ebo, std::vector<uint16_t>& out, Keep keep) {
  out.clear();
  for (size_t i = 0; i + 3 <= ebo.size(); i += 3)
    if (keep(ebo[i]) && keep(ebo[i + 1]) && keep(ebo[i + 2])) out.insert(out.end(), &ebo[i], &ebo[i] + 3);
}

}  // namespace

FeatureIntensities FeatureWarpIntensities(const FeatureSliders& s) {
  FeatureIntensities r;
  // The direction is reversed and the two sides differ in strength: slider 1 gives d = -0.5 and a
  // result of -0.319, slider 0 gives 0.5 * 0.7 = 0.35 and a result of about 0.223. The middle
  // position 0.5 gives 0.
  const double d = 0.5 - double(s.mouth_mode3);
  const float m = float(d > 0.0 ? 0.7 * d : d);
  r.mouth = float(double(m) * 0.58 * 1.1);
  r.eye = float(double(s.eye_enlarging_mode3) * 0.144);
  const float space = float((double(s.brow_space) - 0.5) * 1.2);
  r.brow_space = float(double(space) * -5.0 * 0.7 * 0.7);
  const float up = float((double(s.brow_height) - 0.5) * 0.16);
  r.brow_up = up * 7.0f;
  r.eye_height = float((double(s.eye_height) - 0.5) * 0.2);
  // Thickening is stronger than thinning: slider 1 gives 0.5 * 1.2 * 1.2 = 0.72, slider 0 gives
  // -0.5 * 0.75 * 1.2 = -0.45.
  const double e = double(s.lip_thick) - 0.5;
  const float up_lip = float(e * 1.2), down_lip = float(e * 0.75);
  r.lip_thick = float(double(e > 0.0 ? up_lip : down_lip) * 1.2);
  r.brow_thick = s.brow_thick - 0.5f;
  r.eye_lid = float(double(s.eye_lid) * 0.2 * 1.2);
  return r;
}

// Smoothstep with flat ends; 0.25 gives 0.0625 * 2.5 = 0.15625. Callers rely on the clamp and pass
// values outside 0..1.
double Smooth(double x) {
  x = std::clamp(x, 0.0, 1.0);
  return x * x * (3.0 - 2.0 * x);
}

PassMeasures MeasureFace(const float* p) {
  PassMeasures m;
  const double dA = Len(P(p, 4) - P(p, 39)), dB = Len(P(p, 10) - P(p, 39));
  // Both distances must be non-zero because each is a divisor once. The ratios are reciprocal, so
  // rmin is at most 1, reaching it when points 4 and 10 are equally far from point 39.
  if (dA > 0.0 && dB > 0.0) {
    m.r0 = dA / dB;
    m.r1 = dB / dA;
  }
  m.rmin = std::min(m.r0, m.r1);
  m.d1 = Len(P(p, 39) - P(p, 7));
  m.d2 = Len(P(p, 39) - Mid(P(p, 35), P(p, 43)));
  const double q = Ratio(m.d1, m.d2, 1.0);
  // Full strength up to a ratio of 1.8, then a straight fall to 0 at 3.5; 2.65 gives -0.5 + 1 =
  // 0.5.
  m.fade = q <= 1.8 ? 1.f : float(std::max(0.0, (q - 1.8) / -1.7 + 1.0));
  m.e = Len(P(p, 73) - P(p, 74));
  return m;
}

// Since one of the reciprocal ratios is at least 1, its term is 1 and the other decides: the
// result is 1 - k * (1 - rmin). With rmin 0.5 and k 0.6 that is 0.7.
float TurnFactor(const PassMeasures& m, double k) {
  const double t0 = (1.0 - std::min(1.0, m.r0)) * -k + 1.0, t1 = (1.0 - std::min(1.0, m.r1)) * -k + 1.0;
  return float(std::min(t0, t1));
}

float LipScale(double rho, double e) {
  const double s0 = ((rho - 1.0) * 0.85 + 1.0) * 2.5;
  // The floor of 1.5 belongs to the small-e branch alone. With rho 0.5, s0 is 1.4375: a small e
  // raises it to 1.5, a larger e returns it unchanged.
  return float(e < 0.121159 ? std::max(1.5, (e - 0.121159) * 0.5 + s0) : s0);
}

bool MouthPassUniforms(const float* p, float intensity, const std::vector<float>& box, FloatUniformMap& out) {
  // Negative intensities are damped by 0.864 in total, positive ones raised by 1.1. The near-zero
  // test below works on this adjusted value.
  const float s = float(intensity >= 0.f ? double(intensity) * 1.1 : double(intensity) * 1.8 * 0.8 * 0.6);
  if (Negligible(s)) return false;
  const PassMeasures m = MeasureFace(p);
  // The boost grows as the face becomes uneven: g is 0 at a turn factor of 1 and reaches 1 at
  // 0.75, so the multiplier runs from 1 to 1.2.
  const double g = std::clamp((double(TurnFactor(m, 0.6)) - 1.0) * -4.0, 0.0, 1.0);
  const double boost = 1.0 + 0.2 * Smooth(g);
  Put1(out, "intensity", m.fade * s * boost);
  Put1(out, "scale", LipScale(m.rmin, m.e));
  Put2(out, "ver", P(p, 49) - P(p, 55));
  Put2(out, "hor", P(p, 46) - P(p, 52));
  PutBox(out, box);
  return true;
}

bool EyePassUniforms(const float* p, float intensity, const std::vector<float>& box, FloatUniformMap& out) {
  if (Negligible(intensity)) return false;
  Put2(out, "ver", P(p, 32) - P(p, 34));
  Put2(out, "hor", P(p, 33) - P(p, 31));
  Put2(out, "ver2", P(p, 28) - P(p, 30));
  Put2(out, "hor2", P(p, 27) - P(p, 29));
  Put1(out, "intensity", intensity);
  Put1(out, "leftRotIntensity", 1.0);
  Put1(out, "rightRotIntensity", 1.0);
  PutBox(out, box);
  return true;
}

bool BrowSpacePassUniforms(const float* p, float intensity, const std::vector<float>& box, FloatUniformMap& out) {
  if (Negligible(intensity)) return false;
  const float reach = float(6.6 * Len(P(p, 73) - P(p, 74)));
  const V2 u = Unit(P(p, 33) - P(p, 29));
  // Both sides get the same vector, of length 0.035 * 6.6 = 0.231 times the distance between
  // points 73 and 74. It is zero when points 29 and 33 coincide.
  const V2 w{float(u.x) * 0.035f * reach, float(u.y) * 0.035f * reach};
  Put2(out, "leftVec", w);
  Put2(out, "rightVec", w);
  Put1(out, "intensity", intensity);
  Put1(out, "left_intensity", 1.0);
  Put1(out, "right_intensity", 1.0);
  Put1(out, "scale", 1.58823);
  PutBox(out, box);
  return true;
}

bool BrowUpPassUniforms(const float* p, float intensity, float sigma, const std::vector<float>& box,
                        FloatUniformMap& out) {
  if (Negligible(intensity)) return false;
  // sigma reverses the push for a flipped input buffer; without it the brows would move the
  // opposite way there.
  const V2 push = BrowPush(p, TurnFactor(MeasureFace(p), 0.6)) * sigma;
  Put2(out, "leftVec", push);
  Put2(out, "rightVec", push);
  Put1(out, "intensity", intensity);
  Put1(out, "scale", 1.0);
  PutBox(out, box);
  return true;
}

bool EyePosAndMouthPassUniforms(const float* p, float eyeHeight, float lipThick, FloatUniformMap& out) {
  const PassMeasures m = MeasureFace(p);
  const double t = TurnFactor(m, 0.3), r = m.rmin;
  // The cubic takes strength away as rmin falls: at r = 1 it is 0.0042, leaving nearly all of
  // eyeHeight, at r = 0.5 about 0.509, leaving 0.491, and at r = 0 it is 0.9806, leaving about 2
  // percent.
  const double poly = std::clamp(0.9806 + 0.5742 * r - 4.5184 * r * r + 2.9678 * r * r * r, 0.0, 1.0);
  const float eyeIntensity = float((1.0 - poly) * eyeHeight);
  const double lipAdj = lipThick < 0.f ? double(lipThick) * 1.8 : double(lipThick);
  // c stays 1 until the distance from point 39 to 55 exceeds 1.8 times that from 7 to 55. A ratio
  // of 3.6 gives c = 2 and cuts the lip strength to about 0.354.
  const double c = std::max(1.0, Ratio(Len(P(p, 39) - P(p, 55)), Len(P(p, 7) - P(p, 55)), 1.0) / 1.8);
  const float lipIntensity = float((1.0 / std::pow(c, 1.5)) * t * t * t * lipAdj);
  double o = 1.0;
  // Negative lip strength is also held back by a ratio of landmark distances: 0.2 or less gives
  // the floor 0.3, 0.25 gives 0.5, and 0.3 or more gives full strength. The fallback 1.0 means
  // full strength when points 49 and 55 coincide.
  if (lipIntensity < 0.f) {
    const double opening = Ratio(Len(P(p, 49) - P(p, 39)), Len(P(p, 55) - P(p, 49)), 1.0);
    o = std::max(0.3, Smooth((opening - 0.2) / 0.1));
  }
  // One pass carries both effects, so either strength is enough to draw. The lip value is tested
  // before shape, fade and o are applied.
  if (Negligible(eyeIntensity) && Negligible(lipIntensity)) return false;
  PutEyeAxes(p, out);
  Put1(out, "intensity", eyeIntensity);
  Put1(out, "leftRotIntensity", 1.0);
  Put1(out, "rightRotIntensity", 1.0);
  PutBox(out, {});
  // This factor is 1 while d2 / d1 is at most 1.5, 0.5 at 1.75, and 0 from 2.0 on. The fallback
  // 2.0 therefore switches the mouth part off when d1 is zero.
  const double shape = Smooth((Ratio(m.d2, m.d1, 2.0) - 2.0) * -2.0);
  Put1(out, "intensity_mouth", shape * m.fade * lipIntensity * o);
  // The turn factor t stands in for the rmin used by the mouth pass. It stays at 0.7 or above, so
  // the scale varies less.
  Put1(out, "scale", LipScale(t, m.e));
  Put2(out, "ver_mouth", P(p, 49) - P(p, 55));
  Put2(out, "hor_mouth", P(p, 46) - P(p, 52));
  return true;
}

bool BrowAndEyeLidPassUniforms(const float* p, float browThick, float eyeLid, float sigma, FloatUniformMap& out) {
  const PassMeasures m = MeasureFace(p);
  const double x = m.rmin - 0.1;
  // Each weight drops with rmin down to its floor. At rmin 0.3 the eye weight is Smooth(0.5) =
  // 0.5, already its floor; from 0.5 up it is 1. The brow weight reaches 1 at 0.45 and stops
  // falling at 0.3.
  const double eyeWeight = std::max(0.5, Smooth(x / 0.4)), browWeight = std::max(0.3, Smooth(x / 0.35));
  if (Negligible(browThick) && Negligible(eyeLid)) return false;
  const V2 push = BrowPush(p, TurnFactor(m, 0.3)) * sigma;
  Put2(out, "leftVec", push);
  Put2(out, "rightVec", push);
  Put1(out, "intensity", browThick);
  Put1(out, "scale", 1.0);
  PutBox(out, {});
  PutEyeAxes(p, out);
  Put1(out, "intensity_eye", eyeLid);
  Put1(out, "leftRotIntensity", eyeWeight);
  Put1(out, "rightRotIntensity", eyeWeight);
  Put1(out, "leftRotIntensity_b", browWeight);
  Put1(out, "rightRotIntensity_b", browWeight);
  return true;
}

bool NormalizedPoints(const std::vector<float>& landmarks, float width, float height, int count,
                      std::vector<float>& out) {
  // Written as a negated comparison so that a NaN size is refused along with zero and negative
  // ones.
  if (!(width > 0.f) || !(height > 0.f) || landmarks.size() < 2 * size_t(count)) return false;
  out.resize(2 * size_t(count));
  for (int k = 0; k < count; ++k) {
    out[2 * k] = landmarks[2 * k] / width;
    out[2 * k + 1] = landmarks[2 * k + 1] / height;
  }
  return true;
}

void ForeheadPoints(const float* p, bool brow, float out[14]) {
  const V2 T{double(p[2 * 35] + p[2 * 43]) / 2.0, double(p[2 * 35 + 1] + p[2 * 43 + 1]) / 2.0};
  const V2 D = T - P(p, 39);
  // F0 lies four times D away from point 39. With point 39 at (0.5, 0.5) and T at (0.5, 0.4), D is
  // (0, -0.1) and F0 is (0.5, 0.1).
  V2 F0 = T + D * 3.0, G1 = P(p, 14), G2 = P(p, 0);
  if (brow) {
    const float a = float(Len(P(p, 39) - P(p, 7))), b = float(Len(P(p, 39) - T));
    const double ratio = b > 0.f ? double(a / b) : 1.0;
    // Below a ratio of 2, r = 1 adds nothing; from 2 on, the ratio itself counts. In the example
    // above a ratio of 3 adds 0.4 * 2 * -0.1 = -0.08, putting F0 at y = 0.02.
    const double r = ratio < 2.0 ? 1.0 : ratio;
    F0 = {T.x + 3.0 * D.x, T.y + 3.0 * D.y + 0.4 * (r - 1.0) * D.y};
    G1 = {p[2 * 14] + (p[2 * 10] - p[2 * 7]), p[2 * 14 + 1] + (p[2 * 10 + 1] - p[2 * 7 + 1])};
    G2 = {p[0] + (p[2 * 4] - p[2 * 7]), p[1] + (p[2 * 4 + 1] - p[2 * 7 + 1])};
  }
  V2 v[7];
  // Slots 1 to 3 run from F0 towards G1 and 4 to 6 towards G2, at a quarter, a half, and three
  // quarters or the full way for brows. The halves come first because the quarters are midpoints
  // of them. Index lists address these slots by number, so their order must hold.
  v[0] = F0;
  v[2] = Mid(F0, G1);
  v[1] = Mid(F0, v[2]);
  v[3] = brow ? G1 : Mid(v[2], G1);
  v[5] = Mid(F0, G2);
  v[4] = Mid(F0, v[5]);
  v[6] = brow ? G2 : Mid(v[5], G2);
  for (int i = 0; i < 7; ++i) {
    out[2 * i] = float(v[i].x);
    out[2 * i + 1] = float(v[i].y);
  }
}

std::vector<float> MaskFaceMesh(const std::vector<float>& p, bool brow) {
  std::vector<float> mesh = InterpolateFaceLandmarks(std::vector<float>(p.begin(), p.begin() + 2 * kFacePoints));
  float forehead[14];
  ForeheadPoints(p.data(), brow, forehead);
  // The forehead goes in between the two interpolation steps, because it must take vertices
  // 245..251 and the second step works on the list that includes it.
  mesh.insert(mesh.end(), forehead, forehead + 14);
  return InterpolateFaceLandmarksPart2(mesh);
}

void EyeRegionTriangles(const std::vector<uint16_t>& ebo, std::vector<uint16_t>& out) {
  KeepTriangles(ebo, out, [](uint16_t i) { return i <= 116; });
}

void BrowTriangles(const std::vector<uint16_t>& ebo, std::vector<uint16_t>& out) {
  // Leaves out vertices 129..244 but keeps the forehead, which starts at 245.
  KeepTriangles(ebo, out, [](uint16_t i) { return i < 129 || i > 244; });
}

void ClampSecondCoordinates(std::vector<float>& uv) {
  for (size_t i = 1; i < uv.size(); i += 2) {
    const double v = uv[i];
    if (v <= 0.0161) uv[i] = 0.0161f;
    else if (v >= 0.9758) uv[i] = 0.9758f;
  }
}

const std::vector<float>& BuiltInEyeTable() {
  static const auto& table = *new std::vector<float>([] {
    std::vector<float> t = {0.642684f, 0.593277f, 0.637290f, 0.551322f, 0.628013f, 0.509290f, 0.616113f, 0.468240f};
    // The rows between spread over the eye template; six forehead rows reach past its edge.
    for (int i = 4; i < kMaskMeshVertices - 1; ++i) {
      const double fx = std::fmod(i * 0.6180339887, 1.0), fy = std::fmod(i * 0.3819660113, 1.0);
      double y = 0.165 + 0.78 * fy;
      // These six rows get 1.01 to 1.26, and the clamp below brings all of them to 0.9758.
      if (i >= 245 && i <= 250) y = 1.01 + 0.05 * (i - 245);
      t.push_back(float(0.161 + 0.68 * fx));
      t.push_back(float(y));
    }
    t.push_back(0.711374f);
    t.push_back(0.699691f);
    ClampSecondCoordinates(t);
    return t;
  }());
  return table;
}

const float* EyeArcTemplate() {
  static const float arc[14] = {65, 329, 96, 268, 159, 220, 265, 198, 360, 217, 439, 267, 473, 324};
  return arc;
}

const float* EyeTemplateAnchors() {
  static const std::array<float, 4> anchors = [] {
    constexpr float t[8][2] = {{0.236582f, 0.379839f}, {0.360231f, 0.376818f}, {0.350410f, 0.406923f},
                               {0.239236f, 0.402961f}, {0.808020f, 0.383167f}, {0.714035f, 0.379312f},
                               {0.719677f, 0.407266f}, {0.811457f, 0.408813f}};
    std::array<float, 4> a{};
    for (int i = 0; i < 4; ++i) {
      // Each anchor is the mean of four template points in pixels. Rows 4..7 form the first
      // anchor, at x of about 412, and rows 0..3 the second, at about 160; EyeMeshV2 must pair its
      // face centres e1 and e2 in that same order.
      a[0] += t[4 + i][0] * 0.25f * kEyeTemplateWidth;
      a[1] += t[4 + i][1] * 0.25f * kEyeTemplateHeight;
      a[2] += t[i][0] * 0.25f * kEyeTemplateWidth;
      a[3] += t[i][1] * 0.25f * kEyeTemplateHeight;
    }
    return a;
  }();
  return anchors.data();
}

bool EyeMeshV2(const std::vector<float>& landmarks, float width, float height, const float arc[14],
               const float anchors[4], const std::vector<float>& extra, std::vector<float>& out) {
  if (!(width > 0.f) || !(height > 0.f) || landmarks.size() < 2 * size_t(kEyeV2Points)) return false;
  static const std::array<std::pair<int, float>, 29> kExtend = [] {
    std::array<std::pair<int, float>, 29> e{};
    // Points 4..10 occur twice, here at 1.1 and again further down at 1.5 to 1.7, giving two rings
    // outside the landmarks. Entries 73..79 are the arc points, so the arc has to be in out before
    // this table is used.
    for (int k = 0; k < 13; ++k) e[k] = {k, 1.1f};
    e[13] = {13, 1.3f};
    e[14] = {14, 1.3f};
    const int idx[14] = {73, 74, 75, 76, 77, 78, 79, 4, 5, 6, 7, 8, 9, 10};
    const float scale[14] = {1.6f, 1.5f, 1.4f, 1.3f, 1.4f, 1.5f, 1.6f, 1.5f, 1.6f, 1.7f, 1.7f, 1.7f, 1.6f, 1.5f};
    for (int k = 0; k < 14; ++k) e[15 + k] = {idx[k], scale[k]};
    return e;
  }();
  out.assign(landmarks.begin(), landmarks.begin() + 2 * kEyeV2Points);
  float e1[2] = {0.f, 0.f}, e2[2] = {0.f, 0.f};
  for (int k : {22, 23, 25, 26})
    for (int c = 0; c < 2; ++c) e1[c] += landmarks[2 * k + c] * 0.25f;
  for (int k : {16, 17, 19, 20})
    for (int c = 0; c < 2; ++c) e2[c] += landmarks[2 * k + c] * 0.25f;
  float placed[14];
  // On failure out already holds landmarks in pixels, so the caller must not use it after false.
  if (CalcPosFromUV2(placed, arc, 7, nullptr, 0, nullptr, anchors, anchors + 2, e1, e2, 0, 0, 0.f, 0.f, 0.f) != 0)
    return false;
  out.insert(out.end(), placed, placed + 14);
  float cx = 0.f, cy = 0.f;
  for (int k : {29, 33, 37, 41}) {
    cx += out[2 * k] * 0.25f;
    cy += out[2 * k + 1] * 0.25f;
  }
  for (const auto& [idx, s] : kExtend) {
    // The coordinates are copied first because push_back may move the storage of out. With a
    // centre of 100, x = 200 and scale 1.5 the new point is at 250.
    const float x = out[2 * idx], y = out[2 * idx + 1];
    out.push_back(cx + (x - cx) * s);
    out.push_back(cy + (y - cy) * s);
  }
  // Division waits until here because the placement and scaling above work in pixels. The extra
  // landmarks are divided as they are appended, after this loop, so that no point is divided
  // twice.
  for (size_t i = 0; i < out.size(); i += 2) {
    out[i] /= width;
    out[i + 1] /= height;
  }
  for (size_t i = 0; i + 1 < extra.size(); i += 2) {
    out.push_back(extra[i] / width);
    out.push_back(extra[i + 1] / height);
  }
  return true;
}

}  // namespace kelo::beautywarp

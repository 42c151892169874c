// The eye and brow phases of the second-generation pipeline: the eye mesh of both eyes closed by
// the face outline, the eye shadow, the lower and upper lashes reshaped to the eye's opening, and
// the brow mesh and layer.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "core/gl/gl_script_technique.h"
#include "utils/kept_key.h"
#include "modules/makeup/makeup.h"
#include "modules/makeup/makeup_pass_gl.h"
#include "modules/makeup/makeup_pipeline2.h"
#include "modules/makeup/makeup_point_math.h"
#include "modules/makeup/makeup_points.h"
#include "utils/log.h"

using namespace kelo::makeup;

namespace {

constexpr const char* kWho = "MakeupPipeline2_Native";
// A fold of 0.5 puts a tip on the lid line and 1 on its full mirror. At the cap of 0.8 a tip 10
// above the line ends 6 below it.
constexpr float kFoldCap = 0.8f;
constexpr int kSecondEye = 42;  // the second mesh eye's first vertex
constexpr int kBrowAnchorA = 12, kBrowAnchorB = 6;
constexpr int kFirstBrowOffset = 0, kSecondBrowOffset = 13;
constexpr float kNarrowSpread = 1.2f, kWideSpread = 1.5f;
// Pass names, which key each layer's buffers.
const std::string &kEye = kelo::KeptText("eye_makeup"), &kEyeNew = kelo::KeptText("eye_makeup_new"),
                  &kLower = kelo::KeptText("eye_makeup_down"), &kLowerNew = kelo::KeptText("eye_makeup_down_new"),
                  &kUpper = kelo::KeptText("eye_makeup_up"), &kUpperNew = kelo::KeptText("eye_makeup_up_new"),
                  &kBrow = kelo::KeptText("brow_makeup"), &kBrowNew = kelo::KeptText("brow_makeup_new");

// The 3 is the number of position values a vertex: x, y and the side mark. It has to agree with
// the marks flag given to BuildSideMesh and the stride given to FoldLashes.
constexpr LayerForm kLeftRight = {"MakeupFilterPassKELO_NativeWithLeftAndRight",
                                  "MakeupFilterPassKELO_NativeWithLeftAndRight", 3, false, false};
constexpr LayerForm kEyelash = {"MakeupFilterPassKELO_Native", "MakeupFilterPassKELO_NativeEyelash", 2, true, false};
constexpr LayerForm kLeftRightEyelash = {"MakeupFilterPassKELO_NativeWithLeftAndRightEyelash",
                                         "MakeupFilterPassKELO_NativeWithLeftAndRightEyelash", 3, true, false};

// Upper-lash tips and the lid points they fold about, first mesh eye; the second adds 42.
constexpr int kTips[10] = {17, 18, 19, 20, 21, 22, 23, 24, 25, 26};
// Runs parallel to kTips; lid point 5 stands twice, so tips 22 and 23 fold about the same point.
constexpr int kLids[10] = {0, 1, 2, 3, 4, 5, 5, 6, 7, 8};
// Lower-lash (moved, anchor) pairs of the first mesh eye.
constexpr int kLowerPairs[24] = {16, 0, 37, 15, 36, 14, 35, 13, 34, 13, 33, 12,
                                 32, 11, 31, 10, 30, 9,  29, 9,  28, 8,  27, 8};
// Vertices 0-16 and 27-37 of one eye. Points 38-41, which are joined to the outline, occur in
// neither lash table, so the lash draws leave the bridge out.
constexpr int kLowerLash[99] = {16, 0,  37, 37, 0,  15, 37, 15, 36, 36, 15, 14, 36, 14, 35, 35, 14, 13, 35, 13,
                                34, 34, 13, 33, 33, 13, 12, 33, 12, 32, 32, 12, 11, 32, 11, 31, 31, 11, 10, 31,
                                10, 30, 30, 10, 9,  30, 9,  29, 29, 9,  8,  29, 8,  28, 28, 8,  27, 0,  1,  15,
                                15, 1,  14, 14, 1,  2,  14, 2,  3,  14, 3,  13, 13, 3,  4,  13, 4,  12, 12, 4,
                                5,  12, 5,  11, 11, 5,  6,  11, 6,  10, 10, 6,  9,  9,  6,  7,  9,  7,  8};
constexpr int kUpperLash[57] = {16, 0,  17, 17, 0, 1,  17, 1, 18, 18, 1, 2,  18, 2, 19, 19, 2, 3,  19,
                                3,  20, 20, 3,  21, 21, 3, 4,  21, 4, 22, 22, 4, 5,  22, 5, 23, 23, 5,
                                24, 24, 5,  6,  24, 6,  25, 25, 6, 7,  25, 7, 26, 26, 7, 8,  26, 8, 27};

// Kept between runs for its capacity. The brow phase refills the vertices and indices of the eye
// phase, so the two must run one after the other.
struct Scratch {
  EyeLists eyes;
  std::vector<float> first, second, vertices, lashVertices;
  std::vector<int> indices, lower, upper;
  UniformMap uniforms;
};
Scratch& g_eye = *new Scratch();

// Both eyes' copy of a one-eye table.
void TwoEyes(const int* table, size_t count, std::vector<int>& out) {
  // Vertex 16 of the first eye becomes 58 in the second, and the 99 lower-lash indices become 198.
  out.assign(table, table + count);
  for (size_t i = 0; i < count; ++i) out.push_back(table[i] + kSecondEye);
}

bool On(float v) { return v > 0.5f; }

glm::vec2 Landmark(const std::vector<float>& l, size_t i) { return {l[2 * i], l[2 * i + 1]}; }

// Tips folded r of the way to their mirror across the lid line of slope m (or a vertical line).
void Fold(std::vector<float>& v, size_t stride, int base, float r, float m) {
  // Each tip is mirrored across the line of slope m through its own lid point, then moved the
  // fraction r towards that mirror. The lid points are not among the tips, so the order of the
  // loop does not matter.
  for (size_t p = 0; p < 10; ++p) {
    float& xb = v[size_t(kTips[p] + base) * stride];
    float& yb = v[size_t(kTips[p] + base) * stride + 1];
    const float xa = v[size_t(kLids[p] + base) * stride], ya = v[size_t(kLids[p] + base) * stride + 1];
    // Mirror across a vertical line through the lid point, kept when the slope is not finite.
    float xm = 2.0f * xa - xb, ym = yb;
    if (std::isfinite(m)) {
      // Height of the line at the tip's x minus the tip's y. With m = 0, lid y 0.4 and tip y 0.3
      // it is 0.1, so the mirror lies at 0.5 and r = 0.5 brings the tip to 0.4.
      const float d = (m * xb - yb) + (ya - m * xa);
      const double q = double(m) * double(m) + 1.0;
      const float md = 2.0f * m * d, dd = 2.0f * d;
      xm = float(double(xb) - double(md) / q);
      ym = float(double(yb) + double(dd) / q);
    }
    xb = xb + (xm - xb) * r;
    yb = yb + (ym - yb) * r;
  }
}

// to becomes a copy of from, in its own nodes and vector storage when the keys are the same.
void CopyUniforms(const UniformMap& from, UniformMap& to) {
  const auto sameKey = [](const auto& a, const auto& b) { return a.first == b.first; };
  // Compares sizes as well as keys, so the loop below can walk both maps in step without running
  // past the end.
  if (!std::equal(from.begin(), from.end(), to.begin(), to.end(), sameKey)) {
    to = from;
    return;
  }
  auto t = to.begin();
  for (const auto& [key, value] : from) {
    // Copied member by member, so a member added to uniform_native must be added here too, or it
    // keeps the value of the previous run.
    uniform_native& u = (t++)->second;
    u.texture = value.texture;
    u.values.assign(value.values.begin(), value.values.end());
    u.value = value.value;
  }
}

// The eye passes change the intensities between draws, so they work on a kept copy of the set.
void EyeDraws(Pipeline2Run& run, const UniformMap& given, bool lashes) {
  // Draws the eye mesh with makeup_intensity3 at zero, then the lashes with it restored and the
  // first two at zero, so that the parts are drawn apart with the same shaders. The caller's set
  // stays unchanged.
  MakeupData& d = run.d;
  UniformMap& uniforms = g_eye.uniforms;
  CopyUniforms(given, uniforms);
  const bool second = run.secondGeneration;
  const std::string& vs = second ? d.m_vertexShaderV3 : d.m_eyeVertexShader;
  const std::string& fs = second ? d.m_eyeFragmentShaderV2 : d.m_eyeFragmentShader;
  const float left = run.eyeScores[0], right = run.eyeScores[1];
  static const auto& kZero = *new uniform_native();
  // The reference stays valid through the later Entry calls, because a std::map does not move its
  // nodes when others are added.
  uniform_native& third = kelo::Entry(uniforms, "makeup_intensity3");
  const uniform_native saved = third;
  third = kZero;
  PassTimer timer("eye");
  NativeLayerPass(second ? kLeftRight : kBaseLayer, vs, fs, uniforms, g_eye.vertices, g_eye.indices,
                  second ? kEyeNew : kEye, left, right);
  if (!lashes) return;
  std::vector<float>& v = g_eye.lashVertices;
  // The fold works on a copy, since it changes positions in place and the mesh itself stays
  // unfolded.
  v = g_eye.vertices;
  FoldLashes(run.landmarks, run.w, run.h, d.m_useLandmarkIndexMap, second ? 3 : 2, v);
  third = saved;
  kelo::Entry(uniforms, "makeup_intensity2") = kZero;
  kelo::Entry(uniforms, "makeup_intensity1") = kZero;
  TwoEyes(kLowerLash, std::size(kLowerLash), g_eye.lower);
  TwoEyes(kUpperLash, std::size(kUpperLash), g_eye.upper);
  const LayerForm& form = second ? kLeftRightEyelash : kEyelash;
  NativeLayerPass(form, vs, fs, uniforms, v, g_eye.lower, second ? kLowerNew : kLower, left, right);
  NativeLayerPass(form, vs, fs, uniforms, v, g_eye.upper, second ? kUpperNew : kUpper, left, right);
}

}  // namespace

namespace kelo::makeup {

// Handles the upper lashes eye by eye and then the lower ones with one factor for both eyes. The
// two steps move different vertices (17-26 against 16 and 27-37) about lid points that neither
// moves, so they do not disturb each other.
void FoldLashes(const std::vector<float>& l, int width, int height, bool flip, size_t stride,
                std::vector<float>& v) {
  // Opening landmarks, then the corners in the order the lid axis runs.
  const struct {
    int open1, open2, from, to;
    // Under the flip table the landmarks of one eye belong to the mesh eye on the other side, so
    // the base vertices are exchanged.
    int base;
  } eyes[] = {{113, 105, 101, 109, flip ? kSecondEye : 0}, {129, 121, 117, 125, flip ? 0 : kSecondEye}};
  for (const auto& e : eyes) {
    const glm::vec2 c0 = Landmark(l, size_t(e.from)), c1 = Landmark(l, size_t(e.to));
    const float span = std::hypot(c0.x - c1.x, c0.y - c1.y);
    // Written as a negation so that a NaN span is skipped as well.
    if (!(span > 0.0f)) continue;  // coinciding corners give the eye no axis
    const glm::vec2 o1 = Landmark(l, size_t(e.open1)), o2 = Landmark(l, size_t(e.open2));
    // The opening is taken relative to the eye's width, so the size of the face in the frame
    // cancels out: 12 pixels over 40 gives rate_curve 0.3.
    const float r = std::min(rate_curve(std::hypot(o1.x - o2.x, o1.y - o2.y) / span), kFoldCap);
    // Corners above one another give an infinite slope, which Fold treats as a vertical lid; 0/0
    // cannot occur, as the span is above zero.
    Fold(v, stride, e.base, r, (c0.y - c1.y) / (c0.x - c1.x));
  }
  const float w = float(width), h = float(height);
  const auto norm = [&](size_t i) { return glm::vec2(l[2 * i] / w, l[2 * i + 1] / h); };
  const float f = LowerLashFactor(norm(7), norm(35), norm(43), norm(64));
  for (int base : {kSecondEye, 0})
    for (size_t p = 0; p < std::size(kLowerPairs); p += 2) {
      const size_t moved = size_t(kLowerPairs[p] + base) * stride, anchor = size_t(kLowerPairs[p + 1] + base) * stride;
      // The distance to the anchor is scaled by f: anchor 0.40, point 0.50 and f = 0.6 give 0.46.
      // Just x and y are touched, so a side mark in the third place survives.
      for (size_t c = 0; c < 2; ++c) v[moved + c] = v[anchor + c] + (v[moved + c] - v[anchor + c]) * f;
    }
}

// Places the eye points, closes them with the outline that RefreshOutline left in m_boundQuadUv,
// and draws. A failure in the points or the mesh ends the phase before any draw, and the run goes
// on to the brows.
void EyePhase(Pipeline2Run& run, const UniformMap& uniforms) {
  MakeupData& d = run.d;
  CMakeup& m = run.m;
  const bool secondTemplate = On(run.useEyeV2) || On(run.eyeMaskV);
  if (!BuildEyeLists(m, run.landmarks, secondTemplate, On(run.eyeMaskV) ? kWideSpread : kNarrowSpread, g_eye.eyes,
                     kWho))
    return;
  // A filled ring tells that the second template was really placed. Asking for it is not enough:
  // coordinates of the other template would not belong to these points.
  const bool placedSecond = secondTemplate && !g_eye.eyes.ring.empty();
  const std::vector<float>& uv = On(run.eyeMaskV) && placedSecond ? d.m_eyeUvStandard
                                 : placedSecond                   ? d.m_eyeUv2
                                                                  : d.m_eyeUv;
  if (!BuildSideMesh(g_eye.eyes.first, g_eye.eyes.second, d.m_boundQuadUv, run.w, run.h, run.secondGeneration, uv,
                     g_eye.vertices, kWho))
    return;
  const size_t n = PointCount(g_eye.eyes.first);
  // The tail points start right behind the two lists: with 42 points a side the base is 84.
  AppendBridge(d.m_eyeEbo, int(2 * n), g_eye.indices);
  // The lash tables name fixed vertices, so with another point count they would join the wrong
  // ones; the eye mesh is still drawn.
  const bool lashes = n == kEyeListPoints;
  if (!lashes) KLOGW(LOG_MODULE_KELO_MAKEUP, "{}: eye lists of {} points, the lashes need 42; no lashes", kWho, n);
  EyeDraws(run, uniforms, lashes);
}

// Places both brows from one template, meshes them with the outline like the eyes and draws them
// in a single pass.
void BrowPhase(Pipeline2Run& run, const UniformMap& uniforms) {
  MakeupData& d = run.d;
  CMakeup& m = run.m;
  bool second = On(run.useBrowV2) || On(run.browMaskV);
  if (second && (d.m_browUv2.empty() || d.m_browTemplatePoints2.empty())) {
    KLOGW(LOG_MODULE_KELO_MAKEUP, "{}: no second brow template; the first is used", kWho);
    // Cleared here so that the points, the placement coordinates and the drawing coordinates below
    // fall back together.
    second = false;
  }
  const std::vector<float>& templateUv = second ? d.m_browUv2 : d.m_browUv;
  const std::vector<float>& points = second ? d.m_browTemplatePoints2 : d.m_browTemplatePoints;
  const int flip = d.m_useLandmarkIndexMap ? 1 : 0;
  static const auto& kNoPairs = *new std::vector<int>();
  m.CalcPointsWithIndex(kBrowPointOrder, run.landmarks, kBrowAnchorA, kBrowAnchorB, templateUv, points, kNoPairs, 0, 1,
                        1.0f, kFirstBrowOffset, d.m_browImgWidth, d.m_browImgHeight, flip, g_eye.first);
  // The second brow differs from the first in the sign argument and the offset; the two lists stay
  // separate so that BuildSideMesh can mark their sides.
  m.CalcPointsWithIndex(kBrowPointOrder, run.landmarks, kBrowAnchorA, kBrowAnchorB, templateUv, points, kNoPairs, 0, -1,
                        1.0f, kSecondBrowOffset, d.m_browImgWidth, d.m_browImgHeight, flip, g_eye.second);
  if (g_eye.first.empty() || g_eye.second.empty()) {
    KLOGE(LOG_MODULE_KELO_MAKEUP, "{}: the brow points could not be placed; brow skipped", kWho);
    return;
  }
  // Placement used templateUv; drawing may use the standard set instead, which must have one pair
  // for each placed point or the mesh is refused.
  const std::vector<float>& uv = On(run.browMaskV) && second ? d.m_browUvStandard : second ? d.m_browUv2 : d.m_browUv;
  if (!BuildSideMesh(g_eye.first, g_eye.second, d.m_boundQuadUv, run.w, run.h, run.secondGeneration, uv, g_eye.vertices,
                     kWho))
    return;
  AppendBridge(d.m_browEbo, int(2 * PointCount(g_eye.first)), g_eye.indices);
  PassTimer timer("eye_brow");
  // The scores go with the second-generation form, whose vertices carry side marks; the base form
  // gets zeros.
  if (run.secondGeneration)
    NativeLayerPass(kLeftRight, d.m_vertexShaderV3, d.m_browFragmentShaderV2, uniforms, g_eye.vertices, g_eye.indices,
                    kBrowNew, run.browScores[0], run.browScores[1]);
  else
    NativeLayerPass(kBaseLayer, d.m_browVertexShader, d.m_browFragmentShader, uniforms, g_eye.vertices, g_eye.indices,
                    kBrow, 0, 0);
}

}  // namespace kelo::makeup

#include "utils/landmark_densify.h"

#include <cstddef>

namespace {

using Points = std::vector<float>;

float FX(const Points& p, int i) { return p[2 * static_cast<size_t>(i)]; }
float FY(const Points& p, int i) { return p[2 * static_cast<size_t>(i) + 1]; }
double X(const Points& p, int i) { return FX(p, i); }
double Y(const Points& p, int i) { return FY(p, i); }

void Push(Points& p, double x, double y) {
  p.push_back(static_cast<float>(x));
  p.push_back(static_cast<float>(y));
}

int Count(const Points& p) { return static_cast<int>(p.size() / 2); }

Points Start(const Points& in, int finalPoints) {
  Points out;
  out.reserve(2 * static_cast<size_t>(finalPoints));
  out = in;
  return out;
}

struct Pair {
  int i, j;
};

// Outer-ring source point and weight of each face-contour point.
struct Outer {
  int s;
  float w;
};
const Outer kFaceOuter[15] = {{14, 1.7f}, {88, 1.7f}, {13, 1.7f}, {64, 2.5f}, {39, 2.6f},
                              {39, 2.6f}, {39, 2.6f}, {39, 2.6f}, {39, 2.6f}, {39, 2.6f},
                              {39, 2.6f}, {64, 2.5f}, {1, 1.7f},  {0, 1.7f},  {0, 1.7f}};

// Start of the three recipes over 252 points: three midpoints, then seven blocks of four
// anchored on point 89 and the caller's points 245..251.
template <typename Block>
Points ExtendedFace(const Points& in, const float (&weights)[7], int finalPoints, Block block) {
  Points p = Start(in, finalPoints);
  addMidpointByIndex(p, 89, 245);
  addMidpointByIndex(p, 17, 246);
  addMidpointByIndex(p, 23, 249);
  for (int k = 0; k < 7; ++k) {
    const int t = 245 + k;
    const int o = Count(p);
    addOuterByIndex(p, 89, t, weights[k]);
    block(p, t, o);
  }
  return p;
}

void MidBlock(Points& p, int t, int o) {
  const int a = Count(p);
  addMidpointByIndex(p, t, o);
  addMidpointByIndex(p, a, t);
  addMidpointByIndex(p, a, o);
}

void IntensityBlock(Points& p, int t, int o) {
  const int a = Count(p);
  addpointByIndexAndIntensity(p, t, o, 0.7f);
  addpointByIndexAndIntensity(p, a, t, 0.3f);
  addpointByIndexAndIntensity(p, a, o, 0.7f);
}

void ContourMidpoints(Points& p) {
  for (int k = 1; k <= 14; ++k) addMidpointByIndex(p, k - 1, k);
}

const float kPart2Weights[7] = {2.5f, 2.2f, 2.2f, 2.3f, 2.2f, 2.2f, 2.3f};
const float kPart3Weights[7] = {1.35f, 1.6f, 1.7f, 1.8f, 1.6f, 1.7f, 1.8f};
const float kHairWeights[7] = {1.55f, 1.8f, 1.9f, 2.0f, 1.8f, 1.9f, 2.0f};

// One eye's 18 points: intensity blend at 0.5, the outer ring at 2.5, then 0.2 and 3.0.
struct EyeIndices {
  int centre;
  Pair blend[5];
  Pair corner;  // blended with 0.0, then with -0.8
  int outer[3];
};

void EyeBlock(Points& p, const EyeIndices& e) {
  for (int pass = 0; pass < 2; ++pass) {
    const float w = pass == 0 ? 0.5f : 0.2f;
    for (const Pair& b : e.blend) addpointByIndexAndIntensity(p, b.i, b.j, w);
    addpointByIndexAndIntensity(p, e.corner.i, e.corner.j, pass == 0 ? 0.0f : -0.8f);
    for (int o : e.outer) addOuterByIndex(p, e.centre, o, pass == 0 ? 2.5f : 3.0f);
  }
}

}  // namespace

void addMidpointByIndex(Points& p, int i, int j) {
  Push(p, 0.5 * X(p, j) + 0.5 * X(p, i), 0.5 * Y(p, j) + 0.5 * Y(p, i));
}

void addpointByIndexAndIntensity(Points& p, int i, int j, float w) {
  const double wj = 1.0 - static_cast<double>(w);
  const float xi = w * FX(p, i), yi = w * FY(p, i);
  Push(p, wj * X(p, j) + xi, wj * Y(p, j) + yi);
}

void addOuterByIndex(Points& p, int i, int j, float w) {
  const float a = 1.0f - w;
  const float x = a * FX(p, i) + w * FX(p, j);
  const float y = a * FY(p, i) + w * FY(p, j);
  Push(p, x, y);
}

void addCenterByIndex(Points& p, int a, int b, int c, int d) {
  Push(p, 0.5 * X(p, b) + 0.5 * X(p, a), 0.5 * Y(p, d) + 0.5 * Y(p, c));
}

void addTriByIndex(Points& p, int i, int j) {
  const float xi = FX(p, i), yi = FY(p, i);
  const float xj = FX(p, j), yj = FY(p, j);
  Push(p, (2.0f * xj) / 3.0f + xi / 3.0f, (2.0f * yj) / 3.0f + yi / 3.0f);
  Push(p, xj / 3.0f + (2.0f * xi) / 3.0f, yj / 3.0f + (2.0f * yi) / 3.0f);
}

void addTriByIndex2(Points& p, int i, int j) {
  const double xi = X(p, i), yi = Y(p, i), xj = X(p, j), yj = Y(p, j);
  Push(p, 0.15 * xj + 0.85 * xi, 0.15 * yj + 0.85 * yi);
  Push(p, 0.05 * xj + 0.95 * xi, 0.05 * yj + 0.95 * yi);
}

Points InterpolateFaceLandmarks(const Points& in) {
  static const Pair kMids[] = {{18, 24},  {43, 35},  {42, 36},  {1, 27},   {92, 36},  {93, 36},  {92, 93},
                               {31, 13},  {96, 42},  {97, 42},  {96, 97},  {76, 37},  {100, 76}, {100, 37},
                               {87, 41},  {103, 87}, {103, 41}, {38, 47},  {39, 49},  {40, 51},  {77, 106},
                               {109, 77}, {109, 106}, {86, 108}, {112, 108}, {112, 86}};
  static const Pair kTris[] = {{78, 46}, {57, 79}, {56, 80}, {55, 7}, {83, 54}, {84, 53}, {85, 52}};
  Points p = Start(in, 245);
  ContourMidpoints(p);
  for (const Pair& m : kMids) addMidpointByIndex(p, m.i, m.j);
  for (const Pair& t : kTris) addTriByIndex(p, t.i, t.j);

  int prevOuter = -1;
  for (int c = 0; c < 15; ++c) {
    const int o = Count(p);
    addOuterByIndex(p, kFaceOuter[c].s, c, kFaceOuter[c].w);
    const int a = Count(p);
    addMidpointByIndex(p, o, c);
    if (c == 0) {
      addMidpointByIndex(p, a, 0);
      addMidpointByIndex(p, a, o);
    } else {
      const int contourMid = 75 + c - 1;
      addMidpointByIndex(p, a, c);
      addMidpointByIndex(p, o, a);
      const int e = Count(p);
      addMidpointByIndex(p, o, prevOuter);
      const int f = Count(p);
      addMidpointByIndex(p, e, contourMid);
      addMidpointByIndex(p, f, contourMid);
      addMidpointByIndex(p, f, e);
    }
    prevOuter = o;
  }
  return p;
}

Points InterpolateFaceLandmarksPart2(const Points& in) { return ExtendedFace(in, kPart2Weights, 283, MidBlock); }

Points InterpolateFaceLandmarksPart3(const Points& in) {
  return ExtendedFace(in, kPart3Weights, 283, IntensityBlock);
}

Points InterpolateFaceLandmarksPartHair(const Points& in, const Points& /*unused*/) {
  Points p = ExtendedFace(in, kPart3Weights, 290, IntensityBlock);
  for (int k = 0; k < 7; ++k) addOuterByIndex(p, 89, 245 + k, kHairWeights[k]);
  return p;
}

Points InterpolateMouthLandmarks(const Points& in) {
  static const Pair kBlends[] = {{38, 47}, {39, 49}, {40, 51}};
  static const Pair kTris[] = {{78, 46}, {79, 57}, {80, 56}, {7, 55}, {83, 54}, {84, 53}, {85, 52}};
  Points p = Start(in, 106);
  ContourMidpoints(p);
  for (const Pair& b : kBlends) addpointByIndexAndIntensity(p, b.i, b.j, 0.9f);
  for (const Pair& t : kTris) addTriByIndex2(p, t.i, t.j);
  return p;
}

Points InterpolateEyeLandmarks(const Points& in) {
  static const EyeIndices kFirst = {75, {{31, 14}, {31, 15}, {72, 20}, {32, 19}, {69, 18}}, {33, 43}, {71, 34, 70}};
  static const EyeIndices kSecond = {76, {{27, 0}, {27, 21}, {65, 26}, {28, 25}, {68, 24}}, {29, 35}, {66, 30, 67}};
  Points p = Start(in, 113);
  addCenterByIndex(p, 31, 33, 32, 34);
  addCenterByIndex(p, 29, 27, 28, 30);
  EyeBlock(p, kFirst);
  EyeBlock(p, kSecond);
  return p;
}

Points getBoundingRect(Points /*points*/) { return {0.0f, 0.0f, 1.0f, 1.0f}; }

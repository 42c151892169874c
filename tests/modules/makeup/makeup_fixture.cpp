/*
 * Builds repeatable inputs for makeup tests and turns the resulting state into text that can be
 * compared. Face lays out a synthetic face on a unit square, scales it to the frame and applies a
 * pose. MeshArgs fills one set of mesh tables and shader labels, and its two generation methods
 * hand them to a CMakeup, whose data Fingerprint then writes out field by field. The point order
 * in UnitFace and the blocks exchanged in SwapPermutation describe the same layout, so a change to
 * one needs the same change in the other.
 */
#include "makeup_fixture.h"

#include <cmath>
#include <sstream>
#include <utility>

namespace kelo::test {
namespace {

constexpr float kPi = 3.14159265f;

struct P {
  float x, y;
};

// n points on an ellipse around (cx, cy), starting at angle a0 and running over the given span.
void Ellipse(std::vector<P>& out, int n, float cx, float cy, float rx, float ry, float a0, float span) {
  for (int i = 0; i < n; ++i) {
    // Dividing by n leaves the end angle out, so a full turn does not repeat its first point. Arc
    // divides by n - 1 to reach both ends and therefore needs at least two points.
    const float a = a0 + span * float(i) / float(n);
    out.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
  }
}

// An arc of n points from angle a0 to a1, both ends included.
void Arc(std::vector<P>& out, int n, float cx, float cy, float rx, float ry, float a0, float a1) {
  for (int i = 0; i < n; ++i) {
    const float a = a0 + (a1 - a0) * float(i) / float(n - 1);
    out.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
  }
}

// The face on a unit square (y down), centred at (0.5, 0.5).
std::vector<P> UnitFace(int count) {
  // A point's index is its position in this list, so the order and size of each call below fix the
  // layout; adding a point early shifts all later ones.
  std::vector<P> p;
  Arc(p, 15, 0.5f, 0.45f, 0.36f, 0.42f, kPi, 0.0f);  // jaw: left, under the chin, right (y down)
  // Inner points 15..72: the eye regions (16-20 left, 22-26 right), the nose and mouth ring
  // (29, 33, 37, 41 around the centre), the rest on a loose grid.
  Ellipse(p, 7, 0.34f, 0.42f, 0.08f, 0.035f, 0.0f, 2 * kPi);   // 15..21, left eye region
  // The right eye's centre and radii differ from the left's, so the face is not symmetric and
  // exchanging the sides changes the coordinates.
  Ellipse(p, 7, 0.66f, 0.40f, 0.065f, 0.03f, 0.0f, 2 * kPi);   // 22..28, right eye region
  Ellipse(p, 16, 0.5f, 0.6f, 0.12f, 0.1f, 0.3f, 2 * kPi);      // 29..44
  // 45 points exist at this stage, so this adds 28 in seven columns and four rows, with x from
  // 0.25 to 0.75 and y from 0.25 to 0.4.
  for (int i = 0; p.size() < 73; ++i) p.push_back({0.25f + 0.5f * float(i % 7) / 6.0f, 0.25f + 0.05f * float(i / 7)});
  p.push_back({0.34f, 0.42f});  // 73: left eye centre
  p.push_back({0.66f, 0.40f});  // 74: right eye centre
  // Each eye contour starts at its outer end: the left at angle pi, x = 0.265, and the right at
  // angle 0, x = 0.72.
  Ellipse(p, 22, 0.34f, 0.42f, 0.075f, 0.03f, kPi, 2 * kPi);   // 75..96
  Ellipse(p, 22, 0.66f, 0.40f, 0.06f, 0.025f, 0.0f, 2 * kPi);  // 97..118
  // Angles between pi and 2 pi have a negative sine, which is upward with y down; the middle of
  // this arc is at y = 0.32, above its centre.
  Arc(p, 13, 0.34f, 0.36f, 0.1f, 0.04f, kPi * 1.1f, kPi * 1.9f);  // 119..131
  Arc(p, 13, 0.66f, 0.34f, 0.09f, 0.035f, kPi * 1.1f, kPi * 1.9f);  // 132..144
  // Points from 145 on fill up to count around the mouth. The angle repeats every 37 points and
  // the radius every 11, so no pair recurs within 407 points.
  for (int i = 0; int(p.size()) < count; ++i) {
    const float a = 2 * kPi * float(i) / 37.0f, r = 0.05f + 0.004f * float(i % 11);
    p.push_back({0.5f + r * std::cos(a), 0.62f + 0.6f * r * std::sin(a)});
  }
  // A count below 145 cuts the list here: 75 keeps everything up to the two eye centres.
  p.resize(size_t(count));
  return p;
}

}  // namespace

std::vector<float> Face(Pose pose, int count, float width, float height) {
  std::vector<float> out;
  const float turn = 20.0f * kPi / 180.0f, c = std::cos(turn), s = std::sin(turn);
  for (const P& u : UnitFace(count)) {
    float x = u.x * width, y = u.y * height;
    const float dx = x - width / 2, dy = y - height / 2;
    switch (pose) {
      case Pose::kFrontal: break;
      case Pose::kTurned:
        // The turn is 20 degrees about the frame's middle with a scale of 0.8. It works on pixels,
        // after the scaling to width and height, so a frame that is not square does not skew the
        // face.
        x = width / 2 + 0.8f * (c * dx - s * dy);
        y = height / 2 + 0.8f * (s * dx + c * dy);
        break;
      // Only positions are mirrored and indices stay: point 73 moves from 0.34 to 0.66 of the
      // width.
      case Pose::kMirrored: x = width - x; break;
      // Every point falls on the frame's middle, so all triangles and distances are zero.
      case Pose::kDegenerate: x = width / 2, y = height / 2; break;
    }
    out.push_back(x);
    out.push_back(y);
  }
  return out;
}

std::vector<int> IdentityMap(int count) {
  std::vector<int> map(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) map[size_t(i)] = i;
  return map;
}

// Each entry names the point's counterpart on the other side, such as 0 and 14 or 15 and 22, and
// applying the map twice gives the identity. The last block reaches index 144, so count must be at
// least 145.
std::vector<int> SwapPermutation(int count) {
  std::vector<int> map = IdentityMap(count);
  const auto swapBlocks = [&](int a, int b, int n) {
    for (int i = 0; i < n; ++i) std::swap(map[size_t(a + i)], map[size_t(b + i)]);
  };
  // Stops before 7, the chin, which is its own counterpart; running on to 14 would undo the swaps.
  for (int i = 0; i < 7; ++i) std::swap(map[size_t(i)], map[size_t(14 - i)]);
  swapBlocks(15, 22, 7);
  swapBlocks(73, 74, 1);
  swapBlocks(75, 97, 22);
  swapBlocks(119, 132, 13);
  return map;
}

MeshArgs::MeshArgs() {
  quadVertices = {0, 0, 0, 1, 1, 1, 1, 0};
  quadIndices = {0, 1, 2, 0, 2, 3};
  landmarkIndexMap = SwapPermutation();
  for (int i = 0; i < 80; ++i) faceIndex.push_back(i);
  for (int i = 0; i < 80; ++i) {  // 80 points: 75 landmark coordinates, then five template points
    faceUv.push_back(0.1f + 0.01f * float(i));
    faceUv.push_back(0.9f - 0.01f * float(i));
  }
  // Both tables hold 99 points, two floats each: the 80 above plus 5 and 14 more.
  faceUv2.assign(2 * (80 + 5 + 14), 0.5f);
  faceUvExtraStandard.assign(2 * 99, 0.25f);
  faceEbo = {0, 1, 2, 2, 3, 4};
  for (int i = 0; i < 2 * 49 + 10; ++i) {  // one eye of 49 points and five midpoints, then the other eye
    eyeUv.push_back(float(i % 49) / 49.0f);
    eyeUv.push_back(float(i % 13) / 13.0f);
  }
  // The variants are derived from the finished eyeUv, so they match its length but differ in
  // value, and a table passed in the wrong place shows up in the fingerprint.
  for (float v : eyeUv) eyeUv2.push_back(1.0f - v);
  for (float v : eyeUv) eyeUvStandard.push_back(0.5f * v);
  eyeEbo = {0, 1, 2, 49, 50, 51};
  eyeInterpolate = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  for (int i = 0; i < 17; ++i) {
    browUv.push_back(float(i) / 17.0f);
    browUv.push_back(0.5f + 0.02f * float(i));
  }
  for (float v : browUv) browUv2.push_back(v * 0.9f);
  for (float v : browUv) browUvStandard.push_back(v * 0.8f);
  browEbo = {0, 1, 2};
  browWarpEbo = {0, 1, 2, 2, 1, 3};
  // The remainder keeps each of the 88 entries a valid index into the 17 brow points.
  for (int i = 0; i < 88; ++i) browInterpolate.push_back(i % 17);
  // The generation methods pick these by position, so the order matters. The labels are all
  // different, which lets the fingerprint show which text reached which shader field.
  texts = {"v2",        "f_lip2",    "lip_new",  "f_face_color", "f_eye_color", "f_brow_color", "v_shader2",
           "v_shader3", "f_shader",  "v3",       "f_eye_color_v2", "f_brow_color_v2", "occu_shader"};
}

void MeshArgs::FirstGeneration(CMakeup& m) const {
  const auto& t = texts;
  // The arguments are positional and many share a type, so the compiler will not notice two
  // exchanged tables. This call leaves out the second and standard UV tables and alone passes
  // eyeRangeSelect; label 0 serves as several shader texts.
  m.MakeupDataInit_Native(quadVertices, quadIndices, useLandmarkIndexMap, landmarkIndexMap, faceIndex, faceImgWidth,
                          faceImgHeight, faceUv, faceUv2, faceEbo, eyeUv, eyeEbo, eyeImgWidth, eyeImgHeight,
                          eyeInterpolate, t[0], t[1], t[0], t[3], t[0], t[4], t[0], t[5], browUv, browEbo,
                          browImgWidth, browImgHeight, browWarpData, browWarpEbo, browInterpolate, t[6], t[7], t[8],
                          eyeRangeSelect);
}

void MeshArgs::SecondGeneration(CMakeup& m) const {
  const auto& t = texts;
  m.MakeupDataInit2_Native(quadVertices, quadIndices, useLandmarkIndexMap, landmarkIndexMap, faceIndex, faceImgWidth,
                           faceImgHeight, faceUv, faceUv2, faceUvExtraStandard, faceEbo, eyeUv, eyeUv2,
                           eyeUvStandard, eyeEbo, eyeImgWidth, eyeImgHeight, eyeInterpolate, t[0], t[1], t[2], t[0],
                           t[3], t[0], t[4], t[0], t[5], browUv, browUv2, browUvStandard, browEbo, browImgWidth,
                           browImgHeight, browWarpData, browWarpEbo, browInterpolate, t[6], t[7], t[8], t[9], t[10],
                           t[11], t[12]);
}

namespace {

template <class T>
void Put(std::ostringstream& os, const char* name, const std::vector<T>& v) {
  // The size is written before the values, so an empty table still leaves a trace. Floats print
  // with the stream's default six significant digits, and smaller differences do not show.
  os << name << '[' << v.size() << "]:";
  for (const T& x : v) os << x << ',';
  os << '\n';
}
void Put(std::ostringstream& os, const char* name, const std::string& s) { os << name << ':' << s << '\n'; }
template <class T>
void Put(std::ostringstream& os, const char* name, T v) {
  os << name << ':' << v << '\n';
}

}  // namespace

std::string Fingerprint(const CMakeup& m) {
  std::ostringstream os;
// The label is the field's own name, so a mismatch between two fingerprints points at the member.
#define KELO_PUT(field) Put(os, #field, m.Data().field)
  KELO_PUT(m_landmarkIndexMap);
  KELO_PUT(m_quadVertices);
  KELO_PUT(m_quadIndices);
  KELO_PUT(m_useLandmarkIndexMap);
  KELO_PUT(m_faceIndex);
  KELO_PUT(m_faceImgWidth);
  KELO_PUT(m_faceImgHeight);
  KELO_PUT(m_faceUv);
  KELO_PUT(m_faceUv2);
  KELO_PUT(m_faceUvExtraStandard);
  KELO_PUT(m_faceTemplatePoints);
  KELO_PUT(m_faceEbo);
  KELO_PUT(m_eyeTemplatePoints);
  KELO_PUT(m_eyeUv);
  KELO_PUT(m_eyeTemplatePoints2);
  KELO_PUT(m_eyeUv2);
  KELO_PUT(m_eyeUvStandard);
  KELO_PUT(m_eyeEbo);
  KELO_PUT(m_eyeImgWidth);
  KELO_PUT(m_eyeImgHeight);
  KELO_PUT(m_eyeInterpolate);
  KELO_PUT(m_lipVertexShader);
  KELO_PUT(m_lipFragmentShader);
  KELO_PUT(m_lipFragmentShaderNew);
  KELO_PUT(m_faceVertexShader);
  KELO_PUT(m_faceFragmentShader);
  KELO_PUT(m_eyeVertexShader);
  KELO_PUT(m_eyeFragmentShader);
  KELO_PUT(m_vertexShaderV3);
  KELO_PUT(m_eyeFragmentShaderV2);
  KELO_PUT(m_browVertexShader);
  KELO_PUT(m_browFragmentShader);
  KELO_PUT(m_browFragmentShaderV2);
  KELO_PUT(m_occlusionFragmentShader);
  KELO_PUT(m_browTemplatePoints);
  KELO_PUT(m_browUv);
  KELO_PUT(m_browTemplatePoints2);
  KELO_PUT(m_browUv2);
  KELO_PUT(m_browUvStandard);
  KELO_PUT(m_browEbo);
  KELO_PUT(m_browImgWidth);
  KELO_PUT(m_browImgHeight);
  // Only the JSON type is recorded, so different brow data of the same type gives the same text.
  Put(os, "m_browWarpData", m.Data().m_browWarpData.type_name());
  KELO_PUT(m_browOrigin);
  KELO_PUT(m_browWarpEbo);
  KELO_PUT(m_browInterpolate);
  KELO_PUT(m_browWarpVertexShader);
  KELO_PUT(m_browWarpVertexShader2);
  KELO_PUT(m_browWarpFragmentShader);
  // Taken from CMakeup::Lips() and not from m, so this entry does not depend on the object passed
  // in.
  Put(os, "lips.aabb", CMakeup::Lips().aabb);
  KELO_PUT(m_boundQuadUv);
  KELO_PUT(m_boundQuadPositions);
#undef KELO_PUT
  return os.str();
}

}  // namespace kelo::test

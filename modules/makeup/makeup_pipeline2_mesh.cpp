// The point lists and meshes of the second-generation makeup: the face template on the
// landmarks, the enlarged outline, the eye lists of both templates and the two-sided meshes that
// the outline closes.
#include <algorithm>
#include <vector>

#include "face_makeup/face_template_api.h"
#include "modules/makeup/makeup.h"
#include "modules/makeup/makeup_pipeline2.h"
#include "modules/makeup/makeup_point_math.h"
#include "modules/makeup/makeup_points.h"
#include "modules/vkai_wrapper/vkai_wrapper.h"
#include "utils/log.h"

namespace kelo::makeup {

// Entry i is (8 - i) mod 16, so entry 0 is 8 and entry 9 is 15: the closed contour walked
// backwards from point 8. The table is its own inverse.
const std::vector<int>& kEyeContourOrder = *new std::vector<int>{8, 7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9};
// The same reversal over 13 points, (6 - i) mod 13: entry 0 is 6 and entry 7 is 12.
const std::vector<int>& kBrowPointOrder = *new std::vector<int>{6, 5, 4, 3, 2, 1, 0, 12, 11, 10, 9, 8, 7};

namespace {

// 15 landmarks and 7 template points give the 22 outline points that the bridge offsets 8 to 29
// address.
constexpr size_t kOutlineLandmarks = 15, kOutlineTemplate = 7;
constexpr int kEyeAnchorA = 0, kEyeAnchorB = 8;
constexpr int kFirstEyeOffset = 26, kSecondEyeOffset = 42;
constexpr float kEyeScale = 1.1f;
constexpr size_t kRingFirst = 16;  // the ring's points in the placed list
constexpr size_t kSecondTemplateMin = 38;  // eye coordinates the ring positions reach

const auto& kRing =
    *new std::vector<int>{16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37};
// A reordering of kRing, to be read in step with kRingContourMirrored. Both pairs of tables tie a
// ring position to the same contour entry: position 27 goes with entry 8 at index 11 of the plain
// tables and at index 0 of the mirrored ones. Changing one table alone breaks that match.
const auto& kRingMirrored =
    *new std::vector<int>{27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 37, 36, 35, 34, 33, 32, 31, 30, 29, 28};
const auto& kRingContour =
    *new std::vector<int>{0, 0, 1, 2, 3, 4, 4, 5, 6, 7, 7, 8, 8, 9, 10, 11, 12, 13, 13, 14, 15, 15};
const auto& kRingContourMirrored =
    *new std::vector<int>{8, 7, 7, 6, 5, 4, 4, 3, 2, 1, 0, 0, 15, 15, 14, 13, 13, 12, 11, 10, 9, 8};

// Offsets from the first tail point: 0-3 the first side's tail, 4-7 the second's, 8-29 the outline.
constexpr int kBridge[96] = {8,  6, 9,  9,  6, 7,  9,  7, 10, 10, 7, 11, 11, 7, 12, 12, 7, 4,  12, 4,
                             13, 13, 4, 14, 14, 4, 0,  15, 14, 0,  15, 0, 16, 16, 0, 17, 17, 0, 3,  17,
                             3,  18, 18, 3, 19, 19, 3, 20, 20, 3,  2,  20, 2, 21, 21, 2, 22, 22, 2, 23,
                             23, 2, 24, 24, 2, 1,  24, 1, 25, 25, 1,  26, 26, 1, 5,  26, 5, 27, 27, 5,
                             6,  27, 6, 28, 28, 6, 29, 29, 6, 8,  5,  1,  4,  4, 1,  0};

bool Refuse(const char* who, const char* why) {
  KLOGE(LOG_MODULE_KELO_MAKEUP, "{}: {}", who, why);
  return false;
}

void AppendVertex(std::vector<float>& v, float x, float y, bool marks, float mark) {
  v.push_back(x);
  v.push_back(y);
  if (marks) v.push_back(mark);
}

}  // namespace

bool SkipLayer(const char* who, const char* layer, const char* why) {
  KLOGE(LOG_MODULE_KELO_MAKEUP, "{}: {} layer skipped: {}", who, layer, why);
  return false;
}

// The coordinates follow the positions as a second block of equal length, so the buffer splits in
// its middle. On refusal v is left as it was. uv must not be v itself, as inserting a vector's own
// range is undefined.
bool AppendLayerUv(const char* who, const char* layer, const std::vector<float>& uv, std::vector<float>& v) {
  if (uv.size() != v.size()) return SkipLayer(who, layer, "its texture coordinates are not one pair per position");
  v.insert(v.end(), uv.begin(), uv.end());
  return true;
}

// The range is checked on the mapped number, so a negative or too large map entry also ends as -1.
// With a map of {5, 3} and enough landmarks, n = 1 gives 3 and n = 2 gives -1.
long MappedLandmark(const CMakeup& m, const std::vector<float>& landmarks, long n) {
  MakeupData& d = m.Data();
  if (d.m_useLandmarkIndexMap)
    n = (n >= 0 && size_t(n) < d.m_landmarkIndexMap.size()) ? d.m_landmarkIndexMap[size_t(n)] : -1;
  return (n >= 0 && size_t(n) < PointCount(landmarks)) ? n : -1;
}

// Each anchor number serves twice: unmapped it picks a point of m_faceUv, and through
// MappedLandmark the matching image point. Anchors and template points go through the same
// PointsTransform, so they are still in one space when CalcPosFromUV places the template on the
// landmarks.
bool PlaceFaceTemplate(const CMakeup& m, const std::vector<float>& landmarks, FaceSetup& f, const char* who,
                       int anchorA, int anchorB) {
  MakeupData& d = m.Data();
  const long a = MappedLandmark(m, landmarks, anchorA), b = MappedLandmark(m, landmarks, anchorB);
  if (a < 0 || b < 0) return Refuse(who, "the face anchor landmarks are missing");
  // Negative anchors were already refused as missing landmarks, so the cast cannot wrap.
  if (PointCount(d.m_faceUv) <= size_t(std::max(anchorA, anchorB)))
    return Refuse(who, "the face template has no anchors");
  const float wt = float(d.m_faceImgWidth), ht = float(d.m_faceImgHeight);
  f.anchors.assign({d.m_faceUv[size_t(2 * anchorA)] * wt, d.m_faceUv[size_t(2 * anchorA + 1)] * ht,
                    d.m_faceUv[size_t(2 * anchorB)] * wt, d.m_faceUv[size_t(2 * anchorB + 1)] * ht});
  VkAIWrapper& ai = VkAIWrapper::Instance();
  f.anchorsOut.assign(4, 0.0f);
  ai.PointsTransform(f.anchors, d.m_faceImgWidth, d.m_faceImgHeight, f.anchorsOut);
  f.transformed.assign(d.m_faceTemplatePoints.size(), 0.0f);
  ai.PointsTransform(d.m_faceTemplatePoints, d.m_faceImgWidth, d.m_faceImgHeight, f.transformed);
  const size_t count = PointCount(f.transformed);
  f.templatePoints.assign(2 * count, 0.0f);
  const float imageA[2] = {landmarks[size_t(2 * a)], landmarks[size_t(2 * a + 1)]};
  const float imageB[2] = {landmarks[size_t(2 * b)], landmarks[size_t(2 * b + 1)]};
  // An empty template leaves out the solve and still succeeds with no points, so callers check the
  // count they need.
  if (count > 0 &&
      CalcPosFromUV(f.templatePoints.data(), f.transformed.data(), int(count), landmarks.data(),
                    d.m_useLandmarkIndexMap ? 1 : 0, d.m_landmarkIndexMap.data(), &f.anchorsOut[0], &f.anchorsOut[2],
                    imageA, imageB, m.Handed(-1, landmarks, d.m_useLandmarkIndexMap), wt, ht, 1.0f) != 0)
    return Refuse(who, "the face anchors coincide");
  return true;
}

// facePoints holds the indexed landmarks and then the placed template points, in pixels. The
// outline takes the first 15 of the one group and the first 7 of the other, as fractions of the
// frame. width and height divide unchecked, so the caller must pass positive values.
bool BuildFaceSetup(const CMakeup& m, const std::vector<float>& landmarks, int width, int height, FaceSetup& f,
                    const char* who) {
  MakeupData& d = m.Data();
  if (d.m_faceIndex.size() < kOutlineLandmarks) return Refuse(who, "the face index holds fewer than 15 landmarks");
  if (!PlaceFaceTemplate(m, landmarks, f, who)) return false;
  if (PointCount(f.templatePoints) < kOutlineTemplate) return Refuse(who, "the face template has fewer than 7 points");
  f.facePoints.clear();
  for (int n : d.m_faceIndex) {
    const long k = MappedLandmark(m, landmarks, n);
    if (k < 0) return Refuse(who, "a face index lies outside the landmarks");
    Append(f.facePoints, PointAt(landmarks, size_t(k)));
  }
  f.facePoints.insert(f.facePoints.end(), f.templatePoints.begin(), f.templatePoints.end());
  f.outline.clear();
  for (size_t i = 0; i < kOutlineLandmarks; ++i) {
    const Pt p = PointAt(f.facePoints, i);
    Append(f.outline, {p.x / float(width), p.y / float(height)});
  }
  for (size_t i = 0; i < kOutlineTemplate; ++i) {
    const Pt p = PointAt(f.templatePoints, i);
    Append(f.outline, {p.x / float(width), p.y / float(height)});
  }
  // Enlarging after the division gives the same shape as enlarging in pixels, since each axis is
  // scaled about its own centre.
  expandPoints(f.outline);
  return true;
}

// Places the points of both eyes and, with the second template, overwrites the ring positions by a
// second placement that takes spread; with the first template spread is not read. The second side
// can fail after the first list was changed, so the lists count only when true is returned.
bool BuildEyeLists(CMakeup& m, const std::vector<float>& landmarks, bool secondTemplate, float spread, EyeLists& e,
                   const char* who) {
  MakeupData& d = m.Data();
  // Fewer second-template coordinates than the ring positions reach fall back to the first.
  if (secondTemplate && (PointCount(d.m_eyeUv2) < kSecondTemplateMin || d.m_eyeTemplatePoints2.empty())) {
    KLOGW(LOG_MODULE_KELO_MAKEUP, "{}: the second eye template has {} points; the first is used", who,
          PointCount(d.m_eyeUv2));
    secondTemplate = false;
  }
  e.ring.clear();
  const int flip = d.m_useLandmarkIndexMap ? 1 : 0;
  const std::vector<int>& ring = flip ? kRingMirrored : kRing;
  const std::vector<int>& contour = flip ? kRingContourMirrored : kRingContour;
  const std::vector<float>& uv = secondTemplate ? d.m_eyeUv2 : d.m_eyeUv;
  const std::vector<float>& points = secondTemplate ? d.m_eyeTemplatePoints2 : d.m_eyeTemplatePoints;
  const int ew = d.m_eyeImgWidth, eh = d.m_eyeImgHeight;
  m.CalcPointsWithIndex(kEyeContourOrder, landmarks, kEyeAnchorA, kEyeAnchorB, uv, points, d.m_eyeInterpolate, 0, 1,
                        kEyeScale, kFirstEyeOffset, ew, eh, flip, e.first);
  m.CalcPointsWithIndex(kEyeContourOrder, landmarks, kEyeAnchorA, kEyeAnchorB, uv, points, d.m_eyeInterpolate, 0, -1,
                        kEyeScale, kSecondEyeOffset, ew, eh, flip, e.second);
  if (e.first.empty() || e.second.empty() || e.first.size() != e.second.size())
    return Refuse(who, "the eye points could not be placed");
  if (PointCount(e.first) < kMeshTailPoints) return Refuse(who, "the eye lists are shorter than their tails");
  if (!secondTemplate) return true;
  if (PointCount(e.first) < kSecondTemplateMin) return Refuse(who, "the eye lists do not reach the ring");
  // Stored in the order of the ring table, so entry j here belongs with ring[j] and contour[j].
  for (int p : ring) Append(e.ring, {d.m_eyeUv2[size_t(2 * p)] * float(ew), d.m_eyeUv2[size_t(2 * p + 1)] * float(eh)});
  const struct {
    std::vector<float>* list;
    int side, offset;
  } sides[] = {{&e.first, -1, kFirstEyeOffset}, {&e.second, 1, kSecondEyeOffset}};
  for (const auto& s : sides) {
    m.CalcPointsWithIndexNew(kEyeContourOrder, contour, landmarks, kEyeAnchorA, kEyeAnchorB, d.m_eyeUv2, e.ring, s.side,
                             0.0f, s.offset, ew, eh, flip, spread, e.placed);
    if (PointCount(e.placed) < kRingFirst + kRingPoints) return Refuse(who, "the eye ring could not be placed");
    for (size_t j = 0; j < kRingPoints; ++j) {
      // e.placed follows the table's order, the eye list the template's. In the mirrored case j =
      // 0 moves point 16 of e.placed to position 27 of the list.
      const size_t at = size_t(ring[j]);
      (*s.list)[2 * at] = e.placed[2 * (kRingFirst + j)];
      (*s.list)[2 * at + 1] = e.placed[2 * (kRingFirst + j) + 1];
    }
  }
  return true;
}

// The buffer holds the n points of each side, both tails once more, the outline, and then texture
// coordinates in the same sequence. The tails are repeated because a vertex has a single
// coordinate pair: the first copy keeps its own, the one for the bridge gets (0, 0). With n = 38
// and tails of 4, the repeated tails are vertices 76 to 83 and the outline 84 to 105.
bool BuildSideMesh(const std::vector<float>& first, const std::vector<float>& second,
                   const std::vector<float>& outline, int width, int height, bool marks, const std::vector<float>& uv,
                   std::vector<float>& v, const char* who) {
  const size_t n = PointCount(first);
  if (PointCount(second) != n || n < kMeshTailPoints || PointCount(outline) != kOutlinePoints)
    return Refuse(who, "the two sides or the outline do not make a mesh");
  if (uv.size() != 4 * n) return Refuse(who, "the texture coordinates are not one pair per side point; layer skipped");
  v.clear();
  const float w = float(width), h = float(height);
  const std::vector<float>* lists[2] = {&first, &second};
  for (int s = 0; s < 2; ++s)
    for (size_t i = 0; i < n; ++i) {
      const Pt p = PointAt(*lists[s], i);
      AppendVertex(v, p.x / w, p.y / h, marks, s == 0 ? -1.0f : 1.0f);
    }
  for (int s = 0; s < 2; ++s)
    for (size_t i = n - kMeshTailPoints; i < n; ++i) {
      const Pt p = PointAt(*lists[s], i);
      AppendVertex(v, p.x / w, p.y / h, marks, s == 0 ? -1.0f : 1.0f);
    }
  // The outline already comes as fractions of the frame, so it is not divided again.
  for (size_t i = 0; i < kOutlinePoints; ++i) AppendVertex(v, outline[2 * i], outline[2 * i + 1], marks, 0.0f);
  v.insert(v.end(), uv.begin(), uv.end());
  // One zero pair for each repeated tail point and outline point: 2 * (2 * 4 + 22) = 60 floats.
  v.resize(v.size() + 2 * (2 * kMeshTailPoints + kOutlinePoints), 0.0f);
  return true;
}

// indices is replaced, not extended, so it must not be the same vector as triangles. base has to
// be the vertex number of the first repeated tail point, 2n in the layout of BuildSideMesh: with
// base 76 the first bridge triangle 8, 6, 9 becomes 84, 82, 85.
void AppendBridge(const std::vector<int>& triangles, int base, std::vector<int>& indices) {
  indices.assign(triangles.begin(), triangles.end());
  for (int offset : kBridge) indices.push_back(base + offset);
}

}  // namespace kelo::makeup

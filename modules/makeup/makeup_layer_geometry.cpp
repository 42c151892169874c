// Eye and brow layer vertices from the face's landmarks: landmark points gathered from a block
// of the landmark array, template points carried onto the face by two anchor pairs.
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "face_makeup/face_template_api.h"
#include "modules/makeup/makeup.h"
#include "modules/makeup/makeup_points.h"
#include "modules/vkai_wrapper/vkai_wrapper.h"
#include "utils/log.h"

using kelo::makeup::Apart;
using kelo::makeup::Append;
using kelo::makeup::FaceTurning;
using kelo::makeup::Length;
using kelo::makeup::PointAt;
using kelo::makeup::PointCount;
using kelo::makeup::Pt;
using kelo::makeup::Turning;

namespace {

// Turns landmarks and template points into the vertex list of an eye or brow layer. Gather copies
// the layer's landmarks to the front of the result, Anchors finds two of them in the template as
// well, and the template points are carried over by the shift, turn and scale between the two
// pairs. CalcPointsWithIndex does this in one batch and can add a centroid and midpoints;
// CalcPointsWithIndexNew goes point by point, each against its own reference. Both work in the
// shared lists of g_place, so they must not run at the same time.
constexpr int64_t kBlockBase = 75;  // the layers' landmark blocks lie after the first 75 landmarks
constexpr size_t kCentroidPoint = 44;

// Appends the layer's landmark points (entry + blockOffset + 75, through the map when set) and
// their sum; false, logged, for a number outside the map or the landmarks.
bool Gather(const char* who, const std::vector<int>& indices, const std::vector<float>& landmarks, int blockOffset,
            bool useMap, const std::vector<int>& map, std::vector<float>& out, double sum[2]) {
  const auto landmarkCount = int64_t(PointCount(landmarks));
  out.reserve(out.size() + 2 * indices.size());
  for (int entry : indices) {
    // Summed in 64 bits so that a large entry or offset cannot overflow before the range checks.
    // Entry 3 with blockOffset 10 gives landmark 88, or map[88] when the map is used.
    int64_t n = int64_t(entry) + blockOffset + kBlockBase;
    if (useMap) {
      if (n < 0 || n >= int64_t(map.size())) {
        KLOGE(LOG_MODULE_KELO_MAKEUP, "{}: landmark {} is outside the index map of {}", who, n, map.size());
        return false;
      }
      // The map's own value is not trusted as an index; it goes through the landmark check below
      // like an unmapped number.
      n = map[size_t(n)];
    }
    if (n < 0 || n >= landmarkCount) {
      KLOGE(LOG_MODULE_KELO_MAKEUP, "{}: landmark {} is outside the {} landmarks", who, n, landmarkCount);
      return false;
    }
    const Pt p = PointAt(landmarks, size_t(n));
    Append(out, p);
    // Summed in double, and over the gathered landmarks only, for the centroid CalcPointsWithIndex
    // may ask for.
    sum[0] += p.x;
    sum[1] += p.y;
  }
  return true;
}

struct LayerAnchors {
  std::vector<float> raw, templ;  // pA, pB in template pixels, before and after the orientation transform
  Pt qA, qB;                      // the gathered points, as read
};

// Working lists of the point placement, kept so that a warm call allocates nothing (render
// thread only).
struct PlacementScratch {
  LayerAnchors anchors;
  std::vector<float> transformed, placed, midpoints, reference, referenceRaw, frame;
};
// Allocated once and never deleted. A function that holds a reference into it must not call
// another one that refills the same list.
PlacementScratch& g_place = *new PlacementScratch();

// The two anchor pairs; false, logged, for an anchor outside the gathered points or anchorUVs.
bool Anchors(const char* who, const std::vector<float>& gathered, int anchorA, int anchorB,
             const std::vector<float>& anchorUVs, int width, int height, LayerAnchors& out) {
  // Anchors are positions in the gathered list, not landmark numbers, and the same position must
  // also exist in anchorUVs, because the pair links the two.
  for (int a : {anchorA, anchorB}) {
    if (a < 0 || size_t(a) >= PointCount(gathered) || size_t(a) >= PointCount(anchorUVs)) {
      KLOGE(LOG_MODULE_KELO_MAKEUP, "{}: anchor {} is outside the {} layer points or the {} coordinates", who, a,
            PointCount(gathered), PointCount(anchorUVs));
      return false;
    }
  }
  const Pt a = PointAt(anchorUVs, size_t(anchorA)), b = PointAt(anchorUVs, size_t(anchorB));
  const float w = float(width), h = float(height);
  // The coordinates are fractions of the template, so they are scaled to pixels before the
  // orientation transform, which is given the pixel size.
  out.raw.assign({a.x * w, a.y * h, b.x * w, b.y * h});
  out.templ.assign(4, 0.0f);
  VkAIWrapper::Instance().PointsTransform(out.raw, width, height, out.templ);
  out.qA = PointAt(gathered, size_t(anchorA));
  out.qB = PointAt(gathered, size_t(anchorB));
  return true;
}

// Measures the length of point - pointRef and its angle to the template axis, then sets off the
// same angle from the image axis, starting at imageRef. The length grows by the ratio of the two
// axes and by scale.
Pt PlaceWithAngle(Pt point, Pt pointRef, Pt axisFrom, Pt axisTo, Pt imageFrom, Pt imageTo, Pt imageRef, int side,
                  int invertSide, float scale) {
  const Pt a{point.x - pointRef.x, point.y - pointRef.y};
  const Pt b{axisTo.x - axisFrom.x, axisTo.y - axisFrom.y};
  const Pt c{imageTo.x - imageFrom.x, imageTo.y - imageFrom.y};
  // The test that follows asks for "not greater than zero", so a NaN length ends at the reference
  // as well and never reaches the divisions.
  const float la = Length(a.x, a.y), lb = Length(b.x, b.y), lc = Length(c.x, c.y);
  // No direction to carry over: the point stays on its reference.
  if (!(la > 0.0f) || !(lb > 0.0f) || !(lc > 0.0f)) return imageRef;
  const float cross = a.x * b.y - a.y * b.x;
  // Rounding can push the quotient slightly past 1, which would make the square root below NaN.
  const float cosine = std::clamp((a.x * b.x + a.y * b.y) / la / lb, -1.0f, 1.0f);
  float sine = std::sqrt(1.0f - cosine * cosine);
  const int e = invertSide == 0 ? side : -side;
  // A positive e keeps the point on its side of the axis, zero or a negative e mirrors it. With
  // reference (0,0), point (0,2), template axis (4,0), image axis (8,0) and scale 1, cross is -8
  // and r is 4: e = 1 gives (0,4), e = -1 gives (0,-4).
  if (e > 0 ? cross > 0.0f : cross < 0.0f) sine = -sine;
  const float r = la * (lc / lb) * scale;
  const Pt u{c.x / lc, c.y / lc};
  return {imageRef.x + r * (cosine * u.x - sine * u.y), imageRef.y + r * (sine * u.x + cosine * u.y)};
}

}  // namespace

// Sends the corner (0,0), (1,0), (0,1) through the chosen transform and measures how it turns
// afterwards; a changed sign means that the transform mirrors.
float CMakeup::TransformTurning(bool plainTransform) const {
  static const auto& kFrame = *new std::vector<float>{0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f};
  std::vector<float>& turned = g_place.frame;
  VkAIWrapper& ai = VkAIWrapper::Instance();
  if (plainTransform)
    ai.PointsTransform_zolvin(kFrame, 1, 1, turned);
  else
    ai.PointsTransform(kFrame, 1, 1, turned);
  return Turning(PointAt(turned, 0), PointAt(turned, 1), PointAt(turned, 2));
}

bool CMakeup::MirroredFace(const std::vector<float>& landmarks, bool useIndexMap) const {
  MakeupData& d = Data();
  const float face = FaceTurning(landmarks, useIndexMap ? &d.m_landmarkIndexMap : nullptr);
  // Opposite signs mean the face and the transformed frame turn in opposite directions. A face of
  // unknown handedness (0) is reported as not mirrored.
  return face != 0.0f && face * TransformTurning(false) < 0.0f;
}

// The list form of PlaceWithAngle. It gives an empty list if one of the points has fewer than two
// values, and the unnamed int has no effect.
std::vector<float> CalcPosWithAngle(const std::vector<float>& point, const std::vector<float>& pointRef,
                                    const std::vector<float>& axisFrom, const std::vector<float>& axisTo,
                                    const std::vector<float>& imageAxisFrom, const std::vector<float>& imageAxisTo,
                                    const std::vector<float>& imageRef, int, int side, int invertSide, float scale) {
  for (const std::vector<float>* v : {&point, &pointRef, &axisFrom, &axisTo, &imageAxisFrom, &imageAxisTo, &imageRef}) {
    if (v->size() < 2) {
      KLOGE(LOG_MODULE_KELO_MAKEUP, "CalcPosWithAngle: a point of {} values", v->size());
      return {};
    }
  }
  const Pt p = PlaceWithAngle(PointAt(point, 0), PointAt(pointRef, 0), PointAt(axisFrom, 0), PointAt(axisTo, 0),
                              PointAt(imageAxisFrom, 0), PointAt(imageAxisTo, 0), PointAt(imageRef, 0), side,
                              invertSide, scale);
  return {p.x, p.y};
}

std::vector<float> CMakeup::CalcPointsWithIndex(const std::vector<int>& indices, const std::vector<float>& landmarks,
                                                int anchorA, int anchorB, const std::vector<float>& anchorUVs,
                                                const std::vector<float>& templatePoints,
                                                const std::vector<int>& midpointPairs, int setCentroid, int side,
                                                float scale, int blockOffset, int width, int height, int useIndexMap) {
  std::vector<float> result;
  CalcPointsWithIndex(indices, landmarks, anchorA, anchorB, anchorUVs, templatePoints, midpointPairs, setCentroid,
                      side, scale, blockOffset, width, height, useIndexMap, result);
  return result;
}

// The result is built in a fixed order: gathered landmarks, placed template points, midpoints.
// Anchors and midpoint pairs are positions in that list, so changing the order would redirect
// them.
void CMakeup::CalcPointsWithIndex(const std::vector<int>& indices, const std::vector<float>& landmarks, int anchorA,
                                  int anchorB, const std::vector<float>& anchorUVs,
                                  const std::vector<float>& templatePoints, const std::vector<int>& midpointPairs,
                                  int setCentroid, int side, float scale, int blockOffset, int width, int height,
                                  int useIndexMap, std::vector<float>& result) {
  MakeupData& d = Data();
  constexpr const char* kWho = "CalcPointsWithIndex";
  result.clear();
  double sum[2] = {0.0, 0.0};
  LayerAnchors& anchors = g_place.anchors;
  // Gather has to come first, since Anchors looks its two points up in the list Gather has just
  // filled.
  if (!Gather(kWho, indices, landmarks, blockOffset, useIndexMap != 0, d.m_landmarkIndexMap, result, sum) ||
      !Anchors(kWho, result, anchorA, anchorB, anchorUVs, width, height, anchors)) {
    result.clear();
    return;
  }

  std::vector<float>& transformed = g_place.transformed;
  transformed.assign(templatePoints.size(), 0.0f);
  VkAIWrapper::Instance().PointsTransform(templatePoints, width, height, transformed);
  std::vector<float>& placed = g_place.placed;
  placed.assign(templatePoints.size(), 0.0f);  // an odd last value stays 0
  const float qA[2] = {anchors.qA.x, anchors.qA.y}, qB[2] = {anchors.qB.x, anchors.qB.y};
  // A non-zero return means no placement could be derived from the anchor pairs. The half-built
  // list is then dropped, so callers see either an empty layer or one with its template points.
  if (CalcPosFromUV(placed.data(), transformed.data(), int(PointCount(transformed)), landmarks.data(), useIndexMap,
                    d.m_landmarkIndexMap.data(), &anchors.templ[0], &anchors.templ[2], qA, qB,
                    Handed(side, landmarks, useIndexMap != 0), float(width), float(height), scale) != 0) {
    KLOGE(LOG_MODULE_KELO_MAKEUP, "{}: the anchors coincide; the layer is skipped", kWho);
    result.clear();
    return;
  }
  result.insert(result.end(), placed.begin(), placed.end());

  // Overwrites point 44 with the mean of the gathered landmarks. With 40 landmarks and 10 template
  // points that is the fifth template point. It happens before the midpoints, so a pair naming
  // point 44 uses the mean; with too few points the layer is kept without it.
  if (setCentroid != 0) {
    if (indices.empty() || PointCount(result) <= kCentroidPoint) {
      KLOGW(LOG_MODULE_KELO_MAKEUP, "{}: no centroid for {} landmarks in {} points", kWho, indices.size(),
            PointCount(result));
    } else {
      result[2 * kCentroidPoint] = float(sum[0] / double(indices.size()));
      result[2 * kCentroidPoint + 1] = float(sum[1] / double(indices.size()));
    }
  }

  if (!midpointPairs.empty()) {
    const size_t pairs = midpointPairs.size() / 2, points = PointCount(result);
    // The pairs are checked in full before any midpoint is computed, because the helper below gets
    // bare pointers and no point count. The limit is taken before the midpoints are added, so a
    // pair cannot name another midpoint.
    for (size_t k = 0; k < 2 * pairs; ++k) {
      if (midpointPairs[k] < 0 || size_t(midpointPairs[k]) >= points) {
        KLOGE(LOG_MODULE_KELO_MAKEUP, "{}: midpoint of point {}, outside the {} layer points", kWho,
              midpointPairs[k], points);
        result.clear();
        return;
      }
    }
    // Collected in a separate list, because growing result while reading from it could move its
    // storage.
    std::vector<float>& midpoints = g_place.midpoints;
    midpoints.assign(midpointPairs.size(), 0.0f);
    CalcInterpolatePoints(midpoints.data(), result.data(), midpointPairs.data(), int(pairs));
    result.insert(result.end(), midpoints.begin(), midpoints.end());
  }
}

// Takes copies of its lists and returns a new one; the overload below works by reference into a
// list the caller can reuse. The value of reservedScale is passed on but not used there.
std::vector<float> CMakeup::CalcPointsWithIndexNew(std::vector<int> indices, std::vector<int> referenceIndices,
                                                   std::vector<float> landmarks, int anchorA, int anchorB,
                                                   std::vector<float> anchorUVs, std::vector<float> templatePoints,
                                                   int side, float reservedScale, int blockOffset, int width,
                                                   int height, int useIndexMap, float scale) {
  std::vector<float> result;
  CalcPointsWithIndexNew(indices, referenceIndices, landmarks, anchorA, anchorB, anchorUVs, templatePoints, side,
                         reservedScale, blockOffset, width, height, useIndexMap, scale, result);
  return result;
}

void CMakeup::CalcPointsWithIndexNew(const std::vector<int>& indices, const std::vector<int>& referenceIndices,
                                     const std::vector<float>& landmarks, int anchorA, int anchorB,
                                     const std::vector<float>& anchorUVs, const std::vector<float>& templatePoints,
                                     int side, float, int blockOffset, int width, int height, int useIndexMap,
                                     float scale, std::vector<float>& result) {
  MakeupData& d = Data();
  constexpr const char* kWho = "CalcPointsWithIndexNew";
  result.clear();
  double sum[2] = {0.0, 0.0};
  if (!Gather(kWho, indices, landmarks, blockOffset, useIndexMap != 0, d.m_landmarkIndexMap, result, sum)) {
    result.clear();
    return;
  }
  // Without a template point there is nothing to place, so the gathered landmarks alone are a
  // valid result and the anchors are not even checked.
  if (templatePoints.size() < 2) return;

  LayerAnchors& anchors = g_place.anchors;
  if (!Anchors(kWho, result, anchorA, anchorB, anchorUVs, width, height, anchors)) {
    result.clear();
    return;
  }
  const Pt pA = PointAt(anchors.templ, 0), pB = PointAt(anchors.templ, 1);
  // Tested once here for the whole layer; otherwise PlaceWithAngle would drop the points onto
  // their references without an error.
  if (!Apart(pA, pB) || !Apart(anchors.qA, anchors.qB)) {
    KLOGE(LOG_MODULE_KELO_MAKEUP, "{}: the anchors coincide; the layer is skipped", kWho);
    result.clear();
    return;
  }
  const size_t count = PointCount(templatePoints);
  // Template point k is placed against referenceIndices[k], so the list must be at least as long;
  // extra entries are ignored.
  if (referenceIndices.size() < count) {
    KLOGE(LOG_MODULE_KELO_MAKEUP, "{}: {} reference points for {} template points", kWho, referenceIndices.size(),
          count);
    result.clear();
    return;
  }
  std::vector<float>& transformed = g_place.transformed;
  transformed.assign(templatePoints.size(), 0.0f);
  VkAIWrapper::Instance().PointsTransform(templatePoints, width, height, transformed);
  std::vector<float>& reference = g_place.reference;
  std::vector<float>& referenceRaw = g_place.referenceRaw;
  reference.assign(2, 0.0f);
  const float w = float(width), h = float(height);
  const int handed = Handed(side, landmarks, useIndexMap != 0);
  result.reserve(result.size() + 2 * count);
  // The template order matters, since a point may refer to one placed earlier in this loop.
  for (size_t k = 0; k < count; ++k) {
    const int m = referenceIndices[k];
    // The second limit grows with result: after 20 gathered landmarks the first template point may
    // refer to 0..19 and the next to 0..20. The number must also exist in anchorUVs, which
    // supplies the template side of the same reference.
    if (m < 0 || size_t(m) >= PointCount(anchorUVs) || size_t(m) >= PointCount(result)) {
      KLOGE(LOG_MODULE_KELO_MAKEUP, "{}: reference point {} of template point {} is not placed yet", kWho, m, k);
      result.clear();
      return;
    }
    const Pt uv = PointAt(anchorUVs, size_t(m));
    referenceRaw.assign({uv.x * w, uv.y * h});
    // The reference goes through the same transform as the template points, so that the difference
    // taken in PlaceWithAngle is between points of one space.
    VkAIWrapper::Instance().PointsTransform(referenceRaw, width, height, reference);
    // The template reference is matched with its already placed counterpart, result[m].
    // useIndexMap goes in as invertSide, so a non-zero value reverses the sign of handed.
    Append(result, PlaceWithAngle(PointAt(transformed, k), PointAt(reference, 0), pA, pB, anchors.qA, anchors.qB,
                                  PointAt(result, size_t(m)), handed, useIndexMap, scale));
  }
}

// Fixtures of the makeup renderer tests: generated faces (a left-right asymmetric 209- or
// 239-point face, frontal, turned, mirrored or collapsed to one point), the left-right landmark
// permutation, a complete set of mesh data for both set-up generations, and a fingerprint of the
// renderer's fields for "nothing changed" checks.
#pragma once

#include <string>
#include <vector>

#include "modules/makeup/makeup.h"

namespace kelo::test {

enum class Pose { kFrontal, kTurned, kMirrored, kDegenerate };

constexpr int kFirstGenPoints = 209;
constexpr int kSecondGenPoints = 239;

// count landmarks of one face in a width x height frame: jaw 0-14, inner points 15-72, eye
// centres 73 and 74, eye contours 75-96 and 97-118, brows 119-131 and 132-144, the rest spread
// over the face. The left eye is larger and lower than the right one. kTurned rotates the face by
// 20 degrees and scales it by 0.8 about the frame centre, kMirrored reflects it about the frame's
// vertical centre line (numbers unchanged), kDegenerate puts every point at the centre.
std::vector<float> Face(Pose pose, int count = kFirstGenPoints, float width = 256.0f, float height = 256.0f);

// Landmark number to its left-right partner for count landmarks (the identity where a point has
// no partner).
std::vector<int> SwapPermutation(int count = kFirstGenPoints);
std::vector<int> IdentityMap(int count = kFirstGenPoints);

// The arguments of one mesh-data set-up, filled with consistent values of the sizes the makeup
// controller passes; tests shorten or change single members.
struct MeshArgs {
  MeshArgs();
  std::vector<float> quadVertices;
  std::vector<int> quadIndices;
  int useLandmarkIndexMap = 0;
  std::vector<int> landmarkIndexMap, faceIndex;
  int faceImgWidth = 540, faceImgHeight = 960;
  std::vector<float> faceUv, faceUv2, faceUvExtraStandard;
  std::vector<int> faceEbo;
  std::vector<float> eyeUv, eyeUv2, eyeUvStandard;
  std::vector<int> eyeEbo;
  int eyeImgWidth = 300, eyeImgHeight = 200;
  std::vector<int> eyeInterpolate;
  std::vector<float> browUv, browUv2, browUvStandard;
  std::vector<int> browEbo;
  int browImgWidth = 200, browImgHeight = 100;
  DukValue browWarpData;
  std::vector<int> browWarpEbo, browInterpolate;
  // Shader texts, each distinct: "v2", "f_lip2", ... as their file names say.
  std::vector<std::string> texts;
  int eyeRangeSelect = 0;

  void FirstGeneration(CMakeup& makeup) const;
  void SecondGeneration(CMakeup& makeup) const;
};

// Every field the set-up can write, as text; equal fingerprints mean nothing changed.
std::string Fingerprint(const CMakeup& makeup);

}  // namespace kelo::test

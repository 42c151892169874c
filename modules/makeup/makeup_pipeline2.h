// What the second-generation makeup pipeline, its script form and the pupil layer share: the face
// template placed on the landmarks, the face outline, the two eye point lists, the two-sided mesh
// with its bridge to the outline, and the fixed tables they are built from.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

class CMakeup;
struct uniform_native;

namespace kelo::makeup {

constexpr size_t kLandmarkFloats2 = 478;  // 239 points
constexpr size_t kFaceIndexCount = 138;   // face point 138 is template point 0
constexpr size_t kOutlinePoints = 22;
constexpr size_t kMeshTailPoints = 4;     // the last points of each side joined to the outline
constexpr size_t kEyeListPoints = 42;     // the lash tables' vertex numbers hold for these
constexpr size_t kRingPoints = 22;

extern const std::vector<int>& kEyeContourOrder;
extern const std::vector<int>& kBrowPointOrder;

// The landmark number n through the item's flip table when it is on; -1 when either lies outside.
long MappedLandmark(const CMakeup& m, const std::vector<float>& landmarks, long n);

// The face template points placed on the landmarks (pixels), the face point list (the landmarks
// of the face index, then the template points) and the 22-point outline normalised and enlarged.
struct FaceSetup {
  std::vector<float> anchors, anchorsOut, transformed, templatePoints, facePoints, outline;
};
// The template points only, placed by the similarity of face coordinates anchorA and anchorB
// onto those landmarks; false, logged, when the face data or the landmarks cannot give them.
constexpr int kFace2AnchorA = 24, kFace2AnchorB = 37;
bool PlaceFaceTemplate(const CMakeup& m, const std::vector<float>& landmarks, FaceSetup& face, const char* who,
                       int anchorA = kFace2AnchorA, int anchorB = kFace2AnchorB);
// The template points, the face point list and the outline; false, logged, when refused (fewer
// than 15 face landmarks or 7 template points among them).
bool BuildFaceSetup(const CMakeup& m, const std::vector<float>& landmarks, int width, int height, FaceSetup& face,
                    const char* who);

// A layer left out: logged under who, false.
bool SkipLayer(const char* who, const char* layer, const char* why);
// uv appended to the layer's positions v when it holds one pair per position; else the layer is
// skipped (logged, false).
bool AppendLayerUv(const char* who, const char* layer, const std::vector<float>& uv, std::vector<float>& v);

// The two eye point lists (pixels) of the first or the second template, the second refined by
// the angle-aware ring placement with spread; false, logged, when the data does not place them.
struct EyeLists {
  std::vector<float> ring, placed, first, second;
};
bool BuildEyeLists(CMakeup& m, const std::vector<float>& landmarks, bool secondTemplate, float spread,
                   EyeLists& eyes, const char* who);

// A two-sided mesh: the first and second list (x / width, y / height, with side marks -1 and +1
// when marks), the last four points of each again, the outline (mark 0); then the texture
// coordinates uv and a (0, 0) pair for each tail and outline point. False, logged, when uv is not
// one pair per list point.
bool BuildSideMesh(const std::vector<float>& first, const std::vector<float>& second,
                   const std::vector<float>& outline, int width, int height, bool marks, const std::vector<float>& uv,
                   std::vector<float>& vertices, const char* who);
// triangles, then the 32 bridge triangles from base (the first tail point) to the outline.
void AppendBridge(const std::vector<int>& triangles, int base, std::vector<int>& indices);

using UniformMap = std::map<std::string, uniform_native>;

// One run of the native pipeline: its arguments and what the set-up built for the phases.
struct Pipeline2Run {
  CMakeup& m;
  MakeupData& d;  // the calling item's
  const std::vector<float>& landmarks;
  const std::vector<float>& landmarksOrigin;
  int w, h, wDd, hDd;
  float useBrowV2, useEyeV2, browMaskV, eyeMaskV;
  float eyeScores[2];   // left, right; exchanged under the flip table
  float browScores[2];
  bool copied = false;  // the pre-makeup copy is in "fbo_copy_pass"
  bool secondGeneration = false;
};

// The eye phase (meshes, shadow, lashes) and the brow phase (mesh, layer).
void EyePhase(Pipeline2Run& run, const UniformMap& eyeUniforms);
void BrowPhase(Pipeline2Run& run, const UniformMap& browUniforms);
// The mouth-occlusion mix, then the brow warp.
void OcclusionMix(Pipeline2Run& run);
void BrowWarp(Pipeline2Run& run, const std::string& lensKey, const std::string& anglesKey);

// The eye's lash step on the eye vertex array of stride values a vertex (3 or 2): upper-lash
// tips folded towards their mirror across the lid by the eye opening, lower lashes shortened by
// the face proportion. The arrays hold two eyes of 42 points; the caller has checked that.
void FoldLashes(const std::vector<float>& landmarks, int width, int height, bool flip, size_t stride,
                std::vector<float>& vertices);

// The brow warp's length and angle lists of the brow-warp data, checked with the interpolation
// pairs and the template; then both brows' source points followed by both brows' reshaped points,
// carried into the output orientation from a transformWidth x transformHeight image (not moved
// when transformWidth is 0). False, logged, when the warp cannot be built.
struct BrowWarpData {
  std::vector<float> lengths, angles, raw[2], moved[2], points;
};
bool BrowWarpLists(const CMakeup& m, const std::string& lensKey, const std::string& anglesKey, BrowWarpData& d,
                   const char* who);
bool BrowWarpPoints(const CMakeup& m, const std::vector<float>& browTemplate, const std::vector<float>& landmarks,
                    int transformWidth, int transformHeight, BrowWarpData& d, const char* who);

// The warp triangles of the brows whose score is above 0.5, in whole triangles: the first half
// of the list belongs to the first brow, the second half to the second.
void BrowWarpTriangles(const std::vector<int>& all, const float scores[2], std::vector<int>& out);

// The screen quad of the copy and mix passes and its shaders.
extern const std::vector<float>& kScreenQuad;
extern const std::vector<int>& kScreenQuadIndices;
extern const std::string& kQuadVertex;
extern const std::string& kCopyFragment;

}  // namespace kelo::makeup

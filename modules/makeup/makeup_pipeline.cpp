// The first-generation makeup pipeline: lips, face colour, eyes and brows laid on one face in that
// order, each from the face's landmarks and the item's mesh data, then the brow warp. A layer whose
// data does not fit the landmarks or its texture coordinates is skipped with a log line.
#include <map>
#include <string>
#include <vector>

#include "core/gl/gl_script_technique.h"
#include "face_makeup/face_template_api.h"
#include "modules/makeup/makeup.h"
#include "modules/makeup/makeup_pass_gl.h"
#include "modules/makeup/makeup_pipeline2.h"
#include "modules/makeup/makeup_points.h"
#include "modules/vkai_wrapper/vkai_wrapper.h"
#include "utils/kept_key.h"
#include "utils/log.h"

using namespace kelo::makeup;

namespace {

constexpr const char* kWho = "MakeupPipeline";
// Holds each of 0 to 21 once, and the second eye's offset in EyeVertices is 22 to match. Allocated
// with new and never freed, so no destructor runs at exit.
const auto& kEyeOrder =
    *new std::vector<int>{10, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
const auto& kBrowOrder = *new std::vector<int>{6, 5, 4, 3, 2, 1, 0, 7, 8, 9, 10, 11, 12};
constexpr int kFaceAnchorB = 14;
constexpr size_t kFaceMidpoints = 14;
constexpr size_t kBrowPoints = 13;
constexpr size_t kBrowExtraPoints = 4;  // placed from template points 13 to 16
constexpr size_t kBrowWarpPairs = 44;
constexpr size_t kBrowOriginPoints = 17;
constexpr size_t kBrowWarpLandmarks = 145;  // the brows end at landmark 144
// Thirteen landmarks per brow: 119 to 131 and 132 to 144, which gives the bound of 145 above.
constexpr int kFirstBrowStart = 119, kSecondBrowStart = 132;
const std::string &kLipName = kelo::KeptText("lip_makeup"), &kFaceName = kelo::KeptText("face_makeup"),
                  &kEyeName = kelo::KeptText("eye_makeup"), &kBrowName = kelo::KeptText("brow_makeup");

// Working storage shared by all calls and all CMakeup objects, so the vectors keep their capacity
// from frame to frame and calls must not overlap. FaceVertices collects its pixel points in first,
// and WarpVertices later overwrites both first and second.
struct Scratch {
  FaceSetup face;
  std::vector<float> vertices, transformed, first, second, lengths, angles;
};
Scratch& g_scratch = *new Scratch();

bool Skip(const char* layer, const char* why) { return SkipLayer(kWho, layer, why); }

// Positions of a layer, normalised, followed by its texture coordinates: one pair per position.
bool FinishLayer(const char* layer, const std::vector<float>& uv, std::vector<float>& v) {
  return AppendLayerUv(kWho, layer, uv, v);
}

// The lip points go in as given, with no division by the frame size, unlike the other layers; the
// caller has to supply them in the space the lip vertex shader expects.
bool LipVertices(const CMakeup& m, const std::vector<float>& lipPoints, std::vector<float>& v) {
  MakeupData& d = m.Data();
  v.assign(lipPoints.begin(), lipPoints.end());
  return FinishLayer("lip", d.m_quadVertices, v);
}

// Point order matters, because the texture coordinates are matched to points by position: mapped
// landmarks first, then the placed template points, then 14 midpoints. With 20 face indices and 10
// template points the layer has 44 points and needs 88 texture values.
bool FaceVertices(const CMakeup& m, const std::vector<float>& landmarks, int width, int height,
                  std::vector<float>& v) {
  MakeupData& d = m.Data();
  Scratch& s = g_scratch;
  std::vector<float>& pixels = s.first;
  pixels.clear();
  for (int n : d.m_faceIndex) {
    const long k = MappedLandmark(m, landmarks, n);
    if (k < 0) return Skip("face", "a face index lies outside the landmarks");
    Append(pixels, PointAt(landmarks, size_t(k)));
  }
  if (!PlaceFaceTemplate(m, landmarks, s.face, kWho, 0, kFaceAnchorB)) return Skip("face", "its template is not placed");
  pixels.insert(pixels.end(), s.face.templatePoints.begin(), s.face.templatePoints.end());
  if (PointCount(pixels) < kFaceMidpoints + 1) return Skip("face", "it has fewer than 15 points");
  // Each midpoint joins points i and i + 1, hence the need for 15 points. They are copied out by
  // value before Append grows the vector being read. Points (100, 40) and (120, 60) give (110,
  // 50).
  for (size_t i = 0; i < kFaceMidpoints; ++i) {
    const Pt p = PointAt(pixels, i), q = PointAt(pixels, i + 1);
    Append(pixels, {(p.x + q.x) * 0.5f, (p.y + q.y) * 0.5f});
  }
  v.clear();
  AppendNormalised(pixels, width, height, v);
  return FinishLayer("face", d.m_faceUv2, v);
}

// Both sides of the eye or brow layer through the layer geometry.
bool SidesVertices(CMakeup& m, const char* layer, const std::vector<int>& order, const std::vector<float>& landmarks,
                   int anchorA, int anchorB, const std::vector<float>& uv, const std::vector<float>& templatePoints,
                   const std::vector<int>& pairs, int centroid, float scale, int firstOffset, int secondOffset,
                   int templateWidth, int templateHeight, int width, int height, std::vector<float>& v) {
  MakeupData& d = m.Data();
  const int useMap = d.m_useLandmarkIndexMap ? 1 : 0;
  const std::vector<float> first =
      m.CalcPointsWithIndex(order, landmarks, anchorA, anchorB, uv, templatePoints, pairs, centroid, 1, scale,
                            firstOffset, templateWidth, templateHeight, useMap);
  const std::vector<float> second =
      m.CalcPointsWithIndex(order, landmarks, anchorA, anchorB, uv, templatePoints, pairs, centroid, -1, scale,
                            secondOffset, templateWidth, templateHeight, useMap);
  if (first.empty() || second.empty()) return Skip(layer, "its points could not be placed");
  v.clear();
  // The first side's points precede the second's, and one uv list covers both. With 30 points a
  // side there are 60 positions, so uv has to hold 120 values and v ends with 240.
  AppendNormalised(first, width, height, v);
  AppendNormalised(second, width, height, v);
  return FinishLayer(layer, uv, v);
}

bool EyeVertices(CMakeup& m, const std::vector<float>& landmarks, int width, int height, std::vector<float>& v) {
  MakeupData& d = m.Data();
  return SidesVertices(m, "eye", kEyeOrder, landmarks, 0, 11, d.m_eyeUv, d.m_eyeTemplatePoints, d.m_eyeInterpolate, 1,
                       1.1f, 0, 22, d.m_eyeImgWidth, d.m_eyeImgHeight, width, height, v);
}

// Offsets 44 and 57 follow on from the eyes' two runs of 22 and lie 13 apart, the length of
// kBrowOrder. The brow has no interpolation pairs, so an empty list is passed.
bool BrowVertices(CMakeup& m, const std::vector<float>& landmarks, int width, int height, std::vector<float>& v) {
  MakeupData& d = m.Data();
  static const auto& kNoPairs = *new std::vector<int>();
  return SidesVertices(m, "brow", kBrowOrder, landmarks, 12, 6, d.m_browUv, d.m_browTemplatePoints, kNoPairs, 0, 1.0f,
                       44, 57, d.m_browImgWidth, d.m_browImgHeight, width, height, v);
}

// The warp's points of both brows, before and after the warp; sizes follow the data.
bool WarpVertices(CMakeup& m, const std::vector<float>& landmarks, const std::vector<float>& lengths,
                  const std::vector<float>& angles, std::vector<float>& v) {
  MakeupData& d = m.Data();
  const size_t pairs = d.m_browInterpolate.size() / 2;
  // calcBrowData receives bare pointers with the counts 13 and 44, so the array sizes have to be
  // settled here before the calls. 44 pairs means 88 values in m_browInterpolate.
  if (d.m_browInterpolate.size() != 2 * kBrowWarpPairs) return Skip("brow warp", "it needs 44 interpolate pairs");
  if (lengths.size() < kBrowPoints || angles.size() < kBrowPoints)
    return Skip("brow warp", "its length or angle array has fewer than 13 values");
  if (PointCount(d.m_browOrigin) < kBrowOriginPoints) return Skip("brow warp", "its origin has fewer than 17 points");
  if (PointCount(landmarks) < kBrowWarpLandmarks) return Skip("brow warp", "the landmarks end before the brows");
  Scratch& s = g_scratch;
  s.transformed.resize(d.m_browOrigin.size());
  VkAIWrapper::Instance().PointsTransform(d.m_browOrigin, d.m_browImgWidth, d.m_browImgHeight, s.transformed);
  // 13 + 4 + 44 = 61 points, so half is 122 floats and each brow's buffer holds 244, one state of
  // its points in each half.
  const size_t points = kBrowPoints + kBrowExtraPoints + pairs, half = 2 * points;
  s.first.assign(2 * half, 0.0f);
  s.second.assign(2 * half, 0.0f);
  // The second brow is the first's mirror image; a mirrored face exchanges the two.
  const int mirrored = m.MirroredFace(landmarks, false) ? 1 : 0;
  // The two calls differ in the output, the start landmark and the mirror flag: an unmirrored face
  // passes 0 then 1, a mirrored one 1 then 0. A non-zero result means failure, and after a failed
  // first call the second is not made.
  if (calcBrowData(s.first.data(), int(kBrowPoints), s.transformed.data(), lengths.data(), angles.data(),
                   kBrowOrder.data(), kFirstBrowStart, landmarks.data(), mirrored, d.m_browInterpolate.data(),
                   int(pairs)) != 0 ||
      calcBrowData(s.second.data(), int(kBrowPoints), s.transformed.data(), lengths.data(), angles.data(),
                   kBrowOrder.data(), kSecondBrowStart, landmarks.data(), 1 - mirrored, d.m_browInterpolate.data(),
                   int(pairs)) != 0)
    return Skip("brow warp", "the brow points could not be built");
  v.clear();
  // Regrouped so that both brows' first halves come before both second halves: 244 floats, then
  // 244 more. In either block points 0 to 60 are the first brow and 61 to 121 the second, so one
  // index picks the same point in both states.
  v.insert(v.end(), s.first.begin(), s.first.begin() + long(half));
  v.insert(v.end(), s.second.begin(), s.second.begin() + long(half));
  v.insert(v.end(), s.first.begin() + long(half), s.first.end());
  v.insert(v.end(), s.second.begin() + long(half), s.second.end());
  return true;
}

bool WarpArrays(const CMakeup& m, const std::string& lengthKey, const std::string& angleKey) {
  MakeupData& d = m.Data();
  // Emptied before the test, so that a skipped call leaves no lengths or angles of an earlier one
  // behind. The sizes of the new arrays are checked in WarpVertices.
  g_scratch.lengths.clear();
  g_scratch.angles.clear();
  if (!d.m_browWarpData.is_object()) return Skip("brow warp", "the item gave no brow-warp data");
  g_scratch.lengths = d.m_browWarpData[lengthKey].asVector<float>();
  g_scratch.angles = d.m_browWarpData[angleKey].asVector<float>();
  return true;
}

bool SizesGiven(int width, int height) {
  if (width > 0 && height > 0) return true;
  KLOGE(LOG_MODULE_KELO_MAKEUP, "{}: frame size {}x{} is not a size; nothing drawn", kWho, width, height);
  return false;
}

}  // namespace

// An empty uniform map switches its layer off, and is tested first so that no geometry is built
// for it. Each layer is drawn before the next refills the shared vector v, so a fill and its draw
// have to stay together. A skipped layer does not stop those after it. The unnamed last argument
// is not used.
void CMakeup::MakeupPipeline_Native(std::vector<float> landmarks, int width, int height,
                                    std::map<std::string, uniform_native> lipUniforms, std::vector<float> lipPoints,
                                    std::map<std::string, uniform_native> faceUniforms,
                                    std::map<std::string, uniform_native> eyeUniforms,
                                    std::map<std::string, uniform_native> browUniforms, float browWarp,
                                    const std::string& browLengthKey, const std::string& browAngleKey,
                                    std::vector<float>) {
  MakeupData& d = Data();
  if (!SizesGiven(width, height)) return;
  std::vector<float>& v = g_scratch.vertices;
  if (!lipUniforms.empty() && LipVertices(*this, lipPoints, v))
    NativeLayerPass(kBaseLayer, d.m_lipVertexShader, d.m_lipFragmentShader, lipUniforms, v, d.m_quadIndices, kLipName,
                    0, 0);
  if (!faceUniforms.empty() && FaceVertices(*this, landmarks, width, height, v))
    NativeLayerPass(kBaseLayer, d.m_faceVertexShader, d.m_faceFragmentShader, faceUniforms, v, d.m_faceEbo, kFaceName,
                    0, 0);
  if (!eyeUniforms.empty() && EyeVertices(*this, landmarks, width, height, v))
    NativeLayerPass(kBaseLayer, d.m_eyeVertexShader, d.m_eyeFragmentShader, eyeUniforms, v, d.m_eyeEbo, kEyeName, 0, 0);
  if (!browUniforms.empty() && BrowVertices(*this, landmarks, width, height, v))
    NativeLayerPass(kBaseLayer, d.m_browVertexShader, d.m_browFragmentShader, browUniforms, v, d.m_browEbo, kBrowName,
                    0, 0);
  // browWarp acts as a switch, not a strength: above 0.5 turns the warp on, and the value goes no
  // further. WarpArrays has to run first, as it fills the two arrays that WarpVertices is given by
  // reference.
  if (browWarp > 0.5f && WarpArrays(*this, browLengthKey, browAngleKey) &&
      WarpVertices(*this, landmarks, g_scratch.lengths, g_scratch.angles, v)) {
    static const auto& kNoUniforms = *new std::map<std::string, uniform_native>();
    NativeWarp(width, height, d.m_browWarpVertexShader, d.m_browWarpFragmentShader, d.m_browWarpVertexShader2,
               d.m_browWarpFragmentShader, kNoUniforms, v, 0, d.m_browWarpEbo);
  }
}

// Here undefined switches a layer off, so an empty uniforms object still draws, where the native
// form's empty map does not.
void CMakeup::MakeupPipeline(std::vector<float> landmarks, int width, int height, DukValue lipUniforms,
                             DukValue lipPoints, DukValue faceUniforms, DukValue eyeUniforms, DukValue browUniforms,
                             float browWarp, const std::string& browLengthKey, const std::string& browAngleKey,
                             DukValue lipExtraPoints) {
  MakeupData& d = Data();
  if (!SizesGiven(width, height)) return;
  std::vector<float>& v = g_scratch.vertices;
  static const auto& kNoExtra = *new std::vector<float>();
  if (!lipUniforms.is_undefined() && LipVertices(*this, lipPoints.asVector<float>(), v)) {
    std::vector<float> extra = lipExtraPoints.asVector<float>();
    // Extra lip points get the same texture coordinates appended, so that they share v's layout
    // and size. For 20 lip points v holds 40 + 40 = 80 values; 40 extra values become 80 and are
    // used, 38 become 78 and are dropped with a warning. The lip pass runs either way.
    if (!extra.empty()) extra.insert(extra.end(), d.m_quadVertices.begin(), d.m_quadVertices.end());
    if (!extra.empty() && extra.size() != v.size()) {
      KLOGW(LOG_MODULE_KELO_MAKEUP, "{}: {} extra lip values for {} lip values; not used", kWho, extra.size(),
            v.size());
      extra.clear();
    }
    ScriptLayerPass(d.m_lipVertexShader, d.m_lipFragmentShader, lipUniforms, v, d.m_quadIndices, 0, extra);
  }
  if (!faceUniforms.is_undefined() && FaceVertices(*this, landmarks, width, height, v))
    ScriptLayerPass(d.m_faceVertexShader, d.m_faceFragmentShader, faceUniforms, v, d.m_faceEbo, 0, kNoExtra);
  if (!eyeUniforms.is_undefined() && EyeVertices(*this, landmarks, width, height, v))
    ScriptLayerPass(d.m_eyeVertexShader, d.m_eyeFragmentShader, eyeUniforms, v, d.m_eyeEbo, 0, kNoExtra);
  if (!browUniforms.is_undefined() && BrowVertices(*this, landmarks, width, height, v))
    ScriptLayerPass(d.m_browVertexShader, d.m_browFragmentShader, browUniforms, v, d.m_browEbo, 1, kNoExtra);
  if (browWarp > 0.5f && WarpArrays(*this, browLengthKey, browAngleKey) &&
      WarpVertices(*this, landmarks, g_scratch.lengths, g_scratch.angles, v))
    ScriptWarp(width, height, d.m_browWarpVertexShader, d.m_browWarpFragmentShader, d.m_browWarpVertexShader2, v, 0,
               d.m_browWarpEbo);
}

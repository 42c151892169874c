// The script form of the second-generation pipeline: the first-generation meshes of lips, face,
// eyes and brows, each laid into "g_rtt_context9" over a copy of its region, and the brow warp.
// A layer whose script value is undefined is left out.
#include <string>
#include <vector>

#include "modules/makeup/makeup.h"
#include "modules/makeup/makeup_pass_gl.h"
#include "modules/makeup/makeup_pipeline2.h"
#include "modules/makeup/makeup_points.h"
#include "modules/vkai_wrapper/vkai_wrapper.h"
#include "utils/log.h"

using namespace kelo::makeup;

namespace {

constexpr const char* kWho = "MakeupPipeline2";
// Four (x, y) corners make 8 floats, and 15 points in a row have 14 gaps between them.
constexpr size_t kLipQuadFloats = 8, kFaceMidpoints = 14;
constexpr int kBrowAnchorA = 12, kBrowAnchorB = 6;

struct Scratch {
  FaceSetup face;
  EyeLists eyes;
  BrowWarpData warp;
  std::vector<float> vertices, copy, browTemplate;
};
// One vertex buffer serves the layers in turn, so each has to be drawn before the next is built,
// and calls must not overlap.
Scratch& g_script = *new Scratch();

bool Skip(const char* layer, const char* why) { return SkipLayer(kWho, layer, why); }

bool WithUv(const char* layer, const std::vector<float>& uv, std::vector<float>& v) {
  return AppendLayerUv(kWho, layer, uv, v);
}

// The vertices are the indexed landmarks, the template points, 14 midpoints and the extra points,
// an order m_faceEbo and m_faceUv2 have to share. The total is compared with m_faceUv2 at the end,
// so a wrong number of extra points drops the layer.
bool FaceVertices(const CMakeup& m, const std::vector<float>& landmarks, int w, int h,
                  const std::vector<float>& extra, std::vector<float>& v) {
  MakeupData& d = m.Data();
  FaceSetup& f = g_script.face;
  if (!PlaceFaceTemplate(m, landmarks, f, kWho)) return false;
  f.facePoints.clear();
  for (int n : d.m_faceIndex) {
    const long k = MappedLandmark(m, landmarks, n);
    if (k < 0) return Skip("face", "a face index lies outside the landmarks");
    Append(f.facePoints, PointAt(landmarks, size_t(k)));
  }
  f.facePoints.insert(f.facePoints.end(), f.templatePoints.begin(), f.templatePoints.end());
  if (PointCount(f.facePoints) < kFaceMidpoints + 1) return Skip("face", "it has fewer than 15 points");
  // The chain runs from point 0 to 14, with no midpoint between 14 and 0. (10, 20) and (14, 30)
  // add (12, 25). p and q are copies, so facePoints may reallocate while it grows.
  for (size_t i = 0; i < kFaceMidpoints; ++i) {
    const Pt p = PointAt(f.facePoints, i), q = PointAt(f.facePoints, i + 1);
    Append(f.facePoints, {(p.x + q.x) * 0.5f, (p.y + q.y) * 0.5f});
  }
  v.clear();
  AppendNormalised(f.facePoints, w, h, v);
  // The extra points are appended undivided, so they must already be fractions of the frame.
  if (extra.size() % 2 != 0) return Skip("face", "its extra points are not whole points");
  v.insert(v.end(), extra.begin(), extra.end());
  return WithUv("face", d.m_faceUv2, v);
}

// The two placements differ only in the side value, 1 or -1, and the offset, 0 or 13, the latter
// being the length of kBrowPointOrder. Together they must have as many points as m_browUv, first
// brow first.
bool BrowVertices(CMakeup& m, const std::vector<float>& landmarks, int w, int h, std::vector<float>& v) {
  MakeupData& d = m.Data();
  static const auto& kNoPairs = *new std::vector<int>();
  const int flip = d.m_useLandmarkIndexMap ? 1 : 0;
  const std::vector<float> first =
      m.CalcPointsWithIndex(kBrowPointOrder, landmarks, kBrowAnchorA, kBrowAnchorB, d.m_browUv, d.m_browTemplatePoints,
                            kNoPairs, 0, 1, 1.0f, 0, d.m_browImgWidth, d.m_browImgHeight, flip);
  const std::vector<float> second =
      m.CalcPointsWithIndex(kBrowPointOrder, landmarks, kBrowAnchorA, kBrowAnchorB, d.m_browUv, d.m_browTemplatePoints,
                            kNoPairs, 0, -1, 1.0f, 13, d.m_browImgWidth, d.m_browImgHeight, flip);
  if (first.empty() || second.empty()) return Skip("brow", "its points could not be placed");
  v.clear();
  AppendNormalised(first, w, h, v);
  AppendNormalised(second, w, h, v);
  return WithUv("brow", d.m_browUv, v);
}

}  // namespace

// The layers are independent: one that cannot be built is logged and the next goes on. Lips, face,
// eyes and brows are drawn in that order, the warp last. The warp needs browUniforms to be defined
// but not the brow layer to have succeeded.
void CMakeup::MakeupPipeline2(std::vector<float> landmarks, int w, int h, DukValue lipUniforms, DukValue lipQuad,
                              DukValue faceUniforms, DukValue eyeUniforms, DukValue browUniforms, float browWarp,
                              const std::string& browLensKey, const std::string& browAnglesKey, DukValue lipQuadAlt,
                              std::vector<float> faceExtraPoints) {
  MakeupData& d = Data();
  PassTimer timer(kWho);
  // w and h must be positive because the layers divide by them unchecked.
  if (landmarks.size() < kLandmarkFloats2 || w <= 0 || h <= 0) {
    KLOGE(LOG_MODULE_KELO_MAKEUP, "{}: {} landmark values in {}x{}, need 478 in a frame; nothing drawn", kWho,
          landmarks.size(), w, h);
    return;
  }
  std::vector<float>& v = g_script.vertices;
  std::vector<float>& copy = g_script.copy;
  static const auto& kNoCopy = *new std::vector<float>();
  if (!lipUniforms.is_undefined()) {
    // The script's corners are the positions; the stored quad is added behind them as texture
    // coordinates.
    v = lipQuad.asVector<float>();
    copy = lipQuadAlt.asVector<float>();
    if (v.size() != kLipQuadFloats || d.m_quadVertices.size() != kLipQuadFloats) {
      Skip("lip", "its quad is not four corners");
    } else {
      v.insert(v.end(), d.m_quadVertices.begin(), d.m_quadVertices.end());
      // An empty region is allowed and 8 values are used as given. Another length is dropped with
      // a warning, and the lips are still drawn.
      if (!copy.empty() && copy.size() != kLipQuadFloats) {
        KLOGW(LOG_MODULE_KELO_MAKEUP, "{}: {} copy-region values, need 8; the region is derived", kWho, copy.size());
        copy.clear();
      }
      if (!copy.empty()) copy.insert(copy.end(), d.m_quadVertices.begin(), d.m_quadVertices.end());
      ScriptLayerPass(d.m_lipVertexShader, d.m_lipFragmentShader, lipUniforms, v, d.m_quadIndices, 0, copy);
    }
  }
  if (!faceUniforms.is_undefined() && FaceVertices(*this, landmarks, w, h, faceExtraPoints, v))
    ScriptLayerPass(d.m_faceVertexShader, d.m_faceFragmentShader, faceUniforms, v, d.m_faceEbo, 0, kNoCopy);
  if (!eyeUniforms.is_undefined() && BuildEyeLists(*this, landmarks, false, 0.0f, g_script.eyes, kWho)) {
    v.clear();
    AppendNormalised(g_script.eyes.first, w, h, v);
    AppendNormalised(g_script.eyes.second, w, h, v);
    if (WithUv("eye", d.m_eyeUv, v))
      ScriptLayerPass(d.m_eyeVertexShader, d.m_eyeFragmentShader, eyeUniforms, v, d.m_eyeEbo, 0, kNoCopy);
  }
  if (browUniforms.is_undefined()) return;
  if (BrowVertices(*this, landmarks, w, h, v))
    ScriptLayerPass(d.m_browVertexShader, d.m_browFragmentShader, browUniforms, v, d.m_browEbo, 0, kNoCopy);
  // The negated comparison makes a NaN leave the warp out too.
  if (!(browWarp > 0.5f) || !BrowWarpLists(*this, browLensKey, browAnglesKey, g_script.warp, kWho)) return;
  // The template is transformed before the brow points are built, so BrowWarpPoints gets a size of
  // 0 and does not transform again. BrowWarp goes the other way round: it passes the stored
  // template and has the built points transformed.
  g_script.browTemplate.assign(d.m_browOrigin.size(), 0.0f);
  VkAIWrapper::Instance().PointsTransform(d.m_browOrigin, d.m_browImgWidth, d.m_browImgHeight, g_script.browTemplate);
  if (BrowWarpPoints(*this, g_script.browTemplate, landmarks, 0, 0, g_script.warp, kWho))
    ScriptWarp(w, h, d.m_browWarpVertexShader, d.m_browWarpFragmentShader, d.m_browWarpVertexShader2,
               g_script.warp.points, 0, d.m_browWarpEbo);
}

// The closing steps of the second-generation pipeline: the pre-makeup frame put back where the
// mouth-occlusion mask marks the face as covered, and the brow warp of the brows whose score says
// they are seen, itself held back under the mask.
#include <map>
#include <string>
#include <vector>

#include "core/gl/gl_render_target.h"
#include "core/gl/gl_script_technique.h"
#include "core/kelo_context.h"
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

constexpr const char* kWho = "MakeupPipeline2_Native";
// A mask value of 1 keeps the pixel of tex, 0 brings back tex_ori, and 0.25 takes three quarters
// of tex_ori. Alpha is written as 1.0 whatever the inputs hold.
const std::string& kMixFragment = kelo::KeptText(
    "void main(){\n        vec4 color_ori = texture2D(tex_ori,stf);\n        vec4 color_res = texture2D(tex,stf);\n"
    "        float occu_value = texture2D(tex_occu, stf).r;\n        gl_FragColor = vec4(mix(color_ori.rgb, "
    "color_res.rgb, occu_value), 1.0); \n    }");
// These lines go inside the last block of the warp shader, which has to provide color and stf
// there and must not declare occu_value or color_ori in the same scope. A mask of 1 leaves the
// warped colour as it is.
const std::string& kWarpOcclusion = kelo::KeptText(
    "float occu_value = texture2D(tex_mouthoccu, stf).r;\n             vec4 color_ori = texture2D(tex_ori,stf);\n"
    "      gl_FragColor = vec4(mix(color.rgb, color_ori.rgb, 1.0 - occu_value), 1.0);");
const std::string &kOccuTarget = kelo::KeptText("fbo_occu_pass"), &kCopyTarget = kelo::KeptText("fbo_copy_pass");
constexpr size_t kBrowPoints = 13, kBrowExtraPoints = 4, kBrowWarpPairs = 44, kBrowOriginPoints = 17;
constexpr size_t kWarpLandmarks = 101;  // the brows end at landmark 100
constexpr int kFirstBrowBase = 75, kSecondBrowBase = 88;

// The passes' uniform sets keep their fixed keys from call to call, so a warm call makes no node.
struct Scratch {
  UniformMap mix, warpPlain, warpOcclusion, copyUniforms;
  BrowWarpData warp;
  std::vector<int> indices;
  std::string fragment;
};
// Never deleted, so no destructor runs at exit. Both passes below reuse these buffers, so two
// calls must not overlap in time.
Scratch& g_end = *new Scratch();

uniform_native TextureUniform(uint32_t texture) {
  uniform_native u;
  u.value = float(texture);
  return u;
}

// The texture of a registered target, 0 when it is not there (looked up without making it).
uint32_t TargetTexture(const std::string& name) {
  const auto target = g_context.QueryRtt(name);
  return target && target->getFBO() != 0 ? target->getTex() : 0;
}

bool Skip(const char* who, const char* why) {
  KLOGE(LOG_MODULE_KELO_MAKEUP, "{}: brow warp skipped: {}", who, why);
  return false;
}

}  // namespace

namespace kelo::makeup {

// Fills d.lengths and d.angles and checks the sizes BrowWarpPoints relies on, so it has to succeed
// first. Both lists are cleared before reading: data that is not an object leaves them empty and
// is refused, instead of reusing the last call's values.
bool BrowWarpLists(const CMakeup& m, const std::string& lensKey, const std::string& anglesKey, BrowWarpData& d,
                   const char* who) {
  const MakeupData& md = m.Data();
  d.lengths.clear();
  d.angles.clear();
  if (md.m_browWarpData.is_object()) {
    d.lengths = md.m_browWarpData[lensKey].asVector<float>();
    d.angles = md.m_browWarpData[anglesKey].asVector<float>();
  }
  if (d.lengths.size() < kBrowPoints || d.angles.size() < kBrowPoints)
    return Skip(who, "its length or angle list holds fewer than 13 values");
  if (md.m_browInterpolate.size() != 2 * kBrowWarpPairs) return Skip(who, "it needs 44 interpolation pairs");
  if (PointCount(md.m_browOrigin) < kBrowOriginPoints) return Skip(who, "its template has fewer than 17 points");
  return true;
}

// A positive transformWidth sends the built points through PointsTransform; 0 keeps them as built,
// for a template that was transformed beforehand. After a failure d.points may still hold the
// previous call's list, so use it only when true came back.
bool BrowWarpPoints(const CMakeup& m, const std::vector<float>& browTemplate, const std::vector<float>& landmarks,
                    int transformWidth, int transformHeight, BrowWarpData& d, const char* who) {
  if (PointCount(landmarks) < kWarpLandmarks) return Skip(who, "the landmarks end before the brows");
  const MakeupData& md = m.Data();
  // With 44 pairs, 13 + 4 + 44 = 61 points make half 122 floats, and each brow's raw list holds
  // two halves, 244 floats.
  const size_t pairs = md.m_browInterpolate.size() / 2, half = 2 * (kBrowPoints + kBrowExtraPoints + pairs);
  const int bases[2] = {kFirstBrowBase, kSecondBrowBase};
  // The second brow is the first's mirror image; a mirrored face exchanges the two.
  const int mirrored = m.MirroredFace(landmarks, false) ? 1 : 0;
  for (int b = 0; b < 2; ++b) {
    d.raw[b].assign(2 * half, 0.0f);
    // calcBrowData takes bare pointers without lengths, which is why the list and landmark sizes
    // are checked before it is reached.
    if (calcBrowData(d.raw[b].data(), int(kBrowPoints), browTemplate.data(), d.lengths.data(), d.angles.data(),
                     kBrowPointOrder.data(), bases[b], landmarks.data(), b == mirrored ? 0 : 1,
                     md.m_browInterpolate.data(), int(pairs)) != 0)
      return Skip(who, "the brow points could not be built");
    d.moved[b].assign(2 * half, 0.0f);
    if (transformWidth > 0)
      VkAIWrapper::Instance().PointsTransform(d.raw[b], transformWidth, transformHeight, d.moved[b]);
    else
      d.moved[b] = d.raw[b];
  }
  std::vector<float>& p = d.points;
  p.clear();
  // The result is the first half of brow 0, the first half of brow 1, then both second halves in
  // the same order. With 122 floats per half, a point and its counterpart in the other half lie
  // 244 floats apart.
  for (size_t from : {size_t(0), half})
    for (const std::vector<float>& moved : d.moved)
      p.insert(p.end(), moved.begin() + long(from), moved.begin() + long(from + half));
  return true;
}

}  // namespace kelo::makeup

namespace {

}  // namespace

namespace kelo::makeup {

// The warp triangles of the brows whose score is above 0.5, in whole triangles: the first half of
// the list belongs to the first brow, the second half to the second.
void BrowWarpTriangles(const std::vector<int>& all, const float scores[2], std::vector<int>& out) {
  // Rounding down to multiples of 3 keeps triangles unbroken. For 12 indices half is 6; for 15 it
  // is 15 / 6 * 3 = 6 as well, so one brow alone gets 6 indices while both together get all 15.
  const size_t whole = all.size() / 3 * 3, half = all.size() / 6 * 3;
  const float a = scores[0], b = scores[1];
  out.clear();
  if (a > 0.5f && b > 0.5f)
    out.assign(all.begin(), all.begin() + long(whole));
  else if (a > 0.5f && b < 0.5f)
    out.assign(all.begin(), all.begin() + long(half));
  else if (a < 0.5f && b > 0.5f)
    out.assign(all.begin() + long(half), all.begin() + long(2 * half));
}

void OcclusionMix(Pipeline2Run&) {
  const uint32_t occlusion = TargetTexture(kOccuTarget), copy = TargetTexture(kCopyTarget);
  if (occlusion == 0 || copy == 0) {
    KLOGW(LOG_MODULE_KELO_MAKEUP, "{}: no occlusion mask this frame; no mix", kWho);
    return;
  }
  UniformMap& u = g_end.mix;
  u["tex_ori"] = TextureUniform(copy);
  u["tex_occu"] = TextureUniform(occlusion);
  NativeLayerPass(kBaseLayer, kQuadVertex, kMixFragment, u, kScreenQuad, kScreenQuadIndices, "back_occu", 0, 0);
}

void BrowWarp(Pipeline2Run& run, const std::string& lensKey, const std::string& anglesKey) {
  MakeupData& d = run.d;
  CMakeup& m = run.m;
  // BrowWarpPoints reads a width of 0 as a request to leave out the transform, so an empty size is
  // refused here rather than warping with untransformed points.
  if (run.wDd <= 0 || run.hDd <= 0) {
    Skip(kWho, "the origin landmarks' image has no size");
    return;
  }
  if (!BrowWarpLists(m, lensKey, anglesKey, g_end.warp, kWho) ||
      !BrowWarpPoints(m, d.m_browOrigin, run.landmarksOrigin, run.wDd, run.hDd, g_end.warp, kWho))
    return;
  PassTimer timer("brow_warp");
  BrowWarpTriangles(d.m_browWarpEbo, run.browScores, g_end.indices);
  std::string& fragment = g_end.fragment;
  // Copied afresh on each call, because the occlusion lines are inserted into it below and would
  // otherwise pile up.
  fragment = d.m_browWarpFragmentShader;
  const uint32_t occlusion = TargetTexture(kOccuTarget);
  const bool occluded = run.copied && occlusion != 0;
  UniformMap& u = occluded ? g_end.warpOcclusion : g_end.warpPlain;  // the plain set stays empty
  if (occluded) {
    // Going back past trailing whitespace finds the closing brace, and inserting before it makes
    // the added gl_FragColor the last write. This counts on main being the last function. A text
    // ending in "} // end" is refused, its last character being a letter.
    const size_t close = fragment.find_last_not_of(" \t\r\n");
    if (close == std::string::npos || fragment[close] != '}') {
      Skip(kWho, "its fragment shader does not end with a closing brace for the occlusion lines");
      return;
    }
    fragment.insert(close, kWarpOcclusion);
    u["tex_mouthoccu"] = TextureUniform(occlusion);
    if (GLRenderTarget* current = GLRenderTarget::CurRtt) {
      UniformMap& copyUniforms = g_end.copyUniforms;
      copyUniforms["tex_ori"] = TextureUniform(current->getTex());
      NativeLayerPass(kBaseLayer, kQuadVertex, kCopyFragment, copyUniforms, kScreenQuad, kScreenQuadIndices,
                      "copy_pass", 0, 0);
    }
    // Looked up after the copy pass, so the id is the one the target has when the warp runs.
    u["tex_ori"] = TextureUniform(TargetTexture(kCopyTarget));
  }
  // Only the second shader pair gets the edited fragment; the first keeps the stored text.
  NativeWarp(run.w, run.h, d.m_browWarpVertexShader, d.m_browWarpFragmentShader, d.m_browWarpVertexShader2, fragment, u,
             g_end.warp.points, 0, g_end.indices);
}

}  // namespace kelo::makeup

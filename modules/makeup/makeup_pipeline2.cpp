// The second-generation makeup pipeline of one face: the point lists of the face, the
// pre-makeup copy, then lip, face, eye and brow layers, each from the current makeup target into
// the other, the mouth-occlusion mix and the brow warp, and the finished image published as the
// frame's raw input texture.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/frame/frame_flags.h"
#include "core/gl/gl_call_gate.h"
#include "core/gl/gl_render_target.h"
#include "core/gl/gl_script_technique.h"
#include "core/kelo_context.h"
#include "modules/global/passes/render_pass_support.h"
#include "modules/makeup/makeup.h"
#include "modules/makeup/makeup_pass_gl.h"
#include "modules/makeup/makeup_pipeline2.h"
#include "modules/makeup/makeup_point_math.h"
#include "modules/makeup/makeup_points.h"
#include "modules/vkai_wrapper/vkai_types.h"
#include "script/item_script.h"
#include "utils/kept_key.h"
#include "utils/log.h"

using namespace kelo::makeup;

namespace kelo::makeup {

// The first eight values are corner positions from 0 to 1, the last eight the same corners as
// texture coordinates. The vectors are allocated and never freed, so no exit-time destructor can
// take them from a pass still using them.
const std::vector<float>& kScreenQuad = *new std::vector<float>{1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 1};
const std::vector<int>& kScreenQuadIndices = *new std::vector<int>{0, 1, 3, 1, 2, 3};
const std::string& kQuadVertex = kelo::KeptText("void main(){stf = Ps;gl_Position=vec4(Ps*2.0-1.0,1.0,1.0);}");
const std::string& kCopyFragment = kelo::KeptText("void main(){gl_FragColor=texture2D(tex_ori,stf);}");

}  // namespace kelo::makeup

namespace {

constexpr const char* kWho = "MakeupPipeline2_Native";
// Start values of the box in normalised units, set inside out so that a first landmark between -10
// and 10 replaces both.
constexpr float kBoundStartMin = 10.0f, kBoundStartMax = -10.0f;
constexpr size_t kLipQuadFloats = 8;
constexpr size_t kFaceMidpoints = 14;
constexpr size_t kStretchTemplate = 145;  // face points 138-144 continue the outline
constexpr int kDroppedFirst = 145, kDroppedLast = 148;
const std::string& kCopyPass = kelo::KeptText("copy_pass");
const std::string &kLipName = kelo::KeptText("lip_makeup"), &kLipNameNew = kelo::KeptText("lip_makeup_new"),
                  &kFaceName = kelo::KeptText("face_makeup");
// Lip ring: the second copy of the lip quad (4-7) to the bounding quad (8-11).
constexpr int kLipRing[24] = {8, 9, 4, 9, 5, 4, 9, 10, 5, 10, 6, 5, 10, 7, 6, 10, 11, 7, 11, 4, 7, 8, 4, 11};
// Outline point j is face point kOutlineFace[j].
constexpr int kOutlineFace[22] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 138, 139, 140, 141, 142, 143, 144};

// Buffers kept between runs so that their capacity is reused. The lip layer and then the face
// layer refill the same vertices and indices, so two runs must not overlap.
struct Scratch {
  FaceSetup face;
  std::vector<float> outlineUv, quadPoints, vertices;
  std::vector<int> indices;
  UniformMap copyUniforms;
};
Scratch& g_run = *new Scratch();

// The texture number travels in the uniform's float value, which is exact up to 16777216.
uniform_native TextureUniform(uint32_t texture) {
  uniform_native u;
  u.value = float(texture);
  return u;
}

bool On(float v) { return v > 0.5f; }

// Takes the box around the landmarks, which the lip layer later uses as its outer ring. In a
// 100x200 frame, landmarks (20,50) and (60,150) give the corners (0.2,0.25), (0.2,0.75),
// (0.6,0.75), (0.6,0.25).
void BoundQuad(MakeupData& d, const std::vector<float>& landmarks, int w, int h) {
  float minX = kBoundStartMin, minY = kBoundStartMin, maxX = kBoundStartMax, maxY = kBoundStartMax;
  for (size_t i = 0; i + 1 < landmarks.size(); i += 2) {
    const float x = landmarks[i] / float(w), y = landmarks[i + 1] / float(h);
    minX = std::min(minX, x), maxX = std::max(maxX, x);
    minY = std::min(minY, y), maxY = std::max(maxY, y);
  }
  d.m_boundQuadPositions.assign({minX, minY, minX, maxY, maxX, maxY, maxX, minY});
}

// Points 0-14 and 138-144 of the face coordinate set, enlarged like the outline.
bool OutlineUv(const std::vector<float>& uv, std::vector<float>& out) {
  if (PointCount(uv) < kStretchTemplate) return false;
  out.clear();
  // Same order as the outline positions, so that pair j belongs to outline point j when the face
  // layer appends both.
  for (int j : kOutlineFace) Append(out, PointAt(uv, size_t(j)));
  expandPoints(out);
  return true;
}

// Keeps the picture as it is before the first layer, so it has to run ahead of the lip. On each
// early return run.copied stays false and the caller then leaves out the occlusion mix.
void CopyPass(const std::map<std::string, uniform_native>& occlusionUniforms, Pipeline2Run& run) {
  if (occlusionUniforms.empty()) return;
  const uint64_t mask = g_context.m_frame_ai_type;
  if (!kelo::HasAIType(mask, kelo::VKAITYPE_FACEPROCESSOR_LIPSOCCUSEGMENT) &&
      !kelo::HasAIType(mask, kelo::VKAITYPE_FACEPROCESSOR_FACEOCCUSEGMENT))
    return;
  if (!GLRenderTarget::CurRtt) {
    if (!kelo::gl_gate::RefusedForWantOfTarget())
      KLOGE(LOG_MODULE_KELO_MAKEUP, "{}: no current target to copy; no occlusion mix", kWho);
    return;
  }
  UniformMap& u = g_run.copyUniforms;  // its one key stays from call to call
  // Read afresh on each call, because the current target changes from pass to pass.
  u["tex_ori"] = TextureUniform(GLRenderTarget::CurRtt->getTex());
  NativeLayerPass(kBaseLayer, kQuadVertex, kCopyFragment, u, kScreenQuad, kScreenQuadIndices, kCopyPass, 0, 0);
  // The name looked up is the pass name behind an fbo_ prefix, so the two strings have to change
  // together. A missing target or a zero framebuffer counts as no copy.
  const auto copy = g_context.QueryRtt("fbo_copy_pass");
  run.copied = copy && copy->getFBO() != 0;
}

// Draws the lip quad plus a ring out to the landmark box. The twelve positions are the quad (0-3),
// the quad again (4-7) and the box (8-11), followed by twelve texture pairs in the same order.
void LipLayer(MakeupData& d, const UniformMap& uniforms, const std::vector<float>& lipQuad, float lipNew) {
  if (uniforms.empty()) return;
  if (lipQuad.size() != kLipQuadFloats || d.m_quadVertices.size() != kLipQuadFloats) {
    KLOGE(LOG_MODULE_KELO_MAKEUP, "{}: lip quad of {} values and lip coordinates of {}, need 8; lip skipped", kWho,
          lipQuad.size(), d.m_quadVertices.size());
    return;
  }
  std::vector<float>& v = g_run.vertices;
  v.assign(lipQuad.begin(), lipQuad.end());
  // The corners are doubled so that the ring can have texture coordinates of its own; sharing
  // vertices 0-3 would spread the lip coordinates across the ring.
  v.insert(v.end(), lipQuad.begin(), lipQuad.end());
  v.insert(v.end(), d.m_boundQuadPositions.begin(), d.m_boundQuadPositions.end());
  v.insert(v.end(), d.m_quadVertices.begin(), d.m_quadVertices.end());
  // Sixteen zeros, a (0, 0) pair for each of vertices 4-11, which brings the array to 48 values:
  // 24 of position and 24 of texture.
  v.resize(v.size() + 2 * kLipQuadFloats, 0.0f);
  std::vector<int>& i = g_run.indices;
  i.assign(d.m_quadIndices.begin(), d.m_quadIndices.end());
  i.insert(i.end(), std::begin(kLipRing), std::end(kLipRing));
  const bool fresh = On(lipNew);
  PassTimer timer("lip");
  NativeLayerPass(kBaseLayer, d.m_lipVertexShader, fresh ? d.m_lipFragmentShaderNew : d.m_lipFragmentShader, uniforms,
                  v, i, fresh ? kLipNameNew : kLipName, 0, 0);
}

// The outline into the renderer, stretched at outline points 16 and 20 together with face points
// 139 and 143; outline points 15 and 21 and face points 138 and 144 become the midpoints.
void RefreshOutline(MakeupData& d, const std::vector<float>& landmarks, int w, int h, std::vector<float>& facePoints,
                    const std::vector<float>& outline) {
  // Despite its name the member holds the 22 outline positions here. The face, eye and brow meshes
  // read them, so this step runs even when the face layer has no uniforms.
  std::vector<float>& o = d.m_boundQuadUv;
  o = outline;
  const auto lm = [&](size_t i) { return glm::vec2(landmarks[2 * i], landmarks[2 * i + 1]); };
  const float k = OutlineStretch(lm(39), lm(7), lm(35), lm(43));
  const float fw = float(w), fh = float(h);
  const struct {
    size_t outlinePoint, facePoint, neighbour, outlineMid, faceMid, outlineNeighbour;
  } stretches[] = {{16, 139, 14, 15, 138, 14}, {20, 143, 0, 21, 144, 0}};
  for (const auto& s : stretches) {
    const Pt a = {facePoints[2 * s.facePoint] / fw, facePoints[2 * s.facePoint + 1] / fh};
    const Pt e = PointAt(o, s.outlinePoint);
    // The face point and its outline point move by the same vector, which keeps the gap between
    // them. With k = 0.1, a.x = 0.20 and e.x = 0.25 the shift is 0.005, giving 0.205 and 0.255.
    const Pt d = {k * (e.x - a.x), k * (e.y - a.y)};
    o[2 * s.outlinePoint] = e.x + d.x;
    o[2 * s.outlinePoint + 1] = e.y + d.y;
    const Pt moved = {a.x + d.x, a.y + d.y};
    facePoints[2 * s.facePoint] = moved.x * fw;
    facePoints[2 * s.facePoint + 1] = moved.y * fh;
    // Read after the stretch, since the midpoint must lie between the neighbour and the moved
    // point, not the old one.
    const Pt on = PointAt(o, s.outlineNeighbour), at = PointAt(o, s.outlinePoint);
    o[2 * s.outlineMid] = (on.x + at.x) * 0.5f;
    o[2 * s.outlineMid + 1] = (on.y + at.y) * 0.5f;
    // Face points are in pixels and the outline is normalised, hence the division here and the
    // multiplication on the way back.
    const Pt fn = {facePoints[2 * s.neighbour] / fw, facePoints[2 * s.neighbour + 1] / fh};
    facePoints[2 * s.faceMid] = (fn.x + moved.x) * 0.5f * fw;
    facePoints[2 * s.faceMid + 1] = (fn.y + moved.y) * 0.5f * fh;
  }
}

// Builds one mesh of face points, 14 midpoints, the extra points and the 22 outline points, in
// that order. The index table and the ring below rely on it, and face point i is also vertex i.
void FaceLayer(MakeupData& d, const UniformMap& uniforms, int w, int h, std::vector<float>& facePoints,
               const std::vector<float>& faceUv, const std::vector<float>& extraPoints) {
  if (uniforms.empty()) return;
  std::vector<float>& v = g_run.vertices;
  v.clear();
  for (size_t i = 0; i < PointCount(facePoints); ++i) {
    const Pt p = PointAt(facePoints, i);
    Append(v, {p.x / float(w), p.y / float(h)});
  }
  // Midpoints of neighbouring points 0-14; the last pair is 13 and 14.
  for (size_t i = 0; i < kFaceMidpoints; ++i) {
    const Pt p = PointAt(facePoints, i), q = PointAt(facePoints, i + 1);
    Append(v, {(p.x + q.x) * 0.5f / float(w), (p.y + q.y) * 0.5f / float(h)});
  }
  v.insert(v.end(), extraPoints.begin(), extraPoints.end());
  v.insert(v.end(), d.m_boundQuadUv.begin(), d.m_boundQuadUv.end());
  // Counted before the texture coordinates join the array, while v still holds nothing but
  // positions. With 160 face points and no extra ones n is 196, so faceUv must have 174 pairs.
  const size_t n = PointCount(v);
  if (extraPoints.size() % 2 != 0 || faceUv.size() != 2 * (n - kOutlinePoints)) {
    KLOGE(LOG_MODULE_KELO_MAKEUP, "{}: {} face coordinates for {} face points; face skipped", kWho, PointCount(faceUv),
          n - kOutlinePoints);
    return;
  }
  v.insert(v.end(), faceUv.begin(), faceUv.end());
  v.insert(v.end(), g_run.outlineUv.begin(), g_run.outlineUv.end());
  std::vector<int>& idx = g_run.indices;
  idx.clear();
  const std::vector<int>& ebo = d.m_faceEbo;
  // Whole triangles are copied, and a triangle with a corner among vertices 145-148 is left out. A
  // trailing incomplete triple is ignored.
  for (size_t t = 0; t + 3 <= ebo.size(); t += 3) {
    bool dropped = false;
    for (size_t c = 0; c < 3; ++c) dropped |= ebo[t + c] >= kDroppedFirst && ebo[t + c] <= kDroppedLast;
    if (!dropped) idx.insert(idx.end(), ebo.begin() + long(t), ebo.begin() + long(t + 3));
  }
  const int o0 = int(n - kOutlinePoints);
  // Two triangles for each outline step, 44 in all, and the modulo closes the ring: j = 21 joins
  // outline points 21 and 0 to face points 144 and 0.
  for (int j = 0; j < int(kOutlinePoints); ++j) {
    const int jn = (j + 1) % int(kOutlinePoints);
    idx.insert(idx.end(), {o0 + j, kOutlineFace[j], o0 + jn, o0 + jn, kOutlineFace[j], kOutlineFace[jn]});
  }
  PassTimer timer("face");
  NativeLayerPass(kBaseLayer, d.m_faceVertexShader, d.m_faceFragmentShader, uniforms, v, idx, kFaceName, 0, 0);
}

// Publishes whichever target is current, so it must follow the last pass. The two flags go out
// with the number so that the three values describe the same texture.
void WriteBack() {
  GLRenderTarget* current = GLRenderTarget::CurRtt;
  if (!current) {
    KLOGE(LOG_MODULE_KELO_MAKEUP, "{}: no current target; nothing published", kWho);
    return;
  }
  kelo::PublishEverywhere("m_texid_raw_input", double(current->getTex()));
  kelo::PublishEverywhere("m_texid_raw_input_is_external", 0);
  kelo::PublishEverywhere("m_texid_raw_input_is_rgba", 1);
}

}  // namespace

// Runs the layers in a fixed order, each drawing over the result of the one before. The checks up
// front return before anything is drawn or published; a layer that refuses its own data later is
// skipped while the rest go on. The unnamed parameters have no effect.
void CMakeup::MakeupPipeline2_Native(
    const std::vector<float>& landmarks, const std::vector<float>& landmarksOrigin, int w, int h, int wDd, int hDd,
    const UniformMap& lipUniforms, const std::vector<float>& lipQuad, const UniformMap& faceUniforms,
    const UniformMap& eyeUniforms, const UniformMap& browUniforms, float browWarp, const std::string& browLensKey,
    const std::string& browAnglesKey, const std::vector<float>&, float useBrowV2, float useEyeV2, float lipNew,
    float browMaskV, float eyeMaskV, float, float faceMaskV, const std::vector<float>&, bool, float leftEyeScore,
    float rightEyeScore, float leftBrowScore, float rightBrowScore, const UniformMap& occlusionUniforms,
    const std::vector<float>& faceExtraPoints) {
  MakeupData& d = Data();
  // An optional, so that the timer can be stopped before publishing and still ends by itself on an
  // early return.
  std::optional<PassTimer> timer(std::in_place, kWho);
  // Later steps read landmarks by fixed number without a check of their own and divide by w and h,
  // so both conditions must hold from here on.
  if (landmarks.size() < kLandmarkFloats2 || w <= 0 || h <= 0) {
    KLOGE(LOG_MODULE_KELO_MAKEUP, "{}: {} landmark values in {}x{}, need 478 in a frame; nothing drawn", kWho,
          landmarks.size(), w, h);
    return;
  }
  // Under the flip table the mesh sides change places, and the scores follow: left 0.9 and right
  // 0.2 become {0.2, 0.9}.
  const bool flip = d.m_useLandmarkIndexMap;
  Pipeline2Run run{*this,
                   d,
                   landmarks,
                   landmarksOrigin,
                   w,
                   h,
                   wDd,
                   hDd,
                   useBrowV2,
                   useEyeV2,
                   browMaskV,
                   eyeMaskV,
                   {flip ? rightEyeScore : leftEyeScore, flip ? leftEyeScore : rightEyeScore},
                   {flip ? rightBrowScore : leftBrowScore, flip ? leftBrowScore : rightBrowScore}};
  // Chooses the shaders and vertex layout of the eye and brow layers; which point template they
  // use is a separate choice made from useEyeV2, useBrowV2 and the masks.
  run.secondGeneration = !d.m_vertexShaderV3.empty();
  BoundQuad(d, landmarks, w, h);
  FaceSetup& face = g_run.face;
  // The outline coordinates and the face layer must draw on the same set, or the ring would not
  // match the face it surrounds.
  const std::vector<float>& faceUv = On(faceMaskV) ? d.m_faceUvExtraStandard : d.m_faceUv2;
  // The outline stretch and the face ring address face points 138-144 as the template's first.
  if (d.m_faceIndex.size() != kFaceIndexCount || !BuildFaceSetup(*this, landmarks, w, h, face, kWho) ||
      !OutlineUv(faceUv, g_run.outlineUv)) {
    KLOGE(LOG_MODULE_KELO_MAKEUP, "{}: the face data gives no outline; nothing drawn", kWho);
    return;
  }
  CopyPass(occlusionUniforms, run);

  LipLayer(d, lipUniforms, lipQuad, lipNew);
  // Changes face.facePoints in place as well as the outline, so it has to come between the set-up
  // and the face layer.
  RefreshOutline(d, landmarks, w, h, face.facePoints, face.outline);
  FaceLayer(d, faceUniforms, w, h, face.facePoints, faceUv, faceExtraPoints);
  if (!eyeUniforms.empty()) EyePhase(run, eyeUniforms);
  if (!browUniforms.empty()) BrowPhase(run, browUniforms);
  if (run.copied) OcclusionMix(run);
  // The warp comes last, after the occlusion mix, and needs brow uniforms although it takes none
  // of them.
  if (On(browWarp) && !browUniforms.empty()) BrowWarp(run, browLensKey, browAnglesKey);

  timer.reset();
  WriteBack();
}

// Face-region masks of the beauty controller: the first 73 landmarks, template points carried
// onto the face by two anchor pairs and a ring pushed out from the face centre, drawn with the
// caller's shaders into a mask target.
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "core/gl/gl_api.h"
#include "core/gl/gl_render_target.h"
#include "core/gl/gl_script_technique.h"
#include "core/kelo_context.h"
#include "face_makeup/face_template_api.h"
#include "modules/makeup/makeup.h"
#include "modules/makeup/makeup_mask_gl.h"
#include "modules/makeup/makeup_points.h"
#include "modules/vkai_wrapper/vkai_wrapper.h"
#include "utils/log.h"

using namespace kelo::makeup;

namespace {

// Turns landmarks and a template into one triangle mesh and draws it into a render target whose
// texture is returned. BuildMaskMesh checks the input, places the template points, adds the ring
// and leaves vertices, indices and vertex count in m_maskScratch. The two draw methods upload from
// that scratch after building it, while the bounds methods read positions from it without drawing.
// A successful build replaces the mesh in the scratch, so calls on one object must not overlap.
// Refused input gives 0 or false.
constexpr size_t kMeshLandmarks = 73;
constexpr size_t kMinTemplatePoints = 7;  // the ring reads the first seven placed points
constexpr size_t kAnchorUvPoints = 27;    // the template anchors read points 16 to 26
constexpr size_t kRingRows = 29;
// Indices into the mesh points: 0 to 72 are landmarks and 73 onward are placed template points, so
// 73 to 79 need at least seven of them. Landmarks 4 to 10 occur twice with different scales: point
// 7 gives row 7 at 1.1 and row 25 at 1.7. Rows here pair with the rows of kRingScale, so both
// tables must change together.
constexpr int kRingSource[kRingRows] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
                                        73, 74, 75, 76, 77, 78, 79, 4,  5,  6,  7,  8,  9,  10};
constexpr float kRingScale[kRingRows] = {1.1f, 1.1f, 1.1f, 1.1f, 1.1f, 1.1f, 1.1f, 1.1f, 1.1f, 1.1f,
                                         1.1f, 1.1f, 1.1f, 1.3f, 1.3f, 1.6f, 1.5f, 1.4f, 1.3f, 1.4f,
                                         1.5f, 1.6f, 1.5f, 1.6f, 1.7f, 1.7f, 1.7f, 1.6f, 1.5f};
constexpr std::initializer_list<int> kAnchorA = {22, 23, 25, 26}, kAnchorB = {16, 17, 19, 20};
constexpr std::initializer_list<int> kCentre = {29, 33, 37, 41};

// The extra landmarks' template coordinates (template set, standard set) and the nine triangles
// around them; kExtra1 and kExtra2 stand for the two extra vertices.
constexpr float kExtraUv[2][4] = {{0.526538f, 0.4977f, 0.526456f, 0.5686f}, {0.5f, 0.4663f, 0.5f, 0.5141f}};
// Negative, so they cannot be taken for a mesh index. BuildMaskMesh swaps them for the real vertex
// numbers, which depend on how many template points there are.
constexpr int kExtra1 = -1, kExtra2 = -2;
constexpr int kExtraTriangles[27] = {kExtra1, 43,      18,      kExtra1, 18,      24,      kExtra1, 24,      35,
                                     kExtra2, 42,      43,      kExtra2, 43,      kExtra1, kExtra2, kExtra1, 35,
                                     kExtra2, 35,      36,      64,      42,      kExtra2, 64,      kExtra2, 36};

constexpr const char kMaskTarget[] = "face_mask_rtt";
constexpr const char kSecondPassTarget[] = "face_mask_rtt2";

Pt Mean(const std::vector<float>& xy, std::initializer_list<int> points) {
  Pt m;
  for (int p : points) {
    // No bounds check here: xy must reach point p. The 27-point floor in BuildMaskMesh covers the
    // template anchors, whose highest point is 26, and the 73-landmark floor covers the face
    // centre, whose highest point is 41.
    m.x += xy[size_t(2 * p)];
    m.y += xy[size_t(2 * p + 1)];
  }
  return {m.x / float(points.size()), m.y / float(points.size())};
}

// The ring rows over the mesh points of xy, clamped to 0..1 when clamp is set.
void AppendRing(const std::vector<float>& source, std::vector<float>& out, bool clamp) {
  const Pt c = Mean(source, kCentre);
  for (size_t row = 0; row < kRingRows; ++row) {
    // Source and out may be the same vector, as they are for the pixel ring. The centre, p and q
    // are copies taken before Append, so growth of the vector cannot disturb them.
    const Pt p = PointAt(source, size_t(kRingSource[row]));
    const float f = kRingScale[row];
    // Moves p away from the centre by the row's factor. With a centre x of 0.5, a point at 0.9 and
    // a factor of 1.5, x becomes 0.5 + 1.5 * 0.4 = 1.1, which clamping brings back to 1.
    Pt q{c.x + f * (p.x - c.x), c.y + f * (p.y - c.y)};
    if (clamp) q = {std::clamp(q.x, 0.0f, 1.0f), std::clamp(q.y, 0.0f, 1.0f)};
    Append(out, q);
  }
}

// Every point of xy mirrored across the line through a and b (left as it is when they coincide).
void MirrorAcross(Pt a, Pt b, std::vector<float>& xy) {
  const float length = Length(b.x - a.x, b.y - a.y);
  if (!(length > 0.0f)) return;
  const Pt u{(b.x - a.x) / length, (b.y - a.y) / length};
  for (size_t i = 0; i + 1 < xy.size(); i += 2) {
    const Pt v{xy[i] - a.x, xy[i + 1] - a.y};
    // The reflection is twice the part along the line minus the vector itself. With a at (0,0), b
    // at (10,0) and the point (3,4), u is (1,0), along is 6 and the result is (3,-4).
    const float along = 2.0f * (v.x * u.x + v.y * u.y);
    xy[i] = a.x + along * u.x - v.x;
    xy[i + 1] = a.y + along * u.y - v.y;
  }
}

// Returns true so that it can end a condition: the && chains in BuildMaskMesh reach it just when a
// check fails, and then take the return 0 branch.
bool Refused(const char* who, const char* what, size_t have, size_t need) {
  KLOGE(LOG_MODULE_KELO_MAKEUP, "{}: {} holds {}, needs {}; no mask", who, what, have, need);
  return true;
}

// The mask technique of these texts, with this call's vertex data uploaded and its attributes,
// vertex shader and uniforms given.
GLTechnique& PrepareMaskTechnique(const std::vector<float>& vertices, const std::vector<unsigned short>& indices,
                                  size_t vertexCount, const std::string& vertexShader,
                                  const std::string& fragmentShader,
                                  const std::map<std::string, std::vector<float>>& uniforms, MaskBuffers& buffers) {
  GLTechnique& technique = MaskTechnique("face_mask_tech_v2", vertexShader, &fragmentShader);
  technique.SetFragmentShader(fragmentShader);
  buffers = UploadMaskBuffers(vertices, indices);
  KLOGD(LOG_MODULE_KELO_MAKEUP, "face_mask_vbo:{}", buffers.vbo);
  KLOGD(LOG_MODULE_KELO_MAKEUP, "face_mask_ebo:{}", buffers.ebo);
  // Byte offset of a block in the vertex buffer: 8 bytes are two floats, and a block has one pair
  // for each vertex. With 109 vertices block 1 starts at byte 872 and block 2 at 1744, so
  // vertexCount must be the count the vertices were built with.
  const auto offset = [vertexCount](size_t block) { return reinterpret_cast<const void*>(8 * vertexCount * block); };
  technique.SetVarying("vec2 stf");
  technique.SetVarying("vec2 uv");
  technique.SetVertexPointer("Ps", 2, GL_FLOAT, 0, 8, offset(0));
  technique.SetVertexPointer("st", 2, GL_FLOAT, 0, 8, offset(1));
  technique.SetVertexPointer("st2", 2, GL_FLOAT, 0, 8, offset(2));
  technique.SetVertexShader(vertexShader);
  technique.SetUniformMapV2(uniforms);
  return technique;
}

// The same mode gives different colours in the two draw methods. For a named target mode 0 is
// transparent black and other modes are grey with zero alpha; otherwise 0 is opaque black, 1 and 2
// are transparent black and the rest are opaque green.
void ClearColour(int clearMode, bool named, float rgba[4]) {
  static constexpr float kColours[][4] = {
      {0, 0, 0, 1}, {0, 0, 0, 0}, {0, 1, 0, 1}, {0.5f, 0.5f, 0.5f, 0}};
  int row = 0;
  if (named)
    row = clearMode == 0 ? 1 : 3;
  else
    row = clearMode == 0 ? 0 : (clearMode == 1 || clearMode == 2) ? 1 : 2;
  std::copy(kColours[row], kColours[row] + 4, rgba);
}

}  // namespace

// Vertices are numbered landmarks first, then placed points, ring rows and the two extra points if
// there are any. With 7 template points that is 0 to 72, 73 to 79, 80 to 108 and 109 to 110; the
// caller's indices rely on this order. On refusal the result is 0, and the vertices, indices and
// count of the previous mesh stay in the scratch.
size_t CMakeup::BuildMaskMesh(const std::vector<float>& landmarks, const std::vector<float>& templatePoints,
                              const std::vector<float>& templateUV, const std::vector<float>& standardUV,
                              const std::vector<unsigned short>& indices, float frameWidth, float frameHeight,
                              float templateWidth, float templateHeight, float useStandardUV, bool plainTransform,
                              bool extraLandmarks, const char* who) {
  if (!(frameWidth > 0 && frameHeight > 0 && templateWidth > 0 && templateHeight > 0)) {
    KLOGE(LOG_MODULE_KELO_MAKEUP, "{}: frame {}x{} or template {}x{} is not a size; no mask", who, frameWidth,
          frameHeight, templateWidth, templateHeight);
    return 0;
  }
  const size_t m = templatePoints.size() / 2, n = kMeshLandmarks + m + kRingRows;
  const bool standard = useStandardUV > 0.5f;
  if (PointCount(landmarks) < kMeshLandmarks && Refused(who, "the landmark list", landmarks.size(), 2 * kMeshLandmarks))
    return 0;
  if ((templatePoints.size() % 2 != 0 || m < kMinTemplatePoints) &&
      Refused(who, "the template point list", templatePoints.size(), 2 * kMinTemplatePoints))
    return 0;
  // The anchors are read from templateUV even when the standard set supplies the drawn
  // coordinates, so this floor holds in both modes.
  if (PointCount(templateUV) < kAnchorUvPoints &&
      Refused(who, "the template coordinates", templateUV.size(), 2 * kAnchorUvPoints))
    return 0;
  // The standard set must bring its own ring rows, while the template set gets them from
  // AppendRing. With 7 template points that means 218 values here and 160 for the template set
  // below.
  if (standard && standardUV.size() != 2 * n && Refused(who, "the standard coordinates", standardUV.size(), 2 * n))
    return 0;
  if (!standard && templateUV.size() != 2 * (kMeshLandmarks + m) &&
      Refused(who, "the template coordinates", templateUV.size(), 2 * (kMeshLandmarks + m)))
    return 0;

  MaskScratch& s = m_maskScratch;
  VkAIWrapper& ai = VkAIWrapper::Instance();
  // Anchors and points go through the same function, so they stay in one space for the placement
  // below.
  auto transform = plainTransform ? &VkAIWrapper::PointsTransform_zolvin : &VkAIWrapper::PointsTransform;
  const Pt a = Mean(templateUV, kAnchorA), b = Mean(templateUV, kAnchorB);
  s.anchors = {a.x * templateWidth, a.y * templateHeight, b.x * templateWidth, b.y * templateHeight};
  const int tw = int(templateWidth), th = int(templateHeight);
  (ai.*transform)(s.anchors, tw, th, s.anchorsOut);
  (ai.*transform)(templatePoints, tw, th, s.transformed);
  // A face turning the other way round from the template's own landmarks, once the transform has
  // turned the template (the points of a mirrored picture that keep their names), takes the
  // template mirrored across its anchor line; a direct similarity alone would turn it half round.
  if (FaceTurning(landmarks, nullptr) * FaceTurning(templateUV, nullptr) * TransformTurning(plainTransform) < 0.0f)
    MirrorAcross(PointAt(s.anchorsOut, 0), PointAt(s.anchorsOut, 1), s.transformed);
  const Pt faceA = Mean(landmarks, kAnchorA), faceB = Mean(landmarks, kAnchorB);
  const float imageA[2] = {faceA.x, faceA.y}, imageB[2] = {faceB.x, faceB.y};
  s.placed.resize(2 * m);
  if (CalcPosFromUV2(s.placed.data(), s.transformed.data(), int(m), nullptr, 0, nullptr, &s.anchorsOut[0],
                     &s.anchorsOut[2], imageA, imageB, -1, 0, 0.0f, 0.0f, 1.0f) != 0) {
    KLOGE(LOG_MODULE_KELO_MAKEUP, "{}: the anchors coincide; no mask for this face", who);
    return 0;
  }

  s.pixels.assign(landmarks.begin(), landmarks.begin() + long(2 * kMeshLandmarks));
  s.pixels.insert(s.pixels.end(), s.placed.begin(), s.placed.end());
  AppendRing(s.pixels, s.pixels, false);  // reads only points already there

  std::vector<float> extra;
  if (extraLandmarks) extra = ai.FaceProcessorGetResultLandmarksExtra_Native(g_context.m_current_face, true);
  // Four values are two points. With fewer the mesh is built without them, and their triangles and
  // coordinates are left out as well, so the three vertex blocks stay equally long.
  const bool withExtra = extra.size() >= 4;
  const size_t vertices = n + (withExtra ? 2 : 0);
  // The limit counts the two extra vertices, so an index of n or n + 1 passes just when they
  // exist. An index past the end would make the draw read outside the vertex data.
  for (unsigned short index : indices) {
    if (index >= vertices) {
      KLOGE(LOG_MODULE_KELO_MAKEUP, "{}: triangle index {} is outside the {} vertices; no mask", who, index,
            vertices);
      return 0;
    }
  }
  s.indices.assign(indices.begin(), indices.end());
  if (withExtra)
    for (int i : kExtraTriangles)
      s.indices.push_back(static_cast<unsigned short>(i == kExtra1 ? n : i == kExtra2 ? n + 1 : size_t(i)));

  // Block 1 positions over the frame, block 2 template coordinates, block 3 positions clamped.
  std::vector<float>& v = s.vertices;
  v.clear();
  // Room for three blocks of two floats for each vertex. The last loop pushes values it reads from
  // this same vector, and with this capacity the storage does not move meanwhile.
  v.reserve(6 * vertices);
  for (size_t i = 0; i < n; ++i) Append(v, {s.pixels[2 * i] / frameWidth, s.pixels[2 * i + 1] / frameHeight});
  if (withExtra)
    for (size_t i = 0; i < 2; ++i) Append(v, {extra[2 * i] / frameWidth, extra[2 * i + 1] / frameHeight});
  if (standard) {
    v.insert(v.end(), standardUV.begin(), standardUV.end());
  } else {
    v.insert(v.end(), templateUV.begin(), templateUV.end());
    AppendRing(templateUV, v, true);
  }
  if (withExtra) v.insert(v.end(), kExtraUv[standard ? 1 : 0], kExtraUv[standard ? 1 : 0] + 4);
  // Reads back block 1, the first 2 * vertices floats. A position of -0.1 stays as it is there and
  // becomes 0 here, so the shader gets both forms.
  for (size_t i = 0; i < 2 * vertices; ++i) v.push_back(std::clamp(v[i], 0.0f, 1.0f));
  s.vertex_count = vertices;
  return vertices;
}

bool CMakeup::FaceMaskBounds(const std::vector<float>& landmarks, const std::vector<float>& templatePoints,
                             const std::vector<float>& templateUV, const std::vector<float>& standardUV,
                             const std::vector<unsigned short>& indices, float frameWidth, float frameHeight,
                             float templateWidth, float templateHeight, float useStandardUV, float bounds[4]) {
  // The order of the && matters: after a refused build the scratch may still hold an earlier mesh,
  // and LastMaskBounds would report that one.
  return BuildMaskMesh(landmarks, templatePoints, templateUV, standardUV, indices, frameWidth, frameHeight,
                       templateWidth, templateHeight, useStandardUV, false, false, "FaceMaskBounds") != 0 &&
         LastMaskBounds(bounds);
}

bool CMakeup::LastMaskBounds(float bounds[4]) const {
  const MaskScratch& s = m_maskScratch;
  if (s.vertex_count == 0 || s.vertices.size() < 2 * s.vertex_count) return false;
  bounds[0] = bounds[1] = std::numeric_limits<float>::infinity();
  bounds[2] = bounds[3] = -std::numeric_limits<float>::infinity();
  for (size_t i = 0; i < s.vertex_count; ++i)
    for (size_t a = 0; a < 2; ++a) {
      // Reads block 1, so the bounds are unclamped frame fractions in the order least x, least y,
      // greatest x, greatest y. A mesh reaching past the left edge gives a negative bounds[0].
      bounds[a] = std::min(bounds[a], s.vertices[2 * i + a]);
      bounds[2 + a] = std::max(bounds[2 + a], s.vertices[2 * i + a]);
    }
  return true;
}

unsigned int CMakeup::DrawFaceMaskV2(const std::vector<float>& landmarks, const std::vector<float>& templatePoints,
                                     const std::vector<float>& templateUV, const std::vector<float>& standardUV,
                                     const std::vector<unsigned short>& indices, float frameWidth, float frameHeight,
                                     float templateWidth, float templateHeight, int maskWidth, int maskHeight, float,
                                     const std::string& fragmentShader, const std::string& vertexShader,
                                     const std::string& secondPassShader,
                                     const std::vector<std::map<std::string, std::vector<float>>>& uniformMaps, int,
                                     bool secondPass, float useStandardUV, int clearMode, bool plainTransform) {
  constexpr const char* kWho = "DrawFaceMaskV2";
  if (maskWidth <= 0 || maskHeight <= 0) {
    KLOGE(LOG_MODULE_KELO_MAKEUP, "{}: mask size {}x{}; no mask", kWho, maskWidth, maskHeight);
    return 0;
  }
  // Map 0 feeds the mask shader and map 1 the second pass, so a second pass needs two maps.
  if (uniformMaps.size() < (secondPass ? 2u : 1u)) {
    KLOGE(LOG_MODULE_KELO_MAKEUP, "{}: {} uniform maps; no mask", kWho, uniformMaps.size());
    return 0;
  }
  const size_t vertexCount =
      BuildMaskMesh(landmarks, templatePoints, templateUV, standardUV, indices, frameWidth, frameHeight,
                    templateWidth, templateHeight, useStandardUV, plainTransform, false, kWho);
  if (vertexCount == 0) return 0;

  MaskDrawScope scope;
  auto target = g_context.CheckAndCreateRTT(kMaskTarget, maskWidth, maskHeight, 0, 0, false, GL_RGBA8);
  auto second = g_context.CheckAndCreateRTT(kSecondPassTarget, maskWidth, maskHeight, 0, 0, false, GL_RGBA8);
  if (!target || !second) return 0;

  MaskScratch& s = m_maskScratch;
  MaskBuffers buffers;
  GLTechnique& technique =
      PrepareMaskTechnique(s.vertices, s.indices, vertexCount, vertexShader, fragmentShader, uniformMaps[0], buffers);

  target->bindonly();
  float colour[4];
  ClearColour(clearMode, false, colour);
  ClearMaskTarget(maskWidth, maskHeight, colour);
  DrawMaskTriangles(technique, buffers, s.indices.size());
  bool drawn = ProgramBuilt(technique, kWho);
  if (drawn && secondPass) {
    // Not cleared: the quad covers the whole target.
    GLTechnique& pass = MaskTechnique("face_mask_tech2_", secondPassShader);
    pass.SetFragmentShader(secondPassShader);
    // The second pass samples the first target, so it must draw into another one: reading a
    // texture while rendering into it is undefined in OpenGL.
    second->bindonly();
    pass.SetTexture2D("tex_mask", target->getTex());
    pass.SetUniformMapV2(uniformMaps[1]);
    pass.DrawScreenQuad(true);
    drawn = ProgramBuilt(pass, kWho);
  }
  // The clear colour is global GL state; it is set to opaque black before the early return, so a
  // failed program does not leave the mask's colour behind.
  glClearColor(0, 0, 0, 1);
  if (!drawn) return 0;
  return secondPass ? second->getTex() : target->getTex();
}

// One pass with uniformMaps[0] into a target the caller names. Unlike DrawFaceMaskV2 it asks for
// the extra landmarks, so its mesh can have two more vertices, and it uses the clear colours for
// named targets.
unsigned int CMakeup::DrawFaceMaskV2ForRttName(
    const std::vector<float>& landmarks, const std::vector<float>& templatePoints,
    const std::vector<float>& templateUV, const std::vector<float>& standardUV,
    const std::vector<unsigned short>& indices, float frameWidth, float frameHeight, float templateWidth,
    float templateHeight, int maskWidth, int maskHeight, float, const std::string& fragmentShader,
    const std::string& vertexShader, const std::string&,
    const std::vector<std::map<std::string, std::vector<float>>>& uniformMaps, const std::string& rttName,
    float useStandardUV, int clearMode) {
  constexpr const char* kWho = "DrawFaceMaskV2ForRttName";
  if (maskWidth <= 0 || maskHeight <= 0 || rttName.empty() || uniformMaps.empty()) {
    KLOGE(LOG_MODULE_KELO_MAKEUP, "{}: target \"{}\" of {}x{} with {} uniform maps; no mask", kWho, rttName,
          maskWidth, maskHeight, uniformMaps.size());
    return 0;
  }
  const size_t vertexCount =
      BuildMaskMesh(landmarks, templatePoints, templateUV, standardUV, indices, frameWidth, frameHeight,
                    templateWidth, templateHeight, useStandardUV, false, true, kWho);
  if (vertexCount == 0) return 0;

  MaskDrawScope scope;
  auto target = g_context.CheckAndCreateRTT(rttName, maskWidth, maskHeight, 0, 0, false, GL_RGBA8);
  if (!target) return 0;

  MaskScratch& s = m_maskScratch;
  MaskBuffers buffers;
  GLTechnique& technique =
      PrepareMaskTechnique(s.vertices, s.indices, vertexCount, vertexShader, fragmentShader, uniformMaps[0], buffers);

  target->bind();
  float colour[4];
  ClearColour(clearMode, true, colour);
  ClearMaskTarget(maskWidth, maskHeight, colour);
  DrawMaskTriangles(technique, buffers, s.indices.size());
  glClearColor(0, 0, 0, 1);
  // When the program did not build, the target has been cleared all the same, but the caller gets
  // 0 instead of its texture.
  return ProgramBuilt(technique, kWho) ? target->getTex() : 0;
}

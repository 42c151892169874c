/*
 * Transfers a face picture onto a base picture by drawing a textured mesh. Landmarks fit the face
 * mesh to the base, and selected index groups of the base mesh are then reshaped after it while
 * the rest stays put. Two mask passes are read back to the CPU to measure the colour range of both
 * faces, which the final shader receives as uniforms. The result is drawn into a target of its own
 * over a copy of the base, then copied to the target that was bound on entry. The scratch vectors
 * are members reused between calls, so calls must not overlap.
 */
#include "modules/facetransfer/facetransfer.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "core/frame/mat_state.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_buffer.h"
#include "core/gl/gl_render_target.h"
#include "core/gl/gl_script_technique.h"
#include "core/gl/gl_technique_by_text.h"
#include "core/gl/gl_state.h"
#include "core/gl/gl_texture.h"
#include "core/kelo_context.h"
#include "face_change/face_pose_api.h"
#include "face_change/triangulation_api.h"
#include "modules/facetransfer/face_pose_mapping.h"
#include "modules/webgl/ngl_namespaces.h"
#include "utils/hmath.h"
#include "utils/log.h"

namespace {

// SafeSource compares source textures with the first three names. A further target this filter
// draws into has to be added to its list; the two copy targets are only written there.
constexpr const char kMaskTarget1[] = "g_rtt_context5";
constexpr const char kMaskTarget2[] = "facechange_rtt";
constexpr const char kResultTarget[] = "facechange_rtt2";
constexpr const char kBaseCopy[] = "facechange_base_copy";
constexpr const char kFaceCopy[] = "facechange_face_copy";

// Index groups of the mesh reshaped after the face image, in this order: mouth, the two eyes,
// nose, the two brows.
const std::vector<int>& FeatureGroup(int g) {
  // The groups share no index, so the order in which they are reshaped does not matter. The
  // highest index is 72, so a mesh needs 73 points for every group to apply.
  static const auto& groups = *new std::array<std::vector<int>, 6>{{
      {46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63},
      {31, 32, 33, 34, 69, 70, 71, 72},
      {27, 28, 29, 30, 65, 66, 67, 68},
      {35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 64},
      {15, 16, 17, 18, 19, 20},
      {21, 22, 23, 24, 25, 26}}};
  return groups[g];
}

size_t Points(const std::vector<float>& list) { return list.size() / 2; }

bool Usable(GLTexture* t) { return t && t->getWidth() > 0 && t->getHeight() > 0; }

// The calling item's technique of a pass and its texts (made empty, for the pass to give them):
// an item never draws with another item's shaders, nor they with its.
GLTechnique& TechniqueFor(const char* name, const std::string& vs, const std::string& fs) {
  return kelo::webgl::CallerTechniqueOfTexts(name, {vs, fs});
}

// The texture of a source image, copied into a target of our own first when it is the texture
// of a target this filter draws into (drawing into it while sampling it is undefined).
uint32_t SafeSource(GLTexture* image, const char* copy_name) {
  // The texture id is compared with the current textures of the targets, so this has to run before
  // they are made anew or drawn into.
  const uint32_t tex = image->GetTexture(0, false);
  bool shared = false;
  for (const char* name : {kMaskTarget1, kMaskTarget2, kResultTarget}) {
    const std::shared_ptr<GLRenderTarget> target = g_context.QueryRtt(name);
    shared = shared || (target && target->getTex() == tex);
  }
  if (!shared) return tex;
  std::shared_ptr<GLRenderTarget> copy =
      g_context.CheckAndCreateRTT(copy_name, image->getWidth(), image->getHeight(), 0, 0, false, GL_RGBA8);
  // When no copy can be made the original texture is used.
  if (!copy) return tex;
  GLState::PushFBO();
  GLState::saveFrame();
  copy->bind();
  glViewport(0, 0, image->getWidth(), image->getHeight());
  g_context.CopyTex(tex, 0, 0, 0);
  GLState::PopFBO();
  GLState::loadFrame();
  return copy->getTex();
}

// The caller owns the buffer and has to destroy it.
uint32_t Upload(const std::vector<float>& values) {
  return GLBuffer::createArrayBuffer(values.data(), static_cast<uint32_t>(values.size() * sizeof(float)), GL_STATIC_DRAW);
}

// Each point divided by the image size: texture coordinates of that image.
void Normalised(const std::vector<float>& points, size_t count, float w, float h, std::vector<float>& out) {
  out.resize(2 * count);
  for (size_t i = 0; i < count; ++i) {
    out[2 * i] = points[2 * i] / w;
    out[2 * i + 1] = points[2 * i + 1] / h;
  }
}

// Every point minus (cx, cy).
std::vector<float> Centred(const std::vector<float>& points, float cx, float cy) {
  // Clearing the lowest bit of the size drops an odd last float: 7 floats give 6, three whole
  // points.
  std::vector<float> out(points.size() & ~size_t(1));
  for (size_t i = 0; i < out.size(); i += 2) {
    out[i] = points[i] - cx;
    out[i + 1] = points[i + 1] - cy;
  }
  return out;
}

// One mask pass: the triangles of `triangles` (pixels of an image of size w x h), textured from
// `source`, into the bound target of size tw x th, then read back whole.
void MaskPass(GLTechnique& t, const std::vector<float>& triangles, float w, float h, uint32_t source, int tw, int th,
              std::vector<float>& scratch, std::vector<unsigned char>& pixels, uint32_t& buffer) {
  glViewport(0, 0, tw, th);
  Normalised(triangles, Points(triangles), w, h, scratch);
  // Handed out through the reference, so that the caller can destroy it once all drawing is done.
  buffer = Upload(scratch);
  // Pixels that no triangle covers read back as zero in all four channels.
  glClearColor(0.f, 0.f, 0.f, 0.f);
  glClear(GL_COLOR_BUFFER_BIT);
  t.SetTexture2D("tex", source);
  // The count is in vertices, three to a triangle.
  t.Draw(buffer, GL_TRIANGLES, static_cast<int>(Points(triangles)));
  // Four bytes per pixel, so each row is a multiple of 4 and glReadPixels adds no padding at the
  // default pack alignment.
  pixels.assign(size_t(tw) * size_t(th) * 4, 0);
  glReadPixels(0, 0, tw, th, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
}

void PrepareMaskTechnique(GLTechnique& t, const FaceChangeInput& in) {
  t.SetFragmentShader(in.mask_fs);
  t.SetVertexShader(in.mask_vs);
  t.SetVertexPointer("Ps", 2, GL_FLOAT, 0, 0, nullptr);
  t.SetVarying("vec2 st;");
}

}  // namespace

CFaceTransfer& CFaceTransfer::get_instance() {
  // Made on first use and never destroyed: exit handlers leave what it holds alone.
  static CFaceTransfer& instance = *new CFaceTransfer;
  return instance;
}

// Gives the listed target points the shape of the same source points: the source group is fitted
// onto the target group, then shifted so that its mean falls on the target group's mean. Returns
// -1, with target unchanged, when an index is out of range or the fit fails; an empty list is a
// success that changes nothing.
int CFaceTransfer::faceChangeCalcNewPosition(const std::vector<float>& source, std::vector<float>& target,
                                             const std::vector<int>& indices) {
  const size_t c = indices.size();
  if (c == 0) return 0;
  for (int k : indices)
    if (k < 0 || size_t(k) >= Points(source) || size_t(k) >= Points(target)) return -1;
  const float W = static_cast<float>(g_context.m_ai_width), H = static_cast<float>(g_context.m_ai_height);
  std::vector<float> X, Y;
  for (int k : indices) {
    // Both groups are measured from the centre of the AI frame, so the fit turns and scales about
    // that centre.
    X.push_back(static_cast<float>(W * -0.5 + source[2 * size_t(k)]));
    X.push_back(static_cast<float>(H * -0.5 + source[2 * size_t(k) + 1]));
    Y.push_back(static_cast<float>(W * -0.5 + target[2 * size_t(k)]));
    Y.push_back(static_cast<float>(H * -0.5 + target[2 * size_t(k) + 1]));
  }
  std::vector<float> Xp = calcPNPPosition(X, Y, X, int(W), int(H));
  if (Xp.size() != 2 * c) return -1;
  glm::vec2 mX(0.f), mY(0.f);
  for (size_t i = 0; i < c; ++i) {
    // Mirrored here and mirrored back by the subtraction in the last loop, so only the offset from
    // the mean survives. With W = 100, fitted x of 10 and 20 become 40 and 30, mean 35; if the
    // target mean is 70, the points land on 65 and 75.
    Xp[2 * i] = static_cast<float>(W / 2.0 - Xp[2 * i]);
    Xp[2 * i + 1] = static_cast<float>(H / 2.0 - Xp[2 * i + 1]);
    Y[2 * i] = static_cast<float>(Y[2 * i] + W / 2.0);
    Y[2 * i + 1] = static_cast<float>(Y[2 * i + 1] + H / 2.0);
    mX += glm::vec2(Xp[2 * i], Xp[2 * i + 1]);
    mY += glm::vec2(Y[2 * i], Y[2 * i + 1]);
  }
  mX /= static_cast<float>(c);
  mY /= static_cast<float>(c);
  for (size_t i = 0; i < c; ++i) {
    const size_t k = size_t(indices[i]);
    target[2 * k] = mY.x + (mX.x - Xp[2 * i]);
    target[2 * k + 1] = (mX.y - Xp[2 * i + 1]) + mY.y;
  }
  return 0;
}

// Returns 0 when drawn and -1 when refused. The refusals come before the framebuffer is saved and
// before any buffer is uploaded, so they have neither to undo.
int CFaceTransfer::FaceChangeFilter(const FaceChangeInput& in) {
  KeloContext& k = g_context;
  const int Win = k.m_ai_width, Hin = k.m_ai_height, Wout = k.g_image_w, Hout = k.g_image_h;
  // The base mesh sets the number of points; the face and mask meshes may be longer, and their
  // extra points are ignored.
  const size_t np = Points(in.base_mesh);
  // Everything the draw reads, checked before anything of GL changes.
  const char* refusal = nullptr;
  if (!Usable(in.base) || !Usable(in.face) || !Usable(in.mask) || !Usable(in.mask1))
    refusal = "a texture is missing or empty";
  else if (Win <= 0 || Hin <= 0 || Wout <= 0 || Hout <= 0)
    refusal = "no frame size";
  else if (np < size_t(kMinMeshPoints) || Points(in.face_mesh) < np || Points(in.mask_mesh) < np)
    refusal = "the mesh lists are too short";
  else if (Points(in.face_landmarks) < 2 || Points(in.base_landmarks) < Points(in.face_landmarks))
    refusal = "the landmark lists are too short";
  if (refusal) {
    KLOGE(LOG_MODULE_KELO, "FaceChangeFilter refused: {}", refusal);
    return -1;
  }
  // The script's uniforms may refuse the call (a texture the item may not sample): read first.
  const ARInfo ar = HMath::getARInfo(Win, Hin, k.m_ar_rotation + k.m_ar_flags, false);
  GLTechnique& t = TechniqueFor("facechangeFilter_tech2", in.face_vs, in.face_fs);
  t.SetFragmentShader(in.face_fs);
  t.SetUniform("ar_mat", glm::vec4(ar.rotation[0], ar.rotation[1], ar.rotation[2], ar.rotation[3]));
  t.SetUniform("mat", k.m_tex_mat.matrix);
  t.SetUniformJS(in.uniforms_first);
  t.SetUniformJS(in.uniforms_last);
  // Uniforms are already set on the technique by now, so a refusal has to discard them or they
  // would carry over into its next draw.
  const auto refuse = [&t](const char* why) {
    t.DiscardPendingDraw();
    KLOGE(LOG_MODULE_KELO, "FaceChangeFilter refused: {}", why);
    return -1;
  };
  const float W8 = float(in.base->getWidth()), H8 = float(in.base->getHeight());
  const float W9 = float(in.face->getWidth()), H9 = float(in.face->getHeight());
  const float W10 = float(in.mask->getWidth()), H10 = float(in.mask->getHeight());

  // The base mesh as passed is triangulated; its points move only afterwards. A triangulation
  // has at most 2n - 5 triangles.
  points_.assign(2 * np, 0.f);
  // Room for the largest result: 73 points allow 141 triangles, which is 423 indices.
  indices_.assign(3 * (2 * np - 5), 0);
  const float size[3] = {W8, H8, 0.f};
  if (trianglePlaneWithHole(size, int(np), in.base_mesh.data(), W8 * H8, counts_.data(), 0, points_.data(),
                            indices_.data(), 0) != 0)
    return refuse("the base mesh does not triangulate");
  // counts_ holds the number of points first and the number of triangles second.
  const size_t n = size_t(counts_[0]), nt = size_t(counts_[1]);
  // Each set is centred on its own image, so the fit does not depend on where the centre lies in
  // either picture.
  std::vector<float> A = Centred(in.face_landmarks, W9 / 2, H9 / 2);
  std::vector<float> C = Centred(in.base_landmarks, W8 / 2, H8 / 2);
  std::vector<float> S = calcPNPPosition(A, C, Centred(in.face_mesh, W9 / 2, H9 / 2), Win, Hin);
  if (Points(S) < np) return refuse("no pose between the landmark sets");

  // Both sources are secured before the targets are created below, because a source may itself be
  // the result of an earlier call.
  const uint32_t base = SafeSource(in.base, kBaseCopy);
  const uint32_t face = SafeSource(in.face, kFaceCopy);
  k.CheckAndCreateRTT(kMaskTarget1, Win, Hin, 0, 0, false, GL_RGBA8);
  k.CheckAndCreateRTT(kMaskTarget2, int(W9), int(H9), 0, 0, false, GL_RGBA8);
  const std::shared_ptr<GLRenderTarget> result = k.CheckAndCreateRTT(kResultTarget, Wout, Hout, 0, 0, false, GL_RGBA8);
  glDepthMask(GL_FALSE);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  if (in.check_a.empty() || in.check_b.empty()) {
    SPDLOG_LOGGER_CALL(spdlog::default_logger_raw(), spdlog::level::err, "{}\n", "invalid shader");
    t.DiscardPendingDraw();
    return -1;
  }

  // Paired with PopFBO and loadFrame after the draw. There is no return in between, and one added
  // there would leave the caller's framebuffer unrestored and the buffers alive.
  GLState::PushFBO();
  GLState::saveFrame();
  GLTechnique& mask1 = TechniqueFor("facechangeFilter_tech5", in.mask_vs, in.mask_fs);
  GLTechnique& mask2 = TechniqueFor("facechangeFilter_tech6", in.mask_vs, in.mask_fs);
  PrepareMaskTechnique(mask1, in);
  PrepareMaskTechnique(mask2, in);
  uint32_t buffers[3] = {0, 0, 0};
  k.QueryRtt(kMaskTarget1)->bind();
  // The base mask is drawn at the AI frame size, the face mask at the size of the face image; the
  // colour ranges below are given the same sizes.
  MaskPass(mask1, in.base_triangles, W8, H8, base, Win, Hin, vertices_, base_pixels_, buffers[0]);
  k.QueryRtt(kMaskTarget2)->bind();
  MaskPass(mask2, in.face_triangles, W9, H9, face, int(W9), int(H9), vertices_, face_pixels_, buffers[1]);

  t.SetTexture2D("tex", face);
  t.SetTexture2D("tex_mask", in.mask->GetTexture(0, false));
  t.SetTexture2D("tex_src", base);
  t.SetTexture2D("tex_mask1", in.mask1->GetTexture(0, false));
  float base_range[16] = {}, face_range[16] = {};
  // Works on the pixels read back by the mask passes, so both passes have to be finished first.
  CalcFaceColorRange(base_pixels_.data(), Win, Hin, in.base_triangles.data(), int(Points(in.base_triangles)),
                     base_range, in.base_low, in.base_high);
  CalcFaceColorRange(face_pixels_.data(), int(W9), int(H9), in.face_triangles.data(), int(Points(in.face_triangles)),
                     face_range, in.face_low, in.face_high);
  // Of the sixteen floats only the first six are used, as two colour triples. The user colours
  // come from the face picture, the model colours from the base.
  t.SetFloat3("userColor1", {face_range[0], face_range[1], face_range[2]});
  t.SetFloat3("userColor2", {face_range[3], face_range[4], face_range[5]});
  t.SetFloat3("modelColor1", {base_range[0], base_range[1], base_range[2]});
  t.SetFloat3("modelColor2", {base_range[3], base_range[4], base_range[5]});

  for (size_t i = 0; i < Points(S); ++i) {
    // Moves the points from centred to frame coordinates. Mirroring both axes amounts to a half
    // turn, so the shape is not reflected.
    S[2 * i] = float(Win) / 2 - S[2 * i];
    S[2 * i + 1] = float(Hin) / 2 - S[2 * i + 1];
  }
  // A copy, because the input stays const and the triangulation was made from the points as
  // passed.
  std::vector<float> P(in.base_mesh.begin(), in.base_mesh.begin() + std::ptrdiff_t(2 * np));
  // The result is not checked: a group that cannot be fitted keeps its base positions. Points
  // outside the groups, such as 0 to 14, are not moved by any of them.
  for (int g = 0; g < 6; ++g) faceChangeCalcNewPosition(S, P, FeatureGroup(g));

  // Three blocks of n points, one after another: base, face and mask coordinates. With n = 100
  // they start at floats 0, 200 and 400, which are bytes 0, 800 and 1600, the 8 * n and 16 * n
  // given as offsets below.
  vertices_.assign(6 * n, 0.f);
  for (size_t i = 0; i < np; ++i) {
    // Each block is divided by the size of its own image, since the three textures may differ in
    // size.
    vertices_[2 * i] = P[2 * i] / W8;
    vertices_[2 * i + 1] = P[2 * i + 1] / H8;
    vertices_[2 * n + 2 * i] = in.face_mesh[2 * i] / W9;
    vertices_[2 * n + 2 * i + 1] = in.face_mesh[2 * i + 1] / H9;
    vertices_[4 * n + 2 * i] = in.mask_mesh[2 * i] / W10;
    vertices_[4 * n + 2 * i + 1] = in.mask_mesh[2 * i + 1] / H10;
  }
  buffers[2] = Upload(vertices_);
  // The last arguments are byte offsets into the buffer passed to Draw, not addresses.
  t.SetVertexPointer("st1", 2, GL_FLOAT, 0, 0, nullptr);
  t.SetVertexPointer("st2", 2, GL_FLOAT, 0, 0, reinterpret_cast<const void*>(8 * n));
  t.SetVertexPointer("st3", 2, GL_FLOAT, 0, 0, reinterpret_cast<const void*>(16 * n));
  t.SetVarying("vec2 st_dst");
  t.SetVarying("vec2 st_src");
  t.SetVarying("vec2 st_mask");
  t.SetIndexArray(reinterpret_cast<const uint32_t*>(indices_.data()), static_cast<uint32_t>(3 * nt));
  t.SetVertexShader(in.face_vs);

  result->bind();
  glViewport(0, 0, Wout, Hout);
  glClearColor(0.f, 0.f, 0.f, 0.f);
  glClear(GL_COLOR_BUFFER_BIT);
  // The base is laid down first, so that everything outside the mesh still shows the original
  // picture.
  k.CopyTex(base, 0, 0, 0);
  t.Draw(buffers[2], GL_TRIANGLES, static_cast<int>(3 * nt));

  // Brings back the caller's target, so the CopyTex below lands there and not in the result
  // target.
  GLState::PopFBO();
  GLState::loadFrame();
  mat_s state;
  state.enabled = k.m_buf_mat.enabled;
  state.flag = 0;
  // The scale flips the picture vertically; the quaternion (0, 0, 0, 1) is the identity and adds
  // no rotation.
  state.matrix = HMath::Mul(HMath::Scale({1.f, -1.f, 1.f}), HMath::RotationFromQuaternion({0.f, 0.f, 0.f, 1.f}));
  k.CopyTex(result->getTex(), 0, 0, 0, state);
  // Released only after the last draw that reads them.
  for (uint32_t b : {buffers[2], buffers[1], buffers[0]}) GLBuffer::destoryBuffer(b);
  return 0;
}

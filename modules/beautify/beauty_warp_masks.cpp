// The displacement masks of the feature warps: a template laid over the face mesh, drawn at a
// fraction of the frame into a named target, neutral (127/255) wherever the mesh does not reach.
#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "core/gl/gl_api.h"
#include "core/gl/gl_render_target.h"
#include "core/gl/gl_script_technique.h"
#include "core/gl/gl_texture.h"
#include "core/kelo_context.h"
#include "modules/beautify/beautify_pass_support.h"
#include "modules/beautify/beauty_warp.h"
#include "modules/beautify/beauty_warp_buffers.h"
#include "modules/beautify/beauty_warp_geometry.h"
#include "modules/vkai_wrapper/vkai_wrapper.h"
#include "utils/kept_key.h"
#include "utils/log.h"

namespace {

// Maps the rectangle offset..offset + wh onto clip space -1..1; with the whole-frame box, position
// 0.5 lands on 0.
const std::string& kMaskVertex = kelo::KeptText(
    "void main(){gl_Position=vec4(vec2((a_position.x - offset.x) / wh.x, (a_position.y -offset.y) / wh.y) * 2.0 - "
    "1.0,1.0,1.0);maskCoordOut=a_texcoordMask;}");
const std::string& kThinningVertex = kelo::KeptText(
    "void main(){gl_Position=vec4(vec2((a_position.x - offset.x) / wh.x, (a_position.y -offset.y) / wh.y) * 2.0 - "
    "1.0,1.0,1.0);maskCoordOut= vec2(a_texcoordMask.x, a_texcoordMask.y);}");
// The template supplies red and green alone; blue and alpha are written as the same 127/255 the
// target is cleared to, so they stay neutral inside the mesh too.
const std::string& kMouthText = kelo::KeptText(
    "void main(){vec4 maskColor = texture2D(tex_force, vec2(maskCoordOut.x, maskCoordOut.y));vec2 newCoords = "
    "vec2(0.0);newCoords = maskColor.rg;vec2 coord = newCoords;gl_FragColor = vec4(newCoords, 127.0 / 255.0, 127.0 / "
    "255.0);}");
// Blue comes from the template here as well. Alpha is 1, matching the clear colour the eye masks
// use.
const std::string& kEyeText = kelo::KeptText(
    "void main(){vec4 maskColor = texture2D(tex_force, vec2(maskCoordOut.x, maskCoordOut.y));vec2 newCoords = "
    "vec2(0.0);newCoords = maskColor.rg;vec2 coord = newCoords;gl_FragColor = vec4(newCoords, maskColor.b, 1.0);}");
const std::string& kBrowText = kelo::KeptText(
    "void main(){vec4 maskColor = texture2D(tex_force, vec2(maskCoordOut.x, maskCoordOut.y));vec2 newCoords = "
    "vec2(0.0);newCoords = maskColor.rg;vec2 coord = newCoords;gl_FragColor = vec4(coord, maskColor.b, 125.0 / "
    "255.0);}");
constexpr float kNeutral = 127.f / 255.f;

// A separate target name for each effect lets several masks of one frame exist side by side.
const std::string &kMouthTarget = kelo::KeptText("g_warp_rtt_contextmouth_warp"),
                  &kLipTarget = kelo::KeptText("g_warp_rtt_contextlip_thick"),
                  &kEyeTarget = kelo::KeptText("g_warp_rtt_contexteye_warp"),
                  &kEyeHeightTarget = kelo::KeptText("g_warp_rtt_contexteye_height"),
                  &kEyeLidTarget = kelo::KeptText("g_warp_rtt_contexteye_lid"),
                  &kSpaceTarget = kelo::KeptText("g_warp_rtt_contextmeimao_space"),
                  &kHeightTarget = kelo::KeptText("g_warp_rtt_contextmeimao_hight"),
                  &kThickTarget = kelo::KeptText("g_warp_rtt_contextbrow_thick"),
                  &kThinningTarget = kelo::KeptText("g_warp_mask_rtt_context");

// The 5 x 5 blur the face-thinning shader reads.
const std::vector<float>& ThinningOffsets() {
  static const auto& v = *new std::vector<float>([] {
    std::vector<float> o;
    // Rows run from y = 2 down to -2 and x from -2 to 2. Entry n must belong to weight n of
    // ThinningKernel, so a change of order or size has to be made in both.
    for (int y = 2; y >= -2; --y)
      for (int x = -2; x <= 2; ++x) o.insert(o.end(), {float(x), float(y)});
    return o;
  }());
  return v;
}
const std::vector<float>& ThinningKernel() {
  static const auto& v = *new std::vector<float>([] {
    const float w[25] = {1, 4, 7, 4, 1, 4, 16, 26, 16, 4, 7, 26, 41, 26, 7, 4, 16, 26, 16, 4, 1, 4, 7, 4, 1};
    std::vector<float> k;
    // The 25 weights add up to 273, so after the division they sum to 1 and an evenly coloured
    // area keeps its value.
    for (float x : w) k.push_back(x / 273.f);
    return k;
  }());
  return v;
}

struct EyeMode {
  const char* template_key;
  const std::string* target;
};
EyeMode EyeModeOf(int maskMode) {
  if (maskMode == 0) return {"eye_warp", &kEyeTarget};
  if (maskMode == 1) return {"eye_height_fu", &kEyeHeightTarget};
  // Any mode other than 0 and 1 falls through to the eyelid template and target.
  return {"eye_lid", &kEyeLidTarget};
}

}  // namespace

// Returns a pointer into the cache, valid until the next rebuild of the same variant; callers draw
// from it at once and do not keep it. Null means too few landmarks or a size that is not positive.
const std::vector<float>* BeautyWarp::MaskMesh(const std::vector<float>& landmarks, float width, float height,
                                               bool brow) {
  if (!kelo::beautywarp::NormalizedPoints(landmarks, width, height, kelo::beautywarp::kFacePoints, points_)) {
    KLOGW(LOG_MODULE_KELO_BEAUTY, "no landmarks");
    return nullptr;
  }
  // The masks of one face share two meshes: built once for its points, not once a mask.
  MeshCache& cache = mesh_cache_[brow ? 1 : 0];
  // The comparison is exact and covers normalised points, so a change in one coordinate rebuilds
  // the mesh. The cache holds its own copy because points_ is scratch space that
  // GenerateEyeWarpMaskV2 overwrites.
  if (cache.mesh.empty() || cache.points != points_) {
    cache.mesh = kelo::beautywarp::MaskFaceMesh(points_, brow);
    cache.points = points_;
  }
  return &cache.mesh;
}

// Prepares the target, then draws the template over the mesh. The order of the exits matters:
// those before the clear leave the target as it was, while those after it leave a fully neutral
// mask. In each case box has already been set to the whole frame.
void BeautyWarp::DrawMask(const MaskDraw& d, const std::vector<float>& positions, const std::vector<float>& uv,
                          const std::vector<uint16_t>& indices, float width, float height, float scale,
                          std::vector<float>& box) {
  kelo::beautify::BindingScope keep;
  // The mesh spans the frame: its bounding rectangle is the whole of it.
  box.assign({0.f, 0.f, 1.f, 1.f});
  const int mw = kelo::beautify::TruncatedSize(double(width * scale));
  const int mh = kelo::beautify::TruncatedSize(double(height * scale));
  if (!kelo::beautify::SizeAllowed(d.technique, mw, mh)) return;
  std::shared_ptr<GLRenderTarget> rtt = g_context.CheckAndCreateRTT(*d.target, mw, mh, 0, 0, false, GL_RGBA8);
  if (!rtt) return;
  rtt->bind();
  glViewport(0, 0, mw, mh);
  glClearColor(d.clear[0], d.clear[1], d.clear[2], d.clear[3]);
  // Clearing comes before the template checks so that a missing template gives a neutral mask and
  // not the displacement left by an earlier draw.
  glClear(GL_COLOR_BUFFER_BIT);
  auto tex = texture_map.find(d.template_key);
  if (tex == texture_map.end() || !tex->second) {
    KLOGW(LOG_MODULE_KELO_BEAUTY, "{}: no template {}, the mask stays neutral", d.technique, d.template_key);
    return;
  }
  // Both lists hold two floats per vertex and share one buffer. With a shorter uv list, the
  // coordinate attribute would read beyond the uploaded data.
  if (uv.size() != positions.size()) {
    KLOGW(LOG_MODULE_KELO_BEAUTY, "{}: {} template coordinates for {} mesh values, the mask stays neutral",
          d.technique, uv.size(), positions.size());
    return;
  }
  if (indices.empty()) return;
  // All positions come first, then all coordinates, not interleaved. For 283 vertices the
  // coordinates start at float 566, byte 2264, which is the offset given to a_texcoordMask below.
  vertex_data_.assign(positions.begin(), positions.end());
  vertex_data_.insert(vertex_data_.end(), uv.begin(), uv.end());
  const uint32_t vbo = kelo::beautywarp::FillNamedBuffer(g_context.m_vbos, d.vbo, GL_ARRAY_BUFFER, vertex_data_.data(),
                                                         vertex_data_.size() * sizeof(float), GL_DYNAMIC_DRAW);
  const uint32_t ebo = kelo::beautywarp::FillNamedBuffer(g_context.m_ebos, d.ebo, GL_ELEMENT_ARRAY_BUFFER,
                                                         indices.data(), indices.size() * sizeof(uint16_t),
                                                         GL_DYNAMIC_DRAW);
  GLTechnique& t = kelo::beautify::PassTechnique(d.technique, nullptr, *d.vertex, *d.fragment, {"vec2 maskCoordOut;"});
  t.SetVertexPointer("a_position", 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  t.SetVertexPointer("a_texcoordMask", 2, GL_FLOAT, GL_FALSE, 0,
                     reinterpret_cast<const void*>(positions.size() * sizeof(float)));
  t.SetTexture2D("tex_force", tex->second->GetTexture(0, false));
  t.SetFloat2("offset", glm::vec2(box[0], box[1]));
  t.SetFloat2("wh", glm::vec2(box[2], box[3]));
  if (d.thinning) {
    t.SetFloat2Array("offsets", ThinningOffsets());
    t.SetFloatArray("kernel", ThinningKernel());
    t.SetFloat2("offset_blur", glm::vec2(0.005859375f, 0.008064516f));
  }
  // The null pointer and the zero offset of a_position refer to the start of the bound buffers,
  // not to client memory.
  t.SetIndexBuffer(ebo, nullptr, GL_UNSIGNED_SHORT);
  // The count comes from this call's indices, since a buffer name is shared between masks and its
  // storage may be larger than this list.
  t.Draw(vbo, GL_TRIANGLES, int32_t(indices.size()));
}

void BeautyWarp::GenerateMouthWarpMask(const std::vector<float>& landmarks, float width, float height, float,
                                       float scale, int maskMode) {
  const std::vector<float>* mesh = MaskMesh(landmarks, width, height, false);
  if (!mesh) return;
  // Both mouth modes share buffers and technique and differ in template and target; any mode other
  // than 0 means lip thickness.
  const MaskDraw d{"mouth_warp_vbo", "mouth_warp_ebo", "mouth_warp_mask_tech", &kMaskVertex, &kMouthText,
                   maskMode == 0 ? "mouth_warp" : "lip_thick", maskMode == 0 ? &kMouthTarget : &kLipTarget,
                   {kNeutral, kNeutral, kNeutral, kNeutral}};
  // warp_mask_v selects the coordinate table that goes with the template. The chosen table must
  // have one pair per mesh vertex, or DrawMask stops at the neutral mask.
  DrawMask(d, *mesh, warp_mask_v > 0.5f ? face_uv_standard_bz : face_uv, face_ebo, width, height, scale, mouth_box);
}

void BeautyWarp::GenerateEyeWarpMask(const std::vector<float>& landmarks, float width, float height, float,
                                     float scale, int maskMode) {
  const std::vector<float>* mesh = MaskMesh(landmarks, width, height, false);
  if (!mesh) return;
  const EyeMode mode = EyeModeOf(maskMode);
  // Refilled on each call because the version-2 path uses eye_uv_ to hold its arc points.
  eye_uv_ = kelo::beautywarp::BuiltInEyeTable();
  // The height and lid modes draw just the triangles whose corners all lie in vertices 0..116;
  // mode 0 uses the full list. The filtered list goes under its own index buffer name, so the two
  // do not overwrite each other.
  if (maskMode != 0) kelo::beautywarp::EyeRegionTriangles(face_ebo, indices_);
  const MaskDraw d{"eye_warp_vbo", maskMode == 0 ? "eye_warp_ebo" : "eye_height_ebo", "eye_warp_mask_tech",
                   &kMaskVertex, &kEyeText, mode.template_key, mode.target,
                   {kNeutral, kNeutral, kNeutral, 1.f}};
  DrawMask(d, *mesh, eye_uv_, maskMode == 0 ? face_ebo : indices_, width, height, scale, eye_box);
}

void BeautyWarp::GenerateBrowMask(const std::vector<float>& landmarks, float width, float height, float, float scale,
                                  int maskMode) {
  // The brow variant of the mesh has its own cache slot, so alternating between brow and other
  // masks of one face causes no rebuild.
  const std::vector<float>* mesh = MaskMesh(landmarks, width, height, true);
  if (!mesh) return;
  // Filtered into indices_ so that face_ebo, which the other masks draw in full, stays whole.
  kelo::beautywarp::BrowTriangles(face_ebo, indices_);
  const char* key = maskMode == 0 ? "meimao_space" : maskMode == 1 ? "meimao_hight" : "brow_thick";
  const std::string* target = maskMode == 0 ? &kSpaceTarget : maskMode == 1 ? &kHeightTarget : &kThickTarget;
  const MaskDraw d{"brow_warp_vbo", "brow_warp_ebo", "brow_wask_tech", &kMaskVertex, &kBrowText, key, target,
                   {kNeutral, kNeutral, kNeutral, kNeutral}};
  DrawMask(d, *mesh, warp_mask_v > 0.5f ? brow_uv_standard : face_uv, indices_, width, height, scale, brow_box);
}

void BeautyWarp::GenerateFaceThinningMask(const std::vector<float>& landmarks, float width, float height, float,
                                          float scale) {
  const std::vector<float>* mesh = MaskMesh(landmarks, width, height, false);
  if (!mesh) return;
  // The clear value 0.498 becomes byte 127 in an eight-bit channel (0.498 * 255 = 126.99), the
  // same as kNeutral.
  MaskDraw d{"face_thinning_vbo", "face_thinning_ebo", "face_thinning_mask_tech", &kThinningVertex,
             &shader_map["image_mask_fs_2"], "face_thinning", &kThinningTarget, {0.498f, 0.498f, 0.498f, 0.498f}};
  // Makes DrawMask send the offsets, kernel and blur step, which the other masks' shaders do not
  // declare.
  d.thinning = true;
  DrawMask(d, *mesh, warp_mask_v > 0.5f ? face_uv_standard_bz : face_uv, face_ebo, width, height, scale,
           face_thinning_box);
}

void BeautyWarp::GenerateEyeWarpMaskV2(const std::vector<float>& landmarks, float width, float height, float,
                                       float scale, int maskMode) {
  VkAIWrapper& ai = VkAIWrapper::Instance();
  anchors_out_.assign(kelo::beautywarp::EyeTemplateAnchors(), kelo::beautywarp::EyeTemplateAnchors() + 4);
  arc_out_.assign(kelo::beautywarp::EyeArcTemplate(), kelo::beautywarp::EyeArcTemplate() + 14);
  // Members lent as scratch space to avoid new allocations. This is harmless to the other paths,
  // because MaskMesh refills points_ and GenerateEyeWarpMask refills eye_uv_ before reading them.
  std::vector<float>& anchors = points_;
  std::vector<float>& arc = eye_uv_;
  // Anchors and arc must go through the same transform, since EyeMeshV2 places the arc by its
  // position relative to the anchors.
  ai.PointsTransform(anchors_out_, kelo::beautywarp::kEyeTemplateWidth, kelo::beautywarp::kEyeTemplateHeight, anchors);
  ai.PointsTransform(arc_out_, kelo::beautywarp::kEyeTemplateWidth, kelo::beautywarp::kEyeTemplateHeight, arc);
  // These points are fetched for the context's current face, so that must be the face the
  // landmarks belong to. Their number also sets the mesh length: 109 vertices plus the extras.
  extra_ = ai.FaceProcessorGetResultLandmarksExtra_Native(g_context.m_current_face, true);
  // The sizes are tested first because EyeMeshV2 receives bare pointers and reads 4 and 14 floats
  // from them. A failure returns before DrawMask, leaving the target and eye_box as they were.
  if (anchors.size() < 4 || arc.size() < 14 ||
      !kelo::beautywarp::EyeMeshV2(landmarks, width, height, arc.data(), anchors.data(), extra_, mesh_)) {
    KLOGW(LOG_MODULE_KELO_BEAUTY, "no landmarks");
    return;
  }
  const EyeMode mode = EyeModeOf(maskMode);
  const MaskDraw d{"eye_warp_vbo", "eye_warp_ebo", "eye_warp_mask_tech", &kMaskVertex, &kEyeText,
                   mode.template_key, mode.target, {kNeutral, kNeutral, kNeutral, 1.f}};
  // Despite its name, face_uv_eye is passed as the index list. The coordinate table must cover the
  // 109 base vertices and each extra landmark, otherwise the mask stays neutral.
  DrawMask(d, mesh_, face_uv_eye_standard_bz, face_uv_eye, width, height, scale, eye_box);
}

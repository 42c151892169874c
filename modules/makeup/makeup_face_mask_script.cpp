// A face mask from an item script's own landmarks, template and shaders: the mesh twice, once
// squeezed into the left half of "face_mask_rtt" and once into the right half, so the script's
// triangle list chooses what each half shows.
#include <algorithm>
#include <cstdint>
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
#include "modules/webgl/script_sized_target.h"
#include "utils/log.h"

using namespace kelo::makeup;

namespace {

constexpr size_t kMeshLandmarks = 73;
constexpr size_t kAnchorB = 14;  // the anchors are points 0 and 14 of the landmarks and of U

// A mask side as the target takes it: sizes past any GL's are held at a size it refuses, never
// wrapped into a small or negative one.
int SizeOf(float side) { return side < float(1 << 30) ? int(side) : 1 << 30; }

bool Refuse(const char* what, size_t have, size_t need) {
  KLOGE(LOG_MODULE_KELO_MAKEUP, "DrawFaceMask: {} holds {}, needs {}; no mask", what, have, need);
  return false;
}

}  // namespace

unsigned int CMakeup::DrawFaceMask(DukValue landmarks, DukValue templatePoints, DukValue templateUV,
                                   DukValue indices, float maskWidth, float maskHeight, float templateWidth,
                                   float templateHeight, float mirror, const std::string& fragmentShader,
                                   const std::string& vertexShader, DukValue uniforms, int) {
  const std::vector<float> L = landmarks.asVector<float>(), P = templatePoints.asVector<float>(),
                           U = templateUV.asVector<float>();
  const std::vector<unsigned short> I = indices.asVector<unsigned short>();
  if (uniforms.is_undefined()) {
    KLOGD(LOG_MODULE_KELO_MAKEUP, "DrawFaceMask: no uniform object; nothing drawn");
    return 0;
  }
  if (!(maskWidth > 0 && maskHeight > 0 && templateWidth > 0 && templateHeight > 0)) {
    KLOGE(LOG_MODULE_KELO_MAKEUP, "DrawFaceMask: mask {}x{} or template {}x{} is not a size; no mask", maskWidth,
          maskHeight, templateWidth, templateHeight);
    return 0;
  }
  const size_t m = kMeshLandmarks + P.size() / 2;
  const bool fits = (PointCount(L) >= kMeshLandmarks || Refuse("the landmark list", L.size(), 2 * kMeshLandmarks)) &&
                    (P.size() % 2 == 0 || Refuse("the template point list", P.size(), P.size() + 1)) &&
                    (U.size() == 2 * m || Refuse("the template coordinates", U.size(), 2 * m));
  if (!fits) return 0;
  for (unsigned short index : I) {
    if (index >= 2 * m) {
      KLOGE(LOG_MODULE_KELO_MAKEUP, "DrawFaceMask: triangle index {} is outside the {} vertices; no mask", index,
            2 * m);
      return 0;
    }
  }

  VkAIWrapper& ai = VkAIWrapper::Instance();
  const int tw = int(templateWidth), th = int(templateHeight);
  const Pt a0 = PointAt(U, 0), a1 = PointAt(U, kAnchorB);
  std::vector<float> anchors(4);
  ai.PointsTransform({a0.x * templateWidth, a0.y * templateHeight, a1.x * templateWidth, a1.y * templateHeight}, tw,
                     th, anchors);
  std::vector<float> transformed(P.size());
  ai.PointsTransform(P, tw, th, transformed);
  std::vector<float> placed(P.size(), 0.0f);
  if (CalcPosFromUV(placed.data(), transformed.data(), int(PointCount(transformed)), L.data(), int(mirror), nullptr,
                    &anchors[0], &anchors[2], &L[0], &L[2 * kAnchorB], -1, templateWidth, templateHeight,
                    1.0f) != 0) {
    KLOGE(LOG_MODULE_KELO_MAKEUP, "DrawFaceMask: the anchors coincide; no mask for this face");
    return 0;
  }

  // Copy 1 in the left half, copy 2 in the right half, then the template coordinates once for each.
  std::vector<float> v;
  v.reserve(8 * m);
  const auto position = [&](size_t i) { return i < kMeshLandmarks ? PointAt(L, i) : PointAt(placed, i - kMeshLandmarks); };
  for (size_t i = 0; i < m; ++i) {
    const Pt p = position(i);
    Append(v, {p.x / maskWidth * 0.5f, p.y / maskHeight});
  }
  for (size_t i = 0; i < m; ++i) {
    const Pt p = position(i);
    Append(v, {std::max(float(double(p.x / maskWidth) * 0.5 + 0.5), 0.5f), p.y / maskHeight});
  }
  v.insert(v.end(), U.begin(), U.end());
  v.insert(v.end(), U.begin(), U.end());

  MaskDrawScope scope;
  auto target = kelo::webgl::ScriptSizedTarget("DrawFaceMask", "face_mask_rtt", SizeOf(maskWidth), SizeOf(maskHeight));
  if (!target) return 0;
  GLTechnique& technique = MaskTechnique("face_mask_tech", vertexShader, &fragmentShader);
  technique.SetFragmentShader(fragmentShader);
  const MaskBuffers buffers = UploadMaskBuffers(v, I);
  KLOGD(LOG_MODULE_KELO_MAKEUP, "face_mask_vbo:{}", buffers.vbo);
  KLOGD(LOG_MODULE_KELO_MAKEUP, "face_mask_ebo:{}", buffers.ebo);
  technique.SetVarying("vec2 stf");
  technique.SetVarying("vec2 uv");
  technique.SetVertexPointer("Ps", 2, GL_FLOAT, 0, 8, nullptr);
  technique.SetVertexPointer("st", 2, GL_FLOAT, 0, 8, reinterpret_cast<const void*>(8 * 2 * m));
  technique.SetVertexShader(vertexShader);
  technique.SetUniformJS(uniforms);

  target->bind();
  // The triangles land in a viewport of the frame's size; the clear covers the whole target.
  static constexpr float kOpaqueBlack[4] = {0, 0, 0, 1};
  ClearMaskTarget(g_context.g_image_w, g_context.g_image_h, kOpaqueBlack);
  DrawMaskTriangles(technique, buffers, I.size());
  // A program that did not build is logged; the script still gets the cleared target.
  ProgramBuilt(technique, "DrawFaceMask");
  return target->getTex();
}

// The eye mask of item scripts: both eye regions of one face (contour landmarks, the eye template
// points carried onto each eye, midpoints) drawn with the script's shaders into "eye_mask_rtt".
#include <string>
#include <vector>

#include "core/gl/gl_api.h"
#include "core/gl/gl_render_target.h"
#include "core/gl/gl_script_technique.h"
#include "core/kelo_context.h"
#include "modules/makeup/makeup.h"
#include "modules/makeup/makeup_pass_gl.h"
#include "modules/webgl/script_sized_target.h"
#include "utils/kept_key.h"
#include "utils/log.h"

using namespace kelo::makeup;

namespace {

constexpr const char* kWho = "DrawEyeMask";
// Walks the 16 contour points backwards from 8, wrapping from 0 to 15 and ending at 9. Allocated
// once and not freed, so no destructor runs at exit.
const auto& kContour = *new std::vector<int>{8, 7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9};
const std::string& kTarget = kelo::KeptText("eye_mask_rtt");
const std::string& kVaryings = kelo::KeptText("vec2 stf;\nvec2 uv;");
constexpr size_t kVertexCapacity = 12000;
constexpr size_t kIndexCapacity = 16000;

struct Scratch {
  std::vector<float> vertices;
};
// Shared by every call so that the vertex storage is reused; calls must therefore not overlap.
Scratch& g_scratch = *new Scratch();

}  // namespace

// Returns the mask's texture, or 0 when the size is not positive or no target can be had. Mesh
// data that does not fit is no such failure: the target is still cleared and returned, without a
// draw.
unsigned int CMakeup::DrawEyeMask(DukValue landmarks, int width, int height, const std::string& fragmentShader,
                                  const std::string& vertexShader, DukValue uniforms) {
  MakeupData& d = Data();
  PassTimer timer(kWho);
  if (width <= 0 || height <= 0) {
    KLOGE(LOG_MODULE_KELO_MAKEUP, "{}: mask size {}x{}; no mask", kWho, width, height);
    return 0;
  }
  const std::vector<float> points = landmarks.asVector<float>();
  const int useMap = d.m_useLandmarkIndexMap ? 1 : 0;
  // The two calls differ only in the sign (1, then -1) and in 26 against 42; the rest of the
  // template input is common to both eyes.
  const std::vector<float> first =
      CalcPointsWithIndex(kContour, points, 0, 8, d.m_eyeUv, d.m_eyeTemplatePoints, d.m_eyeInterpolate, 0, 1, 1.1f, 26,
                          d.m_eyeImgWidth, d.m_eyeImgHeight, useMap);
  const std::vector<float> second =
      CalcPointsWithIndex(kContour, points, 0, 8, d.m_eyeUv, d.m_eyeTemplatePoints, d.m_eyeInterpolate, 0, -1, 1.1f, 42,
                          d.m_eyeImgWidth, d.m_eyeImgHeight, useMap);
  const size_t vertexCount = first.size() / 2 + second.size() / 2;
  // Both eyes need points, and each vertex needs one texture-coordinate pair. With 30 points a
  // side, vertexCount is 60 and m_eyeUv must hold 120 values.
  bool fits = !first.empty() && !second.empty() && d.m_eyeUv.size() == 2 * vertexCount;
  if (!fits)
    KLOGE(LOG_MODULE_KELO_MAKEUP, "{}: {} eye points for {} texture-coordinate values; an empty mask", kWho,
          vertexCount, d.m_eyeUv.size());
  // Checked before the upload because an index past vertexCount would make the draw read outside
  // the vertex data.
  fits = fits && IndicesInside(d.m_eyeEbo, vertexCount, kWho);

  auto target = kelo::webgl::ScriptSizedTarget(kWho, kTarget, width, height);
  if (!target || target->getFBO() == 0) return 0;
  BindingSave saved;
  std::vector<float>& v = g_scratch.vertices;
  v.clear();
  for (const std::vector<float>* side : {&first, &second})
    for (size_t i = 0; i + 1 < side->size(); i += 2) {
      // Turns pixels into fractions of the mask size: x = 360 at width 720 becomes 0.5. The first
      // eye's points precede the second's, the order that the indices and m_eyeUv rely on.
      v.push_back((*side)[i] / float(width));
      v.push_back((*side)[i + 1] / float(height));
    }
  v.insert(v.end(), d.m_eyeUv.begin(), d.m_eyeUv.end());

  GLTechnique& technique = KeyedTechnique("eye_mask", kVaryings, vertexShader, &fragmentShader);
  technique.SetFragmentShader(fragmentShader);
  const size_t bytes = v.size() * sizeof(float);
  const uint32_t vbo = EnsureBuffer(m_layerVertexBuffer, kVertexCapacity);
  const uint32_t ebo = EnsureBuffer(m_layerIndexBuffer, kIndexCapacity);
  if (fits) {
    UploadGrowing(vbo, v.data(), bytes);
    UploadGrowing(ebo, d.m_eyeEbo.data(), d.m_eyeEbo.size() * sizeof(int));
  }
  technique.SetVarying("vec2 stf");
  technique.SetVarying("vec2 uv");
  technique.SetVertexPointer("Ps", 2, GL_FLOAT, 0, 8, nullptr);
  // Positions fill the first half of the buffer and texture coordinates the second, each a tight
  // pair of floats (8 bytes). For 60 vertices that is 960 bytes, with UV starting at 480. The
  // halves are equal only because fits compared the counts.
  technique.SetVertexPointer("UV", 2, GL_FLOAT, 0, 8, reinterpret_cast<const void*>(bytes / 2));
  technique.SetVertexShader(vertexShader);
  technique.SetUniformJS(uniforms);

  target->bind();
  glViewport(0, 0, width, height);
  glDisable(GL_DEPTH_TEST);
  glClearColor(0, 0, 0, 0);
  glClearDepth(1.0);
  // Runs even when nothing will be drawn, so a mask from an earlier call does not show through.
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  if (fits && !d.m_eyeEbo.empty()) {
    technique.SetIndexBuffer(ebo, nullptr, GL_UNSIGNED_INT);
    technique.Draw(vbo, GL_TRIANGLES, int32_t(d.m_eyeEbo.size()));
  }
  return target->getTex();
}

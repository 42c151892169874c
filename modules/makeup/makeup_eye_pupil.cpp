// The pupil layer: both eye meshes of the item's eye template and a band joining them to the
// face outline, drawn in one pass with the item's pupil shaders from the current makeup target
// into the other.
#include <map>
#include <string>
#include <vector>

#include "core/gl/gl_script_technique.h"
#include "modules/makeup/makeup.h"
#include "modules/makeup/makeup_pass_gl.h"
#include "modules/makeup/makeup_pipeline2.h"
#include "modules/makeup/makeup_points.h"
#include "utils/kept_key.h"
#include "utils/log.h"

using namespace kelo::makeup;

namespace {

// Checks the landmarks and frame size, builds the two eye meshes, joins them to the face outline
// and hands vertices and indices to one layer pass. Each step needs the one before it, and a
// failed step ends the call without drawing. The result is 1 either way, so a caller cannot tell a
// refusal from a drawn layer.
constexpr const char* kWho = "DrawEyePupil";
constexpr float kPupilSpread = 1.5f;
constexpr LayerForm kPupilLayer = {nullptr, kWho, 2, false, false, "ar_mat", "g_eyepupil_ebo", true};
const std::string& kPupilBuffer = kelo::KeptText("g_eyepupil_vbo");

struct Scratch {
  FaceSetup face;
  EyeLists eyes;
  std::vector<float> vertices;
  std::vector<int> indices;
};
// Held through a reference to a heap object that is not deleted, so no destructor runs at program
// exit. Calls share it: the lists keep their capacity, and two calls must not overlap.
Scratch& g_pupil = *new Scratch();

}  // namespace

int CMakeup::DrawEyePupil(const std::vector<float>& landmarks, int width, int height,
                          const std::string& fragmentShader, const std::string& vertexShader,
                          const std::map<std::string, uniform_native>& uniforms, float eyeMaskVersion) {
  MakeupData& d = Data();
  PassTimer timer(kWho);
  LayerStateOff();
  if (landmarks.size() < kLandmarkFloats2 || width <= 0 || height <= 0) {
    KLOGE(LOG_MODULE_KELO_MAKEUP, "{}: {} landmark values in {}x{}, need 478 in a frame; no pupils", kWho,
          landmarks.size(), width, height);
    return 1;
  }
  const bool second = eyeMaskVersion > 0.5f;
  if (!BuildEyeLists(*this, landmarks, second, kPupilSpread, g_pupil.eyes, kWho) ||
      !BuildFaceSetup(*this, landmarks, width, height, g_pupil.face, kWho))
    return 1;
  // The standard coordinates apply just when the second version was asked for and its ring was
  // filled; with an empty ring the mesh falls back to the plain set.
  const std::vector<float>& uv = second && !g_pupil.eyes.ring.empty() ? d.m_eyeUvStandard : d.m_eyeUv;
  if (!BuildSideMesh(g_pupil.eyes.first, g_pupil.eyes.second, g_pupil.face.outline, width, height, false, uv,
                     g_pupil.vertices, kWho))
    return 1;
  AppendBridge(d.m_eyeEbo, int(2 * PointCount(g_pupil.eyes.second)), g_pupil.indices);
  NativeLayerPass(kPupilLayer, vertexShader, fragmentShader, uniforms, g_pupil.vertices, g_pupil.indices,
                  kPupilBuffer, 0, 0);
  return 1;
}

// The vertex query parameter and the getters of where the current instance is.
#include "modules/avt_components/controller/controller_manager.h"
#include "modules/avt_components/controller/screen_queries.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/instance/instance_state.h"
#include "modules/avt_components/params/param_key.h"
#include "modules/avt_components/params/param_values.h"
#include "utils/log.h"

namespace Controller {
namespace {

// Reads one coordinate of the stored position, axis 0 for x and 1 for y. The size test covers both
// axes, so x is not given out unless y is there too. On failure out is left untouched; on success
// its old contents are replaced.
bool VertexCoordinate(const Instance* instance, size_t axis, std::vector<float>& out) {
  if (!instance || instance->state->face_vertex_screen_position.size() < 2) return false;
  out = {instance->state->face_vertex_screen_position[axis]};
  return true;
}

}  // namespace

void ControllerManager::RegisterScreenQueryParams() {
  m_param_setters["query_vert"] = &ControllerManager::ParamSetterQueryVert;
}

// First half of a two-step query: this computes and stores the position, then the X and Y getters
// read it. They read the current instance, so they see this result only if the key's target is
// that instance.
bool ControllerManager::ParamSetterQueryVert(const std::string& key, std::vector<float>& values) {
  Instance* instance = TargetInstance(key);
  int index = 0;
  // Both tests must precede the read of values[0] below.
  if (!instance || !HasParamValue(key, values)) return false;
  if (!RoundedParamInt(values[0], index)) {
    KLOGW(LOG_MODULE_AVT, "ControllerManager::SetParam({}): index {} out of range", key, values[0]);
    return false;
  }
  // A found instance is taken to imply a current scene, which is dereferenced here for the frame
  // size.
  if (!instance->ComputeFaceVertexScreenCoordinate(index, FrameWidth(*m_current_scene), FrameHeight(*m_current_scene)))
    return false;
  // Reading both elements relies on a successful computation having stored them.
  const std::vector<float>& p = instance->state->face_vertex_screen_position;
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): index = {}, position = [{}, {}]", key, index, p[0], p[1]);
  return true;
}

bool ControllerManager::ParamGetterQueryVertX(std::vector<float>& out, const std::string&) {
  return VertexCoordinate(CurrentInstance(), 0, out);
}

bool ControllerManager::ParamGetterQueryVertY(std::vector<float>& out, const std::string&) {
  return VertexCoordinate(CurrentInstance(), 1, out);
}

bool ControllerManager::ParamGetterLocalBoundingBox(std::vector<float>& out, const std::string&) {
  Instance* instance = CurrentInstance();
  if (!instance) return false;
  out = instance->ComputeLocalBoundingBox(m_current_scene->bounding_box);
  return true;
}

bool ControllerManager::ParamGetterBoundingBox(std::vector<float>& out, const std::string&) {
  Instance* instance = CurrentInstance();
  if (!instance) return false;
  const SceneParams& scene = *m_current_scene;
  // The result is left in the instance's state and copied from there, so this getter changes the
  // instance.
  instance->ComputeBoundingBox(scene.bounding_box, scene.mat_mvp_override_enable, scene.mat_model_override);
  out = instance->state->transformed_bounding_box;
  return true;
}

bool ControllerManager::ParamGetterGetBoneCoordinateScreen(std::vector<float>& out, const std::string& key) {
  Instance* instance = CurrentInstance();
  // The null test comes first and stops the call; when the computation fails, out keeps its old
  // contents.
  if (!instance || !instance->ComputeBoneScreenCoordinate(KeyText(ParsedKey(key), "param"), FrameWidth(*m_current_scene),
                                                          FrameHeight(*m_current_scene)))
    return false;
  out = instance->state->screen_coordinate;
  return true;
}

bool ControllerManager::ParamGetterHeadCenterScreenCoordinate(std::vector<float>& out, const std::string&) {
  Instance* instance = CurrentInstance();
  // Here the instance writes straight into out, with no copy from its state.
  return instance &&
         instance->GetHeadCenterScreenCoordinate(FrameWidth(*m_current_scene), FrameHeight(*m_current_scene), out);
}

}  // namespace Controller

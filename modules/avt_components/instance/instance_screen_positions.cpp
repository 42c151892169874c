// Where bones and the head's centre are: a bone in the world, a bone and the head centre in pixels.
// Bone positions are in the skeleton's space, the head's box and the reference positions in the
// model's: each is carried to the frame as the draw carries it.
#include <glm/gtc/type_ptr.hpp>

#include "modules/avt_components/behaviour/animator_component.h"
#include "modules/avt_components/bundles/mesh_component_object.h"
#include "modules/avt_components/controller/vector_to_string.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/instance/instance_state.h"
#include "modules/avt_components/instance/screen_projection.h"
#include "utils/log.h"
#include "utils/operation_name.h"

namespace Controller {

std::vector<float> Instance::GetBoneWorldPos(std::string key) const {
  const auto found = state->bone_positions.find(key);
  if (found == state->bone_positions.end()) return {};
  const glm::vec4 p = state->model_matrix * glm::vec4(found->second, 1.0f);
  return {p.x, p.y, p.z, p.w};
}

bool Instance::ComputeBoneScreenCoordinate(const std::string& bone_name, int width, int height) {
  if (bone_name.empty()) {
    KLOGW(LOG_MODULE_AVT, "ControllerManager::GetParam(get_bone_coordinate_screen):bone_name type error");
    return false;
  }
  glm::mat4 global(1.0f);
  if (!state->animator || !state->animator->GetBoneGlobalMatFromSkeletonTree(bone_name, glm::value_ptr(global))) {
    KLOGW(LOG_MODULE_AVT, "ControllerManager::GetParam(get_bone_coordinate_screen): there is no {} in skeleton tree",
          bone_name);
    return false;
  }
  glm::vec2 ndc;
  if (!ClipToNdc(state->SkeletonToClipMatrix(), glm::vec3(global[3]), ndc)) return false;
  state->screen_coordinate = {static_cast<float>(width) * (ndc.x * 0.5f + 0.5f),
                              static_cast<float>(height) * (ndc.y * 0.5f + 0.5f)};
  KLOGD(LOG_MODULE_AVT, "ControllerManager::GetParam(get_bone_coordinate_screen): bone_name = {}, position = {}",
        bone_name, VectorToString(state->screen_coordinate));
  return true;
}

bool Instance::GetHeadCenterScreenCoordinate(int width, int height, std::vector<float>& result) const {
  // Only a head still bound here counts: the state's pointer does not keep the object alive.
  const MeshComponentObject* head = nullptr;
  for (const auto& object : mesh_objects)
    if (object && object.get() == state->head_mesh_object) head = object.get();
  if (!head) {
    KLOGW(LOG_MODULE_AVT, "{}: no head component",
          kelo::OperationName("vkGetInstanceHeadCenterScreenCoordinate", "GetHeadCenterScreenCoordinate"));
    return false;
  }
  const std::vector<float> box = head->m_bounding_box;
  if (box.size() < 6) return false;
  // The head's box in the model's space, placed and turned as the draw places it.
  const glm::mat4& m = state->mvp_matrix;
  glm::vec2 sum(0.0f);
  for (const glm::vec3& corner : {glm::vec3(box[0], box[1], box[2]), glm::vec3(box[3], box[4], box[5])}) {
    glm::vec2 ndc;
    if (!ClipToNdc(m, corner, ndc)) return false;
    sum += ndc * 0.5f + 0.5f;
  }
  result = {static_cast<float>(width) * 0.5f * sum.x, static_cast<float>(height) * 0.5f * sum.y};
  KLOGI(LOG_MODULE_AVT, "{}: result = {}", "GetHeadCenterScreenCoordinate", VectorToString(result));
  return true;
}

}  // namespace Controller

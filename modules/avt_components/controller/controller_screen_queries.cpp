// Where an instance is, by handle: its position, its box, and pixel positions of a head vertex,
// the head centre, a bone and the box; a scene's clip planes.
#include "modules/avt_components/controller/controller_manager.h"
#include "modules/avt_components/controller/screen_queries.h"
#include "modules/avt_components/controller/vector_to_string.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/instance/instance_state.h"
#include "utils/log.h"

namespace Controller {

// The checks short-circuit: the output buffer is tested before the handle is looked up, and the
// state is read only once both have passed. The shared pointers hold the scene and the instance
// for the length of the call.
bool ControllerManager::GetInstancePosition(uint32_t handle, float* out, int size) const {
  std::shared_ptr<SceneParams> scene;
  std::shared_ptr<Instance> instance;
  if (!UsableBuffer(out, size) || !QuerySceneAndInstanceByInstanceHandle(scene, instance, handle)) return false;
  const std::vector<float>& current = instance->state->transform_current;
  // The first three floats of the current transform are the position, so that vector must hold at
  // least three.
  return CopyAnswer({current[0], current[1], current[2]}, out, size);
}

bool ControllerManager::GetInstanceLocalBoundingBox(uint32_t handle, float* out, int size) const {
  std::shared_ptr<SceneParams> scene;
  std::shared_ptr<Instance> instance;
  if (!UsableBuffer(out, size) || !QuerySceneAndInstanceByInstanceHandle(scene, instance, handle)) return false;
  // The scene's own box goes in as an argument, so the answer depends on the scene as well as on
  // the instance.
  const std::vector<float> box = instance->ComputeLocalBoundingBox(scene->bounding_box);
  // The box is logged before it is judged, so the log also shows a box that the caller is then
  // refused.
  KLOGI(LOG_MODULE_AVT, "{}: aabb = {}", "GetInstanceLocalBoundingBox", VectorToString(box));
  // The seed box that no mesh box widened is no answer.
  return Instance::IsBox(box) && CopyAnswer(box, out, size);
}

// The instance leaves its result in its state and the copy reads it from there. The && keeps that
// order: after a failed computation, the position stored by an earlier call is not handed out as
// this one's.
bool ControllerManager::GetInstanceFaceVertexScreenCoordinate(uint32_t handle, int index, float* out, int size) {
  std::shared_ptr<SceneParams> scene;
  std::shared_ptr<Instance> instance;
  if (!UsableBuffer(out, size) || !QuerySceneAndInstanceByInstanceHandle(scene, instance, handle)) return false;
  // A vertex no head lists is refused rather than answered with the model origin.
  return instance->ComputeFaceVertexScreenCoordinate(index, FrameWidth(*scene), FrameHeight(*scene)) &&
         CopyAnswer(instance->state->face_vertex_screen_position, out, size);
}

bool ControllerManager::GetInstanceHeadCenterScreenCoordinate(uint32_t handle, float* out, int size) const {
  std::shared_ptr<SceneParams> scene;
  std::shared_ptr<Instance> instance;
  if (!UsableBuffer(out, size) || !QuerySceneAndInstanceByInstanceHandle(scene, instance, handle)) return false;
  // This result comes back through a local vector instead of a field of the instance's state, and
  // is copied only when the computation reports success.
  std::vector<float> centre;
  return instance->GetHeadCenterScreenCoordinate(FrameWidth(*scene), FrameHeight(*scene), centre) &&
         CopyAnswer(centre, out, size);
}

bool ControllerManager::GetInstanceBoneScreenCoordinate(uint32_t handle, const char* bone_name, float* out, int size) {
  std::shared_ptr<SceneParams> scene;
  std::shared_ptr<Instance> instance;
  if (!UsableBuffer(out, size) || !QuerySceneAndInstanceByInstanceHandle(scene, instance, handle)) return false;
  // A null bone name is looked up as an empty string, so the instance does not receive the null
  // pointer.
  return instance->ComputeBoneScreenCoordinate(bone_name ? bone_name : "", FrameWidth(*scene), FrameHeight(*scene)) &&
         CopyAnswer(instance->state->screen_coordinate, out, size);
}

bool ControllerManager::GetInstanceBoundingBoxScreenCoordinate(uint32_t handle, float* out, int size,
                                                               const float offsets[6]) {
  std::shared_ptr<SceneParams> scene;
  std::shared_ptr<Instance> instance;
  // The array parameter is really a pointer, so its length is not checked: the caller must supply
  // six readable floats. Null is refused here because all six are read below.
  if (!offsets || !UsableBuffer(out, size) || !QuerySceneAndInstanceByInstanceHandle(scene, instance, handle))
    return false;
  return CopyAnswer(instance->ComputeBoundingBoxScreenCoordinate(FrameWidth(*scene), FrameHeight(*scene),
                                                                 scene->bounding_box, offsets[0], offsets[1],
                                                                 offsets[2], offsets[3], offsets[4], offsets[5]),
                    out, size);
}

// The handle names a scene here, not an instance as in the queries above. An unknown handle
// answers 0, which a caller cannot tell from a stored 0.
float ControllerManager::GetProjectionMatrixZnear(uint32_t handle) const {
  std::shared_ptr<SceneParams> scene;
  return QuerySceneBySceneHandle(scene, handle) ? scene->znear : 0.0f;
}

// Takes a scene handle and answers 0 for an unknown one, like the near plane above.
float ControllerManager::GetProjectionMatrixZfar(uint32_t handle) const {
  std::shared_ptr<SceneParams> scene;
  return QuerySceneBySceneHandle(scene, handle) ? scene->zfar : 0.0f;
}

}  // namespace Controller

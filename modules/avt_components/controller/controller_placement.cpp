// Placing instances in their scene and setting a scene's camera, by handle.
#include <algorithm>

#include "modules/avt_components/controller/controller_manager.h"
#include "modules/avt_components/controller/placement.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/instance/instance_state.h"
#include "modules/avt_components/params/setter_checks.h"
#include "modules/avt_components/scene/scene_params.h"
#include "utils/log.h"

namespace Controller {
namespace {

// Channels 0 to 2 are the translation, 3 to 5 the rotation angles.
constexpr size_t kTranslation = 0;
// With StartMove's default count of 3, a move starting here covers channels 3, 4 and 5 and leaves
// the translation channels as they are.
constexpr size_t kRotation = 3;

// This is the channel that SetInstanceTargetAngle_Impl writes as a literal 4. The two must stay
// equal, or the step would be worked out for a channel whose target did not change.
constexpr size_t kRotationY = 4;

// Turns stored targets into a linear move by giving each chosen channel a constant step per frame.
// The targets must be written before the call, and current values are only read. With current 10,
// target 40 and 30 frames, the step is 1.0. The channels first to first + count - 1 must lie
// within the six that exist.
bool StartMove(const std::shared_ptr<SceneParams>& scene, const std::shared_ptr<Instance>& instance, int frame_count,
               size_t first, size_t count = 3) {
  if (!scene || !instance) return false;
  Instance::State& s = *instance->state;
  // Out-of-range frame counts are pulled into the scene's bounds, not refused: with bounds 1 and
  // 100, a count of 0 becomes 1 and 250 becomes 100. The minimum is applied last, so it wins if
  // the bounds cross.
  const int frames = std::max(scene->move_frame_count_min, std::min(frame_count, scene->move_frame_count_max));
  // A scene whose bounds allow no frame at all still arrives in one.
  const float n = static_cast<float>(std::max(frames, 1));
  for (size_t i = first; i < first + count; ++i) {
    s.transform_moving[i] = true;
    // The step is fixed from the values at this moment, so a target changed later needs another
    // StartMove. A move restarted halfway sets out from where the channel is now: current 20,
    // target 40 and 10 frames give 2.0.
    s.transform_step[i] = (s.transform_target[i] - s.transform_current[i]) / n;
  }
  return true;
}

// The main loop rebuilds the projection from the planes, and judges them as a pair there.
void SetClipPlane(SceneParams& scene, float& plane, float value) {
  plane = value;
  // While this flag is set, AddInstance also refuses to copy the scene's matrices into a new
  // instance.
  scene.camera_dirty = true;
}

}  // namespace

// Stores the target only; the step stays as it was until StartMove runs. The angle is not wrapped:
// with a current value of 350 and a target of 10, the next step is -340 / frames, not +20 /
// frames.
bool SetInstanceTargetAngle_Impl(std::shared_ptr<Instance> instance, float angle) {
  if (!instance) return false;
  instance->state->transform_target[4] = angle;
  return true;
}

// Each axis is limited by the instance's own range before it is stored, so the stored target can
// differ from the position asked for. The scene is not read and may be null here.
bool SetInstanceTargetPosition_Impl(std::shared_ptr<SceneParams>, std::shared_ptr<Instance> instance, float x, float y,
                                    float z) {
  if (!instance) return false;
  Instance::State& s = *instance->state;
  const float position[3] = {x, y, z};
  for (int i = 0; i < 3; ++i)
    s.transform_target[i] = ClampToRange(position[i], s.model_move_range_min[i], s.model_move_range_max[i]);
  return true;
}

// Despite the name, no position is put back to a default: the three translation channels start
// moving from their current values to the targets already stored.
bool InstanceResetTranslation(std::shared_ptr<SceneParams> scene, std::shared_ptr<Instance> instance, int frame_count) {
  return StartMove(scene, instance, frame_count, kTranslation);
}

// Restarts all three angles towards their stored targets, whereas SetInstanceTargetAngle moves
// channel 4 alone.
bool InstanceResetRotation(std::shared_ptr<SceneParams> scene, std::shared_ptr<Instance> instance, int frame_count) {
  return StartMove(scene, instance, frame_count, kRotation);
}

bool ControllerManager::SetInstanceTargetAngle(uint32_t handle, float angle, int frame_count) {
  std::shared_ptr<SceneParams> scene;
  std::shared_ptr<Instance> instance;
  if (!QuerySceneAndInstanceByInstanceHandle(scene, instance, handle)) return false;
  // The check comes before the first write, so a refused call leaves the old target and any
  // running move as they were.
  if (!UsableNumbers("SetInstanceTargetAngle", {angle})) return false;
  // The target has to be in place before StartMove, which derives the step from it; in the reverse
  // order the instance would head for the previous angle.
  SetInstanceTargetAngle_Impl(instance, angle);
  // Only the turn about y has a new target: x and z keep moving (or resting) as they were.
  StartMove(scene, instance, frame_count, kRotationY, 1);
  KLOGI(LOG_MODULE_AVT, "{}: angle = {}, frame_count = {}", "SetInstanceTargetAngle", angle, frame_count);
  return true;
}

// A false result means an unknown handle or refused numbers. An odd frame_count is no reason to
// fail, because StartMove limits it.
bool ControllerManager::SetInstanceTargetPosition(uint32_t handle, float x, float y, float z, int frame_count) {
  std::shared_ptr<SceneParams> scene;
  std::shared_ptr<Instance> instance;
  if (!QuerySceneAndInstanceByInstanceHandle(scene, instance, handle)) return false;
  if (!UsableNumbers("SetInstanceTargetPosition", {x, y, z})) return false;
  SetInstanceTargetPosition_Impl(scene, instance, x, y, z);
  InstanceResetTranslation(scene, instance, frame_count);
  // The log shows the coordinates as requested, before the limiting to the instance's range.
  KLOGI(LOG_MODULE_AVT, "{}: x = {}, y = {}, z = {}, frame_count = {}", "SetInstanceTargetPosition", x, y, z,
        frame_count);
  return true;
}

bool ControllerManager::SetInstanceTargetPositionRange(uint32_t handle, float min_x, float min_y, float min_z,
                                                       float max_x, float max_y, float max_z) {
  std::shared_ptr<SceneParams> scene;
  std::shared_ptr<Instance> instance;
  if (!QuerySceneAndInstanceByInstanceHandle(scene, instance, handle)) return false;
  if (!UsableNumbers("SetInstanceTargetPositionRange", {min_x, min_y, min_z, max_x, max_y, max_z})) return false;
  instance->SetTargetPositionRange({min_x, min_y, min_z, max_x, max_y, max_z});
  return true;
}

// Unlike the position and angle setters, this one takes no frame count and writes the new scale
// directly instead of starting a move.
bool ControllerManager::SetInstanceScale(uint32_t handle, float center_x, float center_y, float center_z, float scale) {
  std::shared_ptr<SceneParams> scene;
  std::shared_ptr<Instance> instance;
  if (!QuerySceneAndInstanceByInstanceHandle(scene, instance, handle)) return false;
  if (!UsableNumbers("SetInstanceScale", {center_x, center_y, center_z, scale})) return false;
  Instance::State& s = *instance->state;
  s.scale_center = glm::vec3(center_x, center_y, center_z);
  // One float fills all three axes, so the scale is uniform: 1.5 becomes (1.5, 1.5, 1.5).
  s.scale_size = glm::vec3(scale);
  s.transform_dirty = true;
  KLOGI(LOG_MODULE_AVT, "{}: scale_center = [{}, {}, {}], scale = {}", "SetInstanceScale", center_x, center_y, center_z,
        scale);
  return true;
}

bool ControllerManager::EnableInstanceRotateWithoutAnimationTranslation(uint32_t handle, int enable) {
  std::shared_ptr<SceneParams> scene;
  std::shared_ptr<Instance> instance;
  if (!QuerySceneAndInstanceByInstanceHandle(scene, instance, handle)) return false;
  Instance::State& s = *instance->state;
  // Only positive values switch this on: 1 and 2 enable it, 0 and -1 disable it.
  s.rotate_without_animation_translation = enable > 0;
  s.transform_dirty = true;
  KLOGI(LOG_MODULE_AVT, "{}: value = {}", "EnableInstanceRotateWithoutAnimationTranslation",
        s.rotate_without_animation_translation);
  return true;
}

// Expects a scene handle; an instance handle is not translated to its scene. The plane is stored
// without comparing it to zfar, so the two planes can be set in either order.
bool ControllerManager::SetProjectionMatrixZnear(uint32_t handle, float z_near) {
  std::shared_ptr<SceneParams> scene;
  if (!QuerySceneBySceneHandle(scene, handle)) return false;
  if (!UsableNumbers("SetProjectionMatrixZnear", {z_near})) return false;
  SetClipPlane(*scene, scene->znear, z_near);
  KLOGI(LOG_MODULE_AVT, "{}: z_near = {}", "SetProjectionMatrixZnear", z_near);
  return true;
}

bool ControllerManager::SetProjectionMatrixZfar(uint32_t handle, float z_far) {
  std::shared_ptr<SceneParams> scene;
  if (!QuerySceneBySceneHandle(scene, handle)) return false;
  if (!UsableNumbers("SetProjectionMatrixZfar", {z_far})) return false;
  SetClipPlane(*scene, scene->zfar, z_far);
  KLOGI(LOG_MODULE_AVT, "{}: z_far = {}", "SetProjectionMatrixZfar", z_far);
  return true;
}

bool ControllerManager::SetViewMatrix(uint32_t handle, float eye_x, float eye_y, float eye_z, float center_x,
                                      float center_y, float center_z, float up_x, float up_y, float up_z) {
  std::shared_ptr<SceneParams> scene;
  if (!QuerySceneBySceneHandle(scene, handle)) return false;
  if (!UsableNumbers("SetViewMatrix", {eye_x, eye_y, eye_z, center_x, center_y, center_z, up_x, up_y, up_z}))
    return false;
  // Eye, centre and up vector are replaced together, after all nine numbers have passed the check,
  // so a refused call cannot leave a half-changed camera.
  scene->render_camera_position = glm::vec3(eye_x, eye_y, eye_z);
  scene->render_center_position = glm::vec3(center_x, center_y, center_z);
  scene->render_camera_up = glm::vec3(up_x, up_y, up_z);
  scene->camera_dirty = true;
  KLOGI(LOG_MODULE_AVT, "{}: eye = [{}, {}, {}], center = [{}, {}, {}], up = [{}, {}, {}]", "SetViewMatrix", eye_x,
        eye_y, eye_z, center_x, center_y, center_z, up_x, up_y, up_z);
  return true;
}

}  // namespace Controller

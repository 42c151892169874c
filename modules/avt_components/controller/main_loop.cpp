// The avatar frame on the current scene: clock, tracking, the render list, the per-instance
// updates in their fixed order, then the scene render.
#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "core/kelo_context.h"
#include "modules/avt_components/behaviour/animator_component.h"
#include "modules/avt_components/behaviour/camera_clip_mixer.h"
#include "modules/avt_components/behaviour/camera_component.h"
#include "modules/avt_components/bundles/mesh_component_object.h"
#include "modules/avt_components/controller/controller_manager.h"
#include "modules/avt_components/controller/flip_view_matrix.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/instance/instance_state.h"
#include "modules/avt_components/scene/clip_planes.h"
#include "modules/avt_components/scene/scene_params.h"
#include "modules/avt_components/scene/scene_time.h"
#include "modules/avt_components/scene/sprite_component.h"
#include "modules/global/vantelisk/vantelisk.h"
#include "utils/log.h"

namespace Controller {
namespace {

// Start value of the search for the lowest point, and so also its upper limit: with no usable
// bounding box the ground height comes out as 100.
constexpr float kNoGround = 100.0f;
constexpr const char* kRootBone = "Root_M";

// Negating the first column reverses what view-space x adds to clip space: with 2 in
// projection[0][0], an x of 0.5 gives -1 instead of 1. The parameter is a copy, so the caller's
// matrix stays as it was.
glm::mat4 MirroredProjection(glm::mat4 projection) {
  projection[0] = -projection[0];
  return projection;
}

// The right-handed look-at view; false (view untouched) when eye, centre and up give no frame.
bool LookAt(const glm::vec3& eye, const glm::vec3& centre, const glm::vec3& up, glm::mat4& view) {
  const glm::vec3 forward = centre - eye;
  // Eye and centre in the same place have no direction, and normalizing a zero vector would put
  // NaN into the view.
  if (glm::dot(forward, forward) <= 0.0f) return false;
  const glm::vec3 f = glm::normalize(forward);
  const glm::vec3 side = glm::cross(f, up);
  // The cross product is zero when up is zero or parallel to the viewing direction.
  if (glm::dot(side, side) <= 0.0f) return false;
  const glm::vec3 s = glm::normalize(side);
  const glm::vec3 u = glm::cross(s, f);
  // GLM stores columns, so s, u and -f form the rows. With the eye at (0, 0, 5), the centre at the
  // origin and up (0, 1, 0), f is (0, 0, -1), s is (1, 0, 0), and the last column becomes (0, 0,
  // -5, 1): the centre lies 5 units ahead, on negative z.
  view = glm::mat4(1.0f);
  view[0] = glm::vec4(s.x, u.x, -f.x, 0.0f);
  view[1] = glm::vec4(s.y, u.y, -f.y, 0.0f);
  view[2] = glm::vec4(s.z, u.z, -f.z, 0.0f);
  view[3] = glm::vec4(-glm::dot(s, eye), -glm::dot(u, eye), glm::dot(f, eye), 1.0f);
  return true;
}

// What keeps the camera's field of view or size from making a projection in its mode; the
// planes are judged as a pair apart (UsableClipPlanes), whichever of them a host set last.
enum ProjectionFault : int32_t { kProjects = 0, kFieldOfView, kOrthographicSize };

constexpr float kMaxFieldOfView = 180.0f;

ProjectionFault FaultOf(const SceneParams& scene, bool perspective) {
  // Written as a negated range so that a NaN field of view counts as a fault too, as do 0 and 180
  // themselves.
  if (perspective && !(scene.render_fov > 0.0f && scene.render_fov < kMaxFieldOfView)) return kFieldOfView;
  if (!perspective && scene.render_orth_size == 0.0f) return kOrthographicSize;
  return kProjects;
}

// One warning when a fault begins; the projection built last stays meanwhile.
void SayFault(SceneParams& scene, ProjectionFault fault) {
  // A return to kProjects is recorded without a message, so the same fault warns again if it comes
  // back later.
  if (scene.projection_fault == fault) return;
  scene.projection_fault = fault;
  constexpr const char* kKept = "the last projection is kept";
  if (fault == kFieldOfView)
    KLOGW(LOG_MODULE_AVT, "{}: a field of view of {} degrees is not between 0 and 180; {}", "RebuildCameraMatrices",
          scene.render_fov, kKept);
  else if (fault == kOrthographicSize)
    KLOGW(LOG_MODULE_AVT, "{}: an orthographic size of 0 gives no projection; {}", "RebuildCameraMatrices", kKept);
}

// False (projection untouched) for a frame of no height.
bool Orthographic(const SceneParams& scene, const ClipPlanes& planes, glm::mat4& projection) {
  // The height is the divisor of the aspect ratio.
  if (scene.frame_height <= 0.0f) return false;
  projection = OrthographicProjection(scene.render_orth_size, scene.frame_width / scene.frame_height, planes);
  return true;
}

bool Perspective(const SceneParams& scene, const ClipPlanes& planes, glm::mat4& projection) {
  if (scene.frame_height <= 0.0f || scene.frame_width <= 0.0f) return false;
  CreateProjectionMatrix_FOV_GLReal(scene.render_fov, static_cast<int>(scene.frame_width),
                                    static_cast<int>(scene.frame_height), planes.near_plane, planes.far_plane, 0,
                                    projection);
  return true;
}

// Translations of the reference bones named by the scene's bone-name map.
void ReadReferencePositions(const SceneParams& scene, const AnimatorComponent& animator, bool deformed,
                            std::map<std::string, glm::vec3>& out) {
  // Column-major 4x4 matrix; elements 12 to 14 are its translation.
  float m[16];
  for (const auto& [reference, bone] : scene.bone_group.bone_name_map) {
    // A bone the skeleton lacks gets no entry, so readers of the map must expect missing names.
    if (!animator.GetBoneGlobalMatFromSkeletonTree(bone, m)) continue;
    out[reference] = glm::vec3(m[12], m[13], m[14]);
    if (deformed)
      KLOGI(LOG_MODULE_AVT, "{}: {} pos = [{}, {}, {}]", "MainLoop", reference, m[12], m[13], m[14]);
    else
      KLOGI(LOG_MODULE_AVT, "{}: {} original pos = [{}, {}, {}]", "MainLoop", reference, m[12], m[13], m[14]);
  }
}

}  // namespace

// A change of either the output or the input size marks the camera dirty. MainLoop calls this
// before it tests that flag, so the projection follows the new aspect ratio in the same frame.
void ControllerManager::UpdateFrameSize(SceneParams& scene) {
  const float width = static_cast<float>(g_context.m_output_image_size[0]);
  const float height = static_cast<float>(g_context.m_output_image_size[1]);
  const float in_width = static_cast<float>(g_context.g_image_w);
  const float in_height = static_cast<float>(g_context.g_image_h);
  if (scene.frame_width != width || scene.frame_height != height || scene.input_width != in_width ||
      scene.input_height != in_height) {
    scene.frame_width = width;
    scene.frame_height = height;
    scene.input_width = in_width;
    scene.input_height = in_height;
    scene.camera_dirty = true;
  }
}

// Reuses a map node that EmptyRenderList put aside, so a list of steady size needs no new node
// allocations from frame to frame.
void ControllerManager::AddToRenderList(int id, const std::shared_ptr<Instance>& instance) {
  if (m_render_nodes.empty()) {
    m_render_instances.emplace(id, instance);
    return;
  }
  auto node = std::move(m_render_nodes.back());
  m_render_nodes.pop_back();
  node.key() = id;
  node.mapped() = instance;
  m_render_instances.insert(std::move(node));
}

void ControllerManager::EmptyRenderList() {
  while (!m_render_instances.empty()) {
    auto node = m_render_instances.extract(m_render_instances.begin());
    // The node is kept but its instance is let go, otherwise the pool would keep removed instances
    // alive.
    node.mapped().reset();
    m_render_nodes.push_back(std::move(node));
  }
}

// Rebuilds view, projection and their mirrored forms from the scene's camera settings. It needs
// the render list of this frame, because it marks the listed instances for a transform update.
void ControllerManager::RebuildCameraMatrices(SceneParams& scene) {
  // An open human processor forces perspective whatever project_mode says. Otherwise 0 is
  // perspective and 1 orthographic; with any other value neither builder runs and the projection
  // stays.
  const bool perspective = scene.human_processor_is_open || scene.project_mode == 0;
  const bool orthographic = !perspective && scene.project_mode == 1;
  const ClipPlanes& planes = UsableClipPlanes(scene);
  // Planes out of order keep the last projection, as a field of view or size that makes none does.
  const bool planes_usable = !scene.planes_refused;
  // With refused planes the field of view and size are not judged, and the fault recorded earlier
  // stays as it is.
  const ProjectionFault fault = planes_usable ? FaultOf(scene, perspective) : kProjects;
  if (planes_usable) SayFault(scene, fault);
  const bool build = planes_usable && fault == kProjects;
  // The planes are noted only when a projection was really built from them, so projection_planes
  // keeps describing mat_proj.
  if (orthographic && build && Orthographic(scene, planes, scene.mat_proj)) scene.projection_planes = planes;
  // The result is ignored on purpose of the fallback: when the camera vectors give no frame, the
  // last view stays.
  LookAt(scene.render_camera_position, scene.render_center_position, scene.render_camera_up, scene.mat_view);
  // Mirrored in the previous frame's ground.
  scene.mat_view_reflect = GetFlipViewMatrix(scene.mat_view, scene.reflection_plane_height);
  if (perspective && build && Perspective(scene, planes, scene.mat_proj)) scene.projection_planes = planes;
  // Comes after both builders, so it mirrors the projection that is in force now, new or kept.
  scene.mat_proj_reflect = MirroredProjection(scene.mat_proj);
  for (const auto& [id, instance] : m_render_instances) instance->state->transform_dirty = true;
  scene.camera_dirty = false;
}

// Reads the reference bones twice, first in the original pose and then deformed, so that
// GroundHeight can compare the two. Runs only while items_dirty is set.
void ControllerManager::UpdateReferencePositions(const std::shared_ptr<SceneParams>& scene, Instance& instance,
                                                 Constants::RENDER_MODE mode) {
  Instance::State& s = *instance.state;
  if (!s.items_dirty) return;
  s.bone_original_positions.clear();
  s.bone_positions.clear();
  // The reset has to come first: the original positions must not contain a deformation left from
  // an earlier update.
  instance.ResetSkeletonTreeToOriginal();
  if (s.animator) ReadReferencePositions(*scene, *s.animator, false, s.bone_original_positions);
  instance.UpdateSkeletonTreeByDeformation(scene, mode);
  if (s.animator) ReadReferencePositions(*scene, *s.animator, true, s.bone_positions);
  s.items_dirty = false;
  // MainLoop calls CreateBoneCollision right after this function.
  s.bone_collision_dirty = true;
}

// The lowest box bottom among the listed instances, each shifted by how far deformation moved its
// root vertically. A box[1] of -2 with an offset of 5 gives 3; a second instance at 0 brings the
// result down to 0.
float ControllerManager::GroundHeight(SceneParams& scene) {
  float h = kNoGround;
  const std::string& root = scene.bone_group.bone_name_map[kRootBone];
  for (const auto& [id, instance] : m_render_instances) {
    const Instance::State& s = *instance->state;
    float offset_y = 0.0f;
    const auto deformed = s.bone_positions.find(root);
    const auto original = s.bone_original_positions.find(root);
    // Unless both positions are known the offset stays 0 and the box alone decides.
    if (deformed != s.bone_positions.end() && original != s.bone_original_positions.end())
      offset_y = deformed->second.y - original->second.y;
    const std::vector<float> box = instance->ComputeLocalBoundingBox(scene.bounding_box);
    // Element 1 is read as the lower y bound, so an instance with a shorter result takes no part.
    if (box.size() > 1) h = std::min(h, offset_y + box[1]);
  }
  return h;
}

// Runs one frame. Returns false, with nothing changed, when there is no controller handle or
// current scene; otherwise it always reaches Render.
bool ControllerManager::MainLoop() {
  if (m_controller_handle == 0 || !m_current_scene) return false;
  const std::shared_ptr<SceneParams> scene_ptr = m_current_scene;  // the frame keeps it alive
  SceneParams& scene = *scene_ptr;
  const auto mode = static_cast<Constants::RENDER_MODE>(scene.render_mode);
  const bool ar_mode = mode != Constants::RENDER_MODE::Normal;

  // First, since lights, sprites, triggers and skeletons below all advance by m_delta_time.
  m_delta_time = AdvanceSceneTime(scene);
  UpdateFrameSize(scene);

  // Tracking precedes the list because outside Normal mode face_tracked decides which instances
  // enter it.
  ProcessFaceTracking();
  ProcessHumanAnimationDriver();

  EmptyRenderList();
  for (const auto& [id, instance] : scene.instances) {
    if (!instance) continue;
    // An instance with all its mesh objects hidden is left out, even if it is visible itself.
    const bool any_visible = std::any_of(instance->mesh_objects.begin(), instance->mesh_objects.end(),
                                         [](const auto& object) { return object && object->m_visible; });
    const Instance::State& s = *instance->state;
    if (s.visible && any_visible && (!ar_mode || s.face_tracked > 0))
      AddToRenderList(static_cast<int>(id), instance);
  }

  // Covers every instance of the scene, not just the listed ones.
  for (const auto& [id, instance] : scene.instances) {
    if (!instance) continue;
    for (const auto& object : instance->mesh_objects)
      if (object) object->UpdateDrawcallsOfFrame(instance.get(), scene_ptr, m_global_params);
  }

  scene.avatar_system.Prepare();
  scene.light_system.Update(m_delta_time);

  // After the list is filled, because the rebuild sets transform_dirty through it, and before the
  // updates that use the matrices.
  if (scene.camera_dirty) RebuildCameraMatrices(scene);

  for (const auto& [id, instance] : m_render_instances) {
    instance->UpdateComponentState(scene_ptr, m_global_params);
    UpdateReferencePositions(scene_ptr, *instance, mode);
    instance->CreateBoneCollision(scene_ptr);
  }

  // The height found here is newer than the one RebuildCameraMatrices mirrored with; when a camera
  // clip mixer exists, UpdateCameraAnimation mirrors the view again with this value.
  if (scene.enable_ground_reflection && !ar_mode) {
    scene.reflection_plane_height = GroundHeight(scene);
    if (scene.mat_mvp_override_enable) {
      scene.mat_flip_view_override = GetFlipViewMatrix(scene.mat_view_override, scene.reflection_plane_height);
      scene.mat_flip_proj_override = MirroredProjection(scene.mat_proj_override);
    }
  }

  for (const auto& [id, instance] : m_render_instances) instance->Preprocess(scene_ptr, m_global_params, mode);

  // Must precede the skeleton updates below, which take the reflected matrices and may find
  // transform_dirty set by a moving camera.
  UpdateCameraAnimation(scene_ptr, ar_mode);

  for (const auto& [handle, layer] : scene.sprite_components)
    if (layer) layer->UpdateUVAnimation(m_delta_time);

  // The two trigger stages enclose the skeleton update: this one runs before the bones move, the
  // after_skeleton one once they and the UV animation are current.
  scene.CheckTriggerEventsAndUpdateTriggers(m_render_instances, TRIGGER_EVENT_STAGE_LEVEL::before_skeleton,
                                            m_delta_time);

  for (const auto& [id, instance] : m_render_instances) {
    instance->UpdateSkeletonTreeAndMVP(scene_ptr, scene.time_current, m_delta_time, mode, scene.mat_view,
                                       scene.mat_proj, scene.mat_view_reflect, scene.mat_proj_reflect);
    // The expression frame ids are set for each instance before UpdateAnim and UpdateState run
    // below.
    UpdateExpressionFrameIds(scene, static_cast<uint32_t>(id), *instance);
  }

  scene.uv_animation_manager.UpdateAnim(m_delta_time);
  scene.uv_animation_manager.UpdateState();
  scene.CheckTriggerEventsAndUpdateTriggers(m_render_instances, TRIGGER_EVENT_STAGE_LEVEL::after_skeleton,
                                            m_delta_time);

  Render();
  FinishSceneTime(scene);
  // Render still needs the list. Emptying it now keeps it from holding instances between frames.
  EmptyRenderList();
  return true;
}

// Advances the camera clips, then brings the mirrored matrices up to date with the animated camera
// and this frame's ground height. Does nothing without a mixer.
void ControllerManager::UpdateCameraAnimation(const std::shared_ptr<SceneParams>& scene_ptr, bool ar_mode) {
  SceneParams& scene = *scene_ptr;
  if (!scene.camera_clip_mixer) return;
  CameraClipMixer& mixer = *scene.camera_clip_mixer;
  const std::string& focus = scene.bone_group.camera_focus_bone_name;
  // The focus bone's position is stored before mixer.Update, which receives the scene. An empty
  // answer leaves the last known position in place.
  if (scene.instance_current && CameraLocksLookAt(scene)) {
    std::vector<float> positions = scene.instance_current->GetBoneWorldPos(focus);
    if (!positions.empty()) scene.bone_positions[focus] = std::move(positions);
  }
  const bool changed = mixer.Update(static_cast<float>(scene.time_current), scene_ptr);
  if (changed)
    for (const auto& [id, instance] : m_render_instances) instance->state->transform_dirty = true;
  if (scene.enable_ground_reflection && !ar_mode) {
    glm::mat4 animated_view(1.0f);
    // Without a change, or when the animated camera gives no valid frame, the plain view is
    // mirrored instead.
    if (changed && LookAt(scene.anim_camera_position, scene.anim_camera_center, scene.anim_camera_up, animated_view))
      scene.mat_view_reflect = GetFlipViewMatrix(animated_view, scene.reflection_plane_height);
    else
      scene.mat_view_reflect = GetFlipViewMatrix(scene.mat_view, scene.reflection_plane_height);
    scene.mat_proj_reflect = MirroredProjection(scene.mat_proj);
  }
}

// True when a camera bound to the mixer's current project mode locks its look-at. The mixer is
// dereferenced unchecked, so the caller must have tested it, as UpdateCameraAnimation does.
bool ControllerManager::CameraLocksLookAt(const SceneParams& scene) const {
  const CameraClipMixer& mixer = *scene.camera_clip_mixer;
  for (const auto& [handle, camera] : scene.camera_components) {
    // The count test also protects the at() below, which throws for an unbound handle.
    if (!camera || mixer.bound_project_modes.count(handle) == 0) continue;
    if (static_cast<int32_t>(mixer.project_mode) == mixer.bound_project_modes.at(handle) && camera->isLockLookAt)
      return true;
  }
  return false;
}

// Picks one source of expression weights in order of priority: the animator's own, if it has both
// ids and weights, then the tracked ones while a face is tracked or a no_track transition is
// running, else m_no_weights.
void ControllerManager::UpdateExpressionFrameIds(SceneParams& scene, uint32_t id, Instance& instance) {
  const Instance::State& s = *instance.state;
  const std::vector<float>* weights = &m_no_weights;
  if (s.animator && !s.animator->m_bs_anim_ids.empty() && !s.animator->m_bs_anim_weights.empty())
    weights = &s.animator->m_bs_anim_weights;
  else if (s.face_tracked > 0 || scene.transition_system.IsInTransitExpression(id, TransitionCondition::no_track) ||
           scene.transition_system.IsInTransitTongue(id, TransitionCondition::no_track))
    weights = &s.tracked_expression;
  // m_frame_ids is a member reused for each instance, so its content belongs to this one only
  // until the next call.
  scene.bs_map.ToUVFrameID(*weights, m_frame_ids);
  FUVAnimationManager& uv = scene.uv_animation_manager;
  uv.SetFrameIDMap(uv.FGetInstance(instance.entity), UVAnimLayer::Expression, m_frame_ids);
}

}  // namespace Controller

// One avatar scene: its tracking switches, render camera and matrices, post-processing, shadow,
// reflection and lighting settings, default recolour targets, head reference data, instances
// and bound components, the per-scene systems, copies of the controller bundle's global data
// and the scene handle. The controller creates scenes, keeps them by handle and makes one
// current; its parameter tables write most fields, its main loop and renderer read them. Fields
// are read and written directly, on the host's calling thread under the context's mutex.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <nlohmann/json.hpp>

#include "modules/avt_components/behaviour/animation_system.h"
#include "modules/avt_components/behaviour/avatar_system.h"
#include "modules/avt_components/behaviour/transition_system.h"
#include "modules/avt_components/behaviour/trigger_records.h"
#include "modules/avt_components/behaviour/uv_animation_manager.h"
#include "modules/avt_components/bundles/light_system.h"
#include "modules/avt_components/instance/bs_map.h"
#include "modules/avt_components/instance/data_records.h"
#include "modules/avt_components/instance/gl_releasable.h"
#include "modules/avt_components/instance/server_info.h"
#include "modules/avt_components/params/bone_group.h"
#include "modules/avt_components/params/rigging_retargeter_buffer.h"
#include "modules/avt_components/rigging/bvh_input_processor.h"
#include "modules/avt_components/scene/clip_planes.h"
#include "modules/avt_components/scene/uuid_manager.h"

class CRawItem;
class GLTexture;

namespace Controller {

class CameraClipMixer;
class CameraComponent;
class ControllerGlobalParams;
class FlowerParticle;
class Instance;
class MeshComponentObject;
class TriggerComponent;
class PortalParticle;
class RenderTarget;
class SceneLights;
class SpriteComponent;
class TriggerSystem;

class SceneParams : public GLReleasable {
 public:
  using ShareTextures = std::map<std::string, std::shared_ptr<GLTexture>>;
  using ExprPostprocessSets = std::map<std::string, std::vector<ExprPostprocess>>;
  using HandleManager = UUIDManager<SceneParams>;

  // Takes a new scene handle and builds the defaults, the owned systems and the nine default
  // recolour targets. The global data is not kept: when there is one, the scene copies what it
  // needs of it (CopyGlobalData and the bone groups).
  SceneParams(std::shared_ptr<ControllerGlobalParams> global_params, int id_deprecated);
  // Gives the handle back.
  ~SceneParams() override;
  SceneParams(const SceneParams&) = delete;
  SceneParams& operator=(const SceneParams&) = delete;

  // LazyFreeGLResource, and the named textures give up their GL objects; the scene, its
  // instances and triggers stay, and the next frame makes what it needs again.
  void ReleaseGLResources() override;

  // What a new scene copies of the controller bundle's global data: its lights over the default
  // scene lights, the two material documents, the shared textures, the expression
  // post-processing sets and the rigging files, whose internal bone map (when there is one)
  // becomes the BVH input's internal skeleton.
  void CopyGlobalData(std::shared_ptr<SceneLights> default_lights, const nlohmann::json& nan_materials_doc,
                      const nlohmann::json& nv_materials_doc, const ShareTextures& textures,
                      const ExprPostprocessSets& expression_sets, const RiggingRetargeterBuffer& rigging);

  // Makes the trigger system when there is none; DestroyTriggerSystem drops it.
  void CreateTriggerSystem();
  void DestroyTriggerSystem();
  // Copies of the trigger system's global tables, which mesh packages' trigger files may name;
  // empty without a trigger system.
  std::unordered_map<std::string, TriggerEvent> GetGlobalTriggerEvents() const;
  std::unordered_map<std::string, TriggerAction> GetGlobalTriggerActions() const;
  // The scene's switches of its triggers; nothing without a trigger system. A trigger skeleton
  // animation plays at weight 1 while `enable` holds, else 0, on every instance at once.
  void EnableTriggerSystem(bool enable);
  void EnableTriggerSkeletonAnimation(bool enable);
  // Drops the triggers the instance's bundles added.
  void DestroyInstanceTriggers(int32_t entity);
  // Registers a copy of the mesh object's triggers for the instance (under the object's bundle
  // handle) and applies their defaults: dynamic bones, colours, UV frames. A component without
  // groups registers and applies nothing. The other withdraws the registration.
  void AddComponentTriggers(Instance* instance, MeshComponentObject* object, const TriggerComponent& triggers,
                            std::shared_ptr<ControllerGlobalParams> globals);
  void DeleteComponentTriggers(Instance* instance, MeshComponentObject* object);
  // The mesh bundle's trigger blendshape weights written into `expression`.
  void ProcessExpresssionByTrigger(int32_t entity, int32_t handle, float scale, std::vector<float>& expression) const;
  // The host callback the scene's triggers report to: an id of kelo::NativeCallbacks, 0 for none.
  void SetCallBackFunc(uint64_t callback_id);
  // One stage of the frame's triggers over the instances drawn: stage 0 tests face, colour and
  // bundle events, fires, starts fired skeleton animations and switches dynamic bones; stage 1
  // (after the skeleton update) tests animation, expression and bone events, fires, and applies
  // colours, UV frames and draw-call visibility. Any other stage does nothing.
  void CheckTriggerEventsAndUpdateTriggers(const std::map<int, std::shared_ptr<Instance>>& instances,
                                           TRIGGER_EVENT_STAGE_LEVEL stage, double elapsed);

  // Releases the render targets (forgetting them) and the light buffers, through the pending
  // deletions; safe to repeat.
  void LazyFreeGLResource();

  // Settings of the background and nine-slice layers, each addressed by the bundle handle it was
  // bound under: true when the scene has that layer, else false with nothing changed or logged.
  // A parameter written here takes effect through the layer's UpdateParams, called once after
  // the last one.
  bool SetBackgroundParams(int32_t layer, const std::string& param, const std::vector<float>& value);
  bool SetBackgroundAllParams(int32_t layer, float x_size, float y_size, float x_offset, float y_offset,
                              int32_t is_foreground, int32_t scale_to_screen_aspect);
  bool SetSprite9AllParams(int32_t layer, int32_t slice0, int32_t slice1, int32_t slice2, int32_t slice3, float x_size,
                           float y_size, float x_offset, float y_offset, int32_t is_foreground);
  // 1 makes the layer a stencil mask, 2 a layer clipped to the masks; no usage takes a role back.
  bool SetSpriteUsage(int32_t layer, int32_t usage);
  // The layer's live image from a copy of width x height RGBA8 host pixels, uploaded at its next
  // draw; false also for pixels refused (null, a side below 1, beyond 2^31 bytes).
  bool UpdateBackgroundTexture(int32_t layer, const void* pixels, int32_t width, int32_t height);
  bool UpdateSprite9Texture(int32_t layer, const void* pixels, int32_t width, int32_t height);
  // Reach the layer's own animation; kinds without one accept them and change nothing.
  bool ResetBackgroundAnimation(int32_t layer);
  bool EnableBackgroundAnimationLoop(int32_t layer, bool enable);

  // Tracking requests.
  bool human_processor_is_open = false;
  bool enable_face_processor = false;
  bool enable_hand_detector = false;
  uint64_t face_ai_type = 0;
  uint64_t human_ai_type = 0;
  uint64_t hand_ai_type = 0;
  bool human_processor_fov_sent = false;

  // Expressions, shadows.
  BSMap bs_map = BSMap::BuiltIn();
  bool enable_expression_postprocess = true;
  float shadow_uniform_bias = 0.01f;
  float shadow_normal_bias = 0.1f;
  float shadow_bias_reserved = 0.0f;
  float shadow_sample_offset_scale = 1.16f;
  int32_t shadow_pcf_level = 0;

  // Animated camera: where a camera animation puts the view; starts as the render camera. The
  // camera clip mixer writes it, with mat_view, mat_proj and project_mode, while camera
  // animations are bound (has_camera_animation).
  glm::vec3 anim_camera_center{0.0f};
  glm::vec3 anim_camera_position{0.0f};
  glm::vec3 anim_camera_up{0.0f};
  float anim_camera_fov = 8.6f;
  float anim_camera_orth_size = 100.0f;
  bool has_camera_animation = false;

  // Render camera; every setter of it also sets camera_dirty.
  int32_t project_mode = 0;  // 0 perspective, 1 orthographic
  glm::vec3 render_center_position{0.0f, 140.0f, 0.0f};
  glm::vec3 render_camera_position{0.0f, 140.0f, 300.0f};
  glm::vec3 render_camera_up{0.0f, 1.0f, 0.0f};
  float render_fov = 8.6f;  // vertical, degrees
  float render_orth_size = 100.0f;
  float znear = 15.0f;
  float zfar = 6000.0f;
  // The last planes that were 0 < near < far, which projections take while the stored ones are
  // not (planes_refused, said once); and the planes mat_proj was built with, its depth's.
  ClipPlanes good_planes;
  bool planes_refused = false;
  ClipPlanes projection_planes;
  // Why the camera's numbers last made no projection (0 when they made one), so it is said once.
  int32_t projection_fault = 0;

  // Depth of field, bloom, ground reflection.
  int32_t enable_dof = 0;
  int32_t enable_dof_debug = 0;
  float dof_focal_length = 20.0f;
  float dof_focus_distance = 50.0f;
  float dof_max_coc = 8.0f;
  float dof_aperture = 5.6f;
  int32_t dof_kernel_size = 2;  // 0 small .. 3 very large
  // Why the depth-of-field pass last skipped a frame (0 when it ran), so a reason is logged once.
  int32_t dof_skipped_reason = 0;
  int32_t enable_bloom = 0;
  float bloom_highlight_threshold = 0.99f;
  float bloom_intensity = 1.0f;
  float reflection_plane_height = 0.0f;
  bool enable_ground_reflection = false;
  glm::vec2 ground_reflection_parameters{0.7f, 28.0f};

  // Colours and head reference data.
  glm::vec3 avg_head_color{0.925f, 0.592f, 0.498f};
  float skin_spec_intensity = 0.06f;
  std::unordered_map<std::string, ColorChangeItem> color_change_items;
  glm::vec3 default_facebeauty_avg_color{255.0f, 255.0f, 255.0f};
  glm::vec3 female_ref_right{-13.813463f, 157.7801f, -0.055568f};
  glm::vec3 female_ref_left{13.813463f, 157.7801f, -0.055568f};
  glm::vec3 female_ref_center{-3.7e-05f, 155.92448f, 16.37336f};
  glm::vec3 female_ref_hat_left{14.115358f, 163.9919f, 1.614102f};
  glm::vec3 female_ref_hat_right{-14.115358f, 163.9919f, 1.614102f};
  glm::vec3 female_ref_hat_front{-0.000613f, 164.12952f, 17.620113f};
  glm::vec3 female_ref_hat_back{2.4e-05f, 162.84781f, -17.226534f};
  glm::vec3 female_ref_hat_top{0.000148f, 179.32162f, -0.149138f};
  glm::vec3 male_ref_right = female_ref_right;
  glm::vec3 male_ref_left = female_ref_left;
  glm::vec3 male_ref_center = female_ref_center;
  glm::vec3 male_ref_hat_left = female_ref_hat_left;
  glm::vec3 male_ref_hat_right = female_ref_hat_right;
  glm::vec3 male_ref_hat_front = female_ref_hat_front;
  glm::vec3 male_ref_hat_back = female_ref_hat_back;
  glm::vec3 male_ref_hat_top = female_ref_hat_top;
  float male_scale_for_face_detector_translation = 16.67f;
  float female_scale_for_face_detector_translation = 16.67f;
  glm::vec3 male_translation_ar_mode_for_face_detector{0.0f, -153.0f, -6.5f};
  glm::vec3 female_translation_ar_mode_for_face_detector{0.0f, -153.0f, -6.5f};
  // AR-mode head placement: gender 0 takes the first pair, any other gender the second.
  glm::vec3 ar_scale_gender0{7.5f};
  glm::vec3 ar_translation_gender0{-0.7f, -153.0f, -7.0f};
  glm::vec3 ar_scale_gender1{7.5f};
  glm::vec3 ar_translation_gender1{-0.7f, -153.0f, -7.0f};
  int32_t pupil_pos_filter_n = 10;
  int32_t rotation_filter_n = 4;
  int32_t translation_filter_n = 6;
  int32_t reset_frame_count = 1;

  // Matrices, mode, time.
  bool camera_dirty = true;
  // Bounds of a placement move's frame count.
  int32_t move_frame_count_min = 1;
  int32_t move_frame_count_max = 60;
  // The highest heel level of the scene's instances; every instance's pose takes this one.
  int32_t heel_level = 0;
  glm::mat4 mat_view{1.0f};
  glm::mat4 mat_proj{1.0f};
  glm::mat4 mat_view_reflect{1.0f};
  glm::mat4 mat_proj_reflect{1.0f};
  int32_t render_mode = 0;  // 0 normal, 1 AR
  bool enable_set_time = false;
  int32_t frame_counter = 0;
  uint64_t start_time = 0;  // microseconds of SceneClock()
  double time_current = 0.0;
  double time_last = 0.0;
  // The next frame measures its step from its own time: set when the clock was paused or
  // handed back from the host, so the time spent meanwhile is no step.
  bool time_resync = false;

  // Instances and components.
  std::map<uint32_t, std::shared_ptr<Instance>> instances;  // by entity id
  std::shared_ptr<Instance> instance_current;
  std::shared_ptr<CameraClipMixer> camera_clip_mixer;
  std::map<int32_t, std::shared_ptr<CameraComponent>> camera_components;  // by bundle handle
  std::map<int32_t, std::shared_ptr<SpriteComponent>> sprite_components;  // by bundle handle
  std::vector<int32_t> bundle_handles;
  // The items whose data bundles configured the scene: its avatars find their colour transfers.
  std::vector<std::weak_ptr<CRawItem>> data_items;
  std::shared_ptr<PortalParticle> portal_particle;
  std::shared_ptr<FlowerParticle> flower_particle;
  // The bundle handles that made the two particle effects; only that bundle's unbinding empties
  // the slot.
  int32_t portal_particle_bundle = 0;
  int32_t flower_particle_bundle = 0;
  float frame_width = 0.0f;
  float frame_height = 0.0f;
  float input_width = 0.0f;
  float input_height = 0.0f;

  // Outer matrices.
  bool mat_mvp_override_enable = false;
  glm::mat4 mat_model_override{1.0f};
  glm::mat4 mat_view_override{1.0f};
  glm::mat4 mat_proj_override{1.0f};
  glm::mat4 mat_view_outer{1.0f};
  glm::mat4 mat_proj_outer{1.0f};
  // Mirrored forms of the outer view and projection, made by the main loop while they are on.
  glm::mat4 mat_flip_view_override{1.0f};
  glm::mat4 mat_flip_proj_override{1.0f};

  // Shadow map, environment, background colour, bounds.
  bool enable_shadow = false;
  uint32_t shadow_map_target_flags = 14;
  int32_t shadow_map_size = 1024;
  float env_scale = 0.7f;
  bool gl_clear = false;
  glm::vec4 gl_clear_color{0.0f, 0.0f, 0.0f, 1.0f};
  bool enable_dynamicbone = true;
  bool enable_vtf = false;
  // Minimum x, y, z, then maximum x, y, z; inverted, so the first extension replaces it.
  std::vector<float> bounding_box{10000.0f, 10000.0f, 10000.0f, -10000.0f, -10000.0f, -10000.0f};
  std::vector<float> head_bounding_box{-16.411f, 128.974f, -17.2265f, 16.411f, 179.322f, 19.4913f};
  bool show_shadow_map = false;
  float shadow_scale = 1.0f;
  float shadow_height = 0.0f;
  bool enable_cartoon_bloom = false;
  // Stored for scripts; the bloom pass has its own threshold and intensity.
  float bloom_threshold = 1.1f;
  float bloom_radius = 1.0f;
  bool show_bloom_blur = false;
  float bloom_color_scale = 1.0f;
  glm::vec3 cartoon_bloom_coef{1.0f, 0.75f, 0.0f};
  bool enable_render_normal = false;
  std::map<std::string, std::shared_ptr<RenderTarget>> post_render_targets;
  std::vector<int32_t> post_target_size{0, 0};
  // The depth-stencil texture a frame with depth of field is drawn over, and its size.
  uint32_t dof_depth_stencil = 0;
  int32_t dof_depth_stencil_width = 0;
  int32_t dof_depth_stencil_height = 0;

  // Depth-to-alpha, lighting switches, materials.
  bool depth_to_alpha_active = false;
  uint32_t depth_to_alpha_bits = 0;
  int32_t depth_to_alpha_mask_blur_iterator_count = 3;
  int32_t bloom_pyramid_levels = 4;
  float depth_to_alpha_mask_blur_radius = 1.0f;
  float depth_to_alpha_mask_blur_expand_factor = 1.0f;
  float m_ar_mode_head_shadow_intensity = 0.15f;
  bool low_quality_lighting = false;
  bool enable_hdr = false;  // "enable_hdr"
  bool m_hdr_use_rgba16f = false;
  bool enable_deformation = true;
  std::map<std::string, std::vector<float>> bone_positions;
  int32_t update_normal_type = 0;
  bool enable_change_lip_color = true;
  float object_uniform_factor = 0.4f;
  nlohmann::json nan_materials;
  nlohmann::json nv_materials;
  LightSystem light_system{nullptr};

  // Data-bundle tables and switches.
  std::set<std::string> data_string_set;
  ShareTextures share_textures;
  ColorMap color_palettes;
  // Face-shaping name to its blendshape number ("facepup.json"), replaced by the data bundle.
  std::map<std::string, int32_t> facepup_map;
  ExprPostprocessSets expression_postprocess;
  // The blend-expression post-processing by age level, from the data bundle.
  ExprPostprocessSets expression_postprocess_data;
  bool backfacing_pass = true;
  bool enable_remap_skin_color = false;
  bool enable_avt_detect_color = true;
  bool log_expression = false;
  bool use_low_resolution_tex = false;
  bool enable_render = true;
  bool enable_load_child_animation = true;
  int32_t skeleton_capacity_size = 75;
  bool enable_render_camera = true;
  float process_expression_facepup_power = 1.0f;
  int32_t face_component_type_length = 1;
  BoneGroup bone_group;
  std::map<std::string, std::set<std::string>> data_set_map;
  std::map<std::string, std::map<std::string, std::vector<std::string>>> data_list_map;
  std::map<std::string, std::vector<BoneTransformItem>> bone_transform_items;
  std::map<std::string, std::map<std::string, std::map<std::string, float>>> data_weight_map;
  std::vector<std::vector<std::string>> prepare_shader_defines;
  float prepare_gl_time_per_frame = 0.015f;  // seconds
  glm::vec3 hair_mask_modify_weight{0.0f};
  bool skeleton_post_process = true;
  int32_t instance_peak_value = 0;

  // Systems and handle.
  TransitionSystem transition_system;
  FAvatarSystem avatar_system;
  FUVAnimationManager uv_animation_manager;
  FAnimationSystem animation_system;
  std::vector<ShareNormalInfo> share_normal_infos;
  std::unordered_map<std::string, std::unordered_map<std::string, std::string>> data_string_tables;
  RiggingRetargeterBuffer retargeter_buffer;
  Rigging::BVHInputProcessor bvh_input_processor;
  std::unordered_map<std::string, std::vector<char>> collision_map;  // deformation config name to bytes
  uint32_t handle = HandleManager::kNoHandle;
  int32_t id_deprecated = 0;
  std::shared_ptr<TriggerSystem> trigger_system;
  uint64_t trigger_callback_id = 0;
  bool enable_trigger_skeleton_animation = true;
  // Reused by each frame's trigger stages.
  std::vector<std::string> trigger_bundle_names;
  std::vector<float> trigger_color_values;
  NameFlags trigger_drawcall_flags;
};

}  // namespace Controller

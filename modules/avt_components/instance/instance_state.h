// An instance's working record: what the parameter setters and the avatar API change, what bound
// components copy in, the per-frame results and the GL objects of the head-texture composition.
// Each field starts at the value an instance has once built (the scene's values are copied in by
// the instance); per-frame steps read and write the fields directly. Made with MakeGLReleasable,
// so a GL release reaches it.
#pragma once

#include <array>
#include <cfloat>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "core/frame/mat_state.h"
#include "modules/avt_components/instance/bs_map.h"
#include "modules/avt_components/instance/expr_params.h"
#include "modules/avt_components/instance/gl_releasable.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/instance/server_info.h"
#include "modules/avt_components/rigging/rigging_retargeter.h"

class GLTexture;
class Material;

namespace kelo {
class Mesh;
struct MeshPrimitive;
}

namespace Controller {

class AnimatorComponent;
class PingPongInfo;

class Instance::State : public GLReleasable {
 public:
  struct ShareNormalInfo {
    // One configured member of a shared-normal group, matched to a draw call.
    struct Info {
      std::vector<int32_t> share_vertex;
      std::vector<std::vector<int32_t>> share_positions;  // per share index, ascending
      std::vector<int32_t> hide_vertex;
      const kelo::MeshPrimitive* primitive = nullptr;
      std::shared_ptr<MeshComponentObject> mesh_object;
      std::string drawcall_name;
      // The drawn mesh the record was prepared on and its draw call's place there: a recombined
      // or replaced mesh is a new mesh, so the record prepares again instead of dangling.
      std::weak_ptr<kelo::Mesh> prepared_mesh;
      size_t primitive_index = 0;
    };
  };

  State();
  ~State() override;
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  // Gives the GL objects back without deleting any here: textures release their GL names,
  // buffers and framebuffers go to the context's pending deletions, the composition is redone.
  void ReleaseGLResources() override;
  // Empties composition_targets from the back; each target queues its framebuffer.
  void DropCompositionTargets();
  // Queues the two "FrameUniforms" buffers for deletion; the next frame makes them again.
  void DropFrameUniformBuffers();
  // Every vertex of the instance receives model_matrix (placement x turn) exactly once: through the
  // object block's model, or, while model_mat_to_bone is set, through the skeleton's root, which
  // the bones and the rigid placements carry; the other of the two is the identity.
  glm::mat4 ObjectModelMatrix() const { return model_mat_to_bone ? glm::mat4(1.0f) : model_matrix; }
  // The skeleton's root: the space the bone matrices, the rigid placements and the dynamic bones
  // are in, the model's own unless the model matrix is handed to the bone.
  glm::mat4 RootBoneMatrix() const { return model_mat_to_bone ? model_matrix : glm::mat4(1.0f); }
  // Clip coordinates of a point of the skeleton's space, as the draw makes them.
  glm::mat4 SkeletonToClipMatrix() const { return model_mat_to_bone ? projection_matrix * view_matrix : mvp_matrix; }

  bool visible = true;
  MeshComponentObject* head_mesh_object = nullptr;
  int32_t gender = 0;  // 0 male, 1 female
  bool gender_overridden = false;
  std::shared_ptr<AVTServerInfo> server_info;
  std::shared_ptr<GLTexture> eyebrow_texture;
  glm::vec4 eyebrow_offset_size{0.0f};
  bool has_eyebrow_mesh = false;
  // Base-colour textures of the mesh objects whose material is flagged as pupil, eyelash, eyelid.
  std::shared_ptr<GLTexture> tex_pupil;
  std::shared_ptr<GLTexture> tex_eyelash;
  std::shared_ptr<GLTexture> tex_eyelid;
  float eye_uv_scale = 1.75f;
  glm::vec3 face_capture_extra_rotation{0.0f};
  glm::vec3 head_rot_delta{0.0f};
  glm::vec3 eye_rotation_delta{0.0f};  // degrees about x, y, z
  glm::vec2 head_rot_z_range{-180.0f, 180.0f};
  glm::vec2 normal_mode_track_rot_z_range{-180.0f, 180.0f};
  bool feature_pose_enabled = false;
  std::array<glm::mat4, 8> feature_rest_matrices = IdentityMatrices<8>();
  std::vector<glm::vec4> feature_pose_rows_a = IdentityRows(3);
  std::vector<glm::vec4> feature_pose_rows_b = IdentityRows(5);

  // Head-texture composition.
  bool composition_dirty = false;
  bool beauty_composition = false;
  bool zero_alpha_blank = false;
  std::shared_ptr<GLTexture> head_base_texture;
  glm::vec3 avg_main_color{1.0f};
  std::shared_ptr<GLTexture> composed_main_texture;
  std::shared_ptr<GLTexture> composed_normal_texture;
  std::shared_ptr<GLTexture> pupil_texture;
  std::shared_ptr<GLTexture> pupil_mask_texture;
  bool pupil_change_color = false;
  glm::vec3 pupil_avg_hsv{1.0f};
  glm::vec4 pupil_target_hsv{1.0f};  // hue, saturation, value, value ratio
  std::shared_ptr<GLTexture> eyebrow_layer_texture;
  std::shared_ptr<GLTexture> eyebrow_mask_texture;
  bool eyebrow_change_color = false;
  glm::vec4 eyebrow_target_hsv{1.0f};
  bool ignore_eyebrow = false;
  std::shared_ptr<GLTexture> eyelash_texture;
  std::shared_ptr<GLTexture> eyelash_mask_texture;
  bool eyelash_change_color = false;
  glm::vec4 eyelash_target_hsv{1.0f};
  bool use_facebeauty_order = false;
  std::vector<int32_t> facebeauty_order;  // component UUIDs
  std::vector<std::shared_ptr<PingPongInfo>> composition_targets;
  uint32_t composition_size = 1024;
  std::shared_ptr<Material> composition_material;
  // Compositions in a row whose passes did not all draw; the composition is tried again in the
  // next frames up to a bound, then left until an input changes.
  uint32_t composition_failures = 0;

  // Skeleton, blendshapes and colours.
  std::map<std::string, std::vector<float>> bone_rotation_scale_transforms;
  std::map<std::string, std::vector<float>> bone_translation_transforms;
  int32_t facepup_mode = 0;
  std::vector<float> extExpression;
  BSMap bs_map = BSMap::BuiltIn();
  std::map<std::string, std::string> facepup_bs_group_choice;
  bool head_color_overridden = false;
  glm::vec3 avgHeadColor{1.0f};
  int32_t targetHeadColorIndex = 0;
  glm::vec3 targetHeadColor{1.0f};
  float skin_spec_intensity = 0.0f;
  bool lip_color_dirty = false;
  int32_t lip_color_index = 0;
  glm::vec3 lip_color{0.0f};  // 0..255
  glm::vec3 lip_color_scale{1.0f};
  std::unordered_map<std::string, ColorChangeItem> color_change_items = HashMapOfLoad1<ColorChangeItem>();
  std::unordered_map<std::string, float> alpha_values = HashMapOfLoad1<float>();
  // Colours first set since the end of the last frame, whose draw calls that frame's end looks
  // for, and the colours looked for already: each is looked for once.
  std::vector<std::string> colours_to_check;
  std::vector<std::string> colours_checked;

  // Transform targets: position x, y, z, then rotation x, y, z in degrees.
  glm::vec3 model_move_range_min{-200.0f, -600.0f, -3000.0f};
  glm::vec3 model_move_range_max{200.0f, 800.0f, 600.0f};
  std::vector<bool> transform_moving = std::vector<bool>(6, false);
  std::vector<float> transform_target = std::vector<float>(6, 0.0f);
  std::vector<float> transform_current = std::vector<float>(6, 0.0f);
  std::vector<float> transform_step = std::vector<float>(6, 0.0f);
  glm::vec3 scale_size{1.0f};
  glm::vec3 rotate_center_offset{0.0f};
  glm::vec3 scale_center{0.0f};
  glm::mat4 head_pivot_matrix{1.0f};
  glm::mat4 scale_matrix{1.0f};
  glm::mat4 translation_matrix{1.0f};
  glm::mat4 placement_matrix{1.0f};
  bool rotate_without_animation_translation = false;
  glm::vec3 root_translation_delta{0.0f};
  glm::vec3 global_scale_ratio{1.0f};

  // Matrices and uniform buffers.
  glm::mat4 model_matrix{1.0f};
  glm::mat4 view_matrix{1.0f};
  glm::mat4 projection_matrix{1.0f};
  glm::mat4 mvp_matrix{0.0f};
  glm::mat4 flip_view_matrix{0.0f};
  glm::mat4 flip_projection_matrix{0.0f};
  glm::mat4 flip_mvp_matrix{0.0f};
  uint32_t mvp_uniform_buffer = 0;
  uint32_t flip_mvp_uniform_buffer = 0;
  std::vector<float> face_vertex_screen_position;

  // Flags and tracking.
  bool component_state_dirty = true;
  bool appearance_dirty = true;
  bool transform_dirty = true;
  bool hide_neck = false;
  int32_t face_processor_type = 1;  // 2: face capture with outside results
  uint32_t human_processor_type = 0;  // 0 the AI body tracker, 1 BVH motion input
  bool enable_human_anim_driver = false;
  Rigging::Retargeter retargeter;  // uninitialised unless the scene has rigging files
  std::shared_ptr<Rigging::Skeleton> collision_skeleton;
  bool self_collision_enabled = false;
  bool bone_collision_dirty = true;
  // The cause the last refused collision build warned of (0: none), so each warns once.
  int32_t bone_collision_warning = 0;
  uint32_t face_processor_face_id = 0;
  int32_t face_processor_track_id = -1;
  int32_t face_tracked = 0;
  float face_capture_fov = 0.0f;
  glm::vec4 face_rotation{0.0f};  // quaternion x, y, z, w
  glm::vec3 face_translation{0.0f};
  std::vector<float> tracked_expression;  // in bs_map order
  std::vector<float> face_tongue;
  float face_confidence = 0.0f;
  glm::vec4 eye_rotation{0.0f};  // quaternion x, y, z, w
  std::vector<float> body_pose_data;
  int32_t body_tracked = 0;
  int32_t result_action = 0;  // the body result whose action the getter reports
  int32_t human_status = 0;
  std::vector<int32_t> gesture_types = std::vector<int32_t>(2, 0);  // left hand, right hand
  glm::mat4 human_matrix{1.0f};
  bool enable_animation_track = true;
  glm::mat4 face_eye_matrix{1.0f};
  glm::mat4 head_rotation_matrix{1.0f};
  bool enable_rotation_by_center_face_processor = false;
  glm::vec3 head_scale_center{0.0f};
  // Centre of the bound head mesh's bounding box.
  glm::vec3 head_center{0.0f};
  glm::mat4 face_head_matrix{1.0f};
  glm::mat4 face_root_matrix{1.0f};
  glm::mat4 face_view_matrix{0.0f};
  float head_scale_sensitivity = 0.0f;
  glm::vec2 head_scale_range{FLT_MIN, FLT_MAX};
  glm::vec3 head_ref_translation{0.0f};
  float head_scale = 1.0f;
  bool model_mat_to_bone = false;
  // The hair's placement in the skeleton's space, by columns; the instance's pose update writes it.
  glm::mat4 hair_matrix{1.0f};
  ExprParams expr_params;
  std::map<std::string, bool> facepup_group_set{{"Eye", false}, {"Face", false}, {"Mouth", false}, {"Nose", false}};
  std::shared_ptr<AnimatorComponent> animator;
  glm::mat4 head_delta_matrix{1.0f};
  int32_t body_root_bone_index = -1;
  std::map<std::string, glm::vec3> bone_positions;
  std::map<std::string, glm::vec3> bone_original_positions;
  bool items_dirty = true;
  bool depth_to_alpha_mask_in_ar_mode = false;
  uint32_t ar_mask_mode = 0;
  int32_t heel_level = 0;  // 0 none, 1 low, 2 mid, 3 high
  bool enable_face_processor_rotate_head = true;
  bool enable_focus_eye_to_camera = false;
  glm::vec3 focus_eye_params{0.0f};  // height, distance, weight
  std::vector<float> transformed_bounding_box;
  std::vector<float> screen_coordinate;
  std::vector<float> facepup_array;
  // The instance's own camera-buffer orientation, applied to its face results while set.
  mat_s input_transform;
  bool input_transform_set = false;
  std::vector<std::vector<ShareNormalInfo::Info>> share_normal_infos;
  std::string deformation_config_name = "default";
  // Key of the scene's expression post-processing entries.
  std::string age_level = "default";
  // The pose update's keep of the face-masked bones' bind values, reused every frame.
  std::vector<glm::vec4> masked_bone_rotations;
  std::vector<glm::vec3> masked_bone_translations;

 private:
  template <size_t N>
  static std::array<glm::mat4, N> IdentityMatrices() {
    std::array<glm::mat4, N> m;
    m.fill(glm::mat4(1.0f));
    return m;
  }
  // n 3x4 identity blocks, a row each.
  static std::vector<glm::vec4> IdentityRows(size_t blocks);
  template <class V>
  static std::unordered_map<std::string, V> HashMapOfLoad1() {
    std::unordered_map<std::string, V> map;
    map.max_load_factor(1.0f);
    return map;
  }
};

}  // namespace Controller

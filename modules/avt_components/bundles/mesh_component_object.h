// One mesh package as one avatar instance draws it, built from the package's mesh component:
// its own copy of the mesh, the textures its materials name (shared with the component's other
// objects through the component's caches), the flip-books of its draw calls, its bone map, its
// role (head, hair, glass, hat, body), its per-mesh settings from "globals.json", and the
// draw-call replacement and combine groups that later reshape its mesh. It may also be one of the
// objects an item owns, prepared when the item was created, for the first binding to take.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>
#include <tsl/robin_map.h>

#include "core/raw_item.h"
#include "modules/avt_components/behaviour/bone_map.h"
#include "modules/avt_components/bundles/bundle_template_type.h"
#include "modules/avt_components/bundles/draw_call.h"
#include "modules/avt_components/bundles/mesh_textures.h"
#include "modules/avt_components/bundles/uv_config.h"
#include "modules/avt_components/instance/gl_releasable.h"
#include "modules/avt_components/instance/instance.h"

class GLProgramNew;
class ShaderSourceManager;
class GLTexture;
class Material;

namespace kelo {
class Mesh;
struct MeshPrimitive;
}

namespace Controller {

class ControllerGlobalParams;
struct ExprParams;
struct MaterialUniformUpdate;
class Instance;
class MeshComponent;
class SceneParams;

// The base of the per-instance objects made from bundle components.
class ComponentObject : public GLReleasable {
 public:
  virtual int32_t GetType() const = 0;
  virtual int32_t GetUUID() const = 0;
  virtual std::string GetName() const = 0;
  virtual BundleTemplateType GetNameEnum() const = 0;
  virtual std::string GetResourceName() const = 0;
};

class MeshComponentObject : public ComponentObject, public CRawItem::Asset::Object {
 public:
  // Mesh roles.
  static constexpr int32_t kRoleNone = 0;
  static constexpr int32_t kRoleHead = 1;
  static constexpr int32_t kRoleHair = 2;
  static constexpr int32_t kRoleGlass = 3;
  static constexpr int32_t kRoleHat = 4;
  static constexpr int32_t kRoleHat2 = 5;  // "is_hat" of 1.5 or more

  // Builds the object from the component, which must hold a mesh and outlive the object; with
  // `use_low_resolution_tex` the package's "small/" copies of its textures are used where they
  // exist. The package's JSON errors (materials, settings of the wrong kind) raise, and no object
  // is made; invalid flip-books are logged and left out.
  MeshComponentObject(CRawItem* item, MeshComponent* component, bool use_low_resolution_tex);
  // Queues the names of the uniform buffers the object made (no GL call).
  ~MeshComponentObject() override;

  // Gives up the object's GL objects and its materials, keeping the object bound and usable:
  // what it dropped is made again by its next draw.
  void ReleaseGLResources() override;

  // The component's kind (9 without a component), UUID (0, logged, when there is none or it is
  // 0), template name, template type (Unknown without one) and resource name.
  int32_t GetType() const override;
  int32_t GetUUID() const override;
  std::string GetName() const override;
  BundleTemplateType GetNameEnum() const override;
  std::string GetResourceName() const override;
  // The item handle of the package (0, logged, when there is none).
  int32_t GetHandle() const;

  // Back to the state before the object was bound: set-up again, visible, no role, no materials
  // or per-draw-call shader state. GL objects are kept.
  void ResetState();
  // Forgets the uniform-buffer names a lost GL device made, before new ones are made.
  void CheckDeviceAge();

  // The material of one draw call, made from its description for the scene, replacing any of
  // that name.
  void InitUniforms(const std::string& name, const nlohmann::json& description,
                    const std::shared_ptr<SceneParams>& scene);
  // Draws one draw call of the drawn mesh with the program of its variant: the program named
  // kTechniquePrefix + the variant digest in `programCache`, built there on first use from the
  // controller's `sources` (through "<programBinaryDirectory><digest>.bin" with binaries on). A
  // program whose build failed stays cached and its draws are skipped, logged once per program.
  void RenderBlendshape(const std::string& drawCallName, const kelo::MeshPrimitive& drawCall, int indexCount,
                        const std::string& passText, const std::shared_ptr<ShaderSourceManager>& sources,
                        std::map<std::string, std::shared_ptr<GLProgramNew>>& programCache, bool enableProgramBinary,
                        const std::string& programBinaryDirectory);
  // Brings the draw call's material up to date from its settings and the instance: the colour
  // sources of its material type, the skin blend, the feature switches, and its define lines in
  // m_material_defines. A setting of the wrong JSON type raises; what was written stays, the old
  // define lines and the pending update are kept. A draw call without a material is left alone.
  void UpdateUniforms(const std::string& drawCallName, const kelo::MeshPrimitive& primitive, nlohmann::json& settings,
                      Instance* instance, std::shared_ptr<SceneParams> scene);
  // The textures and colour vectors the material type takes from the instance; may turn on
  // recolouring and the change mask of the update.
  void ApplyColourSources(MaterialUniformUpdate& update, const nlohmann::json& settings,
                          const kelo::MeshPrimitive& primitive, Material& material, Instance::State& state) const;
  // Some draw call of the drawn mesh with a material takes the instance colour of that name: the
  // skin, lip or hair colour its material type takes (the skin's also through the composed head
  // texture), or a colour its material names.
  bool TakesColour(const std::string& colour) const;
  // Refills the draw call's "ObjectUniforms" block (its scales, the instance's model matrix, its
  // size and the frame's aspect) and binds it into the draw call's material. The buffer is made on
  // first use; a creation that failed is remembered until the next GL release.
  void UpdateObjectUniforms(Instance* instance, std::shared_ptr<SceneParams> scene,
                            const kelo::MeshPrimitive& primitive, const std::string& drawCallName);
  // This frame's blendshapes from the instance's expression record: hair takes the target of the
  // hat worn, face-shape objects combine expressions with the instance's face-shape choices and
  // are evaluated only when those changed, every other object takes the weights as they are.
  void ComputeBlendshape(ExprParams& params, Instance* instance, std::shared_ptr<SceneParams> scene);
  // Evaluates the first min(count, weights) weights now.
  void ComputeBlendshape(std::vector<float>& weights, int count, int normalMode);
  // The weights of the blendshape actions the scene's triggers hold active for this object's
  // bundle on the instance, scaled by the instance's global bone scale, into the list.
  void ApplyTriggerWeights(std::vector<float>& list, const Instance* instance, const SceneParams* scene) const;
  // True when the box (minimum then maximum corner) projected by the instance's camera lies wholly
  // outside the cube of half-size `margin`. A corner behind the camera keeps the box drawn.
  bool AABBCull(const std::vector<float>& box, Instance* instance, bool useReflectionCamera, float margin) const;
  // The instance's face-shape choices at the last face-shape evaluation.
  std::map<std::string, std::string> m_applied_facepup_choice;
  // Per draw call, vertices whose triangles normal recomputation leaves out.
  tsl::robin_map<std::string, std::vector<int>> m_normal_excluded_vertices;
  // Per draw call, how many leading indices are drawn at most (the rest are hidden triangles).
  tsl::robin_map<std::string, int32_t> m_index_count_limits;
  // The indices of the draw call drawn in that mode: its hidden triangles and, in the AR mode
  // or with the neck hidden, the part behind its split left out.
  int DrawnIndexCount(const kelo::MeshPrimitive& primitive, int32_t renderMode, const Instance::State& state) const;
  // Scratch weights of the evaluation, kept so a warm frame allocates nothing.
  std::vector<float> m_bs_weights;
  // Refills the draw call's "BonesUniforms" block and binds it into its material: a skinned draw
  // call's bone matrices from the instance's animator (at most kMaxUploadedBones), a rigid one's
  // placement by role. The buffer is made once per draw call with room for the full block.
  void UpdateSkeleton(Instance* instance, std::shared_ptr<SceneParams> scene, const std::string& drawCallName);
  // Sets the draw call's flip-book frame and "uv_scale_offset" from the scene's UV animations;
  // the material keeps what it had when they hold nothing for the draw call.
  void UpdateUVState(Instance* instance, std::shared_ptr<SceneParams> scene, const std::string& drawCallName,
                     nlohmann::json& settings);
  // Draws the object's draw calls that take part in render queue `queue`: their materials made on
  // first use, uniforms refreshed when something feeding them changed, the variant's program, the
  // queue's GL state. A draw call whose settings are invalid is skipped, said once. On a context
  // without uniform buffers nothing is drawn, said once.
  virtual void Render(Instance* instance, int32_t queue, int32_t renderMode, std::shared_ptr<SceneParams> scene,
                      std::shared_ptr<ControllerGlobalParams> globals);
  // Scratch texts of Render, kept so a warm frame allocates nothing for them.
  std::string m_render_defines;
  std::string m_render_pass;
  std::string m_render_key;
  // Scratch texts of RenderBlendshape: the variant key, its hash-cache key and the program name.
  std::string m_draw_variant_key;
  std::string m_draw_hash_key;
  std::string m_draw_program_name;
  std::set<std::string> m_render_errors_logged;
  // Logs a skinned object's missing bone memory the first time only.
  void LogMissingBoneMemory() const;
  static constexpr int kMaxUploadedBones = 300;
  mutable bool m_missing_bone_memory_logged = false;
  // Queues the donor's draw call of that name for this object's next lazy update.
  void AddReplaceDrawcall(const std::shared_ptr<MeshComponentObject>& donor, const std::string& name);
  void EnableLazyUpdate() { m_lazy_update = true; }

  // Brings the material settings to the current model: "color_from" and "color_change_type" from
  // the older per-colour and per-method flags, with their defaults, and every colour name a
  // material uses made a settable controller parameter. Settings of a kind the model does not
  // know (a material that is no object, a flag that is no number) count as absent, with a warning.
  void UpgradeMaterials(std::shared_ptr<ControllerGlobalParams> globals);
  // Prepares the object for drawing: the material keys each kind of part needs, the method keys
  // as codes, the shaders of each draw call, the bounding box, the blendshape count and the
  // face-shape and AR-mask flags; then the upgrade. Runs at set-up and at each lazy update.
  void PreProcess(std::shared_ptr<SceneParams> scene, std::shared_ptr<ControllerGlobalParams> globals);
  // A draw-call-replacing head back to its package: mesh, feature points, material settings
  // (upgraded) and the textures it was made with. The next main loop combines its draw calls and
  // runs its lazy update again. Objects without replacement are left alone.
  void ResetBlendShapeAndMaterial(std::shared_ptr<ControllerGlobalParams> globals);

  // One-time set-up for the scene: a head with a server record takes the scene's materials of
  // its gender and their shared textures, every object is preprocessed, glasses and first-kind
  // hats drop their bone map. Later calls return at once. A "tex_" entry that is no string
  // raises the JSON library's error and leaves the set-up to be done again.
  void InitComponent(std::shared_ptr<SceneParams> scene, std::shared_ptr<ControllerGlobalParams> globals);
  // Attaches the object to the instance: set-up, skeleton, instance state, the component's
  // binding record and a hat's hide rule. False, logged, when the set-up failed (nothing is
  // attached; the next bind tries the set-up again).
  bool Bind(Instance* instance, std::shared_ptr<SceneParams> scene, std::shared_ptr<ControllerGlobalParams> globals);
  // The binding record first, then the skeleton, the instance state and the hide rule. What the
  // object registered is withdrawn even when the record was lost; an object never attached to
  // the instance changes nothing.
  void Unbind(Instance* instance, std::shared_ptr<SceneParams> scene, std::shared_ptr<ControllerGlobalParams> globals);

  // Mode above 0 attaches the bone map (and dynamic bones) to the instance's skeleton tree, 0 or
  // less detaches them.
  void UpdateInstaceSkeleton(Instance* instance, int mode, std::shared_ptr<SceneParams> scene,
                             std::shared_ptr<ControllerGlobalParams> globals);
  // Marks the instance state changed and pushes (mode above 0) or withdraws the object's share of
  // it: the material-related part, then the rest.
  void UpdateInstaceState(Instance* instance, int flag, const std::shared_ptr<SceneParams>& scene,
                          const std::shared_ptr<ControllerGlobalParams>& global);
  // A head's eye-part and base textures, average and skin colours and centre; every object's
  // face-shape group choices.
  void UpdateInstanceStateMaterialRelated(Instance* instance, int mode, std::shared_ptr<SceneParams> scene,
                                          std::shared_ptr<ControllerGlobalParams> globals);
  // Hat type, the head's state and accessory fitting, deformation, triggers, retarget target and
  // flip-books.
  void UpdateInstanceStateOthers(Instance* instance, int mode, std::shared_ptr<SceneParams> scene,
                                 std::shared_ptr<ControllerGlobalParams> globals);

  // The deferred refresh of the main loop: preprocessing again, queued replacements applied and
  // the caches that depend on the draw calls emptied. Nothing unless a lazy update is pending.
  void LazyUpdate(std::shared_ptr<SceneParams> scene, std::shared_ptr<ControllerGlobalParams> globals);
  // The queued replacements alone.
  void ProcessReplaceDrawcall();
  // Merges, per combine group, the members the instance shows, when at least two are; then a
  // lazy update is due. Nothing unless combining is pending and there are groups.
  void ProcessCombineDrawcall(std::shared_ptr<ControllerGlobalParams> globals, std::shared_ptr<SceneParams> scene,
                              Instance* instance);

  // The main loop's step for the object, before the frame's visibility is prepared: combining,
  // then the lazy update with the material-related instance state, each only when pending.
  void UpdateDrawcallsOfFrame(Instance* instance, const std::shared_ptr<SceneParams>& scene,
                              const std::shared_ptr<ControllerGlobalParams>& globals);

  // A head that only supplies draw calls to the instance's head: its construction stopped early.
  bool IsDrawcallDonor() const;

  MeshComponent* m_mesh_component = nullptr;
  std::shared_ptr<kelo::Mesh> m_mesh;       // the package's draw calls, with replacements merged in
  std::shared_ptr<kelo::Mesh> m_draw_mesh;  // what is drawn: m_mesh after the combine groups
  DrawcallReplacements m_replace_drawcalls;
  tsl::robin_map<std::string, std::shared_ptr<Material>> m_materials;
  std::vector<float> m_feature_pos;
  tsl::robin_map<std::string, uint32_t> m_object_ubos;
  tsl::robin_map<std::string, uint32_t> m_skeleton_ubos;
  nlohmann::json m_materials_json;
  MaterialTextureTable m_textures;
  MaterialTextureTable m_origin_textures;
  bool m_enable_body_track = false;
  bool m_enable_dynamic_bone = false;
  // A flip-book frame chosen from outside per draw call; negative: none.
  std::unordered_map<std::string, int32_t> m_uv_frame_ids;
  uint32_t m_ar_mask_mode = 0;
  int32_t m_hat_type = -1;
  nlohmann::json m_avatar_system_config;
  bool m_facepup_recompute = true;
  bool m_need_update_normal = false;
  std::map<std::string, std::map<std::string, int32_t>> m_facepup_bs_groups;
  std::map<std::string, std::string> m_facepup_bs_group_choice;
  std::map<std::string, std::string> m_facepup_bs_group_state;
  bool m_bs_computed = false;
  std::map<int32_t, std::vector<int32_t>> m_face_pup_runtime;
  int32_t m_high_heeled_bone_type = 0;
  std::vector<std::string> m_replace_dc;
  bool m_depth_to_alpha_mask_in_ar_mode = false;
  bool m_need_init = true;
  int32_t m_mesh_role = kRoleNone;
  int32_t m_blendshape_count = 0;
  // In the mesh's own space: minimum x, y, z, then maximum x, y, z.
  std::vector<float> m_bounding_box = std::vector<float>(6, 0.0f);
  int32_t m_gender = 0;
  bool m_use_brow_texture = false;
  bool m_compose_head_texture = false;
  bool m_use_beauty_texture = false;
  bool m_enable_replace_dc = false;
  bool m_need_combine = true;
  CombineGroups m_drawcall_combine_groups;
  // Per-draw-call shader state of the drawing: shader names by draw call and by render key,
  // material define lines, and the shader hashes of the blendshape pass.
  std::map<std::string, std::string> m_vertex_shader_names;
  std::map<std::string, std::string> m_fragment_shader_names;
  std::map<std::string, std::string> m_render_key_vertex_shaders;
  std::map<std::string, std::string> m_render_key_fragment_shaders;
  std::map<std::string, std::string> m_material_defines;
  std::string m_defines_scratch;  // UpdateUniforms' next define lines, built aside
  std::map<std::string, std::map<std::string, std::string>> m_shader_hash_cache;
  bool m_visible = true;
  bool m_lazy_update = false;
  tsl::robin_map<std::string, std::vector<int32_t>> m_drawcall_bs_indices;
  tsl::robin_map<std::string, UVConfig> m_uv_configs;
  tsl::robin_map<std::string, std::shared_ptr<GLTexture>> m_anim_textures;
  BoneMap m_bone_map;
  bool m_is_body = false;
  std::string m_merge_prefix;
  // 1 for the head and body material family.
  int32_t materialType = 0;
  // The device age the uniform-buffer names belong to.
  uint32_t m_device_age = 0;
  // Binds not yet withdrawn, and the instance entity they were made for.
  int32_t m_bind_count = 0;
  uint32_t m_bound_entity = 0;

 private:
  // The head's share of UpdateInstanceStateOthers.
  void UpdateHeadState(Instance* instance, int mode, const std::shared_ptr<SceneParams>& scene);
  void FitAccessories(Instance::State& state, const SceneParams& scene) const;
  void DetachSkeleton(Instance* instance);
  // A copy of the component's mesh that makes GL names of its own.
  std::shared_ptr<kelo::Mesh> PackageMeshCopy() const;
  void LoadTextures(CRawItem* item, bool use_low_resolution_tex);
  void BuildUVConfig(const std::string& entry, const nlohmann::json& settings, int32_t frames,
                     const std::shared_ptr<GLTexture>& animated);
  // False for a draw-call donor, whose construction ends there.
  bool ReadReplacementSettings();
  void ReadSettings();
  void ClassifyRole();
  void MergeBodyDrawcalls();
  // Hide and flip-book trigger groups of the package whose draw call this mesh lacks, or whose
  // draw call has no flip-book, are left out of the component's triggers, each with a warning.
  void DropUnreachableTriggers();
  void DropUniformBuffers();
};

}  // namespace Controller

// One avatar of a scene: an entity of the avatar entity allocator, the components bound to it
// and its state (instance_state.h). The controller creates instances with std::make_shared,
// keeps them in their scene's instance map by entity and drives them every frame; everything
// runs on the host's calling thread under the context's mutex.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "core/ecs/entity.h"
#include "modules/avt_components/instance/data_records.h"
#include "modules/avt_components/instance/server_info.h"
#include "modules/avt_components/params/controller_constants.h"

namespace Controller {

class AnimationComponent;
class BackgroundComponent;
class Component;
class ControllerGlobalParams;
class DataComponent;
class FaceDetailComponent;
class MeshComponentObject;
class PingPongInfo;
class SceneParams;
class Shader;
struct Color;
struct ColorChangeItem;
// As data_records.h names it.
using ColorMap = std::map<std::string, std::vector<Color>>;

class Instance {
 public:
  class State;

  static constexpr size_t kCompositionTargetCount = 3;

  // Takes a new entity, builds the state from the scene's values and registers the entity with
  // the scene's avatar, UV-animation and transition systems. global_params is not used. With no
  // scene, or no entity left, it logs and throws: no instance is made.
  Instance(std::shared_ptr<SceneParams> scene, std::shared_ptr<ControllerGlobalParams> global_params,
           int id_deprecated);
  // Releases the composition targets and the collision skeleton, then frees the entity.
  ~Instance();
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  // Nothing: the GL objects go with the state's ReleaseGLResources.
  void Release() {}

  // Tops the state's composition targets up to kCompositionTargetCount: target i is named
  // "<entity>_<i>" and is composition_size texels square. Needs the GL context current.
  void PrepareCompositionTargets();

  // Attaches the component by its kind (a mesh component as a mesh object of this instance, a
  // face-detail or data component to its list) and records the binding (scene, this instance)
  // in the component. False when the component was not bound (a null one).
  bool BindComponent(std::shared_ptr<Component> component, std::shared_ptr<SceneParams> scene,
                     std::shared_ptr<ControllerGlobalParams> global_params);
  // Undoes a bind of a component with the same UUID; a component not bound here is logged by its
  // unregistering and changes nothing else.
  void UnbindComponent(std::shared_ptr<Component> component, std::shared_ptr<SceneParams> scene,
                       std::shared_ptr<ControllerGlobalParams> global_params);
  // Shows (visible) or hides the numbered body parts in the list and does the opposite to the
  // other numbered parts of the instance's body meshes; always true.
  bool SetBodyVisibleList(const std::vector<int>& list, bool visible, std::shared_ptr<SceneParams> scene);
  // The visibility of the first mesh object made from the bundle with that UUID; false when
  // there is none.
  bool EnableMeshComponentVisible(int uuid, bool visible);
  // Builds the collision skeleton when self collision is on and a rebuild is due.
  void CreateBoneCollision(std::shared_ptr<SceneParams> scene);
  void DestroyBoneCollision();

  // The named alpha the meshes' materials take: the first value; false for an empty list.
  bool SetAlpha(const std::string& name, const std::vector<float>& values);

  // Rebuilds the shared-normal groups from the scene's configuration over the bound mesh
  // objects, and their excluded-vertex and index-limit tables. A pattern that is no valid
  // expression is logged and its groups are left out.
  void UpdateShareNormalInfos(std::shared_ptr<SceneParams> scene);
  // After the blendshapes: every copy of a meeting point gets one unit normal and the first draw
  // call's position; triangles wholly hidden move behind the drawn index range.
  void UpdateShareNormal();
  // True when the mesh object was consumed: its listed draw calls went to the bound head of its
  // template type, or it was refused (no head yet, or nothing to hand over).
  bool ProcessReplaceDrawcalls(std::shared_ptr<SceneParams> scene, std::shared_ptr<MeshComponentObject> object);
  // The first bound mesh object of that bundle handle, or null.
  std::shared_ptr<MeshComponentObject> FindMeshComponentObjectByBundleHandle(int handle) const;
  // Removes the body-tracking animation layer.
  void DeleteBodyTrackLayer();
  // After a bind or unbind: render order, dynamic-bone switches, bone transform tables, heel
  // level, deformation defaults and face-detail group textures. Nothing otherwise.
  void UpdateComponentState(std::shared_ptr<SceneParams> scene, std::shared_ptr<ControllerGlobalParams> global_params);
  // Draws the visible mesh objects for one render queue, in list order.
  void Render(std::shared_ptr<ControllerGlobalParams> global_params, std::shared_ptr<SceneParams> scene,
              Constants::RENDERQUEUE queue, Constants::RENDER_MODE mode);
  // Closes the frame: a colour first set since the last frame's end that no draw call of the
  // bound mesh objects takes is reported, and the appearance and transform change flags are
  // lowered.
  void Postprocess();
  void DrawSkeleton(unsigned int, std::shared_ptr<Shader>) {}
  // The dynamic bones simulated about the root bone's matrix (the model matrix while it is
  // handed to the bone, the head pivot otherwise); a reset or refresh not immediate waits for
  // the next update.
  void UpdateDynamicBone(std::shared_ptr<SceneParams> scene, double delta_time, Constants::RENDER_MODE mode);
  void ResetDynamicBone(bool immediate);
  void RefreshDynamicBone(bool immediate);
  // The authored value of a facepup key (or, for a "preset_" key, 1 when the head's presets
  // include that type); false, logged, with the value untouched otherwise.
  bool GetFacepupOriginalValue(std::map<std::string, int32_t>& keys, const std::string& key, float& value);
  // facepup_array := the current weights of the editable facepup slots.
  void ComputeFacepupArray();

  // ---- The frame's pose and placement ----
  // The tracked head and eye pose as the head, root, eye and AR view matrices, the head-follow
  // scale and, for a body driven by body tracking, the root's correction. global_params is not
  // used.
  void Preprocess(std::shared_ptr<SceneParams> scene, std::shared_ptr<ControllerGlobalParams> global_params,
                  Constants::RENDER_MODE mode);
  // The model, view, projection and mirrored matrices of the frame: the scene's outer matrices
  // while they are on, the tracked face in the AR mode, else the placement, moved one step
  // toward its targets.
  void UpdateMVPMatrix(std::shared_ptr<SceneParams> scene, Constants::RENDER_MODE mode, const glm::mat4& view,
                       const glm::mat4& projection, const glm::mat4& flip_view, const glm::mat4& flip_projection);
  // View, inverse view and projection into the two "FrameUniforms" buffers, made on first use.
  void UpdateMVPUniformBuffer();
  // Moves and scales the eye bones by the head's per-slot eye offsets blended by the facepup
  // weights; nothing without offsets.
  void UpdateOffsetNodeForEye(std::vector<float> weights);
  // The frame's blendshape weights and normal mode from the animation, tracking and facepup values.
  void ComputeBlendshapeParams(std::shared_ptr<SceneParams> scene);
  // Every mesh object's blendshapes with this frame's parameters, then the seam pass.
  void ComputeBlendshape(std::shared_ptr<SceneParams> scene);
  // The skeleton's local bind pose, an empty blendshape tree, global matrices from them.
  void ResetSkeletonTreeToOriginal();
  // The bind pose with the instance's shaping and no animation.
  void UpdateSkeletonTreeByDeformation(std::shared_ptr<SceneParams> scene, Constants::RENDER_MODE mode);
  // The frame's pose from the bind pose: animation, blendshape parameters, matrices, shaping, face
  // tracking, arm collision, dynamic bones, then the bone memories and derived matrices.
  void UpdateSkeletonTreeAndMVP(std::shared_ptr<SceneParams> scene, double time, double delta_time,
                                Constants::RENDER_MODE mode, const glm::mat4& view, const glm::mat4& projection,
                                const glm::mat4& flip_view, const glm::mat4& flip_projection);
  void PostProcessSkeletonTree(std::shared_ptr<SceneParams> scene, double, double delta_time,
                               Constants::RENDER_MODE mode);
  // The accessory pose rows from the head's delta matrix, while the head supplies rest matrices.
  void UpdateFeaturePose();
  // Keeps one body-tracking layer built from the retargeter's target bone map; recreate rebuilds it.
  void CreateBodyTrackLayer(bool recreate);
  // Up to three values: the lower bounds of a target position; values 3 to 5 the upper bounds.
  void SetTargetPositionRange(const std::vector<float>& values);

  // ---- Where the instance is: boxes in model space and positions in pixels of a render target
  // (origin bottom-left). They read the matrices the last update left. ----
  // The blendshaped position, in its mesh's space, of the head vertex with that authored index:
  // the first "Face" (then "head") draw call of an "avatar", "facepup" or "default" mesh object
  // that lists it. False (out untouched) with one warning when none does.
  bool FindFaceVertexByIndex(int index, glm::vec3& out) const;
  // The same, (0, 0, 0) when not found.
  glm::vec3 GetFaceVertexByIndex(int index) const;
  // init (at least six values are used; missing ones start inverted) widened by every mesh
  // object's box.
  std::vector<float> ComputeLocalBoundingBox(const std::vector<float>& init) const;
  // Whether a local box is one: no minimum above its maximum (the inverted seed that no mesh box
  // widened is none) and no NaN.
  static bool IsBox(const std::vector<float>& box);
  // The local box's two corners through the model matrix (or model_override) into
  // transformed_bounding_box; not re-sorted, so a turn can leave a min above its max.
  void ComputeBoundingBox(const std::vector<float>& init, bool use_override, const glm::mat4& model_override);
  // The pixel position of the head vertex into face_vertex_screen_position; false (nothing
  // written) for a vertex no head lists or one behind the camera.
  bool ComputeFaceVertexScreenCoordinate(int vertex_index, int width, int height);
  // Min x, min y, max x, max y in pixels of the offset local box, clamped to the target: empty
  // when no mesh object has a box or every corner lies behind the camera.
  std::vector<float> ComputeBoundingBoxScreenCoordinate(int width, int height, const std::vector<float>& init,
                                                        float offset_min_x, float offset_min_y, float offset_min_z,
                                                        float offset_max_x, float offset_max_y, float offset_max_z);
  // The world position (x, y, z, w) of the bone under a generic key; empty without one.
  std::vector<float> GetBoneWorldPos(std::string key) const;
  // The pixel position of the model bone into screen_coordinate; false after a warning for an
  // empty name or a bone the skeleton lacks, and for a bone behind the camera.
  bool ComputeBoneScreenCoordinate(const std::string& bone_name, int width, int height);
  // The mean pixel position of the head box's two corners, placed without rotation; false
  // without a head mesh object bound to this instance, or with a corner behind the camera.
  bool GetHeadCenterScreenCoordinate(int width, int height, std::vector<float>& result) const;
  // ---- Colours (instance_colours.cpp) ----
  using ColorChangeItems = std::unordered_map<std::string, ColorChangeItem>;
  // The named colour (0..255; the list is padded with 255 to three values, longer lists cut):
  // the head's target colour, the lip colour or a recolour item. An empty list changes nothing
  // and answers false; otherwise true.
  bool SetColor(const ColorMap& tables, const ColorChangeItems& templates, bool remap, const std::string& name,
                std::vector<float>& value);
  // The colour (its name as SetColor takes it), set for the first time, is looked for among the
  // draw calls at the frame's end by ReportUnreachedColours, which warns when none takes it.
  void CheckColourReach(const std::string& name);
  void ReportUnreachedColours();
  // The lip colour of the palette entry; always true.
  bool SetLipColorIndex(const ColorMap& tables, const ColorChangeItems& templates, int index);
  // One named setting of the first bound face-detail layer with that UUID, which the next render
  // composes; false when no layer has the UUID.
  bool SetFaceBeautyComponentParam(int handle, const std::string& name, const std::vector<float>& value);

  // ---- Head-texture composition (instance_composition.cpp, composition_stage.cpp) ----
  enum class CompositionStage { Beauty, Normal };
  struct CompositionStageResult {
    size_t last_target = 0;  // 0 or 1: the stage target its last pass drew into
    bool drawn = true;       // every pass drew
  };
  // Composes the head texture from the face-detail layers when composition_dirty is set, and
  // separates the pupil, eyebrow and eyelash layers for their meshes. Needs the GL context.
  void CompositeMainTexture(std::shared_ptr<SceneParams> scene, std::shared_ptr<ControllerGlobalParams> global_params);
  // One stage: the layers in passes of three over the two targets, the default eyebrow in slot 1
  // of the first pass when asked (normal stage only).
  CompositionStageResult RunCompositionStage(CompositionStage stage, const std::vector<const FaceDetailComponent*>& layers,
                                             const std::array<std::shared_ptr<PingPongInfo>, 2>& targets,
                                             bool default_eyebrow, glm::vec3 head_color_scale,
                                             const std::shared_ptr<SceneParams>& scene,
                                             const std::shared_ptr<ControllerGlobalParams>& global_params);

  std::shared_ptr<State> state;
  // In render order.
  std::vector<std::shared_ptr<MeshComponentObject>> mesh_objects;
  // Face-component type key to the resource name of the replacement bound for it.
  std::map<std::string, std::string> face_component_array;
  std::vector<std::shared_ptr<FaceDetailComponent>> face_detail_components;  // in bind order
  std::vector<std::shared_ptr<DataComponent>> data_components;                // in bind order
  // Animation components that bound mesh packages carry, by the mesh component's UUID.
  std::map<int32_t, std::vector<std::shared_ptr<AnimationComponent>>> animation_components;
  // Also the instance's handle in the avatar API and the key of its bindings.
  Kelo::Entity entity;
  int32_t id_deprecated = 0;
  // The two sprite layers of a bound mesh package, drawn behind and in front of the avatars
  // while has_background is set.
  std::shared_ptr<BackgroundComponent> background_component;
  std::shared_ptr<BackgroundComponent> foreground_component;
  bool has_background = false;
};

}  // namespace Controller

// The process-wide avatar controller. A controller item creates it from its package
// (ControllerCreate); it then owns the controller bundle's global data, every avatar scene by
// scene handle, the current scene, the named-parameter tables through which scripts and the
// avatar C API configure scenes and instances, and the small per-frame state the frame driver
// and the scene render share. Everything runs on the host's calling thread under the context's
// global mutex; the manager takes no lock of its own.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/vec4.hpp>

#include "core/ecs/avatar_engine.h"
#include "core/ecs/avatar_entity_manager.h"
#include <tsl/robin_map.h>

#include "modules/avt_components/bundles/bundle_template_type.h"
#include "modules/avt_components/params/controller_constants.h"
#include "script/duk_value_decl.h"

class CRawItem;
class GLTexture;

namespace Controller {

class Component;
class ControllerGlobalParams;
class Instance;
class MeshComponent;
class SceneLights;
class SceneParams;

// It is also the engine the scenes build their avatar entity systems on.
class ControllerManager : public Kelo::FEngine {
 public:
  using FloatSetter = bool (ControllerManager::*)(const std::string&, std::vector<float>&);
  using TextureSetter = bool (ControllerManager::*)(const std::string&, std::shared_ptr<GLTexture>);
  using StringSetter = bool (ControllerManager::*)(const std::string&, std::string);
  using PointerSetter = bool (ControllerManager::*)(const std::string&, unsigned long long);
  using FloatGetter = bool (ControllerManager::*)(std::vector<float>&, const std::string&);
  using DoubleGetter = bool (ControllerManager::*)(std::vector<double>&, const std::string&);
  using StringGetter = bool (ControllerManager::*)(std::string&, const std::string&);
  using TextureGetter = bool (ControllerManager::*)(std::shared_ptr<GLTexture>&, const std::string&);

  static ControllerManager& GetInstance();

  // ---- Lifecycle (the controller exists while m_controller_handle is not 0) ----
  // Creates the controller from the controller item: its global data, a default scene with one
  // instance, the parameter tables. Nothing is kept unless all of it was made; a second call
  // while a controller exists only warns.
  void Init(CRawItem* item);
  // Drops the scenes and the global data; the parameter tables stay. Always true.
  bool Destroy();
  // The next component id, from a process-wide counter that starts at 100000.
  static uint32_t GetUUID();
  // Seconds since the current scene was made, in whole microseconds; 0 without one.
  double GetTime() const;
  std::shared_ptr<SceneLights> GetDefaultSceneLights() const;

  // ---- The frame's questions; neutral answers without a controller or a current scene ----
  bool IsNeedRenderCamera() const;
  int64_t GetAIType() const;
  // Linear when the scene post-processes: red, green and blue squared.
  glm::vec4 GetClearColor() const;
  bool IfNeedPostProcessor() const;
  // One avatar frame of the current scene: its clock, tracking, per-instance updates, then
  // Render. False, doing nothing, without a controller or a current scene.
  bool MainLoop();
  // Draws the current scene's frame; false without a controller or a current scene.
  bool Render();
  // This frame's face results into every instance of the current scene, in handle order.
  void ProcessFaceTracking();
  // Bodies driven from body tracking or the BVH input.
  void ProcessHumanAnimationDriver();
  // OnUpdate, then Preprocess and RenderNonFace, of the ordinary items bound to the current scene;
  // false when there is no controller.
  bool KeloBundlesOnUpdate();
  bool KeloBundlesRenderNonFace(int frame_id, int face_count, float focal_length);

  // Releases the GL objects of every GL-releasable avatar object; always true.
  bool ReleaseGLResources();
  bool EnableBinaryShaderProgram(int enable);
  // The host's directory text, used as given; a null text is refused.
  bool SetBinaryShaderProgramDirectory(const char* path);

  // ---- Scenes and instances ----
  // The new scene's handle; all bits set when there is no controller or the handle is taken.
  uint32_t CreateScene();
  bool DestroyScene(uint32_t handle);
  bool SetCurrentScene(uint32_t handle);
  bool QuerySceneBySceneHandle(std::shared_ptr<SceneParams>& scene, uint32_t handle) const;
  // Mesh objects made for the scene from now on use the packages' low-resolution textures
  // (enable > 0); false when there is no such scene.
  bool vkEnableLowResolutionTexture(uint32_t scene_handle, int enable);
  // The new instance's handle (its entity); 0 on failure.
  uint32_t CreateInstance(uint32_t scene_handle);
  bool DestroyInstance(uint32_t handle);
  bool QuerySceneAndInstanceByInstanceHandle(std::shared_ptr<SceneParams>& scene, std::shared_ptr<Instance>& instance,
                                             uint32_t handle) const;

  // ---- Placement and view: false (nothing changed, nothing logged) when the handle names nothing ----
  // Targets that the instance reaches over frame_count frames (bounded by the scene's limits; 0
  // and below take the lower bound): the angle about y, or the position clamped to the range.
  bool SetInstanceTargetAngle(uint32_t instance, float angle, int frame_count);
  bool SetInstanceTargetPosition(uint32_t instance, float x, float y, float z, int frame_count);
  bool SetInstanceTargetPositionRange(uint32_t instance, float min_x, float min_y, float min_z, float max_x,
                                      float max_y, float max_z);
  bool SetInstanceScale(uint32_t instance, float center_x, float center_y, float center_z, float scale);
  bool EnableInstanceRotateWithoutAnimationTranslation(uint32_t instance, int enable);
  // The scene camera: its clip planes and its look-at; the main loop rebuilds the matrices.
  bool SetProjectionMatrixZnear(uint32_t scene, float z_near);
  bool SetProjectionMatrixZfar(uint32_t scene, float z_far);
  bool SetViewMatrix(uint32_t scene, float eye_x, float eye_y, float eye_z, float center_x, float center_y,
                     float center_z, float up_x, float up_y, float up_z);

  // ---- Placement and camera parameters (true whatever happens, once there is a target) ----
  bool ParamSetterRotDelta(const std::string& key, std::vector<float>& values);
  bool ParamSetterScaleDelta(const std::string& key, std::vector<float>& values);
  bool ParamSetterTranslateDelta(const std::string& key, std::vector<float>& values);
  bool ParamSetterTargetAngle(const std::string& key, std::vector<float>& values);
  bool ParamSetterTargetScale(const std::string& key, std::vector<float>& values);
  bool ParamSetterTargetTrans(const std::string& key, std::vector<float>& values);
  bool ParamSetterTargetPosition(const std::string& key, std::vector<float>& values);
  bool ParamSetterTargetPositionRange(const std::string& key, std::vector<float>& values);
  bool ParamSetterTargetAngleXYZ(const std::string& key, std::vector<float>& values);
  bool ParamSetterRotateCenterOffset(const std::string& key, std::vector<float>& values);
  bool ParamSetterScaleCenter(const std::string& key, std::vector<float>& values);
  bool ParamSetterScaleSize(const std::string& key, std::vector<float>& values);
  bool ParamSetterResetAll(const std::string& key, std::vector<float>& values);
  bool ParamSetterMatModelOverride(const std::string& key, std::vector<float>& values);
  bool ParamSetterMatViewOverride(const std::string& key, std::vector<float>& values);
  bool ParamSetterMatProjOverride(const std::string& key, std::vector<float>& values);
  bool ParamSetterMatMVPOverrideEnable(const std::string& key, std::vector<float>& values);
  bool ParamSetterProjectMode(const std::string& key, std::vector<float>& values);
  bool ParamSetterRenderCenterPosition(const std::string& key, std::vector<float>& values);
  bool ParamSetterRenderCameraPosition(const std::string& key, std::vector<float>& values);
  bool ParamSetterRenderCameraUp(const std::string& key, std::vector<float>& values);
  bool ParamSetterRenderFov(const std::string& key, std::vector<float>& values);
  bool ParamSetterRenderOrthSize(const std::string& key, std::vector<float>& values);
  bool ParamSetterZnear(const std::string& key, std::vector<float>& values);
  bool ParamSetterZfar(const std::string& key, std::vector<float>& values);

  // ---- Screen passes of a scene: true when the scene exists ----
  bool EnableBloom(unsigned int scene, int enable);
  bool SetBloomParam(unsigned int scene, float threshold, float intensity);
  bool EnableDof(unsigned int scene, int enable);
  bool EnableDofDebug(unsigned int scene, int enable);
  bool SetDofParam(unsigned int scene, float focalLength, float focusDistance, float maxCoC, float aperture,
                   int kernelSize);

  // ---- Background and sprite layers of a scene, by the bundle handle they were bound under ----
  // True when the scene has that layer; the layer's settings then changed as the scene's own
  // operations of the same names do.
  bool SetBackgroundParams(unsigned int scene, int bundle, float x_size, float y_size, float x_offset, float y_offset,
                           int is_foreground, int scale_to_screen_aspect);
  bool SetSpriteUsage(unsigned int scene, int bundle, int usage);
  bool ResetBackgroundAnimation(unsigned int scene, int bundle);
  bool EnableBackgroundAnimationLoop(unsigned int scene, int bundle, bool enable);

  // ---- Bundle binding ----
  // Binds the bundle of the item's script object to the current scene and its current instance:
  // 1 when taken, 0 when refused.
  int OnBind(DukValue& item);
  // The same on the scene (instance false) or instance named by handle, whose selection is put
  // back afterwards; 0 when there is no such target.
  int OnBind(unsigned int handle, bool instance, DukValue& item);
  int OnUnbind(DukValue& item);
  int OnUnbind(unsigned int handle, bool instance, DukValue& item);
  // Takes the bundle off every scene and instance before its item is destroyed.
  bool OnUnbindAll(DukValue& item);

  // ---- Named parameters ----
  bool SetParam(std::string key, DukValue value);
  // Pushes exactly one value (undefined when nothing answers); returns 1.
  int GetParam(DukValue::jscontext ctx, const std::string& key);
  // The value names a host callback registered through the C API (an id, never an address).
  void SetCallback(DukValue value);
  bool SetSceneParam(unsigned int scene, std::string key, std::vector<float>& values);
  bool SetInstanceParam(unsigned int instance, std::string key, std::vector<float>& values);
  void BindColorSetterTo(std::string name);
  void RegisterParamSetter();
  void RegisterParamGetter();

  // ---- Selection, visibility and order ----
  bool ParamSetterHideNeck(const std::string& key, std::vector<float>& values);
  bool ParamSetterModelMatToBone(const std::string& key, std::vector<float>& values);
  bool ParamSetterCurrentInstanceId(const std::string& key, std::vector<float>& values);
  bool ParamSetterCurrentInstanceVisible(const std::string& key, std::vector<float>& values);
  bool ParamDestroyInstance(const std::string& key, std::vector<float>& values);
  bool ParamDestroyAllInstance(const std::string& key, std::vector<float>& values);
  bool ParamSetterCurrentSceneId(const std::string& key, std::vector<float>& values);
  bool ParamDestroyScene(const std::string& key, std::vector<float>& values);
  bool ParamSetterResetGender(const std::string& key, std::vector<float>& values);
  bool ParamSetterFaceBeautyOrder(const std::string& key, std::vector<float>& values);
  bool ParamSetterUseFaceBeautyOrder(const std::string& key, std::vector<float>& values);
  bool ParamSetterBodyVisibleList(const std::string& key, std::vector<float>& values);
  bool ParamSetterBodyInvisibleList(const std::string& key, std::vector<float>& values);
  bool ParamSetterUseBodyVisibleList(const std::string& key, std::vector<float>& values);
  bool ParamSetterIsVisible(const std::string& key, std::vector<float>& values);

  // ---- Face tracking ----
  // "reset_head": above 0.5, the current instance's head mesh object goes back to its package
  // and the instance forgets its face-component replacements; false without a head.
  bool ParamSetterResetHead(const std::string& key, std::vector<float>& values);
  bool EnableInstanceSingleMeshVisible(unsigned int instance, int bundle, int visible);

  // ---- Colours (the rows Init binds for every colour name) and material parameters ----
  bool ParamSetterColor(const std::string& key, std::vector<float>& values);
  // "<colour>_intensity": the intensity of that colour on the current instance.
  bool ParamSetterColorIntensity(const std::string& key, std::vector<float>& values);
  // False without a scene or instance, for a name that is not "<colour>_intensity" or for no value.
  bool SetterInstanceColorIntensity_Impl(std::shared_ptr<SceneParams> scene, std::shared_ptr<Instance> instance,
                                         const std::string& name, std::vector<float>& values);
  // A JSON key whose "name" is in no table.
  bool ParamSetterOther(const std::string& key, std::vector<float>& values);
  // "skin_color_index", "lip_color_index" and "skin_spec_intensity" of the current instance.
  bool ParamSetterSkinColorIndex(const std::string& key, std::vector<float>& values);
  bool ParamSetterLipColorIndex(const std::string& key, std::vector<float>& values);
  bool ParamSetterSkinSpecIntensity(const std::string& key, std::vector<float>& values);
  // The colour operations of the avatar C API, by instance handle: false (0) when no scene owns
  // the handle or, for texts, the name is null.
  bool SetInstanceColor(unsigned int instance, const char* name, int r, int g, int b);
  bool SetInstanceColorIntensity(unsigned int instance, const char* name, float value);
  // "blend_color" (r, g, b) / 255 of the instance's face-detail layer with that UUID.
  bool SetInstanceFaceBeautyColor(unsigned int instance, int bundle, int r, int g, int b);
  // The instance's skin palette index; 0 when no scene owns the handle.
  int GetInstanceSkinColorIndex(unsigned int instance) const;

  // ---- Queries of the avatar C API: 0, 0.0 or false when the handle names nothing ----
  // Array answers copy at most `capacity` floats; false also for a null buffer or no capacity.
  bool GetInstanceFacepupArray(unsigned int instance, float* out, int capacity);
  float GetInstanceFacepupOriginalValue(unsigned int instance, const char* key);
  // Of the animation bundle registered under that handle; 0 when there is none.
  int GetInstanceAnimationFrameNumber(unsigned int instance, int anim) const;
  float GetInstanceAnimationProgress(unsigned int instance, int anim) const;
  float GetInstanceAnimationTransitionProgress(unsigned int instance, int anim) const;
  int GetCameraAnimationFrameNumber(unsigned int scene, int anim) const;
  float GetCameraAnimationProgress(unsigned int scene, int anim) const;
  float GetCameraAnimationTransitionProgress(unsigned int scene) const;

  // ---- Rows added as bundles name them; they act on what is current when called ----
  // The name gets a ParamSetterTransitionParam row; a row of another handler is kept (logged).
  void BindTransitionParamSetterTo(std::string name);
  // A new, non-empty name gets a ParamSetterAlpha row; an existing row is kept.
  void BindAlphaSetterTo(std::string name);
  // The time or the switch of the current scene's transitions that declare the name.
  bool ParamSetterTransitionParam(const std::string& key, std::vector<float>& values);
  // The named alpha of the current instance.
  bool ParamSetterAlpha(const std::string& key, std::vector<float>& values);

  // The avatar entity allocator; instance handles come from it.
  Kelo::FEntityManager* m_entity_manager = &Kelo::FEntityManager::Get();
  // Item handle of the controller item; 0 while no controller exists.
  uint32_t m_controller_handle = 0;
  std::shared_ptr<ControllerGlobalParams> m_global_params;
  std::unordered_map<unsigned int, std::shared_ptr<SceneParams>> m_scenes;
  std::shared_ptr<SceneParams> m_current_scene;
  // The shader preparation runs while set.
  bool m_need_prepare_gl_resource = true;
  // Seconds between the current scene's clock of this frame and of the previous one.
  double m_delta_time = 0.0;
  // The instances drawn this frame, by instance handle.
  std::map<int, std::shared_ptr<Instance>> m_render_instances;
  bool m_instance_has_background = false;
  // Set by the frame driver before MainLoop: the render draws the camera image first.
  bool m_draw_camera_image = false;

  // Reused by the main loop's UV frame-id step.
  std::vector<float> m_no_weights;
  tsl::robin_map<std::string, int> m_frame_ids;

  std::map<std::string, FloatSetter> m_param_setters;
  std::map<std::string, TextureSetter> m_texture_setters;
  std::map<std::string, StringSetter> m_string_setters;
  std::map<std::string, PointerSetter> m_pointer_setters;
  std::map<std::string, FloatSetter> m_capi_setters;
  std::map<std::string, FloatGetter> m_float_getters;
  std::map<std::string, DoubleGetter> m_double_getters;
  std::map<std::string, StringGetter> m_string_getters;
  std::map<std::string, TextureGetter> m_texture_getters;

  ControllerManager(const ControllerManager&) = delete;
  ControllerManager& operator=(const ControllerManager&) = delete;

 private:
  ControllerManager();
  ~ControllerManager();

  // The current scene's current instance, or null.
  Instance* CurrentInstance() const;
  // Silent look-ups by handle; null when nothing has it.
  std::shared_ptr<Instance> FindInstance(unsigned int handle) const;
  std::shared_ptr<SceneParams> FindScene(unsigned int handle) const;
  // Steps of MainLoop.
  void UpdateSceneClock(SceneParams& scene);
  void UpdateFrameSize(SceneParams& scene);
  void RebuildCameraMatrices(SceneParams& scene);
  void UpdateReferencePositions(const std::shared_ptr<SceneParams>& scene, Instance& instance,
                                Constants::RENDER_MODE mode);
  float GroundHeight(SceneParams& scene);
  void UpdateCameraAnimation(const std::shared_ptr<SceneParams>& scene, bool ar_mode);
  bool CameraLocksLookAt(const SceneParams& scene) const;
  void UpdateExpressionFrameIds(SceneParams& scene, uint32_t id, Instance& instance);
  // Unbinds from the instance every component bound to it in the scene, then drops those of
  // them left bound nowhere (their items' "UUID" reads 0 again).
  void ReleaseInstanceComponents(const std::shared_ptr<SceneParams>& scene, const std::shared_ptr<Instance>& instance);
  // Takes the instance out of the scene and the scene's avatar system.
  void DropInstance(SceneParams& scene, uint32_t handle);
  // What binding a "default" mesh bundle adds to the instance, and unbinding takes away.
  void BindMeshDefaults(MeshComponent& mesh, const std::shared_ptr<SceneParams>& scene, Instance& instance);
  void UnbindMeshDefaults(MeshComponent& mesh, const std::shared_ptr<SceneParams>& scene, Instance& instance);
  // The item operation on the scene (or instance) named by handle, made current for the call.
  int OnTarget(unsigned int handle, bool instance, DukValue& item, int (ControllerManager::*operation)(DukValue&));
  // The bundle's "name" and "handle" when the controller exists, the item has both and there is a
  // current scene; logs what is missing otherwise.
  bool BundleIdentity(DukValue& item, const char* operation, bool nameless_warns, std::string& name,
                      int& handle) const;
  int BindBundle(DukValue& item, const std::string& name, int handle, BundleTemplateType type);
  int BindSceneBundle(DukValue& item, int handle, BundleTemplateType type);
  // A data bundle is applied to the current scene and its instances, and not kept.
  void ApplyDataBundle(DukValue& item);
  std::shared_ptr<Component> BuildInstanceComponent(DukValue& item, int handle, BundleTemplateType type);
  int UnbindInstanceComponent(DukValue& item, const std::string& name, int handle, BundleTemplateType type);
  // Each family of handlers registers its rows.
  void RegisterSelectionParams();
  void RegisterFaceTrackingParams();
  void RegisterPlacementParams();
  void RegisterColourParams();
  // The C-API row of the key; null (logged when a controller exists) without one.
  FloatSetter CApiSetter(const char* operation, const std::string& key) const;
  bool SetBodyList(const std::string& key, const std::vector<float>& values, bool visible);
  // Selection handlers' common steps: the target instance, or null after a log line.
  Instance* TargetInstance(const std::string& key) const;
  // A new default instance of the scene, its camera matrices copied when they are current.
  std::shared_ptr<Instance> AddInstance(const std::shared_ptr<SceneParams>& scene, int id_deprecated, bool copy_camera);
};

}  // namespace Controller

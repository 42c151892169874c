// The process-wide avatar controller. A controller item creates it from its package
// (ControllerCreate), and it goes with that item; it then owns the controller bundle's global
// data, every avatar scene by scene handle, the current scene, the named-parameter tables through
// which scripts and the avatar C API configure scenes and instances, and the small per-frame state
// the frame driver and the scene render share. Everything runs on the host's calling thread under
// the context's global mutex; the manager takes no lock of its own.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/vec4.hpp>
#include <tsl/robin_map.h>

#include "core/ecs/avatar_engine.h"
#include "core/api/frame_formats.h"
#include "core/ecs/avatar_entity_manager.h"
#include "modules/avt_components/controller/gl_preparation.h"
#include "modules/avt_components/controller/host_settings_aside.h"
#include "modules/avt_components/bundles/bundle_template_type.h"
#include "modules/avt_components/params/controller_constants.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/global/passes/item_pass_keys.h"
#include "script/duk_value_decl.h"

class CRawItem;
class GLRenderTarget;
class GLTexture;

namespace Controller {

class AnimationComponent;
class AnimatorComponent;
class Component;
class ControllerGlobalParams;
class MeshComponent;
class SceneLights;
class SceneParams;
namespace Rigging {
class Retargeter;
}

// It is also the engine the scenes build their avatar entity systems on.
class ControllerManager : public Kelo::FEngine {
 public:
  using FloatSetter = bool (ControllerManager::*)(const std::string&, std::vector<float>&);
  using TextureSetter = bool (ControllerManager::*)(const std::string&, std::shared_ptr<GLTexture>);
  using StringSetter = bool (ControllerManager::*)(const std::string&, std::string);
  // A record handed over as the bytes of a script's typed array.
  using PointerSetter = bool (ControllerManager::*)(const std::string&, std::span<const uint8_t>);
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
  // Drops the scenes and the global data and puts back the host settings its keys changed; the
  // parameter tables stay. Always true.
  bool Destroy();

  // ---- Item isolation: the controller belongs to the item whose script created it ----
  // Whether the item whose script runs now is the controller's own; a warning naming the calling
  // item when it is not. Without a controller every item passes: there is nothing to reach.
  bool CalledByOwner(const char* function) const;
  // Whether the running item may create the controller: none exists, or the running item owns
  // it. A warning naming the item when it may not.
  bool MayCreate() const;
  // The context is destroying an item: when it is the controller's, the host settings its keys
  // changed come back and the controller is destroyed with it.
  void OnItemDestroyed(const CRawItem* item);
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
  // Whether the next frame's scene render is expected to leave nothing of what its target held
  // showing (the camera image or a layer that hides everything behind the avatars, outside AR
  // mode), judged from the scene's instances before the main loop picks the frame's.
  bool SceneExpectedToHideTarget() const;
  // One avatar frame of the current scene: its clock, tracking, per-instance updates, then
  // Render. False, doing nothing, without a controller or a current scene.
  bool MainLoop();
  // OnUpdate, then Preprocess and RenderNonFace, of the ordinary items bound to the current scene;
  // false when there is no controller.
  bool KeloBundlesOnUpdate();
  bool KeloBundlesRenderNonFace(int frame_id, int face_count, float focal_length);

  // ---- GL resource preparation ----
  // Queues the current scene's shader variants (its data bundle's define sets) while
  // m_need_prepare_gl_resource is set; the flag is cleared until the queue has drained.
  void PrepareGLResource();
  // Builds queued work within the scene's per-frame budget, at least one unit per call: first the
  // instances' composition targets, then programs, last record first. 1 when nothing is left (or
  // no controller), 0 while work remains, -1 when a program failed to build in this call.
  int CheckPrepareGLResource();

  // ---- Scene render ----
  // Draws the current scene into the current render target, or into "g_rtt_context_hdr" when it
  // post-processes; false without a controller, a scene or a current target.
  bool Render();
  // The depth maps of the current light set's shadow-casting lights.
  void RenderShadowMap();
  // AR mode: the avatars' coverage as a mask, blurred over a pyramid into its first level.
  void CustomPassDepthToAlpha(std::map<int, std::shared_ptr<Instance>>& instances);
  // AR mode: a soft shadow from that mask around the avatar, where the avatar does not cover.
  void CustomPassHeadShadowInARMode(std::shared_ptr<SceneParams>& scene);
  // The end of a drawn frame, from what the hand-over names: the screen post-processing chain
  // (HDR frames) or the cartoon bloom, the shadow-map debug view, then each drawn instance's
  // end-of-frame step.
  void FinishFrame();

  // ---- Tracking of the current scene, once a frame (face intake first, then bodies) ----
  // Every instance takes its face data: from the face tracker (by track id or face index), from
  // the host's last record, or from the controller bundle's default record; in normal render mode
  // they then pass through the scene's transitions; tracked expressions and head rotations are
  // corrected.
  void ProcessFaceTracking();
  // Every instance whose body driver is on takes its body pose from body tracking or the scene's
  // BVH input through its retargeter; every path without a pose resets the body outputs.
  void ProcessHumanAnimationDriver();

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

  // ---- Render switches of a scene: true when the scene exists; each logs the stored value ----
  bool EnableRender(unsigned int scene, int enable);
  bool EnableGroundReflection(unsigned int scene, int enable);
  // The first value clamped to 0..1, the second to at least 0 (NaN gives 0 in both).
  bool SetGroundReflectionParam(unsigned int scene, float first, float second);
  bool EnableHDRRGBA16F(unsigned int scene, int enable);
  // Enters AR mode for enable > 0, else leaves it.
  bool EnableARMode(unsigned int scene, int enable);
  // The current light animation starts again from its beginning.
  bool ResetLightAnimation(unsigned int scene);
  bool SetSprite9Params(unsigned int scene, int bundle, int slice0, int slice1, int slice2, int slice3, float x_size,
                        float y_size, float x_offset, float y_offset, int is_foreground);
  // The layer's live image from a copy of width x height RGBA8 host pixels; false also for pixels
  // refused (null, a side below 1, too large).
  bool UpdateBackgroundTexture(unsigned int scene, int bundle, const void* pixels, int width, int height);
  bool UpdateSprite9Texture(unsigned int scene, int bundle, const void* pixels, int width, int height);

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

  // ---- Animation, dynamic bones and UV frames by handle: false (or 0) when the handle names
  // nothing ----
  // Switches the single-bundle permission of that mesh's dynamic bones (enable > 0); true also
  // when the instance has no such mesh.
  bool EnableInstanceSingleDynamicBone(unsigned int instance, int mesh, int enable);
  // immediate > 0: now; otherwise at the instance's next dynamic-bone update.
  bool ResetInstanceDynamicBone(unsigned int instance, int immediate);
  bool RefreshInstanceDynamicBone(unsigned int instance, int immediate);
  // enable != 0 switches it on.
  bool EnableInstanceSelfCollision(unsigned int instance, int enable);
  // The host's frame ids, paired by position with the flip-book names of the instance's
  // blendshape map; a null array with a positive count is refused.
  bool SetInstanceUVAnimArray(unsigned int instance, const int* values, int count);
  // Frame counts and progress of animation bundles (only animation components count: a mesh
  // bundle's handle gives 0); the transition progress is -1 while none runs.
  int GetAnimationFrameNumber(int bundle) const;
  int GetInstanceAnimationFrameNumber(unsigned int instance, int bundle) const;
  float GetAnimationProgress(const std::shared_ptr<Instance>& instance, int bundle) const;
  float GetInstanceAnimationProgress(unsigned int instance, int bundle) const;
  float GetAnimationTransitionProgress(const std::shared_ptr<Instance>& instance, int bundle) const;
  float GetInstanceAnimationTransitionProgress(unsigned int instance, int bundle) const;
  int GetCameraAnimationFrameNumber(const std::shared_ptr<SceneParams>& scene, int bundle) const;
  int GetCameraAnimationFrameNumber(unsigned int scene, int bundle) const;
  float GetCameraAnimationProgress(unsigned int scene, int bundle) const;
  // -1 while the camera is not cross-fading.
  float GetCameraAnimationTransitionProgress(unsigned int scene) const;

  // ---- Face shape by instance handle: false when the handle names nothing ----
  // enable > 0 enters facepup mode (the head's original values), anything else leaves it.
  bool EnableInstanceFacepupMode(unsigned int instance, int enable);
  bool SetInstanceFacepup(unsigned int instance, const char* name, float value);
  // False for a name the instance's deformation configuration lacks.
  bool SetInstanceDeformation(unsigned int instance, const char* name, float value);
  // Per-bone offsets (any bone name; degrees about x, then y, then z for the rotation); false
  // without a bone name or an animator.
  bool SetInstanceDeformationRotation(unsigned int instance, const char* bone, float x, float y, float z);
  bool SetInstanceDeformationTranslation(unsigned int instance, const char* bone, float x, float y, float z);
  bool SetInstanceDeformationScale(unsigned int instance, const char* bone, float x, float y, float z);
  // The editable facepup weights, at most count of them copied (none to a null buffer).
  bool GetInstanceFacepupArray(unsigned int instance, float* out, int count);
  // The head's own value of a facepup name; 0 when it has none.
  float GetInstanceFacepupOriginalValue(unsigned int instance, const char* name);

  // ---- Animation parameters (false, logged, without a target or a value) ----
  bool ParamSetterSwitchToBackground(const std::string& key, std::vector<float>& values);
  bool ParamSetterEnableSetTime(const std::string& key, std::vector<float>& values);
  bool ParamSetterAnimationTimeCurrent(const std::string& key, std::vector<float>& values);
  // False also for a handle naming no animation (nor a mesh bundle carrying one).
  bool ParamSetterPlayAnimation(const std::string& key, std::vector<float>& values);
  bool ParamSetterPlayAnimationOnce(const std::string& key, std::vector<float>& values);
  bool ParamSetterStartAnimation(const std::string& key, std::vector<float>& values);
  bool ParamSetterPauseAnimation(const std::string& key, std::vector<float>& values);
  bool ParamSetterStopAnimation(const std::string& key, std::vector<float>& values);
  bool ParamSetterResetAnimation(const std::string& key, std::vector<float>& values);
  bool ParamSetterAnimationTransitionTime(const std::string& key, std::vector<float>& values);
  bool ParamSetterAnimationInternalLerp(const std::string& key, std::vector<float>& values);
  bool ParamSetterAnimationHeadRotateWeights(const std::string& key, std::vector<float>& values);
  bool ParamSetterEnableAnimationTrack(const std::string& key, std::vector<float>& values);
  bool ParamSetterEnableLoadChildAnimation(const std::string& key, std::vector<float>& values);
  // "can_invoke_trigger" and "animation_trigger_layer_weight" of the current scene.
  bool ParamSetterTriggerSwitch(const std::string& key, std::vector<float>& values);
  // The debug dumps, by key.
  bool ParamSetterAnimationPrint(const std::string& key, std::vector<float>& values);
  bool ParamSetterEnableDynamicBone(const std::string& key, std::vector<float>& values);
  bool ParamSetterDynamicBoneTeleportMode(const std::string& key, std::vector<float>& values);
  bool ParamSetterDynamicBoneRootTranslateSpeedLimitMode(const std::string& key, std::vector<float>& values);
  bool ParamSetterDynamicBoneRootRotateSpeedLimitMode(const std::string& key, std::vector<float>& values);
  // "dynamicBone_[Delay_]Refresh" and "dynamicBone_[Delay_]Reset".
  bool ParamSetterDynamicBoneRefreshOrReset(const std::string& key, std::vector<float>& values);
  // "enable_single_dynamicbone" and "disable_single_dynamicbone".
  bool ParamSetterSingleDynamicBone(const std::string& key, std::vector<float>& values);
  bool ParamSetterNvCloth(const std::string& key, std::vector<float>& values);
  // Every camera-animation key of the current scene, by its script or C-API name.
  bool ParamSetterCameraAnimation(const std::string& key, std::vector<float>& values);
  bool ParamSetterFacepupMode(const std::string& key, std::vector<float>& values);
  bool ParamSetterFacepup(const std::string& key, std::vector<float>& values);
  bool ParamSetterDeformation(const std::string& key, std::vector<float>& values);
  bool ParamSetterEnableDeformation(const std::string& key, std::vector<float>& values);

  // ---- Where an instance is, read from what the last frame left. An array query copies at most
  // `size` floats of its answer into out and answers true; false, with nothing written, for a null
  // out, a size of 0 or less, a handle that names nothing, or an answer that cannot be had. Pixels
  // are of the instance's scene frame, origin bottom-left. ----
  bool GetInstancePosition(uint32_t instance, float* out, int size) const;
  bool GetInstanceLocalBoundingBox(uint32_t instance, float* out, int size) const;
  bool GetInstanceFaceVertexScreenCoordinate(uint32_t instance, int index, float* out, int size);
  bool GetInstanceHeadCenterScreenCoordinate(uint32_t instance, float* out, int size) const;
  bool GetInstanceBoneScreenCoordinate(uint32_t instance, const char* bone_name, float* out, int size);
  // offsets: min x, y, z, max x, y, z, added to the box before it is projected.
  bool GetInstanceBoundingBoxScreenCoordinate(uint32_t instance, float* out, int size, const float offsets[6]);
  // The scene's clip planes as stored; 0 for a handle that names no scene.
  float GetProjectionMatrixZnear(uint32_t scene) const;
  float GetProjectionMatrixZfar(uint32_t scene) const;
  // "query_vert": the current instance's pixel position of a head vertex, kept for the getters.
  bool ParamSetterQueryVert(const std::string& key, std::vector<float>& values);
  bool ParamGetterQueryVertX(std::vector<float>& out, const std::string& key);
  bool ParamGetterQueryVertY(std::vector<float>& out, const std::string& key);
  bool ParamGetterLocalBoundingBox(std::vector<float>& out, const std::string& key);
  bool ParamGetterBoundingBox(std::vector<float>& out, const std::string& key);
  // The key is JSON text whose "param" names the bone.
  bool ParamGetterGetBoneCoordinateScreen(std::vector<float>& out, const std::string& key);
  bool ParamGetterHeadCenterScreenCoordinate(std::vector<float>& out, const std::string& key);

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
  // Takes the bundle off every scene and instance before its item is destroyed; with a warning for
  // each instance that still held it, unless every item goes at once (`warn_bound` false).
  bool OnUnbindAll(DukValue& item, bool warn_bound = true);

  // ---- Named parameters ----
  bool SetParam(std::string key, DukValue value);
  // Pushes exactly one value (undefined when nothing answers); returns 1.
  int GetParam(DukValue::jscontext ctx, const std::string& key);
  // The value names a host callback registered through the C API (an id, never an address).
  void SetCallback(DukValue value);
  // The C-API road: the export's name picks the row; neither copies the name or the values.
  bool SetSceneParam(unsigned int scene, std::string_view key, std::vector<float>& values);
  bool SetInstanceParam(unsigned int instance, std::string_view key, std::vector<float>& values);
  void BindColorSetterTo(std::string name);
  void RegisterParamSetter();
  void RegisterParamGetter();

  // ---- Getters: each fills its empty result from what is current, and leaves it empty when
  // what it reads is gone; the JSON ones take their argument from the key text ----
  bool ParamGetterVersion(std::string& out, const std::string& key);
  bool ParamGetterAiType(std::vector<double>& out, const std::string& key);
  bool ParamGetterCurrentInstanceId(std::vector<float>& out, const std::string& key);
  bool ParamGetterCurrentPosition(std::vector<float>& out, const std::string& key);
  bool ParamGetterSkinColor(std::vector<float>& out, const std::string& key);
  bool ParamGetterFacepupExpression(std::vector<float>& out, const std::string& key);
  bool ParamGetterFinalExpression(std::vector<float>& out, const std::string& key);
  bool ParamGetterHumanTrackGestureId(std::vector<float>& out, const std::string& key);
  bool ParamGetterDeformationData(std::vector<float>& out, const std::string& key);
  bool ParamGetterGlobal(std::vector<float>& out, const std::string& key);
  bool ParamGetterResultAction(std::vector<float>& out, const std::string& key);
  // A field of the current instance's state or of the current scene, copied as floats.
  template <auto Field>
  bool ParamGetterStateField(std::vector<float>& out, const std::string& key);
  template <auto Field>
  bool ParamGetterSceneField(std::vector<float>& out, const std::string& key);
  bool ParamGetterGetBundleType(std::string& out, const std::string& key);
  bool ParamGetterUpdateTex(std::shared_ptr<GLTexture>& out, const std::string& key);
  bool ParamGetterGetAnimationFrameNum(std::vector<float>& out, const std::string& key);
  bool ParamGetterGetAnimationProgress(std::vector<float>& out, const std::string& key);
  bool ParamGetterGetAnimationTransitionProgress(std::vector<float>& out, const std::string& key);
  bool ParamGetterGetCameraAnimationFrameNum(std::vector<float>& out, const std::string& key);
  bool ParamGetterGetCameraAnimationProgress(std::vector<float>& out, const std::string& key);
  bool ParamGetterGetCameraAnimationTransitionProgress(std::vector<float>& out, const std::string& key);
  // The "bone" of the key through one of the animator's bone reads of N values; zeros for a
  // bone the skeleton lacks.
  template <auto Read, size_t N>
  bool ParamGetterBone(std::vector<float>& out, const std::string& key);
  bool ParamGetterFacepup(std::vector<float>& out, const std::string& key);
  bool ParamGetterDeformation(std::vector<float>& out, const std::string& key);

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
  bool ParamSetterEnableFouceEyeToCamera(const std::string& key, std::vector<float>& values);
  bool ParamSetterFouceEyeToCameraHeightAdjust(const std::string& key, std::vector<float>& values);
  bool ParamSetterFoceEyeToCameraDistanceAdjust(const std::string& key, std::vector<float>& values);
  bool ParamSetterFoceEyeToCameraWeight(const std::string& key, std::vector<float>& values);
  bool ParamSetterEnableExpressionPostprocess(const std::string& key, std::vector<float>& values);
  bool ParamSetterLogExpression(const std::string& key, std::vector<float>& values);
  bool ParamSetterExpressionWeight0(const std::string& key, std::vector<float>& values);
  bool ParamSetterExpressionWeight1(const std::string& key, std::vector<float>& values);
  bool ParamSetterBlendExpression(const std::string& key, std::vector<float>& values);
  bool ParamSetterEnableExpressionBlend(const std::string& key, std::vector<float>& values);
  // Bits 20 and 21 of the face AI type follow the switch; every instance's recorded face
  // tracking is forgotten either way.
  bool ParamSetterEnableFaceProcessor(const std::string& key, std::vector<float>& values);
  bool ParamSetterEnableFaceId(const std::string& key, std::vector<float>& values);
  bool ParamSetterSetFaceProcessorType(const std::string& key, std::vector<float>& values);
  bool ParamSetterUseFaceCaptureOuter(const std::string& key, std::vector<float>& values);
  bool ParamSetterSetFaceProcessorFaceId(const std::string& key, std::vector<float>& values);
  bool ParamSetterSetFaceProcessorTrackId(const std::string& key, std::vector<float>& values);
  bool ParamSetterResetFaceProcessorFilter(const std::string& key, std::vector<float>& values);
  // The three filter sizes: logged only.
  bool ParamSetterFaceProcessorFilterSize(const std::string& key, std::vector<float>& values);
  bool ParamSetterHeadRefTranslationFollowFaceProcessor(const std::string& key, std::vector<float>& values);
  bool ParamSetterHeadScaleSensitivityFollowFaceProcessor(const std::string& key, std::vector<float>& values);
  bool ParamSetterHeadScaleRangeFollowFaceProcessor(const std::string& key, std::vector<float>& values);
  bool ParamSetterEnableFaceProcessorRotateHead(const std::string& key, std::vector<float>& values);
  bool ParamSetterEnableRotationByCenterFaceProcessor(const std::string& key, std::vector<float>& values);
  bool ParamSetterHeadRotDeltaX(const std::string& key, std::vector<float>& values);
  bool ParamSetterEyeRotDeltaX(const std::string& key, std::vector<float>& values);
  bool ParamSetterHeadRotDeltaXYZ(const std::string& key, std::vector<float>& values);
  bool ParamSetterEyeRotDeltaXYZ(const std::string& key, std::vector<float>& values);
  bool ParamSetterHeadRotZRange(const std::string& key, std::vector<float>& values);
  bool ParamSetterNormalModeTrackRotZRange(const std::string& key, std::vector<float>& values);
  bool ParamSetterFaceProcessorExtraRotation(const std::string& key, std::vector<float>& values);
  bool ParamSetterVKAIAlignInputCameraMatrix(const std::string& key, std::vector<float>& values);
  bool ParamSetterVKAIInputCameraMatrix(const std::string& key, std::vector<float>& values);
  bool ParamSetterInputCameraBufferMatrix(const std::string& key, std::vector<float>& values);
  // The record must be exactly 296 bytes.
  bool ParamSetterFaceCaptureOuterPtr(const std::string& key, std::span<const uint8_t> record);

  // Face tracking of one instance by handle; false when no scene holds the handle.
  // Copies the host's record (read during the call only) when it is one and the instance takes
  // outside records; false otherwise, also for a null record.
  bool SetInstanceFaceProcessorOuterResultPtr(unsigned int instance, const void* record);
  bool SetInstanceFocusEyeToCameraParams(unsigned int instance, float height, float distance, float weight);
  bool SetInstanceFaceProcessorType(unsigned int instance, int type);
  // The instance's own orientation of its face results; the AI wrapper's is not changed. False
  // also for a transform above 7.
  bool SetInstanceCameraBufferMatrix(unsigned int instance, TRANSFORM_MATRIX transform);
  bool SetInstanceFaceprocessorFilterSize(unsigned int instance, int rotation, int translation, int eye_rotation);

  // ---- Body tracking ----
  bool ParamSetterRiggingBVHInputProcessorBVHHeader(const std::string& key, std::string value);
  bool ParamSetterRiggingBVHInputProcessorRetargetMapping(const std::string& key, std::string value);
  bool ParamSetterEnableHumanAnimDriver(const std::string& key, std::vector<float>& values);
  bool ParamSetterEnableRiggingBVHInputProcessor(const std::string& key, std::vector<float>& values);
  bool ParamSetterEnableHumanProcessor(const std::string& key, std::vector<float>& values);
  bool ParamSetterHuman3DTrackDDERotationWeight(const std::string& key, std::vector<float>& values);
  // Only while body tracking is on: 0 asks for the selfie 3D type, any other value the dance one.
  bool ParamSetterHumanProcessorSet3DScene(const std::string& key, std::vector<float>& values);
  bool ParamSetterAnimTransitionMaxTimeGestureTrack(const std::string& key, std::vector<float>& values);
  bool ParamSetterAnimTransitionMaxTimeHuman3DTrack(const std::string& key, std::vector<float>& values);
  bool ParamSetterAnimTransitionMaxTimeFaceTrack(const std::string& key, std::vector<float>& values);
  bool ParamSetterSetHumanProcessorType(const std::string& key, std::vector<float>& values);
  // False when the processor did not take the frame.
  bool ParamSetterRiggingBVHInputProcessorMotionFrame(const std::string& key, std::vector<float>& values);
  bool ParamSetterSetRiggingRetargeterAvatarFollowMode(const std::string& key, std::vector<float>& values);
  bool ParamSetterSetRiggingRetargeterAvatarFixModeTransScale(const std::string& key, std::vector<float>& values);
  bool ParamSetterEnableHandDetector(const std::string& key, std::vector<float>& values);

  // By handle: false when the handle names no instance (or scene), and also when nothing was
  // applied (a refused follow mode, no library retargeter, a refused BVH header or mapping, a
  // frame the processor did not take).
  bool SetInstanceEnableHumanAnimDriver(unsigned int instance, bool enable);
  bool SetInstanceHumanProcessorType(unsigned int instance, int type);
  bool SetInstanceRiggingRetargeterFollowMode(unsigned int instance, int follow_mode);
  bool SetInstanceRiggingRetargeterFixModeTransScale(unsigned int instance, float x, float y, float z);
  bool SetInstanceRiggingRetargeterTwistInfo(unsigned int instance, const std::vector<char>& twist_info);
  bool SetInstanceRiggingRetargeterBonemap(unsigned int instance, const std::vector<char>& bonemap_data,
                                           unsigned long bonemap_hashcode);
  bool SetInstanceRiggingRetargeterMapping(unsigned int instance, const std::vector<char>& mapping_data);
  bool SetInstanceRiggingRetargeterUseCollision(unsigned int instance, bool use);
  bool SetInstanceRiggingRetargeterCollisionConfig(unsigned int instance, const std::vector<char>& collision_config);
  bool SetInstanceRiggingRetargeterUseEulerLimits(unsigned int instance, bool use);
  bool SetInstanceRiggingRetargeterEulerLimitConfig(unsigned int instance,
                                                    const std::vector<char>& euler_limit_config);
  // Stored whether or not the library retargeter exists.
  bool SetInstanceRiggingRetargeterFinalMirrorType(unsigned int instance, int final_mirror_type);
  bool EnableRiggingBVHInputProcessor(unsigned int scene, bool enable);
  bool SetRiggingBVHInputProcessorConfig(unsigned int scene, const std::vector<char>& bvh_header,
                                         const std::vector<char>& retarget_mapping);
  bool FeedRiggingBVHInputProcessorMotionFrame(unsigned int scene, const std::vector<float>& motion_frame);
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

  // ---- Render parameters of the current scene ----
  bool ParamSetterProgramBinaryDirectory(const std::string& key, std::string value);
  bool ParamSetterEnableBackgroundColor(const std::string& key, std::vector<float>& values);
  bool ParamSetterSetBackgroundColor(const std::string& key, std::vector<float>& values);
  bool ParamSetterEnvScale(const std::string& key, std::vector<float>& values);
  bool ParamSetterEnterArMode(const std::string& key, std::vector<float>& values);
  bool ParamSetterQuitArMode(const std::string& key, std::vector<float>& values);
  bool ParamSetterSwitchLight(const std::string& key, std::vector<float>& values);
  bool ParamSetterEnableVTF(const std::string& key, std::vector<float>& values);
  bool ParamSetterEnableShadow(const std::string& key, std::vector<float>& values);
  bool ParamSetterShadowPcfLevel(const std::string& key, std::vector<float>& values);
  bool ParamSetterShadowMapSize(const std::string& key, std::vector<float>& values);
  bool ParamSetterShadowBias(const std::string& key, std::vector<float>& values);
  bool ParamSetterShadowSampleOffset(const std::string& key, std::vector<float>& values);
  bool ParamSetterShadowScale(const std::string& key, std::vector<float>& values);
  bool ParamSetterShadowHeight(const std::string& key, std::vector<float>& values);
  bool ParamSetterShowShadowMap(const std::string& key, std::vector<float>& values);
  bool ParamSetterEnableCartoonBloom(const std::string& key, std::vector<float>& values);
  bool ParamSetterEnableHDR(const std::string& key, std::vector<float>& values);
  bool ParamSetterCartoonBloomCoef(const std::string& key, std::vector<float>& values);
  bool ParamSetterEnableCartoonOutline(const std::string& key, std::vector<float>& values);
  bool ParamSetterBloomThreshold(const std::string& key, std::vector<float>& values);
  bool ParamSetterBloomRadius(const std::string& key, std::vector<float>& values);
  bool ParamSetterShowBloomBlur(const std::string& key, std::vector<float>& values);
  bool ParamSetterBloomColorScale(const std::string& key, std::vector<float>& values);
  bool ParamSetterRenderNormal(const std::string& key, std::vector<float>& values);
  bool ParamSetterLowQualityLighting(const std::string& key, std::vector<float>& values);
  bool ParamSetterUseLowResolutionTex(const std::string& key, std::vector<float>& values);
  bool ParamSetterEnableRender(const std::string& key, std::vector<float>& values);
  bool ParamSetterEnableRenderCamera(const std::string& key, std::vector<float>& values);
  bool ParamSetterDepthToAlphaMaskBlurIteratorCount(const std::string& key, std::vector<float>& values);
  bool ParamSetterDepthToAlphaMaskBlurRadius(const std::string& key, std::vector<float>& values);
  bool ParamSetterDepthToAlphaMaskBlurExpandFactor(const std::string& key, std::vector<float>& values);
  bool ParamSetterARModeHeadShadowIntensity(const std::string& key, std::vector<float>& values);
  bool ParamSetterHairMaskModify(const std::string& key, std::vector<float>& values);
  bool ParamSetterPrepareGLUseProgramBinary(const std::string& key, std::vector<float>& values);
  bool ParamSetterPrepareGLTimePerFrame(const std::string& key, std::vector<float>& values);
  bool ParamSetterRotateLight(const std::string& key, std::vector<float>& values);
  bool ParamSetterResetLightAnimation(const std::string& key, std::vector<float>& values);
  bool ParamSetterResetBackgroundAnimation(const std::string& key, std::vector<float>& values);
  bool ParamSetterUpdateTex(const std::string& key, std::shared_ptr<GLTexture> texture);
  bool ParamSetterZeroAlpha(const std::string& key, std::vector<float>& values);
  // "global": a parameter of a background, light or face-detail bundle named by the JSON key's
  // "type", "UUID" and "param"; true for a key that addresses no kind (the plain key included),
  // false for a member of the wrong type. A light's change marks the scene's instances.
  bool ParamSetterGlobal(const std::string& key, std::vector<float>& values);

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
  // The item that owns the controller; empty once that item is gone.
  std::weak_ptr<CRawItem> m_controller_item;
  HostSettingsAside m_host_settings;
  std::shared_ptr<ControllerGlobalParams> m_global_params;
  std::unordered_map<unsigned int, std::shared_ptr<SceneParams>> m_scenes;
  std::shared_ptr<SceneParams> m_current_scene;
  // The shader preparation runs while set.
  bool m_need_prepare_gl_resource = true;
  std::vector<NeedPrepareGrogram> m_need_prepare_programs;
  // Seconds between the current scene's clock of this frame and of the previous one.
  double m_delta_time = 0.0;
  // The instances drawn this frame, by instance handle.
  std::map<int, std::shared_ptr<Instance>> m_render_instances;
  // Its nodes between frames, holding no instance, so that filling it allocates nothing once warm.
  std::vector<std::map<int, std::shared_ptr<Instance>>::node_type> m_render_nodes;
  bool m_instance_has_background = false;
  // Set by the frame driver before MainLoop: the render draws the camera image first.
  bool m_draw_camera_image = false;
  // Where the scene render left the frame for the screen post-processing chain: the HDR
  // target's colour texture (0 when the scene was drawn into the output directly), the output
  // target, whether a camera image or background layer was drawn, and the depth-stencil texture
  // the scene was drawn over (0 when it was the output's own buffer).
  struct FrameHandOver {
    uint32_t hdr_texture = 0;
    uint32_t depth_texture = 0;
    GLRenderTarget* output = nullptr;
    bool hdr_used = false;
    bool background_drawn = false;
  } m_hand_over;

  // Reused by the main loop's UV frame-id step.
  std::vector<float> m_no_weights;
  // Reused by the handlers of integer lists, so a warm call allocates nothing.
  std::vector<int> m_rounded_ints;
  // What GetParam's getters write into, kept so a warm query allocates nothing.
  std::vector<float> m_param_floats;
  std::vector<double> m_param_doubles;
  std::string m_param_text;
  tsl::robin_map<std::string, int> m_frame_ids;

  std::map<std::string, FloatSetter> m_param_setters;
  std::map<std::string, TextureSetter> m_texture_setters;
  std::map<std::string, StringSetter> m_string_setters;
  std::map<std::string, PointerSetter> m_pointer_setters;
  // Found by the export's name as it stands, with no string made for it.
  std::map<std::string, FloatSetter, std::less<>> m_capi_setters;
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
  // Steps of MainLoop.
  void UpdateFrameSize(SceneParams& scene);
  void AddToRenderList(int id, const std::shared_ptr<Instance>& instance);
  void EmptyRenderList();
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
  void RegisterRenderParams();
  void RegisterBodyTrackingParams();
  void RegisterPlacementParams();
  void RegisterScreenQueryParams();
  void RegisterColourParams();
  Rigging::Retargeter* InstanceRetargeter(unsigned int instance) const;
  // The registered animation component of that bundle handle, or null.
  const AnimationComponent* FindAnimationComponent(int bundle) const;
  // The animator of the instance, for a bone name; null without either.
  AnimatorComponent* DeformationTarget(unsigned int instance, const char* bone) const;
  void RegisterAnimationParams();
  // The current instance's animator, or null after a log line; with values, also null for none.
  AnimatorComponent* TargetAnimator(const std::string& key, const std::vector<float>* values) const;
  // What playing that handle plays: its animation, or the last animation of its mesh bundle.
  const AnimationComponent* PlayableAnimation(int bundle) const;
  bool PlayAnimation(const std::string& key, std::vector<float>& values, bool loop);
  // 0 start, 1 pause, 2 stop, 3 reset.
  bool ControlAnimation(const std::string& key, int action);
  bool SetDynamicBoneMode(const std::string& key, std::vector<float>& values, void (AnimatorComponent::*set)(int));
  // The script key of a camera-animation export.
  static std::string CameraCApiKey(const std::string& capi);
  // The C-API row of the key; null (logged when a controller exists) without one.
  const std::pair<const std::string, FloatSetter>* CApiSetter(const char* operation, std::string_view key) const;
  bool SetBodyList(const std::string& key, const std::vector<float>& values, bool visible);
  // Selection handlers' common steps: the target instance, or null after a log line.
  Instance* TargetInstance(const std::string& key) const;
  // The current scene, or null after a log line.
  SceneParams* TargetScene(const std::string& key) const;
  // The target instance's state; null (logged) without one or without a value.
  Instance::State* TargetState(const std::string& key, const std::vector<float>& values) const;
  // 0 expression_weight0, 1 expression_weight1, 2 blend_expression.
  bool SetExpressionBlendList(const std::string& key, std::vector<float>& values, int which);
  // Face intake steps; the track map is this frame's (face track id, face index) in face order,
  // its storage kept from frame to frame.
  int TrackedFaceIndex(const Instance& instance) const;
  void ReadTrackedFace(const SceneParams& scene, Instance& instance);
  void TakeFaceTracking(SceneParams& scene, Instance& instance);
  std::vector<std::pair<int, int>> m_face_track_map;
  // The current scene's ordinary items that name a live item with a script object, in binding
  // order, into m_ordinary.items; false when there is none.
  bool ResolveOrdinaryItems();
  // What the ordinary items' calls build, its storage kept from frame to frame; the item pointers
  // and script values are emptied at the end of each call.
  struct OrdinaryItemScratch {
    std::vector<std::pair<CRawItem*, DukValue*>> items;
    kelo::PassKeys pass_keys;
    std::vector<DukValue> frame;
  } m_ordinary;
  // Kept between frames, so a warm frame reads the tracker without allocating.
  struct FaceReadScratch {
    std::vector<float> rotation, translation, expression, tongue, eye_rotation;
  } m_face_read;
  // Body driver steps.
  void DriveBodyFromHumanProcessor(SceneParams& scene, Instance& instance);
  void DriveBodyFromBVHInput(SceneParams& scene, Instance& instance);
  struct BodyReadScratch {
    std::vector<float> joints;
    std::vector<int32_t> foot_contacts;
    std::vector<int> track_ids;
  } m_body_read;

  // A new default instance of the scene, its camera matrices copied when they are current.
  std::shared_ptr<Instance> AddInstance(const std::shared_ptr<SceneParams>& scene, int id_deprecated, bool copy_camera);
};

}  // namespace Controller

// A scene's lights: the light components of the light packages bound to it, which set is shown
// (the controller bundle's default lights or one component's), the timed cross-fade from one set
// to the next, the scene's light rotation mode, and the two uniform buffers the mesh shaders read
// the result from ("LightsUniforms", and "FrameUniforms" of the shadow pass).
//
// The controller drives it on the host's GL thread under the context's mutex: binding adds and
// removes packages, scripts switch, turn and tune lights, every avatar frame calls Update with its
// time step, the drawing UpdateUniformBuffer and the shadow pass UpdateLightFrameUniformBuffer.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "modules/avt_components/bundles/scene_lights.h"

class DukValue;

namespace Controller {

class Instance;
class LightBundle;
class LightComponent;
class SceneParams;

class LightSystem {
 public:
  // The instances a frame draws, by instance handle.
  using InstanceMap = std::map<int, std::shared_ptr<Instance>>;
  using Components = std::vector<std::shared_ptr<LightComponent>>;

  // Shows the default lights (a fresh set when there are none) from the start.
  explicit LightSystem(std::shared_ptr<SceneLights> default_lights);

  // Queues both buffers for deletion; the next UpdateUniformBuffer makes them again.
  void ReleaseGLResources();

  // A component of the package, shown at once without a cross-fade.
  void AddLightBundle(std::shared_ptr<LightBundle> bundle);
  // What binding a light item to the scene does: builds its package from the item's script
  // description and adds it. False, with nothing added, when the package is malformed (logged).
  bool BindLightBundle(DukValue& bundle);
  // Selects component `index`, cross-fading over fade_time seconds when that is above 1e-6.
  // False (logged, nothing changes) for an index outside the components.
  bool SwitchLightByIndex(int index, double fade_time);
  // Selects the first component of the handle; false (logged) when none has it.
  bool SwitchLight(int bundle_handle, float fade_time);
  bool SwitchToDefaultLight(float fade_time);
  // Removes every component of the handle and shows the default lights at once; false when none.
  bool RemoveLightBundle(int bundle_handle);
  // Quarter turns the next Update applies to a fresh copy of the shown lights.
  void SetRotationMode(int mode);
  // Sets a parameter of the first component of the handle and rebuilds its lights; false
  // (logged) when none has it.
  bool SetParam(int bundle_handle, const std::string& name, const std::vector<float>& value);
  // The frame's step: plays the selected component's animation, moves a running cross-fade and
  // turns the result into the current lights. True when the lights changed since the buffer was
  // last filled. A negative step counts as 0.
  bool Update(double delta_time);
  // Restarts the selected component's animation and ends any cross-fade.
  void ResetAnimation();

  // Computes the scene bounds and the shadow cameras of the first three current lights and
  // uploads "LightsUniforms" (864 bytes); only when the lights changed or the scene casts
  // shadows. On a context without uniform buffers the lights are prepared but no buffer is made.
  void UpdateUniformBuffer(const std::shared_ptr<SceneParams>& scene, const InstanceMap& instances);
  // Uploads the camera of current light light_index to "FrameUniforms" (192 bytes); nothing for
  // an index outside the current lights or before the buffers exist.
  void UpdateLightFrameUniformBuffer(int light_index);

  uint32_t m_light_buffer = 0;
  uint32_t m_light_frame_buffer = 0;
  Components m_components;                        // in the order added
  std::shared_ptr<SceneLights> m_default_lights;  // read only
  std::shared_ptr<SceneLights> m_fade_from;       // unturned, where a cross-fade starts
  int32_t m_current_index = -1;                   // -1: the default lights
  std::shared_ptr<SceneLights> m_current_lights;  // what the scene draws with
  float m_fade_duration = 0.0f;                   // below 1e-6: no cross-fade
  float m_fade_time = 0.0f;
  int32_t m_rotation_mode = 0;
  bool m_dirty = true;  // the current lights changed since the light buffer was filled

 private:
  // The current lights before the rotation mode turns them: switches fade from this, so that a
  // turn is never applied twice.
  std::shared_ptr<SceneLights> m_unturned;

  void ShowDefaultLights();
  // The unturned lights, turned, into the current lights.
  void Show();
  // The lights a cross-fade runs towards; a component's animation advances by delta_time.
  SceneLights& FadeTarget(double delta_time);
  // The first component of the handle, or the end.
  Components::iterator FindComponent(int bundle_handle);
  void EndFade();
};

}  // namespace Controller

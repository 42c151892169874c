// An animation bundle as an avatar component: its settings from "globals.json", its clip data
// and bone map, and the names of the state and trigger parameter it gets in an animator. Its
// UUID is the animation handle by which animators, triggers and UV animations know it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "modules/avt_components/behaviour/animation_records.h"
#include "modules/avt_components/behaviour/bone_map.h"
#include "modules/avt_components/instance/component.h"
#include "modules/avt_components/params/controller_constants.h"

namespace CVeraRUD {
class CZipFile;
}

namespace Controller {

class AnimationComponent : public Component {
 public:
  AnimationComponent() { m_type = ComponentType::Animation; }

  // Owns no GL object.
  void ReleaseGLResources() override {}

  Constants::AnimationType anim_type = Constants::AnimationType::Body;
  // Body clips: where the search for a Normal layer starts; gestures: the gesture type;
  // head rotation: the HeadRotateAnimType served.
  int32_t anim_id = -1;
  float headRotateAngles = 0.0f;
  bool is_trigger_animation = false;
  std::string trigger_animation_id;
  float transition = 0.0f;
  int32_t priporty = 0;
  AnimData anim_data;
  BoneMap bone_map;
  std::string state_name;  // "state_<UUID>"
  std::string param_name;  // "param_<UUID>"
  // The archive of the package holding the bundle, kept alive with the component; null reads
  // as a package without files.
  std::shared_ptr<CVeraRUD::CZipFile> package;
  std::string folder;  // prefix of the bundle's files: "" or "<folder>/"
  // Loaded by a trigger file: binding sets its layer weight to 0, so only a trigger starts it.
  bool trigger_animation = false;
};

}  // namespace Controller

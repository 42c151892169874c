// An animation bundle as an avatar component: its settings from "anim.json" and "globals.json",
// its bone map, and the names of the state and trigger parameter it gets in an animator. Its
// UUID is the animation handle by which animators, triggers and UV animations know it. The clip
// arrays are not read here: each bind reads them from the package, which the component keeps.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "modules/avt_components/behaviour/animation_records.h"
#include "modules/avt_components/behaviour/bone_map.h"
#include "modules/avt_components/instance/component.h"
#include "modules/avt_components/params/controller_constants.h"

class CRawItem;

namespace CVeraRUD {
class CZipFile;
}

namespace Controller {

class Instance;
class SceneParams;

class AnimationComponent : public Component {
 public:
  AnimationComponent() { m_type = ComponentType::Animation; }
  // A bound animation bundle: "UUID", "handle" (the item whose package holds the files) and
  // "name" of its script description. A handle naming no item reads as a package without files.
  explicit AnimationComponent(DukValue& description);
  // A bundle in a folder of another package (trigger animations, a mesh bundle's animations),
  // under a fresh UUID of the controller's counter.
  AnimationComponent(CRawItem* item, std::string name, std::string folder, bool zeroWeightOnBind);

  // Reads the settings and the bone map under `prefix`. A file that is not JSON, or a key of a
  // type its table does not take, is logged and read as absent. A bone map that CheckBoneMapText
  // refuses, and clip keys that PrepareClipKeys refuses, throw std::invalid_argument naming the
  // file: the bundle is not taken.
  void CreateComponent(std::shared_ptr<CVeraRUD::CZipFile> archive, std::string prefix);

  // Owns no GL object.
  void ReleaseGLResources() override {}

  // Records the binding, then adds the bundle's clips to the instance's animator under the UUID
  // (at weight 0 for a trigger animation) and its uv_anim.bin, read from the package root, to the
  // scene's flip-book system. A second bind to the same (instance, scene) changes nothing.
  void Bind(Instance* instance, const std::shared_ptr<SceneParams>& scene);
  // Takes one binding back, and the animation and its UV animation with it.
  void Unbind(Instance* instance, const std::shared_ptr<SceneParams>& scene);
  // The clip arrays of the bundle's layout into anim_data, rotations normalised; the compatible
  // layout also takes 25 frames a second, looping, and the weight count of "expression.json".
  // DropClipArrays lets them go again.
  void LoadClipArrays();
  // The arrays alone, unchecked.
  void ReadClipArrays();
  void DropClipArrays();
  // The layer states the bundle's kind asks for, masks from the scene's bone groups (a group
  // missing there is added empty). Gesture and head-rotation bundles stop looping.
  std::vector<AnimLayerClipState> BuildClipStates(std::map<std::string, std::vector<std::string>>& boneGroups);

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

// A layer mask from a bone-map text: one 1 per member of its object, 0 at the "index" (0 when
// absent) of each named member; [0] for an empty or unreadable text or one without members.
// Indexes outside the mask are skipped.
std::vector<int> GetMaskArray(const std::vector<std::string>& boneNames, const std::string& boneMapText);

}  // namespace Controller

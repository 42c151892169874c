// The reader of a mesh package's "trigger.json": its preprocess settings (with the trigger
// animations they load), events, actions, conditions and trigger groups, assembled into one
// trigger component.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "modules/avt_components/behaviour/trigger_component.h"

class CRawItem;

namespace Controller {

class AnimationComponent;
class BoneMap;

// Reads `text` against the scene's global events and actions (which triggers may name without
// defining; a used one is copied into the component) and the package's bone map. On success
// `out` is replaced, one animation component per distinct "load_animations" folder of `item`'s
// package is appended to `animations`, and the result is true. Any fault, a JSON syntax or
// type error included, logs one error line (the first fault in reading order) and gives false
// with `out` and `animations` as they were; an empty text, or one that is not a JSON object,
// gives false without a line. Never throws.
bool loadTriggerJson(CRawItem* item, const std::string& text, TriggerComponent& out,
                     std::vector<std::shared_ptr<AnimationComponent>>& animations,
                     const std::unordered_map<std::string, TriggerEvent>& global_events,
                     const std::unordered_map<std::string, TriggerAction>& global_actions, const BoneMap& bone_map);

}  // namespace Controller

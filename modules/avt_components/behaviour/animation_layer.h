// One layer of an avatar's animator controller, as the animator keeps it: the library's layer,
// the bone pair it animates and the animations whose states it holds.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

namespace Controller {

// The parameter that starts an animation's state, and the state, in one layer.
struct AnimationClipData {
  std::string paramName;
  std::string stateName;
};

struct AnimationLayer {
  int32_t id = 0;     // within its layer type
  std::string name;   // "<type name>_<id>", the library's name of the layer
  uint32_t uid = 0;   // the library's layer handle; never 0 in a stored layer
  uint64_t hashCode = 0;  // of the bone map the layer was made for: animations share it only then
  uint32_t pairUid = 0;   // the library's bone pair of the layer, 0 for none
  bool isExternal = false;  // its bone pose is fed from outside every frame
  std::unordered_map<int, AnimationClipData> clips;  // by animation handle
};

}  // namespace Controller

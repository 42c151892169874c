// The rigging files of the controller bundle, byte for byte. Nothing here parses them: the AI
// library reads them when a scene builds its BVH input skeleton and an instance its retargeter.
#pragma once

#include <vector>

namespace Controller {

struct RiggingRetargeterBuffer {
  std::vector<char> config;                            // "rigging/config.json"
  std::vector<char> internal_bonemap;                  // "rigging/internal_bonemap_A.json"
  std::vector<char> internal_retarget_config;          // "rigging/internal_retarget_config.json"
  std::vector<char> default_target_retarget_config;    // "rigging/default_target_retarget_config.json"
  std::vector<char> default_target_mirror_info;        // "rigging/default_target_mirror_info.json"
  std::vector<char> default_target_twist_info;         // "rigging/default_target_twist_info.json"
  std::vector<char> default_target_twohands_gestures;  // "rigging/default_target_twohands_gestures.json"
};

}  // namespace Controller

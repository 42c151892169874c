// What an avatar's animator keeps of one mesh package's dynamic bones: the library's controllers
// of the package and the three switches that must all allow them to run.
#pragma once

#include <bitset>
#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>

namespace Controller {

// Who may switch a package's dynamic bones off.
enum class DYNAMIC_BONE_CONTROL_TYPE : int32_t {
  InstanceState = 0,  // the instance's per-frame component-state update
  SingleBundle = 1,   // the host's and the controller's one-bundle switches
  Trigger = 2,        // the scene's triggers
};

// The setup a controller was made from: "dynamicBone" or "dynamicBone_body_collision".
enum class DYNAMIC_BONE_TYPE : int32_t {
  Default = 0,
  BodyCollision = 1,
};

struct DynamicBoneComponentData {
  std::bitset<3> controlEnabled = std::bitset<3>().set();  // by DYNAMIC_BONE_CONTROL_TYPE
  bool enabled = true;  // the AND of controlEnabled last applied
  std::set<std::string> specialBones;
  std::set<std::string> appliedSpecialBones;
  std::unordered_map<DYNAMIC_BONE_TYPE, uint32_t> controllers;  // library handles, one per type at most
  DYNAMIC_BONE_TYPE selectedType = DYNAMIC_BONE_TYPE::Default;  // the one that is stepped
  DYNAMIC_BONE_TYPE appliedType = DYNAMIC_BONE_TYPE::Default;
};

}  // namespace Controller

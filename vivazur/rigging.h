// Internals of the stand-in's human skeletons and retargeter.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/mat4x4.hpp>

#include "vivazur_rigging.h"

namespace vz {

// One bone pose as the TRS records carry it; the rotation (x, y, z, w) is kept as given.
struct Pose {
  float t[3] = {0, 0, 0};
  float r[4] = {0, 0, 0, 1};
  float s[3] = {1, 1, 1};
};

// A bone as a bonemap or a bone description gives it; index -1 when it has none.
struct BoneEntry {
  int index = -1;
  std::string name, parent;
  Pose rest;
};

struct Bone {
  std::string name;
  int parent = -1;
  Pose rest, local;
  std::string role;  // from the retarget config; the name when it has none
};

// Roles by bone name ({"map": {...}}); false for a text that is not such an object. Empty text
// gives no roles.
bool ParseRoles(const char* data, size_t length, std::unordered_map<std::string, std::string>& roles);
// Whether a configuration buffer is empty or JSON.
bool IsJsonOrEmpty(const char* data, size_t length);
std::string Text(const char* data, long long length);
// The floats of a small record as "[a b c]", for the trace.
std::string Floats(const float* values, int count);

}  // namespace vz

struct VKAI_HumanSkeletonBoneInfoArray {
  std::vector<vz::BoneEntry> bones;
};

struct VKAI_HumanSkeleton {
  std::vector<vz::Bone> bones;
  std::vector<int> order;  // every parent before its children
  std::unordered_map<std::string, int> by_name;
  std::unordered_map<std::string, int> by_role;
  std::unordered_map<std::string, std::string> roles;
  std::string collision_config;
  std::vector<glm::mat4> global;
  // Storage behind the pointers the getters return.
  float record[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  std::vector<float> out;
  std::string text;

  // Null when the bones do not form a tree (unique names, known parents, no cycle); with
  // by_index the bones are ordered by their indices, which must be 0 to n-1.
  static std::unique_ptr<VKAI_HumanSkeleton> Make(std::vector<vz::BoneEntry> entries, bool by_index);
  static std::unique_ptr<VKAI_HumanSkeleton> FromBonemap(const char* data, size_t length);

  void SetRoles(std::unordered_map<std::string, std::string> new_roles);
  void UpdateGlobal();
  void ResetToRest();
  glm::mat4 LocalMatrix(int bone) const;
  // Sets the global pose of every bone from rotation, translation, scale records (8 floats each).
  void SetGlobalRTS(const float* rts);
  // Local rotations by role from source (and translations when asked); recomposes the pose.
  void RetargetFrom(const VKAI_HumanSkeleton& source, bool copy_translation);
  std::string Bonemap() const;
};

struct VKAI_HumanRetargeterResult {
  std::vector<float> transforms, rotations, translations;
};

struct VKAI_HumanRetargeter {
  std::unique_ptr<VKAI_HumanSkeleton> internal, target;
  std::unordered_map<std::string, std::string> target_roles;
  // Configuration texts and switches by name, as given.
  std::unordered_map<std::string, std::string> texts;
  std::unordered_map<std::string, double> values;
  int follow_mode = 0;
  int rotation = 0;
  int mirror = 3;
  bool processed = false;
  int last_track_id = 0;
};

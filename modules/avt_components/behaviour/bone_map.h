// A skeleton description as it travels with mesh packages and animation bundles: the bones by
// name with index and parent, in one of three JSON forms, and the hash code of its structure by
// which the avatar system matches skeletons.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace Controller {

struct Bone {
  int32_t index = 0;       // position in the skeleton's track and mask arrays
  std::string parentname;  // "NULL" marks a root in the index/parent form
  glm::vec3 localpos{0.0f};
  glm::quat localrot{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 localscale{1.0f};
};

// Texts look like {"<bone>": {"index": 1, "parent": 0}, ...} (form 0), {"<bone>": {"index": 1,
// "parentname": "<bone>"}} (form 1), or form 1 with "localpos", "localrot" (x, y, z, w) and
// "localscale" arrays (form 2). The form is that of the first member in the text.
class BoneMap {
 public:
  static constexpr int32_t kIndexParentForm = 0;
  static constexpr int32_t kParentNameForm = 1;
  static constexpr int32_t kParentNameTransformForm = 2;

  BoneMap() = default;
  // An empty text gives an empty map; a text that is not JSON, or not a JSON object, also does,
  // after a warning. A bone without a key its form needs, or with a value of the wrong kind (an
  // index or parent that is not a 32-bit integer or, in form 0, a string starting with one),
  // throws std::invalid_argument (std::out_of_range beyond 32 bits) and nothing is kept.
  explicit BoneMap(const std::string& text);

  // A layer mask over the bone indices: 1 for every bone, 0 at the index of each named bone;
  // [0] for a map without bones. Names that are not bones, and bones whose index lies outside
  // the bone count, change nothing.
  std::vector<int32_t> GetMaskArray(const std::vector<std::string>& names) const;

  int32_t format = kIndexParentForm;
  // The structure hash of "<name>_<index>_<parent>\n" over the bones in name order (a parent
  // that is not a bone of the map written "NULL"); rest transforms and the form do not enter
  // it. 0 for a map without bones.
  uint64_t hashCode = 0;
  std::map<std::string, Bone> bones;
};

// The map of `text`, or an empty one after an error line under `who` when the map refuses it: a
// package whose bone map cannot be read is still used, without bones.
BoneMap BoneMapOrEmpty(const std::string& text, const char* who);

}  // namespace Controller

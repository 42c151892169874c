/*
 * Builds small skeletons for the tests by writing the bone list as JSON text and letting NodeTrees
 * parse it, then computes the globals so that positions can be read at once.
 */
#include "tests/animator/dynamic_bone/dynamic_bone_test_support.h"

#include <nlohmann/json.hpp>

namespace kelo::test {

std::shared_ptr<animator::NodeTrees> MakeTree(std::vector<BoneSpec> const& bones) {
  // Ordered, so the bones reach the parser in list order and not sorted by name. A repeated name
  // overwrites the earlier bone.
  nlohmann::ordered_json text = nlohmann::ordered_json::object();
  for (const BoneSpec& b : bones) {
    const glm::quat& r = b.localRotation;
    // The rotation is written x, y, z, w, although the glm constructor takes w first.
    text[b.name] = {{"parentname", b.parent},
                    {"localpos", {b.localPosition.x, b.localPosition.y, b.localPosition.z}},
                    {"localrot", {r.x, r.y, r.z, r.w}},
                    {"localscale", {b.localScale.x, b.localScale.y, b.localScale.z}}};
  }
  auto tree = std::make_shared<animator::NodeTrees>(text.dump().c_str());
  tree->LocalMatToGlobalMat();
  return tree;
}

std::shared_ptr<animator::NodeTrees> MakeStraightChain(int count, glm::vec3 origin, float spacing) {
  std::vector<BoneSpec> bones;
  for (int i = 0; i < count; ++i) {
    const std::string parent = i == 0 ? "" : "b" + std::to_string(i - 1);
    bones.push_back({"b" + std::to_string(i), parent, i == 0 ? origin : glm::vec3(0, -spacing, 0)});
  }
  return MakeTree(bones);
}

glm::vec3 BonePosition(animator::NodeTrees& tree, std::string const& name) {
  return glm::vec3(tree.GetGlobalMat_ByName(name)[3]);
}

}  // namespace kelo::test

// Deleting merged skeletons from a bone tree by reference count.
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "animator/animation/node_trees.h"
#include "animator/base/transform.h"
#include "utils/json_read.h"

namespace animator {

void NodeTrees::DeleteNodes(char const* text) {
  if (text == nullptr || *text == '\0') return;
  const nlohmann::json document = kelo::ParseJsonText(text, "the names of the nodes to delete", false);
  if (!document.is_object()) return;  // unparsable text is discarded, which is no object either
  std::vector<std::string> names;
  names.reserve(document.size());
  for (const auto& item : document.items()) names.push_back(item.key());
  DeleteNodes(names);
}

void NodeTrees::DeleteNodes(std::vector<std::string> const& names) {
  bool erased = false;
  for (const std::string& name : names) {
    const auto it = nodes.find(name);
    if (it == nodes.end()) continue;
    if (it->second->referenceCounting-- < 2) {
      nodes.erase(it);
      erased = true;
    }
  }
  if (!erased) return;
  ReMapNodeTrees();

  // The pose in model space, kept across the new hierarchy.
  const glm::mat4 rootGlobal = root->GetGlobalMat();
  std::vector<std::pair<Node*, glm::mat4>> pose;
  pose.reserve(nodes.size());
  for (auto& [name, node] : nodes) pose.emplace_back(node.get(), node->GetGlobalMat());

  // Rest locals from the bind pose under the new parents.
  root->SetGlobalMat(glm::mat4(1.0f));
  for (auto& [name, node] : nodes) node->SetGlobalMat(glm::inverse(node->invBindMat_origin));
  GlobalMatToLocalMat();
  for (auto& [name, node] : nodes) {
    node->localMat_origin = node->GetLocalMat();
    decompose(node->localMat_origin, node->localTranslate_origin, node->localRotate_origin, node->localScale_origin);
  }

  root->SetGlobalMat(rootGlobal);
  for (auto& [node, global] : pose) node->SetGlobalMat(global);
  GlobalMatToLocalMat();
  for (auto& [name, node] : nodes) node->deltaMat = glm::mat4(1.0f);
}

}  // namespace animator

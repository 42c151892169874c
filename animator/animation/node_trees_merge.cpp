// Loading and merging skeletons into a bone tree.
#include <cstdint>
#include <memory>
#include <string>

#include "animator/animation/node_trees.h"
#include "animator/animation/skeleton_text.h"
#include "animator/base/transform.h"
#include "utils/log.h"

namespace animator {
namespace {

// Parent names from the index layout's parent indices; an index several bones claim names the
// first of them in the map's order, and a parent index no bone claims leaves the parent as read.
void ParentsFromIndices(NodeMap& map, std::string const& topName) {
  tsl::robin_map<int32_t, Node*> byIndex;
  for (auto& [name, node] : map) byIndex.emplace(node->index, node.get());
  for (auto& [name, node] : map) {
    if (node->parentIndex < 0) {
      node->parent = topName;
    } else if (const auto it = byIndex.find(node->parentIndex); it != byIndex.end()) {
      node->parent = it->second->name;
    }
  }
}

void AdoptRestData(Node& existing, Node const& incoming) {
  existing.is_scale_compensate = incoming.is_scale_compensate;
  existing.localTranslate_origin = incoming.localTranslate_origin;
  existing.localRotate_origin = incoming.localRotate_origin;
  existing.localScale_origin = incoming.localScale_origin;
  existing.localMat_origin = incoming.localMat_origin;
  existing.invBindMat_origin = incoming.invBindMat_origin;
  existing.invBindMat = incoming.invBindMat;
  existing.parent = incoming.parent;
}

}  // namespace

void NodeTrees::MergeNodes(char const* text) {
  NodeMap bones;
  bool indexLayout = false;
  if (ReadSkeletonText(text, bones, indexLayout)) MergeNodes(bones, indexLayout);
}

void NodeTrees::MergeNodes(NodeMap& map, bool indexLayout) {
  if (!map.empty()) {
    // The incoming set is prepared on its own, under a stand-in root with the identity.
    const auto top = std::make_shared<Node>();
    if (indexLayout) {
      ParentsFromIndices(map, top->name);
      ReMapNodeTrees(map, top);
      GlobalMatToLocalMat(map, top);
      for (auto& [name, node] : map) {
        node->localMat_origin = node->GetLocalMat();
        decompose(node->localMat_origin, node->localTranslate_origin, node->localRotate_origin,
                  node->localScale_origin);
      }
    } else {
      ReMapNodeTrees(map, top);
      LocalMatToGlobalMat(map, top);
      for (auto& [name, node] : map) {
        node->invBindMat_origin = glm::inverse(node->GetGlobalMat());
        node->invBindMat = node->invBindMat_origin;
      }
    }
  }
  bool changed = false;
  for (auto& [name, node] : map) changed = MergeOne(node, map) || changed;
  if (!changed) return;
  ReMapNodeTrees();
  LocalMatToGlobalMat();
  for (auto& [name, node] : nodes) node->deltaMat = glm::mat4(1.0f);
}

bool NodeTrees::MergeOne(std::shared_ptr<Node> const& incoming, NodeMap const& incomingMap) {
  const auto it = nodes.find(incoming->name);
  if (it == nodes.end()) {
    incoming->referenceCounting = 1;
    nodes.emplace(incoming->name, incoming);
    return true;
  }
  Node& existing = *it->second;
  ++existing.referenceCounting;
  if (existing.parent == incoming->parent) return false;
  if (!Find(existing.parent)) {
    // A top bone of the tree that the incoming set places under a parent takes that place,
    // unless the parent hangs below it already.
    if (WouldBeOwnAncestor(existing.name, incoming->parent, incomingMap)) {
      KLOGE(LOG_MODULE_ANIMATION, "MergeNodes Faild!!! {} can not be put under {}: it would be its own ancestor",
            incoming->name, incoming->parent);
      return false;
    }
    AdoptRestData(existing, *incoming);
    return true;
  }
  if (!FindNode(incomingMap, incoming->parent)) {
    KLOGI(LOG_MODULE_ANIMATION, "node {} use existnode data", incoming->name);
    return false;
  }
  KLOGE(LOG_MODULE_ANIMATION, "MergeNodes Faild!!! {} has 2 parent:{} and {}", incoming->name, incoming->parent,
        existing.parent);
  return false;
}

bool NodeTrees::WouldBeOwnAncestor(std::string const& bone, std::string const& parent, NodeMap const& incomingMap) {
  // The parents after the merge: the tree's for the bones it holds, the incoming set's for the
  // bones it is still to receive.
  const size_t bound = nodes.size() + incomingMap.size() + 1;
  const std::string* current = &parent;
  for (size_t step = 0; step < bound; ++step) {
    if (*current == bone) return true;
    if (*current == root->name) return false;
    const Node* node = Find(*current);
    if (!node) node = FindNode(incomingMap, *current);
    if (!node) return false;
    current = &node->parent;
  }
  return true;  // a cycle above the new parent: the bone stays where it is
}

}  // namespace animator

// The bones of a name list as one bone tree holds them, found by name once and again only when
// the tree's generation moves on (bones joined or left, links rebuilt), the owner hands in
// another list, or its owner says the list changed. Per-frame passes over a pair's or a bone
// memory's bones then do no name look-ups.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "animator/animation/node.h"

namespace animator {

class NodeTrees;

class BoneBinding {
 public:
  // Position i holds the tree's bone named at position i of the list, or null where the tree
  // lacks the name. Valid until the tree changes or the list is edited.
  std::span<Node* const> Resolve(NodeTrees& tree, std::vector<std::string> const& names);
  // Whether Resolve would keep the bones it holds, and those bones.
  bool Current(NodeTrees const& tree, std::vector<std::string> const& names) const;
  std::span<Node* const> bones() const { return nodes_; }
  // The owner edited its list in place: the next Resolve looks the names up again.
  void Reset() { tree_ = nullptr; }

 private:
  NodeTrees const* tree_ = nullptr;
  uint64_t generation_ = 0;
  size_t treeSize_ = 0;
  std::string const* names_ = nullptr;
  size_t count_ = 0;
  std::vector<Node*> nodes_;
};

}  // namespace animator

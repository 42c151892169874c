#include "animator/animation/bone_binding.h"

#include "animator/animation/node_trees.h"

namespace animator {

bool BoneBinding::Current(NodeTrees const& tree, std::vector<std::string> const& names) const {
  // A tree's size is checked too: bones taken out of its public map directly leave no
  // generation behind, and a pointer to one of them must not be used.
  return tree_ == &tree && generation_ == tree.generation() && treeSize_ == tree.nodes.size() &&
         names_ == names.data() && count_ == names.size();
}

std::span<Node* const> BoneBinding::Resolve(NodeTrees& tree, std::vector<std::string> const& names) {
  if (!Current(tree, names)) {
    nodes_.clear();
    nodes_.reserve(names.size());
    for (const std::string& name : names) nodes_.push_back(FindNode(tree.nodes, name));
    tree_ = &tree;
    generation_ = tree.generation();
    treeSize_ = tree.nodes.size();
    names_ = names.data();
    count_ = names.size();
  }
  return nodes_;
}

}  // namespace animator

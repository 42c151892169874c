/*
 * Runs the matrix passes of a bone tree: local to global, global back to local, and global to
 * delta. The whole-tree passes use flat lists and product lists that UpdatePassOrder rebuilds when
 * the generation, the bone count or the root has changed, while the overloads taking a map walk
 * the children lists directly. Children lists come from ReMapNodeTrees, which must run after
 * parents change. A change to a local matrix reaches the globals only with the next
 * local-to-global pass, and the deltas only with the delta pass after it.
 */
#include "animator/animation/node_trees.h"

#include <atomic>

#include "animator/base/product_runs.h"
#include "animator/base/transform.h"
#include "utils/log.h"

namespace animator {
namespace {

// Shared by every tree, so no two trees (nor one tree twice) ever show the same generation.
uint64_t NextGeneration() {
  // Relaxed order is enough, as only the uniqueness of the number matters. Adding 1 keeps 0 out of
  // use, the value a fresh BoneBinding starts with.
  static std::atomic<uint64_t> last{0};
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace

NodeTrees::NodeTrees() : root(std::make_shared<Node>()), generation_(NextGeneration()) {
  nodes.max_load_factor(kNodeMapLoadFactor);
}

// Delegating first gives the merge a root and a map with its load factor already set.
NodeTrees::NodeTrees(char const* text) : NodeTrees() { MergeNodes(text); }

NodeTrees::NodeTrees(NodeMap& map) : NodeTrees() { MergeNodes(map, false); }

NodeTrees::~NodeTrees() = default;

Node* NodeTrees::Find(std::string const& name) { return FindNode(nodes, name); }

void NodeTrees::Changed() {
  generation_ = NextGeneration();
  reachable_.clear();
  every_.clear();
  globalProducts_.clear();
  deltaProducts_.clear();
}

void NodeTrees::UpdatePassOrder() {
  // The count and the root are compared as well, because the map can be edited without a call to
  // Changed.
  if (orderGeneration_ == generation_ && orderSize_ == nodes.size() && orderRoot_ == root) return;
  reachable_.clear();
  every_.clear();
  globalProducts_.clear();
  deltaProducts_.clear();
  every_.reserve(nodes.size());
  for (auto& [name, node] : nodes) every_.push_back(node);
  // Depth first from the root over the children lists, each bone at most once.
  const size_t bound = nodes.size();
  auto addChildren = [&](Node const& parent, int32_t at) {
    for (const std::string& child : parent.children) {
      // The bound ends the walk even where children lists lead back to a bone already taken.
      if (reachable_.size() == bound) return;
      const auto it = nodes.find(child);
      if (it != nodes.end()) reachable_.push_back({it->second, at});
    }
  };
  addChildren(*root, -1);
  // The list grows while it is walked, hence the index. Bone i's children are appended after it,
  // so parents come before children: with A and B under the root and C under A, the order is A, B,
  // C with parents -1, -1, 0.
  for (size_t i = 0; i < reachable_.size(); ++i) addChildren(*reachable_[i].node, static_cast<int32_t>(i));
  globalProducts_.reserve(reachable_.size());
  for (Step const& step : reachable_) {
    Node const& parent = step.parent < 0 ? *root : *reachable_[size_t(step.parent)].node;
    // The pointers lead to the matrices inside the nodes, so new matrix values need no rebuild;
    // new bones, links or another root do.
    globalProducts_.push_back({&parent.globalMat, &step.node->localMat, &step.node->globalMat});
  }
  deltaProducts_.reserve(every_.size());
  for (auto const& node : every_) deltaProducts_.push_back({&node->globalMat, &node->invBindMat, &node->deltaMat});
  orderGeneration_ = generation_;
  orderSize_ = nodes.size();
  orderRoot_ = root;
}

void NodeTrees::ReMapNodeTrees() { ReMapNodeTrees(nodes, root); }

void NodeTrees::ReMapNodeTrees(NodeMap& map, std::shared_ptr<Node> const& top) {
  if (&map == &nodes) Changed();  // a set being prepared for merging is not the tree yet
  top->children.clear();
  for (auto& [name, node] : map) node->children.clear();
  for (auto& [name, node] : map) {
    // A root with an empty name takes the bones whose parent is empty. Bones whose parents form a
    // loop are linked to each other, so passes starting at the root do not reach them.
    if (node->parent == top->name) {
      top->children.push_back(node->name);
    } else if (Node* parent = FindNode(map, node->parent)) {
      parent->children.push_back(node->name);
    } else {
      KLOGI(LOG_MODULE_ANIMATION, "can not find parent node for [Name({}),Parent({})]", node->name, node->parent);
      top->children.push_back(node->name);
      // Rewriting the parent makes this lasting: the bone stays at the top in later remaps, even
      // if the missing parent joins afterwards.
      node->parent = top->name;
    }
  }
}

void NodeTrees::LocalMatToGlobalMat() {
  UpdatePassOrder();
  root->SetGlobalMat(multiply(glm::mat4(1.0f), root->GetLocalMat()));
  for (Step const& step : reachable_) step.node->GetLocalMat();  // stale locals composed first
  // List order matters, as a child's product reads the global matrix that its parent's product
  // writes.
  multiply_each(globalProducts_.data(), globalProducts_.size());
  // The products bypass SetGlobalMat, so the flag is set by hand; a leftover kSyncCopy would make
  // the next GetGlobalMat compose the old copy over the result.
  for (Step const& step : reachable_) step.node->globalSync = kSyncMatrix;
}

void NodeTrees::LocalMatToGlobalMat(NodeMap& map, std::shared_ptr<Node> const& top) {
  LocalMatToGlobalMat(glm::mat4(1.0f), map, top);
}

void NodeTrees::LocalMatToGlobalMat(glm::mat4 const& parentGlobal, NodeMap& map, std::shared_ptr<Node> const& node) {
  // Depth first with a stack of nodes whose global matrix is stored; each child's global is its
  // parent's stored one times its own local.
  node->SetGlobalMat(parentGlobal * node->GetLocalMat());
  // The stack is a member reused between calls, so two walks on one tree must not overlap.
  walk_.clear();
  walk_.push_back(node.get());
  size_t visits = 1;
  const size_t bound = map.size() + 1;
  while (!walk_.empty()) {
    Node* parent = walk_.back();
    walk_.pop_back();
    const glm::mat4 global = parent->GetGlobalMat();
    // Pushing in reverse makes the first child come off the stack first. The visit count includes
    // the start node, hence the bound of map size plus one.
    for (auto it = parent->children.rbegin(); it != parent->children.rend() && visits < bound; ++it) {
      Node* child = FindNode(map, *it);
      if (!child) continue;
      child->SetGlobalMat(global * child->GetLocalMat());
      walk_.push_back(child);
      ++visits;
    }
  }
}

void NodeTrees::GlobalMatToLocalMat() { GlobalMatToLocalMat(nodes, root); }

void NodeTrees::GlobalMatToLocalMat(NodeMap& map, std::shared_ptr<Node> const& top) {
  GlobalMatToLocalMat(glm::mat4(1.0f), map, top);
}

// Each local is the inverse of the parent's global times the node's own global, and that inverse
// is carried down rather than computed from each global. With translations along x only, a parent
// at 5 and a child at 8 give the child -5 + 8 = 3, and its own children receive -3 - 5 = -8. The
// globals must be current in meaning before the call, and each local that results must be
// invertible, so no zero scales.
void NodeTrees::GlobalMatToLocalMat(glm::mat4 const& parentInverse, NodeMap& map, std::shared_ptr<Node> const& node) {
  inverseWalk_.clear();
  inverseWalk_.emplace_back(node.get(), parentInverse);
  size_t visits = 1;
  const size_t bound = map.size() + 1;
  while (!inverseWalk_.empty()) {
    // The entry is copied out, since a reference would dangle after pop_back.
    const auto [current, inverse] = inverseWalk_.back();
    inverseWalk_.pop_back();
    current->SetLocalMat(inverse * current->GetGlobalMat());
    const glm::mat4 childInverse = glm::inverse(current->GetLocalMat()) * inverse;
    for (auto it = current->children.rbegin(); it != current->children.rend() && visits < bound; ++it) {
      Node* child = FindNode(map, *it);
      if (!child) continue;
      inverseWalk_.emplace_back(child, childInverse);
      ++visits;
    }
  }
}

// Works on the list of all bones, so one the root does not reach still gets a delta from whatever
// global it holds.
void NodeTrees::GlobalMatToDeltaMat() {
  UpdatePassOrder();
  for (auto const& node : every_) node->GetGlobalMat();  // stale globals composed first
  multiply_each(deltaProducts_.data(), deltaProducts_.size());
}

void NodeTrees::GlobalMatToDeltaMat(NodeMap& map) {
  for (auto& [name, node] : map) node->deltaMat = node->GetGlobalMat() * node->invBindMat;
}

glm::mat4 NodeTrees::GetGlobalMatFromLocal_ByName(std::string const& name) {
  // The chain from the bone up to its top bone, then the product from the top down, as the
  // global pass multiplies.
  walk_.clear();
  glm::mat4 global(1.0f);
  const std::string* current = &name;
  while (true) {
    // Tested before the look-up, because the root is held apart from the map and Find would not
    // lead to it.
    if (*current == root->name) {
      global = root->GetLocalMat();
      break;
    }
    Node* node = Find(*current);
    // A missing name ends the chain with the identity in place of the root: an unknown bone gives
    // the identity, and a bone with a missing parent is multiplied from there on.
    if (!node) break;
    if (walk_.size() == nodes.size()) return glm::mat4(1.0f);  // a parent cycle: no way to the root
    walk_.push_back(node);
    current = &node->parent;
  }
  for (auto it = walk_.rbegin(); it != walk_.rend(); ++it) global = global * (*it)->GetLocalMat();
  return global;
}

std::weak_ptr<Node> NodeTrees::GetNode(std::string const& name) {
  const auto it = nodes.find(name);
  if (it == nodes.end()) return {};
  return it->second;
}

std::weak_ptr<Node> NodeTrees::GetRootNode() { return root; }

glm::mat4 NodeTrees::GetRootMat() { return root->GetLocalMat(); }

// The root's global is set too, so it can be read before the next pass; the other bones keep their
// globals until that pass runs.
void NodeTrees::SetRootMat(glm::mat4 const& m) {
  root->SetLocalMat(m);
  root->SetGlobalMat(m);
}

void NodeTrees::GetLocalOrigin(std::vector<std::string> const& names, std::vector<glm::vec3>& translations,
                               std::vector<glm::quat>& rotations, std::vector<glm::vec3>& scales) {
  for (size_t i = 0; i < names.size(); ++i) {
    Node* node = Find(names[i]);
    // A name the tree lacks leaves its position as the caller filled it, and lists shorter than
    // the names are filled as far as they go.
    if (!node) continue;
    if (i < translations.size()) translations[i] = node->localTranslate_origin;
    if (i < rotations.size()) rotations[i] = node->localRotate_origin;
    if (i < scales.size()) scales[i] = node->localScale_origin;
  }
}

glm::mat4 NodeTrees::GetLocalMat_ByName(std::string const& name) {
  Node* node = Find(name);
  return node ? node->GetLocalMat() : glm::mat4(1.0f);
}

void NodeTrees::SetLocalMat_ByName(std::string const& name, glm::mat4 const& m) {
  if (Node* node = Find(name)) node->SetLocalMat(m);
}

glm::mat4 NodeTrees::GetGlobalMat_ByName(std::string const& name) {
  Node* node = Find(name);
  return node ? node->GetGlobalMat() : glm::mat4(1.0f);
}

// The bone's local matrix does not follow, so a local-to-global pass replaces this value unless
// GlobalMatToLocalMat runs first.
void NodeTrees::SetGlobalMat_ByName(std::string const& name, glm::mat4 const& m) {
  if (Node* node = Find(name)) node->SetGlobalMat(m);
}

glm::mat4 NodeTrees::GetDeltaMat_ByName(std::string const& name) {
  Node* node = Find(name);
  // The delta has no sync flag: this is what the last delta pass or setter stored, even if the
  // global has changed since.
  return node ? node->deltaMat : glm::mat4(1.0f);
}

void NodeTrees::SetDeltaMat_ByName(std::string const& name, glm::mat4 const& m) {
  if (Node* node = Find(name)) node->deltaMat = m;
}

glm::mat4 NodeTrees::GetInvBindMat_ByName(std::string const& name) {
  Node* node = Find(name);
  return node ? node->invBindMat : glm::mat4(1.0f);
}

void NodeTrees::SetInvBindMat_ByName(std::string const& name, glm::mat4 const& m) {
  if (Node* node = Find(name)) node->invBindMat = m;
}

void NodeTrees::ResetLocalMat() {
  // Handled separately because the root is not one of the bones in the list.
  root->SetLocalMat(root->localMat_origin);
  UpdatePassOrder();  // its flat list of every bone, rather than a walk of the map's buckets
  for (auto const& node : every_) node->SetLocalMat(node->localMat_origin);
}

void NodeTrees::ResetLocalMat(NodeMap& map) {
  for (auto& [name, node] : map) node->SetLocalMat(node->localMat_origin);
}

void NodeTrees::ResetLocalMatIdentity() {
  root->SetLocalMat(glm::mat4(1.0f));
  ResetLocalMatIdentity(nodes);
}

void NodeTrees::ResetLocalMatIdentity(NodeMap& map) {
  for (auto& [name, node] : map) node->SetLocalMat(glm::mat4(1.0f));
}

void NodeTrees::ResetInvBindMat() {
  root->invBindMat = root->invBindMat_origin;
  ResetInvBindMat(nodes);
}

void NodeTrees::ResetInvBindMat(NodeMap& map) {
  for (auto& [name, node] : map) node->invBindMat = node->invBindMat_origin;
}

void NodeTrees::UpdateNodesOriginData(std::string const& name, glm::vec3 const& translation, glm::quat const& rotation,
                                      glm::vec3 const& scale) {
  Node* node = Find(name);
  if (!node) return;
  node->localTranslate_origin = translation;
  node->localRotate_origin = rotation;
  node->localScale_origin = scale;
  // The rest pose is kept as parts and as a matrix, and both must change together: GetLocalOrigin
  // reads the parts, ResetLocalMat the matrix.
  node->localMat_origin = compose(translation, rotation, scale);
  node->SetLocalMat(node->localMat_origin);
}

void NodeTrees::Clear() {
  nodes.clear();
  root = std::make_shared<Node>();
  // Besides dropping the pass lists, the new generation makes every BoneBinding on this tree look
  // its names up again instead of using removed bones.
  Changed();
}

}  // namespace animator

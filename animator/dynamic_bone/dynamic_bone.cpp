// Building a chain's particles from the skeleton, their parameters and the two resets.
#include "animator/dynamic_bone/dynamic_bone.h"

#include <algorithm>
#include <utility>

#include <glm/gtc/matrix_inverse.hpp>

#include "animator/animation/node_trees.h"
#include "animator/base/transform.h"
#include "animator/dynamic_bone/dynamic_bone_controller.h"
#include "utils/log.h"

namespace animator {
namespace {

// Squared end offset above which a chain grows end particles: the float just below 1e-8.
constexpr float kEndOffsetThreshold2 = 9.999999e-9f;

// Transforms a point: w = 1 lets the translation act. There is no divide by w, so m must be
// affine.
glm::vec3 Apply(glm::mat4 const& m, glm::vec3 const& p) { return glm::vec3(m * glm::vec4(p, 1.0f)); }

}  // namespace

DynamicBone::DynamicBone(std::string rootName) : m_Root_nodename(std::move(rootName)) {}

bool DynamicBone::HasController(char const* operation) const {
  if (dynamicBoneController != nullptr) return true;
  KLOGE(LOG_MODULE_ANIMATION, "DYNAMICBONE --- ({}) dynamicBoneController is NULL", operation);
  return false;
}

// Returns null while tree_ is unset. The raw pointer is good for as long as the tree is held.
Node* DynamicBone::Bone(std::string const& name) const { return tree_ ? FindNode(tree_->nodes, name) : nullptr; }

// Requires a controller, which callers check first. bones_ runs parallel to m_Particles; without a
// tree every entry is null, so loops over it do nothing. The caller resets tree_ when done, and
// from then on bones_ must not be read until this runs again.
bool DynamicBone::ResolveBones() {
  tree_ = dynamicBoneController->LockTree();
  bones_.resize(m_Particles.size());
  for (size_t i = 0; i < m_Particles.size(); ++i) {
    const DynamicParticle& p = *m_Particles[i];
    bones_[i] = p.isEndLength ? nullptr : Bone(p.m_Transform_nodename);
  }
  return tree_ != nullptr;
}

// The old chain is dropped before the root is looked up, so a missing root leaves no particles and
// needReCreateParticles as it was.
void DynamicBone::SetupParticles(std::shared_ptr<Node> const& treeRoot) {
  if (!HasController("SetupParticles")) return;
  m_Particles.clear();
  const std::shared_ptr<Node> root = dynamicBoneController->GetNode(m_Root_nodename).lock();
  if (!root) return;
  m_BoneTotalLength = 0;
  {
    // Bounds the walk by what a tree of that many bones can give, so bones whose child lists
    // loop cannot recurse without end.
    const std::shared_ptr<NodeTrees> tree = dynamicBoneController->LockTree();
    // A tree of 20 nodes allows 61 particles. Without a tree the limit of 1 admits just the root.
    particleLimit_ = tree ? 3 * tree->nodes.size() + 1 : 1;
  }
  AppendParticles(root, -1, 0, treeRoot, false);
  // Needs the finished walk, since it reads the children lists and rest positions of the
  // particles.
  InitLocalForward();
  UpdateParameters();
  needReCreateParticles = false;
  // Lets ResolveBones size its list later without allocating for this chain.
  bones_.reserve(m_Particles.size());
}

// Walks depth first and adds a parent before its children, so m_ParentIndex is always below the
// particle's own index. A null bone means an end particle. boneLength is the path length from the
// root to the parent: bones 2 and then 3 apart get lengths 0, 2 and 5, and m_BoneTotalLength
// becomes 5.
void DynamicBone::AppendParticles(std::shared_ptr<Node> const& bone, int32_t parentIndex, float boneLength,
                                  std::shared_ptr<Node> const& treeRoot, bool isEnd) {
  if (!HasController("AppendParticles")) return;
  if (m_Particles.size() >= particleLimit_) return;
  const int32_t index = static_cast<int32_t>(m_Particles.size());
  m_Particles.push_back(std::make_shared<DynamicParticle>());
  // The reference survives the recursion below, because a growing vector moves the shared pointers
  // and not the particles.
  DynamicParticle& p = *m_Particles.back();
  p.m_ParentIndex = parentIndex;
  p.isEndLength = isEnd;
  std::shared_ptr<Node> parentBone;
  if (parentIndex >= 0) {
    DynamicParticle& parent = *m_Particles[size_t(parentIndex)];
    parentBone = dynamicBoneController->GetNode(parent.m_Transform_nodename).lock();
    if (!parentBone) return;
    parent.m_ChildrenIndex.push_back(index);
  }
  float length = boneLength;
  if (bone) {
    p.m_Transform_nodename = bone->name;
    bone->SyncGlobalCopy();
    bone->SyncLocalCopy();
    p.m_PrevPosition = bone->globalTranslate;
    p.m_Position = p.m_PrevPosition;
    // The local pose at build time becomes the rest pose that ResetTransform writes back.
    p.m_InitLocalPosition = bone->localTranslate;
    p.m_InitLocalRotation = bone->localRotate;
    if (parentIndex >= 0) {
      parentBone->SyncGlobalCopy();
      length += glm::distance(parentBone->globalTranslate, p.m_Position);
      p.m_BoneLength = length;
      m_BoneTotalLength = std::max(m_BoneTotalLength, length);
    }
    // The offset counts once it is longer than about 0.0001: a length of 0.001 squares to 1e-6 and
    // passes, 0.00005 squares to 2.5e-9 and does not.
    const bool endCondition = m_EndLength > 0 || glm::dot(m_EndOffset, m_EndOffset) > kEndOffsetThreshold2;
    // A copy: the walk below must not depend on the list staying put.
    const std::vector<std::string> children = bone->children;
    for (const std::string& name : children) {
      // An exclusion cuts off the whole subtree. An excluded or unresolved child is replaced by an
      // end particle when ends are wanted: with children a and b, b excluded and an end length
      // set, a continues as a bone and an end particle stands in for b.
      const bool excluded = m_Exclusions.find(name) != m_Exclusions.end();
      const std::shared_ptr<Node> child = excluded ? nullptr : dynamicBoneController->GetNode(name).lock();
      if (child) {
        AppendParticles(child, index, length, treeRoot, false);
      } else if (endCondition) {
        AppendParticles(nullptr, index, length, treeRoot, true);
      }
    }
    if (children.empty() && endCondition) AppendParticles(nullptr, index, length, treeRoot, true);
    return;
  }
  if (parentIndex < 0) return;
  // An end particle below parentBone (B), at p = B's global translation.
  parentBone->SyncGlobalCopy();
  const glm::vec3 at = parentBone->globalTranslate;
  const glm::mat4 global = parentBone->GetGlobalMat();
  p.m_Transform_nodename.clear();
  if (m_EndLength > 0) {
    const std::shared_ptr<Node> grand = dynamicBoneController->GetNode(parentBone->parent).lock();
    if (grand) {
      grand->SyncGlobalCopy();
      // The point 2 * at - grand prolongs the last bone by its own length, so m_EndLength is a
      // multiple of that length. With grand at x = 1 and an unrotated, unscaled B at x = 3, the
      // point is x = 5, or 2 in B's space; an m_EndLength of 0.5 makes the offset 1 and puts the
      // particle at x = 4.
      p.m_EndOffset = m_EndLength * Apply(glm::inverse(global), 2.0f * at - grand->globalTranslate);
    } else {
      // With no bone above B there is no direction to prolong, so the end goes along B's own x
      // axis and m_EndLength is a plain local distance.
      p.m_EndOffset = glm::vec3(m_EndLength, 0, 0);
    }
  } else {
    // The offset is read in treeRoot's frame, or as a world direction without one. Adding at makes
    // it a point, which the inverse matrix then brings into B's space.
    const glm::vec3 d = treeRoot ? treeRoot->transformDirection(m_EndOffset) : m_EndOffset;
    p.m_EndOffset = Apply(glm::inverse(global), d + at);
  }
  p.m_PrevPosition = Apply(global, p.m_EndOffset);
  p.m_Position = p.m_PrevPosition;
  p.m_InitLocalPosition = p.m_EndOffset;
  p.m_InitLocalRotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
  length += glm::distance(at, p.m_Position);
  p.m_BoneLength = length;
  m_BoneTotalLength = std::max(m_BoneTotalLength, length);
}

// Gives each bone particle after the root a reference direction perpendicular to its bone, in
// local and in world terms.
void DynamicBone::InitLocalForward() {
  for (size_t i = 1; i < m_Particles.size(); ++i) {
    DynamicParticle& p = *m_Particles[i];
    const std::shared_ptr<Node> own = dynamicBoneController->GetNode(p.m_Transform_nodename).lock();
    if (!own || p.isEndLength) continue;
    glm::vec3 n;
    std::shared_ptr<Node> frame;
    if (!p.m_ChildrenIndex.empty()) {
      glm::vec3 sum(0.0f);
      // Children's rest positions are expressed in this bone's space, so the sum points along the
      // bone and own is the matching frame. A childless bone uses its own rest position, which is
      // in its parent's space.
      for (const int32_t c : p.m_ChildrenIndex) sum += m_Particles[size_t(c)]->m_InitLocalPosition;
      n = normalize_safe(sum);
      frame = own;
    } else {
      n = normalize_safe(p.m_InitLocalPosition);
      if (p.m_ParentIndex < 0) continue;
      frame = dynamicBoneController->GetNode(m_Particles[size_t(p.m_ParentIndex)]->m_Transform_nodename).lock();
      if (!frame) continue;
    }
    p.m_LocalForward = glm::cross(n, glm::vec3(0, 0, 1));
    // Near the z axis the first cross product vanishes, so x replaces z below a sine of about
    // 0.01. For n = (0, 1, 0) the first gives (1, 0, 0); for n = (0, 0, 1) the second gives (0, 1,
    // 0).
    if (glm::dot(p.m_LocalForward, p.m_LocalForward) < 0.0001f) p.m_LocalForward = glm::cross(n, glm::vec3(1, 0, 0));
    p.m_RestForward = frame->transformDirection(p.m_LocalForward);
    p.m_Forward = p.m_RestForward;
  }
}

void DynamicBone::UpdateParameters() {
  if (!HasController("UpdateParameters")) return;
  const std::shared_ptr<Node> root = dynamicBoneController->GetNode(m_Root_nodename).lock();
  if (!root) return;
  // The root's orientation at this call decides the result.
  m_LocalGravity = root->inverseTransformDirection(m_Gravity);
  for (const std::shared_ptr<DynamicParticle>& particle : m_Particles) {
    DynamicParticle& p = *particle;
    // End particles carry no bone name to look up in the tables, so they take the shared end
    // values.
    if (p.isEndLength) {
      p.m_Damping = m_EndDamping;
      p.m_Elasticity = m_EndElasticity;
      p.m_Stiffness = m_EndStiffness;
      p.m_Inert = m_EndInert;
      p.m_Friction = m_EndFriction;
      p.m_TorqueDamping = m_EndTorqueDamping;
      p.m_Radius = m_EndRadius;
      continue;
    }
    const std::string& name = p.m_Transform_nodename;
    p.m_Damping = Evaluate(m_Damping, name, m_Damping_default);
    p.m_Elasticity = Evaluate(m_Elasticity, name, m_Elasticity_default);
    p.m_Stiffness = Evaluate(m_Stiffness, name, m_Stiffness_default);
    p.m_Inert = Evaluate(m_Inert, name, m_Inert_default);
    p.m_Friction = Evaluate(m_Friction, name, m_Friction_default);
    p.m_TorqueDamping = Evaluate(m_TorqueDamping, name, m_TorqueDamping_default);
    p.m_Radius = Evaluate(m_Radius, name, m_Radius_default);
  }
}

// Restores the bones and leaves the particles where they are.
void DynamicBone::ResetTransform() {
  if (!HasController("ResetTransform")) return;
  ResolveBones();
  for (size_t i = 0; i < m_Particles.size(); ++i) {
    Node* bone = bones_[i];
    if (bone == nullptr) continue;
    bone->SetLocalTranslate(m_Particles[i]->m_InitLocalPosition);
    bone->SetLocalRotate(m_Particles[i]->m_InitLocalRotation);
  }
  tree_.reset();
}

// Equal previous and current positions mean zero velocity in Verlet integration, so the chain
// restarts at rest.
void DynamicBone::ResetParticlesPosition() {
  if (!HasController("ResetParticlesPosition")) return;
  ResolveBones();
  for (size_t i = 0; i < m_Particles.size(); ++i) {
    DynamicParticle& p = *m_Particles[i];
    if (Node* bone = bones_[i]) {
      bone->SyncGlobalCopy();
      p.m_PrevPosition = bone->globalTranslate;
      p.m_Position = p.m_PrevPosition;
    } else if (p.m_ParentIndex >= 0) {
      // Bones of end particles; a root particle without its bone stays where it is.
      if (Node* parent = bones_[size_t(p.m_ParentIndex)]) {
        // The end offset is stored in the parent's space, so the parent's present matrix puts the
        // particle back in place.
        p.m_PrevPosition = Apply(parent->GetGlobalMat(), p.m_EndOffset);
        p.m_Position = p.m_PrevPosition;
      }
    }
  }
  for (const std::shared_ptr<DynamicParticle>& p : m_Particles) p->m_isCollide = false;
  tree_.reset();
}

}  // namespace animator

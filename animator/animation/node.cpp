/*
 * Carries out the lazy exchange between a node's matrix and its copy, written once in Side and
 * used for both the local and the global half. Each Node method picks a half through Local or
 * Global, and the Side works on the node's own fields by reference.
 */
#include "animator/animation/node.h"

#include "animator/base/transform.h"

namespace animator {
namespace {

// One side (local or global) of a node: its flag, matrix and copy.
struct Side {
  int32_t& sync;
  glm::mat4& mat;
  glm::vec3& translate;
  glm::quat& rotate;
  glm::vec3& scale;

  void ComposeMat() {
    mat = compose(translate, rotate, scale);
    sync = kSyncAgree;
  }
  void SyncCopy() {
    if (sync == kSyncMatrix) {
      decompose(mat, translate, rotate, scale);
      sync = kSyncAgree;
    }
  }
  template <typename T>
  void WriteCopy(T& field, T const& value) {
    // A stale copy is split before one part is replaced. Otherwise a rotation set after
    // SetLocalMat would join an outdated translation and scale, and the next compose would lose
    // the matrix's own.
    if (sync == kSyncMatrix) decompose(mat, translate, rotate, scale);
    field = value;
    sync = kSyncCopy;
  }
};

// The fields are bound by position, so their order here must match the members of Side.
Side Local(Node& n) { return {n.localSync, n.localMat, n.localTranslate, n.localRotate, n.localScale}; }
Side Global(Node& n) { return {n.globalSync, n.globalMat, n.globalTranslate, n.globalRotate, n.globalScale}; }

}  // namespace

void Node::ComposeLocal() { Local(*this).ComposeMat(); }
void Node::ComposeGlobal() { Global(*this).ComposeMat(); }
void Node::SyncLocalCopy() { Local(*this).SyncCopy(); }
void Node::SyncGlobalCopy() { Global(*this).SyncCopy(); }
void Node::SetLocalTranslate(glm::vec3 const& t) { Local(*this).WriteCopy(localTranslate, t); }
void Node::SetLocalRotate(glm::quat const& r) { Local(*this).WriteCopy(localRotate, r); }
void Node::SetLocalScale(glm::vec3 const& s) { Local(*this).WriteCopy(localScale, s); }
void Node::SetGlobalTranslate(glm::vec3 const& t) { Global(*this).WriteCopy(globalTranslate, t); }
void Node::SetGlobalRotate(glm::quat const& r) { Global(*this).WriteCopy(globalRotate, r); }
void Node::SetGlobalScale(glm::vec3 const& s) { Global(*this).WriteCopy(globalScale, s); }

}  // namespace animator

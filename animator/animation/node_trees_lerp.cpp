// Moving bone locals toward target poses, one bone or a masked list.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "animator/animation/node_trees.h"
#include "animator/animation_math/frame_selection.h"
#include "animator/animation_math/value_blend.h"
#include "animator/base/transform.h"

namespace animator {
namespace {

// The shortest of the lists' lengths as a count of positions 0 to n - 1.
template <typename... Lists>
int32_t CommonLength(Lists const&... lists) {
  // Lists of 5, 3 and 4 entries give 3, so positions 0 to 2 exist in each of them. The cap keeps
  // the count within the 32-bit positions the selection works with.
  const size_t n = std::min({lists.size()...});
  return static_cast<int32_t>(std::min<size_t>(n, std::numeric_limits<int32_t>::max()));
}

template <typename Visit>
void ForEachPosition(int32_t n, Mask const& mask, int maskValue, Visit&& visit) {
  // The range passed on includes its last position, so a count of 3 becomes 0 to 2. An empty list
  // would become 0 to -1 and is skipped here.
  if (n > 0) ForEachSelected(mask, maskValue, 0, n - 1, FlagPass::FromZero, visit);
}

// Written into the local copy, so the next GetLocalMat composes the result.
void LerpNode(Node& node, glm::vec3 const& translation, glm::quat const& rotation, glm::vec3 const& scale, float t) {
  // The blend starts from the local copy, so the copy has to match the node's current local matrix
  // first; otherwise a matrix written since the last sync would be lost. With t = 0.25 a
  // translation of 2 moving toward 6 becomes 3, and with t = 1.5 it overshoots to 8.
  node.SyncLocalCopy();
  node.SetLocalTranslate(BlendValues(node.localTranslate, translation, t));
  node.SetLocalRotate(BlendValues(node.localRotate, rotation, t));
  node.SetLocalScale(BlendValues(node.localScale, scale, t));
}

}  // namespace

void NodeTrees::LerpLocalMat(std::string const& name, glm::mat4 const& target, float t) {
  Node* node = Find(name);
  if (!node) return;
  // The target is split into parts because blending matrix elements directly would distort a
  // rotation on the way. The lookup comes first, so an unknown name costs no decomposition.
  const TRS to = decompose(target);
  LerpNode(*node, to.translation, to.rotation, to.scale, t);
}

void NodeTrees::LerpLocalMat(std::string const& name, glm::vec3 const& translation, glm::quat const& rotation,
                             glm::vec3 const& scale, float t) {
  if (Node* node = Find(name)) LerpNode(*node, translation, rotation, scale, t);
}

void NodeTrees::LerpLocalMatRotateOnly(std::string const& name, glm::mat4 const& target, float t) {
  Node* node = Find(name);
  if (!node) return;
  // Syncing matters even though only the rotation changes: the next composed matrix uses all three
  // parts of the copy, so an outdated translation or scale would come back with it.
  node->SyncLocalCopy();
  node->SetLocalRotate(BlendValues(node->localRotate, decompose(target).rotation, t));
}

void NodeTrees::LerpLocalMat(std::vector<std::string> const& names, std::vector<glm::mat4> const& targets, float t,
                             Mask const& mask, int maskValue) {
  // Each selected position does its own lookup and blend, so a name listed twice moves twice: with
  // t = 0.5 and equal targets, a quarter of the distance remains.
  ForEachPosition(CommonLength(names, targets), mask, maskValue,
                  [&](int32_t i) { LerpLocalMat(names[size_t(i)], targets[size_t(i)], t); });
}

void NodeTrees::LerpLocalMat(std::vector<std::string> const& names, std::vector<glm::vec3> const& translations,
                             std::vector<glm::quat> const& rotations, std::vector<glm::vec3> const& scales, float t,
                             Mask const& mask, int maskValue) {
  // The shortest of the four lists sets the limit, so ten names with eight scales blend positions
  // 0 to 7 and leave the last two bones as they are.
  ForEachPosition(CommonLength(names, translations, rotations, scales), mask, maskValue, [&](int32_t i) {
    const size_t k = size_t(i);
    LerpLocalMat(names[k], translations[k], rotations[k], scales[k], t);
  });
}

void NodeTrees::LerpLocalMatRotateOnly(std::vector<std::string> const& names, std::vector<glm::mat4> const& targets,
                                       float t, Mask const& mask, int maskValue) {
  ForEachPosition(CommonLength(names, targets), mask, maskValue,
                  [&](int32_t i) { LerpLocalMatRotateOnly(names[size_t(i)], targets[size_t(i)], t); });
}

}  // namespace animator

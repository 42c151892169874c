// A bone tree: one skeleton of named bones linked to their parents by name under one hidden root
// node, whose local matrix places the whole skeleton. Skeleton texts merge into it with counted
// shared bones, so deleting one skeleton again removes only the bones no other still uses.
//
// Relations the owner keeps by calling the passes after changing bones: global(root) = local(root),
// global(bone) = global(parent) x local(bone) (LocalMatToGlobalMat); delta = global x invBind
// (GlobalMatToDeltaMat). Bones follow the sync rule of Node, so reading a matrix may refresh its
// cache: a tree is used by one thread at a time, and its reads are not const.
//
// Every walk up or down the parent links is bounded by the bone count: bones whose parents form a
// cycle are never reached from the root, and a merge never makes a bone its own ancestor.
//
// The tree's generation moves on whenever bones join or leave or the links are rebuilt. The
// global and delta passes walk flat lists built from the links when the generation (or the map's
// size) differs from the one they were built for; what others resolved against the tree (see
// BoneBinding) is found again the same way.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>
#include <rapidjson/document.h>

#include "animator/animation/bone_records.h"
#include "animator/animation/named_bone_binding.h"
#include "animator/animation/node.h"
#include "animator/base/base.h"
#include "animator/base/product_runs.h"
#include "animator/base/mask.h"

namespace animator {

class NodeTrees : public Base {
 public:
  NodeTrees();
  // An empty tree, then MergeNodes(text).
  explicit NodeTrees(char const* text);
  // An empty tree, then MergeNodes(map, false): the tree shares the node objects with the map.
  explicit NodeTrees(NodeMap& map);
  ~NodeTrees() override;

  // --- Loading and merging ---
  // Skeleton JSON: one member per bone, in the local layout (the first bone has "parentname";
  // "localpos", "localrot", "localscale") or the index layout ("index" a decimal string,
  // "parent" an integer; "pos", "rot", "scale" in model space). Empty or unparsable text does
  // nothing; a malformed bone rejects the whole text with one error line; the tree is never left
  // half-merged.
  void MergeNodes(char const* text);
  // Prepares the map's nodes (parents, children and matrices are rewritten) and merges them. A
  // bone the tree already holds is counted rather than added, and keeps its data unless it is a
  // top bone the incoming set places under a parent.
  void MergeNodes(NodeMap& map, bool indexLayout);
  // Rebuilds every children list from the parents; a bone whose parent is not in the map becomes
  // a top bone (logged).
  void ReMapNodeTrees();
  void ReMapNodeTrees(NodeMap& map, std::shared_ptr<Node> const& root);

  // Another value after every change of the tree's bones or links; never repeated by another
  // tree, so a tree and its generation name one state of the bones.
  uint64_t generation() const { return generation_; }

  // --- Matrix relations ---
  // The tree's own passes walk its pass order; the map forms walk the children lists by name.
  void LocalMatToGlobalMat();
  void LocalMatToGlobalMat(NodeMap& map, std::shared_ptr<Node> const& root);
  // node's global = parentGlobal x its local, then its subtree from there.
  void LocalMatToGlobalMat(glm::mat4 const& parentGlobal, NodeMap& map, std::shared_ptr<Node> const& node);
  void GlobalMatToLocalMat();
  void GlobalMatToLocalMat(NodeMap& map, std::shared_ptr<Node> const& root);
  // node's local = parentInverse x its global, then its subtree, the inverse of each parent's
  // global carried down as the product of the inverses of the local matrices above it.
  void GlobalMatToLocalMat(glm::mat4 const& parentInverse, NodeMap& map, std::shared_ptr<Node> const& node);
  void GlobalMatToDeltaMat();
  // Every node of the map, the root not included.
  void GlobalMatToDeltaMat(NodeMap& map);
  // From the current local matrices, storing nothing: the empty name gives the root matrix, a
  // name not in the tree the identity; a parent name that is no bone contributes the identity,
  // and a bone on a parent cycle gives the identity.
  glm::mat4 GetGlobalMatFromLocal_ByName(std::string const& name);

  // --- Access by exact name; a name not in the tree: identity from getters, setters do nothing ---
  std::weak_ptr<Node> GetNode(std::string const& name);
  std::weak_ptr<Node> GetRootNode();
  glm::mat4 GetRootMat();
  // Local and global matrix of the root, both marked as written.
  void SetRootMat(glm::mat4 const& m);
  // Position i of each list receives bone i's rest local transform, where the list has a
  // position i and the tree has the bone; the lists are never resized.
  void GetLocalOrigin(std::vector<std::string> const& names, std::vector<glm::vec3>& translations,
                      std::vector<glm::quat>& rotations, std::vector<glm::vec3>& scales);
  glm::mat4 GetLocalMat_ByName(std::string const& name);
  void SetLocalMat_ByName(std::string const& name, glm::mat4 const& m);
  glm::mat4 GetGlobalMat_ByName(std::string const& name);
  void SetGlobalMat_ByName(std::string const& name, glm::mat4 const& m);
  glm::mat4 GetDeltaMat_ByName(std::string const& name);
  void SetDeltaMat_ByName(std::string const& name, glm::mat4 const& m);
  glm::mat4 GetInvBindMat_ByName(std::string const& name);
  void SetInvBindMat_ByName(std::string const& name, glm::mat4 const& m);

  // --- Resets: the root and every bone; the map forms only that map's nodes ---
  void ResetLocalMat();  // local = rest local
  void ResetLocalMat(NodeMap& map);
  void ResetLocalMatIdentity();
  void ResetLocalMatIdentity(NodeMap& map);
  void ResetInvBindMat();  // inverse bind = as loaded
  void ResetInvBindMat(NodeMap& map);
  // The named bone's rest local transform, and its local matrix to match.
  void UpdateNodesOriginData(std::string const& name, glm::vec3 const& translation, glm::quat const& rotation,
                             glm::vec3 const& scale);
  // Drops every bone and gives the tree a fresh root; the uid stays.
  void Clear();

  // --- Deleting merged skeletons ---
  // One reference less for every bone named by a top-level key of the JSON object; other texts
  // delete nothing.
  void DeleteNodes(char const* text);
  // One reference less for every listed bone (a name listed twice counts twice); a bone leaves
  // with its last one. When bones leave, their children become top bones, rest locals are
  // re-derived from the bind pose, every bone keeps its model-space placement and every delta
  // becomes the identity.
  void DeleteNodes(std::vector<std::string> const& names);

  // --- Interpolating bone locals toward targets; t is not clamped (0 keeps, 1 reaches) ---
  // Translation and scale linearly, rotation along the shorter arc; written into the local copy,
  // so the next GetLocalMat composes them. No global matrix is updated.
  void LerpLocalMat(std::string const& name, glm::mat4 const& target, float t);
  void LerpLocalMat(std::string const& name, glm::vec3 const& translation, glm::quat const& rotation,
                    glm::vec3 const& scale, float t);
  void LerpLocalMatRotateOnly(std::string const& name, glm::mat4 const& target, float t);
  // Per list position selected by the mask (lists cut to the shortest): maskor 0 takes every
  // position for the value 0 and none for another; otherwise a position whose flag equals the
  // value, and every position past the end of the flags.
  void LerpLocalMat(std::vector<std::string> const& names, std::vector<glm::mat4> const& targets, float t,
                    Mask const& mask, int maskValue);
  void LerpLocalMat(std::vector<std::string> const& names, std::vector<glm::vec3> const& translations,
                    std::vector<glm::quat> const& rotations, std::vector<glm::vec3> const& scales, float t,
                    Mask const& mask, int maskValue);
  void LerpLocalMatRotateOnly(std::vector<std::string> const& names, std::vector<glm::mat4> const& targets, float t,
                              Mask const& mask, int maskValue);

  // --- Delta matrices of listed bones, as stored (run the passes first) ---
  // The names are looked up once per tree state and again only when a call brings other names.
  // One record per name into the float list (resized only when its length differs); a name not
  // in the tree gets the identity record.
  void GetResult_Mat16(std::vector<std::string> const& names, std::vector<float>& out);
  void GetResult_Mat12(std::vector<std::string> const& names, std::vector<float>& out);
  void GetResult_RTS8(std::vector<std::string> const& names, std::vector<float>& out);
  void GetResult_TRS8(std::vector<std::string> const& names, std::vector<float>& out);
  void GetResult_TRS10(std::vector<std::string> const& names, std::vector<float>& out);
  // The same for bones found beforehand (null: the identity record).
  void GetResult_Mat16(std::span<Node* const> bones, std::vector<float>& out);
  void GetResult_Mat12(std::span<Node* const> bones, std::vector<float>& out);
  // One record per name; a list of another length becomes identity records first, and the record
  // of a name not in the tree keeps its value.
  void GetResult(std::vector<std::string> const& names, std::vector<nt_Mat16>& out);
  void GetResult(std::vector<std::string> const& names, std::vector<nt_Mat12>& out);
  void GetResult(std::vector<std::string> const& names, std::vector<nt_RTS8>& out);
  void GetResult(std::vector<std::string> const& names, std::vector<nt_TRS8>& out);
  void GetResult(std::vector<std::string> const& names, std::vector<nt_TRS10>& out);

  // --- Bone map and dumps ---
  // Compact bone-map JSON {"name": {"index": i, "parentname": "..."}}, bones numbered in the
  // tree's iteration order (keys print sorted); "null" for a tree without bones.
  std::string ToBoneMap();
  // "Base", the root under "nodes[]" ("nodes[root]" in the nlohmann form), then "nodes[name]"
  // for every bone. Matrices are read under the sync rule.
  rapidjson::Value PrintSelf(rapidjson::Document& document, DetailLevel level) override;
  nlohmann::json PrintSelf(DetailLevel level) override;

  NodeMap nodes;
  std::shared_ptr<Node> root;

 private:
  Node* Find(std::string const& name);
  // A new generation; the pass order is dropped with its hold on the bones.
  void Changed();
  // The pass order, rebuilt when it was made for another generation or map size.
  void UpdatePassOrder();
  // Merging step: one incoming node against the tree; returns whether the tree changed.
  bool MergeOne(std::shared_ptr<Node> const& incoming, NodeMap const& incomingMap);
  // Whether giving `bone` the parent `parent` would make it its own ancestor, walking the tree's
  // bones and, for names the tree lacks, the incoming set's.
  bool WouldBeOwnAncestor(std::string const& bone, std::string const& parent, NodeMap const& incomingMap);
  template <typename Record>
  void ExportFloats(std::span<Node* const> bones, std::vector<float>& out);
  // The two matrix layouts by name, the names checked while the records are written.
  template <typename Record>
  void ExportMatricesByName(std::vector<std::string> const& names, std::vector<float>& out);
  template <typename Record>
  void ExportRecords(std::vector<std::string> const& names, std::vector<Record>& out);

  // The bones of the list the exports by name were last given.
  NamedBoneBinding byName_;
  // Reused by the passes so a warm frame allocates nothing.
  std::vector<Node*> walk_;
  std::vector<std::pair<Node*, glm::mat4>> inverseWalk_;

  uint64_t generation_;
  // The bones reachable from the root, parents before children, each with its parent's position
  // (-1 for the root); and every bone of the map, in map order, for the delta pass. They share
  // the bones, so a bone the map dropped is never freed under them.
  struct Step {
    std::shared_ptr<Node> node;
    int32_t parent;
  };
  std::vector<Step> reachable_;
  std::vector<std::shared_ptr<Node>> every_;
  // The two passes' products over those bones, in the same orders.
  std::vector<MatrixProduct> globalProducts_;
  std::vector<MatrixProduct> deltaProducts_;
  uint64_t orderGeneration_ = 0;
  size_t orderSize_ = 0;
  std::shared_ptr<Node> orderRoot_;
};

}  // namespace animator

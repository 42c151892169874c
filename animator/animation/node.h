// One bone of a bone tree: a plain record held by shared pointer. Local and global transforms
// are each kept twice, as a matrix and as a translation-rotation-scale copy, and the stale form
// is brought up to date only when it is read. The sync flag of a side says which form was written
// last: 0 both agree, 1 the matrix (the copy is stale), -1 the copy (the matrix is stale). So a
// read may write, and a node is used by one thread at a time, reads included.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <tsl/robin_map.h>

namespace animator {

// Values of a side's sync flag.
inline constexpr int32_t kSyncAgree = 0;   // matrix and copy agree
inline constexpr int32_t kSyncMatrix = 1;  // the matrix was written last: the copy is stale
inline constexpr int32_t kSyncCopy = -1;   // the copy was written last: the matrix is stale

struct Node {
  // The four matrices the passes and the exports use come first, each on a cache line of its own,
  // so a matrix is one line and no wide access splits across two.
  alignas(64) glm::mat4 localMat{1.0f};
  alignas(64) glm::mat4 globalMat{1.0f};
  // Beside the global matrix, which the delta pass multiplies by the one and writes into the other.
  alignas(64) glm::mat4 invBindMat{1.0f};
  alignas(64) glm::mat4 deltaMat{1.0f};  // globalMat x invBindMat once the tree computes it

  // The local flag and copy share one line, which is all a pose written as copies touches.
  int32_t localSync = kSyncAgree;
  glm::vec3 localTranslate{0.0f};
  glm::quat localRotate{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 localScale{1.0f};

  int32_t globalSync = kSyncAgree;
  glm::vec3 globalTranslate{0.0f};
  glm::quat globalRotate{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 globalScale{1.0f};

  int32_t referenceCounting = 1;  // merged skeletons that brought this bone
  int32_t index = -1;             // from an index-layout skeleton; used only while loading
  int32_t parentIndex = -1;
  std::string name;
  std::string parent;                 // empty: a top bone, under the tree's hidden root
  std::vector<std::string> children;  // rebuilt from the parents, never edited otherwise
  bool is_scale_compensate = false;

  glm::mat4 localMat_origin{1.0f};
  glm::vec3 localTranslate_origin{0.0f};
  glm::quat localRotate_origin{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 localScale_origin{1.0f};
  glm::mat4 invBindMat_origin{1.0f};

  // The matrix, composed from the copy first when the copy was written last.
  glm::mat4 const& GetLocalMat() {
    if (localSync == kSyncCopy) ComposeLocal();
    return localMat;
  }
  glm::mat4 const& GetGlobalMat() {
    if (globalSync == kSyncCopy) ComposeGlobal();
    return globalMat;
  }
  // Stores the matrix; the copy becomes stale.
  void SetLocalMat(glm::mat4 const& m) {
    localMat = m;
    localSync = kSyncMatrix;
  }
  void SetGlobalMat(glm::mat4 const& m) {
    globalMat = m;
    globalSync = kSyncMatrix;
  }
  // Brings the copy up to date (decomposing the matrix when it was written last) before the
  // copy's fields are read.
  void SyncLocalCopy();
  void SyncGlobalCopy();
  // Writes the whole copy, so nothing stale needs splitting first; the matrix becomes stale.
  void SetLocalTRS(glm::vec3 const& t, glm::quat const& r, glm::vec3 const& s) {
    localTranslate = t;
    localRotate = r;
    localScale = s;
    localSync = kSyncCopy;
  }
  // Write one component of the copy (up to date first); the matrix becomes stale.
  void SetLocalTranslate(glm::vec3 const& t);
  void SetLocalRotate(glm::quat const& r);
  void SetLocalScale(glm::vec3 const& s);
  void SetGlobalTranslate(glm::vec3 const& t);
  void SetGlobalRotate(glm::quat const& r);
  void SetGlobalScale(glm::vec3 const& s);
  // v turned by the global rotation (no scale, no translation), and by its inverse.
  glm::vec3 transformDirection(glm::vec3 const& v);
  glm::vec3 inverseTransformDirection(glm::vec3 const& v);

 private:
  void ComposeLocal();
  void ComposeGlobal();
};

// FNV-1a: bone names are short, and every by-name call and child link of a frame hashes one.
struct NodeNameHash {
  size_t operator()(std::string const& name) const noexcept {
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : name) h = (h ^ c) * 1099511628211ull;
    return size_t(h);
  }
};

// Bones by name, each with its hash stored so probes compare hashes before names. Trees keep
// theirs at a maximum load factor of kNodeMapLoadFactor.
using NodeMap = tsl::robin_map<std::string, std::shared_ptr<Node>, NodeNameHash, std::equal_to<std::string>,
                               std::allocator<std::pair<std::string, std::shared_ptr<Node>>>, true>;
inline constexpr float kNodeMapLoadFactor = 0.5f;

// The node of that name, or null.
inline Node* FindNode(NodeMap const& map, std::string const& name) {
  const auto it = map.find(name);
  return it == map.end() ? nullptr : it->second.get();
}

}  // namespace animator

// The bones of a name list that its caller hands in afresh on every call, as a tree's exports by
// name are given theirs: found by name once per tree state and kept for as long as the calls bring
// the same names, whether in the same list or in another one.
//
// Telling that the names stayed costs one comparison of the list's storage with a copy of its
// bytes taken when the names were last read. A name whose text lies inside its own string object
// (a short name) is then unchanged, as those bytes hold all of it; a name kept outside (a long
// one) is compared as text. The bytes a string leaves unused may differ while the names do not:
// the names are then compared as text and the copy taken again, so the answer never rests on them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "animator/animation/bone_binding.h"

namespace animator {

class NamedBoneBinding {
 public:
  // Position i holds the tree's bone named at position i of the list, or null where the tree
  // lacks the name. Valid until the tree changes or the next call.
  std::span<Node* const> Resolve(NodeTrees& tree, std::vector<std::string> const& names);

  // Whether the list is the one last imaged, of the same length, on the tree as it was: the bones
  // then stay if the list's storage still equals image() and SameOutside holds, which an export
  // may check while it writes the bones' records, and call Resolve only where they differ.
  bool Imaged(NodeTrees const& tree, std::vector<std::string> const& names) const;
  std::span<Node* const> bones() const { return bones_.bones(); }
  unsigned char const* image() const { return image_.data(); }
  // Whether the names held outside their strings are unchanged.
  bool SameOutside(std::vector<std::string> const& names) const;

 private:
  bool SameNames(std::vector<std::string> const& names);
  void TakeImage(std::vector<std::string> const& names);

  BoneBinding bones_;
  std::vector<std::string> names_;
  // The bytes of the list's storage at imageOf_, and the positions of the names held outside it.
  std::vector<unsigned char> image_;
  std::string const* imageOf_ = nullptr;
  std::vector<uint32_t> outside_;
};

}  // namespace animator

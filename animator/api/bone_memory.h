// A bone memory: a fixed, ordered list of bone names and one float buffer holding a fixed number
// of floats per bone, bone after bone in list order; the exchange area through which bone
// transforms leave a tree in bulk. The floats-per-bone count is not kept: each copy knows its own.
//
// Views (a host's float address, a script's typed array) point into the buffer's storage. A copy
// of another width gives the buffer new storage; a view that holds ShareStorage() keeps the old
// storage alive, zeroed and no longer read by anyone, so it never dangles.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "animator/animation/bone_binding.h"
#include "animator/base/base.h"

class BoneMemory : public animator::Base {
 public:
  // Names from the bone map's index list (an unreadable map gives none).
  BoneMemory(const char* boneMap, int floatsPerBone);
  // The first `count` names of the array, copied; the caller guarantees they exist.
  BoneMemory(const char* const* names, int count, int floatsPerBone);

  // Keeps the buffer's current storage alive for as long as the owner is held.
  std::shared_ptr<const void> ShareStorage();
  // `size` zeros in new storage when the buffer's length differs; otherwise nothing changes.
  void Reshape(size_t size);
  // The tree's bones in list order (null where the tree lacks the name), looked up by name only
  // when the memory meets another tree or the tree changed.
  std::span<animator::Node* const> Bones(animator::NodeTrees& tree) { return binding_.Resolve(tree, boneNames); }

  std::vector<std::string> boneNames;
  std::vector<float> data;

 private:
  struct Storage {
    std::vector<float> floats;  // filled only once the buffer has moved on
  };
  std::shared_ptr<Storage> shared_;
  animator::BoneBinding binding_;
};

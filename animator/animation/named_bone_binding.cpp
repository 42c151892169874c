/*
 * Tells whether an incoming name list still says what the last one said, so that kept bones can be
 * reused. SameNames tries the byte copy first and falls back to comparing text; on a real change
 * Resolve stores the names, takes a new image and resets the binding. The stored names, image,
 * address and outside positions describe one list and must be renewed together.
 */
#include "animator/animation/named_bone_binding.h"

#include <cstring>

namespace animator {
namespace {

// Whether the whole text of the string lies within the string object itself.
bool HeldInside(std::string const& name) {
  // Compared as integers, because ordering pointers into unrelated objects has no specified
  // result.
  const auto object = reinterpret_cast<uintptr_t>(&name);
  const auto text = reinterpret_cast<uintptr_t>(name.data());
  return text >= object && text + name.size() <= object + sizeof(std::string);
}

}  // namespace

std::span<Node* const> NamedBoneBinding::Resolve(NodeTrees& tree, std::vector<std::string> const& names) {
  if (!SameNames(names)) {
    names_ = names;
    TakeImage(names);
    // BoneBinding compares only the list's address and length, so names edited in place would
    // otherwise keep their old bones.
    bones_.Reset();
  }
  return bones_.Resolve(tree, names);
}

bool NamedBoneBinding::Imaged(NodeTrees const& tree, std::vector<std::string> const& names) const {
  return !names.empty() && names.size() == names_.size() && names.data() == imageOf_ && bones_.Current(tree, names);
}

bool NamedBoneBinding::SameOutside(std::vector<std::string> const& names) const {
  // The list must be as long as the stored one, since the positions are used unchecked.
  for (const uint32_t i : outside_)
    if (names[i] != names_[i]) return false;
  return true;
}

bool NamedBoneBinding::SameNames(std::vector<std::string> const& names) {
  if (names.size() != names_.size()) return false;
  if (names.empty()) return true;
  if (names.data() == imageOf_ && std::memcmp(static_cast<void const*>(names.data()), image_.data(), image_.size()) == 0)
    return SameOutside(names);
  if (names != names_) return false;
  TakeImage(names);
  return true;
}

void NamedBoneBinding::TakeImage(std::vector<std::string> const& names) {
  imageOf_ = names.data();
  image_.resize(names.size() * sizeof(std::string));
  if (!names.empty()) std::memcpy(image_.data(), static_cast<void const*>(names.data()), image_.size());
  outside_.clear();
  for (size_t i = 0; i < names.size(); ++i)
    if (!HeldInside(names[i])) outside_.push_back(static_cast<uint32_t>(i));
}

}  // namespace animator

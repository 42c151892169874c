/*
 * Builds the list of bone names with a zeroed float buffer sized to it, and replaces the buffer
 * when another length is needed. ShareStorage and Reshape work together through shared_, which
 * stays empty of floats until Reshape parks the old buffer there.
 */
#include "animator/api/bone_memory.h"

#include <algorithm>

#include "animator/base/bone_map.h"

namespace {

// A negative width counts as 0 and gives an empty buffer; 10 bones of 16 floats give 160.
size_t Floats(size_t bones, int floatsPerBone) { return bones * size_t(std::max(floatsPerBone, 0)); }

}  // namespace

// data is sized from boneNames, which works because the class declares boneNames first and members
// are initialised in declaration order.
BoneMemory::BoneMemory(const char* boneMap, int floatsPerBone)
    : boneNames(animator::makeIndexNameMap(boneMap)), data(Floats(boneNames.size(), floatsPerBone), 0.0f) {}

BoneMemory::BoneMemory(const char* const* names, int count, int floatsPerBone)
    : boneNames(names, names + std::max(count, 0)), data(Floats(boneNames.size(), floatsPerBone), 0.0f) {}

std::shared_ptr<const void> BoneMemory::ShareStorage() {
  if (!shared_) shared_ = std::make_shared<Storage>();
  return shared_;
}

void BoneMemory::Reshape(size_t size) {
  if (data.size() == size) return;
  std::vector<float> fresh(size, 0.0f);
  fresh.swap(data);
  // A count above 1 means someone besides this object holds the owner; otherwise the old buffer is
  // simply freed on return.
  if (shared_ && shared_.use_count() > 1) {
    // A view still points at the old storage: it stays, zeroed, with the view's owner.
    std::fill(fresh.begin(), fresh.end(), 0.0f);
    // Moving a vector hands over its heap block, so addresses taken earlier remain valid.
    shared_->floats = std::move(fresh);
  }
  // The next ShareStorage call then makes a new owner, tied to the new buffer.
  shared_.reset();
}

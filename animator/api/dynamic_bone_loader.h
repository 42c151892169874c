// Dynamic-bone controllers from their JSON description, in the normal layout (top-level
// "UpdateRate", colliders listed apart and referred to by bone name and index) or the compatible
// one (colliders inside their chain). The controller is built privately and handed out only when
// the whole text was read; the caller registers it.
#pragma once

#include <memory>
#include <string>

namespace animator {

class DynamicBoneColliderBase;
class DynamicBoneController;
class NodeTrees;

// A collider of kind 0 sphere, 1 capsule, 2 plane on that bone; null for any other kind.
std::shared_ptr<DynamicBoneColliderBase> MakeDynamicBoneCollider(int type, std::string const& bone, int index);

// The controller over the tree that the description builds, its particles built; null when the
// text is null, does not parse, is not an object or breaks the format (logged as the loading
// function, except the silent refusals of a missing or non-array top-level list).
std::shared_ptr<DynamicBoneController> LoadDynamicBoneController(std::shared_ptr<NodeTrees> const& tree,
                                                                 const char* text);

}  // namespace animator

// Dynamic-bone resets and refreshes of one instance, under the matrix its root bone follows, and
// the mesh object whose dynamic bones a single-bundle switch names.
#pragma once

namespace Controller {

class Instance;
class MeshComponentObject;

// The first of the instance's mesh objects built from that bundle handle, or null.
const MeshComponentObject* MeshObjectOfBundle(const Instance& instance, int bundle);

// The model matrix while the instance hands it to the root bone, else the instance's root
// matrix; now false only marks the animator for its next dynamic-bone update. Nothing without
// an animator.
void ResetInstanceDynamicBones(Instance& instance, bool now);
void RefreshInstanceDynamicBones(Instance& instance, bool now);

}  // namespace Controller

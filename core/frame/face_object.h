// Face objects: one plain script object per tracked face that the frame drivers hand to the
// face stages (AR meshes, face warp, the items' Render). Both builders run on the render
// thread under the global mutex and write into the context's script heap.
#pragma once

#include <vector>

#include "script/duk_value.h"

// Appends one face object per face of the AI wrapper's current face result and rewrites
// face_indices as 0 .. n-1. width and height are not read: the objects carry the context's
// image size. Always true.
bool SetFaceParamsFromFaceProcessor(int frame_id, int width, int height, std::vector<DukValue>& faces,
                                    std::vector<int>& face_indices);

// The host's face pose for an avatar-information frame, as input conversion copied it. A null
// pointer reads as zeros (the rotation as the identity quaternion).
struct AvatarFaceInput {
  const float* translation = nullptr;  // 3 floats
  const float* rotation = nullptr;     // 4 floats, x y z w
  const float* expression = nullptr;   // 46 floats
  const float* pupil_pos = nullptr;    // 2 floats
};

// Appends the one face object of an avatar-information frame; "w" and "h" are width and height.
void SetFaceParamsFromAvatarInfo(const AvatarFaceInput& info, int frame_id, int width, int height,
                                 std::vector<DukValue>& faces);

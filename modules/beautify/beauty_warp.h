// The feature warps of eyes, mouth and brows that a beauty controller drives. A controller owns
// one; it is made empty, with no GL objects.
#pragma once

class BeautyWarp {
 public:
  // Loads the warp shaders, the displacement templates and "face_warp.json" of the current item.
  // The warp resources are not read yet, so this loads nothing. Returns 0.
  int LoadResource();
};

// Settings of the host's that a controller key can change: the input camera orientation (the
// context's buffer matrix, the texture matrix the frames derive from it, and the AI wrapper's
// result transform). The host's value is kept aside when a key writes it, renewed by what the host
// set between two key writes, and put back when the controller or its item goes unless the host has
// set its own since the last.
#pragma once

#include <optional>

#include "core/frame/mat_state.h"

namespace Controller {

class HostSettingsAside {
 public:
  // Before a key writes the input camera orientation.
  void KeepInputOrientation();
  // After it wrote it: what it wrote, to tell a later host setting from the key's own.
  void NoteInputOrientationWritten();
  // Puts back what was kept, with one line naming why; forgets it either way.
  void Restore(const char* why);

 private:
  struct Orientation {
    mat_s buffer, texture;
    bool flip_x = false, flip_y = false;
    int rotation = 0;
  };
  static Orientation Current();
  // Whether the host changed the buffer matrix or the result transform, or the texture matrix,
  // since the key wrote them.
  static bool HostSetResult(const Orientation& now, const Orientation& written);
  static bool HostSetTexture(const Orientation& now, const Orientation& written);

  std::optional<Orientation> host_, written_;
};

}  // namespace Controller

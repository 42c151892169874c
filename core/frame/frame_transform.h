// The three orientation states of a frame (input texture, input buffer, output) and how they
// are kept in step.
#pragma once

#include <optional>

#include "core/frame/mat_state.h"

// Hands t to the AI wrapper, which maps its results back through it; 0 means none.
void SetResultTransform(TRANSFORM_MATRIX t);

// Before each input, by its format: a state the library copied from the other (below) follows it,
// its transform and off when that goes off, until a setter sets it; then the format's side copies
// one into the other while that is off. Buffer side (the buffers, the avatar information, no
// image): an enabled buffer matrix gives a disabled texture matrix its transform. Texture side
// (the textures): the reverse, and the AI wrapper learns it. So every later setting of the host's
// gives what it gives from a fresh start.
void SyncInputMatrices(int in_format);

// The input states as the frame's input leaves them, made before the frame reads any of them (its
// working size first, which the buffer matrix turns): without Keep, as for a refused frame, they
// are put back as they were.
class FrameInputMatrices {
 public:
  explicit FrameInputMatrices(int in_format);
  ~FrameInputMatrices();
  FrameInputMatrices(const FrameInputMatrices&) = delete;
  FrameInputMatrices& operator=(const FrameInputMatrices&) = delete;
  void Keep() { before_.reset(); }

 private:
  struct Before {
    mat_s texture, buffer;
  };
  std::optional<Before> before_;  // only when the synchronisation changes something
};

// Stands in for a disabled output matrix on CPU read-backs: transform 0 as an input transform
// (a vertical flip), enabled exactly when the texture matrix is.
const mat_s& DefaultOutputOrientation();

// The three orientation states of a frame (input texture, input buffer, output) and how they
// are kept in step.
#pragma once

#include "core/frame/mat_state.h"

// Hands t to the AI wrapper, which maps its results back through it; 0 means none.
void SetResultTransform(TRANSFORM_MATRIX t);

// Buffer side: an enabled buffer matrix with a disabled texture matrix gives the texture
// matrix the buffer's transform. Texture side: the reverse, and the AI wrapper learns it.
void SyncTextureMatrixFromBuffer();
void SyncBufferMatrixFromTexture();

// Stands in for a disabled output matrix on CPU read-backs: transform 0 as an input transform
// (a vertical flip), enabled exactly when the texture matrix is.
const mat_s& DefaultOutputOrientation();

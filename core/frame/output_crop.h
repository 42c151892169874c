// The working size every frame renders at, and the crop pass that zooms a rectangle of the
// rendered frame up to the whole frame.
#pragma once

#include <array>

// The output resolution when both its parts are positive, else the current output image size.
std::array<int, 2> OutputFrameSize();

// A frame of width x height as it is worked: exchanged when the buffer matrix turns it a quarter.
// The item and full paths deliver the frame at this size (before the output matrix turns it), so
// that a frame worked upright at height x width is not squeezed back into width x height.
std::array<int, 2> TurnedFrameSize(int width, int height);

// Output image size and working size for a frame of width x height: the output resolution when
// both its parts are positive, else the frame size, exchanged for an odd buffer-matrix turn.
void UpdateWorkingSize(int width, int height);
// The working size UpdateWorkingSize would set for that frame, nothing changed.
std::array<int, 2> WorkingSizeFor(int width, int height);

// The crop size for rectangle (x0, y0, x1, y1) on a W x H frame, kept within max_size on both
// axes; false when the rectangle is empty or leaves the frame.
bool CropTargetSize(const int* rect, int W, int H, int max_size, int& tw, int& th);

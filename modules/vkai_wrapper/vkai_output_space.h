// AI results in output space: positions and masks are mapped with the input buffer
// orientation while it is enabled, and copied unchanged otherwise.
#pragma once

#include <vector>

#include <vivazur.h>

#include "modules/vkai_wrapper/vkai_frame_context.h"

namespace kelo::ai {

// count floats of x, y pairs on the grid of a width x height image (mirrors about its edges, as
// the frame's own texture turns); invert_flip_y uses 1 - flip y.
void MapPoints(const VkAIBufferMatrix& m, const float* in, int count, int width, int height, bool invert_flip_y,
               float* out);
// A width x height mask, flipped with 1 - flip y and turned by the rotation mode.
void MapMask(const VkAIBufferMatrix& m, const float* in, int width, int height, std::vector<float>& out);
// Both corners mapped, then reordered so that x0 <= x1 and y0 <= y1.
void MapRect(const VkAIBufferMatrix& m, const float* in, int width, int height, float* out);

}  // namespace kelo::ai

// The library's results mapped by the wrapper's frame context. Each fills out and returns its
// data, or null (out unchanged) when the library has no such value.
const float* VKAI_HumanProcessorGetResultRectWarp(std::vector<float>& out, const VKAI_HumanProcessorResult* r,
                                                  int index);
const float* VKAI_HumanProcessorGetResultJoint2dsWarp(std::vector<float>& out, const VKAI_HumanProcessorResult* r,
                                                      int index, int* count, bool flipY);
const float* VKAI_HumanProcessorGetResultPofJoint2dsWarp(std::vector<float>& out,
                                                         const VKAI_HumanProcessorResult* r, int index, int* count,
                                                         bool flipY);
const float* VKAI_HumanProcessorGetResultHumanMaskWarp(std::vector<float>& out, const VKAI_HumanProcessorResult* r,
                                                       int index, int* width, int* height);
// The box of hand `hand` (0 or 1) of a human.
const float* VKAI_HumanProcessorGetResultHandRectWarp(std::vector<float>& out, const VKAI_HumanProcessorResult* r,
                                                      int index, int hand);
const float* VKAI_FaceProcessorGetResultHairMaskWarp(std::vector<float>& out, const VKAI_FaceProcessorResult* r,
                                                     int index, int* width, int* height);
const float* VKAI_FaceProcessorGetResultHeadMaskWarp(std::vector<float>& out, const VKAI_FaceProcessorResult* r,
                                                     int index, int* width, int* height);
const float* VKAI_FaceProcessorGetResultLandmarksExtraWarp(std::vector<float>& out,
                                                           const VKAI_FaceProcessorResult* r, int index, int* count,
                                                           bool invert_flip_y = true);
const float* VKAI_BackgroundSegmenterGetResultMaskWarp(std::vector<float>& out, VKAI_BackgroundSegmenter* s,
                                                       int* width, int* height);

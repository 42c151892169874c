/*
 * Maps AI results from the input buffer's orientation to output space. Each exported getter
 * fetches a raw value from the library and passes it to Points, Rect or Mask, which take the
 * orientation and size from the wrapper's current frame context and call the matching Map
 * function. The mapped copy lands in the caller's vector, and the returned pointer refers to that
 * vector's storage, so it holds only until the vector changes. The frame context must therefore be
 * filled before any getter is called.
 */
#include "modules/vkai_wrapper/vkai_output_space.h"

#include <algorithm>

#include "modules/vkai_wrapper/vkai_wrapper.h"
#include "utils/hmath.h"

namespace kelo::ai {

void MapPoints(const VkAIBufferMatrix& m, const float* in, int count, int width, int height, bool invert_flip_y,
               float* out) {
  if (!m.enabled) {
    // In-place calls are allowed, and then there is nothing to copy.
    if (in != out) std::copy(in, in + count, out);
    return;
  }
  // Any nonzero flip counts as 1, so the inverted form is exactly 0 or 1: a flip_y of 2 gives 1,
  // inverted 0.
  const int flip_y = invert_flip_y ? 1 - (m.flip_y != 0) : (m.flip_y != 0);
  HMath::PointsTransformOnGrid(in, count, width, height, m.flip_x != 0, flip_y, m.rotation_mode, out);
}

void MapMask(const VkAIBufferMatrix& m, const float* in, int width, int height, std::vector<float>& out) {
  const size_t n = size_t(width) * size_t(height);
  out.resize(n);
  if (!m.enabled) {
    std::copy(in, in + n, out.begin());
    return;
  }
  // Modes outside 1 to 3 are treated as no rotation.
  const int rotation = m.rotation_mode >= 1 && m.rotation_mode <= 3 ? m.rotation_mode : 0;
  HMath::KELO_MaskTransform(in, width, height, m.flip_x != 0, 1 - (m.flip_y != 0), rotation, out.data());
}

void MapRect(const VkAIBufferMatrix& m, const float* in, int width, int height, float* out) {
  // The 4 counts floats, not points: two corners of x and y. A flip or turn can exchange them, so
  // corners mapped to x = 90 and x = 70 are stored as 70 and 90.
  MapPoints(m, in, 4, width, height, false, out);
  if (out[0] > out[2]) std::swap(out[0], out[2]);
  if (out[1] > out[3]) std::swap(out[1], out[3]);
}

}  // namespace kelo::ai

namespace {

const VkAIFrameContext& Frame() { return VkAIWrapper::Instance().FrameContext(); }

const float* Points(std::vector<float>& out, const float* in, int n, bool invert_flip_y) {
  // Returns before out is touched, so a missing value leaves the caller's last data in place.
  if (!in || n <= 0) return nullptr;
  const VkAIFrameContext& f = Frame();
  out.assign(in, in + n);  // an odd last float has no partner and stays as it is
  // Only whole pairs are mapped: of 5 floats the first 4 go through, and the fifth keeps the value
  // assigned above.
  kelo::ai::MapPoints(f.buf_mat, in, n & ~1, f.input_width, f.input_height, invert_flip_y, out.data());
  return out.data();
}

const float* Rect(std::vector<float>& out, const float* in) {
  if (!in) return nullptr;
  const VkAIFrameContext& f = Frame();
  out.resize(4);
  kelo::ai::MapRect(f.buf_mat, in, f.input_width, f.input_height, out.data());
  return out.data();
}

const float* Mask(std::vector<float>& out, const float* in, int* width, int* height) {
  // The getters pass the same width and height pointers to the library call, which has run by the
  // time they are read here. Null pointers or an empty size give null, with out unchanged.
  if (!in || !width || !height || *width <= 0 || *height <= 0) return nullptr;
  kelo::ai::MapMask(Frame().buf_mat, in, *width, *height, out);
  return out.data();
}

}  // namespace

const float* VKAI_HumanProcessorGetResultRectWarp(std::vector<float>& out, const VKAI_HumanProcessorResult* r,
                                                  int index) {
  return Rect(out, VKAI_HumanProcessorGetRectFromResult(r, index));
}

const float* VKAI_HumanProcessorGetResultJoint2dsWarp(std::vector<float>& out, const VKAI_HumanProcessorResult* r,
                                                      int index, int* count, bool flipY) {
  int n = 0;
  const float* in = VKAI_HumanProcessorGetJoint2dsFromResult(r, index, &n);
  const float* p = Points(out, in, n, flipY);
  // Zero whenever null is returned, so a caller may loop over the count without testing the
  // pointer.
  if (count) *count = p ? n : 0;
  return p;
}

const float* VKAI_HumanProcessorGetResultPofJoint2dsWarp(std::vector<float>& out,
                                                         const VKAI_HumanProcessorResult* r, int index, int* count,
                                                         bool flipY) {
  int n = 0;
  const float* in = VKAI_HumanProcessorGetPofJoint2dsFromResult(r, index, &n);
  const float* p = Points(out, in, n, flipY);
  if (count) *count = p ? n : 0;
  return p;
}

const float* VKAI_HumanProcessorGetResultHumanMaskWarp(std::vector<float>& out, const VKAI_HumanProcessorResult* r,
                                                       int index, int* width, int* height) {
  return Mask(out, VKAI_HumanProcessorGetHumanMaskFromResult(r, index, width, height), width, height);
}

const float* VKAI_HumanProcessorGetResultHandRectWarp(std::vector<float>& out, const VKAI_HumanProcessorResult* r,
                                                      int index, int hand) {
  int n = 0;
  const float* rects = VKAI_HumanProcessorGetHandRectsFromResult(r, index, &n);
  // The library gives four floats for each hand in one array, so hand 1 needs n of at least 8 and
  // its box starts at float 4. An index past the hands found gives null.
  if (!rects || hand < 0 || n < 4 * (hand + 1)) return nullptr;
  return Rect(out, rects + 4 * hand);
}

const float* VKAI_FaceProcessorGetResultHairMaskWarp(std::vector<float>& out, const VKAI_FaceProcessorResult* r,
                                                     int index, int* width, int* height) {
  return Mask(out, VKAI_FaceProcessorGetHairMaskFromResult(r, index, width, height), width, height);
}

const float* VKAI_FaceProcessorGetResultHeadMaskWarp(std::vector<float>& out, const VKAI_FaceProcessorResult* r,
                                                     int index, int* width, int* height) {
  return Mask(out, VKAI_FaceProcessorGetHeadMaskFromResult(r, index, width, height), width, height);
}

const float* VKAI_FaceProcessorGetResultLandmarksExtraWarp(std::vector<float>& out,
                                                           const VKAI_FaceProcessorResult* r, int index, int* count,
                                                           bool invert_flip_y) {
  int n = 0;
  const float* in = VKAI_FaceProcessorGetLandmarksExtraFromResult(r, index, &n);
  // Unlike the joint getters, this one drops an odd last float from the count too: 5 becomes 4,
  // and 1 becomes 0, which gives null.
  const float* p = Points(out, in, n & ~1, invert_flip_y);
  if (count) *count = p ? (n & ~1) : 0;
  return p;
}

const float* VKAI_BackgroundSegmenterGetResultMaskWarp(std::vector<float>& out, VKAI_BackgroundSegmenter* s,
                                                       int* width, int* height) {
  return Mask(out, VKAI_BackgroundSegmenterGetResultMask(s, width, height), width, height);
}

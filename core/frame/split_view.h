// Split view: the avatar frame of the bundle path and a second host image composed side by side
// or stacked into one output, each picture turned, fitted or filled into its rectangle.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/vec4.hpp>

#include "core/api/kelo_render_api.h"

class GLRenderTarget;

namespace kelo {

// x, y, width, height in pixels of the split-view target from its first row and column (GL's
// viewport origin), which a buffer output delivers as its top row and left column.
using SubRect = std::array<int, 4>;

// The record as one call reads it: the rotation as 0 to 3 quarter turns, the ratio and the crop
// position clamped to [0, 1], and the two rectangles.
struct SplitViewLayout {
  VKSplitViewInfo info{};
  int rotation = 0;
  SubRect avatar{};
  SubRect image{};
};

// False (logged) for a record the output cannot hold: a side of 0 or less, or a margin below 0 or
// wider than the length it divides.
bool MakeSplitViewLayout(const VKSplitViewInfo& info, SplitViewLayout& layout);

// How DrawSubRect_Impl maps the quad coordinate into the texture (st * zw + xy): the whole picture
// with black bars (fit) or a window of the rectangle's shape at the crop position (fill). Odd,
// non-negative rotation modes see the rectangle turned. Zero for sides of 0 or less.
glm::vec4 SubRectRatio(int rect_width, int rect_height, int texture_width, int texture_height, int rotation_mode,
                       float crop_position, int fit_mode);

// The 4x4 turn about z by a quarter turns, for the sampling of both pictures.
std::vector<float> SplitViewRotation(int quarter_turns);

// One split-view call after its bundle frame: the host's framebuffer and viewport as they were at
// entry, put back (and registered as the current target) when it ends, also on a throw.
class SplitViewFrame {
 public:
  SplitViewFrame();
  ~SplitViewFrame();
  SplitViewFrame(const SplitViewFrame&) = delete;
  SplitViewFrame& operator=(const SplitViewFrame&) = delete;

  // "g_rtt_context6_with_depth" at the working size, bound with its viewport: where the bundle
  // frame draws the avatar. False (logged) without a working size or when it cannot be made.
  bool BindAvatarTarget();
  // After the bundle frame: the second image converted, both pictures drawn into
  // "g_rtt_context_split_view", that target delivered in the call's output format. Its texture;
  // 0 (logged, nothing delivered) when the second image cannot be converted (the call refuses one
  // it cannot read before the frame).
  int Compose(const SplitViewLayout& layout, int out_format, void* out_ptr, int width, int height);

 private:
  int host_fbo_ = 0;
  std::array<int, 4> host_viewport_{};
};

}  // namespace kelo

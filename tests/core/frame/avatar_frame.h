// Frames of the avatar of avatar_packages.h: the controller item renders the scene from its
// non-face pass; what the drivers should draw, and how their frames compare with it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/api/kelo_frame_api.h"
#include "core/gl/gl_api.h"
#include "core/kelo_context.h"
#include "support/gl_test.h"
#include "support/item_frame_harness.h"
#include "support/item_packages.h"
#include "tests/core/frame/avatar_packages.h"
#include "tests/core/frame/render_bundles.h"

namespace kelo::test {

// The controller item that renders the scene from its non-face pass, over the flat shaders.
inline PackageEntries AvatarControllerPackage() { return AvatarControllerPackage(kRenderingController); }

// Where a pixel of a w x h frame lies against the avatar: its centre's distance from the
// avatar's outline in pixels, negative inside (the square's, or the diamond's when turned).
inline float AvatarDistance(int w, int h, int x, int y, bool turned = false) {
  const float dx = std::fabs(float(x) + 0.5f - float(w) / 2.0f), dy = std::fabs(float(y) + 0.5f - float(h) / 2.0f);
  const float r = AvatarHalfSidePixels(h);
  return turned ? (dx + dy - r) / std::sqrt(2.0f) : std::max(dx, dy) - r;
}

// The frame the driver should give: the background with the square in the avatar's colour.
inline std::vector<uint8_t> WithAvatar(std::vector<uint8_t> background, int w, int h) {
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (AvatarDistance(w, h, x, y) < 0.0f)
        std::copy(kAvatarColour.begin(), kAvatarColour.end(), background.begin() + (ptrdiff_t(y) * w + x) * 4);
  return background;
}

// A frame of the turned avatar over a background, pixel by pixel: more than a pixel inside the
// outline the avatar's colour, more than a pixel outside the background; on the outline either
// of them, or (multisampled) a blend strictly between the two. Columns before from_x are left out.
struct OutlineCount {
  int wrong = 0, blended = 0;
};
inline OutlineCount TurnedAvatarOver(const std::vector<uint8_t>& frame, const std::vector<uint8_t>& background, int w,
                                     int h, int from_x = 0) {
  constexpr int kTolerance = 2;
  OutlineCount n;
  for (int y = 0; y < h; ++y)
    for (int x = from_x; x < w; ++x) {
      const size_t i = (size_t(y) * w + size_t(x)) * 4;
      const Rgba p{frame[i], frame[i + 1], frame[i + 2], frame[i + 3]};
      const Rgba b{background[i], background[i + 1], background[i + 2], background[i + 3]};
      const bool avatar = ColorNear(p, kAvatarColour, kTolerance), plain = ColorNear(p, b, kTolerance);
      const float d = AvatarDistance(w, h, x, y, true);
      if (d < -1.0f) {
        n.wrong += avatar ? 0 : 1;
      } else if (d > 1.0f) {
        n.wrong += plain ? 0 : 1;
      } else if (!avatar && !plain) {
        bool between = true;
        for (size_t c = 0; c < 4; ++c)
          between = between && int(p[c]) >= std::min(b[c], kAvatarColour[c]) - kTolerance &&
                    int(p[c]) <= std::max(b[c], kAvatarColour[c]) + kTolerance;
        (between ? n.blended : n.wrong)++;
      }
    }
  return n;
}

// An item whose pass draws the inverted camera image over the left half of the frame.
inline std::string LeftHalfInverter() {
  return "({ opts: {}, RenderNonFace: function(frame) {\n"
         "  Vantelisk.RenderScreenQuad(\"vec4 shader_main(){ if (st.x >= 0.5) discard;"
         " vec4 c = texture2D(tex_in, st); return vec4(1.0 - c.rgb, 1.0); }\",\n"
         "    {tex_in: Vantelisk.m_texid_raw_input}, this.opts);\n} })";
}

// Frames of the turned avatar over the camera image with LeftHalfInverter's pass drawn after it,
// single sampled and with 4 samples: the left half is the inverted camera image, the right half
// the avatar over the camera, whose outline only multisampling blends; the multisampled frames
// went through "g_rtt_ms".
inline void ExpectMultisamplingSmoothsTheAvatar(const std::function<std::vector<uint8_t>()>& frame,
                                                const std::vector<uint8_t>& input, int w, int h) {
  const std::vector<uint8_t> inverted = Inverted(input);
  for (int samples : {0, 4}) {
    SCOPED_TRACE(samples);
    EXPECT_EQ(vkSetMultiSamples(samples), samples);
    const std::vector<uint8_t> out = frame();
    int wrong = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w / 2; ++x) {
        const size_t i = (size_t(y) * w + size_t(x)) * 4;
        if (!ColorNear({out[i], out[i + 1], out[i + 2], out[i + 3]},
                       {inverted[i], inverted[i + 1], inverted[i + 2], inverted[i + 3]}, 1))
          ++wrong;
      }
    EXPECT_EQ(wrong, 0) << "pixels of the left half";
    const OutlineCount outline = TurnedAvatarOver(out, input, w, h, w / 2);
    EXPECT_EQ(outline.wrong, 0);
    if (samples > 1)
      EXPECT_GT(outline.blended, 0);
    else
      EXPECT_EQ(outline.blended, 0);
  }
  EXPECT_NE(g_context.QueryRtt("g_rtt_ms"), nullptr);
  EXPECT_EQ(g_context.m_multisamples_used, 4);
}

// A host's framebuffer as an avatar host makes it: colour over a texture, with a depth-stencil
// buffer, which the scene render needs to lay the camera image only where the avatar did not draw.
class HostTargetWithDepth {
 public:
  HostTargetWithDepth(int w, int h) : colour(w, h) {
    glGenRenderbuffers(1, &depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, colour.fbo());
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
  }
  ~HostTargetWithDepth() { glDeleteRenderbuffers(1, &depth_); }
  HostTargetWithDepth(const HostTargetWithDepth&) = delete;
  HostTargetWithDepth& operator=(const HostTargetWithDepth&) = delete;
  TestFramebuffer colour;

 private:
  GLuint depth_ = 0;
};

// The avatar controller and its body, bound to the controller's default scene.
struct AvatarBundles : ControllerBundles {
  // The controller item; 0 when either item was not made or not bound.
  static int MakeAvatar(bool turned = false) {
    const int controller = CreateItem(AvatarControllerPackage());
    if (controller <= 0 || !Scene()) return 0;
    const int body = CreateItem(AvatarBodyPackage(turned));
    if (body <= 0 || Bind(Scene()->handle, body) != 1) return 0;
    return controller;
  }
};

}  // namespace kelo::test

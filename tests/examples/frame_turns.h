// Pictures as the library's frame target holds them under each input buffer transform: row 0
// read back first, turned against the untransformed frame.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "core/api/frame_formats.h"
#include "core/api/kelo_render_api.h"
#include "core/gl/gl_api.h"

namespace kelo::test {

struct Image {
  int w = 0, h = 0;
  std::vector<uint8_t> px;
  const uint8_t* At(int x, int y) const { return &px[(size_t(y) * size_t(w) + size_t(x)) * 4]; }
};

// A rectangle in pixels of a frame, [x0, x1) x [y0, y1).
struct Box {
  float x0, y0, x1, y1;
  bool Holds(int x, int y) const { return x + 0.5f >= x0 && x + 0.5f < x1 && y + 0.5f >= y0 && y + 0.5f < y1; }
};

// An orientation of a frame: mirrors of its own axes, then an exchange of x and y.
struct Turn {
  bool mirror_x, mirror_y, swap;
};

inline Image Turned(const Image& s, Turn t) {
  Image o{t.swap ? s.h : s.w, t.swap ? s.w : s.h, std::vector<uint8_t>(s.px.size())};
  for (int y = 0; y < s.h; ++y)
    for (int x = 0; x < s.w; ++x) {
      const int mx = t.mirror_x ? s.w - 1 - x : x, my = t.mirror_y ? s.h - 1 - y : y;
      std::copy_n(s.At(x, y), 4, &o.px[(size_t(t.swap ? mx : my) * size_t(o.w) + size_t(t.swap ? my : mx)) * 4]);
    }
  return o;
}

inline Box Turned(const Box& b, int w, int h, Turn t) {
  float x0 = t.mirror_x ? float(w) - b.x1 : b.x0, x1 = t.mirror_x ? float(w) - b.x0 : b.x1;
  float y0 = t.mirror_y ? float(h) - b.y1 : b.y0, y1 = t.mirror_y ? float(h) - b.y0 : b.y1;
  return t.swap ? Box{y0, x0, y1, x1} : Box{x0, y0, x1, y1};
}

// The frame target under each buffer transform against the untransformed one, as the texture
// matrix turns the input (read back row 0 first; transform 0 carries the vertical flip of
// a camera buffer into a GL texture, transform 4 none).
constexpr Turn kFrameTurns[8] = {{false, true, false}, {false, false, true}, {true, false, false},
                                 {true, true, true},   {false, false, false}, {true, true, false},
                                 {true, false, true},  {false, true, true}};

// One frame of the item over the RGBA picture in, handed out as the frame target's texture and
// read back: a w x h frame turned a quarter comes out h x w.
inline Image RenderedFrame(const Image& in, int item, bool quarter_turned, int frame_id, int* result = nullptr) {
  uint32_t texture = 0;
  std::vector<uint8_t> buffer = in.px;
  const int r = vkRenderItemsEx2(FRAME_FORMAT_TEXTURE, &texture, FRAME_FORMAT_RGBA_BUFFER, buffer.data(), in.w, in.h,
                                 frame_id, &item, 1, 0x1F0, nullptr);
  if (result) *result = r;
  Image out{quarter_turned ? in.h : in.w, quarter_turned ? in.w : in.h, {}};
  out.px.resize(size_t(out.w) * size_t(out.h) * 4);
  GLuint fbo = 0;
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, out.w, out.h, GL_RGBA, GL_UNSIGNED_BYTE, out.px.data());
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &fbo);
  return out;
}

}  // namespace kelo::test

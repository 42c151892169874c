// Where the trial draws, and the state it draws with: a small framebuffer of the images the host's
// draw has at each point (by default an eight-bit colour texture alone, as the library's targets
// are), each image made as the host's was (a renderbuffer of its format, or a level of a 2D
// texture or of a cube map's face from the same pixels), one image at the depth and stencil
// points where the host's is one, with its samples; each framebuffer made on first use and kept,
// and the host's blend, masks and tests, so the driver builds here what it builds for the host's
// draw.
#pragma once

#include <array>
#include <map>

#include "core/gl/shader_trial_protocol.h"
#include "trial_gl.h"

namespace trial {

class TrialTargets {
 public:
  explicit TrialTargets(const GL& gl) : gl_(gl) {}

  // Binds the framebuffer for `state` and sets its tests; Reset puts the context's defaults back.
  void Use(const kelo::trial::DrawState& state);
  void Reset();

 private:
  // A framebuffer's images, word for word.
  using Layout = std::array<uint32_t, sizeof(kelo::trial::TargetState) / sizeof(uint32_t)>;
  static Layout LayoutOf(const kelo::trial::TargetState& target);
  // What is attached at a point, for a second point to hold it too.
  struct Attached {
    GLuint renderbuffer = 0, texture = 0;
  };
  GLuint FramebufferOf(const kelo::trial::TargetState& target);
  Attached Attach(GLenum point, const kelo::trial::AttachedImage& image, GLsizei samples);
  void AttachAgain(GLenum point, const Attached& attached, const kelo::trial::AttachedImage& image);
  GLuint Renderbuffer(GLenum format, GLsizei samples);
  GLuint Texture(const kelo::trial::AttachedImage& image);
  void SetTests(const kelo::trial::DrawState& state);

  const GL& gl_;
  std::map<Layout, GLuint> framebuffers_;
};

}  // namespace trial

// Where the trial draws, and the state it draws with: a small framebuffer of the colour formats (one
// a draw buffer: a texture made as the host's was, or a renderbuffer), depth and stencil formats and
// samples the host's draw has (by default colour alone, of eight bits a channel, as the library's
// targets are), each made on first use and kept,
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
  // The colour formats with their pixel formats and types, depth, stencil, samples.
  static constexpr size_t kDepth = 3 * kelo::trial::kMaxDrawBuffers;
  using Formats = std::array<uint32_t, kDepth + 3>;
  static Formats FormatsOf(const kelo::trial::DrawState& state);
  GLuint FramebufferOf(const Formats& formats);
  GLuint Renderbuffer(GLenum format, GLsizei samples);
  GLuint Texture(GLenum internal, GLenum format, GLenum type);
  void SetTests(const kelo::trial::DrawState& state);

  const GL& gl_;
  std::map<Formats, GLuint> framebuffers_;
};

}  // namespace trial

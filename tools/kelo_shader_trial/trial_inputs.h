// What a program reads while the trial draws it: a texture of each sampler's and image's declared
// type on a unit of its own (the driver builds a program's texture reads for the kind of texture
// bound, at the draw), in the format, size class, wrapping, filtering and comparison the host's
// draw has bound where the library says so, and a zeroed buffer at every uniform, storage and
// atomic counter binding.
#pragma once

#include <array>
#include <map>
#include <span>
#include <vector>

#include "core/gl/shader_trial_protocol.h"
#include "trial_gl.h"

namespace trial {

class TrialInputs {
 public:
  explicit TrialInputs(const GL& gl);
  // Binds a texture to each sampler and image the linked, current program declares, in the state
  // `states` gives for it by name.
  void BindFor(GLuint program, std::span<const kelo::trial::TextureState> states);
  // Reads each attribute the host's draw reads from a buffer from a zeroed one, in the host's
  // format and at its offset, until Unbind.
  void BindAttributes(GLuint program, std::span<const kelo::trial::AttributeState> attributes);
  void UnbindAttributes();

 private:
  enum class Texel { kFloat, kInt, kUint, kDepth };
  struct Kind {
    GLenum target;
    Texel texel;
    bool image;
  };
  static bool KindOf(GLenum uniform_type, Kind& kind);
  // The texture of a kind, in the state the host gave (the trial's own where `state` is null).
  GLuint TextureOf(const Kind& kind, const kelo::trial::TextureState* state);
  bool Allocate(const Kind& kind, const kelo::trial::TextureState* state);
  void SetSampling(const Kind& kind, const kelo::trial::TextureState* state);

  const GL& gl_;
  GLuint buffer_ = 0;
  GLint units_ = 0;
  using Key = std::array<uint32_t, 12>;
  std::map<Key, GLuint> textures_;
  std::vector<GLuint> enabled_;
};

}  // namespace trial

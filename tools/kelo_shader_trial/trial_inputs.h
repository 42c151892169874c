// What a program reads while the trial draws it: a texture of each sampler's and image's declared
// type on a unit of its own (the driver builds a program's texture reads for the kind of texture
// bound, at the draw), in the format, size class, levels, wrapping, filtering, comparison and
// swizzle the host's draw has bound where the library says so; each attribute at the host's
// location, from a zeroed buffer (one for each buffer the host's draw reads) in the host's format,
// stride and offset, or as a constant of its kind; and a zeroed buffer at every uniform, storage
// and atomic counter binding.
#pragma once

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
  // `states` gives for it by name, until UnbindTextures: each unit has only what the program reads
  // bound, as the host's may have (the driver builds a draw's reads for what each unit has bound).
  void BindFor(GLuint program, std::span<const kelo::trial::TextureState> states);
  void UnbindTextures();
  // Before the link: each named attribute at the host's location.
  void BindLocations(GLuint program, std::span<const kelo::trial::AttributeState> attributes);
  // Reads each attribute as the host's draw does, until UnbindAttributes.
  void BindAttributes(std::span<const kelo::trial::AttributeState> attributes);
  void UnbindAttributes();
  // Points array 0 of the vertex array bound at another place of a zeroed buffer and draws a point
  // with the program in use: a change of the vertex array, as the driver counts them.
  void ChangeArray(int change);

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

  GLuint ZeroBuffer();
  GLuint BufferOf(uint32_t index);

  const GL& gl_;
  GLuint buffer_ = 0;
  GLint units_ = 0;
  using Key = std::vector<uint32_t>;
  std::map<Key, GLuint> textures_;
  std::vector<GLuint> attribute_buffers_;
  std::vector<GLuint> used_;  // locations set for a draw
  std::vector<std::pair<GLint, GLenum>> bound_;  // units and targets bound for a draw
};

}  // namespace trial

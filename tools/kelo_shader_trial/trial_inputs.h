// What a program reads while the trial draws it: a texture of each sampler's and image's declared
// type on a unit of its own (the driver builds a program's texture reads for the kind of texture
// bound, at the draw), and a zeroed buffer at every uniform, storage and atomic counter binding.
#pragma once

#include <map>
#include <tuple>

#include "trial_gl.h"

namespace trial {

class TrialInputs {
 public:
  explicit TrialInputs(const GL& gl);
  // Binds a texture to each sampler and image the linked, current program declares.
  void BindFor(GLuint program);

 private:
  enum class Texel { kFloat, kInt, kUint, kDepth };
  struct Kind {
    GLenum target;
    Texel texel;
    bool image;
  };
  static bool KindOf(GLenum uniform_type, Kind& kind);
  GLuint TextureOf(const Kind& kind);
  void Allocate(const Kind& kind);

  const GL& gl_;
  GLuint buffer_ = 0;
  GLint units_ = 0;
  std::map<std::tuple<GLenum, Texel, bool>, GLuint> textures_;
};

}  // namespace trial

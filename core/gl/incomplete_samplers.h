// What a draw of an item's program binds in place of each texture its samplers read that the
// driver would sample as incomplete (core/gl/gl_texture_completeness.h): the library's stand-in of
// that sampler's kind (core/gl/gl_stand_in_textures.h), with no sampler object over it, for that
// draw alone, so that the key reads it and the trial draws it as any other texture, and no draw
// reaches the driver with a texture it samples as its own stand-in. One line for each sampler, the
// first time. Nothing is allocated: a warm frame binds and puts back.
#pragma once

#include <cstdint>

#include "core/gl/shader_trial_state.h"

namespace kelo::trial {

class IncompleteSamplers {
 public:
  // Judges what each sampler reads now; done again only once a call may have changed it.
  void Judge(uint32_t program, const ProgramInputs& inputs);
  // Binds the stand-ins in place, until PutBack.
  void Replace();
  void PutBack();

 private:
  struct Replaced {
    uint32_t unit, target, texture, sampler, stand_in;
  };
  Replaced replaced_[kMaxTextureStates] = {};
  uint32_t count_ = 0;
  uint32_t told_ = 0;  // bit i: sampler i's line was said
  bool in_place_ = false;
};

}  // namespace kelo::trial

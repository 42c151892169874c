#include "core/gl/incomplete_samplers.h"

#include "core/gl/context_seam.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_state_calls.h"
#include "core/gl/gl_call_gate.h"
#include "core/gl/gl_stand_in_textures.h"
#include "core/gl/gl_texture_completeness.h"
#include "utils/log.h"

namespace kelo::trial {
namespace {

// The unit active while one lives is the one it was made with, after.
class KeptActiveUnit {
 public:
  KeptActiveUnit() : active_(GLInteger(GL_ACTIVE_TEXTURE)) {}
  ~KeptActiveUnit() {
    glActiveTexture(GLenum(active_));
    // The gate takes the unit as an index from 0, not as the GL enum: GL_TEXTURE3 is passed as 3.
    gl_gate::SawActiveTexture(uint32_t(active_ - GLint(GL_TEXTURE0)));
  }
  KeptActiveUnit(const KeptActiveUnit&) = delete;
  KeptActiveUnit& operator=(const KeptActiveUnit&) = delete;

 private:
  GLint active_;
};

}  // namespace

void IncompleteSamplers::Judge(uint32_t program, const ProgramInputs& inputs) {
  PutBack();
  count_ = 0;
  const gl_gate::QuietReads quiet;
  const KeptActiveUnit kept;
  for (size_t i = 0; i < inputs.samplers.size(); ++i) {
    const ProgramInputs::Sampler& s = inputs.samplers[i];
    // Only a target the context has a stand-in for is judged: only what it has is asked of it.
    const uint32_t stand_in = StandInTexture(s.target, s.reads);
    const int32_t unit = UnitOf(program, s);
    if (stand_in == 0 || unit < 0) continue;
    // The binding queries below answer for the active unit, so it is switched before they run.
    glActiveTexture(GLenum(GL_TEXTURE0 + unit));
    const uint32_t texture = uint32_t(GLInteger(TextureBindingQuery(s.target)));
    const uint32_t sampler = Samplers() ? uint32_t(GLInteger(GL_SAMPLER_BINDING)) : 0;
    const Completeness c = JudgeBoundTexture(s.target, sampler);
    if (c.complete()) continue;
    replaced_[count_++] = {uint32_t(unit), s.target, texture, sampler, stand_in};
    // The entry is already recorded here, so a sampler whose line was said before is still
    // replaced.
    if (told_ & (1u << i)) continue;
    told_ |= 1u << i;
    KLOGW(LOG_MODULE_PIPE, "{}: a draw samples '{}' on unit {}, whose texture {} (level {}, face {}): it reads as "
                           "transparent black", WorkingItemLabel(), s.name, unit, Described(c.why), c.level, c.face);
  }
}

void IncompleteSamplers::Replace() {
  if (count_ == 0 || in_place_) return;
  const gl_gate::QuietReads quiet;
  const KeptActiveUnit kept;
  for (uint32_t i = 0; i < count_; ++i) {
    const Replaced& r = replaced_[i];
    glActiveTexture(GLenum(GL_TEXTURE0 + r.unit));
    glBindTexture(r.target, r.stand_in);
    // A sampler object overrides the texture's own sampling parameters, so it comes off the unit;
    // 0 means none was bound.
    if (r.sampler != 0) glBindSampler(r.unit, 0);
  }
  in_place_ = true;
}

void IncompleteSamplers::PutBack() {
  if (!in_place_) return;
  const gl_gate::QuietReads quiet;
  const KeptActiveUnit kept;
  for (uint32_t i = count_; i-- > 0;) {
    const Replaced& r = replaced_[i];
    glActiveTexture(GLenum(GL_TEXTURE0 + r.unit));
    glBindTexture(r.target, r.texture);
    if (r.sampler != 0) glBindSampler(r.unit, r.sampler);
    gl_gate::SawTextureBinding(r.unit, r.target, r.texture, r.sampler);
  }
  in_place_ = false;
}

}  // namespace kelo::trial

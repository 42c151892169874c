// One build of the trial: a stage compiled alone, or a program compiled, linked and drawn once
// (dispatched, for a compute program), so that the driver does here all it does for the host's
// first draw with the program.
#pragma once

#include <string>
#include <vector>

#include "core/gl/shader_trial_protocol.h"
#include "trial_gl.h"
#include "trial_inputs.h"
#include "trial_targets.h"

namespace trial {

struct Stage {
  GLenum type = 0;
  std::string text;
};

struct BuildResult {
  kelo::trial::Outcome outcome = kelo::trial::Outcome::kBuilt;
  std::string log;
};

class TrialBuilder {
 public:
  explicit TrialBuilder(const GL& gl) : gl_(gl), inputs_(gl), targets_(gl) {}

  BuildResult Compile(const Stage& stage);
  // Builds and draws a program of nothing, in a dialect the context takes.
  void Warm(const kelo::trial::ContextKind& kind);
  // Drawn with what `state` and `textures` say the host's draw has bound.
  BuildResult Program(const std::vector<Stage>& stages, const kelo::trial::DrawState& state,
                      std::span<const kelo::trial::TextureState> textures,
                      std::span<const kelo::trial::AttributeState> attributes);

 private:
  GLuint CompiledShader(const Stage& stage, BuildResult& result);
  void Draw(GLuint program, const std::vector<Stage>& stages, const kelo::trial::DrawState& state,
            std::span<const kelo::trial::TextureState> textures,
            std::span<const kelo::trial::AttributeState> attributes);
  void DrawArrays(GLuint vertex_array, GLenum mode, std::span<const kelo::trial::AttributeState> attributes);
  // The vertex array the draws keep changing, as the host's keep changing theirs.
  GLuint ChangedVertexArray();

  const GL& gl_;
  TrialInputs inputs_;
  TrialTargets targets_;
  GLuint vertex_array_ = 0;
};

}  // namespace trial

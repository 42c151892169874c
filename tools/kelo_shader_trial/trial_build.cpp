#include "trial_build.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace trial {
namespace {

using kelo::trial::Outcome;

// Vertices enough for one primitive of every input a geometry stage may ask for.
constexpr GLsizei kVertices = 6;
constexpr GLint kPatchVertices = 3;
// The changes and draws after which the driver takes a vertex array for one that keeps changing,
// and reads each of its arrays apart (it reads the arrays of one buffer together only in a vertex
// array that changes seldom): four times as many as it waits for.
constexpr int kChanges = 32;

// Whether two of the arrays read from buffers read from the same one, which the driver reads
// together or apart as the vertex array holding them changes seldom or often.
bool SharesBuffer(std::span<const kelo::trial::AttributeState> attributes) {
  for (size_t i = 0; i < attributes.size(); ++i)
    for (size_t j = 0; j < i; ++j)
      if (attributes[i].from_buffer && attributes[j].from_buffer && attributes[i].buffer == attributes[j].buffer)
        return true;
  return false;
}

std::string Log(GLuint object, PFNGLGETSHADERIVPROC getiv, PFNGLGETSHADERINFOLOGPROC getlog) {
  GLint length = 0;
  getiv(object, GL_INFO_LOG_LENGTH, &length);
  length = std::clamp<GLint>(length, 0, GLint(kelo::trial::kMaxLogBytes));
  std::string text(size_t(length), '\0');
  if (length > 0) getlog(object, length, nullptr, text.data());
  text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
  return text;
}

bool Has(const std::vector<Stage>& stages, GLenum type) {
  return std::any_of(stages.begin(), stages.end(), [type](const Stage& s) { return s.type == type; });
}

}  // namespace

GLuint TrialBuilder::CompiledShader(const Stage& stage, BuildResult& result) {
  const GLuint shader = gl_.CreateShader(stage.type);
  if (shader == 0) {
    result = {Outcome::kNotCompiled, "the context has no stage of this type"};
    while (gl_.GetError() != GL_NO_ERROR) {
    }
    return 0;
  }
  const GLchar* text = stage.text.data();
  const GLint length = GLint(stage.text.size());
  gl_.ShaderSource(shader, 1, &text, &length);
  gl_.CompileShader(shader);
  GLint status = 0;
  gl_.GetShaderiv(shader, GL_COMPILE_STATUS, &status);
  if (status) return shader;
  result = {Outcome::kNotCompiled, Log(shader, gl_.GetShaderiv, gl_.GetShaderInfoLog)};
  gl_.DeleteShader(shader);
  return 0;
}

void TrialBuilder::Warm(const kelo::trial::ContextKind& kind) {
  using kelo::trial::Api;
  using kelo::trial::Profile;
  const bool es = kind.api == Api::kEs, core = kind.profile == Profile::kCore;
  const std::string version = es ? "#version 100\nprecision mediump float;\n" : core ? "#version 150\n" : "#version 110\n";
  const std::string out = es || !core ? "" : "out vec4 o;\n";
  const std::string colour = es || !core ? "gl_FragColor" : "o";
  const std::vector<Stage> stages = {
      {GL_VERTEX_SHADER, version + "void main() { gl_Position = vec4(0.0, 0.0, 0.0, 1.0); }\n"},
      {GL_FRAGMENT_SHADER, version + out + "void main() { " + colour + " = vec4(1.0); }\n"}};
  Program(stages, kelo::trial::DrawState::Defaults(), {}, {});
}

BuildResult TrialBuilder::Compile(const Stage& stage) {
  BuildResult result;
  if (const GLuint shader = CompiledShader(stage, result)) gl_.DeleteShader(shader);
  return result;
}

BuildResult TrialBuilder::Program(const std::vector<Stage>& stages, const kelo::trial::DrawState& state,
                                  std::span<const kelo::trial::TextureState> textures,
                                  std::span<const kelo::trial::AttributeState> attributes) {
  BuildResult result;
  const GLuint program = gl_.CreateProgram();
  for (const Stage& stage : stages) {
    const GLuint shader = CompiledShader(stage, result);
    if (shader == 0) {
      gl_.DeleteProgram(program);
      return result;
    }
    gl_.AttachShader(program, shader);
    gl_.DeleteShader(shader);  // goes with the program
  }
  // At the locations the host's program has them.
  inputs_.BindLocations(program, attributes);
  gl_.LinkProgram(program);
  GLint linked = 0;
  gl_.GetProgramiv(program, GL_LINK_STATUS, &linked);
  if (!linked) {
    result = {Outcome::kNotLinked, Log(program, gl_.GetProgramiv, gl_.GetProgramInfoLog)};
    gl_.DeleteProgram(program);
    return result;
  }
  Draw(program, stages, state, textures, attributes);
  gl_.DeleteProgram(program);
  return result;
}

void TrialBuilder::Draw(GLuint program, const std::vector<Stage>& stages, const kelo::trial::DrawState& state,
                        std::span<const kelo::trial::TextureState> textures,
                        std::span<const kelo::trial::AttributeState> attributes) {
  gl_.UseProgram(program);
  inputs_.BindFor(program, textures);
  targets_.Use(state);
  if (Has(stages, GL_COMPUTE_SHADER)) {
    if (gl_.DispatchCompute) gl_.DispatchCompute(1, 1, 1);
  } else {
    GLenum mode = GL_TRIANGLES;
    if (Has(stages, GL_TESS_CONTROL_SHADER) || Has(stages, GL_TESS_EVALUATION_SHADER)) {
      mode = GL_PATCHES;
      if (gl_.PatchParameteri) gl_.PatchParameteri(GL_PATCH_VERTICES, kPatchVertices);
    } else if (Has(stages, GL_GEOMETRY_SHADER)) {
      GLint input = GL_TRIANGLES;
      gl_.GetProgramiv(program, GL_GEOMETRY_INPUT_TYPE, &input);
      mode = GLenum(input);
    }
    // The host's vertex array may change often (an item's, set each frame) or seldom (one set up
    // once): where that matters, in both.
    DrawArrays(ChangedVertexArray(), mode, attributes);
    if (SharesBuffer(attributes) && gl_.GenVertexArrays && gl_.DeleteVertexArrays) {
      GLuint seldom = 0;
      gl_.GenVertexArrays(1, &seldom);
      DrawArrays(seldom, mode, attributes);
      gl_.BindVertexArray(ChangedVertexArray());
      gl_.DeleteVertexArrays(1, &seldom);
    }
  }
  // The draw's work is done, not only queued, when the answer goes.
  gl_.Finish();
  inputs_.UnbindTextures();
  targets_.Reset();
  gl_.UseProgram(0);
  while (gl_.GetError() != GL_NO_ERROR) {
  }
}

// A core profile draws only with a vertex array bound; attributes the host's draw does not name take
// their constant values.
void TrialBuilder::DrawArrays(GLuint vertex_array, GLenum mode, std::span<const kelo::trial::AttributeState> attributes) {
  if (gl_.BindVertexArray) gl_.BindVertexArray(vertex_array);
  inputs_.BindAttributes(attributes);
  gl_.DrawArrays(mode, 0, kVertices);
  inputs_.UnbindAttributes();
}

GLuint TrialBuilder::ChangedVertexArray() {
  if (vertex_array_ != 0 || !gl_.GenVertexArrays || !gl_.BindVertexArray) return vertex_array_;
  gl_.GenVertexArrays(1, &vertex_array_);
  gl_.BindVertexArray(vertex_array_);
  // Changed and drawn with as often as the driver waits for, and more.
  for (int change = 0; change < kChanges; ++change) inputs_.ChangeArray(change);
  return vertex_array_;
}

}  // namespace trial

/*
 * Runs glslang's preprocessor over one shader text and gives back either the expanded text or a
 * one-line error. PreprocessShaderText puts the inputs and the result in one Job and passes its
 * address through RunOnGlslangStack to Run, which fills in the result. What glslang throws is
 * turned into an error string there, with ok false.
 */
#include "core/gl/shader_text_preprocess.h"

#include <glslang/Public/ShaderLang.h>

#include "core/gl/glslang_run.h"

namespace kelo {
namespace {

// Errors it can go on from leave the rest read; warnings are no errors.
constexpr EShMessages kMessages = EShMessages(EShMsgSuppressWarnings | EShMsgRelaxedErrors);
// The first version whose texts are of a profile: the core one, as the library's are.
constexpr int kFirstProfileVersion = 150;

struct Job {
  std::string_view text;
  int version;
  std::string_view preamble;
  ShaderPreprocessing result;
};

// "ERROR: 0:2: 'x' : why" as "line 2: 'x' : why".
std::string FirstError(const char* log) {
  const std::string_view all = log ? log : "";
  constexpr std::string_view kError = "ERROR: ";
  const size_t at = all.find(kError);
  if (at == std::string_view::npos) return "its text does not preprocess";
  std::string_view line = all.substr(at + kError.size());
  line = line.substr(0, line.find('\n'));
  while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
  constexpr std::string_view kFirstString = "0:";
  if (line.substr(0, kFirstString.size()) == kFirstString)
    return "line " + std::string(line.substr(kFirstString.size()));
  return std::string(line);
}

void* Run(void* data) {
  Job& job = *static_cast<Job*>(data);
  try {
    if (!GlslangStarted()) {
      job.result.error = "glslang cannot be started";
      return nullptr;
    }
    glslang::TShader shader(EShLangFragment);
    const char* text = job.text.data();
    const int length = int(job.text.size());
    shader.setStringsWithLengths(&text, &length, 1);
    // A view need not end in a zero, so it is copied; the shader keeps only the pointer, so the
    // copy must live until preprocess returns.
    const std::string preamble(job.preamble);
    if (!preamble.empty()) shader.setPreamble(preamble.c_str());
    glslang::TShader::ForbidIncluder includer;
    // Version 150 gets the core profile, 140 none.
    const EProfile profile = job.version >= kFirstProfileVersion ? ECoreProfile : ENoProfile;
    // The true makes this version and profile override a #version in the text.
    job.result.ok = shader.preprocess(&GlslangResources(), job.version, profile, true, false, kMessages,
                                      &job.result.text, includer);
    if (!job.result.ok) job.result.error = FirstError(shader.getInfoLog());
  } catch (...) {
    // The whole result is replaced, so no partly written text is left beside the error.
    job.result = ShaderPreprocessing{false, {}, "glslang failed"};
  }
  return nullptr;
}

}  // namespace

ShaderPreprocessing PreprocessShaderText(std::string_view joined, int version, std::string_view preamble) {
  Job job{joined, version, preamble, {}};
  if (!RunOnGlslangStack(Run, &job)) return ShaderPreprocessing{false, {}, "no thread for glslang"};
  return std::move(job.result);
}

}  // namespace kelo

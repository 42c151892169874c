// What the library and its shader trial process (tools/kelo_shader_trial/) say to each other over
// the one socket that is the process's standard input and output. Both ends come from one build:
// a message is a header of 32-bit words in the machine's own order, then its bytes. Anything else
// on the socket ends the trial process, and the library then takes it as ended.
#pragma once

#include <cstdint>

namespace kelo::trial {

// The executable's file name, beside the library's own file.
inline constexpr char kExecutableName[] = "kelo-shader-trial";

inline constexpr uint32_t kMagic = 0x6b747231;  // "ktr1"

// The context the trial process makes, given as its arguments:
//   kelo-shader-trial <api> <major> <minor> <profile> <parent pid>
// each a decimal number: the host's context kind (read at vkSetup) and the library's process,
// whose death ends the trial process.
enum class Api : uint32_t { kDesktop = 1, kEs = 2 };
enum class Profile : uint32_t { kNone = 0, kCore = 1, kCompatibility = 2 };

struct Header {
  uint32_t magic = kMagic;
  uint32_t code = 0;    // Ready, Mode or Outcome
  uint32_t count = 0;   // stages of a request
  uint32_t length = 0;  // bytes after the header (and after the stage headers of a request)
};

// The first message of the trial process: kReady with its driver's identity, its GL_VENDOR,
// GL_RENDERER and GL_VERSION each ended by '\n'; or kFailed with why.
enum class Ready : uint32_t { kReady = 1, kFailed = 2 };

// A request: the header, `count` StageHeaders, then the stages' texts one after another.
// kCompile compiles the one stage alone; kProgram compiles every stage, links them and draws (or
// dispatches) once with a texture of each sampler's declared type bound.
enum class Mode : uint32_t { kCompile = 1, kProgram = 2 };
struct StageHeader {
  uint32_t type = 0;  // GL_VERTEX_SHADER, GL_FRAGMENT_SHADER, ...
  uint32_t length = 0;
};
inline constexpr uint32_t kMaxStages = 6;
// Above any text the shader check lets through (utils/count_limits.h).
inline constexpr uint32_t kMaxStageBytes = 1u << 20;

// The answer: how the build ended, with the driver's log (at most kMaxLogBytes) as its bytes. Any
// of these ended within the bounds: a text the driver does not compile goes on to the host's
// driver, which gives its own log.
enum class Outcome : uint32_t { kBuilt = 1, kNotCompiled = 2, kNotLinked = 3 };
inline constexpr uint32_t kMaxLogBytes = 4096;

}  // namespace kelo::trial

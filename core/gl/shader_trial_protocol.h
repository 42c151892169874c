// What the library and its shader trial process (tools/kelo_shader_trial/) say to each other over
// the one socket that is the process's standard input and output. Both ends come from one build:
// a message is a header of 32-bit words in the machine's own order, then its bytes. Anything else
// on the socket ends the trial process, and the library then takes it as ended.
#pragma once

#include <cstddef>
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

// A context's kind, as the arguments above give it.
struct ContextKind {
  Api api = Api::kDesktop;
  int major = 0;
  int minor = 0;
  Profile profile = Profile::kNone;

  bool operator==(const ContextKind&) const = default;
};

struct Header {
  uint32_t magic = kMagic;
  uint32_t code = 0;    // Ready, Mode or Outcome
  uint32_t count = 0;   // stages of a request
  uint32_t length = 0;  // bytes after the header (and after the stage headers of a request)
};

// The first message of the trial process: kReady with its driver's identity, its GL_VENDOR,
// GL_RENDERER and GL_VERSION each ended by '\n'; or kFailed with why.
enum class Ready : uint32_t { kReady = 1, kFailed = 2 };

// A request: the header, `count` StageHeaders, the stages' texts one after another, then the
// DrawState, its TextureStates and its AttributeStates. kCompile compiles the one stage alone; kProgram compiles every
// stage, links them and draws (or dispatches) once with a texture of each sampler's and image's
// declared type bound.
enum class Mode : uint32_t { kCompile = 1, kProgram = 2 };
struct StageHeader {
  uint32_t type = 0;  // GL_VERTEX_SHADER, GL_FRAGMENT_SHADER, ...
  uint32_t length = 0;
};
inline constexpr uint32_t kMaxStages = 6;
// Above any text the shader check lets through (utils/count_limits.h).
inline constexpr uint32_t kMaxStageBytes = 1u << 20;

// What the host's draw will have bound, where the library knows it: the driver builds a program's
// texture reads, and its colour, depth and blend work, for what is bound at the draw, so the trial
// binds the same kinds and builds what the host's driver builds (which then finds it in the shader
// cache the two share). A zero is "the trial's own": an eight-bit colour target alone, no blending,
// no depth or stencil test, and for a sampler no state given.
struct TextureState {
  static constexpr size_t kNameBytes = 64;
  char name[kNameBytes] = {};  // the sampler uniform's, NUL-ended
  uint32_t internal_format = 0;
  uint32_t power_of_two = 0;  // bit 0: its width is a power of two, 1: its height, 2: its depth
  uint32_t wrap_s = 0, wrap_t = 0, wrap_r = 0;
  uint32_t min_filter = 0, mag_filter = 0;
  uint32_t compare_mode = 0, compare_func = 0;
};
// A vertex attribute the host's draw reads from a buffer, at the location of its place in the list:
// the driver builds the vertex stage's fetches for the format and offset each has.
struct AttributeState {
  static constexpr size_t kNameBytes = 64;
  char name[kNameBytes] = {};  // NUL-ended
  uint32_t components = 0, type = 0, normalized = 0;
  uint32_t offset = 0;  // into its buffer
};
struct DrawState {
  uint32_t colour_format = 0;
  uint32_t depth_format = 0;
  uint32_t samples = 0;
  uint32_t blend = 0, blend_src_rgb = 0, blend_dst_rgb = 0, blend_src_alpha = 0, blend_dst_alpha = 0;
  uint32_t blend_equation_rgb = 0, blend_equation_alpha = 0;
  uint32_t depth_test = 0, depth_func = 0, depth_mask = 0, stencil_test = 0;
  uint32_t textures = 0;    // TextureStates that follow
  uint32_t attributes = 0;  // AttributeStates after them
};
inline constexpr uint32_t kMaxTextureStates = 32;
inline constexpr uint32_t kMaxAttributeStates = 16;
// The offsets an attribute may have: the trial's buffer holds what a draw reads from each.
inline constexpr uint32_t kMaxAttributeOffset = 32u << 10;

// The answers: kReceived once the request is read whole, as its build begins (a process that ends
// before it says so ended before the build); then how the build ended, with the driver's log (at
// most kMaxLogBytes) as its bytes. Any of these ended within the bounds: a text the driver does not
// compile goes on to the host's driver, which gives its own log.
enum class Outcome : uint32_t { kBuilt = 1, kNotCompiled = 2, kNotLinked = 3, kReceived = 4 };
inline constexpr uint32_t kMaxLogBytes = 4096;

}  // namespace kelo::trial

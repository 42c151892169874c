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
//   kelo-shader-trial <api> <major> <minor> <profile>
// each a decimal number: the host's context kind (read at vkSetup). The process the library starts
// forks the trial process and ends at once, so the trial is no child of the host's; it ends when
// the host's end of its socket closes.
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
  uint32_t count = 0;   // stages of a request; the trial process's id in kReady
  uint32_t length = 0;  // bytes after the header (and after the stage headers of a request)
};

// The first message of the trial process: kReady with its id (as `count`) and its driver's
// identity, its GL_VENDOR, GL_RENDERER and GL_VERSION each ended by '\n'; or kFailed with why.
enum class Ready : uint32_t { kReady = 1, kFailed = 2 };

// A request: the header, `count` StageHeaders, the stages' texts one after another, then the
// DrawState, its TextureStates and its AttributeStates. kCompile compiles the one stage alone;
// kProgram compiles every stage, links them (each attribute at its location) and draws (or
// dispatches) once in the DrawState, with a texture of each sampler's and image's declared type
// bound.
enum class Mode : uint32_t { kCompile = 1, kProgram = 2 };
struct StageHeader {
  uint32_t type = 0;  // GL_VERTEX_SHADER, GL_FRAGMENT_SHADER, ...
  uint32_t length = 0;
};
inline constexpr uint32_t kMaxStages = 6;
// Above any text the shader check lets through (utils/count_limits.h).
inline constexpr uint32_t kMaxStageBytes = 1u << 20;

// The state of a draw that selects which build of a program the driver makes for it, as the host's
// context has it at that draw: the images at the framebuffer's points, the blend, masks and tests,
// each sampler's texture and each attribute's source and format. The trial draws once in that
// state, so it builds what the host's driver builds for that draw. `Defaults()` is the trial's own: an eight-bit colour
// target alone and GL's initial state.
inline constexpr uint32_t kMaxDrawBuffers = 8;

struct StencilFace {
  uint32_t func = 0, value_mask = 0, write_mask = 0, fail = 0, depth_fail = 0, pass = 0;
};

// The image at one point of the framebuffer, as it was made and attached: a renderbuffer of a
// format, or a level of a 2D texture or of a cube map's face, made from the pixel format and type
// of a row of the library's table of formats (core/gl/gl_format_table.h; 0 for a format the table
// does not have, which the trial makes by its storage).
struct AttachedImage {
  uint32_t internal = 0;  // 0: nothing there
  uint32_t format = 0, type = 0;
  uint32_t image = 0;  // GL_RENDERBUFFER, GL_TEXTURE_2D or a cube map's face
  uint32_t level = 0;
};

// The framebuffer a draw writes: the image each draw buffer writes (nothing where it writes none),
// those at the depth and stencil points, whether the stencil point's is the depth point's own
// image, and the samples.
struct TargetState {
  AttachedImage colours[kMaxDrawBuffers];
  AttachedImage depth, stencil;
  uint32_t stencil_is_depth = 0;
  uint32_t samples = 0;
};

struct DrawState {
  TargetState target;
  // Bit i: draw buffer i blends; bits 4i to 4i+3: its colour mask (red first).
  uint32_t blend_enables = 0, colour_masks = 0;
  // Zero where no draw buffer blends.
  uint32_t blend_src_rgb = 0, blend_dst_rgb = 0, blend_src_alpha = 0, blend_dst_alpha = 0;
  uint32_t blend_equation_rgb = 0, blend_equation_alpha = 0;
  uint32_t dither = 0;
  uint32_t logic_op = 0;  // while enabled, else 0
  // Zero where the test is off or the framebuffer has nothing it tests.
  uint32_t depth_func = 0, depth_mask = 0;
  uint32_t stencil_test = 0;
  StencilFace stencil[2];  // front, back
  uint32_t alpha_to_coverage = 0, alpha_to_one = 0, sample_coverage = 0, multisample = 0;
  uint32_t depth_clamp = 0, clip_distances = 0, framebuffer_srgb = 0, seamless_cube = 0;
  // Compatibility contexts: the alpha test's function while enabled, else 0; flat shading.
  uint32_t alpha_test_func = 0, flat_shading = 0;
  // Whether filled polygons, and those drawn as lines and as points, are offset; while any is, the
  // factor's and the units' bits (the driver's triangle set-up is built for them), else 0.
  uint32_t polygon_offset_fill = 0, polygon_offset_line = 0, polygon_offset_point = 0;
  uint32_t polygon_offset_factor = 0, polygon_offset_units = 0;
  uint32_t textures = 0;    // TextureStates that follow
  uint32_t attributes = 0;  // AttributeStates after them

  static DrawState Defaults();
};

// The texture a sampler of the program reads, as the driver builds the read for it: its target,
// format, whether each side is a power of two, and how it is sampled (the sampler object's state
// where one is bound). It is complete: the library binds a texture of its own for the draw in place
// of one the driver would sample as incomplete.
struct TextureState {
  static constexpr size_t kNameBytes = 64;
  char name[kNameBytes] = {};  // the sampler uniform's (an array's element by its index), NUL-ended
  uint32_t target = 0;         // 0: the context has no such target, and nothing is bound
  // As it was made, and the pixel format and type it was made from (0 for a compressed format, and
  // for one the library's table of formats does not have).
  uint32_t internal_format = 0, pixel_format = 0, pixel_type = 0;
  uint32_t power_of_two = 0;  // bit 0: its width is a power of two, 1: its height, 2: its depth
  uint32_t levels = 0;        // defined in a row from its base, to its maximum level
  uint32_t wrap_s = 0, wrap_t = 0, wrap_r = 0;
  uint32_t min_filter = 0, mag_filter = 0;
  uint32_t compare_mode = 0, compare_func = 0;
  uint32_t swizzle[4] = {};  // always given
  // The bits of each float; bit i of `floats` says which differ from GL's initial value (-1000,
  // 1000, 0 and 1), in this order.
  uint32_t min_lod = 0, max_lod = 0, lod_bias = 0, anisotropy = 0;
  uint32_t floats = 0;
  uint32_t srgb_decode = 0, depth_stencil_mode = 0;
};
inline constexpr uint32_t kMaxTextureStates = 32;

// An attribute the program reads, at the location the host's program has it, or an array the
// vertex array has enabled at a location the program does not read (which the driver reads the
// arrays of one buffer together with): from a buffer (its format, stride, divisor, and its offset
// from the lowest of the arrays that buffer serves, the arrays of one buffer numbered alike) or
// its constant value (of the kind it is declared).
struct AttributeState {
  static constexpr size_t kNameBytes = 64;
  char name[kNameBytes] = {};  // NUL-ended; empty for a location the program does not read by name
  uint32_t location = 0;
  uint32_t from_buffer = 0;
  uint32_t components = 0, type = 0, normalized = 0, integer = 0, divisor = 0, stride = 0;
  uint32_t offset = 0, buffer = 0;
  uint32_t constant_kind = 0;  // ConstantKind
};
enum class ConstantKind : uint32_t { kFloat = 0, kInt = 1, kUnsigned = 2, kDouble = 3 };

// GL's initial state, drawn into an eight-bit colour texture of the trial's own (GL_RGBA8 from
// GL_RGBA and GL_UNSIGNED_BYTE).
inline DrawState DrawState::Defaults() {
  constexpr uint32_t kRgba8 = 0x8058, kRgba = 0x1908, kUnsignedByte = 0x1401, kTexture2D = 0x0DE1;
  DrawState d;
  d.target.colours[0] = {kRgba8, kRgba, kUnsignedByte, kTexture2D, 0};
  d.colour_masks = 0xF;
  d.dither = 1;
  d.multisample = 1;
  return d;
}
inline constexpr uint32_t kMaxAttributeStates = 16;
// The offsets an attribute may have: the trial's buffers hold what a draw reads from each.
inline constexpr uint32_t kMaxAttributeOffset = 32u << 10;
inline constexpr uint32_t kMaxAttributeStride = 2048;

// The answers: kReceived once the request is read whole, as its build begins (a process that ends
// before it says so ended before the build); then how the build ended, with the driver's log (at
// most kMaxLogBytes) as its bytes. The first three ended within the bounds: a text the driver does
// not compile goes on to the host's driver, which gives its own log. kCrashed is the last word of a
// process whose driver faulted; one that ends with no word was ended from outside.
enum class Outcome : uint32_t { kBuilt = 1, kNotCompiled = 2, kNotLinked = 3, kReceived = 4, kCrashed = 5 };
inline constexpr uint32_t kMaxLogBytes = 4096;

}  // namespace kelo::trial

/*
 * Gives a program under trial something to read: buffers of zeros for its blocks and vertex
 * attributes, and textures without data for its samplers and images, shaped by the host's state
 * where that is given. BindLocations must come before the link, BindFor after it with the program
 * in use, BindAttributes before the draw. Textures and attribute buffers are kept for later
 * builds, while bound_ and used_ record what one build touched, so that UnbindTextures and
 * UnbindAttributes can undo it. Leftover GL errors are drained, because Allocate judges its
 * success by GetError.
 */
#include "trial_inputs.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace trial {
namespace {

// Sides of two texels stand for the host's textures whose sides are powers of two, of three for the
// others: the driver builds reads apart for the two. Without the host's state, three, as a frame's
// targets are.
constexpr GLsizei kPowerOfTwoSide = 2;
// Also the side of a host's texture that is no power of two and has a single level; see Side.
constexpr GLsizei kOtherSide = 3;
constexpr GLsizeiptr kBufferBytes = 64 * 1024;
// Limits the binding points filled for each buffer target: a context that offers 84 gets 0 to 31
// filled.
constexpr GLint kMaxBindings = 32;
// Room for a uniform's name with its closing zero; GL cuts a longer name to fit.
constexpr GLsizei kNameBytes = 256;

// The uniform types that name each texture target, by what their reads give: float, shadow,
// integer, unsigned, and the three image types (0 where GLSL has none).
struct TargetTypes {
  GLenum target;
  GLenum types[7];
};
// KindOf reads the meaning of a type from its column, so a missing type keeps its place as 0 and
// the order within a row must match kColumns.
constexpr TargetTypes kTargets[] = {
    {GL_TEXTURE_1D,
     {GL_SAMPLER_1D, GL_SAMPLER_1D_SHADOW, GL_INT_SAMPLER_1D, GL_UNSIGNED_INT_SAMPLER_1D, GL_IMAGE_1D,
      GL_INT_IMAGE_1D, GL_UNSIGNED_INT_IMAGE_1D}},
    {GL_TEXTURE_2D,
     {GL_SAMPLER_2D, GL_SAMPLER_2D_SHADOW, GL_INT_SAMPLER_2D, GL_UNSIGNED_INT_SAMPLER_2D, GL_IMAGE_2D,
      GL_INT_IMAGE_2D, GL_UNSIGNED_INT_IMAGE_2D}},
    {GL_TEXTURE_3D,
     {GL_SAMPLER_3D, 0, GL_INT_SAMPLER_3D, GL_UNSIGNED_INT_SAMPLER_3D, GL_IMAGE_3D, GL_INT_IMAGE_3D,
      GL_UNSIGNED_INT_IMAGE_3D}},
    {GL_TEXTURE_CUBE_MAP,
     {GL_SAMPLER_CUBE, GL_SAMPLER_CUBE_SHADOW, GL_INT_SAMPLER_CUBE, GL_UNSIGNED_INT_SAMPLER_CUBE, GL_IMAGE_CUBE,
      GL_INT_IMAGE_CUBE, GL_UNSIGNED_INT_IMAGE_CUBE}},
    {GL_TEXTURE_1D_ARRAY,
     {GL_SAMPLER_1D_ARRAY, GL_SAMPLER_1D_ARRAY_SHADOW, GL_INT_SAMPLER_1D_ARRAY, GL_UNSIGNED_INT_SAMPLER_1D_ARRAY,
      GL_IMAGE_1D_ARRAY, GL_INT_IMAGE_1D_ARRAY, GL_UNSIGNED_INT_IMAGE_1D_ARRAY}},
    {GL_TEXTURE_2D_ARRAY,
     {GL_SAMPLER_2D_ARRAY, GL_SAMPLER_2D_ARRAY_SHADOW, GL_INT_SAMPLER_2D_ARRAY, GL_UNSIGNED_INT_SAMPLER_2D_ARRAY,
      GL_IMAGE_2D_ARRAY, GL_INT_IMAGE_2D_ARRAY, GL_UNSIGNED_INT_IMAGE_2D_ARRAY}},
    {GL_TEXTURE_CUBE_MAP_ARRAY,
     {GL_SAMPLER_CUBE_MAP_ARRAY, GL_SAMPLER_CUBE_MAP_ARRAY_SHADOW, GL_INT_SAMPLER_CUBE_MAP_ARRAY,
      GL_UNSIGNED_INT_SAMPLER_CUBE_MAP_ARRAY, GL_IMAGE_CUBE_MAP_ARRAY, GL_INT_IMAGE_CUBE_MAP_ARRAY,
      GL_UNSIGNED_INT_IMAGE_CUBE_MAP_ARRAY}},
    {GL_TEXTURE_RECTANGLE,
     {GL_SAMPLER_2D_RECT, GL_SAMPLER_2D_RECT_SHADOW, GL_INT_SAMPLER_2D_RECT, GL_UNSIGNED_INT_SAMPLER_2D_RECT,
      GL_IMAGE_2D_RECT, GL_INT_IMAGE_2D_RECT, GL_UNSIGNED_INT_IMAGE_2D_RECT}},
    {GL_TEXTURE_BUFFER,
     {GL_SAMPLER_BUFFER, 0, GL_INT_SAMPLER_BUFFER, GL_UNSIGNED_INT_SAMPLER_BUFFER, GL_IMAGE_BUFFER,
      GL_INT_IMAGE_BUFFER, GL_UNSIGNED_INT_IMAGE_BUFFER}},
    {GL_TEXTURE_2D_MULTISAMPLE,
     {GL_SAMPLER_2D_MULTISAMPLE, 0, GL_INT_SAMPLER_2D_MULTISAMPLE, GL_UNSIGNED_INT_SAMPLER_2D_MULTISAMPLE,
      GL_IMAGE_2D_MULTISAMPLE, GL_INT_IMAGE_2D_MULTISAMPLE, GL_UNSIGNED_INT_IMAGE_2D_MULTISAMPLE}},
    {GL_TEXTURE_2D_MULTISAMPLE_ARRAY,
     {GL_SAMPLER_2D_MULTISAMPLE_ARRAY, 0, GL_INT_SAMPLER_2D_MULTISAMPLE_ARRAY,
      GL_UNSIGNED_INT_SAMPLER_2D_MULTISAMPLE_ARRAY, GL_IMAGE_2D_MULTISAMPLE_ARRAY,
      GL_INT_IMAGE_2D_MULTISAMPLE_ARRAY, GL_UNSIGNED_INT_IMAGE_2D_MULTISAMPLE_ARRAY}},
};

// A texel format for each kind of read: a sampler's, then an image's (which names its format).
struct Format {
  GLenum internal, format, type;
};
// Both tables are indexed by the number of a Texel, so their rows must stay in that enum's order.
Format FormatOf(int texel, bool image) {
  static constexpr Format kSampled[] = {{GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE},
                                        {GL_RGBA8I, GL_RGBA_INTEGER, GL_BYTE},
                                        {GL_RGBA8UI, GL_RGBA_INTEGER, GL_UNSIGNED_BYTE},
                                        {GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT}};
  // The last row stands at the depth texel's index and repeats the float one, as KindOf gives no
  // image a depth texel.
  static constexpr Format kImage[] = {{GL_RGBA32F, GL_RGBA, GL_FLOAT},
                                      {GL_RGBA32I, GL_RGBA_INTEGER, GL_INT},
                                      {GL_RGBA32UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT},
                                      {GL_RGBA32F, GL_RGBA, GL_FLOAT}};
  return image ? kImage[texel] : kSampled[texel];
}

}  // namespace

// Binds one zero buffer to the indexed buffer points once, for all builds to come. A context
// without the buffer commands gets no buffer; BindAttributes and ChangeArray test buffer_ for 0
// and then do nothing.
TrialInputs::TrialInputs(const GL& gl) : gl_(gl) {
  gl_.GetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &units_);
  if (!gl_.GenBuffers || !gl_.BindBuffer || !gl_.BufferData) return;
  buffer_ = ZeroBuffer();
  gl_.BindBuffer(GL_ARRAY_BUFFER, 0);
  if (gl_.BindBufferBase) {
    const std::pair<GLenum, GLenum> kBindings[] = {
        {GL_UNIFORM_BUFFER, GL_MAX_UNIFORM_BUFFER_BINDINGS},
        {GL_SHADER_STORAGE_BUFFER, GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS},
        {GL_ATOMIC_COUNTER_BUFFER, GL_MAX_ATOMIC_COUNTER_BUFFER_BINDINGS}};
    for (const auto& [target, limit] : kBindings) {
      // Stays 0 when the context does not know the limit, so the loop below binds nothing for that
      // target.
      GLint bindings = 0;
      gl_.GetIntegerv(limit, &bindings);
      for (GLint i = 0; i < std::min(bindings, kMaxBindings); ++i) gl_.BindBufferBase(target, GLuint(i), buffer_);
    }
  }
  while (gl_.GetError() != GL_NO_ERROR) {
  }  // what a context lacks is simply not bound
}

// Finds the texture target, texel and image flag behind a uniform's type. GL_INT_IMAGE_2D, for
// one, stands in the GL_TEXTURE_2D row at column 5: an integer texel, and an image since the
// column is 4 or more. False means the uniform is neither sampler nor image, and kind is then left
// unset.
bool TrialInputs::KindOf(GLenum uniform_type, Kind& kind) {
  static constexpr Texel kColumns[] = {Texel::kFloat, Texel::kDepth, Texel::kInt, Texel::kUint,
                                       Texel::kFloat, Texel::kInt,   Texel::kUint};
  for (const TargetTypes& row : kTargets) {
    for (int column = 0; column < 7; ++column) {
      // The test for 0 keeps the gaps of the table from matching a type of 0.
      if (row.types[column] == 0 || row.types[column] != uniform_type) continue;
      kind = {row.target, kColumns[column], column >= 4};
      return true;
    }
  }
  return false;
}

// A side for a texture of the host's state: a power of two or not as the host's, with as many
// levels in a full chain as the host's texture has read, so that its levels are complete as the
// host's are. At most 4096 texels.
constexpr uint32_t kMaxLevels = 13;

// The bit picks the dimension: 0 for width, 1 for height, 2 for depth. With 4 levels a power of
// two gives 8 (8, 4, 2, 1) and any other 9 (9, 4, 2, 1), so both chains have the 4 levels asked
// for.
GLsizei Side(const kelo::trial::TextureState* state, uint32_t bit) {
  if (!state) return kOtherSide;
  // A count of 0 is taken as 1, and the upper bound keeps the shift below at 12 places or fewer.
  const uint32_t levels = std::clamp<uint32_t>(state->levels, 1, kMaxLevels);
  const GLsizei power = GLsizei(1) << (levels - 1);
  if (state->power_of_two & (1u << bit)) return std::max<GLsizei>(power, 1);
  // One level would give 1 + 1 = 2, which is a power of two, so that case takes the fixed side
  // instead.
  return levels == 1 ? kOtherSide : power + 1;
}

// The pixel format and type that upload nothing into a sized format, for its levels made one by one.
struct Transfer {
  GLenum internal, format, type;
};
// Searched by internal format. A format listed here can be made level by level even when the host
// sent no pixel format with it.
constexpr Transfer kTransfers[] = {
    {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE},      {GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE},
    {GL_RG8, GL_RG, GL_UNSIGNED_BYTE},          {GL_R8, GL_RED, GL_UNSIGNED_BYTE},
    {GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE}, {GL_SRGB8, GL_RGB, GL_UNSIGNED_BYTE},
    {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT},       {GL_RGB16F, GL_RGB, GL_HALF_FLOAT},
    {GL_RG16F, GL_RG, GL_HALF_FLOAT},           {GL_R16F, GL_RED, GL_HALF_FLOAT},
    {GL_RGBA32F, GL_RGBA, GL_FLOAT},            {GL_RGB32F, GL_RGB, GL_FLOAT},
    {GL_RG32F, GL_RG, GL_FLOAT},                {GL_R32F, GL_RED, GL_FLOAT},
    {GL_RGBA8UI, GL_RGBA_INTEGER, GL_UNSIGNED_BYTE}, {GL_RGBA8I, GL_RGBA_INTEGER, GL_BYTE},
    {GL_RGBA32UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT}, {GL_RGBA32I, GL_RGBA_INTEGER, GL_INT},
    {GL_R32UI, GL_RED_INTEGER, GL_UNSIGNED_INT}, {GL_R32I, GL_RED_INTEGER, GL_INT},
    {GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT}, {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT},
    {GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT}, {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8},
};

// Gives the texture bound to kind.target its storage, with no texels uploaded. False when GL
// refused it, upon which TextureOf falls back to a texture made without the host's state. The
// caller must have bound the texture first.
bool TrialInputs::Allocate(const Kind& kind, const kelo::trial::TextureState* state) {
  const GLenum target = kind.target;
  // A host's texture with no image: one made without any samples as incomplete alike.
  if (state && state->internal_format == 0) return true;
  // A cube map array counts its depth in faces and needs a multiple of six, so it gets one whole
  // cube.
  const GLsizei w = Side(state, 0), h = Side(state, 1), d = target == GL_TEXTURE_CUBE_MAP_ARRAY ? 6 : Side(state, 2);
  const GLsizei levels = state ? GLsizei(std::clamp<uint32_t>(state->levels, 1, kMaxLevels)) : 1;
  // 0 here means there is no host state at all, since a state without a format has returned above.
  const uint32_t given = state ? state->internal_format : 0;
  // A format of the library's table by the very three the host's was made with, so that the driver
  // stores it alike; any other by its transfer pair, or by storage.
  const bool by_row = state && state->pixel_format != 0;
  const Transfer* transfer = std::find_if(std::begin(kTransfers), std::end(kTransfers),
                                          [given](const Transfer& t) { return t.internal == given; });
  // Formats of no size are made as the host made them: with their own pixel format.
  constexpr GLenum kUnsized[] = {GL_RED, GL_RG, GL_RGB, GL_RGBA, 0x1906 /* alpha */, 0x1909 /* luminance */,
                                 0x190A /* luminance alpha */, 0x8049 /* intensity */};
  const bool unsized = std::find(std::begin(kUnsized), std::end(kUnsized), given) != std::end(kUnsized);
  // True when a pixel format and type are known for the upload calls; only formats for which none
  // is known go to storage.
  const bool by_levels = given == 0 || by_row || transfer != std::end(kTransfers) || unsized;
  if (!by_levels && gl_.TexStorage2D && gl_.TexStorage3D) {
    // Any other sized format by storage, which takes no pixel format.
    switch (target) {
      case GL_TEXTURE_1D:
        if (gl_.TexStorage1D) gl_.TexStorage1D(target, levels, given, w);
        break;
      case GL_TEXTURE_3D:
      case GL_TEXTURE_2D_ARRAY:
      case GL_TEXTURE_CUBE_MAP_ARRAY: gl_.TexStorage3D(target, levels, given, w, h, d); break;
      default: gl_.TexStorage2D(target, levels, given, w, h); break;
    }
    // GetError tells whether the context took the format and sizes.
    return gl_.GetError() == GL_NO_ERROR;
  }
  // The host's own three come first because they can differ from the table's: a GL_RGBA8 made with
  // GL_BGRA keeps GL_BGRA, where the table would give GL_RGBA. Without a state the kind alone
  // decides, so that an integer sampler gets an integer format, which it needs for its reads to be
  // defined.
  const Format f = by_row                              ? Format{given, state->pixel_format, state->pixel_type}
                   : transfer != std::end(kTransfers) ? Format{transfer->internal, transfer->format, transfer->type}
                   : given != 0                      ? Format{given, given, GL_UNSIGNED_BYTE}
                                                     : FormatOf(int(kind.texel), kind.image);
  // Each level halves the one before, rounded down and never below 1, as GL requires of a complete
  // chain: a width of 9 gives 9, 4, 2, 1.
  for (GLint level = 0; level < levels; ++level) {
    const GLsizei lw = std::max(w >> level, 1), lh = std::max(h >> level, 1);
    // Only a 3D texture shrinks in depth; for the arrays d counts layers, which stay the same at
    // every level.
    const GLsizei ld = target == GL_TEXTURE_3D ? std::max(d >> level, 1) : d;
    switch (target) {
      case GL_TEXTURE_1D:
        if (gl_.TexImage1D) gl_.TexImage1D(target, level, GLint(f.internal), lw, 0, f.format, f.type, nullptr);
        break;
      case GL_TEXTURE_CUBE_MAP:
        // The faces of a cube must be square, so the width serves for both sides and the height is
        // not used.
        for (GLenum face = 0; face < 6; ++face)
          gl_.TexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, level, GLint(f.internal), lw, lw, 0, f.format, f.type,
                         nullptr);
        break;
      case GL_TEXTURE_3D:
      case GL_TEXTURE_2D_ARRAY:
      case GL_TEXTURE_CUBE_MAP_ARRAY:
        if (gl_.TexImage3D) gl_.TexImage3D(target, level, GLint(f.internal), lw, lh, ld, 0, f.format, f.type, nullptr);
        break;
      case GL_TEXTURE_BUFFER:
        // A buffer texture has no levels and no storage of its own: it is a view of the shared
        // zero buffer.
        if (level == 0 && gl_.TexBuffer && buffer_) gl_.TexBuffer(target, f.internal, buffer_);
        break;
      case GL_TEXTURE_2D_MULTISAMPLE:
        // Multisample textures have one level only, here with 4 samples at fixed locations.
        if (level == 0 && gl_.TexStorage2DMultisample) gl_.TexStorage2DMultisample(target, 4, f.internal, w, h, GL_TRUE);
        break;
      case GL_TEXTURE_2D_MULTISAMPLE_ARRAY:
        if (level == 0 && gl_.TexStorage3DMultisample)
          gl_.TexStorage3DMultisample(target, 4, f.internal, w, h, d, GL_TRUE);
        break;
      default:  // 2D, 1D array, rectangle
        // The height of a 1D array is its number of layers, so it is passed unhalved.
        gl_.TexImage2D(target, level, GLint(f.internal), lw, target == GL_TEXTURE_1D_ARRAY ? h : lh, 0, f.format,
                       f.type, nullptr);
        break;
    }
  }
  // One check covers all levels: GL keeps an error until it is read.
  return gl_.GetError() == GL_NO_ERROR;
}

void TrialInputs::SetSampling(const Kind& kind, const kelo::trial::TextureState* state) {
  const GLenum target = kind.target;
  // These targets have no sampler parameters, and setting one is a GL error.
  if (target == GL_TEXTURE_BUFFER || target == GL_TEXTURE_2D_MULTISAMPLE || target == GL_TEXTURE_2D_MULTISAMPLE_ARRAY)
    return;
  // The host's where it gave them; else as the library's own textures and targets mostly are.
  // Integer textures filter only by nearest.
  const bool filtered = kind.texel == Texel::kFloat || kind.texel == Texel::kDepth;
  // An integer texture with a linear filter is incomplete.
  const GLenum own_filter = filtered ? GL_LINEAR : GL_NEAREST;
  // GL's default minifying filter expects mipmaps, so a texture with one level would be incomplete
  // if the filter were not set here.
  if (!state) {
    gl_.TexParameteri(target, GL_TEXTURE_MIN_FILTER, GLint(own_filter));
    gl_.TexParameteri(target, GL_TEXTURE_MAG_FILTER, GLint(own_filter));
    gl_.TexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl_.TexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // A kind without state has a depth texel only for a shadow sampler, whose reads are undefined
    // unless comparison is on.
    if (kind.texel == Texel::kDepth) gl_.TexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  } else {
    // A value of 0 counts as not given and leaves the new texture's default. For the compare mode
    // 0 is GL_NONE, which is the default anyway.
    const std::pair<GLenum, uint32_t> given[] = {
        {GL_TEXTURE_MIN_FILTER, state->min_filter}, {GL_TEXTURE_MAG_FILTER, state->mag_filter},
        {GL_TEXTURE_WRAP_S, state->wrap_s},         {GL_TEXTURE_WRAP_T, state->wrap_t},
        {GL_TEXTURE_WRAP_R, state->wrap_r},         {GL_TEXTURE_COMPARE_MODE, state->compare_mode},
        {GL_TEXTURE_COMPARE_FUNC, state->compare_func}, {GL_TEXTURE_SRGB_DECODE_EXT, state->srgb_decode},
        {GL_DEPTH_STENCIL_TEXTURE_MODE, state->depth_stencil_mode},
    };
    for (const auto& [name, value] : given)
      if (value != 0) gl_.TexParameteri(target, name, GLint(value));
    // GL_ZERO is a swizzle too.
    for (int c = 0; c < 4; ++c) gl_.TexParameteri(target, GLenum(GL_TEXTURE_SWIZZLE_R + c), GLint(state->swizzle[c]));
    // Floats carried as their bit patterns in 32-bit words.
    const uint32_t floats[] = {state->min_lod, state->max_lod, state->lod_bias, state->anisotropy};
    constexpr GLenum kFloatNames[] = {GL_TEXTURE_MIN_LOD, GL_TEXTURE_MAX_LOD, GL_TEXTURE_LOD_BIAS,
                                      GL_TEXTURE_MAX_ANISOTROPY};
    for (int i = 0; i < 4; ++i) {
      // 0.0 is a real value for these, so a mask tells which were given: floats = 5 (binary 0101)
      // sets the minimum LOD and the LOD bias and leaves the other two.
      if (!(state->floats & (1u << i)) || !gl_.TexParameterf) continue;
      const uint32_t bits = floats[i];
      const GLenum name = kFloatNames[i];
      float value = 0;
      // Copies the bits as they are; a cast would convert the integer's value instead.
      std::memcpy(&value, &bits, sizeof value);
      gl_.TexParameterf(target, name, value);
    }
  }
  // An error left from a parameter the context does not know would be taken by the next Allocate
  // for its own failure.
  while (gl_.GetError() != GL_NO_ERROR) {
  }
}

// Finds or makes the texture for a kind and state. Making one binds it on the active unit and then
// leaves that target at 0 there, so callers must make their textures before they bind any.
GLuint TrialInputs::TextureOf(const Kind& kind, const kelo::trial::TextureState* state) {
  Key key = {kind.target, uint32_t(kind.texel), kind.image, state != nullptr};
  if (state) {
    // The key takes the state's words after its name, so samplers that differ only by name share a
    // texture. This relies on name being the first member and on the rest being whole 32-bit words
    // without padding, whose bytes would otherwise make equal states differ.
    const auto* words = reinterpret_cast<const uint32_t*>(reinterpret_cast<const char*>(state) + sizeof state->name);
    key.insert(key.end(), words, words + (sizeof *state - sizeof state->name) / sizeof(uint32_t));
  }
  // A missing key is inserted with 0, which GL never gives as a texture's name, so 0 means not yet
  // made.
  GLuint& texture = textures_[key];
  if (texture != 0) return texture;
  gl_.GenTextures(1, &texture);
  gl_.BindTexture(kind.target, texture);
  // Without a state there is nothing to fall back on, so a failure is accepted; this also ends the
  // recursion below after one step.
  if (!Allocate(kind, state) && state) {
    // A state this context cannot make is drawn with the trial's own.
    gl_.DeleteTextures(1, &texture);
    texture = 0;
    const GLuint own = TextureOf(kind, nullptr);
    // Stored under the refused state's key too, so that the same state is not tried again; both
    // keys then name one texture.
    return textures_[key] = own;
  }
  SetSampling(kind, state);
  // Made on whichever unit is active: none keeps it there.
  gl_.BindTexture(kind.target, 0);
  return texture;
}

// Binds a texture for every active sampler and image of the program that has a location. The
// program must be linked, so that its uniforms can be listed, and in use, as Uniform1i writes to
// the current program.
void TrialInputs::BindFor(GLuint program, std::span<const kelo::trial::TextureState> states) {
  struct Sampler {
    Kind kind;
    GLint location;
    const kelo::trial::TextureState* state;
  };
  // The host's state of a sampler by its name; none where the host's context has no such target.
  const auto state_of = [states](const std::string& name) -> const kelo::trial::TextureState* {
    // The name may fill its array with no closing zero, hence the bounded length.
    for (const kelo::trial::TextureState& s : states)
      if (s.target != 0 && name == std::string(s.name, strnlen(s.name, sizeof s.name))) return &s;
    return nullptr;
  };
  std::vector<Sampler> samplers;
  GLint uniforms = 0;
  gl_.GetProgramiv(program, GL_ACTIVE_UNIFORMS, &uniforms);
  for (GLint i = 0; i < uniforms; ++i) {
    char name[kNameBytes] = {};
    GLint size = 0;
    GLenum type = 0;
    gl_.GetActiveUniform(program, GLuint(i), kNameBytes, nullptr, &size, &type, name);
    Kind kind;
    // Plain uniforms are skipped and keep the values the link gave them.
    if (!KindOf(type, kind)) continue;
    // Each element of an array of samplers is one of its own: "s[0]" names the first.
    std::string base(name);
    base = base.substr(0, base.find('['));
    // An array reported as "s[0]" with size 2 gives "s[0]" and "s[1]", each with its own location
    // and its own host state. With size 1 the bare "s" is asked for, which GL takes as the first
    // element.
    for (GLint element = 0; element < size; ++element) {
      const std::string element_name = size > 1 ? base + "[" + std::to_string(element) + "]" : base;
      const GLint location = gl_.GetUniformLocation(program, element_name.c_str());
      // A location below 0 means the program has no such element to set.
      if (location >= 0) samplers.push_back({kind, location, state_of(element_name)});
    }
  }
  // Made first: making a texture binds it, and would move what an earlier unit holds.
  for (const Sampler& s : samplers) TextureOf(s.kind, s.state);
  GLint unit = 0;
  for (const Sampler& s : samplers) {
    const GLuint texture = TextureOf(s.kind, s.state);
    if (s.kind.image) {
      // An image is bound at the unit the program gives it.
      GLint image_unit = 0;
      // Stays 0 when the value cannot be read back.
      if (gl_.GetUniformiv) gl_.GetUniformiv(program, s.location, &image_unit);
      if (gl_.BindImageTexture)
        gl_.BindImageTexture(GLuint(image_unit), texture, 0, GL_TRUE, 0, GL_READ_WRITE,
                             FormatOf(int(s.kind.texel), true).internal);
      // Images use units of their own, so they do not advance the sampler count.
      continue;
    }
    // Goes on rather than stopping, since images later in the list still need their binding.
    if (unit >= units_) continue;
    gl_.ActiveTexture(GL_TEXTURE0 + GLenum(unit));
    gl_.BindTexture(s.kind.target, texture);
    // Recorded with its target, because one unit holds a separate binding for each target.
    bound_.emplace_back(unit, s.kind.target);
    gl_.Uniform1i(s.location, unit);
    ++unit;
  }
  // Back to unit 0, where GL starts, so that later code does not bind on the last unit used here.
  gl_.ActiveTexture(GL_TEXTURE0);
  while (gl_.GetError() != GL_NO_ERROR) {
  }
}

// Clears the sampler units the last BindFor filled, so that the next program does not find these
// textures bound. The textures themselves stay in textures_ for reuse.
void TrialInputs::UnbindTextures() {
  for (const auto& [unit, target] : bound_) {
    gl_.ActiveTexture(GL_TEXTURE0 + GLenum(unit));
    gl_.BindTexture(target, 0);
  }
  bound_.clear();
  gl_.ActiveTexture(GL_TEXTURE0);
}

// A location given here takes effect only at the next link, so this must run before LinkProgram.
// Attributes without a name are passed over.
void TrialInputs::BindLocations(GLuint program, std::span<const kelo::trial::AttributeState> attributes) {
  for (const kelo::trial::AttributeState& a : attributes) {
    const std::string name(a.name, strnlen(a.name, sizeof a.name));
    if (!name.empty()) gl_.BindAttribLocation(program, a.location, name.c_str());
  }
}

// The buffer is left bound to GL_ARRAY_BUFFER, so callers bind what they want afterwards.
GLuint TrialInputs::ZeroBuffer() {
  const std::vector<unsigned char> zeros(kBufferBytes, 0);
  GLuint buffer = 0;
  gl_.GenBuffers(1, &buffer);
  gl_.BindBuffer(GL_ARRAY_BUFFER, buffer);
  gl_.BufferData(GL_ARRAY_BUFFER, kBufferBytes, zeros.data(), GL_STATIC_DRAW);
  return buffer;
}

// Attributes that share a buffer index share one buffer, and different indices get different ones,
// as in the host's draw. Each is made on first use and kept.
GLuint TrialInputs::BufferOf(uint32_t index) {
  if (index >= attribute_buffers_.size()) attribute_buffers_.resize(index + 1, 0);
  if (attribute_buffers_[index] == 0) attribute_buffers_[index] = ZeroBuffer();
  return attribute_buffers_[index];
}

// Sets up each attribute as the host's draw has it: read from a buffer with the same layout, or
// held at a constant. The vertex array to change must be bound already where the context has such
// arrays.
void TrialInputs::BindAttributes(std::span<const kelo::trial::AttributeState> attributes) {
  if (buffer_ == 0) return;
  using kelo::trial::ConstantKind;
  for (const kelo::trial::AttributeState& a : attributes) {
    const GLuint location = a.location;
    // Recorded for constants too, since UnbindAttributes has to restore their values as well.
    used_.push_back(location);
    if (!a.from_buffer) {
      gl_.DisableVertexAttribArray(location);
      // The constant is set by the call of its own type, as GL leaves it undefined when an integer
      // input reads a value set as float. Each is 0, 0, 0, 1, GL's starting value.
      switch (ConstantKind(a.constant_kind)) {
        case ConstantKind::kFloat: gl_.VertexAttrib4f(location, 0, 0, 0, 1); break;
        case ConstantKind::kInt:
          if (gl_.VertexAttribI4i) gl_.VertexAttribI4i(location, 0, 0, 0, 1);
          break;
        case ConstantKind::kUnsigned:
          if (gl_.VertexAttribI4ui) gl_.VertexAttribI4ui(location, 0, 0, 0, 1);
          break;
        case ConstantKind::kDouble:
          if (gl_.VertexAttribL4d) gl_.VertexAttribL4d(location, 0, 0, 0, 1);
          break;
      }
      continue;
    }
    // The limit on the index bounds how far BufferOf grows its list. BufferOf runs before this
    // bind, so the buffer it may have bound while making it is replaced here.
    gl_.BindBuffer(GL_ARRAY_BUFFER, BufferOf(std::min(a.buffer, kelo::trial::kMaxAttributeStates)));
    const auto* offset = reinterpret_cast<const void*>(uintptr_t(std::min(a.offset, kelo::trial::kMaxAttributeOffset)));
    const GLsizei stride = GLsizei(std::min(a.stride, kelo::trial::kMaxAttributeStride));
    // Doubles in the buffer go through the L call only when the shader's input is double too;
    // otherwise they are converted to float by the plain pointer call.
    const bool doubles = a.type == GL_DOUBLE && ConstantKind(a.constant_kind) == ConstantKind::kDouble;
    if (doubles && gl_.VertexAttribLPointer)
      gl_.VertexAttribLPointer(location, GLint(a.components), a.type, stride, offset);
    else if (a.integer && gl_.VertexAttribIPointer)
      gl_.VertexAttribIPointer(location, GLint(a.components), a.type, stride, offset);
    else
      gl_.VertexAttribPointer(location, GLint(a.components), a.type, a.normalized ? GL_TRUE : GL_FALSE, stride, offset);
    // Set even when 0, since a divisor from an earlier setup would otherwise stay with the
    // location.
    if (gl_.VertexAttribDivisor) gl_.VertexAttribDivisor(location, a.divisor);
    gl_.EnableVertexAttribArray(location);
  }
  gl_.BindBuffer(GL_ARRAY_BUFFER, 0);
  while (gl_.GetError() != GL_NO_ERROR) {
  }
}

// Draws one point with attribute 0 moved by the lowest bit of change: offset 0 for even values, 16
// bytes for odd ones. Successive numbers thus alter the bound vertex array each time, while the
// data read is zeros either way.
void TrialInputs::ChangeArray(int change) {
  if (buffer_ == 0) return;
  constexpr GLsizei kVec4 = 4 * sizeof(GLfloat);
  gl_.BindBuffer(GL_ARRAY_BUFFER, buffer_);
  gl_.VertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 0, reinterpret_cast<const void*>(uintptr_t((change & 1) * kVec4)));
  gl_.EnableVertexAttribArray(0);
  // The attribute keeps the buffer it was pointed at, so the draw still reads it after this
  // unbind.
  gl_.BindBuffer(GL_ARRAY_BUFFER, 0);
  gl_.DrawArrays(GL_POINTS, 0, 1);
  // Only the enable is undone; the pointer stays as set until the next change.
  gl_.DisableVertexAttribArray(0);
}

// Must run with the same vertex array bound as BindAttributes had, because enables and divisors
// belong to that array.
void TrialInputs::UnbindAttributes() {
  // Each location as a context starts with it, for the next build.
  for (const GLuint location : used_) {
    gl_.DisableVertexAttribArray(location);
    if (gl_.VertexAttribDivisor) gl_.VertexAttribDivisor(location, 0);
    // The constant value belongs to the context and not to the vertex array, so it would outlast
    // the array if it were not reset.
    gl_.VertexAttrib4f(location, 0, 0, 0, 1);
  }
  used_.clear();
  while (gl_.GetError() != GL_NO_ERROR) {
  }
}

}  // namespace trial

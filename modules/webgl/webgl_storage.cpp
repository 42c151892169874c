/*
 * Works out how many bytes a script's GL call will make the driver hold and hands them to
 * SetStorage under the object's name, before GL does the work. Textures are booked per face and
 * level, everything else as part 0. Shaders pass through three steps that share the CompiledTexts
 * map: StoreShaderText measures a new text, TryShaderCompile records the digest of what was
 * compiled, and StoreLinkedProgram compares that digest with the text GL holds at the link.
 */
#include "modules/webgl/webgl_storage.h"

#include <algorithm>
#include <array>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/gl/gl_api.h"
#include "core/gl/program_storage.h"
#include "core/gl/digest_table.h"
#include "core/gl/shader_text_check.h"
#include "core/gl/shader_trial.h"
#include "modules/webgl/script_gl_names.h"
#include "modules/webgl/webgl_checks.h"
#include "modules/webgl/webgl_reach.h"

namespace kelo::webgl {
namespace {

// Three-component 16- and 32-bit formats are counted as if they had four: RGB16F takes 8 bytes
// like RGBA16F, RGB32F 16 like RGBA32F.
struct SizedFormat {
  uint32_t format;
  uint8_t bytes;
};

// Sized internal formats by the bytes a texel takes; any other sized format is taken as four.
constexpr SizedFormat kSizedFormats[] = {
    {GL_R8, 1},        {GL_R8_SNORM, 1},  {GL_R8I, 1},     {GL_R8UI, 1},     {GL_STENCIL_INDEX8, 1},
    {GL_RG8, 2},       {GL_RG8_SNORM, 2}, {GL_R16F, 2},    {GL_R16, 2},      {GL_R16I, 2},
    {GL_R16UI, 2},     {GL_RGBA4, 2},     {GL_RGB5_A1, 2}, {GL_RGB565, 2},   {GL_DEPTH_COMPONENT16, 2},
    {GL_RGB16F, 8},    {GL_RGBA16F, 8},   {GL_RGB16, 8},   {GL_RGBA16, 8},   {GL_RG32F, 8},
    {GL_RGBA16I, 8},   {GL_RGBA16UI, 8},  {GL_RG32I, 8},   {GL_RG32UI, 8},   {GL_DEPTH32F_STENCIL8, 8},
    {GL_RGB32F, 16},   {GL_RGBA32F, 16},  {GL_RGB32I, 16}, {GL_RGBA32I, 16}, {GL_RGB32UI, 16},
    {GL_RGBA32UI, 16},
};

// Enough for any GLint size: 2147483647 reaches 1 after 30 halvings, so the last level is 30.
constexpr uint32_t kLevels = 32;

// Face 2, level 3 is part 2 * 32 + 3 = 67. The clamp keeps a level outside 0 to 31 within its own
// face's parts.
uint32_t Slot(uint32_t face, int32_t level) { return face * kLevels + uint32_t(std::clamp(level, 0, 31)); }

// A negative side counts as 0 instead of wrapping to a huge unsigned value, and 64 bits hold
// products such as 70000 * 70000.
uint64_t Area(int64_t width, int64_t height) {
  return uint64_t(std::max<int64_t>(width, 0)) * uint64_t(std::max<int64_t>(height, 0));
}

}  // namespace

uint64_t StoredTexelBytes(uint32_t internalformat, uint32_t format, uint32_t type) {
  for (const SizedFormat& f : kSizedFormats)
    if (f.format == internalformat) return f.bytes;
  // Only an unsized format (RGBA, LUMINANCE, ...) is a pixel format as well.
  const uint64_t unsized = PixelBytes(internalformat, GL_UNSIGNED_BYTE);
  if (unsized == 0) return 4;
  // No format given, or a pair PixelBytes gives 0 for, falls back to the size with unsigned bytes.
  const uint64_t given = format != 0 ? PixelBytes(format, type) : 0;
  return given != 0 ? given : unsized;
}

void StoreTextureLevel(uint32_t target, int32_t level, uint64_t bytes, const char* call) {
  const BoundTexture bound = NeedOwnBoundTexture(target, call);
  if (bound.name == 0) return;
  SetStorage(ScriptGLKind::kTexture, bound.name, {Slot(bound.face, level), bytes}, call);
}

void StoreMipChain(uint32_t target, const char* call) {
  const BoundTexture bound = NeedOwnBoundTexture(target, call);
  if (bound.name == 0) return;
  const bool cube = target == GL_TEXTURE_CUBE_MAP;
  std::array<StoragePart, 6 * kLevels> parts{};
  size_t count = 0;
  for (uint32_t face = 0; face < (cube ? 6u : 1u); ++face) {
    // GL reports level sizes per face, not for TEXTURE_CUBE_MAP, so each face is asked by its own
    // target.
    const GLenum image = cube ? GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face) : GLenum(target);
    GLint width = 0, height = 0;
    glGetTexLevelParameteriv(image, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(image, 0, GL_TEXTURE_HEIGHT, &height);
    const uint64_t base = StorageOf(ScriptGLKind::kTexture, bound.name, Slot(face, 0));
    const uint64_t area = Area(width, height);
    if (area == 0 || base == 0) continue;
    // The texel size comes from what was booked for level 0: 262144 bytes at 256 x 256 give 4, so
    // level 1 at 128 x 128 is booked as 65536.
    const uint64_t texel = std::max<uint64_t>(base / area, 1);
    // Runs until both sides are 1, the shorter one staying at 1: 8 x 2 gives 4 x 1, 2 x 1, 1 x 1.
    // At most 31 parts a face fit the array.
    for (int32_t level = 1; level < int32_t(kLevels) && (width > 1 || height > 1); ++level) {
      width = std::max(width / 2, 1);
      height = std::max(height / 2, 1);
      parts[count++] = {Slot(face, level), Area(width, height) * texel};
    }
  }
  SetStorage(ScriptGLKind::kTexture, bound.name, parts.data(), count, call);
}

void StoreBuffer(uint32_t target, uint64_t bytes, const char* call) {
  const uint32_t buffer = NeedOwnBoundBuffer(target, call);
  if (buffer != 0) SetStorage(ScriptGLKind::kBuffer, buffer, {0, bytes}, call);
}

void StoreRenderbuffer(uint32_t target, uint64_t bytes, const char* call) {
  const uint32_t renderbuffer = NeedOwnBoundRenderbuffer(target, call);
  if (renderbuffer != 0) SetStorage(ScriptGLKind::kRenderbuffer, renderbuffer, {0, bytes}, call);
}

namespace {

// The digest of the text each shader of a script was last compiled from, by GL name: a link
// builds what was compiled, which the shader's text no longer shows once a script set another.
std::unordered_map<uint32_t, Digest>& CompiledTexts() {
  // Never deleted, so the map stays usable while other statics are destroyed at exit.
  static auto& compiled = *new std::unordered_map<uint32_t, Digest>;
  return compiled;
}

// A shader's stage and its text as GL holds it.
trial::Stage ShaderStage(uint32_t shader, std::string& text) {
  // GL leaves these values alone when a query fails, so a bad name reads as a fragment shader with
  // empty text.
  GLint length = 0, stage = GL_FRAGMENT_SHADER;
  glGetShaderiv(shader, GL_SHADER_SOURCE_LENGTH, &length);
  glGetShaderiv(shader, GL_SHADER_TYPE, &stage);
  text.assign(size_t(std::max(length, 0)), '\0');
  if (length > 0) glGetShaderSource(shader, length, nullptr, text.data());
  // GL's length counts the terminating null, which is cut here: "void" is reported as 5 and ends
  // as 4 characters.
  text.resize(std::string_view(text.c_str()).size());
  return {uint32_t(stage), text};
}

}  // namespace

Digest TextDigest(std::string_view text) {
  Digest digest;
  crypto_generichash(digest.data(), digest.size(), reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                     nullptr, 0);
  return digest;
}

void ForgetCompiledText(uint32_t shader) { CompiledTexts().erase(shader); }

void TryShaderCompile(uint32_t shader, const char* call) {
  std::string text;
  const trial::Stage stage = ShaderStage(shader, text);
  NeedCompileTrial(call, stage);
  // Recorded only after the trial has passed; a refusal throws first and leaves the digest of the
  // earlier compile.
  CompiledTexts()[shader] = TextDigest(text);
}

void StoreShaderText(uint32_t shader, std::string_view text, const char* call) {
  GLint stage = GL_FRAGMENT_SHADER;
  glGetShaderiv(shader, GL_SHADER_TYPE, &stage);
  const ShaderTextMeasure m = NeedShaderText(call, text, uint32_t(stage));
  // The driver keeps the text with the shader beside what it compiles from it.
  SetStorage(ScriptGLKind::kShader, shader, {0, CompiledShaderBytes(m.tokens) + text.size()}, call);
}

void StoreLinkedProgram(uint32_t program, const char* call) {
  // Read back from GL: what is attached now is what the link compiles together.
  GLint attached = 0;
  glGetProgramiv(program, GL_ATTACHED_SHADERS, &attached);
  std::vector<GLuint> shaders(size_t(std::max(attached, 0)));
  GLsizei count = 0;
  if (!shaders.empty()) glGetAttachedShaders(program, GLsizei(shaders.size()), &count, shaders.data());
  uint64_t tokens = 0;
  // Sized before the loop and not grown in it, so each string stays in place while the stages made
  // from it are in use.
  std::vector<std::string> texts(shaders.size());
  std::vector<trial::Stage> stages;
  for (GLsizei i = 0; i < count; ++i) {
    const uint32_t shader = shaders[size_t(i)];
    const trial::Stage stage = ShaderStage(shader, texts[size_t(i)]);
    // What is tried is what the link builds: the text each shader was compiled from.
    const auto compiled = CompiledTexts().find(shader);
    // Compiled from text A and then given text B, a shader is refused; given A again, it passes.
    // One with no recorded compile is not stopped here.
    if (compiled != CompiledTexts().end() && compiled->second != TextDigest(stage.text))
      throw WebGLError(std::string(call) +
                       ": a shader it links was given another text since it was compiled; compile it again first");
    tokens += ShaderTextTokens(stage.text, stage.type);
    stages.push_back(stage);
  }
  // Tried before it is charged, so a program the trial refuses adds nothing to the item's storage.
  NeedProgramTrial(call, stages);
  SetStorage(ScriptGLKind::kProgram, program, {0, LinkedProgramBytes(tokens)}, call);
}

}  // namespace kelo::webgl

namespace kelo {

// Reports through its result and throws no WebGLError itself; with no owner it is true without
// asking ChargeIfRoom.
bool ProgramBuildFits(const char* who, uint64_t bytes) {
  const webgl::GLOwner owner = webgl::CurrentOwner();
  return !owner || webgl::ChargeIfRoom(owner, who, bytes);
}

}  // namespace kelo

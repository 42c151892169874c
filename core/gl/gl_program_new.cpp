// Program declarations, creation from registered sources, introspection and destruction.
#include "core/gl/gl_program_new.h"

#include <algorithm>
#include <cstring>

#include "core/gl/context_seam.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_uniform_block_layout.h"
#include "core/gl/gl_buffer.h"
#include "core/gl/gl_capabilities.h"
#include "core/gl/gl_shader.h"
#include "core/gl/gl_shader_prelude.h"
#include "core/gl/shader_source_manager.h"
#include "core/gl/shader_text_check.h"
#include "core/gl/shader_trial.h"
#include "script/script_budget.h"
#include "utils/log.h"
#include "vivazur.h"

namespace {

// Recorded by hand when a link or validation fails, as GL reports those through a status and
// raises no error.
constexpr uint32_t kInvalidOperation = 0x0502;
// Size in bytes including the NUL; GL cuts longer names to fit.
constexpr GLsizei kNameBuffer = 256;

// How one GL type lies in a uniform block: a vec3 has 0 columns and 3 rows, GL_FLOAT_MAT3x4 has 3
// columns of 4 rows.
struct MemberType {
  GLenum gl;
  uint8_t code;
  uint8_t columns;  // 0 for scalars and vectors
  uint8_t rows;     // components of a vector, rows of a matrix
};

// The codes equal GLProgramNew::UniformType. A member whose type is not listed keeps runs at 0, so
// no declared value is copied into it.
const MemberType kMemberTypes[] = {
    {GL_FLOAT, 0, 0, 1},          {GL_FLOAT_VEC2, 1, 0, 2},        {GL_FLOAT_VEC3, 2, 0, 3},
    {GL_FLOAT_VEC4, 3, 0, 4},     {GL_INT, 4, 0, 1},               {GL_INT_VEC2, 5, 0, 2},
    {GL_INT_VEC3, 6, 0, 3},       {GL_INT_VEC4, 7, 0, 4},          {GL_UNSIGNED_INT, 8, 0, 1},
    {GL_UNSIGNED_INT_VEC2, 9, 0, 2}, {GL_UNSIGNED_INT_VEC3, 10, 0, 3}, {GL_UNSIGNED_INT_VEC4, 11, 0, 4},
    {GL_FLOAT_MAT2, 12, 2, 2},    {GL_FLOAT_MAT3, 13, 3, 3},       {GL_FLOAT_MAT4, 14, 4, 4},
    {GL_FLOAT_MAT3x4, 15, 3, 4},
};

struct SamplerType {
  GLenum gl;
  uint8_t code;
};

// ReadSamplers gives a texture unit to these types and passes over all others.
const SamplerType kSamplerTypes[] = {
    {GL_SAMPLER_2D, GLProgramNew::kSampler2D},
    {GL_SAMPLER_3D, GLProgramNew::kSampler3D},
    {GL_SAMPLER_CUBE, GLProgramNew::kSamplerCube},
    {GL_SAMPLER_2D_SHADOW, GLProgramNew::kSampler2DShadow},
    {GL_SAMPLER_2D_ARRAY, GLProgramNew::kSampler2DArray},
};

// Wider than kSamplerTypes on purpose: it keeps samplers out of blockUniforms, also those that get
// no texture unit.
bool IsSampler(GLenum type) {
  static const GLenum kAll[] = {GL_SAMPLER_1D, GL_SAMPLER_2D, GL_SAMPLER_3D, GL_SAMPLER_CUBE,
                                GL_SAMPLER_1D_SHADOW, GL_SAMPLER_2D_SHADOW, GL_SAMPLER_1D_ARRAY,
                                GL_SAMPLER_2D_ARRAY, GL_SAMPLER_2D_ARRAY_SHADOW, GL_SAMPLER_CUBE_SHADOW,
                                GL_SAMPLER_BUFFER, GL_SAMPLER_2D_RECT, GL_SAMPLER_2D_RECT_SHADOW,
                                GL_INT_SAMPLER_2D, GL_INT_SAMPLER_3D, GL_INT_SAMPLER_CUBE,
                                GL_INT_SAMPLER_2D_ARRAY, GL_UNSIGNED_INT_SAMPLER_2D,
                                GL_UNSIGNED_INT_SAMPLER_3D, GL_UNSIGNED_INT_SAMPLER_CUBE,
                                GL_UNSIGNED_INT_SAMPLER_2D_ARRAY, GL_SAMPLER_2D_MULTISAMPLE};
  return std::find(std::begin(kAll), std::end(kAll), type) != std::end(kAll);
}

// Attribute type code: 16 + 4 * kind (int 0, uint 1, float 2) + components - 1; 0 when not listed.
uint8_t AttributeCode(GLenum type) {
  struct Row {
    GLenum gl;
    uint8_t code;
  };
  // For example GL_FLOAT_VEC3 is 16 + 4 * 2 + 3 - 1 = 26.
  static const Row kRows[] = {
      {GL_INT, 16},          {GL_INT_VEC2, 17},          {GL_INT_VEC3, 18},          {GL_INT_VEC4, 19},
      {GL_UNSIGNED_INT, 20}, {GL_UNSIGNED_INT_VEC2, 21}, {GL_UNSIGNED_INT_VEC3, 22}, {GL_UNSIGNED_INT_VEC4, 23},
      {GL_FLOAT, 24},        {GL_FLOAT_VEC2, 25},        {GL_FLOAT_VEC3, 26},        {GL_FLOAT_VEC4, 27},
  };
  for (const Row& r : kRows)
    if (r.gl == type) return r.code;
  return 0;
}

// GL reports arrays as "name[0]", while values and textures are looked up by the bare name.
// Without a bracket, find gives npos and the whole name is returned.
std::string BeforeBracket(const char* name) {
  std::string s(name);
  return s.substr(0, s.find('['));
}

// Drops carriage returns and ends the text with a NUL, which CompileAndLink relies on because it
// passes GL no length: "a\r\n" becomes the three bytes 'a', '\n', 0.
std::vector<uint8_t> CodeBytes(const std::string& text) {
  std::vector<uint8_t> out;
  out.reserve(text.size() + 1);
  for (char c : text)
    if (c != '\r') out.push_back(static_cast<uint8_t>(c));
  out.push_back(0);
  return out;
}

// The text of CodeBytes' bytes, without the terminating NUL.
std::string_view CodeText(const std::vector<uint8_t>& code) {
  return std::string_view(reinterpret_cast<const char*>(code.data()), code.empty() ? 0 : code.size() - 1);
}

// The version line first (the text's own, or the one the GL layer chooses), then the prelude.
std::string FinalText(const std::string& text, const std::string& prelude, uint32_t stage) {
  std::string out = kelo::ApplyShaderPrelude(text, stage, kelo::GLSLLayout::GL3);
  // The version directive has to stay ahead of the prelude's #extension lines. If there were no
  // newline, npos + 1 would wrap to 0 and the prelude would go to the front.
  out.insert(out.find('\n') + 1, prelude);
  return out + "\n";
}

}  // namespace

GLProgramNew::~GLProgramNew() {
  KLOGD(LOG_MODULE_PIPE, "GLProgramNew::~GLProgramNew.");
  // During a safe release the context is gone: a queued name would later delete whatever
  // another context gave that name.
  if (program != 0 && !IS_SAFE_RELEASE) kelo::QueueGLDelete(kelo::GLObjectKind::kProgram, program);
  program = 0;
  clearUniform();
}

// Ignored once the program exists, so the stored text keeps describing what was built; after a
// failed build it can be set again.
void GLProgramNew::SetVertexShader(const std::string& text) {
  if (program == 0) vertexShader = text;
}
void GLProgramNew::SetFragmentShader(const std::string& text) {
  if (program == 0) fragmentShader = text;
}
void GLProgramNew::SetExtensions(const std::string& text) {
  if (program == 0) extensions = text;
}

// Creates the value on first use and overwrites its leading floats afterwards. With count 8 and
// capacity 16 the first call makes 16 floats, the last 8 of them zero; a later count of 20 is cut
// to 16, and a later count of 4 leaves floats 4 to 15 as they were. Null data declares the name
// without writing values.
void GLProgramNew::DeclareUniform(const std::string& name, UniformType type, const float* data, int32_t count,
                                  int32_t capacity) {
  count = std::max(count, 0);
  auto it = uniforms.find(name);
  if (it == uniforms.end()) {
    UniformItem item;
    item.name = name;
    // The "SF_" prefix overrides the caller's type. Like the length, the type is settled by the
    // first declaration.
    item.type = name.compare(0, 3, "SF_") == 0 ? kFeature : type;
    item.values.assign(static_cast<size_t>(std::max(count, capacity)), 0.0f);
    it = uniforms.emplace(name, std::move(item)).first;
  }
  // The first declaration fixes the length; longer later ones are cut to it.
  std::vector<float>& values = it->second.values;
  // A first declaration of length 0 therefore stays empty, and values sent later under that name
  // are dropped.
  const size_t n = std::min(static_cast<size_t>(count), values.size());
  if (data && n > 0) std::copy(data, data + n, values.begin());
}

void GLProgramNew::SetFloat(const std::string& name, float v) { DeclareUniform(name, kFloat, &v, 1, 0); }
void GLProgramNew::SetFloat2(const std::string& name, const glm::vec2& v) { DeclareUniform(name, kVec2, &v.x, 2, 0); }
void GLProgramNew::SetFloat3(const std::string& name, const glm::vec3& v) { DeclareUniform(name, kVec3, &v.x, 3, 0); }
void GLProgramNew::SetFloat4(const std::string& name, const glm::vec4& v) { DeclareUniform(name, kVec4, &v.x, 4, 0); }
// Both count and capacity are in floats, not vectors: four vec4 are 16. With a null v just the
// capacity takes effect, giving zeros to a new name and leaving an existing one unchanged.
void GLProgramNew::SetFloat4Array(const std::string& name, const float* v, int32_t count, int32_t capacity) {
  DeclareUniform(name, kVec4, v, v ? count : 0, capacity);
}
void GLProgramNew::SetMatrix(const std::string& name, const std::vector<float>& v) {
  DeclareUniform(name, kMat4, v.data(), static_cast<int32_t>(v.size()), 0);
}

void GLProgramNew::SetShaderSources(std::weak_ptr<const ShaderSourceManager> registry) {
  if (program == 0) shaderSources_ = std::move(registry);
}

// Treats the stage string as a name in the registry and fills code with its expansion. False means
// the caller keeps the string as its shader text, which is also what happens when the registry is
// gone.
bool GLProgramNew::GetShaderCodeFromShaderSourceManager(const std::string& stage, std::string& code,
                                                        const std::string&) {
  // The lock keeps the registry alive until Expand has returned.
  const std::shared_ptr<const ShaderSourceManager> registry = shaderSources_.lock();
  if (!registry) return false;
  // Answers the registry's questions about declared values with their first float. Unknown and
  // empty ones read as 0, and so does a value that is not an "SF_" switch when switches alone are
  // asked for.
  const auto first = [this](const std::string& name, bool switchOnly) {
    auto it = uniforms.find(name);
    if (it == uniforms.end() || it->second.values.empty() || (switchOnly && it->second.type != kFeature)) return 0.0f;
    return it->second.values[0];
  };
  return registry->Expand(stage, first, code);
}

// The caller's extensions go to both stages, the texture-lod ones to the fragment stage. As
// "require" fails the compile where an extension is missing, each line depends on its capability
// flag.
std::string GLProgramNew::StagePrelude(bool fragment) const {
  std::string prelude = extensions;
  if (!fragment) return prelude;
  if (kelo::IS_SUPPORT_ARB_SHADER_TEXTURE_LOD) prelude += "#extension GL_ARB_shader_texture_lod : require\n";
  if (kelo::IS_SUPPORT_EXT_SHADER_TEXTURE_LOD) prelude += "#extension GL_EXT_shader_texture_lod : require\n";
  return prelude;
}

// Expands the stage names, completes the texts, has them admitted, then tries the binary and falls
// back to compiling. Returns true at once when a program exists, whatever binary is passed. After
// a successful build the new program is left in use.
bool GLProgramNew::CreateProgram(const std::vector<uint8_t>& binary, uint32_t format) {
  if (program != 0) return true;
  VKAI_StackTimeProfileStart("timer_create_program");
  const std::string vertexPrelude = StagePrelude(false);
  const std::string fragmentPrelude = StagePrelude(true);
  std::string code;
  // The expansion replaces the stored name, so "SF_" switches must be declared before this point,
  // and a build repeated after a failure starts from the expanded text.
  if (GetShaderCodeFromShaderSourceManager(fragmentShader, code, fragmentPrelude)) fragmentShader = code;
  if (GetShaderCodeFromShaderSourceManager(vertexShader, code, vertexPrelude)) vertexShader = code;

  const std::string vertexText = FinalText(vertexShader, vertexPrelude, GL_VERTEX_SHADER);
  const std::string fragmentText = FinalText(fragmentShader, fragmentPrelude, GL_FRAGMENT_SHADER);
  KLOGD(LOG_MODULE_PIPE,
        "\n\n\ncreate progrom:\n vertex shader:\n{}\n =============== \nfragment shader:\n {} \n\n\n\n", vertexText,
        fragmentText);
  // Stored before the checks because TextsAdmitted and CompileAndLink read these members. They
  // remain after the build, where DepthOnly takes its texts from them.
  vertexCode = CodeBytes(vertexText);
  fragmentCode = CodeBytes(fragmentText);

  refusedForNow = false;
  if (!TextsAdmitted()) {
    // Separates a refusal for lack of time, worth another try, from a refusal of the texts
    // themselves, which leaves the flag false.
    refusedForNow = kelo::ScriptBudgetSpent() || kelo::LastRefusalForWantOfTime();
    VKAI_StackTimeProfileStop("timer_create_program");
    return false;
  }
  // A binary that does not load leaves program at 0, and the sources are compiled below.
  if (!binary.empty()) {
    program = CreateProgramFromBinary(binary, format);
    if (program != 0) {
      fromBinary = true;
      KLOGI(LOG_MODULE_PIPE, "{}: create program from binary", "CreateProgram");
    }
  }
  if (program == 0 && !CompileAndLink()) {
    VKAI_StackTimeProfileStop("timer_create_program");
    return false;
  }
  glUseProgram(program);
  Introspect();
  VKAI_StackTimeProfileStop("timer_create_program");
  return true;
}

bool GLProgramNew::TextsAdmitted() const {
  // Its texts are a package's: checked, then built in the shader trial first, also where a binary
  // of them is at hand (what the driver builds at the first draw is the same).
  const kelo::trial::Stage stages[] = {{GL_VERTEX_SHADER, CodeText(vertexCode)},
                                       {GL_FRAGMENT_SHADER, CodeText(fragmentCode)}};
  return kelo::ProgramTextsAdmitted("CreateProgram", stages);
}

// Compiles both stages and links them. The member program is set after a successful link and not
// before, so a failure leaves it 0, with the shader and program objects made here deleted.
bool GLProgramNew::CompileAndLink() {
  struct Stage {
    GLenum type;
    const std::vector<uint8_t>* code;
    uint8_t bit;
  };
  const Stage stages[] = {{GL_VERTEX_SHADER, &vertexCode, 1}, {GL_FRAGMENT_SHADER, &fragmentCode, 2}};
  GLuint shaders[2] = {0, 0};
  for (int i = 0; i < 2; ++i) {
    const Stage& s = stages[i];
    GLuint shader = glCreateShader(s.type);
    const GLchar* text = reinterpret_cast<const GLchar*>(s.code->data());
    // Null lengths make GL read up to the NUL that CodeBytes appended.
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint status = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (!status) {
      KLOGE(LOG_MODULE_PIPE, "fail compile shader:\n{}\n", glGetShaderInfoLogString(shader));
      KLOGE(LOG_MODULE_PIPE, "\n{}", reinterpret_cast<const char*>(s.code->data()));
      glDeleteShader(shader);
      // When the fragment stage fails, the vertex shader already compiled has to be released too;
      // when the vertex stage fails there is no other.
      if (i == 1) glDeleteShader(shaders[0]);
      return false;
    }
    // Bit 1 stands for the vertex stage and bit 2 for the fragment stage: 3 means both compiled, 1
    // that the fragment stage failed.
    compiledStages |= s.bit;
    shaders[i] = shader;
  }

  GLuint linked = glCreateProgram();
  glAttachShader(linked, shaders[0]);
  glAttachShader(linked, shaders[1]);
  // Drivers may keep no retrievable binary unless asked before the link.
  if (glad_glProgramParameteri) glProgramParameteri(linked, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
  glLinkProgram(linked);
  // An attached shader is merely marked here; GL frees it together with the program.
  glDeleteShader(shaders[0]);
  glDeleteShader(shaders[1]);
  GLint status = 0;
  glGetProgramiv(linked, GL_LINK_STATUS, &status);
  if (!status) {
    kelo::RecordGLError(kInvalidOperation);
    KLOGE(LOG_MODULE_PIPE, "program link error: {}\n", glGetProgramInfoLogString(linked));
    KLOGE(LOG_MODULE_PIPE, "vs:\n{}\n", reinterpret_cast<const char*>(vertexCode.data()));
    KLOGE(LOG_MODULE_PIPE, "fs:\n{}\n", reinterpret_cast<const char*>(fragmentCode.data()));
    glDeleteProgram(linked);
    return false;
  }
  program = linked;
  // Validation judges the program against the GL state of this moment, so a failure is logged and
  // recorded but the program is kept.
  glValidateProgram(program);
  GLint valid = GL_TRUE;
  glGetProgramiv(program, GL_VALIDATE_STATUS, &valid);
  if (!valid) {
    kelo::RecordGLError(kInvalidOperation);
    KLOGW(LOG_MODULE_PIPE, "program validate error: {}\n", glGetProgramInfoLogString(program));
  }
  KLOGI(LOG_MODULE_PIPE, "{}: create program from shader source", "CreateProgram");
  return true;
}

// Builds the twin from this program's vertex code and an empty fragment stage, and remembers the
// outcome, null included, so that later draws do not repeat the work.
const std::shared_ptr<GLProgramNew>& GLProgramNew::DepthOnly() {
  // Before this program is built the attempt is not marked as made, so a call after the build can
  // still create the twin.
  if (depthOnlyTried || program == 0) return depthOnly;
  depthOnlyTried = true;
  // Cut at the NUL, so the terminator does not end up inside the string.
  const std::string fragment(fragmentCode.begin(), std::find(fragmentCode.begin(), fragmentCode.end(), 0));
  // A plain text search: either word refuses the twin even if it stands in a comment or an unused
  // branch, which costs speed but never changes the result.
  if (fragment.empty() || vertexCode.empty() || fragment.find("discard") != std::string::npos ||
      fragment.find("gl_FragDepth") != std::string::npos)
    return depthOnly;
  // The same version line, so the stages link as the source's did.
  const std::string version = fragment.compare(0, 8, "#version") == 0 ? fragment.substr(0, fragment.find('\n') + 1) : "";
  auto twin = std::make_shared<GLProgramNew>();
  twin->vertexCode = vertexCode;
  // If the text starts with "#version 150", the twin's fragment stage is that line followed by the
  // empty main.
  twin->fragmentCode = CodeBytes(version + "void main() {}\n");
  if (!twin->TextsAdmitted()) {
    // Tried again at the next draw with time for it.
    depthOnlyTried = !kelo::ScriptBudgetSpent();
    return depthOnly;
  }
  // A twin that fails to compile or link is not tried again, since depthOnlyTried stays true.
  if (!twin->CompileAndLink()) return depthOnly;
  glUseProgram(twin->program);
  // The twin reads its own attributes, block buffers and samplers. Declared values and textures
  // are not copied here.
  twin->Introspect();
  depthOnly = std::move(twin);
  return depthOnly;
}

void GLProgramNew::Introspect() {
  ReadAttributes();
  // Without this entry point no blocks are read, and declared values then have no block to go to.
  if (glad_glGetActiveUniformBlockiv) ReadUniformBlocks();
  ReadSamplers();
}

// Slots are indexed by location, not by GL's enumeration order: an attribute at location 3 fills
// attributes[3], and unused slots keep location -1.
void GLProgramNew::ReadAttributes() {
  GLint count = 0;
  glGetProgramiv(program, GL_ACTIVE_ATTRIBUTES, &count);
  for (GLint i = 0; i < count; ++i) {
    char name[kNameBuffer] = {};
    GLint size = 0;
    GLenum type = 0;
    glGetActiveAttrib(program, static_cast<GLuint>(i), kNameBuffer, nullptr, &size, &type, name);
    const GLint location = glGetAttribLocation(program, name);
    if (location < 0) continue;  // built-in inputs have no location
    if (location >= static_cast<GLint>(kMaxAttributes)) {
      KLOGW(LOG_MODULE_PIPE, "GLProgramNew: attribute {} at location {} has no slot", name, location);
      continue;
    }
    AttributeInfo& slot = attributes[static_cast<size_t>(location)];
    slot.name = name;
    slot.location = location;
    // Types outside the list, such as matrices, leave the slot's type unchanged.
    if (uint8_t code = AttributeCode(type)) slot.type = code;
  }
}

void GLProgramNew::ReadUniformBlocks() {
  GLint blocks = 0;
  glGetProgramiv(program, GL_ACTIVE_UNIFORM_BLOCKS, &blocks);
  // uniformBuffers has a fixed size, so the count is cut before it is used as an index.
  if (blocks > static_cast<GLint>(kMaxBlocks)) {
    KLOGW(LOG_MODULE_PIPE, "GLProgramNew: {} uniform blocks, only the first {} are used", blocks, kMaxBlocks);
    blocks = static_cast<GLint>(kMaxBlocks);
  }
  for (GLint i = 0; i < blocks; ++i) {
    const GLuint index = static_cast<GLuint>(i);
    const UniformBlockLayout layout = ReadUniformBlockLayout(program, index);
    const uint32_t size = static_cast<uint32_t>(layout.size);
    UniformBufferInfo& slot = uniformBuffers[index];
    // The block index serves as array index and binding point alike. The buffer belongs to this
    // program and is released by clearUniform.
    slot = UniformBufferInfo{layout.name, index, index, size,
                             GLBuffer::createUniformBuffer(nullptr, size, GL_STREAM_DRAW), 0};
    // One entry per block in index order, so blockStaging[i] always belongs to uniformBuffers[i].
    // Bytes that no declared value covers stay zero.
    blockStaging.emplace_back(static_cast<size_t>(size), 0);

    for (const UniformBlockMember& member : layout.members) {
      if (IsSampler(member.type)) continue;
      UniformInfo info;
      info.name = BeforeBracket(member.name.c_str());
      info.offset = static_cast<uint32_t>(std::max(member.offset, 0));
      info.count = member.count;
      info.blockIndex = static_cast<uint8_t>(index);
      const MemberType* mt = nullptr;
      for (const MemberType& row : kMemberTypes)
        if (row.gl == member.type) mt = &row;
      if (mt) {
        const uint32_t count = static_cast<uint32_t>(std::max(member.count, 1));
        info.type = mt->code;
        if (mt->columns == 0) {
          info.byteSize = 4u * mt->rows * count;
          const uint32_t stride = static_cast<uint32_t>(std::max(member.arrayStride, 0));
          // Array elements may be padded: a float[3] with stride 16 has a byteSize of 12 but is
          // written as three runs of one float at 0, 16 and 32. A single value, or an array
          // without a stride, is one run.
          const bool strided = count > 1 && stride > 0;
          info.runFloats = strided ? mt->rows : mt->rows * count;
          info.runStride = strided ? stride : 0;
          info.runs = strided ? count : 1;
        } else {
          // Matrices are written column by column. A mat3 with stride 16 gives three runs of 3
          // floats at 0, 16 and 32, skipping the padding; an array of matrices continues at the
          // same stride.
          uint32_t stride = static_cast<uint32_t>(std::max(member.matrixStride, 0));
          info.byteSize = mt->columns * stride * count;
          // With no stride reported, columns are taken as tightly packed, 12 bytes apart for a
          // mat3.
          if (stride == 0) stride = 4u * mt->rows;
          info.runFloats = mt->rows;
          info.runStride = stride;
          info.runs = mt->columns * count;
        }
      }
      blockUniforms.push_back(std::move(info));
    }
  }
}

void GLProgramNew::ReadSamplers() {
  GLint count = 0;
  glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
  // Advances for listed samplers alone, so units run from 0 without gaps however many other
  // uniforms lie between them.
  int32_t unit = 0;
  for (GLint i = 0; i < count; ++i) {
    char name[kNameBuffer] = {};
    GLint n = 0;
    GLenum type = 0;
    glGetActiveUniform(program, static_cast<GLuint>(i), kNameBuffer, nullptr, &n, &type, name);
    const SamplerType* st = nullptr;
    for (const SamplerType& row : kSamplerTypes)
      if (row.gl == type) st = &row;
    if (!st) continue;
    samplers.push_back({BeforeBracket(name), glGetUniformLocation(program, name), st->code, unit++});
  }
}

// Drops the declared values and samplers and releases the block buffers this program owns; buffers
// handed in by SetUniformBuffer are not deleted.
void GLProgramNew::clearUniform() {
  uniforms.clear();
  for (UniformBufferInfo& slot : uniformBuffers) {
    // In a safe release the context is gone, so the names are just forgotten.
    if (slot.buffer != 0 && !IS_SAFE_RELEASE) glDeleteBuffers(1, &slot.buffer);
    slot.buffer = 0;
  }
  samplers.clear();
}

// Technique data, declarations and the program build.
#include "core/gl/gl_technique.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "core/gl/gl_api.h"
#include "core/gl/gl_buffer.h"
#include "core/gl/gl_capabilities.h"
#include "core/gl/gl_client_arrays.h"
#include "core/gl/gl_shader.h"
#include "core/gl/gl_uniform_block_layout.h"
#include "script/realm_natives.h"
#include "core/gl/pending_draws.h"
#include "core/gl/program_storage.h"
#include "core/gl/shader_text_check.h"
#include "core/gl/shader_trial.h"
#include "script/script_budget.h"
#include "core/gl/shader_source_manager.h"
#include "utils/count_limits.h"
#include "utils/log.h"
#include "utils/str_tool.h"
#include "vivazur.h"

uint32_t GLTechniqueBase::g_screen_quad_vbo = 0;
// Never destroyed, as the techniques that give their points back to it.
std::map<uint32_t, int32_t>& GLTechniqueBase::binding_point_used_map = *new std::map<uint32_t, int32_t>;

namespace {

using TokenSet = std::unordered_set<std::string>;

TokenSet Tokens(const std::string& text) {
  std::vector<std::string> words = StrTool::TokenizeEx(text);
  return TokenSet(words.begin(), words.end());
}

bool IsAttribute(const TDeclItem& d) { return !d.decl.empty() && d.decl[0] == 'a'; }
bool IsUniformDecl(const TDeclItem& d) { return !d.decl.empty() && d.decl[0] == 'u'; }
bool IsSwitch(const TDeclItem& d) { return d.decl == "\n"; }

constexpr const char kGL3Marker[] = "//opengles 3.0";

}  // namespace

std::string TUniformItem::GetShaderStr(bool inBlockFlag) const {
  std::string s = inBlockFlag ? "" : "uniform ";
  switch (type) {
    case UNIFORM_FLOAT: s += "float " + name; break;
    case UNIFORM_VEC2: s += "vec2 " + name; break;
    case UNIFORM_VEC3: s += "vec3 " + name; break;
    case UNIFORM_VEC4: s += "vec4 " + name; break;
    case UNIFORM_FLOAT_ARRAY: s += "float " + name + "[" + std::to_string(count) + "]"; break;
    case UNIFORM_VEC2_ARRAY: s += "vec2 " + name + "[" + std::to_string(count / 2) + "]"; break;
    case UNIFORM_VEC3_ARRAY: s += "vec3 " + name + "[" + std::to_string(count / 3) + "]"; break;
    case UNIFORM_VEC4_ARRAY: s += "vec4 " + name + "[" + std::to_string(count / 4) + "]"; break;
    case UNIFORM_MAT4: s += "mat4 " + name; break;
    default: break;
  }
  return s + ";";
}

namespace {

// The techniques with something set for their next draw, in the order they were first set since
// their last; a slot left empty when one is drawn or dropped, the empty tail trimmed. Never
// destroyed: a technique may go after every static object.
std::vector<GLTechniqueBase*>& PendingTechniques() {
  static std::vector<GLTechniqueBase*>& pending = *new std::vector<GLTechniqueBase*>;
  return pending;
}

}  // namespace

void GLTechniqueBase::NotePending() {
  if (pendingSlot_ != SIZE_MAX) return;
  std::vector<GLTechniqueBase*>& pending = PendingTechniques();
  try {
    pending.push_back(this);
  } catch (const std::bad_alloc&) {
    return;  // not undone by a stretch that fails; its next draw still takes it
  }
  pendingSlot_ = pending.size() - 1;
}

void GLTechniqueBase::ForgetPending() {
  if (pendingSlot_ == SIZE_MAX) return;
  std::vector<GLTechniqueBase*>& pending = PendingTechniques();
  pending[pendingSlot_] = nullptr;
  pendingSlot_ = SIZE_MAX;
  while (!pending.empty() && !pending.back()) pending.pop_back();
}

namespace kelo {

size_t PendingDrawsMark() { return PendingTechniques().size(); }

void DiscardPendingDrawsSince(size_t mark) {
  std::vector<GLTechniqueBase*>& pending = PendingTechniques();
  // Each drop trims the tail: the list shrinks as it goes.
  while (pending.size() > mark) {
    if (GLTechniqueBase* t = pending.back()) {
      t->DiscardPendingDraw();
    } else {
      pending.pop_back();
    }
  }
}

}  // namespace kelo

GLTechniqueBase::~GLTechniqueBase() {
  ForgetPending();
  KLOGD(LOG_MODULE_PIPE, "GLTechniqueBase::~GLTechniqueBase.");
  if (program != 0 && !IS_SAFE_RELEASE) glDeleteProgram(program);
  program = 0;
  clearUniform();
}

bool GLTechniqueBase::ClearGLResource() {
  if (g_screen_quad_vbo != 0) {
    if (!IS_SAFE_RELEASE) glDeleteBuffers(1, &g_screen_quad_vbo);
    g_screen_quad_vbo = 0;
  }
  ClientArrayStream::Instance().Release();
  return true;
}

uint64_t GLTechniqueBase::KeptUniformBytes(size_t nameBytes, uint64_t floats, bool drawn) {
  const uint64_t values = kelo::AllocatorFootprint(std::max<uint64_t>(floats, 1) * sizeof(float));
  return kelo::AllocatorFootprint(sizeof(std::pair<const std::string, TUniformItem>) + 4 * sizeof(void*)) +
         2 * kelo::AllocatorFootprint(nameBytes) + (drawn ? 2 : 1) * values;
}

uint64_t GLTechniqueBase::KeptUniformsBytes() const {
  uint64_t bytes = 0;
  for (const auto& [name, u] : uniforms)
    bytes += KeptUniformBytes(name.size(), uint64_t(std::max(u.count, 1)), bool(u.drawn));
  return bytes;
}

void GLTechniqueBase::clearUniform() {
  uniforms.clear();
  scriptUniforms.Release();
  for (auto& ub : uniformBuffers) {
    RecycleBindingPoint(ub->bindingPoint);
    if (!IS_SAFE_RELEASE && ub->buffer != 0) glDeleteBuffers(1, &ub->buffer);
  }
  uniformBuffers.clear();
}

TDeclItem& GLTechniqueBase::NextDecl() {
  // Items are reused from draw to draw, so a warm draw's declarations allocate nothing.
  if (pendingCount_ == decls.size()) decls.emplace_back();
  NotePending();
  TDeclItem& d = decls[pendingCount_++];
  d.textureTarget = d.texture = 0;
  return d;
}

void GLTechniqueBase::Declare(const std::string& decl, const std::string& name, std::function<void(int32_t)> apply) {
  TDeclItem& d = NextDecl();
  d.decl.assign(decl);
  d.declGLES3.clear();
  d.name.assign(name);
  d.apply = std::move(apply);
}

void GLTechniqueBase::DeclareWithGLES3(const std::string& decl, const std::string& declGLES3, const std::string& name,
                                       std::function<void(int32_t)> apply) {
  TDeclItem& d = NextDecl();
  d.decl.assign(decl);
  d.declGLES3.assign(declGLES3);
  d.name.assign(name);
  d.apply = std::move(apply);
}

void GLTechniqueBase::DeclareUniform(const std::string& name, UnifromType type, const float* values, int32_t n,
                                     bool useBlock, int32_t capacity) {
  if (n < 0) n = 0;
  auto it = uniforms.find(name);
  if (it == uniforms.end()) {
    // What a script sets past what a program can declare is never read: it is not kept.
    if (uniforms.size() >= kelo::kMaxProgramUniforms) return;
    TUniformItem item;
    item.name = name;
    item.type = (name.size() >= 3 && name.compare(0, 3, "SF_") == 0) ? UNIFORM_FEATURE : type;
    item.count = std::min(std::max(n, capacity), kelo::kMaxUniformFloats);
    item.data = std::shared_ptr<float[]>(new float[static_cast<size_t>(std::max(item.count, 1))]());
    item.inBlock = useBlock;
    item.declaredSinceDraw = true;
    it = uniforms.emplace(name, std::move(item)).first;
  }
  TUniformItem& item = it->second;
  // The array size is fixed by the first set; longer later sets are cut to it.
  const int32_t copy = std::min(n, item.count);
  const int32_t floats = std::max(item.count, 1);
  if (!item.active && !item.declaredSinceDraw) {
    // What the last draw gave it is kept aside: a set of all of it only changes the buffers' places.
    if (!item.drawn) item.drawn = std::shared_ptr<float[]>(new float[static_cast<size_t>(floats)]());
    if (values && copy == floats)
      item.data.swap(item.drawn);
    else
      std::copy(item.data.get(), item.data.get() + floats, item.drawn.get());
  }
  if (values && copy > 0) std::copy(values, values + copy, item.data.get());
  item.active = true;
  NotePending();
}

void GLTechniqueBase::SetExtensions(const std::string& text) {
  if (program == 0) extensions = text;
}
void GLTechniqueBase::SetVertexShader(const std::string& text) {
  if (program == 0) vertexShader = text;
}
void GLTechniqueBase::SetFragmentShader(const std::string& text) {
  if (program == 0) fragmentShader = text;
}

// A built technique's texts serve no build: a warm draw compares and copies none.
LibraryTextScope::LibraryTextScope(GLTechniqueBase& technique)
    : technique_(technique), library_(technique.program == 0 && technique.HoldsLibraryText()) {}

LibraryTextScope::~LibraryTextScope() {
  if (library_) technique_.MarkLibraryText();
}

void GLTechniqueBase::MarkLibraryText() {
  libraryText_ = std::array<std::string, 4>{vertexShader, fragmentShader, extensions, varyings};
}

bool GLTechniqueBase::HoldsLibraryText() const {
  if (!libraryText_) return false;
  const std::array<const std::string*, 4> now = {&vertexShader, &fragmentShader, &extensions, &varyings};
  for (size_t i = 0; i < now.size(); ++i)
    if ((*libraryText_)[i] != *now[i]) return false;
  return true;
}

void GLTechniqueBase::SetVarying(const std::string& text) {
  // Declarations only feed a build: a built technique, or one whose build failed (it stays
  // unbuilt until its GL names are forgotten), has no use for them.
  if (program != 0 || createFailed) return;
  std::string decl = StrTool::Tokenize(text);
  // A technique drawn again before its first build declares each varying once.
  if (std::find(varyingDecls_.begin(), varyingDecls_.end(), decl) != varyingDecls_.end()) return;
  varyingsGLES3 += "layout(location = 0) in " + decl + ";\n";
  varyings += "varying " + decl + ";\n";
  varyingDecls_.push_back(decl);
}

bool GLTechniqueBase::GetShaderCodeFromShaderSourceManager(const std::string& stage, std::string& code,
                                                           const std::string&) {
  const std::shared_ptr<const ShaderSourceManager> given = shaderSources_.lock();
  const ShaderSourceManager* registry = given ? given.get() : kelo::ShaderSourcesOfTechnique(*this);
  if (!registry) return false;
  const auto first = [this](const std::string& name, bool switchOnly) {
    auto it = uniforms.find(name);
    if (it == uniforms.end() || it->second.count <= 0 || (switchOnly && it->second.type != UNIFORM_FEATURE))
      return 0.0f;
    return it->second.data[0];
  };
  return registry->Expand(stage, first, code);
}

void GLTechniqueBase::AssembleStages(bool vertexFromRegistry, bool fragmentFromRegistry, std::string& vs,
                                     std::string& fs) {
  vs = extensions;
  fs = extensions;
  if (!(vertexFromRegistry && fragmentFromRegistry)) {
    const TokenSet vtokens = Tokens(vertexShader);
    const TokenSet ftokens = Tokens(fragmentShader);
    const bool gl3 = layout_ == kelo::GLSLLayout::GL3;
    std::string vdecl, fdecl;
    if (!kelo::IS_OPENGL_3 || !gl3) {
      vdecl += varyings;
      fdecl += varyings;
    } else {
      // Vertex outputs and fragment inputs; GLSL takes no location on these.
      for (const std::string& v : varyingDecls_) {
        vdecl += "out " + v + ";\n";
        fdecl += "in " + v + ";\n";
      }
    }
    for (size_t i = 0; i < pendingCount_; ++i) {
      const TDeclItem& d = decls[i];
      const bool attr = IsAttribute(d);
      if (attr || (IsUniformDecl(d) && vtokens.count(d.name)))
        vdecl += (kelo::IS_OPENGL_3 && attr && gl3) ? d.declGLES3 : d.decl;
      if (!attr && ftokens.count(d.name)) fdecl += d.decl;
    }
    vdecl += "\n";
    fdecl += "\n";
    for (const auto& [name, u] : uniforms) {
      if (u.type == UNIFORM_FEATURE || u.inBlock) continue;
      if (vtokens.count(name)) vdecl += u.GetShaderStr(false) + "\n";
      if (ftokens.count(name)) fdecl += u.GetShaderStr(false) + "\n";
    }
    if (!uniforms.empty()) {
      bool vopen = false, fopen = false;
      for (const auto& [name, u] : uniforms) {
        if (u.type == UNIFORM_FEATURE || !u.inBlock) continue;
        if (vtokens.count(name)) {
          if (!vopen) vdecl += "layout (std140) uniform block_vs\n{\n";
          vopen = true;
          vdecl += u.GetShaderStr(true) + "\n";
        }
        if (ftokens.count(name)) {
          if (!fopen) fdecl += "layout (std140) uniform block_fs\n{\n";
          fopen = true;
          fdecl += u.GetShaderStr(true) + "\n";
        }
      }
      if (vopen) vdecl += "\n};\n";
      if (fopen) fdecl += "\n};\n";
    }
    vs += vdecl;
    fs += fdecl;
  }
  vs += vertexShader + "\n";
  fs += fragmentShader + "\n";
  vs.erase(std::remove(vs.begin(), vs.end(), '\r'), vs.end());
  fs.erase(std::remove(fs.begin(), fs.end(), '\r'), fs.end());
}

void GLTechniqueBase::BindAttributes(uint32_t prog) {
  uint32_t k = 0;
  for (size_t i = 0; i < pendingCount_; ++i) {
    const TDeclItem& d = decls[i];
    if (!IsAttribute(d)) continue;
    locations[d.name] = static_cast<int32_t>(k);
    glBindAttribLocation(prog, k, d.name.c_str());
    ++k;
  }
  attributeCount = k;
}

void GLTechniqueBase::ReadUniformBlocks() {
  GLint blocks = 0;
  glGetProgramiv(program, GL_ACTIVE_UNIFORM_BLOCKS, &blocks);
  for (GLint i = 0; i < blocks; ++i) {
    const GLuint index = static_cast<GLuint>(i);
    const UniformBlockLayout layout = ReadUniformBlockLayout(program, index);

    auto ub = std::make_unique<TUniformBuffer>();
    ub->blockIndex = index;
    ub->size = layout.size;
    ub->buffer = GLBuffer::createUniformBuffer(nullptr, static_cast<uint32_t>(layout.size), GL_STATIC_DRAW);
    ub->bindingPoint = index;
    ub->data.reset(new uint8_t[static_cast<size_t>(std::max(layout.size, 1))]());
    uniformBuffers.push_back(std::move(ub));

    for (const UniformBlockMember& member : layout.members) {
      const std::string name = member.name.substr(0, member.name.find('['));
      auto it = uniforms.find(name);
      if (it == uniforms.end()) {
        KLOGW(LOG_MODULE_PIPE, "shader uniform warning : unuse uniform in shader : {} ", name);
        continue;
      }
      it->second.blockOffsets[i] = {i, member.offset, member.arrayStride};
      it->second.inBlock = true;
    }
  }
}

bool GLTechniqueBase::createProgram(const std::vector<uint8_t>& binary, uint32_t binaryFormat) {
  const std::string header = extensions;
  // Only texts the library set, none of them a registry name (a package's text), are its own.
  const bool libraryText = HoldsLibraryText();
  VKAI_StackTimeProfileStart("timer_create_program");
  // As the script gave them: a build refused for room reads them again next time.
  const std::string givenVertex = vertexShader, givenFragment = fragmentShader;
  std::string code;
  const bool fragmentFromRegistry = GetShaderCodeFromShaderSourceManager(fragmentShader, code, header);
  if (fragmentFromRegistry) fragmentShader = code;
  const bool vertexFromRegistry = GetShaderCodeFromShaderSourceManager(vertexShader, code, header);
  if (vertexFromRegistry) vertexShader = code;

  const bool marked = vertexShader.find(kGL3Marker) != std::string::npos &&
                      fragmentShader.find(kGL3Marker) != std::string::npos;
  layout_ = (marked || vertexFromRegistry || fragmentFromRegistry) ? kelo::GLSLLayout::GL3 : kelo::GLSLLayout::Legacy;
  if (layout_ == kelo::GLSLLayout::Legacy)
    for (auto& [name, u] : uniforms) u.inBlock = false;

  std::string vs, fs;
  AssembleStages(vertexFromRegistry, fragmentFromRegistry, vs, fs);
  std::vector<TShaderItem> stages = {
      {GL_VERTEX_SHADER, kelo::ApplyShaderPrelude(vs, GL_VERTEX_SHADER, layout_)},
      {GL_FRAGMENT_SHADER, kelo::ApplyShaderPrelude(fs, GL_FRAGMENT_SHADER, layout_)},
  };
  // A text the check refuses is refused here with its one line, before the driver sees it; the
  // technique stays failed, and its caller knows it was refused.
  buildRefused = std::any_of(stages.begin(), stages.end(), [](const TShaderItem& s) {
    return !kelo::ShaderTextAllowed("a technique's program", s.source, s.type);
  });
  if (buildRefused) {
    createFailed = true;
    VKAI_StackTimeProfileStop("timer_create_program");
    return false;
  }
  // What the driver keeps of the program is the calling item's while it lives: a program a
  // native builds from its script's texts, or one the library builds because the item asked. A
  // refusal is that item's: the technique stays unbuilt, not failed, for the next caller.
  if (!chargedByName) {
    uint64_t tokens = 0;
    for (const TShaderItem& s : stages) tokens += kelo::ShaderTextTokens(s.source, s.type);
    if (!kelo::ProgramBuildFits("a technique's program", kelo::LinkedProgramBytes(tokens))) {
      buildRefused = true;
      vertexShader = givenVertex;
      fragmentShader = givenFragment;
      VKAI_StackTimeProfileStop("timer_create_program");
      return false;
    }
  }

  // A program from text that is not the library's is built in the shader trial first, also one
  // whose binary is at hand: what the driver builds at the first draw is the same. Each draw's
  // own build is tried at that draw.
  if (!libraryText || vertexFromRegistry || fragmentFromRegistry) {
    const kelo::trial::Stage tried[] = {{stages[0].type, stages[0].source}, {stages[1].type, stages[1].source}};
    buildRefusal = kelo::ProgramTrialRefusal("a technique's program", tried);
    if (!buildRefusal.empty()) {
      buildRefused = true;
      // Refused for want of the caller's time (its budget spent before or during the trial): the
      // technique stays unbuilt, as it was given, for its next call with a whole budget.
      if (kelo::ScriptBudgetSpent()) {
        vertexShader = givenVertex;
        fragmentShader = givenFragment;
      } else {
        createFailed = true;
      }
      VKAI_StackTimeProfileStop("timer_create_program");
      return false;
    }
  }

  if (!binary.empty()) {
    program = CreateProgramFromBinary(binary, binaryFormat);
    if (program != 0) {
      BindAttributes(program);
      fromBinary = true;
    }
  }
  if (program == 0) {
    program = createProgramFromString(stages, [this](uint32_t p) { BindAttributes(p); });
    fromBinary = false;
    if (program == 0) {
      createFailed = true;
      VKAI_StackTimeProfileStop("timer_create_program");
      return false;
    }
  }
  if (vertexFromRegistry || fragmentFromRegistry)
    for (auto& [name, u] : uniforms) u.inBlock = false;
  if (GLVersion.major >= 3) ReadUniformBlocks();
  for (size_t i = 0; i < pendingCount_; ++i) {
    const TDeclItem& d = decls[i];
    if (IsAttribute(d) || IsSwitch(d) || d.decl.empty()) continue;
    locations[d.name] = glGetUniformLocation(program, d.name.c_str());
  }
  for (auto& [name, u] : uniforms)
    if (!u.inBlock) u.location = glGetUniformLocation(program, name.c_str());
  VKAI_StackTimeProfileStop("timer_create_program");
  return true;
}

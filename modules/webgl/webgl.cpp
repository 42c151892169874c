// The gl object's forwards to GL, its bindings, and its object, shader-source and draw-buffer
// methods.
#include "modules/webgl/webgl.h"

#include <fmt/format.h>

#include "core/gl/gl_api.h"
#include "core/gl/gl_capabilities.h"
#include "core/gl/gl_enum_names.h"
#include "core/gl/gl_handed_target.h"
#include "core/gl/gl_state_calls.h"
#include "modules/webgl/program_bound_names.h"
#include "modules/webgl/script_gl_names.h"
#include "modules/webgl/webgl_checks.h"
#include "modules/webgl/webgl_guards.h"
#include "modules/webgl/webgl_storage.h"

namespace {

// The list applies this macro to each constant, so the values stand in the list's order. The
// array's size must match the list: a longer list does not compile, and a shorter one leaves zeros
// at the end.
#define KELO_WEBGL_VALUE(name) static_cast<int32_t>(GL_##name),
constexpr std::array<int32_t, WebGL::kConstantCount> kConstantValues = {KELO_WEBGL_CONSTANTS(KELO_WEBGL_VALUE)};
#undef KELO_WEBGL_VALUE

}  // namespace

// The context is dereferenced at once, so it must not be null.
WebGL::WebGL(DukValue::jscontext* context) : m_context(*context), m_constants(kConstantValues) {}

using kelo::webgl::ScriptGLKind;
using namespace kelo::webgl;  // the guards of webgl_methods.inc

// Writes one method for an entry of webgl_methods.inc: the name Clear would give a body that calls
// glClear. `parameters` and `arguments` bring their own parentheses, and returning a void call is
// valid C++ when `result` is void.
#define KELO_WEBGL_FORWARD(result, method, parameters, name, arguments) \
  result WebGL::method parameters {                                      \
    KELO_NEED_GL(gl##name);                                              \
    return gl##name arguments;                                           \
  }
// The guard is pasted ahead of the GL call, so one that throws leaves GL untouched. It can use the
// method's parameters and `call`, which for a method named clear reads "gl.clear"; a comma in it
// outside parentheses would split the macro argument.
#define KELO_WEBGL_GUARDED(result, method, parameters, name, arguments, guard) \
  result WebGL::method parameters { \
    KELO_NEED_GL(gl##name); \
    [[maybe_unused]] constexpr const char* call = "gl." #method; \
    guard; \
    return gl##name arguments; \
  }
#include "modules/webgl/webgl_methods.inc"

// Bindings.
void WebGL::activeTexture(uint32_t texture) {
  // The range is tested only while an item is at work. The lower bound matters because the
  // subtraction below is unsigned: TEXTURE0 + 5 gives unit 5, but a smaller value than TEXTURE0
  // would wrap to a huge unit.
  KELO_NEED_GL(glActiveTexture);
  // The units the library puts back for the host and between items.
  if (CurrentOwner() && (texture < GL_TEXTURE0 || texture >= GL_TEXTURE0 + uint32_t(GLHostState::kTextureUnits)))
    Refuse("activeTexture", "only TEXTURE0 to TEXTURE31 are units of the gl object");
  // The library may bind on the unit a script leaves active: the host's bindings of it are kept.
  GLHostState::ActivateTextureUnit(texture - GL_TEXTURE0);
}

void WebGL::bindBuffer(uint32_t target, uint32_t buffer) {
  KELO_NEED_GL(glBindBuffer);
  if (CurrentOwner() && !IsBufferTarget(target))
    Refuse("bindBuffer", kelo::GLName(target) + " is no buffer target");
  // Asked before the bind, so a refused buffer leaves the old binding in place.
  NeedUsable(ScriptGLKind::kBuffer, buffer, "gl.bindBuffer");
  glBindBuffer(target, buffer);
}

void WebGL::bindFramebuffer(uint32_t target, GLNameArg framebuffer) {
  KELO_NEED_GL(glBindFramebuffer);
  NeedBindableFramebuffer(framebuffer.name, "gl.bindFramebuffer");
  // Constructed after the check, so a refused name never gets this far, and it lives until the
  // function returns, so it spans the bind.
  const kelo::ItemRetargets change;
  glBindFramebuffer(target, framebuffer.name);
}

void WebGL::bindTexture(uint32_t target, GLNameArg texture) {
  KELO_NEED_GL(glBindTexture);
  if (CurrentOwner() && target != GL_TEXTURE_2D && target != GL_TEXTURE_CUBE_MAP)
    Refuse("bindTexture", kelo::GLName(target) + " is no texture target of the gl object");
  NeedUsable(ScriptGLKind::kTexture, texture.name, "gl.bindTexture");
  // Notes the unit this bind lands on, as an index: with TEXTURE3 active it passes 3.
  GLHostState::NoteScriptTextureUnit(uint32_t(kelo::GLInteger(GL_ACTIVE_TEXTURE) - GL_TEXTURE0));
  glBindTexture(target, texture.name);
}

void WebGL::viewport(int32_t x, int32_t y, int32_t width, int32_t height) {
  KELO_NEED_GL(glViewport);
  // Must stay a named object: an unnamed temporary would be destroyed before glViewport runs.
  const kelo::ItemRetargets change;
  glViewport(x, y, width, height);
}

// A name out of the item's reach gets 0 without GL being asked, the same answer as for a name that
// does not exist.
#define KELO_WEBGL_IS(method, kind, name) \
  uint8_t WebGL::method(uint32_t object) { \
    KELO_NEED_GL(gl##name); \
    return kelo::webgl::Reachable(kind, object) ? gl##name(object) : uint8_t(0); \
  }
KELO_WEBGL_IS(isBuffer, ScriptGLKind::kBuffer, IsBuffer)
KELO_WEBGL_IS(isProgram, ScriptGLKind::kProgram, IsProgram)
KELO_WEBGL_IS(isRenderbuffer, ScriptGLKind::kRenderbuffer, IsRenderbuffer)
KELO_WEBGL_IS(isShader, ScriptGLKind::kShader, IsShader)
KELO_WEBGL_IS(isTexture, ScriptGLKind::kTexture, IsTexture)
#undef KELO_WEBGL_IS

uint8_t WebGL::isFramebuffer(uint32_t name) {
  KELO_NEED_GL(glIsFramebuffer);
  // Only another item's framebuffer is hidden. One that no item made is still asked of GL, so a
  // script can recognise a framebuffer of the library or the host.
  const Reach reach = ReachOf(ScriptGLKind::kFramebuffer, name);
  if (reach == Reach::kOther) return 0;
  return glIsFramebuffer(name);
}

// Objects: names are plain numbers on the script side; an item owns what it creates, and only that.
namespace {

// When GL made nothing the name is 0: NoteScriptName records and charges nothing, and the script
// gets the 0.
uint32_t Made(ScriptGLKind kind, uint32_t name) {
  NoteScriptName(kind, name);
  return name;
}

template <typename Gen>
uint32_t Generate(ScriptGLKind kind, const char* call, Gen gen) {
  // Comes before `gen`, since an object made first and then refused would stay in GL with no entry
  // to release it by.
  NeedRoomForName(call);
  GLuint name = 0;
  gen(1, &name);
  return Made(kind, name);
}

// The words of the refusal: {"deleteBuffer", "buffer"} with name 7 gives "7 is no buffer this
// item's scripts created with gl".
struct Deletion {
  const char* method;
  const char* what;
};

// Deletion is silent while a safe release runs: the context the names belong to is gone. Name 0
// deletes nothing, as in GL.
template <typename Delete>
void DeleteScriptName(ScriptGLKind kind, uint32_t name, const Deletion& d, Delete del) {
  if (name == 0 || IS_SAFE_RELEASE) return;
  // Fails for a name of another item or the library, one recorded as not deletable, and one
  // already deleted. On success the charge is back and the entry gone before GL frees the number,
  // so an object that gets the same number later starts clean. The code relies on Refuse not
  // returning, as `del` comes next.
  if (!ForgetDeletableScriptName(kind, name))
    Refuse(d.method, std::to_string(name) + " is no " + d.what + " this item's scripts created with gl");
  del(name);
}

}  // namespace

uint32_t WebGL::createProgram() {
  KELO_NEED_GL(glCreateProgram);
  NeedRoomForName("gl.createProgram");
  // The names a program of this GL name had bound went with it.
  const uint32_t program = glCreateProgram();
  // Needed although deletion forgets them too: a device change clears the name tables without
  // calling `forgotten`. Digests left under this number would make KeepBoundName take a new
  // program's name for one already bound and skip its charge.
  ForgetBoundNames(program);
  // Made() is not used, as it passes no callback: with ForgetBoundNames given, the digests go when
  // the script deletes the program or its item is released.
  if (program != 0) NoteScriptName(ScriptGLKind::kProgram, program, true, ForgetBoundNames);
  return program;
}
uint32_t WebGL::createShader(uint32_t type) {
  KELO_NEED_GL(glCreateShader);
  NeedRoomForName("gl.createShader");
  const uint32_t shader = Made(ScriptGLKind::kShader, glCreateShader(type));
  // GL may give out the number of a deleted shader again, so what was kept under it is dropped
  // before the script gets the new one.
  ForgetCompiledText(shader);
  return shader;
}
int32_t WebGL::createBuffer() {
  KELO_NEED_GL(glGenBuffers);
  // With glad, glGenBuffers is a function pointer read at this point, so the KELO_NEED_GL line has
  // to stay ahead of it.
  return static_cast<int32_t>(Generate(ScriptGLKind::kBuffer, "gl.createBuffer", glGenBuffers));
}
uint32_t WebGL::createFramebuffer() {
  KELO_NEED_GL(glGenFramebuffers);
  return Generate(ScriptGLKind::kFramebuffer, "gl.createFramebuffer", glGenFramebuffers);
}
uint32_t WebGL::createRenderbuffer() {
  KELO_NEED_GL(glGenRenderbuffers);
  return Generate(ScriptGLKind::kRenderbuffer, "gl.createRenderbuffer", glGenRenderbuffers);
}
uint32_t WebGL::createTexture() {
  KELO_NEED_GL(glGenTextures);
  return Generate(ScriptGLKind::kTexture, "gl.createTexture", glGenTextures);
}

void WebGL::deleteBuffer(uint32_t buffer) {
  KELO_NEED_GL(glDeleteBuffers);
  // The lambda adapts a GL call that takes a count and an array to the single name
  // DeleteScriptName passes on.
  DeleteScriptName(ScriptGLKind::kBuffer, buffer, {"deleteBuffer", "buffer"},
                   [](GLuint name) { glDeleteBuffers(1, &name); });
}
void WebGL::deleteFramebuffer(GLNameArg framebuffer) {
  KELO_NEED_GL(glDeleteFramebuffers);
  // GL binds the default framebuffer in place of a deleted one that was bound, so later draws may
  // go there.
  DeleteScriptName(ScriptGLKind::kFramebuffer, framebuffer.name, {"deleteFramebuffer", "framebuffer"},
                   [](GLuint name) { glDeleteFramebuffers(1, &name); });
}
void WebGL::deleteProgram(uint32_t program) {
  KELO_NEED_GL(glDeleteProgram);
  // Forgetting the entry runs ForgetBoundNames before glDeleteProgram, while the number still
  // cannot belong to a newer program.
  DeleteScriptName(ScriptGLKind::kProgram, program, {"deleteProgram", "program"},
                   [](GLuint name) { glDeleteProgram(name); });
}
void WebGL::deleteRenderbuffer(uint32_t renderbuffer) {
  KELO_NEED_GL(glDeleteRenderbuffers);
  DeleteScriptName(ScriptGLKind::kRenderbuffer, renderbuffer, {"deleteRenderbuffer", "renderbuffer"},
                   [](GLuint name) { glDeleteRenderbuffers(1, &name); });
}
void WebGL::deleteShader(uint32_t shader) {
  KELO_NEED_GL(glDeleteShader);
  DeleteScriptName(ScriptGLKind::kShader, shader, {"deleteShader", "shader"},
                   [](GLuint name) { glDeleteShader(name); });
}
void WebGL::deleteTexture(GLNameArg texture) {
  KELO_NEED_GL(glDeleteTextures);
  DeleteScriptName(ScriptGLKind::kTexture, texture.name, {"deleteTexture", "texture"},
                   [](GLuint name) { glDeleteTextures(1, &name); });
}

// Programs and shaders.
void WebGL::shaderSource(uint32_t shader, ScriptText source) {
  KELO_NEED_GL(glShaderSource);
  OwnShader(shader, "gl.shaderSource");
  // Stored ahead of glShaderSource, so if this throws the shader keeps its earlier source in GL.
  StoreShaderText(shader, std::string_view(source.text, source.length), "gl.shaderSource");
  const GLchar* text = source.text;
  // With an explicit length GL reads just that many bytes and needs no terminating zero.
  const GLint length = static_cast<GLint>(source.length);
  glShaderSource(shader, 1, &text, &length);
}

// The draw buffers are the bound framebuffer's own state.
void WebGL::drawBuffers(ScriptData) {
  KELO_NEED_GL(glDrawBuffers);
  NeedOwnBoundFramebuffer(GL_DRAW_FRAMEBUFFER, "gl.drawBuffers");
  // Fragment output 0 goes to colour attachment 0 and output 1 to attachment 1.
  static constexpr GLenum kAttachments[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
  glDrawBuffers(2, kAttachments);
}

/*
 * Compiles named shader pairs once and draws each as a quad filling a render target.
 * PostProcessing looks up the program, refuses a missing target or a failed build, records the GL
 * bindings it will disturb, and leaves uniforms and the draw call to DoRender before putting
 * things back. The quad's GL objects are made on the first draw and, like the programs, are given
 * up in Destroy, after which the object can be used again. Drawing needs a current GL context.
 */
#include "modules/avt_components/scene/post_processor.h"

#include "core/backend/opengl/gl_backend.h"
#include "core/gl/context_seam.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_capabilities.h"
#include "core/gl/gl_pass_counter.h"
#include "core/gl/gl_shader.h"
#include "core/gl/gl_shader_prelude.h"
#include "core/gl/gl_state.h"
#include "modules/avt_components/scene/render_target.h"
#include "utils/log.h"

namespace Controller {

namespace {

// Drawn as a triangle fan.
constexpr float kQuad[] = {-1.f, -1.f, 1.f, -1.f, 1.f, 1.f, -1.f, 1.f};

constexpr Kelo::ClearBufferMask kClearAll =
    static_cast<Kelo::ClearBufferMask>(Kelo::kClearColor | Kelo::kClearDepth | Kelo::kClearStencil);

std::string PlatformDefines() {
  std::string defines = "#define PC_PLATFORM\n#define USE_GL_COMPATIBLE\n";
  if (!kelo::IS_OPENGL_3) defines += "#define IS_GL2\n";
  return defines;
}

// Only the first four characters count, underscore included: "tex_color" is a texture, while
// "texel_half_size" and "TexelSize" are plain values.
bool IsTextureEntry(const std::string& name) { return name.compare(0, 4, "tex_") == 0; }

// The GL name a "tex_" entry carries; 0 for a value no texture name can have.
GLuint TextureName(float value) {
  // The cast drops any fraction, so 7.5 gives texture 7. The range test comes first because
  // converting a negative, NaN or too large float to an unsigned integer is undefined in C++.
  return value >= 1.f && value < 4294967296.f ? static_cast<GLuint>(value) : 0u;
}

}  // namespace

void PostProcessor::CreateShader(const std::string& name, std::string vertexSource, std::string fragmentSource) {
  if (m_programs.count(name) != 0) return;
  const std::string defines = PlatformDefines();
  auto program = std::make_shared<GLProgram>();
  // Stored before compiling, so a failed build still leaves an entry and is not tried again on the
  // next call. Built and PostProcessing recognise such an entry by its program being 0.
  m_programs.emplace(name, program);
  // The defines go after a text's own #version line; a text without one gets the context's.
  program->Create(kelo::ApplyShaderPrelude(defines + vertexSource, GL_VERTEX_SHADER, kelo::GLSLLayout::Legacy),
                  kelo::ApplyShaderPrelude(defines + fragmentSource, GL_FRAGMENT_SHADER, kelo::GLSLLayout::Legacy));
}

bool PostProcessor::Built() const {
  if (m_programs.empty()) return false;
  for (const auto& [name, program] : m_programs)
    if (!program || program->program == 0) return false;
  return true;
}

void PostProcessor::MakeQuad() {
  if (m_quad_buffer == 0) {
    glGenBuffers(1, &m_quad_buffer);
    glBindBuffer(GL_ARRAY_BUFFER, m_quad_buffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof kQuad, kQuad, GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
  }
  // Only the name is made here; PostProcessing sets up the attribute on each draw, after binding
  // this vertex array.
  if (kelo::IS_CORE_PROFILE && m_quad_vao == 0) glGenVertexArrays(1, &m_quad_vao);
}

void PostProcessor::PostProcessing(const std::string& name, std::shared_ptr<RenderTarget>& target,
                                   const Uniforms& uniforms, bool clear) {
  auto it = m_programs.find(name);
  if (it == m_programs.end()) {
    KLOGI(LOG_MODULE_AVT, "PostProcessing::PostProcessing: no shader {}", name);
    return;
  }
  // A released target has no framebuffer: binding 0 would draw over the host's frame.
  if (!target || target->m_fbo == 0) {
    KLOGE(LOG_MODULE_AVT, "PostProcessing::PostProcessing: no render target for {}", name);
    return;
  }
  // Drawing with whatever program happens to be current would put another pass's output here.
  const GLuint program = it->second->program;
  if (program == 0) {
    KLOGD(LOG_MODULE_AVT, "PostProcessing::PostProcessing: shader {} did not build", name);
    return;
  }
  MakeQuad();

  // Read before target->bind(), which replaces both the framebuffer and the viewport. The vertex
  // array is queried only if the pass has its own, since otherwise its binding is left alone.
  GLint framebuffer = 0, vertexArray = 0;
  GLint viewport[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
  glGetIntegerv(GL_VIEWPORT, viewport);
  if (m_quad_vao != 0) {
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray);
    glBindVertexArray(m_quad_vao);
  }

  target->bind();
  if (clear) GLBackend::getInstance().ClearTarget(kClearAll, 1.f, 1.f, 1.f, 1.f, 1.f, 0);

  glBindBuffer(GL_ARRAY_BUFFER, m_quad_buffer);
  // The attribute takes its data from whichever array buffer is bound at this call, so the bind
  // above must come first. Each vertex is two tightly packed floats.
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  glEnableVertexAttribArray(0);
  glUseProgram(program);
  DoRender(program, uniforms);
  kelo::CountQuadPass(target->m_width, target->m_height);

  glUseProgram(0);
  glActiveTexture(GL_TEXTURE0);
  // Done while the pass's own vertex array is still bound, so the disable does not reach into the
  // caller's.
  glDisableVertexAttribArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  if (m_quad_vao != 0) glBindVertexArray(static_cast<GLuint>(vertexArray));
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
}

void PostProcessor::DoRender(uint32_t program, const Uniforms& uniforms) {
  GLint unit = 0;
  for (const auto& [key, values] : uniforms) {
    const bool texture = IsTextureEntry(key);
    if (texture && values.empty()) continue;
    // A name the program does not use gives -1, and GL silently ignores uniform calls with it. A
    // texture under such a name still takes up a unit.
    const GLint location = glGetUniformLocation(program, key.c_str());
    if (texture) {
      // Units follow the map's byte order, in which capitals precede small letters: tex_CoC gets
      // 0, tex_DOF 1 and tex_color 2. Plain values in between use up no unit.
      GLHostState::ActivateTextureUnit(static_cast<uint32_t>(unit));
      glBindTexture(GL_TEXTURE_2D, TextureName(values[0]));
      glUniform1i(location, unit);
      ++unit;
      continue;
    }
    const float* v = values.data();
    // The number of values picks the GLSL type, so two floats set a vec2. Any other count, such as
    // 5, is logged and leaves the uniform as it was.
    switch (values.size()) {
      case 1: glUniform1f(location, v[0]); break;
      case 2: glUniform2f(location, v[0], v[1]); break;
      case 3: glUniform3f(location, v[0], v[1], v[2]); break;
      case 4: glUniform4f(location, v[0], v[1], v[2], v[3]); break;
      case 16: glUniformMatrix4fv(location, 1, GL_FALSE, v); break;
      default: KLOGI(LOG_MODULE_AVT, "PostProcessor::DoRender: Invalid uniform data type!!!"); break;
    }
  }
  ++kelo::FramePassCounts().draws;
  glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
}

void PostProcessor::Destroy() {
  if (m_quad_buffer != 0) kelo::QueueGLDelete(kelo::GLObjectKind::kBuffer, m_quad_buffer);
  if (m_quad_vao != 0) kelo::QueueGLDelete(kelo::GLObjectKind::kVertexArray, m_quad_vao);
  m_quad_buffer = 0;
  m_quad_vao = 0;
  for (auto& [name, program] : m_programs) {
    if (!program || program->program == 0) continue;
    kelo::QueueGLDelete(kelo::GLObjectKind::kProgram, program->program);
    // The program object is shared, so anyone else holding it sees 0 rather than a name about to
    // be deleted.
    program->program = 0;
  }
  m_programs.clear();
  KLOGI(LOG_MODULE_AVT, "PostProcesser::Destroy");
}

}  // namespace Controller

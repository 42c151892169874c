/*
 * Draws one quad with shaders supplied by the caller into a named target and returns that target's
 * texture name. The script functions read their arguments in ScriptCall, the C++ ones pass theirs
 * directly, and both ways meet in Run, where a Pass constant picks the target. Run checks first,
 * prepares the technique next, and only then saves the framebuffer and frame state, which both
 * later exits restore. The quad's vertex buffer lives in g_context and is shared by the two
 * passes.
 */
#include "modules/global/passes/green_screen_pass.h"

#include <algorithm>
#include <memory>

#include "core/gl/gl_api.h"
#include "core/gl/gl_buffer.h"
#include "core/gl/gl_render_target.h"
#include "core/gl/gl_script_technique.h"
#include "core/gl/gl_technique_by_text.h"
#include "core/gl/gl_state.h"
#include "script/item_script.h"
#include "core/kelo_context.h"
#include "modules/global/passes/render_pass_support.h"
#include "modules/global/vantelisk/script_args.h"
#include "modules/webgl/native_gl_gate.h"
#include "modules/webgl/ngl_namespaces.h"
#include "modules/webgl/script_sized_target.h"
#include "utils/kept_key.h"
#include "utils/log.h"

namespace {

// What differs between the two passes; target is both the name the render target is requested
// under and the one compared with the current target.
struct Pass {
  const char* target;
  const char* log;
  const char* call;  // the script function, which sizes the target
};
constexpr Pass kGreenScreen{"g_rtt_green_screen_context1", "GreenScreenDo called...", "GreenScreen"};
constexpr Pass kGreenScreenChange{"g_rtt_green_screen_context2", "GreenScreenChangeDo called...", "GreenScreenChange"};

constexpr const char kVboName[] = "g_green_screen_vbo";
constexpr const char kTechniqueKind[] = "green_screen";
// Corners of the unit square in fan order, two floats each. They run from 0 to 1, not -1 to 1, so
// the vertex shader has to map them to clip space.
constexpr float kQuad[] = {0.f, 0.f, 1.f, 0.f, 1.f, 1.f, 0.f, 1.f};

// Each side must fit the smaller of the two limits: with a texture limit of 4096 and a viewport
// limit of 8192, a width of 4097 is refused. The limits start at 0, so a query that writes nothing
// refuses every size.
bool SizeAllowed(int width, int height) {
  GLint maxTexture = 0, maxViewport[2] = {0, 0};
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, maxViewport);
  return width > 0 && height > 0 && width <= std::min(maxTexture, maxViewport[0]) &&
         height <= std::min(maxTexture, maxViewport[1]);
}

// Creates the buffer on first use. The reference into the map stores the new name, and 0 there
// means not created yet.
uint32_t QuadBuffer() {
  static const std::string& name = kelo::KeptText(kVboName);  // longer than the short-string buffer
  uint32_t& vbo = g_context.m_vbos[name];
  if (vbo == 0) vbo = GLBuffer::createArrayBuffer(kQuad, sizeof(kQuad), GL_STATIC_DRAW);
  return vbo;
}

// The size, self-input and caller checks return 0 before any technique or framebuffer state
// changes, so they have nothing to undo.
unsigned int Run(const Pass& pass, int width, int height, const std::string& vertexShader,
                 const std::string& fragmentShader, const DukValue& uniforms) {
  KLOGD(LOG_MODULE_KELO_GLOBAL, "{}", pass.log);
  if (!SizeAllowed(width, height)) {
    KLOGE(LOG_MODULE_KELO_GLOBAL, "{}: refused size {}x{}", pass.target, width, height);
    return 0;
  }
  GLRenderTarget* entry = GLRenderTarget::CurRtt;
  if (entry && entry->name == pass.target) {
    KLOGE(LOG_MODULE_KELO_GLOBAL, "{}: the target is the current one, it cannot be its own input", pass.target);
    return 0;
  }

  // Without a current target the input is the texture named by the script object's
  // m_texid_raw_input.
  const uint32_t input = entry ? GLState::GetCurRttTex() : static_cast<uint32_t>(kelo::ScriptGetInt(kelo::VanteliskObject(), "m_texid_raw_input"));
  // A refused caller sets nothing, not even on its own technique.
  if (kelo::webgl::RefusedForCaller()) return 0;
  // The calling item's own technique of these very texts.
  GLTechnique& technique = *kelo::TechniqueOfTexts(
      kelo::webgl::CallerNamespace().techniques, kTechniqueKind, {vertexShader, fragmentShader}, [&] {
        auto made = std::make_shared<GLTechnique>();
        // Declared once: a technique whose program failed to build never takes them again.
        made->SetFragmentShader(fragmentShader);
        made->SetVertexShader(vertexShader);
        for (const char* varying :
             {"vec4 textureShift_1", "vec4 textureShift_2", "vec4 textureShift_3", "vec4 textureShift_4", "vec2 st"})
          made->SetVarying(varying);
        return made;
      });
  // Set on every call, since a technique found again may have a different input this time.
  technique.SetTexture2D("tex_src", input);
  technique.SetUniformJS(uniforms);  // may refuse the call: before GL is touched

  // Saved before the target is requested, so the failure branch below can restore the same state.
  GLState::PushFBO();
  GLState::saveFrame();
  // The live frame targets keep their size and samples: the pass draws into its own target only.
  std::shared_ptr<GLRenderTarget> target = kelo::webgl::ScriptSizedTarget(pass.call, pass.target, width, height);
  if (!target) {
    // The input and uniforms were already handed to the technique for a draw that will not happen.
    technique.DiscardPendingDraw();
    GLState::PopFBO();
    GLState::loadFrame();
    return 0;
  }
  // With blending and depth testing off, the shader's output, alpha included, replaces what the
  // target held under the quad.
  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  const uint32_t vbo = QuadBuffer();

  glViewport(0, 0, width, height);
  target->bind();
  technique.SetVertexPointer("P_quad", 2, GL_FLOAT, 0, 0, nullptr);
  technique.Draw(vbo, GL_TRIANGLE_FAN, 4);

  GLState::PopFBO();
  GLState::loadFrame();
  GLRenderTarget::CurRtt = entry;  // also when the saved framebuffer belongs to no target
  return target->getTex();
}

// The returned 1 tells Duktape that one value is on the stack, so a refusal reaches the script as
// the number 0, not undefined.
int PushResult(duk_context* ctx, unsigned int texture) {
  duk_push_uint(ctx, texture);
  return 1;
}

int ScriptCall(DukValue::jscontext& ctx, const Pass& pass) {
  const int width = kelo::script_args::Integer(ctx, 0, 0);
  const int height = kelo::script_args::Integer(ctx, 1, 0);
  const std::string vertexShader = kelo::script_args::String(ctx, 2);
  const std::string fragmentShader = kelo::script_args::String(ctx, 3);
  return PushResult(ctx, Run(pass, width, height, vertexShader, fragmentShader, ctx.Param(4)));
}

}  // namespace

unsigned int GreenScreenDo(int width, int height, const std::string& vertexShader, const std::string& fragmentShader,
                           const DukValue& uniforms) {
  return Run(kGreenScreen, width, height, vertexShader, fragmentShader, uniforms);
}

unsigned int GreenScreenChangeDo(int width, int height, const std::string& vertexShader,
                                 const std::string& fragmentShader, const DukValue& uniforms) {
  return Run(kGreenScreenChange, width, height, vertexShader, fragmentShader, uniforms);
}

int GreenScreen(DukValue::jscontext ctx) { return ScriptCall(ctx, kGreenScreen); }
int GreenScreenChange(DukValue::jscontext ctx) { return ScriptCall(ctx, kGreenScreenChange); }

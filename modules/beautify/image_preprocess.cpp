// The preprocess passes: the frame's input image pass (with the chain's snippets) run early, its
// result becoming the raw input that every later pass of the frame reads.
#include <memory>
#include <string>

#include "core/gl/gl_api.h"
#include "core/gl/gl_render_target.h"
#include "core/kelo_context.h"
#include "modules/beautify/beautify_image.h"
#include "modules/beautify/beautify_pass_support.h"
#include "modules/global/passes/input_image_pass.h"
#include "modules/global/vantelisk/stack_timer.h"
#include "script/duk_value.h"
#include "utils/kept_key.h"
#include "utils/log.h"

namespace {

using namespace kelo::beautify;

const std::string& kPlain = kelo::KeptText("vec4 shader_main(sampler2D tex,vec2 st){return texture2D(tex,st);}");
const std::string& kPingpong =
    kelo::KeptText("vec4 shader_main(sampler2D tex,vec2 st){/*ImagePreprocessPingpong*/return texture2D(tex,st);}");
const std::string& kMain = kelo::KeptText("g_rtt_context");
const std::string& kPong = kelo::KeptText("g_rtt_context3");

void ClearBound() {
  glClearColor(0.f, 0.f, 0.f, 0.f);
  glClearDepth(1.0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

// The plain input pass into the bound target: no uniforms, no parameters. A failure is logged
// when the pass's previous call drew.
bool DrawInput(const char* who, bool& failedBefore, const std::string& snippet, int width, int height) {
  duk_context* ctx = g_context.m_jscontext.get();
  bool drawn = false;
  if (ctx) {
    duk_push_object(ctx);
    const DukValue none = DukValue::take_from_stack(ctx, -1);
    drawn = RenderInputImage(snippet, none, none, float(width), float(height), 0.f, -1, 0) != 0;
  }
  if (!drawn) ReportFailedDraw(who, failedBefore);
  failedBefore = !drawn;
  return drawn;
}

// When the raw input is target's own texture, a copy of it becomes the raw input, so the input
// pass never samples the target it draws into. False when no copy could be made.
bool UnaliasRawInput(const GLRenderTarget& target) {
  const uint32_t input = RawInputTexture();
  if (input == 0 || input != target.getTex()) return true;
  BindingScope binding;
  const uint32_t copy = UnaliasedInput(input, target);
  if (copy == 0) return false;
  PublishRawInput(copy, false);
  return true;
}

}  // namespace

void BeautifyImage::ImagePreprocess(int width, int height) {
  static constexpr char kWho[] = "ImagePreprocess";
  if (!SizeAllowed(kWho, width, height)) return;
  if (std::shared_ptr<GLRenderTarget> before = ColourTarget(kPong); before && !UnaliasRawInput(*before)) return;
  g_context.SetPingPongContext(width, height);
  std::shared_ptr<GLRenderTarget> target = ColourTarget(kPong);
  if (!target) {
    KLOGE(LOG_MODULE_KELO_BEAUTY, "{}: no {}", kWho, kPong);
    return;
  }
  target->bind();
  glViewport(0, 0, width, height);
  ClearBound();
  static bool failedBefore = false;
  if (!DrawInput(kWho, failedBefore, kPlain, width, height)) return;
  PublishRawInput(target->getTex(), false);
  PublishRgbaFlag();
}

void BeautifyImage::ImagePreprocessPingpong(int width, int height) {
  static constexpr char kWho[] = "ImagePreprocessPingpong";
  kelo::StackTimer timer("timer_filteriamge_pingpong");
  if (!SizeAllowed(kWho, width, height)) return;
  std::shared_ptr<GLRenderTarget> main = ColourTarget(kMain), pong = ColourTarget(kPong);
  // The drawing goes into the bound target, which must have a texture to copy from.
  GLRenderTarget* drawn = GLRenderTarget::CurRtt;
  if (!main || !pong || !drawn || drawn->getTex() == 0) {
    KLOGE(LOG_MODULE_KELO_BEAUTY, "{}: needs {}, {} and a current target with a colour texture", kWho, kMain, kPong);
    return;
  }
  if (!UnaliasRawInput(*drawn)) return;
  g_context.m_input_rendered = true;
  static bool failedBefore = false;
  if (!DrawInput(kWho, failedBefore, kPingpong, width, height)) return;
  // The drawn target keeps the result; its copy in the other member of the pair (in
  // "g_rtt_context3" when some other target was drawn) becomes the raw input.
  GLRenderTarget* copy = drawn == pong.get() ? main.get() : pong.get();
  GLint viewport[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, viewport);
  copy->bind();
  glViewport(0, 0, copy->width, copy->height);
  ClearBound();
  g_context.CopyTex(drawn->getTex(), 0, 0, 0);
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  PublishRawInput(copy->getTex(), false);
  drawn->bind();
  PublishRgbaFlag();
}

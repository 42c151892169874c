#include "modules/gltechnique/gltechnique_module.h"

#include <iterator>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "core/gl/gl_api.h"
#include "core/gl/gl_render_target.h"
#include "core/gl/gl_script_technique.h"
#include "core/gl/gl_texture.h"
#include "core/gl/shader_text_check.h"
#include "core/gl/shader_trial.h"
#include "core/kelo_context.h"
#include "modules/webgl/native_gl_gate.h"
#include "modules/webgl/ngl_shares.h"
#include "script/dukglue/detail_method.h"
#include "script/dukglue/dukglue.h"

namespace {

// The texts a script gives a technique, in the order of GLTechnique's members below.
enum class Text : uint8_t { kExtensions, kVertex, kFragment, kVarying };

struct TextMethod {
  const char* name;  // as scripts call it, and as its refusals name it
  Text text;
  uint32_t stage;  // the stage it is read as
};
constexpr TextMethod kTextMethods[] = {{"SetExtensions", Text::kExtensions, GL_FRAGMENT_SHADER},
                                       {"SetVertexShader", Text::kVertex, GL_VERTEX_SHADER},
                                       {"SetFragmentShader", Text::kFragment, GL_FRAGMENT_SHADER},
                                       {"SetVarying", Text::kVarying, GL_FRAGMENT_SHADER}};

// What the program built from the technique's texts will hold, once `changed` is `m`'s text, is
// charged to the items that share the technique they made by name.
void ChargeTexts(const GLTechnique& t, Text changed, const kelo::ShaderTextMeasure& m, const char* call) {
  const std::string_view pieces[] = {t.extensions, t.vertexShader, t.fragmentShader, t.varyings};
  uint64_t tokens = m.tokens;
  for (size_t i = 0; i < std::size(pieces); ++i)
    if (Text(i) != changed || changed == Text::kVarying)
      tokens += kelo::ShaderTextTokens(pieces[i], kTextMethods[i].stage);
  for (const auto& [name, technique] : g_context.m_techniques) {
    if (technique.get() != &t) continue;
    kelo::webgl::ResizeShare(kelo::webgl::SharedKind::kTechnique, name, kelo::LinkedProgramBytes(tokens), call);
    return;
  }
}

void Apply(GLTechnique& t, Text which, const std::string& text) {
  switch (which) {
    case Text::kExtensions: t.SetExtensions(text); break;
    case Text::kVertex: t.SetVertexShader(text); break;
    case Text::kFragment: t.SetFragmentShader(text); break;
    case Text::kVarying: t.SetVarying(text); break;
  }
}

// A text is checked before the technique keeps it; a built technique keeps the texts it has.
template <size_t kMethod>
duk_ret_t SetText(duk_context* ctx) {
  return dukglue::detail::guarded(ctx, [ctx]() -> duk_ret_t {
    const TextMethod& method = kTextMethods[kMethod];
    GLTechnique* t = dukglue::detail::native_this<GLTechnique>(ctx);
    if (kelo::webgl::RefusedForCaller()) return 0;
    const std::string text = dukglue::types::DukType<std::string>::read(ctx, 0);
    if (t->program != 0) return 0;
    ChargeTexts(*t, method.text, kelo::NeedShaderText(method.name, text, method.stage), method.name);
    Apply(*t, method.text, text);
    return 0;
  });
}

template <size_t... kMethods>
void RegisterTextMethods(duk_context* ctx, std::index_sequence<kMethods...>) {
  (dukglue_register_c_method<GLTechnique>(ctx, SetText<kMethods>, 1, kTextMethods[kMethods].name), ...);
}

// A method of the technique class, refused before it reads its arguments or changes anything of the
// technique for code the library does not work for: a technique may be another item's (by name) or
// the library's, and what a method sets on it (uniforms, textures, buffers, what a draw consumes)
// shows in the next frame that draws with it.
template <auto kMethod>
struct Refusing;
template <typename R, typename... Ts, R (GLTechnique::*kMethod)(Ts...)>
struct Refusing<kMethod> {
  static constexpr duk_idx_t kArgs = sizeof...(Ts);
  static duk_ret_t Call(duk_context* ctx) {
    return dukglue::detail::guarded(ctx, [ctx]() -> duk_ret_t {
      GLTechnique* t = dukglue::detail::native_this<GLTechnique>(ctx);
      if (kelo::webgl::RefusedForCaller()) return 0;
      dukglue::detail::ArgsTuple<Ts...> args = dukglue::detail::get_stack_values<Ts...>(ctx);
      const auto call = [t](auto&... a) { return (t->*kMethod)(a...); };
      if constexpr (std::is_void_v<R>) {
        std::apply(call, args);
        return 0;
      } else {
        dukglue::types::DukType<std::decay_t<R>>::push(ctx, std::apply(call, args));
        return 1;
      }
    });
  }
};

template <auto kMethod>
void RegisterMethod(duk_context* ctx, const char* name) {
  dukglue_register_c_method<GLTechnique>(ctx, Refusing<kMethod>::Call, Refusing<kMethod>::kArgs, name);
}

// A draw, which builds the technique's program first: the shader trial's refusal of it is also the
// draw's script error, as the check's refusals of its texts are the setters'.
template <auto kMethod, const char* kCall>
struct Drawing;
template <typename... Ts, int (GLTechnique::*kMethod)(Ts...), const char* kCall>
struct Drawing<kMethod, kCall> {
  static duk_ret_t Call(duk_context* ctx) {
    return dukglue::detail::guarded(ctx, [ctx]() -> duk_ret_t {
      GLTechnique* t = dukglue::detail::native_this<GLTechnique>(ctx);
      if (kelo::webgl::RefusedForCaller()) return 0;
      dukglue::detail::ArgsTuple<Ts...> args = dukglue::detail::get_stack_values<Ts...>(ctx);
      const int drawn = std::apply([t](auto&... a) { return (t->*kMethod)(a...); }, args);
      if (!drawn && !t->buildRefusal.empty()) kelo::ThrowTrialRefusal(kCall, t->buildRefusal);
      duk_push_int(ctx, drawn);
      return 1;
    });
  }
};

template <auto kMethod, const char* kCall>
void RegisterDraw(duk_context* ctx, const char* name) {
  dukglue_register_c_method<GLTechnique>(ctx, Drawing<kMethod, kCall>::Call, Refusing<kMethod>::kArgs, name);
}

// As the draws' other refusals name them.
constexpr char kDraw[] = "technique.Draw";
constexpr char kDrawScreenQuad[] = "technique.DrawScreenQuad";
constexpr char kDrawScreenQuadQuick[] = "technique.DrawScreenQuadQuick";

void RegisterTexture(duk_context* ctx) {
  dukglue_register_constructor<GLTexture>(ctx, "GLTexture");
  dukglue_register_property(ctx, &GLTexture::getWidth, nullptr, "w");
  dukglue_register_property(ctx, &GLTexture::getHeight, nullptr, "h");
  dukglue_register_property(ctx, &GLTexture::getTex, nullptr, "m_tex");
}

void RegisterRenderTarget(duk_context* ctx) {
  dukglue_register_property(ctx, &GLRenderTarget::getTex, nullptr, "tex");
  dukglue_register_property(ctx, &GLRenderTarget::getFBO, nullptr, "fbo");
  dukglue_register_method(ctx, &GLRenderTarget::bindFromScript, "bind");
  dukglue_register_method(ctx, &GLRenderTarget::bindonlyFromScript, "bindonly");
  dukglue_set_base_class<GLRenderTarget, GLRenderTargetInner>(ctx);
}

void RegisterTechnique(duk_context* ctx) {
  RegisterDraw<&GLTechnique::Draw_js, kDraw>(ctx, "Draw");
  RegisterMethod<&GLTechnique::SwitchVBO_js>(ctx, "switchVBO");
  RegisterDraw<&GLTechnique::DrawScreenQuad_js, kDrawScreenQuad>(ctx, "DrawScreenQuad");
  RegisterDraw<&GLTechnique::DrawScreenQuadQuick_js, kDrawScreenQuadQuick>(ctx, "DrawScreenQuadQuick");
  RegisterMethod<&GLTechnique::SetTexture2D_js>(ctx, "SetTexture2D");
  RegisterMethod<&GLTechnique::SetIndexBuffer_js>(ctx, "SetIndexBuffer");
  RegisterMethod<&GLTechnique::SetVertexPointer_js>(ctx, "SetVertexPointer");
  RegisterMethod<&GLTechnique::SetPrecison_js>(ctx, "SetPrecison");
  RegisterMethod<&GLTechnique::SetUniformJS>(ctx, "SetUniformJS");
  RegisterTextMethods(ctx, std::make_index_sequence<std::size(kTextMethods)>());
}

}  // namespace

int GLTechnique_module_init(DukValue::jscontext* jsctx) {
  duk_context* ctx = jsctx->get();
  RegisterTexture(ctx);
  RegisterRenderTarget(ctx);
  RegisterTechnique(ctx);
  return 1;
}

int GLTechnique_module_destory() { return 1; }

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
#include "modules/webgl/ngl_namespaces.h"
#include "modules/webgl/webgl_checks.h"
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
// charged to the item whose namespace holds the technique.
void ChargeTexts(const GLTechnique& t, Text changed, const kelo::ShaderTextMeasure& m, const char* call) {
  const kelo::webgl::GLOwner owner = kelo::webgl::CurrentOwner();
  const std::string* name = kelo::webgl::NameOfTechnique(owner, t);
  if (!name) return;
  const std::string_view pieces[] = {t.extensions, t.vertexShader, t.fragmentShader, t.varyings};
  uint64_t tokens = m.tokens;
  for (size_t i = 0; i < std::size(pieces); ++i)
    if (Text(i) != changed || changed == Text::kVarying)
      tokens += kelo::ShaderTextTokens(pieces[i], kTextMethods[i].stage);
  kelo::webgl::ChargeNamed(owner, kelo::webgl::NamedKind::kTechnique, *name, kelo::LinkedProgramBytes(tokens), call);
}

// What a method does to the technique: draws with it, or sets something on it.
enum class Use : uint8_t { kDraw, kWrite };

// A technique an item sets anything on must be its own; one of the library's (or of any namespace
// but the caller's) it may only draw with, once built, as the library built it. `method` as
// scripts call it.
void NeedTechniqueFor(Use use, const GLTechnique& t, const char* method) {
  // The draw of a built technique, every frame's case, needs no look through the namespace.
  if ((use == Use::kDraw && t.program != 0) || kelo::webgl::HoldsTechnique(kelo::webgl::CurrentOwner(), t)) return;
  throw kelo::webgl::WebGLError(std::string("technique.") + method +
                                ": refused, the technique is not this item's: an item may only draw with it as built");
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
  return dukglue::detail::guarded_native(ctx, [ctx]() -> duk_ret_t {
    const TextMethod& method = kTextMethods[kMethod];
    GLTechnique* t = dukglue::detail::native_this<GLTechnique>(ctx);
    if (kelo::webgl::RefusedForCaller()) return 0;
    NeedTechniqueFor(Use::kWrite, *t, method.name);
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
// technique for code the library does not work for, and a method that sets something on it for an
// item whose namespace does not hold it: what a method sets on a technique (uniforms, textures,
// buffers, what a draw consumes) shows in the next frame that draws with it. A draw (`kBuilds`)
// builds the technique's program first: the shader trial's refusal of it is also the draw's script
// error, as the check's refusals of its texts are the setters'.
template <auto kMethod, Use kUse, bool kBuilds>
struct Refusing;
template <typename R, typename... Ts, R (GLTechnique::*kMethod)(Ts...), Use kUse, bool kBuilds>
struct Refusing<kMethod, kUse, kBuilds> {
  static constexpr duk_idx_t kArgs = sizeof...(Ts);
  static inline const char* name = "";  // as scripts call it, set where it is registered
  static duk_ret_t Call(duk_context* ctx) {
    return dukglue::detail::guarded_native(ctx, [ctx]() -> duk_ret_t {
      GLTechnique* t = dukglue::detail::native_this<GLTechnique>(ctx);
      if (kelo::webgl::RefusedForCaller()) return 0;
      NeedTechniqueFor(kUse, *t, name);
      dukglue::detail::ArgsTuple<Ts...> args = dukglue::detail::get_stack_values<Ts...>(ctx);
      const auto call = [t](auto&... a) { return (t->*kMethod)(a...); };
      if constexpr (std::is_void_v<R>) {
        std::apply(call, args);
        return 0;
      } else {
        const R result = std::apply(call, args);
        if constexpr (kBuilds)
          if (!result && !t->buildRefusal.empty())
            kelo::ThrowTrialRefusal(("technique." + std::string(name)).c_str(), t->buildRefusal);
        dukglue::types::DukType<std::decay_t<R>>::push(ctx, result);
        return 1;
      }
    });
  }
};

template <auto kMethod, Use kUse, bool kBuilds = false>
void RegisterMethod(duk_context* ctx, const char* name) {
  using Method = Refusing<kMethod, kUse, kBuilds>;
  Method::name = name;
  dukglue_register_c_method<GLTechnique>(ctx, Method::Call, Method::kArgs, name);
}

constexpr bool kBuilds = true;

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
  RegisterMethod<&GLTechnique::Draw_js, Use::kDraw, kBuilds>(ctx, "Draw");
  RegisterMethod<&GLTechnique::SwitchVBO_js, Use::kWrite>(ctx, "switchVBO");
  RegisterMethod<&GLTechnique::DrawScreenQuad_js, Use::kDraw, kBuilds>(ctx, "DrawScreenQuad");
  // The quick quad sets the texture it draws.
  RegisterMethod<&GLTechnique::DrawScreenQuadQuick_js, Use::kWrite, kBuilds>(ctx, "DrawScreenQuadQuick");
  RegisterMethod<&GLTechnique::SetTexture2D_js, Use::kWrite>(ctx, "SetTexture2D");
  RegisterMethod<&GLTechnique::SetIndexBuffer_js, Use::kWrite>(ctx, "SetIndexBuffer");
  RegisterMethod<&GLTechnique::SetVertexPointer_js, Use::kWrite>(ctx, "SetVertexPointer");
  RegisterMethod<&GLTechnique::SetPrecison_js, Use::kWrite>(ctx, "SetPrecison");
  RegisterMethod<&GLTechnique::SetUniformJS, Use::kWrite>(ctx, "SetUniformJS");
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

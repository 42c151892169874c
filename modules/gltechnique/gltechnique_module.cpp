#include "modules/gltechnique/gltechnique_module.h"

#include <iterator>
#include <string>
#include <string_view>
#include <utility>

#include "core/gl/gl_api.h"
#include "core/gl/gl_render_target.h"
#include "core/gl/gl_script_technique.h"
#include "core/gl/gl_texture.h"
#include "core/gl/shader_text_check.h"
#include "core/kelo_context.h"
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
  dukglue_register_method(ctx, &GLTechnique::Draw_js, "Draw");
  dukglue_register_method(ctx, &GLTechnique::SwitchVBO_js, "switchVBO");
  dukglue_register_method(ctx, &GLTechnique::DrawScreenQuad_js, "DrawScreenQuad");
  dukglue_register_method(ctx, &GLTechnique::DrawScreenQuadQuick_js, "DrawScreenQuadQuick");
  dukglue_register_method(ctx, &GLTechnique::SetTexture2D_js, "SetTexture2D");
  dukglue_register_method(ctx, &GLTechnique::SetIndexBuffer_js, "SetIndexBuffer");
  dukglue_register_method(ctx, &GLTechnique::SetVertexPointer_js, "SetVertexPointer");
  dukglue_register_method(ctx, &GLTechnique::SetPrecison_js, "SetPrecison");
  dukglue_register_method(ctx, &GLTechnique::SetUniformJS, "SetUniformJS");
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

#include "modules/gltechnique/gltechnique_module.h"

#include "core/gl/gl_render_target.h"
#include "core/gl/gl_script_technique.h"
#include "core/gl/gl_texture.h"
#include "script/dukglue/dukglue.h"

namespace {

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
  dukglue_register_method(ctx, &GLTechnique::SetExtensions_js, "SetExtensions");
  dukglue_register_method(ctx, &GLTechnique::SwitchVBO_js, "switchVBO");
  dukglue_register_method(ctx, &GLTechnique::SetVertexShader_js, "SetVertexShader");
  dukglue_register_method(ctx, &GLTechnique::SetFragmentShader_js, "SetFragmentShader");
  dukglue_register_method(ctx, &GLTechnique::DrawScreenQuad_js, "DrawScreenQuad");
  dukglue_register_method(ctx, &GLTechnique::DrawScreenQuadQuick_js, "DrawScreenQuadQuick");
  dukglue_register_method(ctx, &GLTechnique::SetVarying_js, "SetVarying");
  dukglue_register_method(ctx, &GLTechnique::SetTexture2D_js, "SetTexture2D");
  dukglue_register_method(ctx, &GLTechnique::SetIndexBuffer_js, "SetIndexBuffer");
  dukglue_register_method(ctx, &GLTechnique::SetVertexPointer_js, "SetVertexPointer");
  dukglue_register_method(ctx, &GLTechnique::SetPrecison_js, "SetPrecison");
  dukglue_register_method(ctx, &GLTechnique::SetUniformJS, "SetUniformJS");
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

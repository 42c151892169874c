// The gl object's module: one WebGL instance per process, its script object stored as the
// global "gl" of each realm the module is installed into, its methods (webgl_methods.inc) and its read-only constants on the class prototype.
#include "modules/webgl/native_gl_gate.h"
#include "modules/webgl/webgl.h"

#include "script/dukglue/dukglue.h"

namespace {

WebGL* pWebGL = nullptr;

// The method wrapped in the item's gl call state.
template <auto Method, typename R, typename... A>
constexpr auto Called(R (WebGL::*)(A...)) {
  return &WebGL::Called<Method, R, A...>;
}
#define KELO_WEBGL_CALLED(method) Called<&WebGL::method>(&WebGL::method)

void RegisterMethods(duk_context* ctx) {
#define KELO_WEBGL_FORWARD(result, method, parameters, name, arguments) \
  dukglue_register_method(ctx, KELO_WEBGL_CALLED(method), #method);
#define KELO_WEBGL_GUARDED(result, method, parameters, name, arguments, guard) \
  dukglue_register_method(ctx, KELO_WEBGL_CALLED(method), #method);
#define KELO_WEBGL_METHOD(method) dukglue_register_method(ctx, KELO_WEBGL_CALLED(method), #method);
#define KELO_WEBGL_ALIAS(alias, method) dukglue_register_method(ctx, KELO_WEBGL_CALLED(method), #alias);
#include "modules/webgl/webgl_methods.inc"
}
#undef KELO_WEBGL_CALLED

void RegisterConstants(duk_context* ctx) {
#define KELO_WEBGL_PROPERTY(name) dukglue_register_property(ctx, &WebGL::get##name, nullptr, #name);
  KELO_WEBGL_CONSTANTS(KELO_WEBGL_PROPERTY)
#undef KELO_WEBGL_PROPERTY
}

}  // namespace

int WebGL_module_init(void* context) {
  auto* handle = static_cast<DukValue::jscontext*>(context);
  duk_context* ctx = handle->get();
  // Never freed on a failed registration: the script object may already hold its address.
  const bool made = pWebGL == nullptr;
  auto* instance = made ? new WebGL(handle) : pWebGL;
  // Every native's GL, not only the gl object's, passes the gl object's rule.
  kelo::webgl::InstallNativeGLGate();
  dukglue_register_global(ctx, instance, "gl");
  RegisterMethods(ctx);
  RegisterConstants(ctx);
  pWebGL = instance;
  return made ? 1 : 0;
}

int WebGL_module_destory() {
  delete pWebGL;
  pWebGL = nullptr;
  return 1;
}

// Module registration: every script module of the library installed on the heap in one fixed
// order. The global module goes first: every later module finds "Vantelisk" by evaluating its
// name. Nothing is caught here; an error ends the registration at that module.
#include "modules/module_initialisers.h"

#include "modules/ecs_jsbinding/ecs_module.h"
#include "modules/gltechnique/gltechnique_module.h"
#include "modules/vkai_wrapper/vkai_script_module.h"

namespace {

// The entity and AI modules take the handle itself, the GL classes' module its typed address.
int EcsModuleInit(void* context) { return ECS_module_init(*static_cast<DukValue::jscontext*>(context)); }
int VkaiModuleInit(void* context) { return VKAI_module_init(*static_cast<DukValue::jscontext*>(context)); }
int GLTechniqueModuleInit(void* context) { return GLTechnique_module_init(static_cast<DukValue::jscontext*>(context)); }

}  // namespace

extern "C" int RegisterJSModules(void* context) {
  using Initialiser = int (*)(void*);
  static constexpr Initialiser kInitialisers[] = {
      Global_module_init,
      KeloGL_module_init,
      Beautification_Controller_module_init,
      FaceEditor_module_init,
      Makeup_Controller_module_init,
      WebGL_module_init,
      VkaiModuleInit,
      GLTechniqueModuleInit,
      registerFaceTransfer,
      physics_module_init,
      EcsModuleInit,
  };
  int result = 0;
  for (Initialiser init : kInitialisers) result = init(context);
  return result;
}

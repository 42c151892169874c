// Avatar exports of program binaries, scenes and their switches, instances and bundle binding.
#include "core/api/api_avatar_call.h"
#include "core/api/kelo_avatar_api.h"

using kelo::avatar_api::AvatarCall;
using Controller::ControllerManager;

extern "C" {

KELO_API int vkEnableBinaryShaderProgram(int enable) {
  return AvatarCall(__func__, 0, [&](ControllerManager& c) { return c.EnableBinaryShaderProgram(enable); });
}

KELO_API int vkSetBinaryShaderProgramDirectory(const char* directory) {
  return AvatarCall(__func__, 0, [&](ControllerManager& c) { return c.SetBinaryShaderProgramDirectory(directory); });
}

KELO_API int vkCreateScene(void) {
  return AvatarCall(__func__, -1, [](ControllerManager& c) { return static_cast<int>(c.CreateScene()); });
}

KELO_API int vkDestroyScene(int scene) {
  return AvatarCall(__func__, 0, [&](ControllerManager& c) { return c.DestroyScene(static_cast<unsigned int>(scene)); });
}

KELO_API int vkSetCurrentScene(int scene) {
  return AvatarCall(__func__, 0,
                    [&](ControllerManager& c) { return c.SetCurrentScene(static_cast<unsigned int>(scene)); });
}

KELO_API int vkBindItemsToScene(int scene, const int* items, int count) {
  return AvatarCall(__func__, 0, [&](ControllerManager&) {
    return g_context.BindItemsToController(static_cast<unsigned int>(scene), false, items, count);
  });
}

KELO_API int vkUnbindItemsFromScene(int scene, const int* items, int count) {
  return AvatarCall(__func__, 0, [&](ControllerManager&) {
    return g_context.UnbindItemsFromController(static_cast<unsigned int>(scene), false, items, count);
  });
}

KELO_API int vkEnableLowResolutionTexture(int scene, int enable) {
  return AvatarCall(__func__, 0, [&](ControllerManager& c) {
    return c.vkEnableLowResolutionTexture(static_cast<unsigned int>(scene), enable);
  });
}

KELO_API int vkCreateInstance(int scene) {
  return AvatarCall(__func__, 0, [&](ControllerManager& c) {
    return static_cast<int>(c.CreateInstance(static_cast<unsigned int>(scene)));
  });
}

KELO_API int vkDestroyInstance(int instance) {
  return AvatarCall(__func__, 0,
                    [&](ControllerManager& c) { return c.DestroyInstance(static_cast<unsigned int>(instance)); });
}

KELO_API int vkBindItemsToInstance(int instance, const int* items, int count) {
  return AvatarCall(__func__, 0, [&](ControllerManager&) {
    return g_context.BindItemsToController(static_cast<unsigned int>(instance), true, items, count);
  });
}

KELO_API int vkUnbindItemsFromInstance(int instance, const int* items, int count) {
  return AvatarCall(__func__, 0, [&](ControllerManager&) {
    return g_context.UnbindItemsFromController(static_cast<unsigned int>(instance), true, items, count);
  });
}

KELO_API int vkEnableInstanceModelMatToBone(int instance, int enable) {
  return kelo::avatar_api::InstanceParamCall(__func__, static_cast<unsigned int>(instance),
                                             {static_cast<float>(enable)});
}

KELO_API int vkEnableBloom(int scene, int enable) {
  return AvatarCall(__func__, 0,
                    [&](ControllerManager& c) { return c.EnableBloom(static_cast<unsigned int>(scene), enable); });
}

KELO_API int vkSetBloomParamters(int scene, float threshold, float intensity) {
  return AvatarCall(__func__, 0, [&](ControllerManager& c) {
    return c.SetBloomParam(static_cast<unsigned int>(scene), threshold, intensity);
  });
}

KELO_API int vkEnableDof(int scene, int enable) {
  return AvatarCall(__func__, 0,
                    [&](ControllerManager& c) { return c.EnableDof(static_cast<unsigned int>(scene), enable); });
}

KELO_API int vkEnableDofDebug(int scene, int enable) {
  return AvatarCall(__func__, 0,
                    [&](ControllerManager& c) { return c.EnableDofDebug(static_cast<unsigned int>(scene), enable); });
}

KELO_API int vkSetDofParamters(int scene, float focalLength, float focusDistance, float maxCoC, float aperture,
                               int kernelSize) {
  return AvatarCall(__func__, 0, [&](ControllerManager& c) {
    return c.SetDofParam(static_cast<unsigned int>(scene), focalLength, focusDistance, maxCoC, aperture, kernelSize);
  });
}

}  // extern "C"

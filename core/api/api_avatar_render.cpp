// Avatar exports that switch a scene's rendering features: the scene's own operations, or the
// controller's C-API parameter table under the export's name.
#include "core/api/api_avatar_call.h"
#include "core/api/kelo_avatar_api.h"

using Controller::ControllerManager;
using kelo::avatar_api::AvatarCall;
using kelo::avatar_api::InstanceParamCall;
using kelo::avatar_api::SceneParamCall;
using kelo::avatar_api::Trace;

extern "C" {

KELO_API int vkEnableRender(int scene, int enable) {
  return AvatarCall(__func__, 0,
                    [&](ControllerManager& c) { return c.EnableRender(static_cast<unsigned int>(scene), enable); });
}

KELO_API int vkEnableGroundReflection(int scene, int enable) {
  return AvatarCall(__func__, 0, [&](ControllerManager& c) {
    return c.EnableGroundReflection(static_cast<unsigned int>(scene), enable);
  });
}

KELO_API int vkSetGroundReflectionPrameters(int scene, float first, float second) {
  return AvatarCall(__func__, 0, [&](ControllerManager& c) {
    return c.SetGroundReflectionParam(static_cast<unsigned int>(scene), first, second);
  });
}

KELO_API int vkEnableHDRRGBA16F(int scene, int enable) {
  return AvatarCall(
      __func__, 0, [&](ControllerManager& c) { return c.EnableHDRRGBA16F(static_cast<unsigned int>(scene), enable); },
      Trace::kSilent);
}

KELO_API int vkEnableRenderCamera(int scene, int enable) {
  return SceneParamCall(__func__, static_cast<unsigned int>(scene), {static_cast<float>(enable)});
}

KELO_API int vkEnableBackgroundColor(int scene, int enable) {
  return SceneParamCall(__func__, static_cast<unsigned int>(scene), {static_cast<float>(enable)});
}

KELO_API int vkSetBackgroundColor(int scene, int red, int green, int blue, int alpha) {
  return SceneParamCall(__func__, static_cast<unsigned int>(scene),
                        {static_cast<float>(red), static_cast<float>(green), static_cast<float>(blue),
                         static_cast<float>(alpha)});
}

KELO_API int vkEnableLowQualityLighting(int scene, int enable) {
  return SceneParamCall(__func__, static_cast<unsigned int>(scene), {static_cast<float>(enable)});
}

KELO_API int vkEnableShadow(int scene, int enable) {
  return SceneParamCall(__func__, static_cast<unsigned int>(scene), {static_cast<float>(enable)});
}

KELO_API int vkSetShadowMapSize(int scene, int size) {
  return SceneParamCall(__func__, static_cast<unsigned int>(scene), {static_cast<float>(size)});
}

KELO_API int vkSetShadowBias(int scene, float uniform_bias, float normal_bias) {
  return SceneParamCall(__func__, static_cast<unsigned int>(scene), {uniform_bias, normal_bias});
}

KELO_API int vkSetInstanceShadowSampleOffset(int instance, int offset) {
  return InstanceParamCall(__func__, static_cast<unsigned int>(instance), {static_cast<float>(offset)});
}

KELO_API int vkSetInstanceShadowPCFLevel(int instance, int level) {
  return InstanceParamCall(__func__, static_cast<unsigned int>(instance), {static_cast<float>(level)});
}

}  // extern "C"

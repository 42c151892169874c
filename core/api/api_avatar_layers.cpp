// Avatar exports of a scene's background and sprite layers, and of its light animation.
#include "core/api/api_avatar_call.h"
#include "core/api/kelo_avatar_api.h"

using kelo::avatar_api::AvatarCall;
using Controller::ControllerManager;

extern "C" {

KELO_API int vkSetBackgroundParams(int scene, int bundle, float x_size, float y_size, float x_offset, float y_offset,
                                   int foreground, int scale_to_screen_aspect) {
  return AvatarCall(__func__, 0, [&](ControllerManager& c) {
    return c.SetBackgroundParams(static_cast<unsigned int>(scene), bundle, x_size, y_size, x_offset, y_offset,
                                 foreground, scale_to_screen_aspect);
  });
}

KELO_API int vkSetSpriteUsage(int scene, int bundle, int usage) {
  return AvatarCall(__func__, 0, [&](ControllerManager& c) {
    return c.SetSpriteUsage(static_cast<unsigned int>(scene), bundle, usage);
  });
}

KELO_API int vkSetSprite9Params(int scene, int bundle, int slice0, int slice1, int slice2, int slice3, float x_size,
                               float y_size, float x_offset, float y_offset, int foreground) {
  return AvatarCall(__func__, 0, [&](ControllerManager& c) {
    return c.SetSprite9Params(static_cast<unsigned int>(scene), bundle, slice0, slice1, slice2, slice3, x_size, y_size,
                              x_offset, y_offset, foreground);
  });
}

KELO_API int vkUpdateBackgroundTexture(int scene, int bundle, void* pixels, int width, int height) {
  return AvatarCall(__func__, 0, [&](ControllerManager& c) {
    return c.UpdateBackgroundTexture(static_cast<unsigned int>(scene), bundle, pixels, width, height);
  });
}

KELO_API int vkUpdateSprite9Texture(int scene, int bundle, void* pixels, int width, int height) {
  return AvatarCall(__func__, 0, [&](ControllerManager& c) {
    return c.UpdateSprite9Texture(static_cast<unsigned int>(scene), bundle, pixels, width, height);
  });
}

KELO_API int vkResetBackgroundAnimation(int scene, int bundle) {
  return AvatarCall(__func__, 0, [&](ControllerManager& c) {
    return c.ResetBackgroundAnimation(static_cast<unsigned int>(scene), bundle);
  });
}

KELO_API int vkEnableBackgroundAnimationLoop(int scene, int bundle, int enable) {
  return AvatarCall(__func__, 0, [&](ControllerManager& c) {
    return c.EnableBackgroundAnimationLoop(static_cast<unsigned int>(scene), bundle, enable != 0);
  });
}

KELO_API int vkResetLightAnimation(int scene) {
  return AvatarCall(__func__, 0,
                    [&](ControllerManager& c) { return c.ResetLightAnimation(static_cast<unsigned int>(scene)); });
}

}  // extern "C"

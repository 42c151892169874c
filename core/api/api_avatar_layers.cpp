// Avatar exports of a scene's background and sprite layers.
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

}  // extern "C"

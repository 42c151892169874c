// Avatar exports that recolour an instance and feed it expression data: a named colour and its
// intensity, blending, a preset expression and the two weight vectors (the last four handed to
// the controller's C-API table under the export's name).
#include <algorithm>
#include <span>

#include "core/api/api_avatar_call.h"
#include "core/api/kelo_avatar_api.h"

using Controller::ControllerManager;
using kelo::avatar_api::AvatarCall;
using kelo::avatar_api::InstanceParamCall;

namespace {

unsigned int Handle(int handle) { return static_cast<unsigned int>(handle); }

// count floats from values; a count of 0 or less reads nothing. A null array with a positive
// count is refused before the controller is reached.
int ArrayCall(const char* api, int instance, const float* values, int count) {
  if (count > 0 && !values) return 0;
  const size_t n = static_cast<size_t>(std::max(count, 0));
  return InstanceParamCall(api, Handle(instance), std::span<const float>(values, n));
}

}  // namespace

extern "C" {

KELO_API int vkSetInstanceColor(int instance, const char* name, int r, int g, int b) {
  return AvatarCall(__func__, 0,
                    [&](ControllerManager& c) { return c.SetInstanceColor(Handle(instance), name, r, g, b); });
}

KELO_API int vkSetInstanceColorIntensity(int instance, const char* name, float intensity) {
  return AvatarCall(__func__, 0, [&](ControllerManager& c) {
    return c.SetInstanceColorIntensity(Handle(instance), name, intensity);
  });
}

KELO_API int vkEnableInstanceExpressionBlend(int instance, int enable) {
  return InstanceParamCall(__func__, Handle(instance), {static_cast<float>(enable)});
}

KELO_API int vkSetInstanceBlendExpression(int instance, const float* expression, int count) {
  return ArrayCall(__func__, instance, expression, count);
}

KELO_API int vkSetInstanceExpressionWeight0(int instance, const float* weights, int count) {
  return ArrayCall(__func__, instance, weights, count);
}

KELO_API int vkSetInstanceExpressionWeight1(int instance, const float* weights, int count) {
  return ArrayCall(__func__, instance, weights, count);
}

}  // extern "C"

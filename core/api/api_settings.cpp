// Render, callback and AI-processor settings. Each setter stores under the global mutex, so a
// setting never changes halfway through a frame, and reaches the AI wrapper on the host's thread.
#include <chrono>
#include <cstdint>
#include <memory>

#include "core/api/api_guard.h"
#include "core/ecs/script_manager.h"
#include "core/gl/gl_capabilities.h"
#include "script/item_script.h"
#include "core/kelo_context.h"
#include "core/api/kelo_settings_api.h"
#include "core/native_callbacks.h"
#include "core/raw_item.h"
#include "core/tracking_internal.h"
#include "modules/vkai_wrapper/vkai_types.h"
#include "modules/vkai_wrapper/vkai_wrapper.h"
#include "script/dukglue/detail_errors.h"
#include "script/own_properties.h"
#include "script/script_budget.h"
#include "utils/log.h"

namespace {

VkAIWrapper& AI() { return VkAIWrapper::Instance(); }

// The item's SetCallBack(id); 0 when the handle names no item with that function.
int HandItemCallback(int handle, kelo::ItemCallback callback) {
  // Runs with the global mutex already held, which vkSetItemCallBack arranges through
  // LockedApiCall.
  KeloContext& c = g_context;
  // The local shared pointers keep the item and its script object alive until the function
  // returns, even if the script called below drops the item.
  std::shared_ptr<CRawItem> item = c.ItemAt(handle);
  std::shared_ptr<DukValue> script = item ? c.ScriptOf(item.get()) : nullptr;
  // A null script stands for both an unknown handle and an item without a script. The test comes
  // before Register, so no id is made for a callback that no item could receive.
  if (!script || !kelo::ScriptHasProperty(*script, "SetCallBack")) return 0;
  const uint64_t id = kelo::NativeCallbacks::Instance().Register(callback);
  try {
    // The script receives the id as a double, which holds whole numbers exactly up to 2^53.
    c.callItemMethod(item.get(), *script, "SetCallBack", static_cast<double>(id));
  } catch (const std::exception& e) {
    // The exception stops here, so a script that throws turns into a logged line and the result 0.
    kelo::LogScriptError(LOG_MODULE_PIPE, item.get(), e);
    return 0;
  }
  return 1;
}

}  // namespace

extern "C" {

// A refused value leaves the current budget as it was. For example, -5 is logged and gives 0, 0
// restores the default, and 250 sets 250 ms; the last two give 1.
KELO_API int vkSetItemTimeBudget(int milliseconds) {
  return kelo::LockedApiCall("vkSetItemTimeBudget", 0, [&] {
    if (milliseconds < 0) {
      KLOGE(LOG_MODULE_PIPE, "vkSetItemTimeBudget: {} ms refused: a budget is 1 ms or more, 0 the default of {} ms",
            milliseconds, kelo::kDefaultScriptTimeBudget.count());
      return 0;
    }
    kelo::SetScriptTimeBudget(milliseconds == 0 ? kelo::kDefaultScriptTimeBudget
                                                : std::chrono::milliseconds(milliseconds));
    return 1;
  });
}

// The flag is a variable of the library, not a member of the context, so it holds for the whole
// process. The result is 1 for either value and does not report the earlier setting.
KELO_API int vkSetUsePbo(bool enable) {
  kelo::LockedApiCall("vkSetUsePbo", [&] {
    KLOGD(LOG_MODULE_PIPE, "vkSetUsePbo({})", enable);
    kelo::USE_PBO = enable;
  });
  return 1;
}

// Kept in the context, unlike the pixel-buffer flag above; the store waits for the global mutex.
KELO_API int vkSetUseTexAsync(bool enable) {
  kelo::LockedApiCall("vkSetUseTexAsync", [&] {
    KLOGD(LOG_MODULE_PIPE, "vkSetUseTexAsync({})", enable);
    g_context.m_tex_async = enable;
  });
  return 1;
}

// The trace line comes before the locked call because it reads only the argument; the shared
// pointer itself is written under the lock. A later call replaces the callback set before.
KELO_API void vkSetHandGestureCallBack(void (*callback)(int gesture_type)) {
  KLOGD(LOG_MODULE_PIPE, "vkSetHandGestureCallBack:{}", reinterpret_cast<void*>(callback));
  kelo::LockedApiCall("vkSetHandGestureCallBack", [&] { g_context.m_hand_gesture_callback = callback; });
}

// Unlike the gesture callback, this one is not stored in the context: it is registered under an id
// and the id is handed to the item's own script. The result is 1 only if the item has a
// SetCallBack function and that function returns without an exception.
KELO_API int vkSetItemCallBack(int handle, void (*callback)(int, int)) {
  KLOGD(LOG_MODULE_PIPE, "{}:{}", "vkSetItemCallBack", reinterpret_cast<void*>(callback));
  return kelo::LockedApiCall("vkSetItemCallBack", 0, [&] { return HandItemCallback(handle, callback); });
}

// Both switches change within one locked call, so code that holds the same mutex cannot see one
// without the other. The wrapper gets a bool while the buffer setting gets the number itself: 2
// arrives as true in the first and as 2, twice, in the second.
KELO_API int vkSetUseAsyncAIInference(int enable) {
  kelo::LockedApiCall("vkSetUseAsyncAIInference", [&] {
    KLOGD(LOG_MODULE_PIPE, "vkSetUseAsyncAIInference:({})", enable);
    AI().SetUseAsyncInference(enable != 0);
    kelo::SetUseMultiBufferLocked(enable, enable);
  });
  return 1;
}

KELO_API void vkSetRenderPauseState(bool pause) {
  KLOGD(LOG_MODULE_PIPE, "{}: pause={}", "vkSetRenderPauseState", pause);
  kelo::LockedApiCall("vkSetRenderPauseState", [&] {
    KeloContext& c = g_context;
    // Stored before the early return below, because resuming must write false here too. The script
    // message goes out only when pausing, and only if a script manager exists.
    c.m_restart_clock = pause;
    if (!pause || !c.m_script_manager) return;
    DukValue message = c.m_jscontext.New();
    c.m_script_manager->broadcastMessage("OnApplicationPause", &message, false);
  });
}

// The mode is written through the script context, so the context's object must exist first.
// Without it the call logs an error and keeps nothing, and the host has to call again later.
KELO_API void vkSetForcePortraitMode(int mode) {
  kelo::LockedApiCall("vkSetForcePortraitMode", [&] {
    if (!g_context.m_jscontext.get()) {
      KLOGE(LOG_MODULE_PIPE, "vkSetForcePortraitMode: the script context has no Vantelisk object");
      return;
    }
    g_context.SetHostScriptValue("force_portrait", mode);
  });
}

// The angle goes to the AI wrapper as given, and the unit is whatever the wrapper expects; nothing
// is converted on the way.
KELO_API int vkSetFaceProcessorFov(float fov) {
  kelo::LockedApiCall("vkSetFaceProcessorFov", [&] {
    KLOGD(LOG_MODULE_PIPE, "vkSetFaceProcessorFov({})", fov);
    AI().SetFaceProcessorFov(fov);
  });
  return 1;
}

// Reading takes the lock as well, so the value cannot be read while vkSetFaceProcessorFov is
// changing it.
KELO_API float vkGetFaceProcessorFov(void) {
  return kelo::LockedApiCall("vkGetFaceProcessorFov", 0.0f, [] {
    KLOGD(LOG_MODULE_PIPE, "vkGetFaceProcessorFov called");
    return AI().GetFaceProcessorFov();
  });
}

// The number is forwarded unchanged, and the wrapper holds the setting; the context keeps no copy
// that could drift from it. The same goes for the other setters here that only call AI().
KELO_API void vkSetFaceDelayLeaveFrameNum(int frame_num) {
  kelo::LockedApiCall("vkSetFaceDelayLeaveFrameNum", [&] {
    KLOGD(LOG_MODULE_PIPE, "vkSetFaceDelayLeaveFrameNum frame_num:{}", frame_num);
    AI().FaceProcessorSetFaceDelayLeaveFrameNum(frame_num);
  });
}

KELO_API void vkSetFaceDelayLeaveEnable(bool use) {
  kelo::LockedApiCall("vkSetFaceDelayLeaveEnable", [&] {
    KLOGD(LOG_MODULE_PIPE, "vkSetFaceDelayLeaveEnable use:{}", use);
    AI().FaceProcesssorSetFaceDelayLeaveEnable(use);
  });
}

KELO_API void vkSetHumanSegScene(int seg_scene) {
  kelo::LockedApiCall("vkSetHumanSegScene", [&] {
    KLOGD(LOG_MODULE_PIPE, "vkSetHumanSegScene seg_scene:{}", seg_scene);
    AI().HumanProcesssorSetHumanSegScene(seg_scene);
  });
}

KELO_API void vkSetHandDetectEveryNFramesWhenNoHand(int frame_num) {
  kelo::LockedApiCall("vkSetHandDetectEveryNFramesWhenNoHand", [&] {
    KLOGD(LOG_MODULE_PIPE, "vkSetHandDetectEveryNFramesWhenNoHand frame_num:{}", frame_num);
    AI().HandProcessorSetDetectEveryNFramesWhenNoHand(frame_num);
  });
}

KELO_API void vkSetHumanSegMode(int flag) {
  kelo::LockedApiCall("vkSetHumanSegMode", [&] {
    KLOGD(LOG_MODULE_PIPE, "vkSetHumanSegMode flag:{}", flag);
    AI().HumanProcesssorSetMode(flag);
  });
}

// The trace line carries the wrapper method's name, not the export's, so search the log for
// FaceProcesssorSetModelConfig. The next three setters log in the same way.
KELO_API void vkSetFaceModelConfig(int config) {
  kelo::LockedApiCall("vkSetFaceModelConfig", [&] {
    KLOGD(LOG_MODULE_PIPE, "FaceProcesssorSetModelConfig:{}", config);
    AI().FaceProcesssorSetModelConfig(config);
  });
}

KELO_API void vkSetFaceAlgorithmConfig(int config) {
  kelo::LockedApiCall("vkSetFaceAlgorithmConfig", [&] {
    KLOGD(LOG_MODULE_PIPE, "FaceProcesssorSetAlgorithmConfig:{}", config);
    AI().FaceProcesssorSetAlgorithmConfig(config);
  });
}

KELO_API void vkSetHumanModelConfig(int config) {
  kelo::LockedApiCall("vkSetHumanModelConfig", [&] {
    KLOGD(LOG_MODULE_PIPE, "HumanProcesssorSetModelConfig:{}", config);
    AI().HumanProcesssorSetModelConfig(config);
  });
}

KELO_API void vkSetHumanAlgorithmConfig(int config) {
  kelo::LockedApiCall("vkSetHumanAlgorithmConfig", [&] {
    KLOGD(LOG_MODULE_PIPE, "HumanProcesssorSetAlgorithmConfig:{}", config);
    AI().HumanProcesssorSetAlgorithmConfig(config);
  });
}

KELO_API void vkSetModelToCPU(void) {
  kelo::LockedApiCall("vkSetModelToCPU", [] {
    KLOGD(LOG_MODULE_PIPE, "vkSetModelToCPU");
    AI().SetModelToCPU();
  });
}

KELO_API void vkSetMachineType(int flag) {
  kelo::LockedApiCall("vkSetMachineType", [&] {
    KLOGD(LOG_MODULE_PIPE, "vkSetMachineType flag:{}", flag);
    AI().ProcesssorSetMachineType(flag);
  });
}

// Stored in the context rather than the AI wrapper, although its neighbours go to the wrapper.
KELO_API void vkSetMakeupCoverResource(bool is_cover) {
  kelo::LockedApiCall("vkSetMakeupCoverResource", [&] {
    KLOGD(LOG_MODULE_PIPE, "vkSetMakeupCoverResource is_cover:{}", is_cover);
    g_context.m_makeup_cover = is_cover;
  });
}

KELO_API bool vkGetDelspotStatus(void) {
  return kelo::LockedApiCall("vkGetDelspotStatus", false, [] {
    // The render type is a set of bits, and the flag is widened to 64 bits before the mask is
    // applied. Other bits do not matter: if the flag were 8, a type of 12 would give true and a
    // type of 4 false.
    const bool open = (g_context.m_render_ai_type & uint64_t(kelo::VKAITYPE_FACEPROCESSOR_DELSPOT)) != 0;
    KLOGD(LOG_MODULE_PIPE, "vkGetDelspotStatus is_open:{}", open);
    return open;
  });
}

}  // extern "C"

// Library set-up and teardown, and the queries a host makes around them.
#include <algorithm>
#include <chrono>
#include <exception>
#include <mutex>

#include "common/zip_cache.h"
#include "core/gl/gl_loader.h"
#include "core/gl/shader_trial.h"
#include "core/api/api_guard.h"
#include "core/api/kelo_c_api.h"
#include "core/kelo_context.h"
#include "core/api/kelo_setup.h"
#include "core/api/kelo_cxx_api.h"
#include "modules/vkai_wrapper/vkai_wrapper.h"
#include "script/script_budget.h"
#include "utils/log.h"

std::atomic<int> g_kelo_inited{0};

namespace {

// The library's own environment is no item's work: while it is installed the budget is the
// library's default, whatever the host gives items.
class LibraryBudget {
 public:
  LibraryBudget() : items_(kelo::ScriptTimeBudget()) {
    kelo::SetScriptTimeBudget(std::max(items_, kelo::kDefaultScriptTimeBudget));
  }
  ~LibraryBudget() { kelo::SetScriptTimeBudget(items_); }
  LibraryBudget(const LibraryBudget&) = delete;
  LibraryBudget& operator=(const LibraryBudget&) = delete;

 private:
  const std::chrono::milliseconds items_;
};

}  // namespace

int vkSetup_Impl(float*, int, float*) {
  const kelo::HostCallName host_call(__func__);
  // GL loading and the script context happen once per process, whatever teardowns follow.
  static bool jsinited = false;
  std::lock_guard<std::mutex> lock(g_context.GetGMutex());
  try {
    KLOGD(LOG_MODULE_PIPE, "vkSetup called");
    if (g_kelo_inited.load() != 0) {
      KLOGI(LOG_MODULE_PIPE, "kelo already initialized and not destroyed");
      // A trial process that ended since, or never started, is started again.
      if (g_context.CurrentGLContext()) kelo::StartShaderTrial();
      return 1;
    }
    if (!jsinited) {
      if (void* gl = g_context.CurrentGLContext()) {
        KLOGD(LOG_MODULE_PIPE, "gl context:{:p}", gl);
        KLOGD(LOG_MODULE_PIPE, "kelo::InitOpenGL");
        kelo::InitOpenGL();
      }
    }
    // Items' programs are built first in a process of the library's own, with a context of the
    // host's kind: it starts now, in the background, while the script engine starts.
    if (g_context.CurrentGLContext()) kelo::StartShaderTrial();
    if (!jsinited) {
      KLOGD(LOG_MODULE_PIPE, "kelo::InitJSContext");
      const LibraryBudget library;
      g_context.InitJSContext();
      jsinited = true;
    }
    KLOGI(LOG_MODULE_PIPE, "vkSetup_Impl: sdk version {}", vkGetVersion());
    g_kelo_inited.exchange(1);
    KLOGD(LOG_MODULE_PIPE, "init finish");
    return 1;
  } catch (...) {
    KLOGE(LOG_MODULE_KELO, "g_kelo_inited:{} js_inited:{}", g_kelo_inited.load(), jsinited);
    KLOGE(LOG_MODULE_KELO, "set-up ended with an exception");
    return 0;
  }
}

extern "C" {

KELO_API int vkSetup(float* data, int dataSize, float* ardata) {
  const kelo::HostCallName host_call(__func__);
  if (host_call.refused()) return 0;
  try {
    return vkSetup_Impl(data, dataSize, ardata);
  } catch (...) {  // only the lock itself can throw here
    return 0;
  }
}

KELO_API void vkDestroyLibData(void) {
  const kelo::HostCallName host_call(__func__);
  if (host_call.refused()) return;
  try {
    g_kelo_inited.exchange(0);
    // What items handed in for later frames goes with the library's data; a frame reads it.
    kelo::LockedApiCall("vkDestroyLibData", [] { g_context.ForgetKeptFilters(nullptr); });
    VkAIWrapper::Instance().OnCameraChange();
    VkAIWrapper::Instance().TimerPoolReleaseMemory();
    // Pending disk-cache writes finish before the host may unload the library.
    CVeraRUD::ZipCache::Instance().JoinAll();
    // No process of the library's outlives its data: a host that waits for every child of its
    // own (a subreaper has adopted the trial) ends.
    kelo::EndShaderTrial();
    KLOGI(LOG_MODULE_PIPE, "vkDestroyLibData called");
  } catch (const std::exception& e) {
    KLOGE(LOG_MODULE_PIPE, "vkDestroyLibData exception:{}", e.what());
  }
}

KELO_API int vkIsLibraryInit(void) {
  const int inited = g_kelo_inited.load();
  KLOGD(LOG_MODULE_PIPE, "vkIsLibraryInit called({})", inited);
  return inited;
}

KELO_API int vkGetOpenGLSupported(void) { return kelo::IsGLSupported() ? 1 : 0; }

}  // extern "C"

// Exported with C++ linkage, as hosts link it.
KELO_API void vkInitReal() {}

#include "core/kelo_c_api.h"
#include "utils/log.h"
#include "modules/vkai_wrapper/vkai_wrapper.h"

extern "C" {

KELO_API int vkOpenFileLog(const char* path, int max_file_size, int max_files) {
  try {
    return kelo::Log::Instance()->OpenLog(path, max_file_size, max_files);
  } catch (...) {
    return -2;
  }
}

KELO_API int vkSetLogLevel(int level) {
  VkAIWrapper::Instance().SetLogLevel(level);
  return kelo::Log::Instance()->SetLogLevel(level);
}

KELO_API int vkGetLogLevel(void) { return kelo::Log::Instance()->GetLogLevel(); }

KELO_API void vkSetLogPrefix(const char* prefix) {
  try {
    kelo::Log::Instance()->SetLogPrefix(prefix);
  } catch (...) {
  }
}

}  // extern "C"

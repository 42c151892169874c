#include "core/api/kelo_c_api.h"
#include "utils/log.h"
#include "modules/vkai_wrapper/vkai_wrapper.h"

extern "C" {

KELO_API int vkOpenFileLog(const char* path, int max_file_size, int max_files) {
  const kelo::HostCallName host_call(__func__);
  if (host_call.refused()) return -1;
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
  const kelo::HostCallName host_call(__func__);
  if (host_call.refused()) return;
  try {
    kelo::Log::Instance()->SetLogPrefix(prefix);
  } catch (...) {
  }
}

}  // extern "C"

extern "C" {

KELO_API int vkFrameTimeProfileSetEnbale(bool enable) {
  return VkAIWrapper::Instance().FrameTimeProfileSetEnbale(enable);
}

KELO_API int vkFrameTimeProfileSetReportInterval(int interval) {
  return VkAIWrapper::Instance().FrameTimeProfileSetReportInterval(interval);
}

KELO_API int vkFrameTimeProfileSetReportDetail(bool detail) {
  return VkAIWrapper::Instance().FrameTimeProfileSetReportDetail(detail);
}

KELO_API int vkFrameTimeProfileSetAutoReportToConsole(bool enable) {
  return VkAIWrapper::Instance().FrameTimeProfileSetAutoReportToConsole(enable);
}

KELO_API int vkFrameTimeProfileSetAutoReportToFile(bool enable, const char* path) {
  return VkAIWrapper::Instance().FrameTimeProfileSetAutoReportToFile(enable, path);
}

KELO_API int vkFrameTimeProfileSetAutoReportToServer(bool enable, const char* address, int port) {
  return VkAIWrapper::Instance().FrameTimeProfileSetAutoReportToServer(enable, address, port);
}

KELO_API void vkRootTimeProfileStart(const char* name) { VkAIWrapper::Instance().RootTimeProfileStart(name); }

KELO_API void vkRootTimeProfileStop(const char* name) { VkAIWrapper::Instance().RootTimeProfileStop(name); }

KELO_API void vkStackTimeProfileStart(const char* name) { VkAIWrapper::Instance().StackTimeProfileStart(name); }

KELO_API void vkStackTimeProfileStop(const char* name) { VkAIWrapper::Instance().StackTimeProfileStop(name); }

KELO_API int vkFrameTimeProfileRelaseMemory(void) { return VkAIWrapper::Instance().FrameTimeProfileRelaseMemory(); }

}  // extern "C"

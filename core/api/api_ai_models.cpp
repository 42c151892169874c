// AI model packages: load, pre-process, release and query the model of an AI type, and the
// processors' model switch. A package is an envelope; the AI library sees its content only.
#include <exception>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/bundle_helper.h"
#include "core/api/api_guard.h"
#include "core/kelo_context.h"
#include "core/api/kelo_settings_api.h"
#include "modules/vkai_wrapper/vkai_wrapper.h"
#include "utils/log.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Opens the envelope into `bytes`; the envelope routine's code (0 on success). A refusal is one
// line with the code and why.
int OpenModelEnvelope(const void* data, int size, Bytes& bytes) {
  std::string refusal;
  // 0 means success here, the reverse of VerifySignature below, where 0 is the refusal.
  const int opened = CVeraRUD::BundleHelper::DecryptObfuscatedPackageAndVerify(static_cast<const unsigned char*>(data),
                                                                             size, bytes, &refusal);
  if (opened != 0) KLOGE(LOG_MODULE_PIPE, "Decrypt bundle failed, error:{}: {}", opened, refusal);
  return opened;
}

// The opened content without the envelope's signature trailer, which is no part of the model.
void DropSignatureTrailer(Bytes& bytes) { bytes.resize(CVeraRUD::BundleHelper::ContentSize(bytes)); }

// Returns 1 once the wrapper has created the model and 0 when the envelope, the signature or the
// wrapper refuses; the log line tells which. The trailer may go only after VerifySignature, which
// is given the content with the trailer still on it.
int LoadModel(const void* data, int size, int ai_type, Bytes& bytes) {
  if (OpenModelEnvelope(data, size, bytes) != 0) return 0;
  // Looks at the first four bytes of the package as handed in, not of the opened content, so data
  // must hold at least 4 bytes; the exported caller checks that.
  int marked = CVeraRUD::BundleHelper::ContainMagicCode(std::string(static_cast<const char*>(data), 4)) ? 1 : 0;
  std::string refusal;
  const int verified = CVeraRUD::BundleHelper::VerifySignature(bytes, marked, &refusal);
  if (verified == 0) {
    KLOGE(LOG_MODULE_PIPE, "VerifySignature Error: {}: {}", verified, refusal);
    return 0;
  }
  DropSignatureTrailer(bytes);
  const int created = VkAIWrapper::Instance().AIOnDemandCreateModel(ai_type, bytes) ? 1 : 0;
  if (created != 1) KLOGE(LOG_MODULE_PIPE, "AI Create Model failed, error:{}", created);
  return created;
}

}  // namespace

extern "C" {

// The host can tell three outcomes apart: 1 for a created model, 0 for a package or model that
// LoadModel refused, and -1 for a refused host call, null data, fewer than 4 bytes or an
// exception.
KELO_API int vkLoadAIModelFromPackage(const void* data, int size, int ai_type) {
  const kelo::HostCallName host_call(__func__);
  if (host_call.refused()) return -1;
  try {
    // Held through opening, verifying and creating, so another call that takes this mutex waits
    // for the whole load.
    std::lock_guard<std::mutex> lock(g_context.GetGMutex());
    KLOGD(LOG_MODULE_PIPE, "vkLoadAIModelFromPackage type:{} sz:{}", ai_type, size);
    if (!data) {
      KLOGE(LOG_MODULE_PIPE, "vkLoadAIModelFromPackage: no package (null data)");
      return -1;
    }
    // size is signed, so a negative count ends here too.
    if (size < 4) {
      KLOGE(LOG_MODULE_PIPE, "vkLoadAIModelFromPackage: {} bytes are no model package", size);
      return -1;
    }
    Bytes bytes;
    // The inner try logs a failure while the mutex is still held. overflow_error derives from
    // std::exception, so its handler has to stand first.
    try {
      return LoadModel(data, size, ai_type, bytes);
    } catch (const std::overflow_error& e) {
      KLOGE(LOG_MODULE_PIPE, "{} std::overflow_exception:{}", "vkLoadAIModelFromPackage", e.what());
    } catch (const std::exception& e) {
      KLOGE(LOG_MODULE_PIPE, "{} std::exception:{}", "vkLoadAIModelFromPackage", e.what());
    } catch (...) {
      KLOGE(LOG_MODULE_PIPE, "{} ... exception", "vkLoadAIModelFromPackage");
    }
    return -1;
  } catch (...) {
    return -1;  // the mutex itself failed
  }
}

KELO_API int vkPreprocessAIModelFromPackage(const void* data, int size, int ai_type) {
  return kelo::LockedApiCall("vkPreprocessAIModelFromPackage", 0, [&] {
    KLOGD(LOG_MODULE_PIPE, "vkPreprocessAIModelFromPackage type:{} sz:{}", ai_type, size);
    Bytes bytes;
    if (OpenModelEnvelope(data, size, bytes) != 0) return 0;
    DropSignatureTrailer(bytes);
    // The wrapper's number goes back unchanged, and anything but 1 is logged. A refused envelope
    // returns 0 before the wrapper is asked.
    const int result = VkAIWrapper::Instance().AIOnDemandPreprocessModel(ai_type, bytes);
    if (result != 1) KLOGE(LOG_MODULE_PIPE, "AI Create Model failed, error:{}", result);
    return result;
  });
}

// 0 covers a refused host call, a false answer from the wrapper and an exception alike; of these,
// this function logs only an exception thrown under the lock.
KELO_API int vkReleaseAIModel(int ai_type) {
  const kelo::HostCallName host_call(__func__);
  if (host_call.refused()) return 0;
  try {
    std::lock_guard<std::mutex> lock(g_context.GetGMutex());
    KLOGD(LOG_MODULE_PIPE, "vkReleaseAIModel type:{}", ai_type);
    try {
      return VkAIWrapper::Instance().AIOnDemandReleaseModel(ai_type) ? 1 : 0;
    } catch (...) {
      KLOGE(LOG_MODULE_PIPE, "vkReleaseAIModel exception");
    }
  } catch (...) {
  }
  return 0;
}

KELO_API int vkIsAIModelLoaded(int ai_type) {
  return kelo::LockedApiCall("vkIsAIModelLoaded", 0, [&] {
    KLOGD(LOG_MODULE_PIPE, "vkIsAIModelLoaded");
    return VkAIWrapper::Instance().AIOnDemandIsModelLoaded(ai_type) ? 1 : 0;
  });
}

KELO_API void vkProcessorChangeModel(int ai_type) {
  kelo::LockedApiCall("vkProcessorChangeModel", [&] {
    KLOGD(LOG_MODULE_KELO_BEAUTY, "{} call begin", "vkProcessorChangeModel");
    KLOGD(LOG_MODULE_KELO_BEAUTY, "vkProcessorChangeModel type:{}", ai_type);
    VkAIWrapper::Instance().ProcessorChangeModel(ai_type);
    KLOGD(LOG_MODULE_KELO_BEAUTY, "{} call end", "vkProcessorChangeModel");
  });
}

}  // extern "C"

// vkLoadTongueModel: the tongue network from a signed package holding a wrapped model.
#include <memory>
#include <string>
#include <vector>

#include "common/bundle_helper.h"
#include "common/zip_file.h"
#include "core/api/api_guard.h"
#include "core/kelo_context.h"
#include "core/api/kelo_settings_api.h"
#include "modules/vkai_wrapper/vkai_wrapper.h"
#include "utils/log.h"

namespace {

using Bytes = std::vector<unsigned char>;

// The model bytes of the package's "tongue.vkmodel"; false (logged) at the first failing step.
bool ReadTongueModel(const void* data, int size, Bytes& model) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  Bytes opened;
  int marked = 0;
  if (bytes && size >= 4)
    marked = CVeraRUD::BundleHelper::ContainMagicCode(std::string(reinterpret_cast<const char*>(bytes), 4)) ? 1 : 0;
  // The model runs on every frame: its package must carry a signature of the host's keys. A
  // refusal is one line that says why.
  std::string refusal;
  if (CVeraRUD::BundleHelper::DecryptObfuscatedPackageAndVerify(bytes, size, opened, &refusal) != 0 ||
      CVeraRUD::BundleHelper::VerifySignature(opened, marked, &refusal) == 0) {
    KLOGE(LOG_MODULE_PIPE, "Decrypt and Verify error! {}", refusal);
    return false;
  }
  CVeraRUD::CZipFile archive(std::make_shared<Bytes>(std::move(opened)));
  const Bytes entry = archive.ReadAll("tongue.vkmodel");
  if (entry.empty()) {
    KLOGE(LOG_MODULE_PIPE, "There is no NNModel");
    return false;
  }
  if (CVeraRUD::BundleHelper::DecryptObfuscatedPackageTF(entry, model) != 0) {
    KLOGD(LOG_MODULE_PIPE, "expression load model error!!!");
    return false;
  }
  return true;
}

}  // namespace

extern "C" {

KELO_API int vkLoadTongueModel(const void* data, int size) {
  return kelo::LockedApiCall("vkLoadTongueModel", 0, [&] {
    KeloContext& c = g_context;
    if (c.m_tongue_model_loaded) {
      KLOGD(LOG_MODULE_PIPE, "tongue module loaded({})", c.m_tongue_model_loaded);
      return 0;
    }
    Bytes model;
    if (!ReadTongueModel(data, size, model)) return 0;
    // Only a model that exists marks the load done, so a failed load can be tried again.
    if (!VkAIWrapper::Instance().TongueModelInit(model.data(), int(model.size()))) return 0;
    c.m_tongue_model_loaded = 1;
    return 1;
  });
}

}  // extern "C"

// Fuzz entry of the envelope opener: open, check the signature, unwrap a model, parse the archive.
#include <sodium.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/bundle_helper.h"
#include "common/package_keys.h"
#include "common/zip_file.h"
#include "fuzz_keys.h"
#include "utils/log.h"

namespace {

bool Init() {
  kelo::Log::m_log_modules = 0;
  const kelo::fuzz::Keys keys = kelo::fuzz::FixedKeys();
  CVeraRUD::PackageKeys::Instance().Set(keys.box.data(), keys.root_pk.data(), keys.model.data());
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = Init();
  (void)ready;
  using CVeraRUD::BundleHelper;
  const std::vector<unsigned char> input(data, data + size);
  int marked = BundleHelper::ContainMagicCode(std::string(input.begin(), input.end())) ? 1 : 0;

  std::vector<unsigned char> out;
  const int opened = BundleHelper::DecryptObfuscatedPackageAndVerify(input.data(), int(size), out);
  if (opened == 0) {
    if (BundleHelper::VerifySignature(out, marked) != 0) {
      CVeraRUD::CZipFile zip(std::make_shared<std::vector<unsigned char>>(std::move(out)), uint64_t{16} << 20);
      for (const auto& name : zip.AllFileNames()) zip.ReadAll(name);
    }
  } else if (!out.empty()) {
    __builtin_trap();  // a refused envelope leaves no bytes behind
  }
  // The opened form of a package (archive and trailer), as if the box had opened.
  for (int flag : {0, 1}) BundleHelper::VerifySignature(input, flag);
  std::vector<unsigned char> model;
  BundleHelper::DecryptObfuscatedPackageTF(input, model);

  // Inputs led by 0xA5 are sealed here first, so that opened contents of every shape are reached.
  if (size > 0 && data[0] == 0xA5) {
    static const kelo::fuzz::Keys keys = kelo::fuzz::FixedKeys();
    std::vector<unsigned char> sealed(24 + 16 + size - 1, 0);  // zero nonce
    crypto_secretbox_easy(sealed.data() + 24, data + 1, size - 1, sealed.data(), keys.box.data());
    std::vector<unsigned char> opened_back;
    if (BundleHelper::DecryptObfuscatedPackageAndVerify(sealed.data(), int(sealed.size()), opened_back) != 0 ||
        opened_back != std::vector<unsigned char>(data + 1, data + size))
      __builtin_trap();
    if (BundleHelper::VerifySignature(opened_back, marked) != 0) {
      CVeraRUD::CZipFile zip(std::make_shared<std::vector<unsigned char>>(std::move(opened_back)), uint64_t{16} << 20);
      for (const auto& name : zip.AllFileNames()) zip.ReadAll(name);
    }
  }
  return 0;
}

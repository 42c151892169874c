// Fuzz entry of the archive reader: parse, list, and read every entry in every form.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/zip_file.h"
#include "utils/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = (kelo::Log::m_log_modules = 0, true);
  (void)quiet;
  auto bytes = std::make_shared<std::vector<unsigned char>>(data, data + size);
  CVeraRUD::CZipFile zip(bytes, uint64_t{16} << 20);
  // Dropping the local reference first means the reads below depend on what the readers themselves
  // keep of the archive.
  bytes.reset();
  CVeraRUD::CZipFile copy(zip);
  for (const auto& name : zip.AllFileNames()) {
    std::vector<unsigned char> out;
    zip.ReadAll(name, out);
    zipWrapper view;
    copy.ReadAll(name, view);
    // Both forms of reading an entry must agree, in length and in last byte; the size test below
    // keeps an empty entry from being indexed at -1.
    if (view.size() != out.size()) __builtin_trap();
    if (view.size() && view.Data()[view.size() - 1] != out.back()) __builtin_trap();
  }
  return 0;
}

// In-memory ZIP writer for tests and the packing tool: stored or deflated entries, with or without
// data descriptors. Names are written as given (no checks), so tests can also build bad archives.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kelo::test {

class ZipWriter {
 public:
  enum class Method { kStored, kDeflate };

  struct Options {
    Method method = Method::kDeflate;
    bool data_descriptor = false;  // sizes and CRC after the data, zero in the local header
  };

  void Add(std::string name, std::string_view bytes, Options options);
  void Add(std::string name, const std::vector<unsigned char>& bytes, Options options);
  void Add(std::string name, std::string_view bytes) { Add(std::move(name), bytes, Options{}); }

  // The archive: local entries, central directory and end record.
  std::vector<unsigned char> Finish() const;

  // Offset of each entry's central directory record in the last Finish() result.
  struct Layout {
    std::vector<uint64_t> local_offsets;
    std::vector<uint64_t> central_offsets;
    uint64_t directory_offset = 0;
    uint64_t end_offset = 0;
  };
  const Layout& LastLayout() const { return layout_; }

 private:
  struct Entry {
    std::string name;
    std::vector<unsigned char> data;  // as written: stored bytes or the raw deflate stream
    uint32_t crc = 0;
    uint32_t size = 0;
    uint16_t method = 0;
    bool descriptor = false;
  };
  std::vector<Entry> entries_;
  mutable Layout layout_;
};

// Every file under root, named by its path below root, archived as `options` say.
std::vector<unsigned char> ZipFolder(const std::filesystem::path& root, ZipWriter::Options options = {});
// The folder copied aside (nothing when it does not exist), completed there by
// `python3 script kind <copy>` (the files a package makes at pack time), changed by `edit` when one
// is given, and archived; empty when the script fails.
std::vector<unsigned char> ZipFolderCompletedBy(const std::filesystem::path& root, const std::filesystem::path& script,
                                                const std::string& kind,
                                                const std::function<void(const std::filesystem::path&)>& edit = {});

}  // namespace kelo::test

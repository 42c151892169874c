// An opened package archive: a ZIP reader over bytes from outside, with lower-cased entry names.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/zip_entry.h"
#include "common/zip_wrapper.h"

namespace CVeraRUD {

class CZipFile {
 public:
  static constexpr uint64_t kDefaultMaxEntrySize = uint64_t{256} << 20;

  // Parses the central directory and copies each entry's bytes out of `bytes`, so the caller may
  // release them. A malformed archive is logged and has no entries; nothing is thrown for bad data.
  explicit CZipFile(std::shared_ptr<std::vector<unsigned char>> bytes,
                    uint64_t max_entry_size = kDefaultMaxEntrySize);
  // Own entry table, same entries and the same entry-map lock.
  CZipFile(const CZipFile& other);
  CZipFile& operator=(const CZipFile&) = delete;

  // Whole-entry reads. The name is lower-cased before the look-up. A missing or unreadable entry
  // leaves `out` untouched (the by-value form returns an empty vector).
  void ReadAll(std::string name, std::vector<unsigned char>& out);
  void ReadAll(std::string name, zipWrapper& out);
  std::vector<unsigned char> ReadAll(std::string name);

  // The entry's size as the central directory gives it (inflated size for a deflated entry), known
  // before anything is read or inflated; none for a missing entry. The name is lower-cased.
  std::optional<uint64_t> EntrySize(std::string name);

  // Entry names in ascending byte order.
  std::vector<std::string> AllFileNames();

  // Disk cache (zip_cache.cpp): writes every readable entry under the cache directory, each file
  // named by the SHA-1 of its bytes. Nothing happens while no cache directory is set.
  void CacheAllFiles();
  bool SaveCache(const std::string& name, const std::vector<unsigned char>& bytes);

  size_t EntryCount() const { return entries_.size(); }

  // Sees every entry name asked of any archive (lower-cased, held or not) with the archive asked,
  // on the asking thread: how a test learns which files the package's readers open. None (null)
  // by default.
  using AskObserver = void (*)(const CZipFile& archive, const std::string& name);
  static void ObserveAsks(AskObserver observer);
  // The same for this archive and its copies, and no other's while it is held.
  const void* Identity() const { return lock_.get(); }

 private:
  // The entry of a lower-cased name, refused or not.
  std::shared_ptr<ZipEntry> Lookup(const std::string& name);
  // The readable entry of a name; a refused one is logged.
  std::shared_ptr<ZipEntry> Find(std::string name);
  // Inflates a deflated entry into `dst` (uncompressed_size bytes) and checks its CRC.
  static bool Inflate(const ZipEntry& entry, unsigned char* dst);
  bool ParseZip(const std::vector<unsigned char>& bytes, std::string& error);

  std::shared_ptr<std::mutex> lock_;
  std::map<std::string, std::shared_ptr<ZipEntry>> entries_;
  uint64_t max_entry_size_;
};

}  // namespace CVeraRUD

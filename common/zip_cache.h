// The write-only disk cache of package entries: its directory, the mutex its writer holds, and
// the one writer thread. Files are named by the SHA-1 of their bytes; no entry name reaches the disk.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/zip_cache_worker.h"

namespace CVeraRUD {

class CZipFile;

class ZipCache {
 public:
  static ZipCache& Instance();

  // Refuses a null or empty directory (logged) and keeps the previous one.
  bool SetDirectory(const char* dir);
  std::string Directory() const;

  // Hands the archives to the writer thread, which writes them one after the other under the
  // cache mutex. Posts nothing while no directory is set.
  bool CacheAll(std::vector<std::shared_ptr<CZipFile>> archives);
  // Finishes every posted write and ends the writer thread (teardown).
  void JoinAll();
  size_t RunningThreads();

  std::mutex& CacheMutex() { return cache_mutex_; }

  ZipCache(const ZipCache&) = delete;
  ZipCache& operator=(const ZipCache&) = delete;
  ~ZipCache();

 private:
  ZipCache() = default;

  mutable std::mutex settings_mutex_;
  std::string directory_;
  std::mutex cache_mutex_;
  // Last member: it is joined first, while the mutex its jobs take still exists.
  ZipCacheWorker worker_;
};

}  // namespace CVeraRUD

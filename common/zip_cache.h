// The write-only disk cache of package entries: its directory, the mutex its writer threads hold,
// and those threads. Files are named by the SHA-1 of their bytes; no entry name reaches the disk.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace CVeraRUD {

class CZipFile;

class ZipCache {
 public:
  static ZipCache& Instance();

  // Refuses a null or empty directory (logged) and keeps the previous one.
  bool SetDirectory(const char* dir);
  std::string Directory() const;

  // Starts one thread that writes every archive, one after the other under the cache mutex.
  // Starts nothing while no directory is set.
  bool CacheAll(std::vector<std::shared_ptr<CZipFile>> archives);
  void JoinAll();
  size_t RunningThreads();

  std::mutex& CacheMutex() { return cache_mutex_; }

  ZipCache(const ZipCache&) = delete;
  ZipCache& operator=(const ZipCache&) = delete;
  ~ZipCache();

 private:
  ZipCache() = default;

  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  void ReapFinished();

  mutable std::mutex settings_mutex_;
  std::string directory_;
  std::mutex cache_mutex_;
  std::mutex workers_mutex_;
  std::vector<Worker> workers_;
};

}  // namespace CVeraRUD

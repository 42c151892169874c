/*
 * Writes the readable, non-empty entries of archives to a directory, each under the digest of its
 * bytes. CacheAll posts a batch to the worker, whose job runs CacheAllFiles on each archive; that
 * reads an entry and passes it to SaveCache, which writes unless the digest name already exists.
 * SetDirectory must come first, and JoinAll waits for the posted batches.
 */
#include "common/zip_cache.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fmt/format.h>

#include "common/zip_file.h"
#include "utils/log.h"
#include "utils/sha1.h"

namespace CVeraRUD {
namespace {

std::string DigestOf(const std::vector<unsigned char>& bytes) {
  constexpr size_t kChunk = 1 << 16;
  SHA1 sha;
  std::string chunk;
  for (size_t at = 0; at < bytes.size(); at += kChunk) {
    // 150000 bytes go in as 65536, 65536 and 18928; an empty vector adds nothing and gives the
    // digest of no bytes.
    const size_t n = std::min(kChunk, bytes.size() - at);
    chunk.assign(reinterpret_cast<const char*>(bytes.data() + at), n);
    sha.update(chunk);
  }
  return sha.final();
}

// Writes to a temporary file in the same directory and renames it, so the cache never holds a
// partial file under a digest name.
bool WriteAtomically(const std::filesystem::path& target, const std::vector<unsigned char>& bytes) {
  // rename replaces a name atomically only within one file system, hence the target's own
  // directory. mkstemp overwrites the six X characters in tmp.
  std::string tmp = (target.parent_path() / fmt::format(".{}.XXXXXX", target.filename().string())).string();
  const int fd = mkstemp(tmp.data());
  if (fd < 0) {
    KLOGE(LOG_MODULE_PIPE, "cache: cannot create a file in {}: {}", target.parent_path().string(), std::strerror(errno));
    return false;
  }
  size_t done = 0;
  bool ok = true;
  while (ok && done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else done += size_t(n);
  }
  ok = ok && fdatasync(fd) == 0;
  // close stands first so that the descriptor is released even after a failed write. The fdatasync
  // ahead of the rename keeps the digest name from appearing before its data.
  ok = (close(fd) == 0) && ok;
  ok = ok && std::rename(tmp.c_str(), target.c_str()) == 0;
  if (!ok) {
    KLOGE(LOG_MODULE_PIPE, "cache: writing {} failed: {}", target.string(), std::strerror(errno));
    unlink(tmp.c_str());
  }
  return ok;
}

}  // namespace

ZipCache& ZipCache::Instance() {
  // Never deleted, so no static destructor ends the writer thread; JoinAll does.
  static auto& cache = *new ZipCache();
  return cache;
}

ZipCache::~ZipCache() { JoinAll(); }

bool ZipCache::SetDirectory(const char* dir) {
  if (!dir || !*dir) {
    KLOGE(LOG_MODULE_PIPE, "cache directory refused: {}", dir ? "empty path" : "null path");
    return false;
  }
  std::lock_guard<std::mutex> guard(settings_mutex_);
  directory_ = dir;
  return true;
}

std::string ZipCache::Directory() const {
  std::lock_guard<std::mutex> guard(settings_mutex_);
  return directory_;
}

bool ZipCache::CacheAll(std::vector<std::shared_ptr<CZipFile>> archives) {
  if (Directory().empty()) return false;
  KLOGD(LOG_MODULE_PIPE, "cache thread create");
  // The job owns the shared pointers, so the archives live until it has run. A true result means
  // queued, not written.
  worker_.Post([this, archives = std::move(archives)]() {
    KLOGD(LOG_MODULE_PIPE, "cache thread run");
    std::lock_guard<std::mutex> cache_guard(cache_mutex_);
    for (const auto& archive : archives)
      if (archive) archive->CacheAllFiles();
  });
  return true;
}

void ZipCache::JoinAll() { worker_.Join(); }

size_t ZipCache::RunningThreads() { return worker_.Threads(); }

void CZipFile::CacheAllFiles() {
  const std::string dir = ZipCache::Instance().Directory();
  if (dir.empty()) return;
  KLOGD(LOG_MODULE_PIPE, "{}: cache zip", dir);
  // AllFileNames gives up the archive's mutex before ReadAll takes it again. A refused entry
  // leaves bytes empty and is skipped.
  for (const std::string& name : AllFileNames()) {
    std::vector<unsigned char> bytes;
    ReadAll(name, bytes);
    if (!bytes.empty()) SaveCache(name, bytes);
  }
}

bool CZipFile::SaveCache(const std::string& name, const std::vector<unsigned char>& bytes) {
  const std::string dir = ZipCache::Instance().Directory();
  if (dir.empty()) return false;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    KLOGE(LOG_MODULE_PIPE, "cache: cannot create {}: {}", dir, ec.message());
    return false;
  }
  const std::filesystem::path target = std::filesystem::path(dir) / DigestOf(bytes);
  KLOGD(LOG_MODULE_PIPE, "save {} {}", name, target.string());
  if (std::filesystem::exists(target, ec)) return true;  // same bytes, already written
  return WriteAtomically(target, bytes);
}

}  // namespace CVeraRUD

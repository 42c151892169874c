// The disk cache run from the C API: the archives of the live items, under the global mutex.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>

#include "common/package_test_support.h"
#include "common/zip_cache.h"
#include "common/zip_file.h"
#include "core/kelo_context.h"
#include "core/api/kelo_package_api.h"
#include "core/raw_item.h"
#include "support/zip_writer.h"
#include "utils/sha1.h"

namespace kelo::test {
namespace {

using CVeraRUD::ZipCache;

std::shared_ptr<CVeraRUD::CZipFile> Archive(const std::string& name, const Bytes& bytes) {
  ZipWriter writer;
  writer.Add(name, bytes, {});
  return std::make_shared<CVeraRUD::CZipFile>(std::make_shared<Bytes>(writer.Finish()));
}

// A set makes the comparison independent of the order in which the directory is listed.
std::set<std::string> FileNames(const std::filesystem::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

std::string Sha1(const Bytes& b) { return Algorithm::SHA1Digest(std::string(b.begin(), b.end())); }

TEST(ItemCache, RunCacheWritesTheArchivesOfTheLiveItems) {
  TempDir dir;
  vkSetCacheDirectory(dir.path().c_str());
  const Bytes kept = RandomBytes(3000, 1), gone = RandomBytes(2000, 2);
  const int live = g_context.AllocRawItemHandle(std::make_shared<CRawItem>(Archive("a.glsl", kept)));
  const int destroyed = g_context.AllocRawItemHandle(std::make_shared<CRawItem>(Archive("b.glsl", gone)));
  const int bare = g_context.AllocRawItemHandle(std::make_shared<CRawItem>());  // no archive
  // Empties the slot directly; its archive must then no longer be cached.
  g_context.m_items[static_cast<size_t>(destroyed)].reset();
  vkRunCache();
  // Waits for the cache's outstanding work, so the directory is complete before it is listed.
  ZipCache::Instance().JoinAll();
  // The one file is named by the SHA-1 of the entry's unpacked bytes, not of the archive. The item
  // without an archive adds nothing.
  EXPECT_EQ(FileNames(dir.path()), (std::set<std::string>{Sha1(kept)}));
  // g_context outlives the test, so items left here would be seen by later tests.
  g_context.m_items[static_cast<size_t>(live)].reset();
  g_context.m_items[static_cast<size_t>(bare)].reset();
}

TEST(ItemCache, CacheCallsWaitForTheGlobalMutex) {
  TempDir dir;
  const std::string path = (dir / "held").string();
  std::unique_lock<std::mutex> frame(g_context.GetGMutex());
  std::atomic<int> returned{0};
  std::thread host([&] {
    vkSetCacheDirectory(path.c_str());
    ++returned;
    vkRunCache();
    ++returned;
  });
  // Gives the other thread time to reach the lock. If it starts late the check merely proves less;
  // it cannot fail wrongly.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(returned.load(), 0);
  EXPECT_NE(ZipCache::Instance().Directory(), path);
  // The unlock must come before join, since the other thread cannot finish while the mutex is
  // held.
  frame.unlock();
  host.join();
  EXPECT_EQ(returned.load(), 2);
  EXPECT_EQ(ZipCache::Instance().Directory(), path);
  // Lets cache work end before the temporary directory goes away.
  ZipCache::Instance().JoinAll();
}

}  // namespace
}  // namespace kelo::test

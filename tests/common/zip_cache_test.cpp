#include "common/zip_cache.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <regex>
#include <set>
#include <thread>

#include "common/package_test_support.h"
#include "common/zip_file.h"
#include "core/api/kelo_package_api.h"
#include "support/zip_writer.h"
#include "utils/sha1.h"

namespace {

using CVeraRUD::CZipFile;
using CVeraRUD::ZipCache;
using kelo::test::Bytes;
using kelo::test::LogCapture;
using kelo::test::TempDir;
using kelo::test::ZipWriter;

std::string Sha1(const Bytes& b) { return Algorithm::SHA1Digest(std::string(b.begin(), b.end())); }

std::shared_ptr<CZipFile> Archive(const std::vector<std::pair<std::string, Bytes>>& files) {
  ZipWriter writer;
  for (const auto& [name, bytes] : files) writer.Add(name, bytes, {});
  return std::make_shared<CZipFile>(std::make_shared<Bytes>(writer.Finish()));
}

std::set<std::string> FileNames(const std::filesystem::path& dir) {
  std::set<std::string> names;
  if (!std::filesystem::exists(dir)) return names;
  for (const auto& item : std::filesystem::directory_iterator(dir)) names.insert(item.path().filename().string());
  return names;
}

// Runs first in its process: the cache directory cannot be unset once set.
TEST(ZipCacheTest, NothingIsCachedWithoutADirectory) {
  TempDir dir;
  auto zip = Archive({{"a.txt", {1, 2, 3}}});
  vkRunCache();
  EXPECT_EQ(ZipCache::Instance().RunningThreads(), 0u);
  EXPECT_FALSE(ZipCache::Instance().CacheAll({zip}));
  zip->CacheAllFiles();
  EXPECT_FALSE(zip->SaveCache("a.txt", {1, 2, 3}));

  LogCapture log;
  vkSetCacheDirectory(nullptr);
  vkSetCacheDirectory("");
  EXPECT_TRUE(log.Has("cache directory refused"));
  EXPECT_EQ(ZipCache::Instance().Directory(), "");
  EXPECT_TRUE(FileNames(dir.path()).empty());
}

TEST(ZipCacheTest, EachEntryIsWrittenOnceUnderItsDigest) {
  TempDir dir;
  const auto cache = dir / "cache/nested";  // created on first use
  vkSetCacheDirectory(cache.c_str());
  EXPECT_EQ(ZipCache::Instance().Directory(), cache.string());

  const Bytes shader = kelo::test::TextBytes(20000, 1), image = kelo::test::RandomBytes(5000, 2);
  auto first = Archive({{"Shader.glsl", shader}, {"img/Face.png", image}, {"copy.glsl", shader}});
  auto second = Archive({{"other/face.png", image}});
  LogCapture log;
  ASSERT_TRUE(ZipCache::Instance().CacheAll({first, second}));
  ZipCache::Instance().JoinAll();
  EXPECT_EQ(FileNames(cache), (std::set<std::string>{Sha1(shader), Sha1(image)}));
  EXPECT_EQ(kelo::test::ReadBytes(cache / Sha1(shader)), shader);
  EXPECT_EQ(kelo::test::ReadBytes(cache / Sha1(image)), image);
  EXPECT_TRUE(log.Has("cache thread run"));
  EXPECT_TRUE(log.Has(": cache zip"));
  EXPECT_TRUE(log.Has("save shader.glsl " + (cache / Sha1(shader)).string()));

  // A second run leaves the files it finds alone.
  const auto inode = std::filesystem::last_write_time(cache / Sha1(shader));
  first->CacheAllFiles();
  EXPECT_EQ(std::filesystem::last_write_time(cache / Sha1(shader)), inode);
  EXPECT_EQ(FileNames(cache).size(), 2u);
}

TEST(ZipCacheTest, ReadersNeverSeeAPartialFile) {
  TempDir dir;
  vkSetCacheDirectory(dir.path().c_str());
  std::vector<std::pair<std::string, Bytes>> files;
  std::map<std::string, size_t> sizes;
  for (int i = 0; i < 6; ++i) {
    Bytes b = kelo::test::RandomBytes(size_t(3) << 20, 100 + i);
    sizes[Sha1(b)] = b.size();
    files.push_back({"f" + std::to_string(i), std::move(b)});
  }
  auto zip = Archive(files);
  std::atomic<bool> done{false};
  int partial = 0, seen = 0;
  std::thread watcher([&] {
    const std::regex digest("[0-9a-f]{40}");
    while (!done.load()) {
      for (const auto& name : FileNames(dir.path())) {
        if (!std::regex_match(name, digest)) continue;
        ++seen;
        std::error_code ec;
        auto want = sizes.find(name);
        if (want == sizes.end() || std::filesystem::file_size(dir / name, ec) != want->second) ++partial;
      }
    }
  });
  ASSERT_TRUE(ZipCache::Instance().CacheAll({zip}));
  ZipCache::Instance().JoinAll();
  done = true;
  watcher.join();
  EXPECT_EQ(partial, 0);
  EXPECT_EQ(FileNames(dir.path()).size(), files.size());  // no temporary file left behind
}

TEST(ZipCacheTest, AFailedWriteLeavesNoFile) {
  TempDir dir;
  vkSetCacheDirectory(dir.path().c_str());
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  small.rlim_cur = 1 << 20;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  LogCapture log;
  auto zip = Archive({{"big.bin", kelo::test::RandomBytes(3 << 20, 5)}});
  EXPECT_FALSE(zip->SaveCache("big.bin", zip->ReadAll("big.bin")));
  setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_TRUE(FileNames(dir.path()).empty());
  EXPECT_TRUE(log.Has("cache: writing"));
}

TEST(ZipCacheTest, AnUnusableDirectoryIsLogged) {
  TempDir dir;
  kelo::test::WriteBytes(dir / "file", {1});
  const auto below_a_file = dir / "file/cache";
  vkSetCacheDirectory(below_a_file.c_str());
  LogCapture log;
  auto zip = Archive({{"a.txt", {1, 2, 3}}});
  EXPECT_FALSE(zip->SaveCache("a.txt", {1, 2, 3}));
  EXPECT_TRUE(log.Has("cache: cannot create"));
}

}  // namespace

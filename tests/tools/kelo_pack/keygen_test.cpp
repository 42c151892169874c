// kelo-pack keygen replaces a key pair whole or not at all: whatever is at the .pk path (a folder,
// a link, a file that cannot be replaced), a failure leaves every path as it was, and a success
// leaves a pair whose secret key signs what its public key verifies.
#include <fcntl.h>
#include <linux/fs.h>
#include <sodium.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "common/package_test_support.h"

namespace {

namespace fs = std::filesystem;
using kelo::test::Bytes;
using kelo::test::Quote;

// What a path is: its kind, its mode and its bytes, or where a link points.
std::string Describe(const fs::path& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return "nothing";
  std::ostringstream d;
  d << std::oct << (st.st_mode & 07777) << " ";
  if (S_ISLNK(st.st_mode)) return d.str() + "link to " + fs::read_symlink(path).string();
  if (S_ISDIR(st.st_mode)) return d.str() + "folder";
  const Bytes bytes = kelo::test::ReadBytes(path.string());
  return d.str() + "file " + std::string(bytes.begin(), bytes.end());
}

void WriteText(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Whether a file can be made immutable here: even root can neither replace nor move one.
bool SetImmutable(const fs::path& path, bool on) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
  done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  ::close(fd);
  return done;
}

class Keygen : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GE(sodium_init(), 0);
    fs::create_directories(keys_);
  }
  void TearDown() override {
    if (immutable_) SetImmutable(keys_ / "root.pk", false);
  }

  // kelo-pack keygen with these arguments: its exit code, and its standard error in err_.
  int Run(const std::string& args) {
    const std::string command = "cd " + Quote(keys_) + " && " + Quote(KELO_PACK_EXE) + " keygen " + args + " 2>" +
                                Quote(dir_ / "err.txt");
    const int status = kelo::test::Run(command);
    const Bytes err = kelo::test::ReadBytes((dir_ / "err.txt").string());
    err_.assign(err.begin(), err.end());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Every path of the keys' folder as it is.
  std::map<std::string, std::string> Folder() const {
    std::map<std::string, std::string> all;
    for (const auto& entry : fs::recursive_directory_iterator(keys_))
      all[fs::relative(entry.path(), keys_).string()] = Describe(entry.path());
    return all;
  }

  void Write(const std::string& name, const std::string& text) const { WriteText(keys_ / name, text); }

  // root.sk and root.pk a pair: what the secret key signs, the public key verifies.
  void ExpectAMatchingPair() {
    const Bytes sk = kelo::test::ReadBytes((keys_ / "root.sk").string());
    const Bytes pk = kelo::test::ReadBytes((keys_ / "root.pk").string());
    ASSERT_EQ(sk.size(), size_t(crypto_sign_SECRETKEYBYTES));
    ASSERT_EQ(pk.size(), size_t(crypto_sign_PUBLICKEYBYTES));
    const unsigned char message[] = "a package's digest";
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, message, sizeof message, sk.data());
    EXPECT_EQ(crypto_sign_verify_detached(signature, message, sizeof message, pk.data()), 0);
    struct stat st;
    ASSERT_EQ(::lstat((keys_ / "root.sk").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::lstat((keys_ / "root.pk").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << "the link at root.pk is replaced, not written through";
  }

  kelo::test::TempDir dir_;
  const fs::path keys_ = dir_ / "keys";
  std::string err_;
  bool immutable_ = false;
};

const std::string kSkKept = "kelo-pack: root.sk exists: keygen replaces a key file only with --force";
const std::string kPkKept = "kelo-pack: root.pk exists: keygen replaces a key file only with --force";
const std::string kPkFolder = "kelo-pack: cannot write root.pk: Is a directory";

// What is at root.pk before keygen sign root, each with and without an old root.sk beside it and
// with and without --force: without --force an old root.sk is kept first. A failure leaves every
// path as it was (the old key, the folder, the link, and no file of its own left); a success
// leaves a new matching pair and what a link pointed to as it was.
TEST_F(Keygen, SignWithEachKindOfPathAtThePublicKey) {
  const struct {
    const char* name;
    std::function<void(const fs::path& keys)> make;
    std::string unforced, forced;  // the line without and with --force when no root.sk is there, "" for success
  } kinds[] = {
      {"a folder",
       [](const fs::path& keys) {
         fs::create_directory(keys / "root.pk");
         WriteText(keys / "root.pk" / "inside", "kept");
       },
       kPkFolder, kPkFolder},
      {"a link to a file",
       [](const fs::path& keys) {
         WriteText(keys / "shared.pk", "not this pair's key");
         fs::create_symlink("shared.pk", keys / "root.pk");
       },
       kPkKept, ""},
      {"a link to a folder",
       [](const fs::path& keys) {
         fs::create_directory(keys / "elsewhere");
         fs::create_symlink("elsewhere", keys / "root.pk");
       },
       kPkKept, ""},
      {"a link to nothing", [](const fs::path& keys) { fs::create_symlink("gone.pk", keys / "root.pk"); }, kPkKept, ""},
      {"an old public key", [](const fs::path& keys) { WriteText(keys / "root.pk", "an old public key"); }, kPkKept, ""},
      {"nothing", [](const fs::path&) {}, "", ""},
  };
  for (const auto& kind : kinds) {
    for (const bool old_sk : {false, true}) {
      for (const bool force : {false, true}) {
        SCOPED_TRACE(std::string("root.pk ") + kind.name + (old_sk ? ", an old root.sk" : ", no root.sk") +
                     (force ? ", --force" : ""));
        fs::remove_all(keys_);
        fs::create_directories(keys_);
        kind.make(keys_);
        if (old_sk) {
          Write("root.sk", "an old secret key");
          fs::permissions(keys_ / "root.sk", fs::perms::owner_read | fs::perms::owner_write);
        }
        const std::map<std::string, std::string> before = Folder();
        const std::string line = old_sk && !force ? kSkKept : force ? kind.forced : kind.unforced;
        const int code = Run(force ? "sign root --force" : "sign root");
        if (!line.empty()) {
          EXPECT_EQ(code, 1);
          EXPECT_EQ(err_, line + "\n");
          EXPECT_EQ(Folder(), before);
          continue;
        }
        EXPECT_EQ(code, 0);
        EXPECT_EQ(err_, "");
        ExpectAMatchingPair();
        std::map<std::string, std::string> after = Folder(), others = before;
        for (const char* key : {"root.sk", "root.pk"}) {
          after.erase(key);
          others.erase(key);
        }
        EXPECT_EQ(after, others);
      }
    }
  }
}

// Where not even root can write: a .pk file made immutable (an old pair there, so the secret key
// is placed first and must go back), and a prefix under a file. With and without --force nothing
// changes.
TEST_F(Keygen, SignWhereThePairCannotBeWritten) {
  Write("file", "a file, not a folder");
  const std::map<std::string, std::string> plain = Folder();
  for (const bool force : {false, true}) {
    SCOPED_TRACE(force ? "--force" : "without --force");
    EXPECT_EQ(Run(force ? "sign file/root --force" : "sign file/root"), 1);
    EXPECT_EQ(err_, "kelo-pack: cannot write file/root.sk: Not a directory\n");
    EXPECT_EQ(Folder(), plain);
  }

  ASSERT_EQ(Run("sign root"), 0);
  if (!SetImmutable(keys_ / "root.pk", true))
    GTEST_SKIP() << "this file system or this user cannot make a file immutable (FS_IOC_SETFLAGS)";
  immutable_ = true;
  const std::map<std::string, std::string> before = Folder();
  EXPECT_EQ(Run("sign root"), 1);
  EXPECT_EQ(err_, kSkKept + "\n");
  EXPECT_EQ(Folder(), before);
  EXPECT_EQ(Run("sign root --force"), 1);
  EXPECT_EQ(err_, "kelo-pack: cannot write root.pk: Operation not permitted\n");
  EXPECT_EQ(Folder(), before);
  SetImmutable(keys_ / "root.pk", false);
  immutable_ = false;
  ExpectAMatchingPair();
}

// A secret key goes through the same writer: a folder refused, a link kept, or replaced with
// --force by a file of the owner's alone.
TEST_F(Keygen, ASecretKeyIsKeptOrReplacedWhole) {
  fs::create_directory(keys_ / "box.key");
  EXPECT_EQ(Run("secret box.key --force"), 1);
  EXPECT_EQ(err_, "kelo-pack: cannot write box.key: Is a directory\n");
  fs::remove(keys_ / "box.key");
  fs::create_symlink("gone.key", keys_ / "box.key");
  const std::map<std::string, std::string> before = Folder();
  EXPECT_EQ(Run("secret box.key"), 1);
  EXPECT_EQ(err_, "kelo-pack: box.key exists: keygen replaces a key file only with --force\n");
  EXPECT_EQ(Folder(), before);
  EXPECT_EQ(Run("secret box.key --force"), 0);
  const std::map<std::string, std::string> after = Folder();
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after.begin()->second.substr(0, 9), "600 file ");
  EXPECT_EQ(kelo::test::ReadBytes((keys_ / "box.key").string()).size(), 32u);
}

}  // namespace

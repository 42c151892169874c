// kelo-pack keygen replaces a key pair whole or not at all: whatever is at the .pk path (a folder,
// a link, a file that cannot be replaced), a failure leaves every path as it was, and a success
// leaves a pair whose secret key signs what its public key verifies. A run stopped at any step
// leaves nothing git takes and never loses the old secret key, and the next run says in one line
// what is left and what to do.
#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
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
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/package_test_support.h"
#include "key_files.h"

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

// What a stopped run left, as the next run says it.
std::string Unfinished(const std::string& left) {
  return "kelo-pack: keygen stopped before it finished with root.sk and root.pk and left " + left +
         ": rename the old keys back, or the whole new ones into place, remove the rest, then run keygen again";
}
std::string Finished(const std::string& olds) {
  return "kelo-pack: keygen put new keys at root.sk and root.pk and left the old ones as " + olds +
         ": remove them once nothing needs the old keys, then run keygen again";
}

// One stop of keygen sign root: the step it is stopped before (none: it ends), the names it leaves
// in the keys' folder and the line the next run ends with.
struct Stop {
  const char* before;
  std::set<std::string> left;
  std::string next;
};

// The keys' folder in a scratch repository that holds the clone's .gitignore, and git's view of it.
class KeygenStopped : public Keygen {
 protected:
  void SetUp() override {
    Keygen::SetUp();
    fs::copy_file(fs::path(KELO_SOURCE_DIR) / ".gitignore", dir_ / ".gitignore");
    ASSERT_EQ(Git("init -q") + Git("add .gitignore") + Git("-c user.name=k -c user.email=k@k commit -q -m ignore"), 0);
  }
  int Git(const std::string& args) const {
    return kelo::test::Run("git -C " + Quote(dir_.path()) + " " + args + " >/dev/null 2>&1");
  }
  // What git would take of the keys' folder: its untracked files, ignored ones left out.
  std::string Untracked() const {
    const fs::path out = dir_ / "status.txt";
    kelo::test::Run("git -C " + Quote(dir_.path()) + " status --porcelain --untracked-files=all -- keys >" + Quote(out));
    const Bytes bytes = kelo::test::ReadBytes(out.string());
    return std::string(bytes.begin(), bytes.end());
  }
  // keygen sign root in a child stopped by SIGKILL just before the step named `before` (never
  // when null); each step it reached is written to steps.txt. The last step it reached.
  std::string StoppedRun(const char* before, bool force) {
    const fs::path steps = dir_ / "steps.txt";
    fs::remove(steps);
    const pid_t child = ::fork();
    if (child == 0) {
      if (::chdir(keys_.c_str()) != 0) ::_exit(3);
      kelo::pack::Bytes sk, pk;
      kelo::pack::NewSigningKey(sk, pk);
      const auto stop = [&](const std::string& step) {
        std::ofstream(steps, std::ios::app) << step << "\n";
        if (before && step == before) ::raise(SIGKILL);
      };
      try {
        kelo::pack::WriteKeyFiles({{"root.sk", sk, kelo::pack::FileAccess::kOwnerOnly},
                                   {"root.pk", pk, kelo::pack::FileAccess::kAnyone}},
                                  force, stop);
      } catch (...) {
        ::_exit(2);
      }
      ::_exit(0);
    }
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    if (before) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "it did not reach " << before;
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::ifstream in(steps);
    std::string line, last;
    while (std::getline(in, line)) last = line;
    return last;
  }
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& [name, what] : Folder()) names.insert(name);
    return names;
  }
};

// keygen sign root --force over an old pair, stopped before each of its steps, and once run to its
// end: the new files are written public key first, the old ones moved aside, the new ones put in
// place (the secret last), the folder flushed and the old ones removed (the secret last).
TEST_F(KeygenStopped, EachStopOfAReplacementLeavesNothingGitTakesAndTheNextRunSaysWhatIsLeft) {
  const std::string both_new = "root.sk.new.keygen (a new root.sk), root.pk.new.keygen (a new root.pk)";
  const Stop stops[] = {
      {"write root.pk.new.keygen", {"root.sk", "root.pk", "root.pk.new.keygen"},
       Unfinished("root.pk.new.keygen (part of a new root.pk)")},
      {"fsync root.pk.new.keygen", {"root.sk", "root.pk", "root.pk.new.keygen"},
       Unfinished("root.pk.new.keygen (a new root.pk)")},
      {"write root.sk.new.keygen", {"root.sk", "root.pk", "root.pk.new.keygen", "root.sk.new.keygen"},
       Unfinished("root.sk.new.keygen (part of a new root.sk), root.pk.new.keygen (a new root.pk)")},
      {"fsync root.sk.new.keygen", {"root.sk", "root.pk", "root.pk.new.keygen", "root.sk.new.keygen"},
       Unfinished(both_new)},
      {"rename root.pk to root.pk.old.keygen", {"root.sk", "root.pk", "root.pk.new.keygen", "root.sk.new.keygen"},
       Unfinished(both_new)},
      {"rename root.sk to root.sk.old.keygen",
       {"root.sk", "root.pk.old.keygen", "root.pk.new.keygen", "root.sk.new.keygen"},
       Unfinished("root.sk.new.keygen (a new root.sk), root.pk.old.keygen (the old root.pk), root.pk.new.keygen (a "
                  "new root.pk)")},
      {"rename root.pk.new.keygen to root.pk",
       {"root.sk.old.keygen", "root.pk.old.keygen", "root.pk.new.keygen", "root.sk.new.keygen"},
       Unfinished("root.sk.old.keygen (the old root.sk), root.sk.new.keygen (a new root.sk), root.pk.old.keygen (the "
                  "old root.pk), root.pk.new.keygen (a new root.pk)")},
      {"rename root.sk.new.keygen to root.sk", {"root.pk", "root.sk.old.keygen", "root.pk.old.keygen", "root.sk.new.keygen"},
       Unfinished("root.sk.old.keygen (the old root.sk), root.sk.new.keygen (a new root.sk), root.pk.old.keygen (the "
                  "old root.pk)")},
      {"fsync .", {"root.sk", "root.pk", "root.sk.old.keygen", "root.pk.old.keygen"},
       Finished("root.sk.old.keygen, root.pk.old.keygen")},
      {"remove root.pk.old.keygen", {"root.sk", "root.pk", "root.sk.old.keygen", "root.pk.old.keygen"},
       Finished("root.sk.old.keygen, root.pk.old.keygen")},
      {"remove root.sk.old.keygen", {"root.sk", "root.pk", "root.sk.old.keygen"}, Finished("root.sk.old.keygen")},
      {nullptr, {"root.sk", "root.pk"}, kSkKept},
  };
  for (const Stop& stop : stops) {
    SCOPED_TRACE(stop.before ? std::string("stopped before ") + stop.before : std::string("run to its end"));
    fs::remove_all(keys_);
    fs::create_directories(keys_);
    ASSERT_EQ(Run("sign root"), 0);
    const Bytes old_secret = kelo::test::ReadBytes((keys_ / "root.sk").string());
    const std::string last = StoppedRun(stop.before, true);
    if (stop.before) {
      EXPECT_EQ(last, stop.before);
    }
    EXPECT_EQ(Names(), stop.left);
    EXPECT_EQ(Untracked(), "") << "git takes what the stopped run left";
    // The old secret key is kept, in place or aside, until the run removes it last; every file
    // holding a secret is its owner's alone.
    const bool old_kept = stop.left.count("root.sk.old.keygen") ||
                          (stop.left.count("root.sk") && kelo::test::ReadBytes((keys_ / "root.sk").string()) == old_secret);
    EXPECT_EQ(old_kept, stop.before != nullptr);
    for (const std::string& name : stop.left) {
      if (name.rfind("root.sk", 0) == 0) {
        EXPECT_EQ(Folder()[name].substr(0, 4), "600 ") << name;
      }
    }
    // The next run, with --force or without, writes nothing and says what is left.
    const std::map<std::string, std::string> before = Folder();
    for (const char* args : {"sign root", "sign root --force"}) {
      if (!stop.before && std::string(args) == "sign root --force") continue;  // nothing left: it replaces
      EXPECT_EQ(Run(args), 1) << args;
      EXPECT_EQ(err_, stop.next + "\n") << args;
      EXPECT_EQ(Folder(), before) << args;
    }
  }
  ExpectAMatchingPair();
}

// keygen sign root where no pair is, stopped before each step: until the last rename no secret is
// in place, and the next run says what is left.
TEST_F(KeygenStopped, EachStopOfANewPairLeavesNothingGitTakesAndTheNextRunSaysWhatIsLeft) {
  const Stop stops[] = {
      {"write root.pk.new.keygen", {"root.pk.new.keygen"}, Unfinished("root.pk.new.keygen (part of a new root.pk)")},
      {"fsync root.pk.new.keygen", {"root.pk.new.keygen"}, Unfinished("root.pk.new.keygen (a new root.pk)")},
      {"write root.sk.new.keygen", {"root.pk.new.keygen", "root.sk.new.keygen"},
       Unfinished("root.sk.new.keygen (part of a new root.sk), root.pk.new.keygen (a new root.pk)")},
      {"fsync root.sk.new.keygen", {"root.pk.new.keygen", "root.sk.new.keygen"},
       Unfinished("root.sk.new.keygen (a new root.sk), root.pk.new.keygen (a new root.pk)")},
      {"rename root.pk.new.keygen to root.pk", {"root.pk.new.keygen", "root.sk.new.keygen"},
       Unfinished("root.sk.new.keygen (a new root.sk), root.pk.new.keygen (a new root.pk)")},
      {"rename root.sk.new.keygen to root.sk", {"root.pk", "root.sk.new.keygen"},
       Unfinished("root.sk.new.keygen (a new root.sk)")},
      {"fsync .", {"root.sk", "root.pk"}, kSkKept},
      {nullptr, {"root.sk", "root.pk"}, kSkKept},
  };
  for (const Stop& stop : stops) {
    SCOPED_TRACE(stop.before ? std::string("stopped before ") + stop.before : std::string("run to its end"));
    fs::remove_all(keys_);
    fs::create_directories(keys_);
    const std::string last = StoppedRun(stop.before, false);
    if (stop.before) {
      EXPECT_EQ(last, stop.before);
    }
    EXPECT_EQ(Names(), stop.left);
    EXPECT_EQ(Untracked(), "") << "git takes what the stopped run left";
    const std::map<std::string, std::string> before = Folder();
    EXPECT_EQ(Run("sign root"), 1);
    EXPECT_EQ(err_, stop.next + "\n");
    EXPECT_EQ(Folder(), before);
  }
  ExpectAMatchingPair();
}

}  // namespace

// The builds a process's GL driver looked up in its shader cache, as cache_lookup_log.cpp writes
// them down the moment the driver looks: the builds it needed, by the driver's key of each (the
// program's code and every state it was built for). Read from its file by the process that asks,
// while the process that writes it is between lookups.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace kelo::test {

class CacheLookups {
 public:
  explicit CacheLookups(std::string log) : log_(std::move(log)) {}

  // The keys looked up since the last call that had not been looked up before.
  std::set<std::string> New() {
    std::set<std::string> added;
    std::ifstream in(log_);
    in.seekg(read_);
    std::string line;
    while (std::getline(in, line) && !in.eof()) {  // a line is whole once its end is written
      read_ += std::streamoff(line.size() + 1);
      if (keys_.insert(line).second) added.insert(line);
    }
    return added;
  }
  // Every key looked up so far, as of the last call of New.
  const std::set<std::string>& All() const { return keys_; }

 private:
  std::string log_;
  std::streamoff read_ = 0;
  std::set<std::string> keys_;
};

// The host's shader cache and the trial's beside it, new for this process, and the files each
// driver's lookups are written to. Made as a static of the test program, before any context of the
// process: the host's are set in its environment then, the trial's are handed to it to start with.
class DriverLookupDirs {
 public:
  explicit DriverLookupDirs(const char* name) {
    std::string dir = std::string("/tmp/kelo_") + name + "_XXXXXX";
    std::error_code ec;
    if (!mkdtemp(dir.data()) || !std::filesystem::create_directory(dir + "/host", ec) ||
        !std::filesystem::create_directory(dir + "/trial", ec))
      return;
    dir_ = dir;
    setenv("MESA_SHADER_CACHE_DIR", (dir_ + "/host").c_str(), 1);
    setenv("KELO_TEST_CACHE_LOOKUPS", HostLog().c_str(), 1);
  }
  bool Made() const { return !dir_.empty(); }
  std::string HostLog() const { return dir_ + "/host_lookups"; }
  std::string TrialLog() const { return dir_ + "/trial_lookups"; }
  // The trial's environment: its cache, its file, and the recorder preloaded from `recorder`.
  std::vector<std::string> TrialEnvironment(const std::string& recorder) const {
    return {"MESA_SHADER_CACHE_DIR=" + dir_ + "/trial", "KELO_TEST_CACHE_LOOKUPS=" + TrialLog(), "LD_PRELOAD=" + recorder};
  }

 private:
  std::string dir_;
};

}  // namespace kelo::test

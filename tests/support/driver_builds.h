// The builds a process's GL driver made, as driver_build_log.cpp writes them down the moment the
// driver makes them: each by its kind and a digest of what the driver built, the same for the same
// build in any process. Read from its file by the process that asks.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace kelo::test {

class DriverBuilds {
 public:
  explicit DriverBuilds(std::string log) : log_(std::move(log)) {}

  // The builds made since the last call that had not been made before.
  std::set<std::string> New() {
    std::set<std::string> added;
    std::ifstream in(log_);
    in.seekg(read_);
    std::string line;
    while (std::getline(in, line) && !in.eof()) {  // a line is whole once its end is written
      read_ += std::streamoff(line.size() + 1);
      if (all_.insert(line).second) added.insert(line);
    }
    return added;
  }
  // Every build made so far, as of the last call of New.
  const std::set<std::string>& All() const { return all_; }

 private:
  std::string log_;
  std::streamoff read_ = 0;
  std::set<std::string> all_;
};

// The host's shader cache and the trial's beside it, new for this process (so neither finds what
// the other wrote), and the files each driver's builds are written to. Made as a static of the
// test program, before any context of the process: the host's are set in its environment then,
// the trial's are handed to it to start with.
class DriverBuildDirs {
 public:
  explicit DriverBuildDirs(const char* name) {
    std::string dir = std::string("/tmp/kelo_") + name + "_XXXXXX";
    std::error_code ec;
    if (!mkdtemp(dir.data()) || !std::filesystem::create_directory(dir + "/host", ec) ||
        !std::filesystem::create_directory(dir + "/trial", ec))
      return;
    dir_ = dir;
    setenv("MESA_SHADER_CACHE_DIR", (dir_ + "/host").c_str(), 1);
    setenv("KELO_TEST_DRIVER_BUILDS", HostLog().c_str(), 1);
  }
  bool Made() const { return !dir_.empty(); }
  std::string HostLog() const { return dir_ + "/host_builds"; }
  std::string TrialLog() const { return dir_ + "/trial_builds"; }
  // The trial's environment: its cache, its file, the recorder preloaded from `recorder`, and where
  // the recorder keeps what each build is, where the test's is asked to.
  std::vector<std::string> TrialEnvironment(const std::string& recorder) const {
    std::vector<std::string> environment = {"MESA_SHADER_CACHE_DIR=" + dir_ + "/trial",
                                             "KELO_TEST_DRIVER_BUILDS=" + TrialLog(), "LD_PRELOAD=" + recorder};
    if (const char* texts = getenv("KELO_TEST_DRIVER_BUILD_TEXTS"))
      environment.push_back(std::string("KELO_TEST_DRIVER_BUILD_TEXTS=") + texts);
    return environment;
  }

 private:
  std::string dir_;
};

}  // namespace kelo::test

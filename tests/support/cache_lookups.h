// The builds a process's GL driver looked up in its shader cache, as cache_lookup_log.cpp writes
// them down the moment the driver looks: the builds it needed, by the driver's key of each (the
// program's code and every state it was built for). Read from its file by the process that asks,
// while the process that writes it is between lookups.
#pragma once

#include <fstream>
#include <set>
#include <string>
#include <utility>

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

}  // namespace kelo::test

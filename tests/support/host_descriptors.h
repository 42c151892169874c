// What a host that cleans up the descriptors it inherited does: closes every one but the standard
// three (and one it keeps), whoever opened them.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace kelo::test {

inline void CloseEveryDescriptorBut(int kept = -1) {
  std::vector<int> open;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') open.push_back(std::atoi(e->d_name));
    closedir(d);
  }
  for (const int fd : open)
    if (fd > STDERR_FILENO && fd != kept) close(fd);
}

}  // namespace kelo::test

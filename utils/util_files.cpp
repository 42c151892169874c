/*
 * Walks a directory tree into a flat list and, on top of that walk, finds files by extension or
 * deletes files. The recursive listing does all the directory reading; the other two functions
 * only choose its filter and use the result. Every level appends to the same caller-owned vector,
 * which is never cleared, so results add up over repeated calls.
 */
#include <dirent.h>

#include <cstdio>
#include <cstring>

#include "utils/util.h"

namespace {
constexpr size_t kMaxPath = 1024;
constexpr size_t kMaxName = 256;

// A null ext accepts every name, including "." and "..". The name is copied because splitStr
// writes terminators into its input. The match is case-sensitive and needs text before the dot:
// "a.png" splits into "a" and "png", but ".png" gives one part and fails.
bool MatchesExtension(const std::string& name, const char* ext) {
  if (!ext) return true;
  std::vector<char> copy(name.begin(), name.end());
  copy.push_back('\0');
  std::vector<char*> parts = Util::splitStr(copy.data(), ".");
  return parts.size() >= 2 && std::strcmp(parts[1], ext) == 0;
}
}  // namespace

void Util::listFiles(const char* dir, std::vector<tinydir_file>& out, const char* ext) {
  if (!dir || !*dir || std::strlen(dir) >= kMaxPath) return;
  DIR* d = opendir(dir);
  if (!d) return;
  std::string base(dir);
  if (base.back() == '/' || base.back() == '\\') base.pop_back();
  while (dirent* entry = readdir(d)) {
    tinydir_file file;
    file.name = entry->d_name;
    file.path = base + "/" + file.name;
    if (file.path.size() >= kMaxPath || file.name.size() >= kMaxName) continue;
    // stat follows links, so a dangling link fails here and is left out.
    if (stat(file.path.c_str(), &file._s) != 0) continue;
    size_t dot = file.name.rfind('.');
    if (dot != std::string::npos) file.extension = file.name.substr(dot + 1);
    file.is_dir = S_ISDIR(file._s.st_mode);
    file.is_reg = S_ISREG(file._s.st_mode);
    if (MatchesExtension(file.name, ext)) out.push_back(file);
    // A link to a directory is listed but never entered: deleting a tree must not reach
    // outside it, and a link loop must not recurse forever.
    struct stat own {};
    bool real_dir = lstat(file.path.c_str(), &own) == 0 && S_ISDIR(own.st_mode);
    if (file.is_dir && real_dir && file.name != "." && file.name != "..")
      listFiles(file.path.c_str(), out, ext);
  }
  // Stays open during the recursion, so each nesting level holds one open directory.
  closedir(d);
}

std::vector<tinydir_file> Util::searchAllTargetFiles(const std::string& dir, const std::string& ext) {
  std::vector<tinydir_file> out;
  listFiles(dir.c_str(), out, ext.c_str());
  return out;
}

void Util::deleteAllFiles(const std::string& dir) {
  std::vector<tinydir_file> files;
  listFiles(dir.c_str(), files, nullptr);
  for (const tinydir_file& f : files) {
    if (f.name == "." || f.name == "..") continue;  // never the listed folder or its parent
    std::remove(f.path.c_str());
  }
}

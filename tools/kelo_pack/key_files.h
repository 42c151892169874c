// Key files as keygen writes them: a set of files (a key pair) put in place whole or not at all.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "package_sealer.h"

namespace kelo::pack {

// A secret's file is readable and writable by its owner only (0600, whatever the umask) before a
// byte is written; a public key's as the umask lets any file be.
enum class FileAccess { kOwnerOnly, kAnyone };

struct KeyFile {
  std::filesystem::path path;
  Bytes bytes;
  FileAccess access;
};

// The names a file has on its way into place: its new bytes before they are there, the old file
// while the new ones are moved in. Both end in one suffix, which .gitignore covers, so a run that
// never ends leaves no key, secret or not, where git takes it.
inline constexpr char kKeygenSuffix[] = ".keygen";
std::string NewName(const std::string& path);
std::string OldName(const std::string& path);

// Told of each step of the writing just before it is taken ("write X", "fsync X", "rename X to Y",
// "remove X"), so a test can stop the run there as a kill would.
using KeygenStep = std::function<void(const std::string& step)>;

// Every file is written and flushed under its new name, and only once all are written are they
// renamed into place, public keys first and secrets last, an old file moved aside under its old
// name until every new one is in place; a failure at any step leaves every path as it was.
// Without `replace` any path that exists (a file, a folder, a link, one to nothing) is kept and
// nothing is written; with it an existing file or link is replaced, never written through, and a
// folder is refused. A run that was stopped midway left new or old names beside the files: then
// nothing is written, whatever `replace` says, and the error names them and what to do. Throws
// std::runtime_error naming the path and the reason.
void WriteKeyFiles(const std::vector<KeyFile>& files, bool replace, const KeygenStep& step = {});

}  // namespace kelo::pack

// Key files as keygen writes them: a set of files (a key pair) put in place whole or not at all.
#pragma once

#include <filesystem>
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

// Every file is written and flushed under a new name beside its own, and only once all are written
// are they renamed into place; a failure at any step leaves every path as it was. Without
// `replace` any path that exists (a file, a folder, a link, one to nothing) is kept and nothing is
// written; with it an existing file or link is replaced, never written through, and a folder is
// refused. Throws std::runtime_error naming the path and the reason.
void WriteKeyFiles(const std::vector<KeyFile>& files, bool replace);

}  // namespace kelo::pack

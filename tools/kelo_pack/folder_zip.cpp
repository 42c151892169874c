/*
 * Turns the bool-and-reason file helpers into calls that throw std::runtime_error naming the path,
 * and zips a folder's regular files in memory. ZipFolder reads through ReadFile, so one unreadable
 * file ends the whole archive.
 */
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "file_read.h"
#include "package_sealer.h"
#include "support/zip_writer.h"

namespace kelo::pack {

Bytes ReadFile(const std::filesystem::path& path) {
  Bytes bytes;
  std::string reason;
  if (!ReadWholeFile(path.string(), bytes, reason))
    throw std::runtime_error("cannot read " + path.string() + ": " + reason);
  return bytes;
}

namespace {

[[noreturn]] void CannotWrite(const std::filesystem::path& path, const std::string& reason) {
  throw std::runtime_error("cannot write " + path.string() + ": " + reason);
}

}  // namespace

void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
  // A folder sets the reason first, so the write is not tried and the throw below reports it.
  std::string reason = IsFolder(path.string()) ? std::strerror(EISDIR) : "";
  if (reason.empty() && WriteWholeFile(path.string(), bytes.data(), bytes.size(), reason)) return;
  CannotWrite(path, reason);
}

Bytes ZipFolder(const std::filesystem::path& dir) {
  if (!std::filesystem::is_directory(dir)) throw std::runtime_error(dir.string() + " is not a folder");
  std::vector<std::filesystem::path> files;
  for (const auto& item : std::filesystem::recursive_directory_iterator(dir))
    if (item.is_regular_file()) files.push_back(item.path());
  // Directory iteration has no fixed order; sorting gives the same tree the same entry order.
  std::sort(files.begin(), files.end());
  kelo::test::ZipWriter writer;
  for (const auto& file : files) {
    const Bytes bytes = ReadFile(file);
    // Entry names are relative with forward slashes: for dir a, the file a/b/c.txt becomes
    // b/c.txt.
    writer.Add(std::filesystem::relative(file, dir).generic_string(), bytes, {});
  }
  return writer.Finish();
}

}  // namespace kelo::pack

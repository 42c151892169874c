/*
 * Moves whole files through stdio and turns errno into the reason text returned beside false. The
 * reader asks IsFolder before it opens the path, while the writer leaves a folder to the failing
 * open.
 */
#include "file_read.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

bool IsFolder(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_directory(path, ec);
}

bool ReadWholeFile(const std::string& path, std::vector<unsigned char>& bytes, std::string& reason) {
  if (IsFolder(path)) {
    reason = std::strerror(EISDIR);
    return false;
  }
  OpenFile in(std::fopen(path.c_str(), "rb"));
  if (!in) {
    reason = std::strerror(errno);
    return false;
  }
  bytes.clear();
  unsigned char chunk[1 << 16];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, in.get())) > 0;) bytes.insert(bytes.end(), chunk, chunk + n);
  if (std::ferror(in.get())) {
    reason = std::strerror(errno);
    return false;
  }
  return true;
}

bool WriteWholeFile(const std::string& path, const void* data, size_t size, std::string& reason) {
  OpenFile out(std::fopen(path.c_str(), "wb"));
  // The flush pushes buffered bytes out, so a full disk shows here. release() leaves the closing
  // to fclose alone, or the deleter would close the stream a second time.
  if (!out || std::fwrite(data, 1, size, out.get()) != size || std::fflush(out.get()) != 0 ||
      std::fclose(out.release()) != 0) {
    reason = std::strerror(errno);
    return false;
  }
  return true;
}

/*
 * Checks an output path before any work is spent on it, and later encodes the picture and writes
 * it there. Both functions return false with a reason the caller can print.
 */
#include "host_files.h"

#include <stb/stb_image_write.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

namespace fs = std::filesystem;

std::string SystemReason(int error) { return std::strerror(error); }

}  // namespace

bool OutputWritable(const std::string& path, std::string& reason) {
  const fs::path out(path);
  // A bare name such as "out.png" has no parent path, so the current folder is checked.
  const fs::path folder = out.has_parent_path() ? out.parent_path() : fs::path(".");
  std::error_code ec;
  const fs::file_status status = fs::status(folder, ec);
  // Tested before ec, which may also be set for a missing folder, so that the message names the
  // folder.
  if (status.type() == fs::file_type::not_found) {
    reason = "no such folder " + folder.string();
    return false;
  }
  if (ec) {
    reason = ec.message();
    return false;
  }
  if (!fs::is_directory(status)) {
    reason = folder.string() + " is not a folder";
    return false;
  }
  if (IsFolder(path)) {
    reason = SystemReason(EISDIR);
    return false;
  }
  const bool exists = fs::exists(out, ec);
  // An existing file needs its own write permission; a new one needs the folder's.
  if (access(exists ? path.c_str() : folder.c_str(), W_OK) != 0) {
    reason = SystemReason(errno);
    return false;
  }
  return true;
}

bool WritePng(const std::string& path, int width, int height, const std::vector<unsigned char>& rgba,
              std::string& reason) {
  std::string png;
  const auto append = [](void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
  };
  // Rows are tightly packed, so rgba must hold width * height * 4 bytes.
  if (!stbi_write_png_to_func(append, &png, width, height, 4, rgba.data(), width * 4)) {
    reason = "the picture could not be encoded as PNG";
    return false;
  }
  return WriteWholeFile(path, png.data(), png.size(), reason);
}

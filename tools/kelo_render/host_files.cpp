#include "host_files.h"

#include <stb/stb_image_write.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

namespace {

namespace fs = std::filesystem;

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

std::string SystemReason(int error) { return std::strerror(error); }

// A folder would open for reading and fail only at the first read; it is named at once.
bool IsFolder(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::vector<unsigned char>& bytes, std::string& reason) {
  if (IsFolder(path)) {
    reason = SystemReason(EISDIR);
    return false;
  }
  File in(std::fopen(path.c_str(), "rb"));
  if (!in) {
    reason = SystemReason(errno);
    return false;
  }
  bytes.clear();
  unsigned char chunk[1 << 16];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, in.get())) > 0;) bytes.insert(bytes.end(), chunk, chunk + n);
  if (std::ferror(in.get())) {
    reason = SystemReason(errno);
    return false;
  }
  return true;
}

bool OutputWritable(const std::string& path, std::string& reason) {
  const fs::path out(path);
  const fs::path folder = out.has_parent_path() ? out.parent_path() : fs::path(".");
  std::error_code ec;
  const fs::file_status status = fs::status(folder, ec);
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
  if (!stbi_write_png_to_func(append, &png, width, height, 4, rgba.data(), width * 4)) {
    reason = "the picture could not be encoded as PNG";
    return false;
  }
  File out(std::fopen(path.c_str(), "wb"));
  if (!out) {
    reason = SystemReason(errno);
    return false;
  }
  if (std::fwrite(png.data(), 1, png.size(), out.get()) != png.size() || std::fflush(out.get()) != 0) {
    reason = SystemReason(errno);
    return false;
  }
  if (std::fclose(out.release()) != 0) {
    reason = SystemReason(errno);
    return false;
  }
  return true;
}

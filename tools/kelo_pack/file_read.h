// Files as the tools read them, with the system's reason when one cannot be read ("No such file or
// directory", "Permission denied", "Is a directory"), so each tool's refusal says why.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using OpenFile = std::unique_ptr<std::FILE, FileCloser>;

// Whether path is a folder: one opens for reading and fails only at the first read.
bool IsFolder(const std::string& path);

// The whole file; false with the reason.
bool ReadWholeFile(const std::string& path, std::vector<unsigned char>& bytes, std::string& reason);
// Writes size bytes as the whole file, flushed and closed; false with the reason.
bool WriteWholeFile(const std::string& path, const void* data, size_t size, std::string& reason);

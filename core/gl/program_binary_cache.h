// Program binary cache files: the driver's program binary followed by its 4-byte little-endian
// format word, no header. Files live under the host's cache directory (vkSetCacheDirectory),
// named by a SHA-1 key, or at a path the host gave; no package or script ever picks a path.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kelo {

// <cache directory>/<key>.bin; empty (logged) when no cache directory is set or the key is not
// 40 lower-case hexadecimal digits.
std::string ProgramBinaryPath(const std::string& key);

// The directory a script names for program binaries, under the host's cache directory:
// "<cache directory>/<relative>", kept as written so the file names follow it directly. Empty
// (logged) when no cache directory is set or the text is absolute or holds "..".
std::string ProgramBinaryDirectoryUnderCache(const std::string& relative);

// The binary and format of a cache file. A missing file, or one too short to hold a format word
// and at least one byte of binary, gives empty bytes and format 0.
void ReadProgramBinaryFile(const std::string& path, std::vector<uint8_t>& bytes, uint32_t& format);

enum class BinaryWrite { NoProgram, NoFormats, Written, Failed };

// Writes the program's binary to path (through a temporary file renamed over it).
BinaryWrite WriteProgramBinaryFile(uint32_t program, const std::string& path, uint32_t& format);

}  // namespace kelo

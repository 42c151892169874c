// Program binary cache files, and the load-or-build and write steps of the two program classes.
#include "core/gl/program_binary_cache.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "common/zip_cache.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_program_new.h"
#include "core/gl/gl_technique.h"
#include "utils/log.h"

namespace kelo {

namespace {

// Stores GL program binaries on disk and loads them back. A key or a host's path becomes a file
// path; LoadOrBuild reads that file, hands what it got to the class's own program creation, and
// writes a new file when the program did not come from the binary. Both program classes share
// these steps, so their files have one layout. An empty path means no cache: nothing is read or
// written, but creation still runs. Writing needs a current GL context.
constexpr size_t kKeyLength = 40;
constexpr size_t kFormatBytes = 4;

// Only digits and 'a' to 'f' pass, so a key holds neither '/' nor '.' and its file stays directly
// in the cache directory. Upper case is refused, so one digest cannot have two file names.
bool IsDigestKey(const std::string& key) {
  if (key.size() != kKeyLength) return false;
  for (char c : key)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

}  // namespace

std::string ProgramBinaryPath(const std::string& key) {
  const std::string dir = CVeraRUD::ZipCache::Instance().Directory();
  // Without this test the path would become "/<key>.bin", at the root of the file system.
  if (dir.empty()) {
    KLOGW(LOG_MODULE_PIPE, "program binary cache: no cache directory set");
    return std::string();
  }
  if (!IsDigestKey(key)) {
    KLOGE(LOG_MODULE_PIPE, "program binary cache: refused key '{}', not a 40-digit lower-case SHA-1", key);
    return std::string();
  }
  return dir + "/" + key + ".bin";
}

std::string ProgramBinaryDirectoryUnderCache(const std::string& relative) {
  const std::string dir = CVeraRUD::ZipCache::Instance().Directory();
  if (dir.empty()) {
    KLOGW(LOG_MODULE_PIPE, "program binary directory '{}' refused: no cache directory set", relative);
    return std::string();
  }
  // The ".." test looks at the text, not at path parts, so "a..b" is refused too. An empty text
  // passes and gives the cache directory with a trailing slash.
  if ((!relative.empty() && relative.front() == '/') || relative.find("..") != std::string::npos) {
    KLOGE(LOG_MODULE_PIPE, "program binary directory '{}' refused: not a folder under the cache directory", relative);
    return std::string();
  }
  return dir + "/" + relative;
}

// Both outputs are reset first, so an early return leaves the empty bytes that LoadOrBuild takes
// as "no binary".
void ReadProgramBinaryFile(const std::string& path, std::vector<uint8_t>& bytes, uint32_t& format) {
  bytes.clear();
  format = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) return;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  in.seekg(0, std::ios::beg);
  // tellg gives -1 on failure, so this covers that as well as an empty file, and both end without
  // a log line.
  if (size <= 0) return;
  if (static_cast<uint64_t>(size) <= kFormatBytes) {
    KLOGW(LOG_MODULE_PIPE, "program binary cache: {} holds {} bytes, no binary", path, static_cast<int64_t>(size));
    return;
  }
  // A 1,000-byte file gives 996 bytes of binary, then the 4 of the format word; the two reads
  // follow that order.
  bytes.resize(static_cast<size_t>(size) - kFormatBytes);
  uint8_t word[kFormatBytes] = {};
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  in.read(reinterpret_cast<char*>(word), kFormatBytes);
  // One test serves both reads, since a failed first read makes the second fail too. Clearing the
  // buffer keeps a partly filled binary from reaching program creation.
  if (!in) {
    KLOGW(LOG_MODULE_PIPE, "program binary cache: short read of {}", path);
    bytes.clear();
    return;
  }
  // Bytes 34 12 00 00 (hexadecimal) give 0x1234 whatever the host's byte order.
  format = uint32_t(word[0]) | uint32_t(word[1]) << 8 | uint32_t(word[2]) << 16 | uint32_t(word[3]) << 24;
}

// Nothing touches path itself before the final rename, so a failure up to then leaves an earlier
// cache file as it was. Failed covers a driver that returns no bytes as well as file errors.
BinaryWrite WriteProgramBinaryFile(uint32_t program, const std::string& path, uint32_t& format) {
  format = 0;
  if (program == 0) return BinaryWrite::NoProgram;
  GLint formats = 0;
  glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
  if (formats < 1 || !glad_glGetProgramBinary) {
    KLOGE(LOG_MODULE_PIPE, "Driver does not support any binary formats.");
    return BinaryWrite::NoFormats;
  }
  GLint length = 0;
  glGetProgramiv(program, GL_PROGRAM_BINARY_LENGTH, &length);
  // A negative length cast to size_t would ask for a huge buffer, hence the clamp to 0.
  std::vector<uint8_t> binary(static_cast<size_t>(std::max(length, 0)), 0);
  GLenum binaryFormat = 0;
  GLsizei written = 0;
  if (length > 0) glGetProgramBinary(program, length, &written, &binaryFormat, binary.data());
  // Set before the failure test so that the caller's log line can name the format; it stays 0 when
  // the driver was not asked.
  format = binaryFormat;
  if (written <= 0) return BinaryWrite::Failed;
  // The driver may write fewer bytes than it announced. The unused tail must go, because the
  // reader takes everything before the last four bytes as binary.
  binary.resize(static_cast<size_t>(written));
  const uint8_t word[kFormatBytes] = {uint8_t(format), uint8_t(format >> 8), uint8_t(format >> 16),
                                      uint8_t(format >> 24)};

  // A reader never sees a half-written file: the bytes go to a temporary file first.
  const std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return BinaryWrite::Failed;
    out.write(reinterpret_cast<const char*>(binary.data()), static_cast<std::streamsize>(binary.size()));
    out.write(reinterpret_cast<const char*>(word), kFormatBytes);
    // Closing flushes the buffered bytes, so a full disk may show only here; the stream is tested
    // after it, not before.
    out.close();
    if (!out) {
      std::remove(temporary.c_str());
      return BinaryWrite::Failed;
    }
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    return BinaryWrite::Failed;
  }
  return BinaryWrite::Written;
}

}  // namespace kelo

namespace {

// The load-or-build steps both classes share; `create` is the class's own program creation and
// `write` its binary write.
template <typename Owner, typename Create, typename Write>
bool LoadOrBuild(Owner& owner, const std::string& path, Create create, Write write) {
  std::vector<uint8_t> bytes;
  uint32_t format = 0;
  if (!path.empty()) kelo::ReadProgramBinaryFile(path, bytes, format);
  // Creation runs whatever the read gave; empty bytes with format 0 mean there is no cached binary
  // to use.
  create(bytes, format);
  // fromBinary is looked at only after create has run. False here means "not loaded from the
  // cache", not "no program": the program may well exist and have just been written to path.
  if (bytes.empty() || !owner.fromBinary) {
    KLOGW(LOG_MODULE_PIPE, "{}: load binary program failed, file_path = {}", "CreateBinaryProgram", path);
    write(path);
    return false;
  }
  return true;
}

// Writes the program's binary and logs the outcome in the class's own words.
template <typename Log>
void WriteAndLog(uint32_t program, const std::string& path, Log log) {
  // An empty path is what ProgramBinaryPath returns after logging its own refusal, so nothing more
  // is said here.
  if (program == 0 || path.empty()) return;
  uint32_t format = 0;
  const kelo::BinaryWrite outcome = kelo::WriteProgramBinaryFile(program, path, format);
  // NoFormats was already logged by the writer, and NoProgram cannot occur after the test above.
  if (outcome == kelo::BinaryWrite::Written || outcome == kelo::BinaryWrite::Failed)
    log(outcome == kelo::BinaryWrite::Written, format);
}

void WriteTechniqueBinary(uint32_t program, const std::string& path) {
  WriteAndLog(program, path, [&](bool written, uint32_t format) {
    if (written)
      KLOGI(LOG_MODULE_PIPE, "{}: Writing to {}, binary format = {}", "WriteProgramBinaryToFile", path, format);
    else
      KLOGE(LOG_MODULE_PIPE, "{}: Writing to {}, binary format = {} failed, file_path is error",
            "WriteProgramBinaryToFile", path, format);
  });
}

}  // namespace

// The test comes before the path is made, so an existing program causes no warning about a missing
// cache directory or a bad key.
bool GLProgramNew::CreateBinaryProgram(const std::string& key) {
  if (program != 0) return true;
  return CreateBinaryProgramAtPath(kelo::ProgramBinaryPath(key));
}

bool GLProgramNew::CreateBinaryProgramAtPath(const std::string& path) {
  if (program != 0) return true;
  return LoadOrBuild(
      *this, path, [this](const std::vector<uint8_t>& b, uint32_t f) { return CreateProgram(b, f); },
      [this](const std::string& file) { WriteProgramBinaryToPath(file); });
}

// The result of CreateBinaryProgramAtPath is ignored because it is false also for a program newly
// built; only the program number tells whether there is one.
bool GLProgramNew::Build(bool use_binary, const std::string& path) {
  if (use_binary) CreateBinaryProgramAtPath(path);
  else CreateProgram();
  return program != 0;
}

void GLProgramNew::WriteProgramBinaryToFile(std::string key) {
  if (program != 0) WriteProgramBinaryToPath(kelo::ProgramBinaryPath(key));
}

void GLProgramNew::WriteProgramBinaryToPath(const std::string& path) {
  WriteAndLog(program, path, [&](bool written, uint32_t format) {
    if (written) KLOGI(LOG_MODULE_PIPE, "Writing to {}, binary format = {}", path, format);
    else KLOGE(LOG_MODULE_PIPE, "Writing to {}, binary format = {} failed, file_path is error", path, format);
  });
}

// True for a program that already exists says nothing about the key: its cache file is not looked
// at.
bool GLTechniqueBase::CreateBinaryProgram(const std::string& key) {
  if (program != 0) return true;
  return LoadOrBuild(
      *this, kelo::ProgramBinaryPath(key),
      [this](const std::vector<uint8_t>& b, uint32_t f) { return createProgram(b, f); },
      [this](const std::string& file) { WriteTechniqueBinary(program, file); });
}

void GLTechniqueBase::WriteProgramBinaryToFile(std::string key) {
  if (program != 0) WriteTechniqueBinary(program, kelo::ProgramBinaryPath(key));
}

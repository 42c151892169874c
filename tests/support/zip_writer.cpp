/*
 * Builds ZIP archives in memory, from single entries or from whole folders. Adding an entry
 * computes its checksum and compresses it at once; Finish then only lays the stored entries out,
 * noting the offset of each record as it goes. The folder functions feed files through the same
 * writer, the second after a script has completed a temporary copy.
 */
#include "support/zip_writer.h"

#include <zlib.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace kelo::test {
namespace {

// ZIP fields are little-endian: Put32 of 0x04034b50 gives the bytes 50 4B 03 04, the "PK" mark of
// a local header.
void Put16(std::vector<unsigned char>& out, uint32_t v) {
  out.push_back(v & 0xFF);
  out.push_back((v >> 8) & 0xFF);
}
void Put32(std::vector<unsigned char>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// The window bits of -15 ask zlib for a bare deflate stream with no header or checksum of its own,
// as ZIP method 8 requires. deflateBound sizes the buffer so that one Z_FINISH call can complete
// the stream.
std::vector<unsigned char> RawDeflate(const unsigned char* data, size_t size) {
  z_stream z{};
  if (deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflateInit2");
  std::vector<unsigned char> out(deflateBound(&z, uLong(size)));
  z.next_in = const_cast<unsigned char*>(data);
  z.avail_in = uInt(size);
  z.next_out = out.data();
  z.avail_out = uInt(out.size());
  const int rc = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  // Frees the compressor before the check below, so a throw does not leak it.
  deflateEnd(&z);
  if (rc != Z_STREAM_END) throw std::runtime_error("deflate");
  return out;
}

}  // namespace

void ZipWriter::Add(std::string name, std::string_view bytes, Options options) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  Entry e;
  e.name = std::move(name);
  // Checksum and size are those of the bytes before compression; the compressed size is taken from
  // data when the archive is written.
  e.crc = uint32_t(crc32(0, p, uInt(bytes.size())));
  e.size = uint32_t(bytes.size());
  e.descriptor = options.data_descriptor;
  if (options.method == Method::kDeflate) {
    e.method = 8;
    e.data = RawDeflate(p, bytes.size());
  } else {
    e.data.assign(p, p + bytes.size());
  }
  entries_.push_back(std::move(e));
}

void ZipWriter::Add(std::string name, const std::vector<unsigned char>& bytes, Options options) {
  Add(std::move(name), std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), options);
}

// Can be called again, also after more Add calls: the entries stay and the layout starts afresh,
// so LastLayout matches the newest result.
std::vector<unsigned char> ZipWriter::Finish() const {
  std::vector<unsigned char> out;
  layout_ = {};
  for (const Entry& e : entries_) {
    layout_.local_offsets.push_back(out.size());
    Put32(out, 0x04034b50);
    Put16(out, 20);
    // Flag bit 3 tells a reader that checksum and sizes follow the data, which is why the three
    // fields below are then zero.
    Put16(out, e.descriptor ? 0x0008 : 0);
    Put16(out, e.method);
    Put32(out, 0);  // time, date
    Put32(out, e.descriptor ? 0 : e.crc);
    Put32(out, e.descriptor ? 0 : uint32_t(e.data.size()));
    Put32(out, e.descriptor ? 0 : e.size);
    Put16(out, uint32_t(e.name.size()));
    Put16(out, 0);
    out.insert(out.end(), e.name.begin(), e.name.end());
    out.insert(out.end(), e.data.begin(), e.data.end());
    if (e.descriptor) {
      Put32(out, 0x08074b50);
      Put32(out, e.crc);
      Put32(out, uint32_t(e.data.size()));
      Put32(out, e.size);
    }
  }
  layout_.directory_offset = out.size();
  for (size_t i = 0; i < entries_.size(); ++i) {
    const Entry& e = entries_[i];
    layout_.central_offsets.push_back(out.size());
    Put32(out, 0x02014b50);
    Put16(out, 0x031E);  // made by: Unix, 3.0
    Put16(out, 20);
    Put16(out, e.descriptor ? 0x0008 : 0);
    Put16(out, e.method);
    Put32(out, 0);
    // The directory holds the real checksum and sizes even for an entry whose local header has
    // zeros.
    Put32(out, e.crc);
    Put32(out, uint32_t(e.data.size()));
    Put32(out, e.size);
    Put16(out, uint32_t(e.name.size()));
    Put16(out, 0);  // extra
    Put16(out, 0);  // comment
    Put16(out, 0);  // disk
    Put16(out, 0);  // internal attributes
    // The high half holds the Unix mode, here a regular file with rw-r--r--, and is read that way
    // because the entry says it was made on Unix.
    Put32(out, 0100644u << 16);
    Put32(out, uint32_t(layout_.local_offsets[i]));
    out.insert(out.end(), e.name.begin(), e.name.end());
  }
  // Measured before the end record is written, which must not count as part of the directory.
  const uint64_t directory_size = out.size() - layout_.directory_offset;
  layout_.end_offset = out.size();
  Put32(out, 0x06054b50);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, uint32_t(entries_.size()));
  Put16(out, uint32_t(entries_.size()));
  Put32(out, uint32_t(directory_size));
  Put32(out, uint32_t(layout_.directory_offset));
  Put16(out, 0);
  return out;
}

// Folders get no entry, so an empty one is lost. Entries follow the directory iteration, whose
// order is unspecified.
std::vector<unsigned char> ZipFolder(const std::filesystem::path& root, ZipWriter::Options options) {
  ZipWriter zip;
  for (const auto& file : std::filesystem::recursive_directory_iterator(root)) {
    if (!file.is_regular_file()) continue;
    std::ifstream bytes(file.path(), std::ios::binary);
    zip.Add(std::filesystem::relative(file.path(), root).generic_string(),
            std::string(std::istreambuf_iterator<char>(bytes), std::istreambuf_iterator<char>()), options);
  }
  return zip.Finish();
}

std::vector<unsigned char> ZipFolderCompletedBy(const std::filesystem::path& root, const std::filesystem::path& script,
                                                const std::string& kind,
                                                const std::function<void(const std::filesystem::path&)>& edit) {
  namespace fs = std::filesystem;
  // One folder per process and call: tests of several processes complete the same folders at once.
  static int calls = 0;
  const fs::path work =
      fs::temp_directory_path() / ("kelo_made_" + kind + "_" + std::to_string(getpid()) + "_" + std::to_string(++calls));
  // A process with the same id may have left a folder of this name, and its files would end up in
  // the package.
  fs::remove_all(work);
  fs::create_directories(work);
  if (fs::exists(root)) fs::copy(root, work, fs::copy_options::recursive);
  const std::string command = "python3 '" + script.string() + "' " + kind + " '" + work.string() + "'";
  std::vector<unsigned char> package;
  // When the script fails, edit is not called and the package stays empty; the copy is removed in
  // both cases.
  if (std::system(command.c_str()) == 0) {
    if (edit) edit(work);
    package = ZipFolder(work);
  }
  fs::remove_all(work);
  return package;
}

}  // namespace kelo::test

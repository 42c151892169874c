/*
 * Parses a ZIP archive held in memory into a map from lower-cased name to entry, then serves reads
 * from that map. The constructor runs ParseZip, which finds the end record, walks the central
 * directory and checks each local header; a fault in the structure empties the map, while a fault
 * in one entry is only noted in its refusal. Reads go through Find to Lookup, which takes the
 * mutex that copies of an archive share. Stored bytes are CRC-checked while parsing, deflated ones
 * after each Inflate.
 */
#include "common/zip_file.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>

#include <stb/stb_image.h>

#include "common/crc32.h"
#include "utils/log.h"

namespace CVeraRUD {
namespace {

// Shared by all archives and read in Lookup without a mutex, so it is atomic.
std::atomic<CZipFile::AskObserver> g_ask_observer{nullptr};

constexpr uint32_t kLocalSig = 0x04034b50;
constexpr uint32_t kCentralSig = 0x02014b50;
constexpr uint32_t kEndSig = 0x06054b50;
constexpr uint64_t kEndSize = 22;
constexpr uint64_t kCentralSize = 46;
constexpr uint64_t kLocalSize = 30;
// The end record may be followed by a comment of up to 64 KiB, and envelope packages also carry
// a signature trailer after the archive.
constexpr uint64_t kEndSearchSpan = 0xFFFF + 4096;
// Deflate cannot expand one input bit to more than 4 bytes (258 bytes from two bits at best).
constexpr uint64_t kMaxDeflateRatio = 1032;

uint16_t U16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }
// ZIP numbers are little-endian: the bytes 50 4B 03 04 give 0x04034b50, kLocalSig. Each byte is
// widened before the shift, since 0x80 << 24 does not fit an int.
uint32_t U32(const unsigned char* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// Touches A to Z only, so the result does not depend on the locale and UTF-8 bytes above 0x7F stay
// as they are.
std::string ToLowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

struct EndRecord {
  uint64_t position = 0;
  uint64_t count = 0;
  uint64_t dir_offset = 0;
  uint64_t dir_size = 0;
};

// Searches backwards for an end record whose directory fits in front of it.
bool FindEndRecord(const unsigned char* buf, uint64_t size, EndRecord& out, std::string& error) {
  if (size < kEndSize) {
    error = "too short for an archive";
    return false;
  }
  const uint64_t last = size - kEndSize;
  // With 100000 bytes, last is 99978 and first 30347; in a short buffer first stays 0 and does not
  // wrap.
  const uint64_t first = last > kEndSearchSpan ? last - kEndSearchSpan : 0;
  bool zip64 = false;
  // The test comes before the decrement, so pos runs from last down to first inclusive and stops
  // at 0 without wrapping.
  for (uint64_t pos = last + 1; pos-- > first;) {
    const unsigned char* p = buf + pos;
    if (U32(p) != kEndSig) continue;
    const uint64_t disk = U16(p + 4), dir_disk = U16(p + 6), disk_count = U16(p + 8);
    const uint64_t count = U16(p + 10), dir_size = U32(p + 12), dir_offset = U32(p + 16);
    const uint64_t comment = U16(p + 20);
    if (count == 0xFFFF || dir_size == 0xFFFFFFFF || dir_offset == 0xFFFFFFFF) {
      zip64 = true;  // unless a plain record stands further back
      continue;
    }
    if (disk != 0 || dir_disk != 0 || disk_count != count) continue;
    // Bytes after the comment are allowed, which lets a trailer follow the archive.
    if (pos + kEndSize + comment > size) continue;
    // The fields are widened to 64 bits, so the sums cannot wrap. Three records need at least 138
    // directory bytes.
    if (dir_offset + dir_size > pos || count * kCentralSize > dir_size) continue;
    out = {pos, count, dir_offset, dir_size};
    return true;
  }
  error = zip64 ? "ZIP64 archives are not supported" : "no end of central directory record";
  return false;
}

struct Extent {
  uint64_t begin, end;
};

}  // namespace

CZipFile::CZipFile(std::shared_ptr<std::vector<unsigned char>> bytes, uint64_t max_entry_size)
    : lock_(std::make_shared<std::mutex>()), max_entry_size_(max_entry_size) {
  std::string error;
  if (!bytes) error = "no bytes";
  if (!bytes || !ParseZip(*bytes, error)) {
    // ParseZip adds entries as it goes, so a refusal halfway leaves some behind.
    entries_.clear();
    KLOGW(LOG_MODULE_PIPE, "zip archive refused: {}", error);
    KLOGD(LOG_MODULE_PIPE, "CZipFile::ParseZip failed");
  }
}

// The shared mutex guards the read of the other's map. Only the pointers are copied; the entry
// bytes stay shared.
CZipFile::CZipFile(const CZipFile& other) : lock_(other.lock_), max_entry_size_(other.max_entry_size_) {
  std::lock_guard<std::mutex> guard(*lock_);
  entries_ = other.entries_;
}

bool CZipFile::ParseZip(const std::vector<unsigned char>& bytes, std::string& error) {
  const unsigned char* buf = bytes.data();
  const uint64_t size = bytes.size();
  EndRecord end;
  if (!FindEndRecord(buf, size, end, error)) return false;

  std::vector<Extent> extents;
  extents.reserve(end.count);
  uint64_t p = end.dir_offset;
  const uint64_t dir_end = end.dir_offset + end.dir_size;
  for (uint64_t i = 0; i < end.count; ++i) {
    if (p + kCentralSize > dir_end || U32(buf + p) != kCentralSig) {
      error = fmt::format("central directory record {} is malformed", i);
      return false;
    }
    const unsigned char* c = buf + p;
    const uint16_t flags = U16(c + 8), method = U16(c + 10);
    const uint32_t crc = U32(c + 16);
    const uint64_t csize = U32(c + 20), usize = U32(c + 24);
    const uint64_t name_len = U16(c + 28), extra_len = U16(c + 30), comment_len = U16(c + 32);
    const uint64_t disk = U16(c + 34), local = U32(c + 42);
    const uint64_t record_end = p + kCentralSize + name_len + extra_len + comment_len;
    if (record_end > dir_end) {
      error = fmt::format("central directory record {} does not fit", i);
      return false;
    }
    if (csize == 0xFFFFFFFF || usize == 0xFFFFFFFF || local == 0xFFFFFFFF) {
      error = "ZIP64 entries are not supported";
      return false;
    }
    if (disk != 0) {
      error = "multi-disk archives are not supported";
      return false;
    }
    std::string raw_name(reinterpret_cast<const char*>(c + kCentralSize), name_len);
    if (raw_name.empty() || raw_name.find('\0') != std::string::npos) {
      error = fmt::format("entry {} has an empty name or a name with a NUL", i);
      return false;
    }
    // The entry's data must lie inside the archive, in front of the central directory.
    if (local + kLocalSize > end.dir_offset || U32(buf + local) != kLocalSig) {
      error = fmt::format("local header of \"{}\" is missing", raw_name);
      return false;
    }
    // The local header carries its own name and extra lengths, which may differ from the central
    // ones, so the start of the data is worked out from here.
    const uint64_t data_begin = local + kLocalSize + U16(buf + local + 26) + U16(buf + local + 28);
    const uint64_t data_end = data_begin + csize;
    if (data_end > end.dir_offset) {
      error = fmt::format("data of \"{}\" does not fit", raw_name);
      return false;
    }
    // Noted before the folder test, so folders count in the overlap check too. The extent begins
    // at the local header, not at the data.
    extents.push_back({local, data_end});
    p = record_end;

    std::string name = ToLowerAscii(raw_name);
    if (name.back() == '/' && usize == 0) continue;  // a folder, not a file
    // Names are compared after lowering: Tex/A.png and tex/a.png together refuse the whole
    // archive.
    if (entries_.count(name)) {
      error = fmt::format("duplicate entry name \"{}\"", name);
      return false;
    }
    auto entry = std::make_shared<ZipEntry>();
    entry->name = name;
    entry->method = method;
    entry->crc32 = crc;
    entry->compressed_size = csize;
    entry->uncompressed_size = usize;
    // The first matching reason wins, and the entry stays in the map so that its name and size can
    // still be asked. For deflate, 10 compressed bytes allow up to 10 * 1032 + 64 = 10384. The
    // last test keeps the padded size within the int that Inflate passes on.
    if (flags & 0x2041) entry->refusal = "encrypted";
    else if (method != 0 && method != 8) entry->refusal = "unsupported compression method";
    else if (usize > max_entry_size_) entry->refusal = "larger than the entry size limit";
    else if (method == 0 && csize != usize) entry->refusal = "stored sizes differ";
    else if (method == 8 && usize > csize * kMaxDeflateRatio + 64) entry->refusal = "impossible compression ratio";
    else if (csize > uint64_t(INT_MAX) - ZipEntry::kInflatePadding) entry->refusal = "too large to inflate";
    if (!entry->refusal) {
      const unsigned char* data = buf + data_begin;
      if (method == 0) {
        if (Crc32(0, data, csize) != crc) entry->refusal = "CRC mismatch";
        else entry->data.assign(data, data + csize);
      } else {
        // Reserving the padded size up front avoids a second allocation in resize.
        entry->data.reserve(csize + ZipEntry::kInflatePadding);
        entry->data.assign(data, data + csize);
        entry->data.resize(csize + ZipEntry::kInflatePadding, 0);
      }
    }
    entries_.emplace(std::move(name), std::move(entry));
  }

  // Once sorted by begin, comparing neighbours is enough: 0-50 and 40-90 collide, 0-50 and 50-90
  // do not.
  std::sort(extents.begin(), extents.end(), [](const Extent& a, const Extent& b) { return a.begin < b.begin; });
  for (size_t i = 1; i < extents.size(); ++i) {
    if (extents[i].begin < extents[i - 1].end) {
      error = "entries overlap";
      return false;
    }
  }
  return true;
}

void CZipFile::ObserveAsks(AskObserver observer) { g_ask_observer.store(observer); }

std::shared_ptr<ZipEntry> CZipFile::Lookup(const std::string& name) {
  // Called before the mutex is taken, so an observer may call AllFileNames, which takes it.
  if (AskObserver observer = g_ask_observer.load()) observer(*this, name);
  std::lock_guard<std::mutex> guard(*lock_);
  auto it = entries_.find(name);
  return it == entries_.end() ? nullptr : it->second;
}

std::shared_ptr<ZipEntry> CZipFile::Find(std::string name) {
  name = ToLowerAscii(std::move(name));
  std::shared_ptr<ZipEntry> entry = Lookup(name);
  if (!entry) return nullptr;
  if (entry->refusal) {
    KLOGE(LOG_MODULE_PIPE, "zip entry \"{}\" not read: {}", name, entry->refusal);
    return nullptr;
  }
  return entry;
}

bool CZipFile::Inflate(const ZipEntry& entry, unsigned char* dst) {
  // Relies on max_entry_size_ being no larger than INT_MAX, as the default of 256 MiB is.
  const int want = static_cast<int>(entry.uncompressed_size);
  // An empty vector may hand over a null dst, so a zero-size entry gets the address of spare
  // instead.
  unsigned char spare;
  const int got = stbi_zlib_decode_noheader_buffer(reinterpret_cast<char*>(want ? dst : &spare), want,
                                                   reinterpret_cast<const char*>(entry.data.data()),
                                                   static_cast<int>(entry.data.size()));
  if (got != want) {
    KLOGE(LOG_MODULE_PIPE, "zip entry \"{}\" not read: inflate failed", entry.name);
    return false;
  }
  if (Crc32(0, dst, entry.uncompressed_size) != entry.crc32) {
    KLOGE(LOG_MODULE_PIPE, "zip entry \"{}\" not read: CRC mismatch", entry.name);
    return false;
  }
  return true;
}

void CZipFile::ReadAll(std::string name, std::vector<unsigned char>& out) {
  auto entry = Find(std::move(name));
  if (!entry) return;
  if (entry->method == 0) {
    out = entry->data;
    return;
  }
  std::vector<unsigned char> bytes(entry->uncompressed_size);
  // Inflating into a local vector keeps `out` unchanged on failure.
  if (Inflate(*entry, bytes.data())) out = std::move(bytes);
}

void CZipFile::ReadAll(std::string name, zipWrapper& out) {
  auto entry = Find(std::move(name));
  if (!entry) return;
  zipWrapper view;
  if (entry->method == 0) {
    // No copy: the view shares the archive's entry and takes its size from it, so length stays 0.
    view.entry = std::move(entry);
  } else {
    view.ownedData = std::make_shared_for_overwrite<uint8_t[]>(entry->uncompressed_size);
    if (!Inflate(*entry, view.ownedData.get())) return;
    view.length = static_cast<uint32_t>(entry->uncompressed_size);
  }
  out = std::move(view);
}

std::vector<unsigned char> CZipFile::ReadAll(std::string name) {
  std::vector<unsigned char> out;
  ReadAll(std::move(name), out);
  return out;
}

std::optional<uint64_t> CZipFile::EntrySize(std::string name) {
  // Lookup rather than Find, so a refused entry still gives its size and logs nothing.
  const std::shared_ptr<ZipEntry> entry = Lookup(ToLowerAscii(std::move(name)));
  if (!entry) return std::nullopt;
  return entry->uncompressed_size;
}

std::vector<std::string> CZipFile::AllFileNames() {
  std::lock_guard<std::mutex> guard(*lock_);
  std::vector<std::string> names;
  names.reserve(entries_.size());
  for (const auto& [name, entry] : entries_) names.push_back(name);
  return names;
}

}  // namespace CVeraRUD

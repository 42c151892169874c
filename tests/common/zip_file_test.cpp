#include "common/zip_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <thread>

#include "common/package_test_support.h"
#include "support/zip_writer.h"

namespace {

using CVeraRUD::CZipFile;
using kelo::test::Bytes;
using kelo::test::LogCapture;
using kelo::test::TempDir;
using kelo::test::ZipWriter;

std::shared_ptr<CZipFile> Open(const Bytes& bytes, uint64_t cap = CZipFile::kDefaultMaxEntrySize) {
  return std::make_shared<CZipFile>(std::make_shared<Bytes>(bytes), cap);
}

std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Every ReadAll form, under the name as given, lower-cased and upper-cased.
void ExpectEntry(CZipFile& zip, const std::string& name, const Bytes& want) {
  SCOPED_TRACE(name);
  std::string upper = name;
  for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
  for (const std::string& n : {name, Lower(name), upper}) {
    Bytes vec;
    zip.ReadAll(n, vec);
    EXPECT_EQ(vec, want);
    EXPECT_EQ(zip.ReadAll(n), want);
    zipWrapper view;
    zip.ReadAll(n, view);
    ASSERT_EQ(view.size(), want.size());
    if (!want.empty()) {
      EXPECT_EQ(std::memcmp(view.Data(), want.data(), want.size()), 0);
    }
  }
}

std::map<std::string, Bytes> SampleFiles() {
  return {
      {"Script.JS", kelo::test::TextBytes(5000, 1)},
      {"Tex/Face_Mask.PNG", kelo::test::RandomBytes(300 * 1024, 2)},
      {"empty.txt", {}},
      {"shaders/Big.glsl", kelo::test::TextBytes(1 << 20, 3)},
      {"one.bin", {42}},
  };
}

std::vector<std::string> SortedLowerNames(const std::map<std::string, Bytes>& files) {
  std::vector<std::string> names;
  for (const auto& [name, bytes] : files) names.push_back(Lower(name));
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ZipFileTest, OurWriterReadsBackInEveryForm) {
  const auto files = SampleFiles();
  struct Case {
    const char* label;
    ZipWriter::Options options;
  } cases[] = {
      {"stored", {ZipWriter::Method::kStored, false}},
      {"stored, data descriptors", {ZipWriter::Method::kStored, true}},
      {"deflate", {ZipWriter::Method::kDeflate, false}},
      {"deflate, data descriptors", {ZipWriter::Method::kDeflate, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ZipWriter writer;
    for (const auto& [name, bytes] : files) writer.Add(name, bytes, c.options);
    auto zip = Open(writer.Finish());
    EXPECT_EQ(zip->AllFileNames(), SortedLowerNames(files));
    for (const auto& [name, bytes] : files) ExpectEntry(*zip, name, bytes);
  }
}

TEST(ZipFileTest, DebianZipReadsBackInEveryForm) {
  TempDir dir;
  const auto files = SampleFiles();
  for (const auto& [name, bytes] : files) kelo::test::WriteBytes(dir / ("src/" + name), bytes);
  const auto src = dir / "src";
  using kelo::test::Quote;
  for (const char* flags : {"-q -r -X", "-q -r -X -0"}) {
    SCOPED_TRACE(flags);
    const auto out = dir / "out.zip";
    std::filesystem::remove(out);
    ASSERT_EQ(kelo::test::Run("cd " + Quote(src) + " && zip " + flags + " " + Quote(out) + " . >/dev/null"), 0);
    auto zip = Open(kelo::test::ReadBytes(out));
    EXPECT_EQ(zip->AllFileNames(), SortedLowerNames(files));  // folders are not entries
    for (const auto& [name, bytes] : files) ExpectEntry(*zip, name, bytes);
  }
  // Streamed input gets a data descriptor.
  const auto streamed = dir / "streamed.zip";
  ASSERT_EQ(kelo::test::Run("zip -q -fz- " + Quote(streamed) + " - < " + Quote(src / "shaders/Big.glsl")), 0);
  auto zip = Open(kelo::test::ReadBytes(streamed));
  ExpectEntry(*zip, "-", files.at("shaders/Big.glsl"));
}

TEST(ZipFileTest, ViewsShareStoredEntriesAndOutliveTheArchive) {
  const Bytes stored = kelo::test::RandomBytes(4096, 7), deflated = kelo::test::TextBytes(9000, 8);
  ZipWriter writer;
  writer.Add("Stored.bin", stored, {ZipWriter::Method::kStored, false});
  writer.Add("deflated.txt", deflated, {ZipWriter::Method::kDeflate, false});
  auto zip = Open(writer.Finish());
  CZipFile copy(*zip);

  zipWrapper a, b, c, d;
  zip->ReadAll("stored.bin", a);
  copy.ReadAll("STORED.BIN", b);
  ASSERT_TRUE(a.entry);
  EXPECT_EQ(a.entry, b.entry);  // the copy holds the same entry records
  EXPECT_EQ(a.Data(), b.Data());
  zip->ReadAll("deflated.txt", c);
  copy.ReadAll("deflated.txt", d);
  EXPECT_FALSE(c.entry);
  EXPECT_TRUE(c.ownedData);
  EXPECT_NE(c.Data(), d.Data());  // each inflation owns its bytes

  zip.reset();
  EXPECT_EQ(Bytes(a.Data(), a.Data() + a.size()), stored);
  EXPECT_EQ(Bytes(c.Data(), c.Data() + c.size()), deflated);
  EXPECT_EQ(copy.ReadAll("deflated.txt"), deflated);
}

TEST(ZipFileTest, MissingEntryLeavesTheOutputUntouched) {
  ZipWriter writer;
  writer.Add("a.txt", "alpha");
  auto zip = Open(writer.Finish());
  Bytes vec = {1, 2, 3};
  zip->ReadAll("b.txt", vec);
  EXPECT_EQ(vec, (Bytes{1, 2, 3}));
  zipWrapper view;
  zip->ReadAll("b.txt", view);
  EXPECT_EQ(view.size(), 0u);
  EXPECT_EQ(view.Data(), nullptr);
  EXPECT_TRUE(zip->ReadAll("").empty());
}

TEST(ZipFileTest, FindsTheDirectoryBehindATrailerOrAComment) {
  ZipWriter writer;
  writer.Add("A.txt", "alpha");
  writer.Add("b.txt", "bravo", {ZipWriter::Method::kStored, false});
  const Bytes base = writer.Finish();

  Bytes trailer = kelo::test::RandomBytes(229, 9);
  const unsigned char fake_end[] = {'P', 'K', 5, 6, 0, 0, 0, 0, 9, 0, 9, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0};
  std::copy(std::begin(fake_end), std::end(fake_end), trailer.begin() + 100);  // a decoy end record
  Bytes with_trailer = base;
  with_trailer.insert(with_trailer.end(), trailer.begin(), trailer.end());

  Bytes with_comment = base;
  const std::string comment = "made for the tests";
  with_comment[with_comment.size() - 2] = uint8_t(comment.size());
  with_comment.insert(with_comment.end(), comment.begin(), comment.end());

  for (const Bytes* bytes : {&with_trailer, &with_comment}) {
    auto zip = Open(*bytes);
    EXPECT_EQ(zip->AllFileNames(), (std::vector<std::string>{"a.txt", "b.txt"}));
    EXPECT_EQ(zip->ReadAll("a.txt"), (Bytes{'a', 'l', 'p', 'h', 'a'}));
    EXPECT_EQ(zip->ReadAll("B.TXT"), (Bytes{'b', 'r', 'a', 'v', 'o'}));
  }
}

void Put16(Bytes& b, uint64_t at, uint16_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}
void Put32(Bytes& b, uint64_t at, uint32_t v) {
  Put16(b, at, uint16_t(v));
  Put16(b, at + 2, uint16_t(v >> 16));
}

struct Sample {
  Bytes bytes;
  ZipWriter::Layout layout;
};

// Entry 0 "a.txt" stored, entry 1 "b.txt" deflated.
Sample TwoEntries() {
  ZipWriter writer;
  writer.Add("a.txt", "stored entry bytes", {ZipWriter::Method::kStored, false});
  writer.Add("b.txt", std::string(3000, 'x') + "deflated entry", {ZipWriter::Method::kDeflate, false});
  Sample s{writer.Finish(), {}};
  s.layout = writer.LastLayout();
  return s;
}

TEST(ZipFileTest, MalformedArchivesHaveNoEntries) {
  using Mutate = std::function<void(Sample&)>;
  const struct {
    const char* label;
    Mutate mutate;
  } cases[] = {
      {"empty", [](Sample& s) { s.bytes.clear(); }},
      {"shorter than an end record", [](Sample& s) { s.bytes.resize(21); }},
      {"cut in half", [](Sample& s) { s.bytes.resize(s.bytes.size() / 2); }},
      {"no end record", [](Sample& s) { Put32(s.bytes, s.layout.end_offset, 0); }},
      {"directory offset past the end", [](Sample& s) { Put32(s.bytes, s.layout.end_offset + 16, uint32_t(s.bytes.size())); }},
      {"directory larger than the archive", [](Sample& s) { Put32(s.bytes, s.layout.end_offset + 12, 0xFFFFFF00u); }},
      {"more entries than the directory holds", [](Sample& s) {
         Put16(s.bytes, s.layout.end_offset + 8, 40);
         Put16(s.bytes, s.layout.end_offset + 10, 40);
       }},
      {"ZIP64 entry count", [](Sample& s) {
         Put16(s.bytes, s.layout.end_offset + 8, 0xFFFF);
         Put16(s.bytes, s.layout.end_offset + 10, 0xFFFF);
       }},
      {"bad central signature", [](Sample& s) { Put32(s.bytes, s.layout.central_offsets[1], 0x12345678); }},
      {"name runs out of the directory", [](Sample& s) { Put16(s.bytes, s.layout.central_offsets[1] + 28, 0xFFFF); }},
      {"local header past the data", [](Sample& s) { Put32(s.bytes, s.layout.central_offsets[0] + 42, uint32_t(s.layout.directory_offset)); }},
      {"local header offset past the end", [](Sample& s) { Put32(s.bytes, s.layout.central_offsets[0] + 42, 0xFFFFFF00u); }},
      {"bad local signature", [](Sample& s) { Put32(s.bytes, s.layout.local_offsets[1], 0); }},
      {"data runs into the directory", [](Sample& s) { Put32(s.bytes, s.layout.central_offsets[1] + 20, 0x7FFFFFF0u); }},
      {"ZIP64 sizes", [](Sample& s) { Put32(s.bytes, s.layout.central_offsets[1] + 24, 0xFFFFFFFFu); }},
      {"two entries over the same bytes", [](Sample& s) { Put32(s.bytes, s.layout.central_offsets[1] + 42, uint32_t(s.layout.local_offsets[0])); }},
      {"multi-disk", [](Sample& s) { Put16(s.bytes, s.layout.central_offsets[1] + 34, 1); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Sample s = TwoEntries();
    c.mutate(s);
    LogCapture log;
    auto zip = Open(s.bytes);
    EXPECT_EQ(zip->EntryCount(), 0u);
    EXPECT_TRUE(zip->AllFileNames().empty());
    EXPECT_TRUE(zip->ReadAll("a.txt").empty());
    EXPECT_TRUE(log.Has("CZipFile::ParseZip failed"));
  }

  const struct {
    const char* label;
    std::vector<std::string> names;
  } name_cases[] = {
      {"a name with a NUL", {"ok.txt", std::string("evil\0.txt", 9)}},
      {"names equal but for case", {"Script.js", "script.JS"}},
      {"an empty name", {"ok.txt", ""}},
  };
  for (const auto& c : name_cases) {
    SCOPED_TRACE(c.label);
    ZipWriter writer;
    for (const auto& name : c.names) writer.Add(name, "bytes");
    LogCapture log;
    auto zip = Open(writer.Finish());
    EXPECT_EQ(zip->EntryCount(), 0u);
    EXPECT_TRUE(log.Has("CZipFile::ParseZip failed"));
  }
  EXPECT_EQ(std::make_shared<CZipFile>(nullptr)->EntryCount(), 0u);
}

TEST(ZipFileTest, UnreadableEntriesGiveNoBytes) {
  using Mutate = std::function<void(Sample&)>;
  const struct {
    const char* label;
    const char* entry;
    Mutate mutate;
    uint64_t cap;
  } cases[] = {
      {"stored byte changed", "a.txt", [](Sample& s) { s.bytes[s.layout.local_offsets[0] + 30 + 5 + 3] ^= 1; }, CZipFile::kDefaultMaxEntrySize},
      {"deflated CRC wrong", "b.txt", [](Sample& s) { s.bytes[s.layout.central_offsets[1] + 16] ^= 1; }, CZipFile::kDefaultMaxEntrySize},
      {"deflate stream broken", "b.txt", [](Sample& s) { s.bytes[s.layout.local_offsets[1] + 30 + 5] = 0xFF; }, CZipFile::kDefaultMaxEntrySize},
      {"deflated size too small", "b.txt", [](Sample& s) { Put32(s.bytes, s.layout.central_offsets[1] + 24, 100); }, CZipFile::kDefaultMaxEntrySize},
      {"deflated size too large", "b.txt", [](Sample& s) { Put32(s.bytes, s.layout.central_offsets[1] + 24, 3015); }, CZipFile::kDefaultMaxEntrySize},
      {"encrypted", "b.txt", [](Sample& s) { Put16(s.bytes, s.layout.central_offsets[1] + 8, 1); }, CZipFile::kDefaultMaxEntrySize},
      {"unknown method", "b.txt", [](Sample& s) { Put16(s.bytes, s.layout.central_offsets[1] + 10, 12); }, CZipFile::kDefaultMaxEntrySize},
      {"stored sizes differ", "a.txt", [](Sample& s) { Put32(s.bytes, s.layout.central_offsets[0] + 24, 19); }, CZipFile::kDefaultMaxEntrySize},
      {"over the size limit", "b.txt", [](Sample&) {}, 2000},
      {"more than deflate can expand", "b.txt", [](Sample& s) { Put32(s.bytes, s.layout.central_offsets[1] + 24, 200u << 20); }, CZipFile::kDefaultMaxEntrySize},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Sample s = TwoEntries();
    c.mutate(s);
    LogCapture log;
    auto zip = Open(s.bytes, c.cap);
    ASSERT_EQ(zip->EntryCount(), 2u);
    Bytes vec = {9};
    zip->ReadAll(c.entry, vec);
    EXPECT_EQ(vec, Bytes{9});
    zipWrapper view;
    zip->ReadAll(c.entry, view);
    EXPECT_EQ(view.size(), 0u);
    EXPECT_TRUE(zip->ReadAll(c.entry).empty());
    EXPECT_TRUE(log.Has("not read"));
    const char* other = std::strcmp(c.entry, "a.txt") == 0 ? "b.txt" : "a.txt";
    EXPECT_FALSE(zip->ReadAll(other).empty());
  }
}

TEST(ZipFileTest, EntrySizesComeFromTheDirectoryWithoutAnyRead) {
  Sample s = TwoEntries();
  s.bytes[s.layout.local_offsets[1] + 30 + 5] = 0xFF;  // b.txt's deflate stream broken
  LogCapture log;
  auto zip = Open(s.bytes);
  EXPECT_EQ(zip->EntrySize("A.TXT"), std::optional<uint64_t>(18));
  EXPECT_EQ(zip->EntrySize("b.txt"), std::optional<uint64_t>(3014));  // the inflated size
  EXPECT_EQ(zip->EntrySize("c.txt"), std::nullopt);
  EXPECT_FALSE(log.Has("not read"));  // nothing was inflated
}

TEST(ZipFileTest, ConcurrentReadsAgree) {
  const auto files = SampleFiles();
  ZipWriter writer;
  for (const auto& [name, bytes] : files) writer.Add(name, bytes, {});
  auto zip = Open(writer.Finish());
  std::vector<std::thread> threads;
  std::atomic<int> mismatches{0};
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&, t] {
      CZipFile copy(*zip);
      CZipFile& reader = t % 2 ? copy : *zip;
      for (int round = 0; round < 3; ++round)
        for (const auto& [name, bytes] : files) {
          zipWrapper view;
          reader.ReadAll(name, view);
          if (reader.ReadAll(name) != bytes || view.size() != bytes.size()) ++mismatches;
        }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace

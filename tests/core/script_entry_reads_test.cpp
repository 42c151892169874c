// Entries read for script values are checked against the value's limit before they are read.
#include "core/script_entry_reads.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/zip_file.h"
#include "log_capture.h"
#include "support/zip_writer.h"

namespace kelo::test {
namespace {

using Bytes = std::vector<unsigned char>;

TEST(ScriptEntryReads, AnEntryAboveTheLimitIsNeitherReadNorInflated) {
  ZipWriter writer;
  writer.Add("stored.bin", std::string_view("12345"), {ZipWriter::Method::kStored, false});
  writer.Add("deflated.bin", std::string(100, 'z'), {});
  CVeraRUD::CZipFile archive(std::make_shared<Bytes>(writer.Finish()));
  const struct {
    const char* name;
    uint64_t limit;
    bool fits;
    size_t read;  // bytes in the output, which starts as {7}
  } cases[] = {
      {"stored.bin", 5, true, 5},     {"stored.bin", 4, false, 1}, {"DEFLATED.bin", 100, true, 100},
      {"deflated.bin", 99, false, 1},  // its inflated size counts, not its 5 or so stored bytes
      {"missing.bin", 0, true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " within " + std::to_string(c.limit));
    LogCapture log;
    Bytes out = {7};
    EXPECT_EQ(ReadEntryWithin(&archive, c.name, c.limit, "reader", out), c.fits);
    EXPECT_EQ(out.size(), c.read);
    EXPECT_EQ(EntryWithin(&archive, c.name, c.limit, "reader"), c.fits);
    EXPECT_EQ(log.Count("is above the limit of " + std::to_string(c.limit)), c.fits ? 0u : 2u);
  }
  Bytes out;
  EXPECT_TRUE(ReadEntryWithin(nullptr, "stored.bin", 0, "reader", out));
  EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace kelo::test

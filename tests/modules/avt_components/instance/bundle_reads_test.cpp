/*
 * Checks the text, JSON and float readers of bundle files against a zip archive built in memory.
 * The fixture packs the same files once stored and once deflated, and the tests run the reads over
 * both folders, expecting equal results. Together they fix how each reader answers an absent file,
 * an empty file, malformed content and a null item.
 */
#include "modules/avt_components/instance/bundle_reads.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "common/zip_file.h"
#include "core/raw_item.h"
#include "support/zip_writer.h"

namespace {

using kelo::test::ZipWriter;

// Copies the floats as they lie in memory, so the bytes have the byte order of the machine running
// the test.
std::string FloatBytes(std::initializer_list<float> values) {
  std::string bytes(values.size() * sizeof(float), '\0');
  std::memcpy(bytes.data(), values.begin(), bytes.size());
  return bytes;
}

// One bundle, each file both stored and deflated ("s/" and "d/"), so both read paths are used.
class BundleReads : public ::testing::Test {
 protected:
  BundleReads() {
    const std::pair<const char*, std::string> files[] = {
        {"zeros.txt", std::string("a\0b\0", 4)},
        {"empty.json", ""},
        {"spaces.json", "   "},
        {"trailing.json", "{\"a\": 1} x"},
        {"good.json", "{\"a\": [1, 2.5]}"},
        {"ten.bin", FloatBytes({1.5f, -2.0f}) + "xy"},
        {"three.bin", "abc"},
        {"empty.bin", ""},
    };
    ZipWriter zip;
    for (const auto& [name, bytes] : files) {
      zip.Add(std::string("s/") + name, bytes, {ZipWriter::Method::kStored});
      zip.Add(std::string("d/") + name, bytes, {ZipWriter::Method::kDeflate});
    }
    auto archive = std::make_shared<CVeraRUD::CZipFile>(std::make_shared<std::vector<unsigned char>>(zip.Finish()));
    item = std::make_unique<CRawItem>(archive);
  }

  std::unique_ptr<CRawItem> item;
};

TEST_F(BundleReads, TextIsTheFilesBytesUnchanged) {
  for (const char* dir : {"s/", "d/"}) {
    const std::string d = dir;
    EXPECT_EQ(Controller::RawItemReadString(item.get(), d + "zeros.txt"), std::string("a\0b\0", 4)) << dir;
    // An empty file and an absent one both read as "", so the result alone cannot tell them apart.
    EXPECT_EQ(Controller::RawItemReadString(item.get(), d + "empty.json"), "") << dir;
    EXPECT_EQ(Controller::RawItemReadString(item.get(), d + "ZEROS.TXT").size(), 4u) << "names match in any case";
  }
  EXPECT_EQ(Controller::RawItemReadString(item.get(), "absent.txt"), "");
  EXPECT_EQ(Controller::RawItemReadString(nullptr, "s/zeros.txt"), "");
  CRawItem no_archive;
  EXPECT_EQ(Controller::RawItemReadString(&no_archive, "s/zeros.txt"), "");
}

TEST_F(BundleReads, JsonIsNullWhenAbsentOrEmptyAndRaisesWhenMalformed) {
  using Read = nlohmann::json (*)(CRawItem*, const std::string&);
  // The casts give the two functions one pointer type, so both are held to the same rules.
  for (Read read : {Read(Controller::RawItemReadJsonNew), Read(Controller::RawItemReadJsonIfExistNew)}) {
    for (const char* dir : {"s/", "d/"}) {
      const std::string d = dir;
      EXPECT_TRUE(read(item.get(), d + "empty.json").is_null());
      EXPECT_EQ(read(item.get(), d + "good.json"), nlohmann::json::parse(R"({"a": [1, 2.5]})"));
      // Three spaces are not an empty file: the text is parsed and throws, where zero bytes give
      // null. In trailing.json a complete object followed by x throws as well.
      EXPECT_THROW(read(item.get(), d + "spaces.json"), nlohmann::json::parse_error);
      EXPECT_THROW(read(item.get(), d + "trailing.json"), nlohmann::json::parse_error);
    }
    EXPECT_TRUE(read(item.get(), "absent.json").is_null());
    EXPECT_TRUE(read(nullptr, "s/good.json").is_null());
  }
}

TEST_F(BundleReads, FloatArrayTakesWholeFloatsOnASixteenByteBoundary) {
  for (const char* dir : {"s/", "d/"}) {
    const std::string d = dir;
    const auto ten = Controller::RawItemReadBinToFloatArray(item.get(), d + "ten.bin");
    ASSERT_NE(ten, nullptr) << dir;
    // The file has ten bytes: two floats of 4 bytes and the leftover "xy", which is dropped.
    EXPECT_EQ(*ten, (Controller::FloatArray{1.5f, -2.0f}));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(ten->data()) % 16, 0u);

    const auto three = Controller::RawItemReadBinToFloatArray(item.get(), d + "three.bin");
    ASSERT_NE(three, nullptr) << "a file too short for one float is present, not absent";
    EXPECT_TRUE(three->empty());

    // Zero bytes count as absent and give null, while the three bytes above give an empty array,
    // so callers must handle both.
    EXPECT_EQ(Controller::RawItemReadBinToFloatArray(item.get(), d + "empty.bin"), nullptr);
  }
  EXPECT_EQ(Controller::RawItemReadBinToFloatArray(item.get(), "absent.bin"), nullptr);
  EXPECT_EQ(Controller::RawItemReadBinToFloatArray(nullptr, "s/ten.bin"), nullptr);
}

}  // namespace

/*
 * Exercises the general helpers: number parsing, small maths and strings, a binary reader,
 * directory listing and deletion, and PNG files. The file tests build their input under a new
 * temporary directory, run the helper on it and remove the directory at the end. Several checks
 * pin what happens on bad input, where the helpers mostly answer with a zero, a false or a printed
 * message; a negative array count makes the reader throw.
 */
#include "utils/util.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// The process id keeps parallel runs apart, and clearing first drops what an earlier run with the
// same id left behind.
fs::path FreshDir(const std::string& name) {
  fs::path dir = fs::temp_directory_path() / ("kelo_util_" + name + "_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// The temporary stream closes at the end of the statement, so the content is on disk before the
// caller goes on.
void Touch(const fs::path& p, const std::string& content = "x") { std::ofstream(p) << content; }

TEST(UtilNumbers, JsonLikeArrays) {
  EXPECT_EQ(Util::getFloatArrayFromJsonString(""), std::vector<float>{0.f});
  EXPECT_EQ(Util::getFloatArrayFromJsonString("1.5, 2,x"), (std::vector<float>{1.5f, 2.f, 0.f}));
  // Brackets are not stripped: "[1" does not start with a number and gives 0, while "2]" gives its
  // leading 2.
  EXPECT_EQ(Util::getFloatArrayFromJsonString("[1,2]"), (std::vector<float>{0.f, 2.f}));
  EXPECT_EQ(Util::getIntArrayFromJsonString("3, -4"), (std::vector<int32_t>{3, -4}));
}

TEST(UtilNumbers, SearchClampAndStrings) {
  EXPECT_EQ(Util::binarySearch({1.f, 2.f, 3.f}, 2), 1);
  EXPECT_EQ(Util::binarySearch({1.f, 2.f, 3.f}, 4), -1);
  EXPECT_EQ(Util::binarySearch({}, 0), -1);
  EXPECT_EQ(Util::clampf(5.f, 0.f, 1.f), 1.f);
  EXPECT_EQ(Util::clampf(-5.f, 0.f, 1.f), 0.f);
  EXPECT_EQ(Util::upperString("aB1"), "AB1");
  EXPECT_EQ(Util::lowerString(nullptr), "");
  char text[] = "..a..b.";
  std::vector<char*> parts = Util::splitStr(text, ".");
  // Empty pieces between, before and after the dots are dropped, leaving "a" and "b".
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_STREQ(parts[1], "b");
  EXPECT_FLOAT_EQ(Util::normalizeVec({3.f, 0.f, 4.f})[2], 0.8f);
}

TEST(UtilBinaryReader, ReadsAndStaysInsideTheData) {
  fs::path dir = FreshDir("reader");
  Touch(dir / "empty", "");
  Util::BinaryFileReader empty;
  empty.Open((dir / "empty").string());
  EXPECT_TRUE(empty.isOpen());
  // Even a file with no bytes leaves one byte in data, so data.size() is not the file's length.
  EXPECT_EQ(empty.data.size(), 1u);

  Touch(dir / "bytes", std::string("\xFF\xFF\x01\x00\x00\x00", 6));
  Util::BinaryFileReader r;
  r.Open((dir / "bytes").string());
  // A second argument of 1 reads the two FF bytes as signed, -1; with 0 the same bytes give 65535.
  // Each read moves position on, hence the rewind between them.
  EXPECT_EQ(r.ReadInt(2, 1), -1);
  r.position = 0;
  EXPECT_EQ(r.ReadInt(2, 0), 65535);
  // A width of 3 is not read: the result is 0 and position stays at 2, so the next read takes
  // bytes 01 00 00 00, low byte first, as 1.
  EXPECT_EQ(r.ReadInt(3, 0), 0);
  EXPECT_EQ(r.position, 2);
  EXPECT_EQ(r.ReadInt(4, 0), 1);
  // Past the end: zeros, never bytes outside the data.
  EXPECT_EQ(r.ReadFloatArray(4), std::vector<float>(4, 0.f));
  EXPECT_EQ(r.ReadString(3), std::string(3, '\0'));
  EXPECT_THROW(r.ReadIntArray(-1), std::exception);

  testing::internal::CaptureStdout();
  Util::BinaryFileReader missing;
  missing.Open((dir / "none").string());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "open file error\n");
  EXPECT_FALSE(missing.isOpen());
  fs::remove_all(dir);
}

TEST(UtilFiles, ListingWithAnExtensionFilter) {
  fs::path dir = FreshDir("list");
  Touch(dir / "notes.txt");
  Touch(dir / "a.b.txt");
  fs::create_directories(dir / "docs.txt");
  Touch(dir / "docs.txt" / "b.txt");
  std::vector<std::string> names;
  for (const tinydir_file& f : Util::searchAllTargetFiles(dir.string(), "txt")) names.push_back(f.name);
  std::sort(names.begin(), names.end());
  // A directory whose name matches is listed and also searched, so docs.txt and the b.txt inside
  // it both appear. The name with two dots, a.b.txt, does not match "txt". Sorting is needed
  // because directory order is not fixed.
  EXPECT_EQ(names, (std::vector<std::string>{"b.txt", "docs.txt", "notes.txt"}));
  std::vector<tinydir_file> all;
  Util::listFiles((dir.string() + "/").c_str(), all, nullptr);
  // Without a filter the "." entries are kept, one for the top directory and one for docs.txt.
  EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const tinydir_file& f) { return f.name == "."; }), 2);
  fs::remove_all(dir);
}

TEST(UtilFiles, DeletingATreeStaysInsideIt) {
  fs::path dir = FreshDir("delete");
  fs::path outside = FreshDir("delete_outside");
  Touch(outside / "precious");
  Touch(dir / "top");
  fs::create_directories(dir / "sub");
  Touch(dir / "sub" / "inner");
  // The link leads out of the tree, so a deletion that followed it would remove the precious file.
  // The top directory itself must survive too.
  fs::create_directory_symlink(outside, dir / "link");
  Util::deleteAllFiles(dir.string());
  EXPECT_TRUE(fs::exists(outside / "precious"));
  EXPECT_FALSE(fs::exists(dir / "top"));
  EXPECT_FALSE(fs::exists(dir / "sub" / "inner"));
  EXPECT_TRUE(fs::exists(dir));
  fs::remove_all(dir);
  fs::remove_all(outside);
}

TEST(UtilImages, PngRoundTrip) {
  fs::path dir = FreshDir("png");
  // On a little-endian machine the low byte comes first, so these are opaque red (FF 00 00 FF) and
  // opaque green (00 FF 00 FF). The casts are needed because both values exceed the int32_t range.
  std::vector<int32_t> pixels = {static_cast<int32_t>(0xFF0000FFu), static_cast<int32_t>(0xFF00FF00u)};
  ASSERT_NE(Util::SavePNG((dir / "a.png").string(), pixels, 2, 1), 0);
  EXPECT_EQ(Util::SavePNG((dir / "b.png").string(), pixels, 4, 4), 0);  // too few pixels
  EXPECT_TRUE(Util::saveImg2PNG((dir / "a.png").string(), (dir / "c.png").string()));
  std::ifstream in(dir / "c.png", std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Util::LoadedImage image = Util::loadImage(bytes);
  ASSERT_NE(image.pixels, nullptr);
  EXPECT_EQ(image.width, 2);
  EXPECT_EQ(image.pixels[0], 0xFF);
  // With four bytes a pixel, index 5 is 4 + 1, the green byte of the second pixel.
  EXPECT_EQ(image.pixels[5], 0xFF);
  Util::FreeImage(image);
  testing::internal::CaptureStdout();
  EXPECT_FALSE(Util::saveImg2PNG((dir / "none.png").string(), (dir / "d.png").string()));
  EXPECT_NE(testing::internal::GetCapturedStdout().find("error-------- open file failed"), std::string::npos);
  fs::remove_all(dir);
}

}  // namespace

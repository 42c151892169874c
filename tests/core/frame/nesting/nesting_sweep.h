// A sweep over what every example's readers open. Each example is made and run as a host runs it
// while the package reader records every entry name asked of each of its bundles (held or not);
// then, for each name, the bundle is made again with one value of that file (its first leaf: the
// whole file when the bundle lacks it) replaced by an array and by an object nested 10^2, 10^4 and
// 10^6 deep, and the example is made and run two frames beside a good item. Each is refused with
// one line or made, never a crash (the sanitizer tree is the judge of memory), and the good item
// beside it has its part of each frame and draws alone as before.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "support/gl_test.h"

namespace kelo::test {

using Files = std::map<std::string, std::string>;

// The examples' bundles: the folder below examples/items/<example>/ ("" for the example's own
// folder) and whether make_files.py completes it at pack time.
struct BundleSource {
  const char* folder;
  bool made;
};

// How the host uses the bundles after the first (the listed item): none; bound to a fresh scene's
// instance; bound to the scene the controller (the first) made.
enum class Host { kNone, kInstance, kControllerScene };

// The faces the stand-in tracker gives: none, the face photograph's, the avatar behaviour
// example's scenario.
enum class Faces { kNone, kPhoto, kBehaviour };

struct NestingExample {
  const char* name;
  bool full_path;  // frames through vkRender (scene entities), else vkRenderItemsEx2
  Host host;
  std::vector<BundleSource> bundles;
  Faces faces;
};

// One test: the files of one bundle of one example.
struct NestingCase {
  NestingExample example;
  size_t bundle;
};

std::vector<NestingCase> NestingCases();
std::string NestingCaseName(const ::testing::TestParamInfo<NestingCase>& info);
inline void PrintTo(const NestingCase& c, std::ostream* os) { *os << c.example.name << " " << c.bundle; }

// `depth` arrays, or objects, one within the other: {"a": {"a": ... {} ... }}.
std::string NestedText(bool arrays, size_t depth);

// The file with its first leaf (descending through the first member or element of each array and
// object) replaced by `value`, the bytes before its JSON kept; false for a file that holds no JSON
// (a JSON document running to its end).
bool WithFirstLeaf(const std::string& file, const std::string& value, std::string& out);

class NestingSweep : public GLTestBase, public ::testing::WithParamInterface<NestingCase> {
 protected:
  NestingSweep();
  void SetUp() override;
  void TearDown() override;

  const Files& SweptFiles() const { return bundles_[GetParam().bundle]; }
  // Every name the example's readers asked of the swept bundle, in the order first asked.
  std::vector<std::string> AskedNames();
  // The example made from these bundles (the swept one changed) and run two frames beside the
  // good item; what was made, checked, and gone again.
  void RunWith(const std::string& name, const Files& swept);

 private:
  struct Made;
  void Make(const std::vector<const Files*>& bundles, Made& made);
  std::vector<uint8_t> Frame(const std::vector<int>& items, int* drawn = nullptr);
  int GoodFrames() const;
  void Drop(Made& made);

  std::vector<Files> bundles_;
  std::vector<uint8_t> input_;
  int good_ = 0;
  int frame_id_ = 0;
};

}  // namespace kelo::test

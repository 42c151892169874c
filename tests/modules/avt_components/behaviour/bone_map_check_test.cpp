// What a package's bone map must hold: the faults each form can carry are refused with the bone
// named, and every bone map the repository's packages carry passes.
#include "modules/avt_components/behaviour/bone_map_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace Controller {
namespace {

// The fault is looked for as a part of the exception's message, so it may leave out the wording
// around it.
struct Case {
  const char* name;
  const char* text;
  const char* fault;  // empty: passes
};

// The fault texts follow from the values. 1e39 is beyond the largest float, about 3.4e38, and so
// reads as inf. In the ring a, c, b the walk up from a comes back to a, while the bone hanging
// below a ring only reaches b and c, which repeat without it, hence the different message. The
// last text is not a readable bone map, yet it is expected to pass: this check leaves that refusal
// to the reading itself.
const Case kCases[] = {
    {"index form, parents by index", R"({"a": {"index": 0, "parent": -1}, "b": {"index": "1", "parent": "0"}})", ""},
    {"index form, a parent index no bone carries", R"({"a": {"index": 0, "parent": -1}, "b": {"index": 1, "parent": 4}})",
     "bone \"b\": its parent index 4 is no bone's index"},
    {"index form, a global position beyond float",
     R"({"a": {"index": 0, "parent": -1, "pos": [0, 1e39, 0]}})", "bone \"a\": \"pos\" holds inf"},
    {"index form, a rotation of length 0", R"({"a": {"index": 0, "parent": -1, "rot": [0, 0, 0, 0]}})",
     "bone \"a\": \"rot\" is a rotation of length 0"},
    {"names, roots by any name that is no bone",
     R"({"a": {"index": 0, "parentname": "Scene"}, "b": {"index": 1, "parentname": "a"}, "c": {"index": 2, "parentname": ""}})",
     ""},
    {"names, a rest translation of 1e30, beyond the limit",
     R"({"a": {"index": 0, "parentname": "None", "localpos": [1e30, 0, 0]}})", "\"localpos\" holds 1e+30"},
    {"names, a scale with a zero", R"({"a": {"index": 0, "parentname": "None", "localscale": [1, 1, 0]}})",
     "bone \"a\": \"localscale\" has a zero component"},
    {"names, a tiny rotation keeps its length",
     R"({"a": {"index": 0, "parentname": "None", "localrot": [0, 0, 0, 1e-3]}})", ""},
    {"names, three bones in a ring",
     R"({"a": {"index": 0, "parentname": "c"}, "b": {"index": 1, "parentname": "a"}, "c": {"index": 2, "parentname": "b"}})",
     "bone \"a\": it is its own ancestor"},
    {"names, a bone hanging below a ring",
     R"({"a": {"index": 0, "parentname": "b"}, "b": {"index": 1, "parentname": "c"}, "c": {"index": 2, "parentname": "b"}})",
     "bone \"a\": its ancestors form a cycle"},
    {"a bone its own parent", R"({"a": {"index": 0, "parent": 0}})", "bone \"a\": it is its own ancestor"},
    {"text the bone map's own reading refuses", R"({"a": 5})", ""},
};

class BoneMapCheck : public ::testing::TestWithParam<Case> {};

TEST_P(BoneMapCheck, RefusesTheFaultNamingTheBone) {
  const Case& c = GetParam();
  try {
    CheckBoneMapText(c.text);
    // Reached only when nothing was thrown, so any expected fault fails the test here.
    EXPECT_STREQ(c.fault, "") << "taken";
  } catch (const std::invalid_argument& e) {
    // An empty string is found in every message, so without this check a case that should pass
    // would also accept a refusal.
    ASSERT_STRNE(c.fault, "") << e.what();
    EXPECT_NE(std::string(e.what()).find(c.fault), std::string::npos) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, BoneMapCheck, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           std::string name = info.param.name;
                           // Test names may hold only letters, digits and underscores, so "a bone
                           // its own parent" becomes "a_bone_its_own_parent". Names that differ
                           // only in punctuation would collide.
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

TEST(BoneMapCheck, EveryBoneMapOfTheRepositoryPasses) {
  namespace fs = std::filesystem;
  int maps = 0;
  // The macro has to be a string literal, as the second path is joined to it at compile time. A
  // missing directory makes the iterator throw, which fails the test.
  for (const char* root : {KELO_FIXTURES_DIR, KELO_FIXTURES_DIR "/../../examples"}) {
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      const std::string file = entry.path().filename().string();
      // Finding the prefix at position 0 means that the name starts with it; the extension must
      // match as well.
      if (file.rfind("boneMap", 0) != 0 || entry.path().extension() != ".json") continue;
      std::ifstream in(entry.path());
      std::ostringstream text;
      text << in.rdbuf();
      EXPECT_NO_THROW(CheckBoneMapText(text.str())) << entry.path();
      ++maps;
    }
  }
  // Without a lower bound the test would pass even if the search found no bone map at all.
  EXPECT_GE(maps, 8);
}

}  // namespace
}  // namespace Controller

// Library functions that make a script value whose size a package entry or a script gives refuse a
// size above its limit before they make anything, with one log line.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "common/zip_file.h"
#include "core/raw_item.h"
#include "support/zip_writer.h"
#include "tests/modules/modules_heap.h"
#include "utils/count_limits.h"

namespace kelo::test {
namespace {

// Zeros, deflated: the archive stays a few kilobytes however large the entry.
std::vector<unsigned char> Zeros(size_t n) { return std::vector<unsigned char>(n, 0); }

// An item current for the test whose package holds entries just above the limits: "array.bin"
// one byte more than a script array may hold, "big.bin" four bytes more than an engine string or
// buffer (a whole number of floats).
class ScriptValueLimitsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ZipWriter zip;
    zip.Add("array.bin", Zeros(kMaxScriptArrayLength + 1), {});
    zip.Add("big.bin", Zeros(kMaxEngineStringBytes + 4), {});
    zip.Add("anim.json", std::string_view(R"({"cluster_num": 1})"));
    // Every region empty but the feature values, which cover all of big.bin.
    zip.Add("bs.json",
            std::string_view(R"({"drawcalls": [], "ofs_vbo_dyn": [0, 0], "ofs_vbo_static": [0, 0],)"
                             R"( "ofs_ebo": [0, 0], "ofs_bs_deltas": [0, 0], "ofs_bs_add_ranges": [0, 0],)"
                             R"( "ofs_bs_padd_ranges": [0, 0], "version": 1, "feature_pos": [0, 16777220]})"));
    archive_ = std::make_shared<CVeraRUD::CZipFile>(std::make_shared<std::vector<unsigned char>>(zip.Finish()));
  }
  static void TearDownTestSuite() { archive_.reset(); }
  void SetUp() override {
    ModulesHeap();
    item_ = std::make_shared<CRawItem>(archive_);
    g_context.switchCurrentItem(item_.get());
  }
  void TearDown() override { g_context.switchCurrentItem(nullptr); }

  inline static std::shared_ptr<CVeraRUD::CZipFile> archive_;
  std::shared_ptr<CRawItem> item_;
};

TEST_F(ScriptValueLimitsTest, ValuesAboveTheirLimitAreRefusedWithOneLine) {
  const struct {
    const char* body;
    const char* result;
    const char* line;  // the one line logged
  } cases[] = {
      {"var r = Vantelisk.testReadBinData('array.bin'); return [String(r.data), r.name, r.object.age].join('|');",
       "null|hahaha|23",
       "testReadBinData: entry \"array.bin\" of 4194305 bytes is above the limit of 4194304; not read"},
      {"return Vantelisk.ReadFromCurrentItem('BIG.bin');", "undefined",
       "ReadFromCurrentItem: entry \"BIG.bin\" of 16777220 bytes is above the limit of 16777216; not read"},
      {"return Vantelisk.LoadAnimationData('big.bin');", "caught: entry big.bin is too long",
       "animation data: entry \"big.bin\" of 16777220 bytes is above the limit of 16777216; not read"},
      {"return Vantelisk.LoadAnimationToMemory('anim.json', 'big.bin');", "caught: entry big.bin is too long",
       "animation data: entry \"big.bin\" of 16777220 bytes is above the limit of 16777216; not read"},
      {"return Vantelisk.LoadBlendshape('big.bin', 'bs.json');",
       "caught: LoadBlendshape: the header big.bin is too long",
       "LoadBlendshape: entry \"big.bin\" of 16777220 bytes is above the limit of 16777216; not read"},
      {"return Vantelisk.LoadBlendshape('bs.json', 'big.bin');",
       "caught: LoadBlendshape: 4194305 feature values of big.bin are above the limit of 4194304",
       "LoadBlendshape: 4194305 feature values of big.bin are above the limit of 4194304"},
      {"return Vantelisk.Map2Array('x'.repeat(2097153));", "caught: Map2Array: more than 2097152 properties",
       "Map2Array: a value of more than 2097152 properties is refused"},
      {"return Vantelisk.Map2Array(new Uint8Array(2097153));", "caught: Map2Array: more than 2097152 properties",
       "Map2Array: a value of more than 2097152 properties is refused"},
      {"var a = [1]; a.length = 2097153; return Vantelisk.Map2Array(a);",
       "caught: Map2Array: more than 2097152 properties",
       "Map2Array: a value of more than 2097152 properties is refused"},
  };
  for (const auto& c : cases) {
    LogTap logs;
    EXPECT_EQ(RunOnModules(c.body), c.result) << c.body;
    const std::string text = logs.Text();
    EXPECT_EQ(text, std::string(c.line) + "\n") << c.body;
  }
}

TEST_F(ScriptValueLimitsTest, ValuesWithinTheirLimitAreMade) {
  // Four MiB of zeros fit an engine string (empty up to its first zero) but not a script array.
  EXPECT_EQ(RunOnModules("var t = Vantelisk.ReadFromCurrentItem('array.bin'); return typeof t + t.length;"), "string0");
  EXPECT_EQ(RunOnModules("return Vantelisk.LoadAnimationData('anim.json').cluster_num;"), "1");
  EXPECT_EQ(RunOnModules("return Vantelisk.Map2Array('abc').join(',');"), "0,a,1,b,2,c");
  EXPECT_EQ(RunOnModules("var a = [1]; a.length = 2097152; return Vantelisk.Map2Array(a).join(',');"), "0,1");
}

}  // namespace
}  // namespace kelo::test

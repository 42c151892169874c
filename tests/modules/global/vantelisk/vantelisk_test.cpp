// The global object's own functions: half floats, orientation state, the AR matrix, package reads.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/zip_file.h"
#include "core/raw_item.h"
#include "support/zip_writer.h"
#include "tests/modules/modules_heap.h"

namespace kelo::test {
namespace {

// Tests the global object's own functions through script calls, with orientation state set
// directly in g_context or by script. The fixture clears the buffer and texture matrix states, the
// rotation mode and the AR fields, so each test starts from zero and sets just what it needs.
// CurrentItemTest builds on it with a small in-memory archive for the package reads. Results are
// compared as joined text or as numbers.
class VanteliskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ModulesHeap();
    g_context.m_buf_mat = mat_s{};
    g_context.m_tex_mat = mat_s{};
    g_context.m_rotation_mode = 0;
    g_context.m_ar_rotation = 0;
    g_context.m_ar_flags = 0;
  }
  // g_context outlives the test, so the same reset runs again to keep this state from reaching
  // other tests.
  void TearDown() override { SetUp(); }
};

TEST_F(VanteliskTest, HalfFloatConversions) {
  // The conversion has no special exponents: 0 gives 2^-15 rather than zero, and 31744 (exponent
  // 31) gives 2^16 = 65536 rather than infinity. 80896 is 65536 + 15360, hence 1. The other way,
  // 0.1 is 1.6 * 2^-4: exponent 11 gives 11 * 1024 = 11264, and 0.6 * 1024 cut to 614 makes 11878.
  // A tiny negative number loses its sign too.
  const struct {
    const char* call;
    double expected;
  } cases[] = {
      {"HalfToFloat(15360)", 1.0},
      {"HalfToFloat(49152)", -2.0},
      {"HalfToFloat(0)", 3.0517578125e-05},
      {"HalfToFloat(31744)", 65536.0},
      {"HalfToFloat(80896)", 1.0},  // only the low 16 bits count
      {"HalfToFloat(15360.9)", 1.0},  // truncated toward zero
      {"FloatToHalf(1)", 15360},
      {"FloatToHalf(65504)", 31743},
      {"FloatToHalf(65520)", 31744},
      {"FloatToHalf(0.1)", 11878},
      {"FloatToHalf(-1e-8)", 0},
      {"FloatToHalf('x')", 0},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(NumberOf(std::string("Vantelisk.") + c.call), c.expected) << c.call;
}

TEST_F(VanteliskTest, RotationStateGettersAndSetter) {
  g_context.m_buf_mat.enabled = 1;
  g_context.m_buf_mat.rotation_mode = 2;
  g_context.m_buf_mat.flip_x = 1;
  g_context.m_tex_mat.flip_y = 1;
  g_context.m_tex_mat.rotation_mode = 3;
  // The two states hold different values, so a getter that read the wrong one would change the
  // text.
  EXPECT_EQ(RunOnModules("var V = Vantelisk; return [V.GetBufMatState(), V.GetBufMatRotationMode(), V.GetBufMatFlipX(),"
                         " V.GetBufMatFlipY(), V.GetTexMatState(), V.GetTexMatRotationMode(), V.GetTexMatFlipX(),"
                         " V.GetTexMatFlipY()].join(',');"),
            "1,2,1,0,0,3,0,1");
  // A value that is not a number still answers 1, and the mode reads 0 afterwards.
  EXPECT_EQ(RunOnModules("return Vantelisk.SetRotationMode('x') + ',' + Vantelisk.GetCurrentRotationMode();"), "1,0");
  // The mode is stored as given, not reduced to 0 to 3; the functions that use it do the wrapping.
  EXPECT_EQ(RunOnModules("Vantelisk.SetRotationMode(5); return Vantelisk.GetCurrentRotationMode();"), "5");
  EXPECT_EQ(g_context.m_rotation_mode, 5);
}

TEST_F(VanteliskTest, AlignedModeExchangesOneAndThreeUnderFlipX) {
  g_context.m_rotation_mode = 1;
  EXPECT_EQ(NumberOf("Vantelisk.GetAlignedMode()"), 3);
  // flip_x counts here although the buffer state is not enabled.
  g_context.m_buf_mat.flip_x = 1;
  EXPECT_EQ(NumberOf("Vantelisk.GetAlignedMode()"), 1);
}

TEST_F(VanteliskTest, ModesAtTheIntLimitsCountByTheirLowBits) {
  // Script-given modes wrap: each gives what its low bits give, with no signed overflow.
  auto Read = [&](long long mode) {
    return RunOnModules("Vantelisk.SetRotationMode(" + std::to_string(mode) +
                        "); return [Vantelisk.GetAlignedMode(), Vantelisk.GetARMat().join(','),"
                        " Vantelisk.CreateProjectionMatrix_Orth(640, 480, 2147483647, -2147483648).join(',')].join(';');");
  };
  g_context.m_buf_mat.rotation_mode = 2147483647;
  // Written as a subtraction because 2147483648 does not fit an int, so negating it would not give
  // an int constant.
  g_context.m_ar_rotation = -2147483647 - 1;
  g_context.m_ar_flags = 2147483647;
  for (long long mode : {-2147483648LL, 2147483647LL, -1LL}) {
    SCOPED_TRACE(mode);
    const std::string at_limit = Read(mode);
    // The small equivalents of the limits: the low two bits of 2147483647 are 3, those of the
    // lowest int are 0, and the low four bits of the flags are 15. For the script's mode, mode & 3
    // gives 0, 3 and 3 in turn.
    g_context.m_buf_mat.rotation_mode = 3;
    g_context.m_ar_rotation = 0;
    g_context.m_ar_flags = 15;
    const std::string low = Read(mode & 3);
    // Puts the limits back, since the next round starts by reading with them.
    g_context.m_buf_mat.rotation_mode = 2147483647;
    g_context.m_ar_rotation = -2147483647 - 1;
    g_context.m_ar_flags = 2147483647;
    EXPECT_EQ(at_limit, low);
    // Two empty texts would compare equal and prove nothing.
    EXPECT_FALSE(at_limit.empty());
  }
  g_context.m_buf_mat.rotation_mode = 0;
  g_context.m_ar_rotation = 0;
  g_context.m_ar_flags = 0;
  g_context.m_rotation_mode = 0;
}

TEST_F(VanteliskTest, ARMatFollowsRotationFlagsAndBufferState) {
  g_context.m_rotation_mode = 1;
  EXPECT_EQ(RunOnModules("return Vantelisk.GetARMat().join(',');"), "0,1,-1,0");
  g_context.m_ar_flags = 4;
  // Flag 4 negates elements 0 and 2 of the matrix above. Element 0 becomes -0, which join prints
  // as "0", so its sign is read from 1 / m[0], which is negative infinity.
  EXPECT_EQ(RunOnModules("var m = Vantelisk.GetARMat(); return (1 / m[0] < 0) + ',' + m.slice(1).join(',');"),
            "true,1,1,0");
  g_context.m_ar_flags = 0;
  g_context.m_buf_mat.enabled = 1;
  g_context.m_ar_rotation = 1;
  g_context.m_rotation_mode = 2;
  // With the buffer state enabled the result is the opposite quarter turn of the first case.
  EXPECT_EQ(RunOnModules("return Vantelisk.GetARMat().join(',');"), "0,-1,1,0");
}

TEST_F(VanteliskTest, FixedAnswers) {
  EXPECT_EQ(RunOnModules("var V = Vantelisk; return [V.GetIsSupportCubemapLod(), V.ChangeGLPointSize(1),"
                         " V.GetSetQuality(), V.GetFaceIdentifier(0)].join(',');"),
            "true,0,0,0");
  // Without a current GL context the pass switches set no state and still answer.
  EXPECT_EQ(RunOnModules("return Vantelisk.SimpleOITBegin(3) === '' && Vantelisk.SimpleOITEnd() === 1;"), "true");
}

// An item whose archive holds a few entries, made current.
class CurrentItemTest : public VanteliskTest {
 protected:
  void SetUp() override {
    VanteliskTest::SetUp();
    ZipWriter zip;
    zip.Add("Shader.txt", std::string_view("precision"));
    // The explicit length of 5 keeps the bytes after the embedded zero; without it the view would
    // end at "ab".
    zip.Add("two.bin", std::string_view("ab\0cd", 5));
    zip.Add("empty.txt", std::string_view(""));
    auto bytes = std::make_shared<std::vector<unsigned char>>(zip.Finish());
    item_ = std::make_shared<CRawItem>(std::make_shared<CVeraRUD::CZipFile>(bytes));
    g_context.switchCurrentItem(item_.get());
  }
  void TearDown() override {
    // The context was given a raw pointer to the item, so it is cleared before item_ is destroyed.
    g_context.switchCurrentItem(nullptr);
    VanteliskTest::TearDown();
  }
  std::shared_ptr<CRawItem> item_;
};

TEST_F(CurrentItemTest, ReadFromCurrentItemReadsTheItemsOwnArchive) {
  // An entry that exists but is empty gives undefined, just like an absent name or an argument
  // that is not a string.
  const struct {
    const char* name;
    const char* result;
  } cases[] = {
      {"'shader.TXT'", "precision"},  // letter case does not matter
      {"'two.bin'", "ab"},            // text up to the first zero byte
      {"'missing.txt'", "undefined"},
      {"'empty.txt'", "undefined"},
      {"'../shader.txt'", "undefined"},  // a name, never a path
      {"42", "undefined"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RunOnModules(std::string("return Vantelisk.ReadFromCurrentItem(") + c.name + ");"), c.result) << c.name;
  g_context.switchCurrentItem(nullptr);
  EXPECT_EQ(RunOnModules("return Vantelisk.ReadFromCurrentItem('shader.txt');"), "undefined");
}

TEST_F(CurrentItemTest, ReadBinDataGivesBytesAndTheFixedObject) {
  // Unlike the text read of the same entry, all five bytes arrive, the zero included.
  EXPECT_EQ(RunOnModules("var r = Vantelisk.testReadBinData('two.bin');"
                         "return [r.name, r.data.join(' '), r.object.age].join('|');"),
            "hahaha|97 98 0 99 100|23");
  // An absent entry gives an empty array, so the script can read its length without a check.
  EXPECT_EQ(RunOnModules("return Vantelisk.testReadBinData('nothing').data.length;"), "0");
}

}  // namespace
}  // namespace kelo::test

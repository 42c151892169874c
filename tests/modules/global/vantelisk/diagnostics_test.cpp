// The script host's self-test functions.
#include <gtest/gtest.h>

#include <string>

#include "tests/modules/modules_heap.h"

namespace kelo::test {
namespace {

// Runs the script host's self-test functions on the modules heap and compares what they return and
// log. RunOnModules takes a function body and gives its result as text, so arrays are joined and
// numbers appear as strings. Where the return value tells too little, a LogTap created before the
// call supplies the logged text.
class DiagnosticsTest : public ::testing::Test {
 protected:
  void SetUp() override { ModulesHeap(); }
};

TEST_F(DiagnosticsTest, TypedArraysOverNativeMemory) {
  // 4194304 floats of 4 bytes make 16777216 bytes. Element 3 is scaled by ten and rounded, so a
  // float near 0.4 compares exactly as 4.
  EXPECT_EQ(RunOnModules("var a = Vantelisk.testShared(); return [a.length, a.byteLength,"
                         " Math.round(a[3] * 10), a[4]].join(',');"),
            "4194304,16777216,4,0");
  // Each call gives a new view of the same native memory: the 5 written through one is read
  // through the next.
  EXPECT_EQ(RunOnModules("Vantelisk.testRawPointer()[0] = 5; return Vantelisk.testRawPointer()[0];"), "5");
  EXPECT_EQ(RunOnModules("return Vantelisk.testRawPointer().length;"), "3");
}

TEST_F(DiagnosticsTest, RawInJsChangesOnlyALongEnoughBuffer) {
  LogTap logs;
  // Each call adds 1 to a[0] in place, so the log shows 1 and then 2.
  EXPECT_EQ(RunOnModules("var a = new Float32Array(3); Vantelisk.testRawInJS(a); Vantelisk.testRawInJS(a);"
                         "return a[0];"),
            "2");
  EXPECT_NE(logs.Text().find("pf[1,0,0]"), std::string::npos);
  EXPECT_NE(logs.Text().find("pf[2,0,0]"), std::string::npos);
  // Fewer than three floats, a non-buffer or nothing: nothing is read or written.
  EXPECT_EQ(RunOnModules("var a = new Float32Array(2); Vantelisk.testRawInJS(a); Vantelisk.testRawInJS(5);"
                         "Vantelisk.testRawInJS(); Vantelisk.testRawInJS2(a); return a[0];"),
            "0");
  EXPECT_EQ(RunOnModules("return Vantelisk.testRawInJS2(new Float32Array([1, 2, 3, 4]));"), "1");
  EXPECT_NE(logs.Text().find("pf 4[1,2,3]"), std::string::npos);
}

TEST_F(DiagnosticsTest, ValuesBuiltNatively) {
  EXPECT_EQ(RunOnModules("var o = Vantelisk.testDukValue();"
                         "return [o.x, o.y, o.z, o.name, o.ref.xxx, o.arr.join(' ')].join(',');"),
            "1,2,3,hahaha,hello world,100 101 102");
  LogTap logs;
  // The five returned elements do not depend on the argument, whose size of 2 shows only in the
  // log.
  EXPECT_EQ(RunOnModules("return Vantelisk.testVector([7, 8]).length;"), "5");
  EXPECT_NE(logs.Text().find("testVector vectorsize:2"), std::string::npos);
  EXPECT_EQ(RunOnModules("return Vantelisk.testVector().join(',');"), "1,2,3,4,5");
  EXPECT_NE(logs.Text().find("testVector:undefined"), std::string::npos);
}

TEST_F(DiagnosticsTest, ReadBackParsesAndSurvivesBadJson) {
  LogTap logs;
  EXPECT_EQ(RunOnModules("return Vantelisk.testReadBack('{\"vec\":[{\"name\":\"a\",\"age\":3},\"c\"]}');"), "1");
  // Malformed JSON and a non-string each answer 1 as well, hence the sum of 2; only the log tells
  // a parsed text from a rejected one.
  EXPECT_EQ(RunOnModules("return Vantelisk.testReadBack('{not json') + Vantelisk.testReadBack(7);"), "2");
  EXPECT_NE(logs.Text().find("name: a  age: 3"), std::string::npos);
  EXPECT_NE(logs.Text().find("comment: c"), std::string::npos);
}

}  // namespace
}  // namespace kelo::test

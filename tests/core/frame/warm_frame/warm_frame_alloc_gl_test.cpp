// A warm frame of the item path makes no heap allocation of its own: after the first frames have
// built the targets and programs, the only allocations left are the AI library's per-frame image
// view, measured here on the stand-in itself (its call trace, a test aid, is off meanwhile).
#include <gtest/gtest.h>

#include <vivazur.h>
#include <vivazur_test.h>

#include "support/alloc_counter.h"
#include "support/gl_test.h"
#include "tests/core/frame/render_frame.h"

namespace kelo::test {
namespace {

constexpr int kW = 96, kH = 64;

constexpr const char kTint[] =
    "({ FilterType: 8, VideoFilters: function(p) { Vantelisk.RunVideoFilters('warm_tint',"
    " 'void main(){ vec4 c = texture2D(tex, st); gl_FragColor = vec4(c.rgb * vec3(1.0, 0.9, 0.8), 1.0); }',"
    " null, { strength: 0.5 }); } })";

class WarmFrame : public GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    SetUpLibraryOnThisContext();
    VKAITEST_SetTraceEnabled(0);
  }
  void TearDown() override {
    VKAITEST_SetTraceEnabled(1);
    DropStandInFaces();
    ReleaseLibraryGL();
    GLTest::TearDown();
  }
};

long StandInAllocationsPerFrame() {
  VKAI_DeleteImageView(VKAI_NewImageView());  // the stand-in's own first-use costs
  const long before = kelo::bench::CppAllocations();
  VKAI_DeleteImageView(VKAI_NewImageView());
  return kelo::bench::CppAllocations() - before;
}

TEST_F(WarmFrame, AllocatesNothingBeyondTheAiLibrary) {
  struct Case {
    const char* name;
    std::vector<std::string> scripts;
    int faces;
  } cases[] = {
      {"no item", {}, 0},
      {"colour filter", {kTint}, 0},
      {"screen quad and colour filter", {InvertingScript(), kTint}, 0},
      {"screen quad with a face", {InvertingScript()}, 1},
      {"every callback with two faces", {RecordingScript(0), InvertingScript()}, 2},
  };
  const long standIn = StandInAllocationsPerFrame();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.faces) UseStandInFaces(c.faces);
    std::vector<int> items;
    for (const std::string& s : c.scripts) items.push_back(CreateItem({{"script.js", s}}));
    for (int item : items) ASSERT_GE(item, 1);

    std::vector<uint8_t> in = Gradient(kW, kH), out(in.size());
    auto frame = [&](int id) {
      return vkRenderItemsEx2(FRAME_FORMAT_RGBA_BUFFER, out.data(), FRAME_FORMAT_RGBA_BUFFER, in.data(), kW, kH, id,
                              items.data(), int(items.size()), 0x1F0, nullptr);
    };
    ASSERT_GT(frame(1), 0);  // builds the targets and programs
    ASSERT_GT(frame(2), 0);
    constexpr int kFrames = 10;
    const long before = kelo::bench::CppAllocations();
    for (int id = 3; id < 3 + kFrames; ++id) frame(id);
    const long perFrame = (kelo::bench::CppAllocations() - before) / kFrames;
    EXPECT_LE(perFrame, standIn);

    for (int item : items) vkDestroyItem(item);
    frame(99);  // carries the destruction out
    if (c.faces) DropStandInFaces();
  }
}

}  // namespace
}  // namespace kelo::test

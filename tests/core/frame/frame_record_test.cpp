/*
 * Checks the way from script items to a face inference: items yield an AI type mask, the context's
 * image fields become a record, and the record drives one inference run. The tests write fields of
 * the shared g_context directly, call MakeFrameRecord and RunFrameInference, and look at the
 * tracker and at a trace of AI library calls. That trace has to be cleared right before the step
 * under test, or calls from the preparation could be counted. The last tests use the same trace
 * for the timing sections and the path calls.
 */
#include "core/frame/ai_library_calls.h"
#include "core/frame/frame_record.h"
#include "tests/core/frame/face_fixture.h"

namespace kelo::test {
namespace {

// Evaluates in the shared context's script engine. Object literals need the surrounding
// parentheses, as a leading brace would be read as a block.
DukValue Script(const std::string& text) {
  return dukglue_peval<DukValue>(g_context.m_jscontext.get(), text.c_str());
}

TEST(FrameAIType, EachItemAddsItsTruncatedAitype) {
  struct Case {
    const char* script;
    uint64_t mask;
  } cases[] = {{"({aitype: 256})", 256},
               {"({aitype: 8.9})", 8},
               {"({})", 0},
               {"({aitype: null})", 0},
               {"({aitype: undefined})", 0},
               {"({aitype: 'x'})", 0},
               {"({aitype: 1099511628288})", (uint64_t(1) << 40) | 512},
               {"({aitype: 1e30})", 0},
               {"({aitype: NaN})", 0},
               {"({get aitype() { throw new Error('no'); }})", 0},
               {"5", 0}};
  // Fractions are cut off, so 8.9 gives 8. The value 1099511628288 is 2^40 + 512 and shows that
  // the mask is wider than 32 bits. Values no mask can hold, wrong types and a getter that throws
  // all count as 0 instead of failing the frame.
  for (const Case& c : cases) EXPECT_EQ(ItemAIType(Script(c.script)), c.mask) << c.script;

  std::vector<std::pair<int, std::shared_ptr<DukValue>>> active = {
      {1, std::make_shared<DukValue>(Script("({aitype: 8})"))},
      {2, nullptr},
      {3, std::make_shared<DukValue>(Script("({aitype: 16640})"))}};
  // The null item adds nothing, and the others are joined by OR: 8 | 16640 = 16648.
  EXPECT_EQ(FrameAITypeMask(active), 8u | 16640u);
  EXPECT_EQ(FrameAITypeMask(std::vector<DukValue>{}), 0u);
}

class FrameRecord : public FaceTest {
 protected:
  // These fields sit in the shared context, so they are put back before the base class takes down
  // its part.
  void TearDown() override {
    g_context.m_ai_format = 0;
    g_context.m_ai_strides = {};
    g_context.m_multi_buffer.SetUseMultiBuffer(false, false);
    FaceTest::TearDown();
  }
  // Five luma rows at stride 64 leave one byte of padding per row for the width of 63 used below,
  // which tells stride and width apart.
  std::vector<uint8_t> luma = std::vector<uint8_t>(64 * 5), chroma = std::vector<uint8_t>(64 * 3);
};

TEST_F(FrameRecord, RecordCopiesTheImageDescription) {
  KeloContext& c = g_context;
  c.m_rotation_mode = 3;
  c.m_ai_width = 63;
  c.m_ai_height = 5;
  // Three planes are set for all formats, so the record has to drop those a format does not use.
  // The test compares addresses, which lets plane 2 simply point into the chroma buffer.
  c.m_ai_planes = {luma.data(), chroma.data(), chroma.data() + 64};
  c.m_ai_strides = {64, 64, 32};
  struct Case {
    int format;
    bool plane1, plane2;
  } cases[] = {{0, false, false}, {2, false, false}, {3, true, false}, {4, true, false}, {5, true, true}};
  for (const Case& k : cases) {
    c.m_ai_format = k.format;
    const PipelineContext r = MakeFrameRecord(c, 256);
    EXPECT_EQ(r.ai_type, 256u);
    EXPECT_EQ(r.rotation_mode, 3);
    EXPECT_EQ(r.pixel_format, k.format);
    EXPECT_EQ(r.width, 63);
    EXPECT_EQ(r.height, 5);
    EXPECT_EQ(r.plane0, luma.data());
    EXPECT_EQ(r.stride0, 64);
    // Formats 3 and 4 carry a second plane and format 5 a third as well; an unused plane must come
    // out as null with stride 0, not with the context's leftover values.
    EXPECT_EQ(r.plane1, k.plane1 ? chroma.data() : nullptr) << k.format;
    EXPECT_EQ(r.stride1, k.plane1 ? 64 : 0) << k.format;
    EXPECT_EQ(r.plane2, k.plane2 ? chroma.data() + 64 : nullptr) << k.format;
    EXPECT_EQ(r.stride2, k.plane2 ? 32 : 0) << k.format;
  }
}

TEST_F(FrameRecord, NoInferenceWithoutPlaneZero) {
  TrackFaces(1);
  ASSERT_EQ(w.IsTrackDataValid(), 1);
  g_context.m_ai_format = 0;
  // Cleared after TrackFaces so that the count below covers nothing but the refused run.
  VKAITEST_ClearTrace();
  EXPECT_FALSE(RunFrameInference(g_context, MakeFrameRecord(g_context, 256)));
  EXPECT_EQ(CountCalls("VKAI_FaceProcessorProcess2Result"), 0);
  EXPECT_EQ(w.IsTrackDataValid(), 1);  // the earlier result stands
}

TEST_F(FrameRecord, InferenceRunsOnceThroughTheMultiBuffer) {
  TrackFaces(2);
  KeloContext& c = g_context;
  c.m_ai_format = 0;
  c.m_ai_width = image.width;
  c.m_ai_height = image.height;
  // Format 0 is handed in as one plane with four bytes per pixel, hence the stride of width * 4.
  c.m_ai_planes = {image.pixels.data(), nullptr, nullptr};
  c.m_ai_strides = {image.width * 4, 0, 0};
  c.m_buf_mat.enabled = 1;
  c.m_buf_mat.rotation_mode = 1;
  c.m_buf_mat.flip_y = 1;
  // Switched on before the run, so that the inference has to go through the buffered copy.
  c.m_multi_buffer.SetUseMultiBuffer(true, true);
  VKAITEST_ClearTrace();
  ASSERT_TRUE(RunFrameInference(c, MakeFrameRecord(c, 256)));
  // Either entry point will do, but their sum must be 1: a frame that went through both would be
  // tracked twice.
  EXPECT_EQ(CountCalls("VKAI_FaceProcessorProcess2Result") + CountCalls("VKAI_FaceProcessorProcess2ResultThreadSafe"),
            1);
  EXPECT_EQ(w.IsTrackDataValid(), 2);
  // The wrapper read the deep copy and the frame's orientation.
  EXPECT_NE(c.m_multi_buffer.GetFrameData()->plane0, image.pixels.data());
  const VkAIFrameContext& f = w.FrameContext();
  EXPECT_TRUE(f.buf_mat.enabled);
  EXPECT_EQ(f.buf_mat.rotation_mode, 1);
  EXPECT_EQ(f.buf_mat.flip_y, 1);
  EXPECT_EQ(f.input_width, image.width);
  EXPECT_EQ(f.ai_type, 256u);
}

TEST(AILibraryCalls, SectionsStopInReverseOrderOnEveryWayOut) {
  VKAITEST_ClearTrace();
  try {
    // The sections need names: an unnamed temporary would be destroyed, and so stopped, at the end
    // of its own line.
    RootTimeProfile root("vkRenderItemsEx2");
    StackTimeProfile input("timer_input_process");
    StackTimeProfile inner("timer_vkai_inference");
    // Leaves by exception, so the stops can come from nothing but the destructors, which run in
    // reverse order of construction while the stack unwinds.
    throw std::runtime_error("leave");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(CallsLike({"VKAI_RootTimeProfile", "VKAI_StackTimeProfile"}),
            (std::vector<std::string>{"VKAI_RootTimeProfileStart(\"vkRenderItemsEx2\")",
                                      "VKAI_StackTimeProfileStart(\"timer_input_process\")",
                                      "VKAI_StackTimeProfileStart(\"timer_vkai_inference\")",
                                      "VKAI_StackTimeProfileStop(\"timer_vkai_inference\")",
                                      "VKAI_StackTimeProfileStop(\"timer_input_process\")",
                                      "VKAI_RootTimeProfileStop(\"vkRenderItemsEx2\")"}));
}

TEST(AILibraryCalls, PathsAreHandedOnAndNullIsRefused) {
  VKAITEST_ClearTrace();
  EXPECT_TRUE(AISetSerializePath("/tmp/kelo-cache"));
  EXPECT_FALSE(AISetSerializePath(nullptr));
  EXPECT_TRUE(AIHexagonInitWithPath("/opt/hexagon"));
  EXPECT_FALSE(AIHexagonInitWithPath(nullptr));
  AIHexagonTearDown();
  // Just the accepted calls appear in the trace: a null path returns false and does not reach the
  // library.
  EXPECT_EQ(CallsLike({"VKAI_SetSerializePath", "VKAI_TfliteHexagon"}),
            (std::vector<std::string>{"VKAI_SetSerializePath(\"/tmp/kelo-cache\")",
                                      "VKAI_TfliteHexagonInitWithPath(\"/opt/hexagon\")", "VKAI_TfliteHexagonTearDown()"}));
}

}  // namespace
}  // namespace kelo::test

// The item path through vkRenderItemsEx2 and its wrappers: the converted input with no items,
// the callback order per frame flags, face objects in Render, queued destruction, the timer
// report, the host's GL state, and the items' effects in the output.
#include <gtest/gtest.h>

#include "core/gl/gl_api.h"
#include "core/kelo_context.h"
#include "core/api/kelo_frame_api.h"
#include "support/gl_test.h"
#include "tests/support/shared_script_global.h"
#include "tests/core/log_capture.h"
#include "tests/core/frame/render_frame.h"

namespace kelo::test {
namespace {

constexpr int kW = 64, kH = 48;

class RenderItems : public GLTest {
 protected:
  // The base class goes first because the library is set up on the context it provides; TearDown
  // runs in the reverse order, so the library releases its GL objects while that context still
  // exists.
  void SetUp() override {
    GLTest::SetUp();
    SetUpLibraryOnThisContext();
  }
  void TearDown() override {
    DropStandInFaces();
    ReleaseLibraryGL();
    GLTest::TearDown();
  }
};

// Works on its own copy, taken by value, so the caller's image stays intact for other comparisons.
// Pixels are four bytes: bytes 0 and 2 trade places while 1 and 3 stay, so 10,20,30,255 becomes
// 30,20,10,255.
std::vector<uint8_t> SwapRedBlue(std::vector<uint8_t> px) {
  for (size_t i = 0; i < px.size(); i += 4) std::swap(px[i], px[i + 2]);
  return px;
}

TEST_F(RenderItems, NoItemsGiveTheConvertedInput) {
  const std::vector<uint8_t> input = Gradient(kW, kH);
  struct Case {
    int in, out;
    bool swapped;
  };
  for (const Case& c : {Case{FRAME_FORMAT_RGBA_BUFFER, FRAME_FORMAT_RGBA_BUFFER, false},
                        Case{FRAME_FORMAT_BGRA_BUFFER, FRAME_FORMAT_BGRA_BUFFER, false},
                        Case{FRAME_FORMAT_RGBA_BUFFER, FRAME_FORMAT_BGRA_BUFFER, true},
                        Case{FRAME_FORMAT_BGRA_BUFFER, FRAME_FORMAT_RGBA_BUFFER, true}}) {
    SCOPED_TRACE(std::to_string(c.in) + " -> " + std::to_string(c.out));
    // The output starts as zeros, so a call that writes nothing cannot pass for the gradient. The
    // input is copied afresh for each case because the call takes a non-const pointer.
    std::vector<uint8_t> in = input, out(input.size(), 0);
    const int result = vkRenderItemsEx(c.out, out.data(), c.in, in.data(), kW, kH, 1, nullptr, 0);
    EXPECT_NE(result, 0);  // the frame target's texture
    EXPECT_EQ(out, c.swapped ? SwapRedBlue(input) : input);
  }
}

// The valid handle stands between unusable ones, so the test shows both that bad handles before it
// do not end the list and that the 0 after it does no harm.
TEST_F(RenderItems, HandlesThatNameNoItemAreSkipped) {
  const int invert = CreateItem({{"script.js", InvertingScript()}});
  ASSERT_GT(invert, 0);
  const std::vector<uint8_t> input = Gradient(kW, kH);
  EXPECT_LE(MaxDifference(RenderRgba(input, kW, kH, {9999, -3, invert, 0}), Inverted(input)), 1);
}

TEST_F(RenderItems, ScreenQuadAndVideoFilterItemsChangeTheOutput) {
  const int invert = CreateItem({{"script.js", InvertingScript()}});
  const int halve = CreateItem(
      {{"script.js",
        "({ VideoFilters: function(p) { Vantelisk.RunVideoFilters('halve',"
        " 'void main(){ vec4 c = texture2D(tex, st); gl_FragColor = vec4(c.rgb * 0.5, 1.0); }', null, {}); } })"}});
  ASSERT_GT(invert, 0);
  ASSERT_GT(halve, 0);
  const std::vector<uint8_t> input = Gradient(kW, kH);
  const std::vector<uint8_t> inverted = Inverted(input);
  EXPECT_LE(MaxDifference(RenderRgba(input, kW, kH, {invert}), inverted), 1);

  // The filter runs after RenderNonFace (mask 14), over the inverted frame.
  std::vector<uint8_t> expected = inverted;
  // Does the shader's halving on the CPU, rounding to nearest: 255 gives 127.5 + 0.5 = 128, and
  // 101 gives 50.5 + 0.5 = 51. The fourth byte is left as it is.
  for (size_t i = 0; i < expected.size(); i += 4)
    for (size_t k = 0; k < 3; ++k) expected[i + k] = uint8_t(expected[i + k] * 0.5f + 0.5f);
  // The tolerance is 2 here rather than 1 because two passes each add their own rounding.
  EXPECT_LE(MaxDifference(RenderRgba(input, kW, kH, {invert, halve}), expected), 2);
}

struct FlagCase {
  const char* name;
  int faces;
  int flags;
  const char* callbacks;
};

class CallbackOrder : public RenderItems, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(CallbackOrder, FollowsTheFrameFlags) {
  const FlagCase& c = GetParam();
  const int item = CreateItem({{"script.js", RecordingScript(int(VKAITYPE_FACEPROCESSOR))}});
  ASSERT_GT(item, 0);
  if (c.faces) UseStandInFaces(c.faces);
  const std::vector<uint8_t> input = Gradient(kW, kH);
  // A frame with the default flags first: flag 0x1 frames run no inference of their own.
  RenderRgba(input, kW, kH, {item});
  // The result is dropped on purpose: this read clears away the first frame's entries, so the
  // comparison below sees the second frame alone.
  ItemLog(item);
  RenderRgba(input, kW, kH, {item}, c.flags);
  EXPECT_EQ(ItemLog(item), c.callbacks);
}

// 0x1F0 contains 0x20, 0x40 and 0x100, so its rows combine what the single-bit rows show apart:
// BeautifyImage, the face stages and the render passes. The number after RenderNonFace follows the
// flags as well as the faces: with one face, 0x41 logs 1 but 0x100 logs 0. The closing lambda
// names the tests, so a new row needs a unique name of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Flags, CallbackOrder,
    ::testing::Values(
        FlagCase{"default_no_face", 0, 0x1F0,
                 "BeautifyImage,OnGeneralExtraDetector,FilterEntireImage,OnUpdate,Preprocess,MakeupBeautifyBody,"
                 "RenderNonFace:0"},
        FlagCase{"default_two_faces", 2, 0x1F0,
                 // FilterEntireImage only from the face stage, on the last face
                 "BeautifyImage,OnGeneralExtraDetector,OnUpdate,Preprocess,FilterEntireImage,Render:0:500_33,"
                 "Render:1:500_33,ChangeFaceFilter,MakeupBeautifyBody,RenderNonFace:2"},
        FlagCase{"beautify_only", 1, 0x20, "BeautifyImage,OnGeneralExtraDetector,OnUpdate,Preprocess"},
        FlagCase{"face_data_without_face_stages", 1, 0x41,
                 "OnGeneralExtraDetector,OnUpdate,Preprocess,RenderNonFace:1"},
        FlagCase{"keep_content_only", 0, 0x4000, "OnGeneralExtraDetector,FilterEntireImage,OnUpdate,Preprocess"},
        // Each gate on its own bit: the face branch without the passes, the passes without it.
        FlagCase{"face_stages_without_render_passes", 1, 0x40,
                 "OnGeneralExtraDetector,OnUpdate,Preprocess,FilterEntireImage,ChangeFaceFilter"},
        FlagCase{"render_passes_without_face_stages", 1, 0x100,
                 "OnGeneralExtraDetector,OnUpdate,Preprocess,MakeupBeautifyBody,RenderNonFace:0"}),
    [](const ::testing::TestParamInfo<FlagCase>& info) { return std::string(info.param.name); });

TEST_F(RenderItems, AScriptErrorInACallbackLeavesTheFrameToTheOtherItems) {
  LogCapture log;
  // Each callback throws its own message, so the log shows that a throw in an early one does not
  // keep the later ones of the same item from being called. The item comes first in the list,
  // ahead of the one whose drawing is checked.
  const int broken = CreateItem({{"script.js",
                                  "({ BeautifyImage: function() { throw new Error('b'); },"
                                  " OnUpdate: function() { throw new Error('u'); },"
                                  " MakeupBeautifyBody: function() { throw new Error('m'); } })"}});
  const int invert = CreateItem({{"script.js", InvertingScript()}});
  const std::vector<uint8_t> input = Gradient(kW, kH);
  int result = 0;
  EXPECT_LE(MaxDifference(RenderRgba(input, kW, kH, {broken, invert}, 0x1F0, 1, &result), Inverted(input)), 1);
  EXPECT_NE(result, 0);
  for (const char* error : {"duk error:Error: b", "duk error:Error: u", "duk error:Error: m"})
    EXPECT_TRUE(log.Has(error)) << error;
}

TEST_F(RenderItems, OnlyTheFirstBeautifyImageItemIsCalled) {
  const int a = CreateItem({{"script.js", RecordingScript(0)}});
  const int b = CreateItem({{"script.js", RecordingScript(0)}});
  RenderRgba(Gradient(kW, kH), kW, kH, {a, b});
  // rfind with position 0 can match only at the start, so this asks whether the log begins with
  // the callback; the next check asks that the second item's log lacks it altogether.
  EXPECT_EQ(ItemLog(a).rfind("BeautifyImage,", 0), 0u);
  EXPECT_EQ(ItemLog(b).find("BeautifyImage"), std::string::npos);
}

TEST_F(RenderItems, FaceObjectsReachRenderWithTheirKeys) {
  UseStandInFaces(2);
  // Render appends one entry per face to an array on the item itself, and GetParam joins them. For
  // the first of two faces in frame 77 the entry is 0/2/150/object/77.
  const int item = CreateItem(
      {{"script.js",
        "({ aitype: 256, seen: [], Render: function(f) { this.seen.push(f.face_ord + '/' + f.face_count + '/' +"
        " f.landmarks.length + '/' + (typeof f.translation) + '/' + f.frame_id); },"
        " GetParam: function(n) { return this.seen.join(','); } })"}});
  RenderRgba(Gradient(kW, kH), kW, kH, {item}, 0x1F0, 77);
  EXPECT_EQ(ItemLog(item), "0/2/150/object/77,1/2/150/object/77");
}

// A queued item answers and draws in the next frame as before, and is gone at its end: a render
// call refused before its frame leaves it queued, and no code of it runs after.
TEST_F(RenderItems, QueuedDestructionHappensAfterTheNextFrame) {
  const int item = CreateItem({{"script.js",
                                "({ RenderNonFace: function(f) { Drawn.by = (Drawn.by || 0) + 1; },"
                                " GetParam: function(n) { return 'alive'; } })"}});
  ASSERT_GT(item, 0);
  // The counter lives in a global outside the item, so it can still be read once the item is gone.
  dukglue_peval<void>(g_context.m_jscontext.get(), "var Drawn = {};");
  ShareScriptGlobal("Drawn");
  // Valid only after the item has drawn, since Drawn.by is undefined until then.
  const auto drawn = [] { return dukglue_peval<DukValue>(g_context.m_jscontext.get(), "Drawn.by").as_double(); };
  vkDestroyItem(item);
  EXPECT_EQ(ItemLog(item), "alive");  // still there until a frame runs
  // Starts at 1 so that the 0 checked below must have been written by the refused call, which is
  // given a negative width.
  int result = 1;
  RenderRgba(Gradient(kW, kH), -kW, kH, {item}, 0x1F0, 1, &result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(ItemLog(item), "alive") << "a refused call draws no frame";
  RenderRgba(Gradient(kW, kH), kW, kH, {item});
  EXPECT_EQ(ItemLog(item), "");
  EXPECT_EQ(drawn(), 1.0);  // its last frame was still drawn
  // The stale handle is passed again; the counter staying at 1 shows that none of the item's code
  // ran.
  RenderRgba(Gradient(kW, kH), kW, kH, {item});
  EXPECT_EQ(drawn(), 1.0);
}

TEST_F(RenderItems, TimerReportAtMultiplesOf300) {
  LogCapture log;
  const std::vector<uint8_t> input = Gradient(kW, kH);
  // Zero and negative multiples count too: in C++ -300 % 300 is 0, while 1 and 299 leave a
  // remainder. The log is cleared for each id so that an earlier report is not taken for a new
  // one.
  for (int id : {0, 300, -300, 1, 299}) {
    log.Clear();
    RenderRgba(input, kW, kH, {}, 0x1F0, id);
    EXPECT_EQ(log.Has("Timer Manager Report ALL"), id % 300 == 0) << id;
  }
}

TEST_F(RenderItems, HostGLStateIsGivenBack) {
  const int invert = CreateItem({{"script.js", InvertingScript()}});
  TestFramebuffer host(32, 32);
  host.Bind();
  // Chosen to differ from what a 64x48 frame would use, so state left behind by the library shows
  // up in the checks.
  glViewport(3, 4, 20, 10);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
  GLuint program = LinkedProgram("#version 120\nvoid main(){ gl_Position = vec4(0.0); }",
                                 "#version 120\nvoid main(){ gl_FragColor = vec4(1.0); }");
  glUseProgram(program);
  GLint fbo = 0, viewport[4] = {}, used = 0, texture = 0;
  // The texture binding is queried for whichever unit is active, so the later check depends on
  // unit 0 being active again as well as on its binding.
  glActiveTexture(GL_TEXTURE0);
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);

  RenderRgba(Gradient(kW, kH), kW, kH, {invert});

  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fbo);
  glGetIntegerv(GL_VIEWPORT, viewport);
  glGetIntegerv(GL_CURRENT_PROGRAM, &used);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
  EXPECT_EQ(GLuint(fbo), host.fbo());
  EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{3, 4, 20, 10}));
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  EXPECT_EQ(GLuint(used), program);
  EXPECT_EQ(GLuint(texture), tex);
  // A program in use is only marked for deletion, so it is unbound first.
  glUseProgram(0);
  glDeleteProgram(program);
  glDeleteTextures(1, &tex);
  glDisable(GL_BLEND);
}

TEST_F(RenderItems, HostRenderTargetOutputReturnsTheHostTexture) {
  const std::vector<uint8_t> input = Gradient(kW, kH);
  for (bool output_matrix : {false, true}) {
    SCOPED_TRACE(output_matrix);
    vkSetOutputMatrix(TRANSFORM_MATRIX(0));
    vkSetOutputMatrixState(output_matrix);
    TestFramebuffer host(kW, kH);
    HostRenderTargetOutput out{host.fbo(), host.texture()};
    std::vector<uint8_t> in = input;
    // A second frame on the same host target shows that the result does not depend on it being the
    // first.
    for (int frame = 0; frame < 2; ++frame)
      EXPECT_EQ(vkRenderItemsEx(FRAME_FORMAT_HOST_RENDER_TARGET, &out, FRAME_FORMAT_RGBA_BUFFER, in.data(), kW, kH,
                                frame, nullptr, 0),
                int(host.texture()));
    // The library holds no wrapper of the host's pair any more; its own frame target stays.
    for (const auto& [name, target] : g_context.m_rtts) {
      // Entries may hold null, so those are passed over before the texture is compared.
      if (target) {
        EXPECT_NE(target->getTex(), host.texture()) << name;
      }
    }
    if (output_matrix) {
      EXPECT_NE(g_context.QueryRtt("g_rtt_context"), nullptr);
    }
  }
  // Switches the setting off again after the last round, which turned it on.
  vkSetOutputMatrixState(false);
}

TEST_F(RenderItems, OldestEntryProcessesTheBufferInPlace) {
  const int invert = CreateItem({{"script.js", InvertingScript()}});
  const std::vector<uint8_t> input = Gradient(kW, kH);
  std::vector<uint8_t> image = input;
  int items[] = {invert};
  // One buffer serves as input and output, and success here is 0, unlike vkRenderItemsEx, which
  // returns a texture name.
  EXPECT_EQ(vkRenderItems(0, image.data(), kW, kH, 1, items, 1), 0);
  EXPECT_LE(MaxDifference(image, Inverted(input)), 1);
}

}  // namespace
}  // namespace kelo::test

// The face stage over stand-in faces: the targets each face draws into and reads from for one,
// two and three faces, the host framebuffer of output format 3, the copy that keeps the first
// face from drawing its own input, callback order and the done flag, the eye-brightening probe,
// "FilterEntireImage" arguments and failures, a failing callback, and balanced stage timers.
#include "face_stage_fixture.h"
#include "modules/global/passes/makeup_facewarp_pass.h"

namespace kelo::test {
namespace {

// Drives the face stage with script items whose callbacks push a tag into the shared calls array,
// then compares that record, the raw input left behind and the pixels with expected values.
// AddItem and TrackFaces prepare a run, Run starts the stage, and Calls and RawInput read the
// outcome. The array and the raw input outlive a run, so a test that compares calls after a
// further run empties the array first. An entry such as FI0:g_rtt_context<input means that face 0
// drew into g_rtt_context while reading input.
constexpr char kRecorder[] =
    "{ opts: {},"
    "  FilterImage: function(f) { calls.push('FI' + f.id + ':' + Vantelisk.__target() + '<' + Vantelisk.__raw()); },"
    "  FaceWarp: function(f) {"
    "    calls.push('FW' + f.id + ':' + Vantelisk.__target());"
    "    if (f.id == 0 && f.face_count > 1)"
    "      Vantelisk.RenderScreenQuad('vec4 shader_main(){ return vec4(0.0, 0.0, 1.0, 1.0); }', {}, this.opts);"
    "  } }";

std::vector<uint8_t> Solid(int w, int h, Rgba c) {
  std::vector<uint8_t> px;
  for (int i = 0; i < w * h; ++i) px.insert(px.end(), c.begin(), c.end());
  return px;
}

class MakeupFacewarp : public FaceStageTest {
 protected:
  // Counts over the whole trace, so clear the trace first to count a single run. The name is
  // matched as a substring of the arguments, so a longer timer name containing it would count too.
  static int Started(const std::string& timer) {
    int n = 0;
    for (const Call& call : ReadTrace()) n += call.name == "VKAI_StackTimeProfileStart" && call.args.find(timer) != std::string::npos;
    return n;
  }
  void Run(int outFormat = 0, bool alreadyDone = false) {
    RenderMakeupAndFacewarp(kW, kH, items, outFormat, faces, alreadyDone);
  }
};

TEST_F(MakeupFacewarp, FacesChainThroughTheTwoTargetsAndTheLastLandsInTheFrameTarget) {
  // The last face has to end in g_rtt_context and the targets alternate, so the face count decides
  // where face 0 begins: g_rtt_context for one or three faces, g_rtt_context3 for two. Each later
  // face reads what the one before it drew, and rawAfter is whatever the last face read.
  const struct {
    int faces;
    const char* calls;
    const char* rawAfter;
  } cases[] = {
      {1, "FI0:g_rtt_context<input,FW0:g_rtt_context", "input"},
      {2,
       "FI0:g_rtt_context3<input,FW0:g_rtt_context3,FI1:g_rtt_context<g_rtt_context3,FW1:g_rtt_context",
       "g_rtt_context3"},
      {3,
       "FI0:g_rtt_context<input,FW0:g_rtt_context,FI1:g_rtt_context3<g_rtt_context,FW1:g_rtt_context3,"
       "FI2:g_rtt_context<g_rtt_context3,FW2:g_rtt_context",
       "g_rtt_context3"},
  };
  AddItem(kRecorder);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.faces);
    EvalOnModules("calls = [];");
    // A run with several faces leaves the raw input at g_rtt_context3. Without this reset the
    // three-face case would start from the two-face result instead of the input texture.
    PointRawInputAt(VanteliskObject(), input);
    // Lowered before each run so that the check below proves this run raised it.
    g_context.m_input_rendered = false;
    TrackFaces(c.faces);
    Run();
    EXPECT_EQ(Calls(), c.calls);
    EXPECT_EQ(RawInput(), c.rawAfter);
    EXPECT_EQ(g_context.m_current_face, c.faces - 1);
    EXPECT_TRUE(g_context.m_input_rendered);
    EXPECT_EQ(GLRenderTarget::CurRtt, g_context.m_rtts.at("g_rtt_context").get());
    // Face 0 paints blue when it is not the only one: the later faces start from its image.
    EXPECT_LE(MaxDifference(Pixels("g_rtt_context"), c.faces == 1 ? input_pixels : Solid(kW, kH, {0, 0, 255, 255})),
              1);
    EXPECT_EQ(GLErrorNow(), 0u);
  }
}

TEST_F(MakeupFacewarp, TheFirstFaceReadsACopyWhenTheInputIsItsOwnTarget) {
  AddItem(kRecorder);
  TrackFaces(1);
  // The single face also draws into g_rtt_context, and in GL sampling a texture while rendering
  // into it is undefined. The record must therefore show g_rtt_context3 as the source, and both
  // targets must end up holding the input's pixels.
  UseFrameTargetAsInput();
  Run();
  EXPECT_EQ(Calls(), "FI0:g_rtt_context<g_rtt_context3,FW0:g_rtt_context");
  EXPECT_LE(MaxDifference(Pixels("g_rtt_context3"), input_pixels), 1);
  EXPECT_LE(MaxDifference(Pixels("g_rtt_context"), input_pixels), 1);
  EXPECT_EQ(ScriptGetInt(VanteliskObject(), "m_texid_raw_input_is_external"), 0);
}

TEST_F(MakeupFacewarp, OutputFormatThreeDrawsTheLastFaceIntoTheHostFramebuffer) {
  AddItem(kRecorder);
  for (int n : {1, 2}) {
    SCOPED_TRACE(n);
    // Twice the frame size each way, with the viewport in the upper right quarter. A pass that
    // ignored the viewport's offset would paint pixel (0, 0), which has to stay zero.
    TestFramebuffer host(2 * kW, 2 * kH);
    g_context.m_host_fbo = int(host.fbo());
    g_context.m_host_viewport = {kW, kH, kW, kH};
    EvalOnModules("calls = [];");
    PointRawInputAt(VanteliskObject(), input);
    TrackFaces(n);
    Run(3);
    EXPECT_EQ(Calls(), n == 1 ? "FI0:host<input,FW0:host"
                              : "FI0:g_rtt_context3<input,FW0:g_rtt_context3,FI1:host<g_rtt_context3,FW1:host");
    host.Bind();
    const std::vector<uint8_t> expected = n == 1 ? input_pixels : Solid(kW, kH, {0, 0, 255, 255});
    EXPECT_LE(MaxDifference(ReadPixels(kW, kH, kW, kH), expected), 1) << "drawn in the host's viewport";
    EXPECT_EQ(ReadPixel(0, 0), (Rgba{0, 0, 0, 0})) << "cleared outside it";
    // Reset while host still exists, because the global context would otherwise keep the id of a
    // framebuffer whose object ends with this loop turn.
    g_context.m_host_fbo = 0;
  }
  EXPECT_EQ(GLErrorNow(), 0u);
}

TEST_F(MakeupFacewarp, CallbackOrderAndWhatTheDoneFlagStillRuns) {
  AddItem(
      "{ GetParam: function(k) { calls.push('GP:' + k); },"
      "  MakeupFilter: function(f) { calls.push('MF' + f.id); },"
      "  FilterImage: function(f) { calls.push('FI' + f.id); },"
      "  FilterEntireImage: function(w, h, one, a, b) { calls.push('FE:' + [w, h, one, a, b].join(' ')); },"
      "  CheckBackgroundGreen: function(f) { calls.push('CB' + f.id); },"
      "  CheckBackgroundGreen2: function(f) { calls.push('CB2_' + f.id); },"
      "  FilterImage2: function(f) { calls.push('FI2_' + f.id); },"
      "  FaceWarp: function(f) { calls.push('FW' + f.id); } }");
  // Only FilterImage2: still called without CheckBackgroundGreen2.
  AddItem("{ FilterImage2: function(f) { calls.push('B.FI2_' + f.id); } }");
  TrackFaces(2);
  Run();
  // MakeupFilter runs for both faces before the first FilterImage. FilterEntireImage comes once,
  // in the last face's turn, right after FilterImage of the same item. GetParam returns undefined
  // here, so the probe asks for both names.
  EXPECT_EQ(Calls(),
            "GP:eye_bright,GP:eye_bright_v2,MF0,MF1,FI0,CB0,CB2_0,FI2_0,B.FI2_0,FW0,FI1,FE:16 8 1 0 0,CB1,CB2_1,"
            "FI2_1,B.FI2_1,FW1");
  EXPECT_EQ(CountCalls("VKAI_StackTimeProfileStart"), CountCalls("VKAI_StackTimeProfileStop"));

  EvalOnModules("calls = [];");
  VKAITEST_ClearTrace();
  // Raised on purpose: with the done flag set no FilterImage2 call follows, and a leftover true
  // must not start timer_facewarp4.
  g_context.m_filter_image2_rendered = true;
  Run(0, true);
  EXPECT_EQ(Calls(), "FE:16 8 1 0 0");
  EXPECT_EQ(CountCalls("VKAI_StackTimeProfileStart"), CountCalls("VKAI_StackTimeProfileStop"));
  EXPECT_EQ(Started("timer_facewarp4"), 0) << "no second input pass while no item got FilterImage2";
}

TEST_F(MakeupFacewarp, ASecondInputPassOnlyForThisFacesSecondStageWork) {
  // The flag left from an earlier face or frame is cleared before the face's FilterImage2 calls;
  // only a filter that sets it again asks for the pass.
  AddItem("{ FilterImage2: function(f) {} }");
  TrackFaces(1);
  for (bool rendered : {false, true}) {
    VKAITEST_ClearTrace();
    g_context.m_filter_image2_rendered = rendered;
    Run();
    EXPECT_EQ(Started("timer_facewarp4"), 0);
    EXPECT_FALSE(g_context.m_filter_image2_rendered);
  }
}

TEST_F(MakeupFacewarp, EyeBrighteningProbe) {
  // first answers eye_bright and second answers the other name. A record of A means the probe
  // stopped at the first item, while A,B means it went on to the next. The number 0.0001 and the
  // string '9' do not count as on, but 0.5 under the second name does.
  const struct {
    const char* first;
    const char* second;
    bool copied;
    const char* calls;
  } cases[] = {
      {"true", "undefined", true, "A"},
      {"0.0001", "undefined", false, "A,B"},
      {"'9'", "undefined", false, "A,B"},
      {"undefined", "0.5", true, "A"},
      {"undefined", "undefined", false, "A,B"},  // both undefined: the next item is asked
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.first) + "," + c.second);
    // Items left from an earlier case would be asked first, and the true of the first case would
    // then trigger the copy in every later one.
    items.clear();
    scripts.clear();
    EvalOnModules("calls = [];");
    PointRawInputAt(VanteliskObject(), input);
    // Only the eye_bright query is recorded, so an item adds one letter even when it is asked for
    // both names.
    AddItem(std::string("{ GetParam: function(k) { if (k == 'eye_bright') calls.push('A');"
                        " return k == 'eye_bright' ? ") +
            c.first + " : " + c.second + "; } }");
    AddItem("{ GetParam: function(k) { if (k == 'eye_bright') calls.push('B'); } }");
    // With no face to draw, a changed raw input can only come from the probe's copy.
    TrackFaces(0);
    Run();
    EXPECT_EQ(Calls(), c.calls);
    EXPECT_EQ(RawInput(), c.copied ? "g_rtt_context_internal" : "input");
  }
  // An input that already belongs to a library target skips the probe.
  EvalOnModules("calls = [];");
  PointRawInputAt(VanteliskObject(), g_context.m_rtts.at("g_rtt_context2")->getTex());
  Run();
  EXPECT_EQ(Calls(), "");
}

TEST_F(MakeupFacewarp, FilterEntireImageFlipsAndFailures) {
  AddItem("{ FilterEntireImage: function() { calls.push('A'); throw new Error('boom'); } }");
  AddItem(
      "{ FilterImage: function(f) { calls.push('B.FI'); },"
      "  FilterEntireImage: function(w, h, one, a, b) { calls.push('B:' + [a, b].join(' ')); } }");
  TrackFaces(1);
  // 0x1000 sets the first flip, 0x2000 sets the second, and an enabled buffer matrix inverts both.
  // So 0x1000 alone gives 1 0, the same flag with the matrix gives 0 1, and no flag with the
  // matrix gives 1 1.
  const struct {
    int mirror;
    bool matrix;
    const char* flips;
  } cases[] = {{0x1000, false, "1 0"}, {0x1000, true, "0 1"}, {0x2000, false, "0 1"}, {0, true, "1 1"}};
  for (const auto& c : cases) {
    EvalOnModules("calls = [];");
    g_context.m_mirror_flags = c.mirror;
    g_context.m_buf_mat.enabled = c.matrix;
    LogTap log;
    Run();
    EXPECT_EQ(Calls(), std::string("A,B.FI,B:") + c.flips);
    EXPECT_NE(log.Text().find("debug-- duk error:"), std::string::npos);
  }
  // The context is shared between tests. The last case already left the mirror flags at 0, so only
  // the matrix needs switching off.
  g_context.m_buf_mat.enabled = false;
}

// A failing callback is logged, and the stage goes on with the other items and faces.
TEST_F(MakeupFacewarp, AFailingCallbackIsLoggedAndTheStageGoesOnWithItsTimersStopped) {
  // Throws for face 0 only, after recording itself. B0 then shows that the next item still runs
  // for that face, and A1 that the failed item is called again for the next face.
  AddItem("{ FilterImage: function(f) { calls.push('A' + f.id); if (f.id == 0) throw new Error('boom'); } }");
  AddItem("{ FilterImage: function(f) { calls.push('B' + f.id); } }");
  TrackFaces(2);
  LogTap log;
  Run();
  EXPECT_EQ(Calls(), "A0,B0,A1,B1");
  EXPECT_NE(log.Text().find("Error: boom"), std::string::npos) << log.Text();
  EXPECT_EQ(CountCalls("VKAI_StackTimeProfileStart"), CountCalls("VKAI_StackTimeProfileStop"));
}

TEST_F(MakeupFacewarp, NoFaceRunsOnlyTheInputChecks) {
  // The recorder has no GetParam, so the probe finds nothing to switch on and the raw input must
  // stay as it was.
  AddItem(kRecorder);
  TrackFaces(0);
  Run();
  EXPECT_EQ(Calls(), "");
  EXPECT_EQ(RawInput(), "input");
}

}  // namespace
}  // namespace kelo::test

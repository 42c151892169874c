// The AR meshes drawn before the face stage: the input copied into the first face-chain target
// for one and two faces, "RenderARMesh" per face and key occurrence with masks and the render flag, failures
// that do not stop the pass, and an input that is the target's own image.
#include "tests/modules/global/passes/face_stage_fixture.h"
#include "modules/global/ar/ar_mesh_before_all.h"

namespace kelo::test {
namespace {

constexpr char kRecorder[] =
    "{ RenderARMesh: function(f) { calls.push(this.tag + f.id + ':' + f.pass + ':' + Vantelisk.__target() +"
    " (Vantelisk.m_face_param === f ? '' : '!')); } }";

std::string Recorder(const std::string& tag) {
  std::string s = kRecorder;
  return s.insert(1, " tag: '" + tag + "',");
}

class ARMeshBeforeAll : public FaceStageTest {
 protected:
  void SetUp() override {
    FaceStageTest::SetUp();
    g_context.m_frame_flags = 0x140;
  }
  void Run(void* masks = nullptr) {
    RenderARMeshBeforeAll(masks, keys, kW, kH, items, faces);
  }
  // The pass keys, each with the index of the item that gave it.
  void Keys(std::initializer_list<std::pair<const char*, int>> given) {
    keys.Clear();
    for (const auto& [key, item] : given) keys.Add(item) = key;
    keys.Sort();
  }
  PassKeys keys;
};

TEST_F(ARMeshBeforeAll, WithoutAnItemThatDrawsNothingChanges) {
  AddItem("{ Render: function() {} }");
  TrackFaces(1);
  GLRenderTarget::CurRtt = nullptr;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  Run();
  EXPECT_EQ(GLRenderTarget::CurRtt, nullptr);
  EXPECT_EQ(RawInput(), "input");
}

TEST_F(ARMeshBeforeAll, TheInputGoesIntoTheFirstChainTargetAndEachFaceAndKeyIsCalled) {
  AddItem(Recorder("A"));
  AddItem(Recorder("B"));
  Keys({{"500_33", 0}, {"500_34", 1}, {"600", 0}});
  for (int n : {1, 2}) {
    SCOPED_TRACE(n);
    EvalOnModules("calls = [];");
    PointRawInputAt(VanteliskObject(), input);
    TrackFaces(n);
    Run();
    const std::string target = n == 1 ? "g_rtt_context" : "g_rtt_context3";
    std::string expected;
    for (int f = 0; f < n; ++f)
      for (const char* call : {"A#:500_33:", "B#:500_34:", "A#:600:"}) {
        std::string c = call;
        c.replace(1, 1, std::to_string(f));
        expected += (expected.empty() ? "" : ",") + c + target;
      }
    EXPECT_EQ(Calls(), expected);
    EXPECT_EQ(RawInput(), target);
    EXPECT_EQ(ScriptGetInt(VanteliskObject(), "m_texid_raw_input_is_external"), 0);
    EXPECT_LE(MaxDifference(Pixels(target), input_pixels), 1) << "an unchanged copy under an empty filter chain";
    EXPECT_EQ(EvalOnModules("Vantelisk.m_face_param.id").as_double(), n - 1);
  }
  EXPECT_EQ(GLErrorNow(), 0u);
}

TEST_F(ARMeshBeforeAll, MasksFlagsUnknownKeysAndFailures) {
  AddItem("{ RenderARMesh: function(f) { calls.push('A' + f.id); if (f.id == 0) throw new Error('x'); } }");
  AddItem(Recorder("B"));
  Keys({{"1", 0}, {"2", 1}, {"ghost", 2}});  // the last names no item of the list
  TrackFaces(2);
  const uint32_t bit0 = uint32_t(g_context.GetFaceIdentifier(0)), bit1 = uint32_t(g_context.GetFaceIdentifier(1));
  ASSERT_NE(bit0 & ~bit1, 0u) << "two faces with distinct identifier bits";
  // B's mask holds face 1's bit only: it is not called for face 0, and face 0's "pass" stays A's.
  uint32_t masks[2] = {~0u, bit1 & ~bit0};
  {
    LogTap log;
    Run(masks);
    EXPECT_NE(log.Text().find("duk error:"), std::string::npos);
  }
  EXPECT_EQ(Calls(), "A0,A1,B1:2:g_rtt_context3");
  EXPECT_EQ(EvalOnModules("Vantelisk.m_face_param.id + ':' + Vantelisk.m_face_param.pass").as_string(), "1:2");
  EXPECT_EQ(RawInput(), "g_rtt_context3");
  EXPECT_EQ(ScriptGetValue(faces[0], "pass").as_string(), "1");

  // Flag 0x100 clear: the copy and the globals, no call.
  EvalOnModules("calls = [];");
  PointRawInputAt(VanteliskObject(), input);
  g_context.m_frame_flags = 0x40;
  Run();
  EXPECT_EQ(Calls(), "");
  EXPECT_EQ(RawInput(), "g_rtt_context3");
}

TEST_F(ARMeshBeforeAll, AnInputThatIsTheTargetsOwnImageIsReadFromACopy) {
  AddItem(Recorder("A"));
  Keys({{"k", 0}});
  TrackFaces(1);
  UseFrameTargetAsInput();
  Run();
  EXPECT_EQ(Calls(), "A0:k:g_rtt_context");
  EXPECT_LE(MaxDifference(Pixels("g_rtt_context"), input_pixels), 1);
  EXPECT_LE(MaxDifference(Pixels("g_rtt_context3"), input_pixels), 1);
  EXPECT_EQ(RawInput(), "g_rtt_context");
  EXPECT_EQ(GLErrorNow(), 0u);
}

}  // namespace
}  // namespace kelo::test

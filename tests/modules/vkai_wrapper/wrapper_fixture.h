// The wrapper singleton with stand-in processors from scenario bundles, a script heap holding
// "Vantelisk" with the AI script module, and frames of an 8 x 4 tagged image.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "modules/vkai_wrapper/vkai_script_module.h"
#include "modules/vkai_wrapper/vkai_types.h"
#include "modules/vkai_wrapper/vkai_wrapper.h"
#include "tests/support/vkai_test_support.h"

namespace kelo::test {

// Builds JSON scenarios for face, human and hand results and runs them through the process-wide
// VkAIWrapper. The harness sets up frame state and a script heap, LoadAll hands the bundles over
// as model bytes, Infer submits the test image, and Eval, Number and Json read the script side.
// The wrapper outlives each test, so Stop has to undo what Start and the test body changed in it.
inline nlohmann::json Points(int n, float x0 = 1.0f) {
  nlohmann::json p = nlohmann::json::array();
  for (int i = 0; i < n; ++i) {
    // Points are flat x, y pairs, so n points give 2n numbers. With x0 = 1, i = 9 gives (3, 1),
    // and the pattern repeats after 28 points.
    p.push_back(x0 + float(i % 7));
    p.push_back(float(i % 4));
  }
  return p;
}

// One frame: two faces (track ids 7 and 9), one human with a 2 x 2 mask, one hand.
inline nlohmann::json FaceBundle() {
  nlohmann::json face = {{"rect", {1, 1, 3, 2}},
                         {"score", 0.75},
                         {"track_id", 7},
                         {"landmarks", Points(75)},
                         {"dense_landmarks", Points(239, 2.0f)},
                         {"armesh", {0.5, 1.5, 2.5, 3.5, 4.5, 5.5}},
                         {"expression", std::vector<float>(46, 0.25f)},
                         {"emotion_types", {0, 2, 5}},
                         {"expression_types", {3, 15}}};
  // A copy of the first face, so fields not overwritten below, such as rect and landmarks, are
  // equal in both; the track id and the scores tell them apart.
  nlohmann::json second = face;
  second["track_id"] = 9;
  second["score"] = 0.5;
  second["left_eye_score"] = 0.1;
  second["right_brow_score"] = 0.4;
  return {{"kind", "face"}, {"frames", {{{"faces", {face, second}}}}}};
}

inline nlohmann::json HumanBundle() {
  // List lengths go together: eight hand_rects numbers make two rects for the two gesture scores
  // and types, and the mask holds 2 x 2 = 4 values, all different, so a swapped cell shows.
  nlohmann::json human = {{"rect", {1, 1, 3, 2}},
                          {"track_id", 4},
                          {"human_state", 1},
                          {"scene_state", 2},
                          {"joint2ds", {1, 0, 2, 3}},
                          {"joint3ds", {1, 2, 3}},
                          {"joint_scores", {0.5, 0.25}},
                          {"hand_rects", {0, 0, 1, 1, 2, 2, 3, 3}},
                          {"gesture_scores", {0.9, 0.8}},
                          {"gesture_types", {3, 4}},
                          {"mask", {{"width", 2}, {"height", 2}, {"data", {0, 1, 0.5, 0.25}}}}};
  return {{"kind", "human"}, {"frames", {{{"humans", {human}}}}}};
}

inline nlohmann::json HandBundle() {
  return {{"kind", "hand"},
          {"frames", {{{"hands", {{{"rect", {3, 2, 1, 1}}, {"score", 0.6}, {"gesture", 5}, {"track_id", 2}}}}}}}};
}

// The wrapper, a script heap and package files; Start and Stop bracket a test.
struct WrapperHarness {
  static constexpr uint64_t kAll = uint64_t(VKAITYPE_FACEPROCESSOR | VKAITYPE_HANDGESTURE |
                                            VKAITYPE_HUMAN_PROCESSOR_2D_SELIFE);

  void Start() {
    w.FrameContext() = VkAIFrameContext{};
    w.FrameContext().input_width = image.width;
    w.FrameContext().input_height = image.height;
    // The lookup happens at call time, so a test may fill files after Start. The callback captures
    // this harness, so it must not stay in the wrapper beyond Stop.
    w.FrameContext().read_package_file = [this](const std::string& name, std::vector<uint8_t>& bytes) {
      auto it = files.find(name);
      if (it == files.end()) return false;
      bytes.assign(it->second.begin(), it->second.end());
      return true;
    };
    global = heap.CreateGlobalModule("Vantelisk");
    VKAI_module_init(heap);
  }

  void Stop() {
    VKAITEST_SetProcessDelayUs(0);
    w.SetUseAsyncInference(false);
    // Covers the three models of LoadAll (256, 512 and 8) and also 2, 4 and 128, which a test may
    // load itself.
    for (int t : {256, 8, 512, 2, 4, 128}) w.AIOnDemandReleaseModel(t);
    w.SetMaxFace(1);
    w.OnDeviceLost();
    w.ResetRunningStatus();
    // Also drops the read_package_file callback, which points into this harness.
    w.FrameContext() = VkAIFrameContext{};
    // The value refers into the heap, so it is let go before the heap is finished.
    global = DukValue();
    heap.finish();
  }

  void LoadAll() {
    std::vector<uint8_t> face = Bytes(FaceBundle()), human = Bytes(HumanBundle()), hand = Bytes(HandBundle());
    // A failed ASSERT returns from LoadAll only; the calling test runs on unless it checks for a
    // fatal failure.
    ASSERT_TRUE(w.AIOnDemandCreateModel(256, face));
    ASSERT_TRUE(w.AIOnDemandCreateModel(512, human));
    ASSERT_TRUE(w.AIOnDemandCreateModel(8, hand));
  }

  const PipelineContext* Infer(uint64_t ai_type = kAll) {
    // The frame is a member, so the address given to the wrapper stays valid after Infer returns;
    // the next call overwrites it. Its pixels are borrowed from image.
    frame = PipelineContext{};
    frame.ai_type = ai_type;
    frame.pixel_format = 1;
    frame.width = image.width;
    frame.height = image.height;
    frame.plane0 = image.pixels.data();
    frame.stride0 = image.width * 4;
    // The requested types go into both the frame and the shared frame context, so the two agree
    // for this call.
    w.FrameContext().ai_type = ai_type;
    return w.AIOnDemandInference(&frame);
  }

  DukValue Eval(const std::string& text) { return dukglue_peval<DukValue>(heap, text.c_str()); }
  double Number(const std::string& text) { return Eval(text).as_double(); }
  // The text must be an expression, since it is wrapped in a call, and not undefined or a
  // function, for which JSON.stringify gives no string.
  std::string Json(const std::string& text) { return Eval("JSON.stringify(" + text + ")").as_string(); }

  VkAIWrapper& w = VkAIWrapper::Instance();
  TaggedImage image;
  PipelineContext frame{};
  std::map<std::string, std::vector<uint8_t>> files;
  DukValue::jscontext heap;
  DukValue global;
};

class WrapperTest : public ::testing::Test, public WrapperHarness {
 protected:
  void SetUp() override { Start(); }
  void TearDown() override { Stop(); }
};

}  // namespace kelo::test

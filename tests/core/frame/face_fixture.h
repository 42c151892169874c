// The AI wrapper with stand-in face, hand and human processors fed one frame of chosen faces,
// and the context's frame fields reset around each test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/kelo_context.h"
#include "modules/vkai_wrapper/vkai_types.h"
#include "modules/vkai_wrapper/vkai_wrapper.h"
#include "script/duk_value.h"
#include "tests/core/log_capture.h"
#include "tests/support/vkai_test_support.h"

namespace kelo::test {

// 75 landmarks, face k shifted by k so faces differ.
inline std::vector<float> FaceLandmarks(float shift = 0.f) {
  // Points are stored as x, y pairs, so the result has 150 floats. Only x takes the shift: point 8
  // with shift 2 is (1 + 1 + 2, 0) = (4, 0).
  std::vector<float> p;
  for (int i = 0; i < 75; ++i) {
    p.push_back(1.f + float(i % 7) + shift);
    p.push_back(float(i % 4));
  }
  return p;
}

// The track id, landmarks, first translation value and expression depend on k, so a test can tell
// which face an object came from; rect, score, rotation and pupil_pos are alike for all faces.
inline nlohmann::json StandInFace(int k) {
  std::vector<float> expression(46);
  for (int i = 0; i < 46; ++i) expression[size_t(i)] = 0.01f * float(i + k);
  return {{"rect", {1, 1, 3, 2}},
          {"score", 0.75},
          {"track_id", 7 + k},
          {"landmarks", FaceLandmarks(float(k))},
          {"landmarks_3d", {1.0 + k, 2.0, 3.0, 4.0, 5.0, 6.0}},
          {"pupil_pos", {0.25, 0.75}},
          {"rotation", {0.0, 0.0, 0.0, 1.0}},
          {"translation", {10.0 + k, 20.0, 30.0}},
          {"expression", expression},
          {"tongue", {0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9}},
          {"emotion_types", nlohmann::json::array()},
          {"expression_types", {3, 15}}};
}

// The wrapper is a process-wide instance and g_context a global, so whatever a test changes in
// them would reach the next one. A derived fixture that overrides SetUp or TearDown has to call
// these too.
class FaceTest : public ::testing::Test {
 protected:
  static constexpr uint64_t kAll =
      uint64_t(VKAITYPE_FACEPROCESSOR | VKAITYPE_HANDGESTURE | VKAITYPE_HUMAN_PROCESSOR_2D_SELIFE);

  void SetUp() override {
    ResetContext();
    w.FrameContext() = VkAIFrameContext{};
    w.FrameContext().input_width = image.width;
    w.FrameContext().input_height = image.height;
  }

  void TearDown() override {
    w.SetUseAsyncInference(false);
    // The ids under which Track() creates its face, hand and human models.
    for (int t : {256, 8, 512}) w.AIOnDemandReleaseModel(t);
    w.SetMaxFace(1);
    w.OnDeviceLost();
    w.ResetRunningStatus();
    w.FrameContext() = VkAIFrameContext{};
    ResetContext();
  }

  // Run before and after each test. The script heap is not touched, so the global `f` set by
  // Eval() stays until the next Eval().
  static void ResetContext() {
    KeloContext& c = g_context;
    c.m_buf_mat.Reset();
    c.m_rotation_mode = 0;
    c.m_mirror_flags = 0;
    c.m_item_native_impl = false;
    c.m_tongue_tracking = 0;
    c.m_tongue_model_loaded = 0;
    c.m_tongue_results.clear();
    c.m_tongue_face = 0;
    c.m_ai_planes = {};
    c.m_ai_width = c.m_ai_height = 0;
    c.g_image_w = c.g_image_h = 0;
  }

  // One inferred frame with these faces (and one hand, one human).
  void Track(const nlohmann::json& faces, const nlohmann::json& extra = nlohmann::json::object()) {
    // The same frame goes into all three bundles, which differ only in "kind". A key in `extra`
    // replaces one of the same name, "faces" included.
    nlohmann::json frame = {{"faces", faces}};
    frame.update(extra);
    std::vector<uint8_t> face = Bytes({{"kind", "face"}, {"frames", {frame}}});
    std::vector<uint8_t> hand = Bytes({{"kind", "hand"}, {"frames", {frame}}});
    std::vector<uint8_t> human = Bytes({{"kind", "human"}, {"frames", {frame}}});
    // A failed ASSERT leaves only Track(), not the test that called it, which then goes on without
    // a tracked frame.
    ASSERT_TRUE(w.AIOnDemandCreateModel(256, face));
    ASSERT_TRUE(w.AIOnDemandCreateModel(8, hand));
    ASSERT_TRUE(w.AIOnDemandCreateModel(512, human));
    PipelineContext record{};
    record.ai_type = kAll;
    record.pixel_format = 1;
    record.width = image.width;
    record.height = image.height;
    // The record points into the fixture's image, so the image has to outlive the inference call.
    record.plane0 = image.pixels.data();
    record.stride0 = image.width * 4;
    w.FrameContext().ai_type = kAll;
    ASSERT_NE(w.AIOnDemandInference(&record), nullptr);
  }

  void TrackFaces(int n) {
    nlohmann::json faces = nlohmann::json::array();
    for (int k = 0; k < n; ++k) faces.push_back(StandInFace(k));
    Track(faces);
  }

  // Evaluates text in the context's heap with the value bound to the global `f`.
  static std::string Eval(const DukValue& f, const std::string& text) {
    // The put takes the value off the stack and the pop takes the global object, so the stack ends
    // as it began. `text` has to be an expression, since it is wrapped in String(), which also
    // lets numbers and booleans come back as text.
    duk_context* ctx = g_context.m_jscontext.get();
    duk_push_global_object(ctx);
    f.push();
    duk_put_prop_string(ctx, -2, "f");
    duk_pop(ctx);
    DukValue v = dukglue_peval<DukValue>(ctx, ("String(" + text + ")").c_str());
    return v.as_string();
  }
  // JSON prints -0 as 0, so comparisons made this way do not see the sign of a zero.
  static std::string Json(const DukValue& f, const std::string& expr) { return Eval(f, "JSON.stringify(" + expr + ")"); }

  VkAIWrapper& w = VkAIWrapper::Instance();
  TaggedImage image;
};

}  // namespace kelo::test

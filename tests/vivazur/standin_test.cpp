/*
 * Drives the C calls for faces, humans, hands, segmentation, tensors, timers and pose comparison
 * with scripted JSON bundles, then checks the returned values and the recorded calls. A bundle
 * lists frames; the tag carried by an image picks one, and its stored values come back through the
 * getters. The call trace, the live handle count, the delay, the overlap count and the timers are
 * shared by the whole process, so the tests clear them, compare differences or put settings back.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "tests/support/vkai_test_support.h"

namespace {

using nlohmann::json;
using kelo::test::Bytes;
using kelo::test::Call;
using kelo::test::ReadTrace;
using kelo::test::TaggedImage;

// Ties an image view handle to a scope. It is given a pointer to img's pixels, so tests declare
// the image first: destruction runs in reverse, and the pixels then outlive the handle. Pass it by
// reference, since a copy would delete the same handle twice.
struct View {
  VKAI_ImageView* view = VKAI_NewImageView();
  explicit View(const TaggedImage& img) {
    // Rows are width * 4 bytes apart: four bytes per pixel and no padding.
    VKAI_ImageViewInit(view, 3, img.width, img.height, 0, img.pixels.data(), img.width * 4, nullptr, 0, nullptr, 0);
  }
  ~View() { VKAI_DeleteImageView(view); }
};

// The serialized bytes die on return, so the processor has to take what it needs from them while
// it is being built. The caller deletes the processor.
VKAI_FaceProcessor* NewFace(const json& j) {
  auto b = Bytes(j);
  return VKAI_NewFaceProcessorFromBundleWithConfig(b.data(), int(b.size()), -1, 0);
}

TEST(StandinBundle, MalformedBundlesAreRefused) {
  // Besides broken JSON these cover wrong types and counts: a rect of two numbers, a 2 x 2 mask
  // with one value instead of four, a tag that is text. A bundle of another kind is refused too,
  // and so is triangle index 2 in a mesh whose two vertices are 0 and 1.
  const char* cases[] = {
      "",
      "not json",
      "[1,2]",
      R"({"frames": 3})",
      R"({"frames": [1]})",
      R"({"frames": [{"faces": [{"rect": [1, 2]}]}]})",
      R"({"frames": [{"faces": [{"landmarks": ["x"]}]}]})",
      R"({"frames": [{"faces": [{"hair_mask": {"width": 2, "height": 2, "data": [1]}}]}]})",
      R"({"frames": [{"tag": "seven"}]})",
      R"({"kind": "hand"})",
      R"({"dde": {"vertices": 2, "triangles": [0, 1, 2], "texcoords": [0, 0, 1, 1]}})",
      R"({"frames": [{"faces": [{"mirello": {"width": 1, "height": 1, "channels": 4, "data": [1]}}]}]})",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(VKAI_NewFaceProcessorFromBundleWithConfig(text, int(std::strlen(text)), -1, 0), nullptr);
  }
  EXPECT_EQ(VKAI_NewFaceProcessorFromBundleWithConfig(nullptr, 10, -1, 0), nullptr);
  const char ok[] = "{}";
  // The text itself would be a valid empty bundle, so it is the zero length that is refused.
  EXPECT_EQ(VKAI_NewHandProcessorFromBundle(ok, 0), nullptr);
  // The literal lengths 27 and 16 are the exact sizes of these texts. Change them together with
  // the text, or a cut-off text would be refused for the wrong reason.
  EXPECT_EQ(VKAI_NewTfliteModel(R"({"outputs": [{"size": -1}]})", 27, 1), nullptr);
  EXPECT_EQ(VKAI_NewBackgroundSegmenterFromBundle(R"({"kind": "face"})", 16), nullptr);
}

TEST(StandinBundle, TagSelectsTheFrameAndIsEchoed) {
  // Tag 7 has one face and tag 9 has two. The first number of every rect repeats the tag, so a
  // rect tells which frame it came from.
  json bundle = {{"frames",
                  {{{"tag", 7}, {"faces", {{{"rect", {7, 0, 1, 1}}, {"score", 0.7}}}}},
                   {{"tag", 9}, {"faces", {{{"rect", {9, 0, 1, 1}}}, {{"rect", {9, 1, 1, 1}}}}}}}}};
  VKAI_FaceProcessor* face = NewFace(bundle);
  ASSERT_NE(face, nullptr);
  VKAI_FaceProcessorResult* result = VKAI_NewFaceProcessorResult();
  // Starting with 9 and coming back to it shows that the tag decides: taking frames in turn would
  // begin with tag 7.
  for (uint32_t tag : {9u, 7u, 9u}) {
    TaggedImage img(tag);
    View v(img);
    ASSERT_EQ(VKAI_FaceProcessorProcess2Result(face, v.view, result), 1);
    EXPECT_EQ(VKAITEST_FaceResultTag(result), tag);
    ASSERT_GE(VKAI_FaceProcessorGetNumFromResult(result), 1);
    EXPECT_EQ(VKAI_FaceProcessorGetRectFromResult(result, 0)[0], float(tag));
    EXPECT_EQ(VKAI_FaceProcessorGetNumFromResult(result), tag == 9 ? 2 : 1);
  }
  // An unknown tag falls back to the frames in turn by call count (4th call: frame 1).
  TaggedImage other(1234);
  View v(other);
  // Counted from 0 this is call 3, and 3 modulo 2 frames is 1, the frame whose first rect starts
  // with 9. The result still echoes the tag of the image, not that of the frame.
  VKAI_FaceProcessorProcess2Result(face, v.view, result);
  EXPECT_EQ(VKAITEST_FaceResultTag(result), 1234);
  EXPECT_EQ(VKAI_FaceProcessorGetRectFromResult(result, 0)[0], 9.0f);
  VKAI_DeleteFaceProcessorResult(result);
  VKAI_DeleteFaceProcessor(face);
}

TEST(StandinBundle, ResultFieldsComeFromTheScenario) {
  // The eye and brow scores all differ, so a getter that reads a neighbouring field fails. They
  // are multiples of 1/8, which a float holds exactly.
  json face = {{"rect", {1, 2, 3, 4}}, {"score", 0.25}, {"track_id", 5}, {"left_eye_score", 0.125},
               {"right_eye_score", 0.375}, {"left_brow_score", 0.625}, {"right_brow_score", 0.875},
               {"landmarks", {1, 2, 3, 4}}, {"rotation", {0, 0, 1, 0}}, {"translation", {1, 2, 3}},
               {"expression", {0.5}}, {"armesh", {1, 2, 3}}, {"expression_types", {3, 4}},
               {"hair_mask", {{"width", 2}, {"height", 1}, {"data", {0.0, 1.0}}}}, {"mouth_score", 0.5},
               {"mouth_occlusion_mask", {{"width", 1}, {"height", 1}, {"fill", 0.5}}},
               {"mouth_occlusion_matrix", {1, 0, 0, 0, 1, 0}}};
  json human = {{"rect", {5, 6, 7, 8}}, {"joint2ds", {1, 2}}, {"pof_contacts", {1, 0, 1, 0}},
                {"mask", {{"width", 1}, {"height", 2}, {"fill", 0.5}}}, {"action_type", 4}};
  json hand = {{"rect", {1, 1, 2, 2}}, {"score", 0.9}, {"gesture", 6}, {"track_id", 3}};
  // One frame without a tag feeds all three processors; each takes its own list from it.
  json bundle = {{"frames", {{{"faces", {face}}, {"humans", {human}}, {"hands", {hand}}}}}};
  auto b = Bytes(bundle);
  VKAI_FaceProcessor* fp = VKAI_NewFaceProcessorFromBundleWithConfig(b.data(), int(b.size()), -1, 0);
  VKAI_HumanProcessor* hp = VKAI_NewHumanProcessorFromBundleWithConfig(b.data(), int(b.size()), 0, 0);
  VKAI_HandProcessor* hd = VKAI_NewHandProcessorFromBundle(b.data(), int(b.size()));
  ASSERT_TRUE(fp && hp && hd);
  auto* fr = VKAI_NewFaceProcessorResult();
  auto* hr = VKAI_NewHumanProcessorResult();
  auto* dr = VKAI_NewHandProcessorResult();
  TaggedImage img(0);
  View v(img);
  VKAI_FaceProcessorProcess2Result(fp, v.view, fr);
  VKAI_HumanProcessorProcess2Result(hp, v.view, hr);
  VKAI_HandProcessorProcess2ResultThreadSafe(hd, v.view, dr);

  int n = 0, w = 0, h = 0;
  EXPECT_FLOAT_EQ(VKAI_FaceProcessorGetConfidenceScoreFromResult(fr, 0), 0.25f);
  EXPECT_EQ(VKAI_FaceProcessorGetTrackIdFromResult(fr, 0), 5);
  EXPECT_FLOAT_EQ(VKAI_FaceProcessorGetLeftEyeScoreFromResult(fr, 0), 0.125f);
  EXPECT_FLOAT_EQ(VKAI_FaceProcessorGetRightEyeScoreFromResult(fr, 0), 0.375f);
  EXPECT_FLOAT_EQ(VKAI_FaceProcessorGetLeftBrowScoreFromResult(fr, 0), 0.625f);
  EXPECT_FLOAT_EQ(VKAI_FaceProcessorGetRightBrowScoreFromResult(fr, 0), 0.875f);
  EXPECT_FLOAT_EQ(VKAI_FaceProcessorGetLeftEyeScoreFromResult(fr, 1), 0.0f);  // no second face
  EXPECT_EQ(VKAI_FaceProcessorGetLandmarksFromResult(fr, 0, &n)[3], 4.0f);
  // n counts floats, not points.
  EXPECT_EQ(n, 4);
  EXPECT_EQ(VKAI_FaceProcessorGetRotationFromResult(fr, 0)[2], 1.0f);
  EXPECT_EQ(VKAI_FaceProcessorGetTranslationFromResult(fr, 0)[2], 3.0f);
  EXPECT_EQ(VKAI_FaceProcessorGetFaceExpressionTypesFromResult(fr, 0, &n)[1], 4);
  EXPECT_EQ(VKAI_FaceProcessorGetHairMaskFromResult(fr, 0, &w, &h)[1], 1.0f);
  // Packs both sizes into one number: 2 wide and 1 high give 21, while swapped sizes would give
  // 12.
  EXPECT_EQ(w * 10 + h, 21);
  EXPECT_EQ(VKAI_FaceProcessorGetHeadMaskFromResult(fr, 0, &w, &h), nullptr);
  // w and h still held 2 and 1 from the hair mask, so the failing call must have zeroed them.
  EXPECT_EQ(w + h, 0);
  EXPECT_FLOAT_EQ(VKAI_FaceProcessorGetMouthScoreFromResult(fr, 0), 0.5f);
  const float* matrix = nullptr;
  // The argument after the face index selects the mask: 1 for the mouth, 0 for the face.
  EXPECT_EQ(VKAI_FaceProcessorGetOcclusionMaskFromResult(fr, 0, 1, &w, &h, &matrix)[0], 0.5f);
  ASSERT_NE(matrix, nullptr);
  EXPECT_EQ(matrix[4], 1.0f);
  EXPECT_EQ(VKAI_FaceProcessorGetOcclusionMaskFromResult(fr, 0, 0, &w, &h, &matrix), nullptr);  // no face mask
  // matrix pointed at the mouth matrix until now, so the failing call has to clear it.
  EXPECT_EQ(matrix, nullptr);
  EXPECT_EQ(VKAI_FaceProcessorGetOcclusionMaskFromResult(fr, 1, 1, &w, &h, &matrix), nullptr);  // no such face

  EXPECT_EQ(VKAI_HumanProcessorGetRectFromResult(hr, 0)[3], 8.0f);
  EXPECT_EQ(VKAI_HumanProcessorGetPofContactsFromResult(hr, 0, &n)[2], 1);
  EXPECT_EQ(n, 4);
  EXPECT_EQ(VKAI_HumanProcessorGetHumanMaskFromResult(hr, 0, &w, &h)[1], 0.5f);
  EXPECT_EQ(VKAI_HumanProcessorGetActionTypeFromResult(hr, 0), 4);
  EXPECT_EQ(VKAI_HandProcessorGetGestureTypeFromResult(dr, 0), 6);
  EXPECT_EQ(VKAI_HandProcessorGetTrackIdFromResult(dr, 0), 3);
  EXPECT_FLOAT_EQ(VKAI_HandProcessorGetHandScoreFromResult(dr, 0), 0.9f);

  // Out-of-range indices and null handles give the failure values and touch nothing.
  for (int bad : {-1, 1, 1 << 30}) {
    SCOPED_TRACE(bad);
    // Set again on each pass, so that the 0 below must come from the failing call.
    n = 77;
    EXPECT_EQ(VKAI_FaceProcessorGetRectFromResult(fr, bad), nullptr);
    EXPECT_EQ(VKAI_FaceProcessorGetLandmarksFromResult(fr, bad, &n), nullptr);
    EXPECT_EQ(n, 0);
    // A missing track id reads as -1, unlike a missing score, which reads as 0.
    EXPECT_EQ(VKAI_FaceProcessorGetTrackIdFromResult(fr, bad), -1);
    EXPECT_EQ(VKAI_HumanProcessorGetJoint2dsFromResult(hr, bad, &n), nullptr);
    EXPECT_EQ(VKAI_HandProcessorGetHandRectFromResult(dr, bad), nullptr);
    EXPECT_EQ(VKAI_FaceProcessorGetDelSpotMatrix(fp, bad, &n), nullptr);
  }
  EXPECT_EQ(VKAI_FaceProcessorGetNumFromResult(nullptr), 0);
  EXPECT_EQ(VKAI_HumanProcessorGetNumFromResult(nullptr), 0);
  EXPECT_EQ(VKAI_HandProcessorGetHandScoreFromResult(nullptr, 0), 0.0f);
  EXPECT_EQ(VKAI_FaceProcessorProcess2Result(nullptr, v.view, fr), 0);
  EXPECT_EQ(VKAI_FaceProcessorProcess2Result(fp, nullptr, fr), 0);
  EXPECT_EQ(VKAI_FaceProcessorGetFov(nullptr), 0.0f);
  EXPECT_EQ(VKAI_FaceProcessorGetDdeTriangles(nullptr, &n), nullptr);
  EXPECT_EQ(VKAI_ImageViewInit(nullptr, 3, 1, 1, 0, nullptr, 0, nullptr, 0, nullptr, 0), 0);
  VKAI_DeleteFaceProcessor(nullptr);

  VKAI_DeleteFaceProcessorResult(fr);
  VKAI_DeleteHumanProcessorResult(hr);
  VKAI_DeleteHandProcessorResult(dr);
  VKAI_DeleteFaceProcessor(fp);
  VKAI_DeleteHumanProcessor(hp);
  VKAI_DeleteHandProcessor(hd);
}

TEST(StandinTrace, RecordsNameArgumentsAndThread) {
  VKAI_FaceProcessor* face = NewFace(json::object());
  ASSERT_NE(face, nullptr);
  // The trace names a handle by h and its id, so the expected arguments can be built in advance.
  const std::string id = "h" + std::to_string(VKAITEST_HandleId(face));
  // Calls made so far would otherwise shift the indices checked below.
  VKAITEST_ClearTrace();
  uint64_t worker = 0;
  std::thread t([&] {
    worker = VKAITEST_CurrentThread();
    VKAI_FaceProcessorSetFov(face, 42.5f);
    VKAI_FaceProcessorSetUseFaceCapture(face, 1);
  });
  // Joining before the next call fixes the order of the trace and makes worker readable here
  // without a race.
  t.join();
  VKAI_StackTimeProfileStart("stage");
  auto trace = ReadTrace();
  // Two setters and one profile start. The VKAITEST_CurrentThread call in the worker leaves no
  // entry.
  ASSERT_EQ(trace.size(), 3u);
  EXPECT_EQ(trace[0].name, "VKAI_FaceProcessorSetFov");
  EXPECT_EQ(trace[0].args, id + ",42.5");
  EXPECT_EQ(trace[0].thread, worker);
  EXPECT_EQ(trace[1].args, id + ",1");
  EXPECT_EQ(trace[2].name, "VKAI_StackTimeProfileStart");
  // Text arguments are recorded with their quotes, numbers without.
  EXPECT_EQ(trace[2].args, "\"stage\"");
  EXPECT_EQ(trace[2].thread, VKAITEST_CurrentThread());
  EXPECT_NE(worker, VKAITEST_CurrentThread());
  // Closes the stage opened above, so that it isn't left running for later tests.
  VKAI_StackTimeProfileStop("stage");
  EXPECT_FLOAT_EQ(VKAI_FaceProcessorGetFov(face), 42.5f);
  VKAI_DeleteFaceProcessor(face);
}

TEST(StandinTrace, KeepsTheLatestCallsUpToItsCapacity) {
  const int capacity = VKAITEST_TraceCapacity();
  ASSERT_GT(capacity, 0);
  VKAITEST_ClearTrace();
  // Writes ten calls more than fit: 0 to 9 drop out, and 10 to capacity + 9 remain.
  for (int i = 0; i < capacity + 10; ++i) VKAI_StackTimeProfileStart(std::to_string(i).c_str());
  EXPECT_EQ(VKAITEST_TraceCount(), capacity);
  char name[64], args[64];
  // Index 0 is the oldest entry still kept, capacity - 1 the newest.
  ASSERT_EQ(VKAITEST_TraceGet(0, name, sizeof name, args, sizeof args, nullptr), 1);
  EXPECT_STREQ(args, "\"10\"");  // the ten oldest are gone
  ASSERT_EQ(VKAITEST_TraceGet(capacity - 1, name, sizeof name, args, sizeof args, nullptr), 1);
  EXPECT_EQ(args, "\"" + std::to_string(capacity + 9) + "\"");
  VKAITEST_SetTraceEnabled(0);
  VKAI_StackTimeProfileStart("off");
  EXPECT_EQ(VKAITEST_TraceCount(), capacity);
  // The switch holds for the whole process, so leaving it off would starve later tests that read
  // the trace.
  VKAITEST_SetTraceEnabled(1);
  VKAITEST_ClearTrace();
  EXPECT_EQ(VKAITEST_TraceCount(), 0);
}

TEST(StandinTrace, HandlesAreCountedUntilDeleted) {
  // Other handles may be alive already, so only the difference from this count is checked.
  int before = VKAITEST_LiveHandleCount();
  VKAI_FaceProcessor* face = NewFace(json::object());
  VKAI_ImageView* view = VKAI_NewImageView();
  EXPECT_EQ(VKAITEST_LiveHandleCount(), before + 2);
  EXPECT_TRUE(VKAITEST_IsLive(face));
  VKAI_DeleteFaceProcessor(face);
  VKAI_DeleteImageView(view);
  // The object is gone by now; the pointer serves only as a value to look up.
  EXPECT_FALSE(VKAITEST_IsLive(face));
  EXPECT_EQ(VKAITEST_LiveHandleCount(), before);
}

TEST(StandinProcessing, DelayAndOverlapCounting) {
  VKAI_FaceProcessor* face = NewFace(json::object());
  auto* r1 = VKAI_NewFaceProcessorResult();
  auto* r2 = VKAI_NewFaceProcessorResult();
  TaggedImage img(1);
  View v(img);
  // Holds each call for 50 ms, so that the two threads meet inside the processor. Without the
  // delay one call could end before the other begins, and no overlap would be counted.
  VKAITEST_SetProcessDelayUs(50000);
  int overlaps = VKAITEST_OverlapCount();
  auto start = std::chrono::steady_clock::now();
  // Both threads share the processor, but each writes to its own result.
  std::thread t([&] { VKAI_FaceProcessorProcess2ResultThreadSafe(face, v.view, r1); });
  VKAI_FaceProcessorProcess2ResultThreadSafe(face, v.view, r2);
  t.join();
  // Put back at once, since the delay would slow down every later processing call.
  VKAITEST_SetProcessDelayUs(0);
  // Only a lower bound: it holds whether the calls run side by side or one after the other.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
  // Two calls that meet count as one overlap, not as one for each call.
  EXPECT_EQ(VKAITEST_OverlapCount(), overlaps + 1);
  VKAI_DeleteFaceProcessorResult(r1);
  VKAI_DeleteFaceProcessorResult(r2);
  VKAI_DeleteFaceProcessor(face);
}

TEST(StandinProcessing, SkinMaskSpotRemovalAndMesh) {
  // The spot entry has an input image and a matrix but no output image, which is checked further
  // down.
  json bundle = {
      {"dde", {{"vertices", 3}, {"triangles", {0, 1, 2}}, {"texcoords", {0, 0, 1, 0, 0, 1}}}},
      {"frames",
       {{{"tag", 3},
         {"skin", {{"width", 2}, {"height", 1}, {"data", {0.25, 0.75}}}},
         {"skin_matrix", {2, 0, 0, 2, 1, 1}},
         {"delspot",
          {{{"input", {{"width", 1}, {"height", 1}, {"channels", 3}, {"data", {1, 2, 3}}}},
            {"matrix", {1, 2, 3, 4, 5, 6}}}}}}}}};
  VKAI_FaceProcessor* face = NewFace(bundle);
  ASSERT_NE(face, nullptr);
  TaggedImage img(3);
  View v(img);
  auto* r = VKAI_NewFaceProcessorResult();
  // Fills r, which the spot removal below takes as its input.
  VKAI_FaceProcessorProcess2Result(face, v.view, r);
  int w = 0, h = 0, c = 0, fmt = -1, n = 0;
  float m[6] = {};
  const float* mask = VKAI_FaceProcessorGetSkinSegResult(face, v.view, &w, &h, m);
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(w * 10 + h, 21);
  EXPECT_EQ(mask[1], 0.75f);
  // The mask comes back as a pointer, but the matrix is written into the caller's six floats.
  EXPECT_EQ(m[4], 1.0f);
  EXPECT_EQ(VKAI_FaceProcessorDelSpotProcess(face, r, v.view), 1);
  const uint8_t* in = VKAI_FaceProcessorGetDelSpotInputImage(face, 0, &w, &h, &c, &fmt);
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(c, 3);
  EXPECT_EQ(in[2], 3);
  EXPECT_EQ(VKAI_FaceProcessorGetDelSpotOutputImage(face, 0, &w, &h, &c, &fmt), nullptr);
  EXPECT_EQ(VKAI_FaceProcessorGetDelSpotMatrix(face, 0, &n)[5], 6.0f);
  EXPECT_EQ(VKAI_FaceProcessorGetDdeNumVertices(face), 3);
  EXPECT_EQ(VKAI_FaceProcessorGetDdeTriangles(face, &n)[2], 2);
  // n counts triangles, not indices: three indices make one.
  EXPECT_EQ(n, 1);
  EXPECT_EQ(VKAI_FaceProcessorGetFaceDdeNumVertices(face), 4);  // the default quad
  VKAI_DeleteFaceProcessorResult(r);
  VKAI_DeleteFaceProcessor(face);
}

TEST(StandinModels, TfliteReturnsItsStoredTensors) {
  // An output is either a plain list or a recipe. The second one is five values of 0.5 with
  // element 4 then set to 9, which avoids writing out long tensors.
  std::string text = R"({"kind": "tflite", "outputs": [[1, 2, 3], {"size": 5, "fill": 0.5, "set": [[4, 9]]}]})";
  VKAI_TfliteModel* m = VKAI_NewTfliteModel(text.data(), int(text.size()), 1);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(VKAI_TfliteModelGetOutputData(m, 0), nullptr);  // nothing before the first run
  float input[3] = {7, 8, 9};
  // The size is in bytes: three floats are 12. A size of 5 is no whole number of floats and is
  // refused.
  EXPECT_EQ(VKAI_TfliteModelSetInputData(m, 0, input, sizeof input), 1);
  EXPECT_EQ(VKAI_TfliteModelSetInputData(m, 0, input, 5), 0);
  EXPECT_EQ(VKAI_TfliteModelRun(m), 1);
  EXPECT_EQ(VKAI_TfliteModelGetOutputData(m, 0)[2], 3.0f);
  EXPECT_EQ(VKAI_TfliteModelGetOutputSize(m, 1), 5);
  EXPECT_EQ(VKAI_TfliteModelGetOutputData(m, 1)[0], 0.5f);
  EXPECT_EQ(VKAI_TfliteModelGetOutputData(m, 1)[4], 9.0f);
  EXPECT_EQ(VKAI_TfliteModelGetOutputData(m, 2), nullptr);
  int n = 0;
  // Still the input from the accepted call, so the refused one changed nothing.
  EXPECT_EQ(VKAITEST_TfliteInput(m, 0, &n)[1], 8.0f);
  EXPECT_EQ(n, 3);
  VKAI_DeleteTfliteModel(m);
  EXPECT_EQ(VKAI_TfliteModelRun(nullptr), 0);
}

TEST(StandinModels, SegmenterMaskByTagAndConfig) {
  std::string text = R"({"frames": [{"tag": 5, "segment": {"width": 2, "height": 2, "data": [0, 1, 0.5, 0.25]}}]})";
  VKAI_BackgroundSegmenter* s = VKAI_NewBackgroundSegmenterV1(text.data(), int(text.size()), "{\"a\":1}");
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(VKAITEST_SegmenterConfig(s), "{\"a\":1}");
  // Begins with 5, the tag of the scripted frame. The array holds 2 * 2 pixels of 4 bytes.
  uint8_t frame[16] = {5, 0, 0, 0};
  EXPECT_EQ(VKAI_BackgroundSegmenterInferenceV1(s, frame, 2, 2, 4), 1);
  int w = 0, h = 0;
  const float* mask = VKAI_BackgroundSegmenterGetResultMask(s, &w, &h);
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(mask[3], 0.25f);
  EXPECT_EQ(VKAI_BackgroundSegmenterInferenceV1(s, nullptr, 2, 2, 4), 0);
  VKAI_DeleteBackgroundSegmenter(s);
}

TEST(StandinProfiling, TimerPoolCountsStages) {
  // Stages from earlier tests may still be in the pool and would spoil the count of two.
  VKAI_TimerPoolReleaseMemory();
  for (int i = 0; i < 3; ++i) {
    VKAI_StackTimeProfileStart("outer");
    VKAI_StackTimeProfileStart("inner");
    VKAI_StackTimeProfileStop("inner");
    VKAI_StackTimeProfileStop("outer");
  }
  VKAI_StackTimeProfileStop("never started");
  // Stopping a stage that never started must not create a timer, so only inner and outer are
  // there.
  ASSERT_EQ(VKAI_TimerPoolGetNumTimers(), 2);
  // outer starts first yet inner holds index 0, so the list isn't in order of starting.
  EXPECT_STREQ(VKAI_TimerPoolGetTimerName(0), "inner");
  EXPECT_EQ(VKAI_TimerPoolGetTimerCount(1), 3);
  EXPECT_GE(VKAI_TimerPoolGetTimerMax(1), VKAI_TimerPoolGetTimerMin(1));
  EXPECT_EQ(VKAI_TimerPoolGetTimerName(2), nullptr);
  VKAI_TimerPoolResetAllTimers();
  EXPECT_EQ(VKAI_TimerPoolGetTimerCount(1), 0);
  VKAI_TimerPoolReleaseMemory();
  EXPECT_EQ(VKAI_TimerPoolGetNumTimers(), 0);
}

TEST(StandinMisc, PoseComparisons) {
  // Both hold the points (0, 0) and (1, 1), in opposite order.
  float a[4] = {0, 0, 1, 1}, b[4] = {1, 1, 0, 0};
  EXPECT_FLOAT_EQ(VKAI_HumanActionMatchDistance(a, 4, a, 4), 0.0f);
  EXPECT_FLOAT_EQ(VKAI_HumanActionMatchDistance(a, 4, b, 4), 2.0f);
  // The pair that is 2 apart above is 0 apart here.
  EXPECT_FLOAT_EQ(VKAI_HumanActionMatchLeftRightHandDistance(a, 4, b, 4, true), 0.0f);
  // Failure is -1 because 0 already means a perfect match.
  EXPECT_EQ(VKAI_HumanActionMatchDistance(nullptr, 4, b, 4), -1.0f);
  float mask[4] = {1, 1, 0, 0};  // 2x2, top row set
  // Left, top, right, bottom, with the right and bottom ends exclusive. top covers row 0, where
  // both pixels are set, giving 2 / 2 = 1; bottom covers row 1, where none is.
  float top[4] = {0, 0, 2, 1}, bottom[4] = {0, 1, 2, 2};
  EXPECT_FLOAT_EQ(VKAI_IsSamePersonByHumanMaskAndFaceRect(mask, 2, 2, top), 1.0f);
  EXPECT_FLOAT_EQ(VKAI_IsSamePersonByHumanMaskAndFaceRect(mask, 2, 2, bottom), 0.0f);
  EXPECT_FLOAT_EQ(VKAI_IsSamePersonByHumanMaskAndFaceRect(nullptr, 2, 2, top), 0.0f);
}

}  // namespace

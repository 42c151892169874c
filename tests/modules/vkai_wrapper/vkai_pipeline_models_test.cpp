/*
 * Covers loading and releasing the three processors: return values, log messages, the count of
 * live library handles, and the configuration arguments handed over at creation. A table of kinds
 * lets the same steps run for face, hand and human. Later tests load processors, run a frame and
 * release one of them, to pin down which results stay readable and whether the human gets a reset
 * in the next run. Handle counts are compared with a baseline read beforehand, because the
 * pipeline's own result handles are counted too.
 */
#include "tests/modules/vkai_wrapper/pipeline_fixture.h"

namespace {

using namespace kelo;
using namespace kelo::test;

constexpr int32_t kFace = int32_t(VKAITYPE_FACEPROCESSOR);
constexpr int32_t kHand = int32_t(VKAITYPE_HANDGESTURE);
constexpr int32_t kHuman = int32_t(VKAITYPE_HUMAN_PROCESSOR);

std::string Logged(const std::function<void()>& f) {
  // GoogleTest allows one stdout capture at a time, so calls to Logged must not be nested.
  testing::internal::CaptureStdout();
  f();
  // Without the flush, lines still held by the logger could miss the capture.
  Log::Instance()->Flush();
  return testing::internal::GetCapturedStdout();
}

// What differs between the kinds. The member pointer is called as (pipe.*k.loaded)(), and
// corrupted is the text logged when creation fails.
struct Kind {
  int32_t code;
  const char* bundle_kind;
  const char* create_call;
  const char* delete_call;
  bool (VkAIPipeline::*loaded)();
  const char* corrupted;
};

const Kind kKinds[] = {
    {kFace, "face", "VKAI_NewFaceProcessorFromBundleWithConfig", "VKAI_DeleteFaceProcessor",
     &VkAIPipeline::IsFaceProcessCreate, "Face Processor bundle is corrupted."},
    {kHand, "hand", "VKAI_NewHandProcessorFromBundle", "VKAI_DeleteHandProcessor", &VkAIPipeline::IsHandProcessCreate,
     "Hand Gesture Detection bundle is corrupted."},
    {kHuman, "human", "VKAI_NewHumanProcessorFromBundleWithConfig", "VKAI_DeleteHumanProcessor",
     &VkAIPipeline::IsHumanProcessCreate, "Human Processor bundle is corrupted."},
};

TEST_F(PipelineTest, EachKindIsCreatedReleasedAndCreatedAgain) {
  for (const Kind& k : kKinds) {
    SCOPED_TRACE(k.bundle_kind);
    int live = VKAITEST_LiveHandleCount();
    VKAITEST_ClearTrace();
    EXPECT_TRUE(pipe.CreateModel(k.code, Bytes(TaggedBundle(k.bundle_kind, 2))));
    EXPECT_TRUE((pipe.*k.loaded)());
    EXPECT_EQ(VKAITEST_LiveHandleCount(), live + 1);
    EXPECT_TRUE(pipe.ReleaseModel(k.code));
    EXPECT_FALSE((pipe.*k.loaded)());
    EXPECT_EQ(VKAITEST_LiveHandleCount(), live);
    // Releasing a known kind that is not loaded still returns true, unlike an unknown code. The
    // single delete counted below shows that this call reached no library delete.
    EXPECT_TRUE(pipe.ReleaseModel(k.code));  // not loaded: nothing happens
    EXPECT_TRUE(pipe.CreateModel(k.code, Bytes(TaggedBundle(k.bundle_kind, 2))));
    EXPECT_TRUE((pipe.*k.loaded)());
    EXPECT_EQ(CountCalls(k.create_call), 2);
    EXPECT_EQ(CountCalls(k.delete_call), 1);
    // Comes after the counts, so this delete is not part of the expected 1.
    pipe.ReleaseModel(k.code);
  }
}

// Creating a kind that is loaded releases the old processor instead of losing its handle.
TEST_F(PipelineTest, CreatingALoadedKindAgainDeletesTheOldProcessor) {
  for (const Kind& k : kKinds) {
    SCOPED_TRACE(k.bundle_kind);
    int live = VKAITEST_LiveHandleCount();
    ASSERT_TRUE(pipe.CreateModel(k.code, Bytes(TaggedBundle(k.bundle_kind, 2))));
    VKAITEST_ClearTrace();
    ASSERT_TRUE(pipe.CreateModel(k.code, Bytes(TaggedBundle(k.bundle_kind, 2))));
    EXPECT_EQ(CountCalls(k.delete_call), 1);
    // The baseline was read before the first creation, so two creations in a row add one handle,
    // not two.
    EXPECT_EQ(VKAITEST_LiveHandleCount(), live + 1);
    // A failed creation leaves the kind unloaded, with the old one deleted, not leaked.
    std::string log = Logged([&] { EXPECT_FALSE(pipe.CreateModel(k.code, {'{'})); });
    EXPECT_NE(log.find(k.corrupted), std::string::npos) << log;
    EXPECT_FALSE((pipe.*k.loaded)());
    EXPECT_EQ(VKAITEST_LiveHandleCount(), live);
  }
}

TEST_F(PipelineTest, CreationPassesTheConfigurations) {
  VKAITEST_ClearTrace();
  ASSERT_TRUE(pipe.CreateModel(kFace, Bytes(TaggedBundle("face", 1))));
  ASSERT_TRUE(pipe.CreateModel(kHuman, Bytes(TaggedBundle("human", 1))));
  auto calls = CallsLike({"VKAI_NewFace", "VKAI_NewHuman", "VKAI_HumanProcessorSetSceneState",
                          "VKAI_FaceProcessorResetModules"});
  ASSERT_EQ(calls.size(), 4u);
  // The arguments end with the model configuration and the algorithm configuration. Unset, they
  // are -1 and 0 for the face, and 0 and 0 for the human.
  EXPECT_NE(calls[0].find(",-1,0)"), std::string::npos) << calls[0];
  EXPECT_EQ(calls[1], "VKAI_FaceProcessorResetModules()");
  EXPECT_NE(calls[2].find(",0,0)"), std::string::npos) << calls[2];
  // Creation itself puts the human into scene state 3, before any mask has been configured.
  EXPECT_EQ(calls[3], "VKAI_HumanProcessorSetSceneState(3)");

  // The configurations are stored in the pipeline and read at creation, so the processors are
  // released here and created again below.
  pipe.ReleaseModel(kFace);
  pipe.ReleaseModel(kHuman);
  pipe.FaceProcesssorSetModelConfig(6);
  pipe.FaceProcesssorSetAlgorithmConfig(2);
  pipe.HumanProcesssorSetAlgorithmConfig(4);
  pipe.HumanProcesssorSetModelConfig(1);
  pipe.HumanProcesssorSetMode(5);  // overrides the model configuration
  VKAITEST_ClearTrace();
  ASSERT_TRUE(pipe.CreateModel(kFace, Bytes(TaggedBundle("face", 1))));
  ASSERT_TRUE(pipe.CreateModel(kHuman, Bytes(TaggedBundle("human", 1))));
  calls = CallsLike({"VKAI_NewFace", "VKAI_NewHuman"});
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_NE(calls[0].find(",6,2)"), std::string::npos) << calls[0];
  // Mode 5 has replaced model configuration 1, and 4 is the algorithm configuration.
  EXPECT_NE(calls[1].find(",5,4)"), std::string::npos) << calls[1];
  EXPECT_EQ(pipe.HumanModelConfig(), 5);
}

// The codes fall into two groups, both refused: some silently, the others with a log message.
// Releasing them returns false, whereas a served kind returns true even when it is not loaded.
TEST_F(PipelineTest, CodesThePipelineDoesNotServe) {
  const struct {
    int32_t code;
    bool message;
  } cases[] = {{2048, false}, {4096, false}, {65536, false}, {131072, false}, {2, true}, {1024, true}, {-1, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    std::string log = Logged([&] { EXPECT_FALSE(pipe.CreateModel(c.code, Bytes(TaggedBundle("face", 1)))); });
    EXPECT_EQ(log.find("CreateModel undefined aitype") != std::string::npos, c.message) << log;
    EXPECT_FALSE(pipe.ReleaseModel(c.code));
  }
  // An empty package reaches the library with size 0, which refuses it.
  VKAITEST_ClearTrace();
  EXPECT_FALSE(pipe.CreateModel(kFace, {}));
  auto calls = CallsLike({"VKAI_NewFace"});
  ASSERT_EQ(calls.size(), 1u);
  // Size 0, followed by the unset model configuration -1 and algorithm configuration 0.
  EXPECT_NE(calls[0].find(",0,-1,0)"), std::string::npos) << calls[0];
}

TEST_F(PipelineTest, ReleasingTheFaceResetsTheHumanAtTheNextRun) {
  LoadAll();
  ASSERT_TRUE(Run(0, kFaceHandHuman));
  int live = VKAITEST_LiveHandleCount();
  EXPECT_TRUE(pipe.ReleaseModel(kFace));
  EXPECT_EQ(VKAITEST_LiveHandleCount(), live - 1);
  EXPECT_EQ(pipe.GetFaceProcessResult(), nullptr);
  EXPECT_EQ(pipe.GetHumanProcessResult(), nullptr);  // done is cleared
  VKAITEST_ClearTrace();
  ASSERT_TRUE(Run(1, kFaceHandHuman));
  auto calls = CallsLike({"VKAI_HumanProcessorReset", "VKAI_FaceProcessor"});
  ASSERT_GE(calls.size(), 1u);
  EXPECT_EQ(calls[0], "VKAI_HumanProcessorReset()");  // the queued reset, before reconfiguring
  // The mask still has the face bit, but with the processor gone the run must make no face call.
  for (const auto& c : calls) EXPECT_EQ(c.find("VKAI_FaceProcessor"), std::string::npos) << c;
  EXPECT_EQ(HumanTag(), 1);
}

TEST_F(PipelineTest, ReleasingAnUnloadedFaceLeavesTheHumanAlone) {
  ASSERT_TRUE(pipe.CreateModel(kHuman, Bytes(TaggedBundle("human", 4))));
  ASSERT_TRUE(Run(0, kFaceHandHuman));
  VKAITEST_ClearTrace();
  EXPECT_TRUE(pipe.ReleaseModel(kFace));
  EXPECT_TRUE(pipe.IsHumanProcessCreate());
  // Here the human's result stays visible: only the release of a loaded face hides it and queues a
  // reset.
  EXPECT_EQ(HumanTag(), 0);
  ASSERT_TRUE(Run(1, kFaceHandHuman));
  EXPECT_EQ(CountCalls("VKAI_HumanProcessorReset"), 0);  // same mask, no reset queued
}

TEST_F(PipelineTest, ReleasingTheHandKeepsItsResultsReadable) {
  LoadAll();
  ASSERT_TRUE(Run(0, kFaceHandHuman));
  EXPECT_TRUE(pipe.ReleaseModel(kHand));
  // Tag 0 is still read after the processor is deleted, because the result handles belong to the
  // pipeline and not to the processor.
  EXPECT_EQ(HandTag(), 0);
  EXPECT_EQ(FaceTag(), 0);
}

}  // namespace

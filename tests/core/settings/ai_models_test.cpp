// AI model packages through the C API: envelopes and signatures, the results -1, 0 and 1 by AI
// type, pre-processing without the signature check, release and the loaded query.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/core/log_capture.h"
#include "tests/core/settings/settings_support.h"

namespace kelo::test {
namespace {

// The payload is a one-field JSON text inside a signed envelope. Its kind has to suit the AI type
// it is loaded as.
Blob Model(const char* kind) { return Sealed(ToBlob(nlohmann::json{{"kind", kind}}.dump())); }

int Load(const Blob& package, int type) { return vkLoadAIModelFromPackage(package.data(), int(package.size()), type); }

// The loaded models live behind the C API and not in the fixture, so they are reset both before
// and after each test. The keys are set once, before the first envelope is opened.
class AIModelsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { Keys::Set(); }
  void SetUp() override {
    ResetTrackingState();
    // Cleared after the reset, so library calls made by the reset itself cannot show up in a
    // test's call counts.
    VKAITEST_ClearTrace();
  }
  void TearDown() override { ResetTrackingState(); }
};

// The type number decides which model is loaded, not the kind: 2, 4 and 128 all take the same
// segmenter payload. Each round ends with a release, so the next one starts with nothing loaded.
TEST_F(AIModelsTest, EachProcessorAndSegmenterLoadsReleasesAndAnswers) {
  struct Case {
    int type;
    const char* kind;
  } cases[] = {{256, "face"}, {8, "hand"}, {512, "human"}, {2, "segmenter"}, {4, "segmenter"}, {128, "segmenter"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(vkIsAIModelLoaded(c.type), 0);
    EXPECT_EQ(Load(Model(c.kind), c.type), 1);
    EXPECT_EQ(vkIsAIModelLoaded(c.type), 1);
    // The marked envelope form (chunked digest) loads as well, replacing the first object.
    EXPECT_EQ(Load(Sealed(ToBlob(nlohmann::json{{"kind", c.kind}}.dump()), true), c.type), 1);
    EXPECT_EQ(vkReleaseAIModel(c.type), 1);
    EXPECT_EQ(vkIsAIModelLoaded(c.type), 0);
  }
  // The AI library received the model without the envelope's signature trailer.
  const auto faces = CallsLike({"VKAI_NewFaceProcessorFromBundleWithConfig"});
  ASSERT_FALSE(faces.empty());
  // The trace records the size handed to the library. For {"kind":"face"} that is 15, so the call
  // must contain "p,15,"; the commas keep 15 from matching inside a longer number such as 150.
  const size_t json_size = nlohmann::json{{"kind", "face"}}.dump().size();
  EXPECT_NE(faces[0].find("p," + std::to_string(json_size) + ","), std::string::npos) << faces[0];
}

// Null data and sizes below 4 give -1 before the envelope is looked at. From 4 bytes on, every
// refusal is 0, whether the envelope, the signature or the model creation failed, and only the log
// tells them apart. The cases from "human pose" on use a good package, so it is the type that is
// refused.
TEST_F(AIModelsTest, RefusedPackagesGiveTheirResults) {
  const Blob face = Model("face");
  const Blob plain = PlainPackage({{"model.json", "{\"kind\": \"face\"}"}});
  struct Case {
    const char* what;
    const void* data;
    int size;
    int type;
    int result;
    const char* line;  // null: nothing but the debug line
  } cases[] = {
      {"size 0", face.data(), 0, 256, -1, nullptr},
      {"size 3", face.data(), 3, 256, -1, nullptr},
      {"negative size", face.data(), -5, 256, -1, nullptr},
      {"null data", nullptr, 64, 256, -1, nullptr},
      {"4 bytes reach the envelope", face.data(), 4, 256, 0,
       "Decrypt bundle failed, error:-1: package of 4 bytes is too short: not a ZIP archive, and fewer than the 32 "
       "bytes of an envelope\n"},
      {"plain ZIP", plain.data(), int(plain.size()), 256, 0,
       "Decrypt bundle failed, error:-2: package is a plain ZIP archive, not an envelope\n"},
      {"human pose", face.data(), int(face.size()), 64, 0, "AI Create Model failed, error:0\n"},
      {"image beauty", face.data(), int(face.size()), 2048, 0, "AI Create Model failed, error:0\n"},
      {"face attributes", face.data(), int(face.size()), 4096, 0, "AI Create Model failed, error:0\n"},
      {"65536", face.data(), int(face.size()), 65536, 0, "AI Create Model failed, error:0\n"},
      {"131072", face.data(), int(face.size()), 131072, 0, "AI Create Model failed, error:0\n"},
      {"undefined type", face.data(), int(face.size()), 3, 0, "CreateModel undefined aitype"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LogCapture log;
    EXPECT_EQ(vkLoadAIModelFromPackage(c.data, c.size, c.type), c.result);
    // Expected for every case, so the debug line is written even for calls that end in -1.
    EXPECT_TRUE(log.Has("vkLoadAIModelFromPackage type:" + std::to_string(c.type) + " sz:" + std::to_string(c.size)));
    if (c.line) {
      EXPECT_TRUE(log.Has(c.line)) << log.text();
    }
    EXPECT_EQ(vkIsAIModelLoaded(c.type), 0);
  }
  LogCapture log;
  EXPECT_EQ(Load(SealedWithBadSignature(ToBlob("{\"kind\": \"face\"}")), 256), 0);
  EXPECT_TRUE(log.Has("VerifySignature Error: 0: package signature does not verify\n")) << log.text();
  EXPECT_EQ(vkIsAIModelLoaded(256), 0);
}

// A bundle the AI library refuses leaves the type unloaded, also when a model was loaded before.
TEST_F(AIModelsTest, ARefusedBundleUnloadsTheType) {
  // The text logged differs by type, which shows that the three segmenter types are handled
  // separately although they accept the same payload.
  const struct {
    int type;
    const char* corrupted;
  } cases[] = {{256, "Face Processor bundle is corrupted."},
               {2, "Background segmentation bundle is corrupted."},
               {4, "Hair segmentation bundle is corrupted."},
               {128, "Background segmentation green bundle is corrupted."}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    // A good model goes in first, so the 0 from the loaded query below means that it was dropped,
    // not that it was never there.
    ASSERT_EQ(Load(Model(c.type == 256 ? "face" : "segmenter"), c.type), 1);
    LogCapture log;
    // The envelope and its signature are good here and only the content is not, so the refusal
    // comes after the package has been opened.
    EXPECT_EQ(Load(Sealed(ToBlob("not a bundle")), c.type), 0);
    EXPECT_TRUE(log.Has(c.corrupted)) << log.text();
    EXPECT_TRUE(log.Has("AI Create Model failed, error:0\n"));
    EXPECT_EQ(vkIsAIModelLoaded(c.type), 0);
  }
}

// The answer tells whether the type is known, not whether anything was released: 256 gives 1 with
// nothing loaded, while 3 and 0 give 0.
TEST_F(AIModelsTest, ReleaseAnswersByType) {
  struct Case {
    int type, result;
  } cases[] = {{3, 0}, {0, 0}, {64, 1}, {2048, 1}, {4096, 1}, {1024, 1}, {65536, 1}, {131072, 1}, {256, 1}, {8, 1}};
  for (const Case& c : cases) EXPECT_EQ(vkReleaseAIModel(c.type), c.result) << c.type;
  // 65536 and 131072 release the face and the human processor.
  ASSERT_EQ(Load(Model("face"), 256), 1);
  ASSERT_EQ(Load(Model("human"), 512), 1);
  EXPECT_EQ(vkReleaseAIModel(65536), 1);
  EXPECT_EQ(vkReleaseAIModel(131072), 1);
  EXPECT_EQ(vkIsAIModelLoaded(256), 0);
  EXPECT_EQ(vkIsAIModelLoaded(512), 0);
}

// A damaged signature that makes a load fail is accepted here, but the envelope must still open: a
// plain ZIP gives 0. The two configuration values arrive as the last arguments of the library
// call, after the size of the payload without its envelope.
TEST_F(AIModelsTest, PreprocessOpensTheEnvelopeWithoutTheSignature) {
  const Blob human = ToBlob(nlohmann::json{{"kind", "human"}}.dump());
  vkSetHumanModelConfig(5);
  vkSetHumanAlgorithmConfig(6);
  const Blob damaged = SealedWithBadSignature(human);
  EXPECT_EQ(vkPreprocessAIModelFromPackage(damaged.data(), int(damaged.size()), 512), 1);
  EXPECT_EQ(CallsLike({"VKAI_PreprocessHumanProcessorBundleWithConfig"}),
            std::vector<std::string>{"VKAI_PreprocessHumanProcessorBundleWithConfig(p," +
                                     std::to_string(human.size()) + ",5,6)"});
  // Other types pass without reaching the AI library.
  const Blob sealed = Sealed(human);
  // Type 256 answers 1 although nothing is done, so a result of 1 does not prove that
  // pre-processing ran; the call count staying at 1 shows this.
  EXPECT_EQ(vkPreprocessAIModelFromPackage(sealed.data(), int(sealed.size()), 256), 1);
  EXPECT_EQ(CountCalls("VKAI_PreprocessHumanProcessorBundleWithConfig"), 1);
  // Pre-processing does not load the model; a separate load is still needed.
  EXPECT_EQ(vkIsAIModelLoaded(512), 0);

  const Blob plain = PlainPackage({{"a", "b"}});
  LogCapture log;
  EXPECT_EQ(vkPreprocessAIModelFromPackage(plain.data(), int(plain.size()), 512), 0);
  // Null data gives 0 here, where the load function gives -1.
  EXPECT_EQ(vkPreprocessAIModelFromPackage(nullptr, 0, 512), 0);
  EXPECT_TRUE(log.Has("Decrypt bundle failed, error:-2: package is a plain ZIP archive, not an envelope\n"));
  EXPECT_TRUE(log.Has("Decrypt bundle failed, error:-1: package data is null\n"));
  // The configuration stays set between calls, so it is put back to 0 to keep 5 and 6 out of later
  // tests.
  vkSetHumanModelConfig(0);
  vkSetHumanAlgorithmConfig(0);
}

// The call leaves the loaded state alone: 256 stays loaded, 512 does not become loaded, and the
// undefined type 3 is tolerated.
TEST_F(AIModelsTest, ChangeModelChangesNoResult) {
  ASSERT_EQ(Load(Model("face"), 256), 1);
  LogCapture log;
  for (int type : {256, 512, 3}) vkProcessorChangeModel(type);
  EXPECT_TRUE(log.Has("vkProcessorChangeModel call begin"));
  EXPECT_TRUE(log.Has("vkProcessorChangeModel type:512"));
  EXPECT_TRUE(log.Has("vkProcessorChangeModel call end"));
  EXPECT_EQ(vkIsAIModelLoaded(256), 1);
  EXPECT_EQ(vkIsAIModelLoaded(512), 0);
}

}  // namespace
}  // namespace kelo::test

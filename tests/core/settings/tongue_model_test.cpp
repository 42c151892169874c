// vkLoadTongueModel once per process from a signed package with a wrapped "tongue.vkmodel", a
// failed load that can be retried, and the tongue scores a tracking call then stores.
#include <gtest/gtest.h>

#include <vector>

#include "core/api/frame_formats.h"
#include "tests/core/log_capture.h"
#include "tests/core/settings/settings_support.h"

namespace kelo::test {
namespace {

// The tongue network of the stand-in: output 1 holds the ten scores, 1 below 3, 4 below 6, 7 below 9.
std::string TongueNetwork() {
  const std::vector<float> scores = {0.0f, 0.1f, 0.2f, 0.9f, 0.15f, 0.3f, 0.8f, 0.05f, 0.4f, 0.7f};
  return nlohmann::json{{"kind", "tflite"}, {"outputs", {{0.0f}, scores}}}.dump();
}

Blob TonguePackage(const Blob& entry, const char* name = "tongue.vkmodel") {
  return Sealed(PlainPackage({{name, std::string(entry.begin(), entry.end())}}));
}

int Load(const Blob& package) { return vkLoadTongueModel(package.data(), int(package.size())); }

class TongueModelTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { Keys::Set(); }
  void SetUp() override { ResetTrackingState(); }
  void TearDown() override { ResetTrackingState(); }
};

// One test: the model, once loaded, stays for the process.
TEST_F(TongueModelTest, FailedLoadsLeaveTheLoadOpenAndASecondLoadIsRefused) {
  const Blob good = WrappedModel(TongueNetwork());
  Blob signature_broken = SealedWithBadSignature(PlainPackage({{"tongue.vkmodel", std::string(good.begin(), good.end())}}));
  struct Case {
    const char* what;
    Blob package;
    const char* line;
  } failures[] = {
      {"plain ZIP", PlainPackage({{"tongue.vkmodel", std::string(good.begin(), good.end())}}), "Decrypt and Verify error!"},
      {"short", Blob(20, 0xF3), "Decrypt and Verify error!"},
      {"signature does not verify", signature_broken, "Decrypt and Verify error!"},
      {"no model entry", TonguePackage(good, "other.vkmodel"), "There is no NNModel"},
      {"empty model entry", TonguePackage(Blob()), "There is no NNModel"},
      {"entry not wrapped", TonguePackage(ToBlob(TongueNetwork())), "expression load model error!!!"},
      {"model the AI library refuses", TonguePackage(WrappedModel("{")), "TongueModelInit----- false"},
  };
  for (const Case& c : failures) {
    SCOPED_TRACE(c.what);
    LogCapture log;
    EXPECT_EQ(Load(c.package), 0);
    EXPECT_TRUE(log.Has(c.line)) << log.text();
    EXPECT_EQ(g_context.m_tongue_model_loaded, 0);
  }
  EXPECT_EQ(vkLoadTongueModel(nullptr, 100), 0);

  LogCapture log;
  EXPECT_EQ(Load(TonguePackage(good)), 1);
  EXPECT_TRUE(log.Has("TongueModelInit----- true"));
  EXPECT_EQ(g_context.m_tongue_model_loaded, 1);
  EXPECT_EQ(Load(TonguePackage(good)), 0);
  EXPECT_TRUE(log.Has("tongue module loaded(1)"));
}

// Runs after the load above in the same process. The mirror pairs are exchanged only while the
// buffer orientation is on without its x flip.
TEST_F(TongueModelTest, TrackingWithTongueStoresTheModelScores) {
  if (!g_context.m_tongue_model_loaded) {
    ASSERT_EQ(Load(TonguePackage(WrappedModel(TongueNetwork()))), 1);
  }
  std::vector<uint8_t> bundle = FaceBundleBytes(2);
  ASSERT_TRUE(VkAIWrapper::Instance().AIOnDemandCreateModel(256, bundle));
  std::vector<uint8_t> image(64 * 64 * 4, 90);
  auto track = [&] { return vkTrackFaceWithTongue(FRAME_FORMAT_RGBA_BUFFER, image.data(), 64, 64); };
  const std::vector<float>& t = g_context.m_tongue_results;

  // The switch off: no run, the table only sized.
  EXPECT_EQ(track(), 2);
  EXPECT_EQ(t, std::vector<float>(20, 0.f));

  vkSetTongueTracking(1);
  struct Case {
    bool enabled;
    int flip_x;
    bool exchanged;
  } cases[] = {{false, 0, false}, {true, 1, false}, {true, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "buffer matrix " << c.enabled << " flip_x " << c.flip_x);
    g_context.m_buf_mat.enabled = c.enabled;
    g_context.m_buf_mat.flip_x = c.flip_x;
    ASSERT_EQ(track(), 2);
    ASSERT_EQ(t.size(), 20u);
    for (int face = 0; face < 2; ++face) {
      const float* s = t.data() + 10 * face;
      EXPECT_GT(s[3], 0.f);
      EXPECT_EQ(s[1] > s[3], c.exchanged);
      EXPECT_EQ(s[4] > s[6], c.exchanged);
      EXPECT_EQ(s[7] > s[9], c.exchanged);
    }
  }
}

}  // namespace
}  // namespace kelo::test

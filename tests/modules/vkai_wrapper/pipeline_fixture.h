// A pipeline with tagged frames kept in a ring, so a frame stays unchanged while the worker may
// still read it; processors come from tagged bundles.
#pragma once

#include <gtest/gtest.h>

#include <array>

#include "modules/vkai_wrapper/vkai_pipeline.h"
#include "modules/vkai_wrapper/vkai_types.h"
#include "tests/support/vkai_test_support.h"

namespace kelo::test {

// One bit for each of the three processors. The human is given a mode bit because
// VKAITYPE_HUMAN_PROCESSOR alone switches no human mode on and yields no result.
constexpr uint64_t kFaceHandHuman =
    uint64_t(VKAITYPE_FACEPROCESSOR | VKAITYPE_HANDGESTURE | VKAITYPE_HUMAN_PROCESSOR_2D_SELIFE);

class PipelineTest : public ::testing::Test {
 protected:
  // Frame 5 takes the slot of frame 1, which the worker left long ago: an asynchronous run lags by
  // one frame, so four slots leave room to spare.
  static constexpr int kRing = 4;

  void TearDown() override {
    VKAITEST_SetProcessDelayUs(0);
    // Leaving asynchronous mode first lets a run in flight complete before the processors it uses
    // are released.
    pipe.SetUsePipeline(false);
    pipe.ReleaseModel(int32_t(VKAITYPE_FACEPROCESSOR));
    pipe.ReleaseModel(int32_t(VKAITYPE_HANDGESTURE));
    pipe.ReleaseModel(int32_t(VKAITYPE_HUMAN_PROCESSOR));
  }

  void LoadAll(int frames = 256, bool skin = false) {
    // A failed ASSERT returns from LoadAll only, so the calling test goes on without the
    // processors.
    ASSERT_TRUE(pipe.CreateModel(int32_t(VKAITYPE_FACEPROCESSOR), Bytes(TaggedBundle("face", frames, skin))));
    ASSERT_TRUE(pipe.CreateModel(int32_t(VKAITYPE_HANDGESTURE), Bytes(TaggedBundle("hand", frames))));
    ASSERT_TRUE(pipe.CreateModel(int32_t(VKAITYPE_HUMAN_PROCESSOR), Bytes(TaggedBundle("human", frames))));
  }

  PipelineContext* Frame(uint32_t tag, uint64_t ai_type, int pixel_format = 1, int rotation = 0) {
    size_t i = tag % kRing;
    images[i].SetTag(tag);
    PipelineContext& f = frames[i];
    f = PipelineContext{};
    f.ai_type = ai_type;
    f.pixel_format = pixel_format;
    f.rotation_mode = rotation;
    f.width = images[i].width;
    f.height = images[i].height;
    f.plane0 = images[i].pixels.data();
    // Four bytes per pixel and no padding: a width of 8 gives a stride of 32.
    f.stride0 = images[i].width * 4;
    return &f;
  }

  bool Run(uint32_t tag, uint64_t ai_type, VkAIProcessParam* out = nullptr) {
    VkAIProcessParam in{Frame(tag, ai_type)};
    VkAIProcessParam local;
    return pipe.Process(in, out ? *out : local);
  }

  int64_t FaceTag() const {
    auto* r = pipe.GetFaceProcessResult();
    // Minus one stands for "no readable result" and cannot be confused with frame tag 0.
    return r ? VKAITEST_FaceResultTag(r) : -1;
  }
  int64_t HandTag() const {
    auto* r = pipe.GetHandProcessResult();
    return r ? VKAITEST_HandResultTag(r) : -1;
  }
  int64_t HumanTag() const {
    auto* r = pipe.GetHumanProcessResult();
    return r ? VKAITEST_HumanResultTag(r) : -1;
  }
  // The tag the stand-in wrote into the face's data (not the result's own tag field).
  float FaceRectTag() const {
    auto* r = pipe.GetFaceProcessResult();
    const float* rect = r ? VKAI_FaceProcessorGetRectFromResult(r, 0) : nullptr;
    return rect ? rect[0] : -1.0f;
  }

  VkAIPipeline pipe;
  std::array<TaggedImage, kRing> images;
  std::array<PipelineContext, kRing> frames{};
};

}  // namespace kelo::test

// Batched filter passes: the quads a call is queued with, one technique per shader text and
// sampler kind, drawing in queue order with the flush's viewport, and the empty or incomplete
// batches that draw nothing.
#include <string>
#include <vector>

#include "beautify_fixture.h"
#include "core/gl/gl_buffer.h"
#include "core/gl/gl_script_technique.h"
#include "modules/beautify/filter_batch.h"

namespace kelo::test {
namespace {

const std::string kCopy = "vec4 shader_main(sampler2D tex, vec2 st){return texture2D(tex, st);}";
const std::string kInvert = "vec4 shader_main(sampler2D tex, vec2 st){vec4 c = texture2D(tex, st);"
                            "return vec4(1.0 - c.rgb, 1.0);}";

// Does nothing but is still a callable: an empty FilterSetup makes GeneralFilterPass refuse the
// call, and an empty FilterPerCall makes the flush fail.
const FilterSetup kNoSetup = [](const std::shared_ptr<GLTechnique>&) {};
const FilterPerCall kNoStep = [](TFilterCall) {};

template <class Base>
class FilterBatch : public BeautifyFixture<Base> {
 protected:
  std::shared_ptr<GLRenderTarget> Target(const std::string& name, int w, int h) {
    return g_context.CheckAndCreateRTT(name, w, h, 0, 0, false, GL_RGBA8);
  }
};
TYPED_TEST_SUITE(FilterBatch, Contexts);

TYPED_TEST(FilterBatch, QueuedQuadsAreNormalisedByTheBatchSize) {
  std::vector<TFilterCall> calls;
  auto target = this->Target("batch_a", 64, 64);
  // The numbers after the target are its rectangle, then the texture and the source rectangle;
  // both rectangles are divided by the 64x64 batch size.
  GeneralFilterPass(calls, 64, 64, target, 0, 0, 64, 64, 5, 0, 0, 64, 64, 0, kNoSetup, kCopy);
  GeneralFilterPass(calls, 64, 64, target, 16, 0, 16, 32, 5, 0, 0, 32, 32, kFilterCallExternal, kNoSetup, kCopy);
  ASSERT_EQ(calls.size(), 2u);
  // Eight position floats in clip space, then eight texture coordinates, corner by corner.
  const std::array<float, 16> whole = {-1, -1, 1, -1, 1, 1, -1, 1, 0, 0, 1, 0, 1, 1, 0, 1};
  // x 16 gives 2 * 16 / 64 - 1 = -0.5 and x 32 gives 0; the 32-pixel source rectangle ends at 32 /
  // 64 = 0.5.
  const std::array<float, 16> part = {-0.5f, -1, 0, -1, 0, 0, -0.5f, 0, 0, 0, 0.5f, 0, 0.5f, 0.5f, 0, 0.5f};
  EXPECT_EQ(calls[0].vertices, whole);
  EXPECT_EQ(calls[1].vertices, part);
  EXPECT_EQ(calls[1].flags, kFilterCallExternal);
  EXPECT_EQ(calls[0].texid, 5u);
  EXPECT_EQ(calls[0].rtt, target);
  EXPECT_NE(calls[0].technique, calls[1].technique) << "the sampler kind makes another programme";
  GeneralFilterPass(calls, 64, 64, target, 0, 0, 8, 8, 5, 0, 0, 8, 8, 0, kNoSetup, kCopy);
  GeneralFilterPass(calls, 64, 64, target, 0, 0, 8, 8, 5, 0, 0, 8, 8, 0, kNoSetup, kInvert);
  EXPECT_EQ(calls[2].technique, calls[0].technique) << "one technique per shader text";
  EXPECT_NE(calls[3].technique, calls[0].technique);
}

TYPED_TEST(FilterBatch, CallsDrawInQueueOrderWithTheFlushViewport) {
  const GLuint input = this->GradientInput(8);
  auto first = this->Target("batch_first", 8, 8);
  auto second = this->Target("batch_second", 16, 16);  // larger than the flush's viewport
  // Blue marks the pixels that no draw has touched, which the check outside the viewport relies
  // on.
  for (GLRenderTarget* t : {first.get(), second.get()}) {
    t->bind();
    ClearColor(0.f, 0.f, 1.f, 1.f);
  }
  // The second call samples what the first one drew: the inverted gradient, inverted back.
  std::vector<TFilterCall> calls;
  int setups = 0;
  std::vector<std::string> order;
  GeneralFilterPass(calls, 8, 8, first, 0, 0, 8, 8, input, 0, 0, 8, 8, 0,
                    [&](const std::shared_ptr<GLTechnique>&) { ++setups; }, kInvert);
  // At this moment the first target holds only the blue clear. The result is right only if the
  // first call is drawn before the second one samples it.
  GeneralFilterPass(calls, 8, 8, second, 0, 0, 8, 8, first->getTex(), 0, 0, 8, 8, 0,
                    [&](const std::shared_ptr<GLTechnique>&) { ++setups; }, kInvert);
  // The set-up step has run once per call while queueing, before any flush.
  EXPECT_EQ(setups, 2);
  // The per-call step runs with the call's target already bound and the viewport set to the
  // flush's 8x8, even for the 16x16 target.
  EXPECT_TRUE(FlushFilterPasses(calls, 8, 8, [&](TFilterCall call) {
    order.push_back(call.rtt->GetName());
    EXPECT_EQ(GLRenderTarget::CurRtt, call.rtt.get());
    EXPECT_EQ(CurrentViewport(), (std::array<int, 4>{0, 0, 8, 8}));
  }));
  EXPECT_EQ(GLErrorNow(), 0u);
  EXPECT_EQ(order, (std::vector<std::string>{"batch_first", "batch_second"}));
  EXPECT_EQ(calls.size(), 2u) << "the batch keeps its calls";
  // All quads share one buffer: the second starts after 16 floats of 4 bytes.
  EXPECT_EQ(calls[1].vbo_offset, 64u);
  EXPECT_TRUE(ColorNear(this->PixelOf(*second, 5, 2), GradientTexel(5, 2, 8), 1));
  EXPECT_EQ(this->PixelOf(*second, 12, 12), (Rgba{0, 0, 255, 255})) << "outside the viewport";
}

TYPED_TEST(FilterBatch, EmptyOrIncompleteBatchesDrawNothing) {
  // Drops the shared buffer so that its name is 0; an upload during the empty flush would make it
  // nonzero.
  GLBuffer::DestorySmallVBO();
  std::vector<TFilterCall> calls;
  // An empty batch counts as success, unlike the flush below that lacks its per-call step.
  EXPECT_TRUE(FlushFilterPasses(calls, 8, 8, kNoStep));
  EXPECT_EQ(GLBuffer::g_small_vbo, 0u) << "nothing uploaded";

  LogTap log;
  auto target = this->Target("batch_b", 4, 4);
  GeneralFilterPass(calls, 4, 4, target, 0, 0, 4, 4, 0, 0, 0, 4, 4, 0, FilterSetup(), kCopy);
  // A batch width of 0 cannot normalise a quad, so the call is not queued.
  GeneralFilterPass(calls, 0, 4, target, 0, 0, 4, 4, 0, 0, 0, 4, 4, 0, kNoSetup, kCopy);
  EXPECT_TRUE(calls.empty());
  EXPECT_NE(log.Text().find("no set-up step"), std::string::npos);
  // Green is what the refused flush must leave in the target, although this time a complete call
  // is queued.
  target->bind();
  ClearColor(0.f, 1.f, 0.f, 1.f);
  GeneralFilterPass(calls, 4, 4, target, 0, 0, 4, 4, 0, 0, 0, 4, 4, 0, kNoSetup, kInvert);
  EXPECT_FALSE(FlushFilterPasses(calls, 4, 4, FilterPerCall()));
  EXPECT_NE(log.Text().find("no per-call step"), std::string::npos);
  EXPECT_EQ(this->PixelOf(*target, 1, 1), (Rgba{0, 255, 0, 255}));
}

}  // namespace
}  // namespace kelo::test

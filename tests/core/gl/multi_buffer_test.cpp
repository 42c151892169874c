/*
 * Stores host frames in a MultiBuffer and checks which memory the stored record points at. With
 * copying on, SetFrameData packs the planes into one of three slots and moves the index on, and
 * GetFrameData returns the record just stored. With copying off, the record refers to the host's
 * own planes and the index stays at 0. The last test goes through the C API and the global
 * context, so it has to put the flags back.
 */
#include "core/gl/multi_buffer.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <numeric>
#include <vector>

#include "core/api/kelo_c_api.h"
#include "core/kelo_context.h"

namespace kelo::test {
namespace {

// A frame over host-owned planes filled with a marker byte.
struct HostFrame {
  // Planes 1 and 2 have half the rows, rounded up, so a height of 3 gives 2 rows. A stride of 0
  // means the plane is absent and its pointer null. The three planes are filled with marker,
  // marker + 1 and marker + 2 so that a mix-up shows. The frame points into this object's own
  // vectors, so the object must outlive its use and should not be copied.
  HostFrame(int width, int height, int stride0, int stride1, int stride2, uint8_t marker)
      : p0(static_cast<size_t>(stride0) * height, marker),
        p1(static_cast<size_t>(stride1) * ((height + 1) / 2), static_cast<uint8_t>(marker + 1)),
        p2(static_cast<size_t>(stride2) * ((height + 1) / 2), static_cast<uint8_t>(marker + 2)) {
    frame.width = width;
    frame.height = height;
    frame.stride0 = stride0;
    frame.stride1 = stride1;
    frame.stride2 = stride2;
    frame.plane0 = stride0 ? p0.data() : nullptr;
    frame.plane1 = stride1 ? p1.data() : nullptr;
    frame.plane2 = stride2 ? p2.data() : nullptr;
  }
  std::vector<uint8_t> p0, p1, p2;
  PipelineContext frame;
};

TEST(MultiBuffer, TwoPlaneFrameIsPackedWithPlaneOneAtOffsetTwelve) {
  MultiBuffer ring;
  ring.SetUseMultiBuffer(true, true);
  HostFrame host(4, 3, 4, 4, 0, 7);
  ASSERT_TRUE(ring.SetFrameData(&host.frame));
  const PipelineContext* stored = ring.GetFrameData();
  // Plane 0 takes 4 * 3 = 12 bytes and plane 1 takes 4 * 2 = 8, packed without a gap, which gives
  // 20 in total and puts plane 1 at offset 12.
  EXPECT_EQ(ring.capacity(0), 20u);
  EXPECT_EQ(stored->plane1, stored->plane0 + 12);
  EXPECT_EQ(stored->plane2, nullptr);
  EXPECT_NE(stored->plane0, host.p0.data());
  EXPECT_EQ(std::memcmp(stored->plane0, host.p0.data(), 12), 0);
  EXPECT_EQ(std::memcmp(stored->plane1, host.p1.data(), 8), 0);
  EXPECT_EQ(stored->width, 4);
}

TEST(MultiBuffer, RingKeepsEachFrameForTwoMoreFrames) {
  MultiBuffer ring;
  ring.SetUseMultiBuffer(true, true);
  HostFrame host(2, 2, 2, 0, 0, 0);
  std::vector<const PipelineContext*> handedOut;
  for (uint8_t frame = 0; frame < 4; ++frame) {
    // Reuses the host's memory for the next frame, as a camera would, so an earlier frame survives
    // only if it was really copied.
    std::fill(host.p0.begin(), host.p0.end(), static_cast<uint8_t>(10 + frame));
    host.frame.ai_type = frame;
    ASSERT_TRUE(ring.SetFrameData(&host.frame));
    handedOut.push_back(ring.GetFrameData());
    EXPECT_EQ(handedOut.back()->ai_type, frame);
    // The index names the slot for the next frame and runs 1, 2, 0, 1 over the four rounds.
    EXPECT_EQ(ring.index(), (frame + 1) % 3);
    if (frame >= 1) {
      // The worker still reads the previous frame's copy: the host has overwritten its own planes.
      const PipelineContext* previous = handedOut[frame - 1];
      EXPECT_EQ(previous->plane0[0], 10 + frame - 1);
      EXPECT_EQ(previous->ai_type, frame - 1u);
    }
  }
  // The fourth frame went back to slot 0.
  EXPECT_EQ(handedOut[3], handedOut[0]);
  // The first record now shows the fourth frame's value, 10 + 3. A record handed out earlier is
  // therefore valid only until its slot comes round again, three frames later.
  EXPECT_EQ(handedOut[0]->plane0[0], 13);
}

TEST(MultiBuffer, OnlyPresentPlanesTakeRoom) {
  MultiBuffer ring;
  ring.SetUseMultiBuffer(true, true);
  HostFrame host(4, 3, 0, 4, 0, 1);
  ASSERT_TRUE(ring.SetFrameData(&host.frame));
  const PipelineContext* stored = ring.GetFrameData();
  EXPECT_EQ(stored->plane0, nullptr);
  ASSERT_NE(stored->plane1, nullptr);
  // The value 2 is marker + 1, so this really is plane 1. An absent plane 0 reserves nothing, and
  // 4 * 2 = 8 bytes are enough.
  EXPECT_EQ(stored->plane1[0], 2);
  EXPECT_EQ(ring.capacity(0), 8u);
}

TEST(MultiBuffer, BuffersGrowAndNeverShrink) {
  MultiBuffer ring;
  ring.SetUseMultiBuffer(true, true);
  HostFrame large(8, 8, 8, 0, 0, 1), small(2, 2, 2, 0, 0, 2);
  // Three large frames fill every slot, so the small one lands in slot 0, which already holds 64
  // bytes. It needs just 4, yet the capacity stays at 64.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(ring.SetFrameData(&large.frame));
  ASSERT_TRUE(ring.SetFrameData(&small.frame));
  EXPECT_EQ(ring.capacity(0), 64u);
  EXPECT_EQ(ring.GetFrameData()->plane0[0], 2);
}

TEST(MultiBuffer, WithoutCopiesTheRecordPointsAtTheCallersPlanes) {
  MultiBuffer ring;
  HostFrame host(4, 3, 4, 4, 4, 1);
  ASSERT_TRUE(ring.SetFrameData(&host.frame));
  ASSERT_TRUE(ring.SetFrameData(&host.frame));
  EXPECT_EQ(ring.index(), 0);
  // Nothing is copied, so the host must keep its planes alive and unchanged for as long as the
  // record is read.
  EXPECT_EQ(ring.GetFrameData()->plane0, host.p0.data());
  EXPECT_EQ(ring.GetFrameData()->plane2, host.p2.data());
  EXPECT_EQ(ring.capacity(0), 0u);
}

TEST(MultiBuffer, SizesThatDoNotFitAreRefusedAndLeaveTheRingAlone) {
  struct Case {
    // Besides negative values, the table holds sizes that overflow an int: 65536 * 32768 is 2^31,
    // one more than INT_MAX, before plane 1 is even added.
    int height, stride0, stride1;
  } cases[] = {{-1, 4, 0}, {4, -4, 0}, {3, 4, -1}, {INT_MAX, INT_MAX, 0}, {65536, 32768, 32768}};
  // The planes point at a single byte, so the sizes must be refused before any copying; a copy
  // would read far beyond it.
  uint8_t byte = 0;
  for (const Case& c : cases) {
    MultiBuffer ring;
    ring.SetUseMultiBuffer(true, true);
    PipelineContext frame;
    frame.height = c.height;
    frame.stride0 = c.stride0;
    frame.stride1 = c.stride1;
    frame.plane0 = &byte;
    frame.plane1 = c.stride1 ? &byte : nullptr;
    EXPECT_FALSE(ring.SetFrameData(&frame)) << c.height << " " << c.stride0;
    // A refusal neither moves the index nor allocates, so the slots keep the frames stored before.
    EXPECT_EQ(ring.index(), 0);
    EXPECT_EQ(ring.capacity(0), 0u);
  }
  MultiBuffer ring;
  EXPECT_FALSE(ring.SetFrameData(nullptr));
}

TEST(MultiBuffer, HostSwitchStoresBothFlags) {
  EXPECT_EQ(vkSetUseMultiBuffer(1, 0), 1);
  EXPECT_TRUE(g_context.m_use_multibuffer);
  EXPECT_TRUE(g_context.m_multi_buffer.enabled());
  EXPECT_FALSE(g_context.m_multi_buffer.copy());
  // The copy flag is stored even while the ring is switched off, so the two settings are
  // independent of each other.
  vkSetUseMultiBuffer(0, 1);
  EXPECT_FALSE(g_context.m_use_multibuffer);
  EXPECT_TRUE(g_context.m_multi_buffer.copy());
  // Both flags live in the global context, so they are switched off again for the tests that
  // follow.
  vkSetUseMultiBuffer(0, 0);
}

}  // namespace
}  // namespace kelo::test

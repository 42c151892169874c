/*
 * Checks sprite playback, sorting, quad building and materials without a GL context, by replacing
 * the draw target with one that records its calls. AddSprite() registers an entity with the
 * transform, state and sprite managers; update() then advances the clips and sorts the records,
 * and DrawAll() passes the drawable sprites to the target, where the tests read them back. Sorting
 * happens in update(), not in DrawAll(), so a change of layer or order shows only after the next
 * update. The last tests use SpriteClip, Material and RasterState on their own, comparing packed
 * raster words with their decoded fields.
 */
#include "core/ecs/sprite_render_manager.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <memory>
#include <vector>

#include "core/ecs/material.h"
#include "core/ecs/sprite_render_manager_impl.h"
#include "core/ecs/state_manager.h"
#include "core/ecs/transform_manager_impl.h"

namespace kelo {
namespace {

using SpI = SpriteRenderManager::Instance;

// Calls pile up over several DrawAll() passes, so a test that looks at a second pass clears the
// list first.
struct RecordingTarget : SpriteDrawTarget {
  struct Call {
    Entity entity;
    uint16_t texture;
    SpriteQuad quad;
    // Kept as an address to tell whether two draws used the same object; it is not owned and is
    // valid only while the material lives.
    Material* material;
  };
  std::vector<Call> calls;
  // open rises in BeginBatch() and falls in EndBatch(), so 0 after a pass means that every batch
  // was closed.
  int batches = 0, open = 0;
  void BeginBatch() override {
    ++batches;
    ++open;
  }
  void EndBatch() override { --open; }
  void DrawSprite(Entity e, uint16_t tex, const SpriteQuad& q, Material& m) override {
    calls.push_back({e, tex, q, &m});
  }
  std::vector<Entity> drawn() const {
    std::vector<Entity> out;
    for (const Call& c : calls) out.push_back(c.entity);
    return out;
  }
};

// Each frame's texture index equals its position, so a recorded texture tells which frame was
// drawn. fps must not be 0, since it divides the duration.
std::shared_ptr<SpriteClip> Clip(int frames, float fps) {
  auto clip = std::make_shared<SpriteClip>();
  for (int f = 0; f < frames; ++f) {
    SpriteFrame frame;
    // 380 by 672 units around the origin, the full reference screen.
    frame.quad = {-190, -336, 190, 336};
    frame.texRect = {0, 0, 1, 1};
    frame.textureIndex = static_cast<uint16_t>(f);
    clip->frames.push_back(frame);
  }
  clip->fps = fps;
  // Milliseconds: 10 frames at 10 fps give 10 x 100 = 1000.
  clip->duration = frames * (1000.0f / fps);
  return clip;
}

class SpriteTest : public ::testing::Test {
 protected:
  SpriteTest() {
    sprites.SetStateManager(states);
    sprites.SetTransManager(transforms);
    sprites.SetDrawTarget(target);
  }

  // The clip may be null, which leaves a record with nothing to show. Tests keep their own pointer
  // to the clip to read its time and frame after an update.
  SpI AddSprite(uint32_t id, std::shared_ptr<SpriteClip> clip = Clip(10, 10)) {
    const Entity e(id);
    transforms->create(e);
    states->create(e);
    states->setActive(states->getInstance(e), ECS_STATE_GAME_OBJECT, true);
    sprites.create(e);
    const SpI i = sprites.getInstance(e);
    sprites.setSprite(i, clip);
    return i;
  }

  std::shared_ptr<StateManager> states = std::make_shared<StateManager>();
  std::shared_ptr<TransformManagerImpl> transforms = std::make_shared<TransformManagerImpl>();
  std::shared_ptr<RecordingTarget> target = std::make_shared<RecordingTarget>();
  SpriteRenderManagerImpl sprites;
};

TEST_F(SpriteTest, TenFpsClipShowsFrameTwoAt250ms) {
  auto clip = Clip(10, 10);
  AddSprite(1, clip);
  // At 100 ms a frame, 250 ms falls in frame 2, which covers 200 to 300 ms.
  sprites.update(250);
  EXPECT_EQ(clip->frameIndex, 2u);
  sprites.update(800);  // 1050 ms wraps to 50 ms
  EXPECT_EQ(clip->frameIndex, 0u);
  sprites.DrawAll(0);
  ASSERT_EQ(target->calls.size(), 1u);
  EXPECT_EQ(target->calls[0].texture, 0);
}

TEST_F(SpriteTest, InactiveAndPausedSpritesHoldTheirTime) {
  auto inactive = Clip(10, 10), paused = Clip(10, 10);
  const SpI a = AddSprite(1, inactive);
  const SpI b = AddSprite(2, paused);
  // Turns off only sprite rendering; the entity and its record stay.
  states->setActive(states->getInstance(Entity(1)), ECS_STATE_SPRITE_RENDER, false);
  sprites.pause(b);
  sprites.update(350);
  EXPECT_EQ(inactive->elapsed, 0.0);
  EXPECT_EQ(paused->elapsed, 0.0);
  sprites.DrawAll(0);
  EXPECT_EQ(target->drawn(), std::vector<Entity>{Entity(2)});  // paused still draws
  sprites.play(b, -1);  // resumes without moving
  EXPECT_TRUE(paused->playing);
  EXPECT_EQ(paused->frameIndex, 0u);
  // Only these 350 ms count, which gives frame 3; had the paused time been added, 700 ms would
  // give frame 7.
  sprites.update(350);
  EXPECT_EQ(paused->frameIndex, 3u);
  (void)a;
}

TEST_F(SpriteTest, PositioningByFrame) {
  auto clip = Clip(10, 10);
  const SpI i = AddSprite(1, clip);
  // Valid frames are 0 to 9. A refused seek returns false and leaves both the frame and the time
  // as they were.
  EXPECT_FALSE(sprites.seekFrame(i, 10));
  EXPECT_FALSE(sprites.seekFrame(i, -1));
  EXPECT_EQ(clip->frameIndex, 0u);
  EXPECT_EQ(clip->elapsed, 0.0);
  sprites.pause(i);
  sprites.play(i, 3);
  EXPECT_EQ(clip->frameIndex, 3u);
  // Playing from a frame sets the time to that frame's start: 3 / 10 fps = 0.3 s, or 300 ms.
  EXPECT_DOUBLE_EQ(clip->elapsed, double(0.3f * 1000.0f));
  EXPECT_TRUE(clip->playing);
  EXPECT_TRUE(sprites.seekFrame(i, 7));
  EXPECT_EQ(clip->frameIndex, 7u);
  sprites.play(i, 12);  // past the end: refused, but playing resumes
  EXPECT_EQ(clip->frameIndex, 7u);
  EXPECT_EQ(sprites.getFrameCount(i), 10u);
  EXPECT_EQ(sprites.getFPS(i), 10.0f);
}

TEST_F(SpriteTest, DrawOrderFollowsLayerThenOrder) {
  const SpI a = AddSprite(1), b = AddSprite(2), c = AddSprite(3);
  // Sprite 1 is alone in layer 3 and draws last. Sprites 2 and 3 share layer 1, where order 2 goes
  // before order 9, giving 3, 2, 1.
  sprites.setSortingLayer(a, 3);
  sprites.setSortingLayer(b, 1);
  sprites.setSortingLayer(c, 1);
  sprites.setOrderInLayer(b, 9);
  sprites.setOrderInLayer(c, 2);
  // Zero milliseconds move no clip; the call is here for its sort. Sorting can move records, so
  // instances taken earlier should be looked up again by entity.
  sprites.update(0);
  sprites.DrawAll(0);
  EXPECT_EQ(target->drawn(), (std::vector<Entity>{Entity(3), Entity(2), Entity(1)}));
  // The map follows the sorted records.
  EXPECT_EQ(sprites.getSortingLayer(sprites.getInstance(Entity(1))), 3);
  // A sprite created after the last update draws last, whatever its keys, until the next one.
  const SpI d = AddSprite(4);
  // Layer 0 would put this sprite first, so finding it last shows that DrawAll() does not sort.
  sprites.setSortingLayer(d, 0);
  target->calls.clear();
  sprites.DrawAll(0);
  EXPECT_EQ(target->drawn().back(), Entity(4));
  sprites.update(0);
  target->calls.clear();
  sprites.DrawAll(0);
  EXPECT_EQ(target->drawn().front(), Entity(4));
}

TEST_F(SpriteTest, DefaultKeysSortBetweenLowAndHighLayers) {
  const SpI high = AddSprite(1), def = AddSprite(2), low = AddSprite(3);
  // Only a default layer of 127 lies strictly between 126 and 128. The sprites are added from high
  // to low, so creation order cannot pass for the right answer.
  sprites.setSortingLayer(high, 128);
  sprites.setSortingLayer(low, 126);
  (void)def;
  sprites.update(0);
  sprites.DrawAll(0);
  EXPECT_EQ(target->drawn(), (std::vector<Entity>{Entity(3), Entity(2), Entity(1)}));
}

TEST_F(SpriteTest, CornersFillClipSpaceOnTheReferenceScreen) {
  const SpI i = AddSprite(1);
  const SpriteQuad q = sprites.GenerateVBO(i, transforms, 0);
  // Four corners of x, y, u, v, counter-clockwise from the lower left. Positions are divided by
  // half the reference screen: 190 / 190 = 1 and 336 / 336 = 1.
  const SpriteQuad expected = {-1, -1, 0, 0, 1, -1, 1, 0, 1, 1, 1, 1, -1, 1, 0, 1};
  for (int k = 0; k < 16; ++k) EXPECT_FLOAT_EQ(q[k], expected[k]) << k;
}

TEST_F(SpriteTest, QuadFollowsWorldScaleAndRotation) {
  auto clip = Clip(1, 10);
  // One corner sits at the origin, where scale has no effect, so q[0] shows the translation alone
  // and q[8], q[9] show both.
  clip->frames[0].quad = {0, 0, 190, 336};
  const SpI i = AddSprite(1, clip);
  // A translation of (0.5, 0) moves by a quarter of the screen width.
  transforms->setTransform(transforms->getInstance(Entity(1)), glm::translate(glm::mat4(1.0f), {0.5f, 0, 0}));
  sprites.setScaleEx(i, 0.5f);
  SpriteQuad q = sprites.GenerateVBO(i, transforms, 0);
  EXPECT_FLOAT_EQ(q[0], 0.5f);
  // The scaled corner adds 190 x 0.5 / 190 = 0.5 to the translation, which itself is not scaled.
  EXPECT_FLOAT_EQ(q[8], 0.5f + 0.5f);
  EXPECT_FLOAT_EQ(q[9], 0.5f);
  // A quarter turn maps x to y and y to -x.
  transforms->setTransform(transforms->getInstance(Entity(1)), glm::mat4(1.0f));
  sprites.setScaleEx(i, 1.0f);
  // The last argument is the rotation, and 1 stands for a quarter turn.
  q = sprites.GenerateVBO(i, transforms, 1);
  EXPECT_NEAR(q[4], 0.0f, 1e-6f);  // corner (190, 0)
  // The turn takes (190, 0) to (0, 190) in pixels, and only then is y divided by 336, giving about
  // 0.565. Turning after the division would give 1 and distort the sprite.
  EXPECT_NEAR(q[5], 190.0f / 336.0f, 1e-6f);
}

TEST_F(SpriteTest, ScreenSize) {
  sprites.setScreenSize(720, 1280);
  // The mean of the two ratios to the 672 by 380 reference: about 1.905 and 1.895, so 1.900.
  EXPECT_FLOAT_EQ(sprites.screenScale(), (1280.0f / 672 + 720.0f / 380) / 2);
  const float scale = sprites.screenScale();
  sprites.setScreenSize(1280, 720);
  // Swapping the sides changes nothing: the longer one is measured against 672 in either
  // orientation.
  EXPECT_FLOAT_EQ(sprites.screenScale(), scale);
  sprites.setScreenSize(0, 1280);
  // One side that is zero or negative rejects the whole call, even if the other is valid, and the
  // old scale stays.
  sprites.setScreenSize(640, -1);
  EXPECT_FLOAT_EQ(sprites.screenScale(), scale);
}

TEST_F(SpriteTest, InstanceZeroAndMissingManagers) {
  // A default-made instance stands for no record. Getters answer with neutral values, and the
  // calls that change something are ignored, as the scale still being 1 shows below.
  EXPECT_EQ(sprites.getScaleEx(SpI()), 1.0f);
  EXPECT_EQ(sprites.getSortingLayer(SpI()), 0);
  EXPECT_EQ(sprites.getFrameCount(SpI()), 0u);
  EXPECT_FALSE(sprites.seekFrame(SpI(), 0));
  sprites.play(SpI(), 1);
  sprites.setScaleEx(SpI(), 3);
  EXPECT_EQ(sprites.getScaleEx(SpI()), 1.0f);

  auto clip = Clip(10, 10);
  AddSprite(1, clip);
  AddSprite(2, nullptr);                          // never given a clip
  AddSprite(3, std::make_shared<SpriteClip>());  // a clip without frames
  sprites.update(100);
  sprites.DrawAll(0);
  // Sprites without a clip or without frames are skipped without stopping the pass for the others.
  EXPECT_EQ(target->drawn(), std::vector<Entity>{Entity(1)});
  EXPECT_EQ(target->open, 0);

  target->calls.clear();
  // Dropping the fixture's pointer is enough, so the sprite manager does not keep the state
  // manager alive by itself.
  states.reset();  // the state manager is gone: nothing updates or draws
  sprites.update(300);
  sprites.DrawAll(0);
  // Still the frame from 100 ms; another 300 ms would have moved the clip to frame 4.
  EXPECT_EQ(clip->frameIndex, 1u);
  EXPECT_TRUE(target->calls.empty());
}

TEST_F(SpriteTest, EveryRecordMakesItsMaterialOnceAndKeepsItWhenMoved) {
  AddSprite(1);
  AddSprite(2);
  // No update() is needed first: a record gets its material when it is first drawn.
  sprites.DrawAll(0);
  ASSERT_EQ(target->calls.size(), 2u);
  Material* second = target->calls[1].material;
  EXPECT_NE(target->calls[0].material, second);
  EXPECT_EQ(second->rasterState(), 0x10771102u);
  // The materials are separate objects, but equal keys let them share one technique.
  EXPECT_EQ(target->calls[0].material->techniqueKey(), second->techniqueKey());
  // Removing the first record may move the second one, whose material must remain the same object
  // at the same address.
  sprites.destroy(Entity(1));
  target->calls.clear();
  sprites.DrawAll(0);
  ASSERT_EQ(target->calls.size(), 1u);
  EXPECT_EQ(target->calls[0].material, second);
}

TEST_F(SpriteTest, SetMaterialLeavesTheFirstDrawsMaterial) {
  const SpI i = AddSprite(1);
  Material other("void main(){}", "void main(){}", BlendingMode::Additive);
  // Neither this call nor the later one changes what is drawn: the first draw makes the record's
  // own premultiplied material, and later draws keep using it.
  sprites.setMaterial(i, &other);  // before the first draw
  sprites.DrawAll(0);
  ASSERT_EQ(target->calls.size(), 1u);
  Material* first = target->calls[0].material;
  EXPECT_NE(first, &other);
  EXPECT_EQ(first->rasterState(), 0x10771102u);
  sprites.setMaterial(i, &other);
  target->calls.clear();
  sprites.DrawAll(0);
  ASSERT_EQ(target->calls.size(), 1u);
  EXPECT_EQ(target->calls[0].material, first);
}

TEST(SpriteClip, WrapsAndClampsTheFrameIndex) {
  SpriteClip clip = *Clip(4, 8);  // 500 ms
  // 499.9 / 125 ms is just under 4, so the last frame, 3, is chosen.
  EXPECT_EQ(clip.getFrame(499.9f)->textureIndex, 3);
  EXPECT_EQ(clip.getFrame(0.2f)->textureIndex, 0);
  // With no duration there is nothing to wrap the time by, and the clip shows its first frame.
  clip.duration = 0;  // a clip made with fps 0
  EXPECT_EQ(clip.getFrame(10)->textureIndex, 0);
  SpriteClip empty;
  // A clip without frames gives null, so callers must check before using the result.
  EXPECT_EQ(empty.getFrame(10), nullptr);
}

// Bits 8-24 of the raster word per blending mode, and what they mean.
struct ModeCase {
  BlendingMode mode;
  uint32_t word;
  bool blending, depthWrite;
  // Four bits each, from bit 8 up: source colour, source alpha, destination colour, destination
  // alpha; bit 24 is depth write. For example, 0x11100102 reads 1, 0, 0, 1 with depth write on.
  uint32_t srcColor, dstColor, srcAlpha, dstAlpha;
};
class MaterialModes : public ::testing::TestWithParam<ModeCase> {};

TEST_P(MaterialModes, SetTheirBitsOverTheDefault) {
  const ModeCase c = GetParam();
  Material m("v", "f", c.mode);
  EXPECT_EQ(m.rasterState(), c.word);
  const RasterState s = RasterState::Decode(m.rasterState());
  // Opaque and KeepAlpha differ only in their factor bits, yet only the second one blends, so
  // blending follows from the factors and has no bit that tells these two apart.
  EXPECT_EQ(s.blending, c.blending);
  EXPECT_EQ(s.depthWrite, c.depthWrite);
  EXPECT_EQ(s.srcColor, c.srcColor);
  EXPECT_EQ(s.dstColor, c.dstColor);
  EXPECT_EQ(s.srcAlpha, c.srcAlpha);
  EXPECT_EQ(s.dstAlpha, c.dstAlpha);
  // From here on the fields are the same for every mode, as a mode changes only the factors and
  // depth write.
  EXPECT_EQ(s.cullFace, 2u);  // back faces
  EXPECT_FALSE(s.frontFaceClockwise);
  EXPECT_TRUE(s.depthTest);
  EXPECT_EQ(s.depthFunc, 0u);  // less or equal
  EXPECT_TRUE(s.colorWrite);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MaterialModes,
    ::testing::Values(ModeCase{BlendingMode::Opaque, 0x11001102, false, true, 1, 0, 1, 0},
                      ModeCase{BlendingMode::Premultiplied, 0x10771102, true, false, 1, 7, 1, 7},
                      ModeCase{BlendingMode::Additive, 0x10111102, true, false, 1, 1, 1, 1},
                      ModeCase{BlendingMode::KeepAlpha, 0x11100102, true, true, 1, 0, 0, 1},
                      ModeCase{BlendingMode::Transparent, 0x10771102, true, false, 1, 7, 1, 7},
                      ModeCase{BlendingMode::Multiply, 0x10220002, true, false, 0, 2, 0, 2},
                      ModeCase{BlendingMode::Screen, 0x10331102, true, false, 1, 3, 1, 3}));

TEST(Material, DefaultWordAndUnknownModes) {
  // 7 matches no mode, so the constructor leaves the default word unchanged.
  Material m("v", "f", BlendingMode(7));
  EXPECT_EQ(m.rasterState(), Material::kDefaultRasterState);
  const RasterState s = RasterState::Decode(m.rasterState());
  EXPECT_FALSE(s.blending);
  EXPECT_FALSE(s.depthWrite);
  // The 0x1100 part gives the opaque factors; the other bits move the remaining fields away from
  // what the blending modes use.
  const RasterState off = RasterState::Decode(0x4C00000C | 0x1100 | 0x3);
  EXPECT_FALSE(off.depthTest);
  EXPECT_TRUE(off.frontFaceClockwise);
  EXPECT_EQ(off.cullFace, 3u);
  EXPECT_EQ(off.colorEquation, 3u);  // min
  EXPECT_EQ(RasterState::Decode(0x0000F000).srcAlpha, 0u);  // codes 11-15 read as zero
  // The blending mode is not part of the key, so materials that differ only in blending share a
  // program; a different shader text gives a different key.
  EXPECT_EQ(Material("a", "b", BlendingMode::Opaque).techniqueKey(),
            Material("a", "b", BlendingMode::Additive).techniqueKey());
  EXPECT_NE(Material("a", "b", BlendingMode::Opaque).techniqueKey(),
            Material("a", "c", BlendingMode::Opaque).techniqueKey());
  EXPECT_EQ(m.techniqueKey().back(), '*');
}

}  // namespace
}  // namespace kelo

// Sprites drawn through the context's own wiring: its technique map and the big-texture list
// of the item that owns the entity.
#include <gtest/gtest.h>

#include <memory>

#include "core/ecs/sprite_render_manager.h"
#include "core/ecs/state_manager.h"
#include "core/ecs/transform_manager_impl.h"
#include "core/gl/gl_texture.h"
#include "core/kelo_context.h"
#include "core/raw_item.h"
#include "support/gl_test.h"
#include "tests/core/gl/technique_support.h"

namespace kelo::test {
namespace {

// The frame is a 16 by 16 square, so the centre pixel read by Frame() is (8, 8), well inside a
// full-frame sprite.
constexpr int kSize = 16;

// Uses the managers that g_context already holds instead of making its own, so whatever a test
// adds there outlives the test unless TearDown() takes it out again.
class ContextSprites : public GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    LoadGL();
    // The error field belongs to the shared context, so a value left by an earlier test would fail
    // the check for 0.
    g_context.m_gl_error = 0;
    fb = std::make_unique<TestFramebuffer>(kSize, kSize);
    fb->Bind();
    // One RGBA texel. The array deleter is needed because a plain shared_ptr<uint8_t> would call
    // delete on memory from new[].
    std::shared_ptr<uint8_t> green(new uint8_t[4]{0, 255, 0, 255}, std::default_delete<uint8_t[]>());
    texture = std::make_shared<GLTexture>("green", green, 1, 1, 0, 0, 0, 4);
    auto item = std::make_shared<CRawItem>();
    // Index 0 is empty, 1 is the picture and 2 is past the end; the cases below depend on this
    // layout.
    item->m_big_textures = {nullptr, texture};  // an empty entry, then the picture
    handle = g_context.AllocRawItemHandle(item);
  }
  void TearDown() override {
    for (const Entity e : made) {
      g_context.m_sprite_manager->destroy(e);
      g_context.m_state_manager->destroy(e);
      g_context.m_transform_manager->destroy(e);
      g_context.m_entity_handles.erase(e);
    }
    // Frees the item's slot, and with it the item's reference to the texture, while the GL context
    // still exists.
    g_context.m_items[static_cast<size_t>(handle)].reset();
    texture.reset();
    fb.reset();
    // Must come before the base TearDown(), while there is still a context to release the objects
    // in.
    g_context.ReleaseGLResources();
    GLTest::TearDown();
  }

  // A full-frame sprite of one frame drawn with big texture `index`, owned by the item when owned.
  void AddSprite(uint32_t id, uint16_t index, bool owned = true) {
    const Entity e(id);
    made.push_back(e);
    // This entry is the only link from an entity to the item and its textures; without it the
    // entity belongs to no item.
    if (owned) g_context.m_entity_handles[e] = handle;
    g_context.m_transform_manager->create(e, TransformManager::Instance());
    g_context.m_state_manager->create(e);
    g_context.m_state_manager->setActive(g_context.m_state_manager->getInstance(e), ECS_STATE_GAME_OBJECT, true);
    g_context.m_sprite_manager->create(e);
    auto clip = std::make_shared<SpriteClip>();
    SpriteFrame frame;
    frame.quad = {-190, -336, 190, 336};
    frame.texRect = {0, 0, 1, 1};
    frame.textureIndex = index;
    clip->frames.push_back(frame);
    clip->fps = 10;
    clip->duration = 100;
    g_context.m_sprite_manager->setSprite(g_context.m_sprite_manager->getInstance(e), clip);
  }

  // Clears to blue first, so a blue centre pixel means that no sprite reached it.
  Rgba Frame() {
    ClearColor(0, 0, 1, 1);
    g_context.m_sprite_manager->update(0);
    g_context.m_sprite_manager->DrawAll(0);
    return ReadPixel(kSize / 2, kSize / 2);
  }

  std::unique_ptr<TestFramebuffer> fb;
  std::shared_ptr<GLTexture> texture;
  int handle = 0;
  std::vector<Entity> made;
};

TEST_F(ContextSprites, TheItemsBigTextureIsDrawnWithATechniqueFromTheContextsMap) {
  // The map is shared by the whole process and may already hold entries, so the test compares
  // growth, not an absolute size.
  const size_t techniques = g_context.m_techniques.size();
  AddSprite(901, 1);
  EXPECT_TRUE(ColorNear(Frame(), {0, 255, 0, 255}));
  EXPECT_NE(texture->getTex(), 0u);  // made by the first draw
  EXPECT_EQ(g_context.m_techniques.size(), techniques + 1);
  EXPECT_TRUE(ColorNear(Frame(), {0, 255, 0, 255}));
  // The second frame finds the first one's technique again, so the map does not grow a second
  // time.
  EXPECT_EQ(g_context.m_techniques.size(), techniques + 1);
  EXPECT_EQ(g_context.m_gl_error, 0);
  EXPECT_EQ(GLErrorNow(), 0u);
}

TEST_F(ContextSprites, SpritesWithoutATextureAreNotDrawn) {
  const struct {
    const char* what;
    uint16_t index;
    bool owned;
  } cases[] = {{"empty entry", 0, true}, {"index past the list", 2, true}, {"entity of no item", 1, false}};
  // The ids run 910, 911, 912 and the sprites stay alive, so each later frame also covers the
  // earlier cases.
  uint32_t id = 910;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AddSprite(id++, c.index, c.owned);
    EXPECT_TRUE(ColorNear(Frame(), {0, 0, 255, 255}));
  }
  // The sprite of 910 uses index 0, but the lookup goes by the index passed in, so index 1 of the
  // same item gives the picture.
  EXPECT_EQ(g_context.getTextureForEnity(Entity(910), 1), texture);
  g_context.m_items[static_cast<size_t>(handle)].reset();  // the item is gone
  // The entity still maps to the handle, but the slot behind it is now empty, and the lookup
  // answers null.
  EXPECT_EQ(g_context.getTextureForEnity(Entity(910), 1), nullptr);
  EXPECT_EQ(GLErrorNow(), 0u);
}

}  // namespace
}  // namespace kelo::test

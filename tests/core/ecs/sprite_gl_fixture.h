// Sprites drawn on a headless GL context: the managers, a GL draw target over a technique
// map and a texture table kept by the test, as the context keeps its own.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/ecs/ecs_managers.h"
#include "core/ecs/sprite_draw_target_gl.h"
#include "core/gl/gl_technique.h"
#include "core/gl/gl_texture.h"
#include "core/kelo_context.h"
#include "support/gl_test.h"
#include "tests/core/gl/technique_support.h"

namespace kelo::test {

template <typename Base>
class SpriteGLFixture : public Base {
 public:  // shared test bodies drive the fixture from outside
  static constexpr int kSize = 16;

  void SetUp() override {
    Base::SetUp();
    LoadGL();
    g_context.m_gl_error = 0;
    fb = std::make_unique<TestFramebuffer>(kSize, kSize);
    fb->Bind();
    auto lookup = [this](const std::string& key, const std::string& vs, const std::string& fs) {
      std::shared_ptr<GLTechniqueBase>& entry = techniques[key];
      if (!entry) {
        entry = std::make_shared<GLTechniqueBase>();
        entry->SetVertexShader(vs);
        entry->SetFragmentShader(fs);
        ++techniquesMade;
      }
      return entry;
    };
    auto textureOf = [this](Entity e, uint16_t index) {
      auto it = textures.find({e.getId(), index});
      return it == textures.end() ? nullptr : it->second;
    };
    m.sprite->SetDrawTarget(std::make_shared<GLSpriteDrawTarget>(lookup, textureOf));
  }

  void TearDown() override {
    // Materials hold techniques, whose programs go while the context is still current.
    m = {};
    techniques.clear();
    textures.clear();
    fb.reset();
    // The GL layer's shared objects belong to this context, which goes now.
    g_context.ReleaseGLResources();
    Base::TearDown();
  }

  // A sprite of one frame with quad corners x0, y0, x1, y1 (reference pixels) and a solid texture.
  Entity AddSprite(uint32_t id, std::array<float, 4> quad, Rgba colour, uint8_t layer = 127, uint8_t order = 127) {
    const Entity e(id);
    m.transform->create(e, TransformManager::Instance());
    m.state->create(e);
    m.state->setActive(m.state->getInstance(e), ECS_STATE_GAME_OBJECT, true);
    m.sprite->create(e);
    const auto i = m.sprite->getInstance(e);
    auto clip = std::make_shared<SpriteClip>();
    SpriteFrame frame;
    frame.quad = quad;
    frame.texRect = {0, 0, 1, 1};
    clip->frames.push_back(frame);
    clip->fps = 10;
    clip->duration = 100;
    m.sprite->setSprite(i, clip);
    m.sprite->setSortingLayer(i, layer);
    m.sprite->setOrderInLayer(i, order);
    textures[{id, 0}] = std::make_shared<GLTexture>("sprite", static_cast<int>(SolidTexture(colour[0], colour[1], colour[2], colour[3])));
    return e;
  }

  // update() then DrawAll() over a blue background; the pixel at the centre of the left half.
  Rgba Frame(int x = kSize / 4, int y = kSize / 2) {
    ClearColor(0, 0, 1, 1);
    m.sprite->update(0);
    m.sprite->DrawAll(0);
    return ReadPixel(x, y);
  }

  static constexpr std::array<float, 4> kFull = {-190, -336, 190, 336};
  static constexpr std::array<float, 4> kLeftHalf = {-190, -336, 0, 336};

  EcsManagers m = CreateEcsManagers();
  std::map<std::string, std::shared_ptr<GLTechniqueBase>> techniques;  // the context's technique map
  int techniquesMade = 0;
  std::map<std::pair<uint32_t, uint16_t>, std::shared_ptr<GLTexture>> textures;  // (entity, index) -> texture
  std::unique_ptr<TestFramebuffer> fb;
};

const Rgba kBlue = {0, 0, 255, 255};
const Rgba kGreen = {0, 255, 0, 255};
const Rgba kHalfRed = {255, 0, 0, 128};
// Half-transparent red premultiplied over opaque green: 255 x 128/255 red, 255 x 127/255 green.
const Rgba kHalfRedOverGreen = {128, 127, 0, 255};

// Half-transparent red in layer 3 over opaque green in layer 1, then moved below it.
template <typename F>
void LayersDecideTheOrder(F& f) {
  const Entity red = f.AddSprite(1, F::kFull, kHalfRed, 3);
  f.AddSprite(2, F::kFull, kGreen, 1);
  EXPECT_TRUE(ColorNear(f.Frame(), kHalfRedOverGreen));
  f.m.sprite->setSortingLayer(f.m.sprite->getInstance(red), 0);
  EXPECT_TRUE(ColorNear(f.Frame(), kGreen));
  EXPECT_EQ(g_context.m_gl_error, 0);
  EXPECT_EQ(GLErrorNow(), 0u);
}

}  // namespace kelo::test

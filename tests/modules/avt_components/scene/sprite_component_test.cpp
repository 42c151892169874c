// The sprite layer base without GL: defaults, parameters with their fallbacks, and live
// textures made or refilled from host pixels (copied, never read later, bad input refused).
#include "modules/avt_components/scene/sprite_component.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/gl/gl_texture.h"
#include "tests/core/log_capture.h"

namespace {

using Controller::GLReleasable;
using Controller::MakeGLReleasable;
using Controller::SpriteComponent;

// Stands in for a real layer. UpdateParams only counts its calls, so a test can tell whether the
// base ran an update by itself.
class Layer : public SpriteComponent {
 public:
  int GetType() override { return kSprite9; }
  void UpdateParams() override { ++updates; }
  int updates = 0;
};

// Copies the bytes into an array of their own and shares it. The array deleter is needed because
// the plain shared_ptr deleter would call delete on memory that came from new[], which is
// undefined behaviour.
std::shared_ptr<uint8_t> Bytes(std::vector<uint8_t> v) {
  std::shared_ptr<uint8_t> out(new uint8_t[v.size()], std::default_delete<uint8_t[]>());
  std::copy(v.begin(), v.end(), out.get());
  return out;
}

TEST(SpriteLayer, StartsWithoutRolesTextureOrParametersAndIsRegisteredForGLRelease) {
  auto layer = MakeGLReleasable<Layer>();
  EXPECT_FALSE(layer->m_foreground);
  EXPECT_FALSE(layer->m_mask);
  EXPECT_FALSE(layer->m_scissor_target);
  EXPECT_FALSE(layer->m_zero_alpha);
  EXPECT_EQ(layer->GetLiveTex(), nullptr);
  EXPECT_TRUE(layer->m_params.empty());
  EXPECT_EQ(layer->GetAnimationProgress(), 0.0f);
  auto registered = GLReleasable::RegisteredObjects();
  ASSERT_NE(registered, nullptr);
  EXPECT_EQ(registered->count(layer.get()), 1u);
}

// The stored value wins position by position and the default fills the rest: {9} against {1, 2, 3}
// gives {9, 2, 3}. The default's length is a minimum and not a limit, so four stored values come
// back as four.
TEST(SpriteLayer, GetParamTopsUpShortValuesFromTheDefault) {
  struct Case {
    const char* name;
    bool stored;
    std::vector<float> value;
    std::vector<float> expected;
  };
  const Case cases[] = {
      {"shorter", true, {9}, {9, 2, 3}},
      {"longer", true, {9, 8, 7, 6}, {9, 8, 7, 6}},
      {"missing", false, {}, {1, 2, 3}},
      {"empty", true, {}, {1, 2, 3}},
  };
  auto layer = MakeGLReleasable<Layer>();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // "missing" is never stored while "empty" is stored with no values, and both must end at the
    // whole default. One layer serves all rows, so each row needs a name of its own.
    if (c.stored) layer->SetParam(c.name, c.value);
    EXPECT_EQ(layer->GetParam(c.name, {1, 2, 3}), c.expected);
  }
}

TEST(SpriteLayer, SetParamReplacesTheValueAndLeavesUpdatingToTheCaller) {
  auto layer = MakeGLReleasable<Layer>();
  layer->SetParam("size_x_tex_live", {0.5f});
  layer->SetParam("size_x_tex_live", {0.25f, 2.f});
  EXPECT_EQ(layer->m_params.at("size_x_tex_live"), (std::vector<float>{0.25f, 2.f}));
  // Handing back the stored vector itself keeps it.
  layer->SetParam("size_x_tex_live", layer->m_params.at("size_x_tex_live"));
  EXPECT_EQ(layer->m_params.at("size_x_tex_live"), (std::vector<float>{0.25f, 2.f}));
  // Three SetParam calls have run by now and none of them called UpdateParams.
  EXPECT_EQ(layer->updates, 0);
}

TEST(SpriteLayer, HostPixelsMakeALazyTextureOfTheirOwnThenRefillIt) {
  auto layer = MakeGLReleasable<Layer>();
  // 2 x 3 pixels of 4 bytes make 24 bytes, all 7, so index 23, read further down, is the last byte
  // of the image.
  std::vector<uint8_t> host(2 * 3 * 4, 7);
  kelo::test::LogCapture log;
  ASSERT_TRUE(layer->UpdateLiveTexFromPixels("UpdateSprite9Texture", "sprite9_live", host.data(), 2, 3));
  const std::shared_ptr<GLTexture> made = layer->GetLiveTex();
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(log.Has("UpdateSprite9Texture: create new tex!")) << log.text();
  EXPECT_EQ(made->name, "sprite9_live");
  EXPECT_EQ(made->getWidth(), 2);
  EXPECT_EQ(made->getHeight(), 3);
  EXPECT_EQ(made->channels, 4);
  EXPECT_EQ(made->floatKind, 0);
  EXPECT_EQ(made->wrapMode, 0);
  EXPECT_EQ(made->mipmap, 0);
  EXPECT_EQ(made->lazy, 1);
  EXPECT_EQ(made->getTex(), 0u);  // made at the next draw
  // The host may reuse its memory as soon as the call returns.
  host.assign(host.size(), 99);
  EXPECT_EQ(made->getImg().get()[0], 7);

  log.Clear();
  ASSERT_TRUE(layer->UpdateLiveTexFromPixels("UpdateSprite9Texture", "sprite9_live", host.data(), 2, 3));
  // Same size and format, so the texture object stays and only its pixels change. Anyone who
  // already holds the pointer sees the new picture.
  EXPECT_EQ(layer->GetLiveTex(), made);
  EXPECT_TRUE(log.Has("UpdateSprite9Texture: update tex!")) << log.text();
  EXPECT_TRUE(made->dirty);
  EXPECT_EQ(made->getImg().get()[23], 99);

  log.Clear();
  // 3 x 2 needs the same 24 bytes as 2 x 3, so comparing byte counts alone would wrongly refill
  // the old texture. Width and height must each match.
  ASSERT_TRUE(layer->UpdateLiveTexFromPixels("UpdateBackgroundTexture", "background_live", host.data(), 3, 2));
  // The test still holds the old texture in made, so its address cannot be reused and the pointer
  // comparison is reliable.
  EXPECT_NE(layer->GetLiveTex(), made);
  EXPECT_EQ(layer->GetLiveTex()->name, "background_live");
  EXPECT_TRUE(log.Has("UpdateBackgroundTexture: create new tex!")) << log.text();
}

TEST(SpriteLayer, ARefillNeverWritesIntoPixelsSomeoneElseHolds) {
  auto layer = MakeGLReleasable<Layer>();
  std::vector<uint8_t> host(16, 1);
  ASSERT_TRUE(layer->UpdateLiveTexFromPixels("UpdateBackgroundTexture", "background_live", host.data(), 2, 2));
  // A second owner of the pixel buffer, taken before the refill. The refill has to put the new
  // bytes in another buffer: the last byte held here stays 1 while the texture's own becomes 2.
  const std::shared_ptr<uint8_t> held = layer->GetLiveTex()->getImg();
  host.assign(16, 2);
  ASSERT_TRUE(layer->UpdateLiveTexFromPixels("UpdateBackgroundTexture", "background_live", host.data(), 2, 2));
  EXPECT_EQ(held.get()[15], 1);
  EXPECT_EQ(layer->GetLiveTex()->getImg().get()[15], 2);
}

// The host image is always 2 x 2 RGBA8. Each row that is not refilled differs from it in one
// property, so a failure points at the check that went wrong. The texture's name plays no part:
// "script" is refilled under another name.
TEST(SpriteLayer, OnlyAnRgba8TextureOfTheSameSizeIsRefilled) {
  struct Case {
    const char* name;
    int width, height, floatKind, channels;
    bool refilled;
  };
  const Case cases[] = {
      {"rgba8 from a script", 2, 2, 0, 4, true},
      {"rgb8", 2, 2, 0, 3, false},
      {"float rgba", 2, 2, 1, 4, false},
      {"other height", 2, 1, 0, 4, false},
  };
  std::vector<uint8_t> host(16, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto layer = MakeGLReleasable<Layer>();
    // 64 bytes are enough for the largest row, even at four bytes for each of 2 x 2 x 4 channels.
    std::shared_ptr<uint8_t> pixels = Bytes(std::vector<uint8_t>(64, 0));
    auto existing = std::make_shared<GLTexture>("script", pixels, c.width, c.height, 0, 0, c.floatKind, c.channels);
    layer->SetLiveTex(existing);
    ASSERT_TRUE(layer->UpdateLiveTexFromPixels("UpdateBackgroundTexture", "background_live", host.data(), 2, 2));
    EXPECT_EQ(layer->GetLiveTex() == existing, c.refilled);
  }
}

TEST(SpriteLayer, BadHostPixelsAreRefusedAndChangeNothing) {
  struct Case {
    const char* name;
    bool pointer;
    int width, height;
  };
  // The last two rows are about overflow. 32768 x 16384 x 4 is 2^31, one more than a signed 32-bit
  // int holds. 65536 x 65536 is 2^32, which wraps to 0 in 32 bits, so the product has to be formed
  // in a wider type before it is checked.
  const Case cases[] = {
      {"null pointer", false, 2, 2},   {"zero width", true, 0, 2},
      {"negative height", true, 2, -1}, {"2^31 bytes", true, 32768, 16384},
      {"product beyond 32 bits", true, 65536, 65536},
  };
  std::vector<uint8_t> small(16, 1);  // far shorter than most of the sizes: it must not be read
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto layer = MakeGLReleasable<Layer>();
    std::shared_ptr<uint8_t> pixels = Bytes(std::vector<uint8_t>(16, 0));
    auto existing = std::make_shared<GLTexture>("kept", pixels, 2, 2, 0, 0, 0, 4);
    layer->SetLiveTex(existing);
    kelo::test::LogCapture log;
    EXPECT_FALSE(layer->UpdateLiveTexFromPixels("UpdateSprite9Texture", "sprite9_live",
                                                c.pointer ? small.data() : nullptr, c.width, c.height));
    // A refusal keeps both the texture object and its clean state, so the layer goes on showing
    // what it had.
    EXPECT_EQ(layer->GetLiveTex(), existing);
    EXPECT_FALSE(existing->dirty);
    EXPECT_TRUE(log.Has("UpdateSprite9Texture: refused pixels")) << log.text();
  }
}

}  // namespace

/*
 * Feeds image bytes to imgTool::LoadImage_Fast and checks the GLTexture that comes back. Bytes
 * come from fixture files through Load or from package entries through a zipWrapper, and the
 * result is examined twice: in the fields of the object, and in the GL texture that GetTexture
 * hands out. Refused input must give null, with a log message that tells which kind of file
 * failed. GetTexture needs a current GL context, so the tests run on a GL fixture.
 */
#include "core/gl/texture_loader.h"

#include <memory>
#include <string>
#include <vector>

#include "common/zip_wrapper.h"
#include "core/gl/gl_texture.h"
#include "tests/core/log_capture.h"
#include "tests/core/gl/render_target_support.h"
#include "tests/core/gl/texture/texture_support.h"
#include "utils/ktx_dds_image.h"

namespace kelo::test {
namespace {

using TextureLoader = RenderTargetFixture<GLTest>;

// The loader returns a raw pointer that the caller owns; the unique_ptr takes it over, and a
// refused image stays a plain null. The fixed 1 is the wrap mode the tests read back as wrapMode,
// and the 0 asks for no mipmaps.
std::unique_ptr<GLTexture> Load(Bytes bytes, const std::string& name,
                                imgTool::LoadQuality quality = imgTool::LOAD_QUALITY_FULL) {
  return std::unique_ptr<GLTexture>(imgTool::LoadImage_Fast(bytes, name, 1, 0, quality));
}

TEST_F(TextureLoader, PicturesBecomePixelTextures) {
  struct Case {
    const char* file;
    int width, height;
  };
  // The Exif JPEG has no JFIF marker and still decodes through the generic path.
  const Case cases[] = {{"rgba_300x200.png", 300, 200},
                        {"grey_48x64.png", 48, 64},
                        {"jfif_64x64.jpg", 64, 64},
                        {"exif_64x64.jpg", 64, 64},
                        {"still_40x30.webp", 40, 30}};
  for (const Case& c : cases) {
    std::unique_ptr<GLTexture> t = Load(ReadFixture(c.file), c.file);
    ASSERT_NE(t, nullptr) << c.file;
    EXPECT_EQ(t->getWidth(), c.width) << c.file;
    EXPECT_EQ(t->getHeight(), c.height) << c.file;
    EXPECT_EQ(t->wrapMode, 1);
    ASSERT_NE(t->getImg(), nullptr) << c.file;
    const GLuint tex = t->GetTexture(0, false);
    EXPECT_EQ(LevelParameter(GL_TEXTURE_2D, GL_TEXTURE_2D, tex, 0, GL_TEXTURE_WIDTH), c.width) << c.file;
  }
  std::unique_ptr<GLTexture> png = Load(ReadFixture("rgba_300x200.png"), "rgba");
  const Bytes px = TexImageRgba(GL_TEXTURE_2D, GL_TEXTURE_2D, png->GetTexture(0, false), 0);
  // The fixture's first pixel is half-transparent red. Colour must arrive unmultiplied: with alpha
  // folded in, the red byte would read 128 instead of 255.
  EXPECT_EQ(Bytes(px.begin(), px.begin() + 4), (Bytes{255, 0, 0, 128}));
}

TEST_F(TextureLoader, ContainersBecomeImageTextures) {
  // Quarter quality drops the two largest of the nine levels. Seven remain, numbered 0 to 6, and
  // the width at level 0 goes from 256 to 64.
  std::unique_ptr<GLTexture> ktx = Load(ReadFixture("ktx_etc2_256_9levels.ktx"), "k", imgTool::LOAD_QUALITY_QUARTER);
  ASSERT_NE(ktx, nullptr);
  ASSERT_NE(ktx->image, nullptr);
  EXPECT_EQ(ktx->image->maxLevel, 6);
  const GLuint tex = ktx->GetTexture(0, false);
  // The largest level is the third level of the file.
  EXPECT_EQ(LevelParameter(GL_TEXTURE_2D, GL_TEXTURE_2D, tex, 0, GL_TEXTURE_WIDTH), 64);

  std::unique_ptr<GLTexture> dds = Load(ReadFixture("dds_cube_10levels.dds"), "d");
  ASSERT_NE(dds, nullptr);
  EXPECT_EQ(dds->image->target, GL_TEXTURE_CUBE_MAP);
  EXPECT_NE(dds->GetTexture(0, false), 0u);
}

TEST_F(TextureLoader, InputsWithoutAUsableImageGiveNull) {
  struct Case {
    Bytes bytes;
    const char* name;
    const char* line;  // null: no message at all
  };
  Bytes ktx = ReadFixture("ktx_rgba8_2levels.ktx");
  // Only the tail is cut, so the header still identifies the file as KTX and the refusal must
  // carry the ktx message, not the general one.
  ktx.resize(ktx.size() - 10);
  const Case cases[] = {
      {Bytes{}, "empty", nullptr},
      {ReadFixture("anim_80_40_120.webp"), "anim", "failed to load texture: anim"},
      {ReadFixture("dds_dxt1.dds"), "dxt1", "failed to load texture dds: dxt1"},
      {ktx, "short", "failed to load texture ktx: short"},
      {Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, "junk", "failed to load texture: junk"},
  };
  for (const Case& c : cases) {
    // A new capture for each case keeps a message of an earlier case from satisfying this one.
    LogCapture log;
    EXPECT_EQ(Load(c.bytes, c.name), nullptr) << c.name;
    if (c.line) {
      EXPECT_TRUE(log.Has(c.line)) << log.text();
    } else {
      // Empty input is refused silently, unlike bytes that are present but cannot be decoded.
      EXPECT_FALSE(log.Has("failed to load texture")) << log.text();
    }
  }
}

TEST_F(TextureLoader, PackageEntriesLoadThroughTheirView) {
  std::shared_ptr<CVeraRUD::CZipFile> zip =
      Package({{"img/face.png", ReadFixture("rgba_300x200.png")}, {"etc.ktx", ReadFixture("ktx_etc2_256_9levels.ktx")}});
  zipWrapper png, ktx, missing;
  zip->ReadAll("img/face.png", png);
  zip->ReadAll("etc.ktx", ktx);
  zip->ReadAll("nothing.png", missing);
  // The 3 must show up as clamp-to-edge wrapping and the 1 as the mipmap field.
  std::unique_ptr<GLTexture> a(imgTool::LoadImage_Fast(png, "face", 3, 1, imgTool::LOAD_QUALITY_FULL));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->mipmap, 1);
  EXPECT_EQ(TargetParameter(GL_TEXTURE_2D, a->GetTexture(0, false), GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
  std::unique_ptr<GLTexture> b(imgTool::LoadImage_Fast(ktx, "etc", 1, 0, imgTool::LOAD_QUALITY_HALF));
  ASSERT_NE(b, nullptr);
  // Half quality drops one level, so 256 becomes 128.
  EXPECT_EQ(b->image->storage.extent.x, 128);
  EXPECT_EQ(imgTool::LoadImage_Fast(missing, "nothing", 1, 0, imgTool::LOAD_QUALITY_FULL), nullptr);
}

}  // namespace
}  // namespace kelo::test

// The textures of data and face-detail bundles as GL makes them: sampling of the shared textures by
// name, the face-detail mipmap limit and low-resolution images, and their GL release.
#include <gtest/gtest.h>

#include "core/gl/gl_texture.h"
#include "tests/modules/avt_components/instance/data_bundle_gl_fixture.h"

namespace kelo::test {
namespace {

using Controller::FaceDetailComponent;

// Released texture names wait in this shared list until DeletePendingGLObjects deletes them on GL.
std::vector<uint32_t>& PendingTextures() { return KeloContext::g_gl_pending_discard_texture_obj; }

TEST_F(DataBundleGLTest, SharedTexturesAreSampledAsTheirNameSays) {
  const std::string image = SolidImage(4, 4, 0xFF00FF00);
  const auto data = ReadData({{"sharetextures.json", R"({"tone_mapping_lut": "lut.png", "spmap": "sp.png",
                                   "SPMAP": "sp2.png", "ramp": "ramp.png", "gone": "missing.png"})"},
                              {"textures/lut.png", image},
                              {"textures/sp.png", image},
                              {"textures/sp2.png", image},
                              {"textures/ramp.png", image}});
  // An image that cannot be found leaves no entry, so looking its name up with at() would throw.
  EXPECT_EQ(data->m_share_textures.count("gone"), 0u);
  // Names are matched with their case: "spmap" repeats and has no mipmaps, while "SPMAP" is
  // treated like the ordinary name "ramp".
  const struct {
    const char* name;
    GLint wrap, min_filter;
  } cases[] = {
      {"tone_mapping_lut", GL_CLAMP_TO_EDGE, GL_LINEAR},
      {"spmap", GL_REPEAT, GL_LINEAR},
      {"SPMAP", GL_CLAMP_TO_EDGE, GL_LINEAR_MIPMAP_LINEAR},
      {"ramp", GL_CLAMP_TO_EDGE, GL_LINEAR_MIPMAP_LINEAR},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GLTexture& texture = *data->m_share_textures.at(c.name);
    EXPECT_EQ(Parameter(texture, GL_TEXTURE_WRAP_S), c.wrap);
    EXPECT_EQ(Parameter(texture, GL_TEXTURE_MIN_FILTER), c.min_filter);
  }

  // Released textures stay and are made again; lazy ones leave through the pending list.
  GLTexture& lut = *data->m_share_textures.at("tone_mapping_lut");
  const uint32_t name = lut.getTex();
  // Emptied so that the count below covers this release alone.
  PendingTextures().clear();
  data->ReleaseGLResources();
  // The second release must queue nothing more: the count stays at 4, one for each image that was
  // found.
  data->ReleaseGLResources();
  EXPECT_EQ(lut.getTex(), 0u);
  EXPECT_EQ(PendingTextures().size(), 4u);
  EXPECT_NE(std::find(PendingTextures().begin(), PendingTextures().end(), name), PendingTextures().end());
  g_context.DeletePendingGLObjects();
  // The name is gone from GL only after the pending list has been worked off; the release itself
  // just queued it.
  EXPECT_FALSE(glIsTexture(name));
  // Reading the width makes the released texture again, with its 4 pixels.
  EXPECT_EQ(Parameter(lut, GL_TEXTURE_WIDTH), 4);
  EXPECT_EQ(GLErrorNow(), 0u);
}

TEST_F(DataBundleGLTest, FaceDetailMipmapsStopAtTheBundlesLimit) {
  // Levels in the texture: one more than GL's highest level index.
  const std::pair<const char*, GLint> cases[] = {{"3", 3}, {"2.5", 2}, {"-2", 0}};
  // The limit is cut to a whole number and kept at 0 or above: 2.5 gives 2 and -2 gives 0. With
  // limit 3 the 64-pixel image is sampled at levels 0 to 3, which are 64, 32, 16 and 8 pixels
  // wide.
  for (const auto& [limit, max_level] : cases) {
    SCOPED_TRACE(limit);
    const int item = MakeTemplateItem(
        "face_detail", {{"globals.json", std::string(R"({"tex_color": "c.png", "mipmap_max_level": )") + limit + "}"},
                        {"c.png", SolidImage(64, 64, 0xFFFFFFFF)}});
    const auto detail = Controller::MakeGLReleasable<FaceDetailComponent>(Script(item), false);
    GLTexture& texture = *detail->m_textures.at("tex_color");
    EXPECT_EQ(Parameter(texture, GL_TEXTURE_MAX_LEVEL), max_level);
    // The filter stays a mipmap filter even for limit 0, where sampling is held to the full-size
    // level.
    EXPECT_EQ(Parameter(texture, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
  }
}

TEST_F(DataBundleGLTest, LowResolutionScenesTakeTheSmallImagesWithoutMipmaps) {
  // Only c.png has a variant under small/. The sizes 64, 16 and 32 all differ, so a width tells
  // which file was loaded.
  const PackageEntries images{{"c.png", SolidImage(64, 64, 0xFF0000FF)}, {"small/c.png", SolidImage(16, 16, 0xFF0000FF)},
                              {"m.png", SolidImage(32, 32, 0xFF0000FF)}};
  PackageEntries files = images;
  files["globals.json"] = R"({"tex_color": "c.png", "tex_mask": "m.png"})";
  const int item = MakeTemplateItem("face_detail", files);
  // Must be set before the bind, which is when the component loads its images.
  Scene()->use_low_resolution_tex = true;
  LogCapture log;
  ASSERT_EQ(BindToInstance(CurrentEntity(), item), 1);
  const auto& detail = static_cast<FaceDetailComponent&>(*Registry().at(item));
  EXPECT_EQ(Parameter(*detail.m_color_tex, GL_TEXTURE_WIDTH), 16);
  // The small image is sampled without mipmaps, while the mask, which fell back to its big image,
  // keeps them.
  EXPECT_EQ(Parameter(*detail.m_color_tex, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
  EXPECT_TRUE(log.Has("FaceDetailComponent::FaceDetailComponent: load small tex c.png"));
  EXPECT_EQ(Parameter(*detail.m_mask_tex, GL_TEXTURE_WIDTH), 32) << "no small variant";
  EXPECT_EQ(Parameter(*detail.m_mask_tex, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
  EXPECT_TRUE(log.Has("FaceDetailComponent::FaceDetailComponent: load big tex m.png"));

  // The scene's setting is still on, yet a component made directly with false takes the 64-pixel
  // image.
  const auto full = Controller::MakeGLReleasable<FaceDetailComponent>(Script(item), false);
  EXPECT_EQ(Parameter(*full->m_textures.at("tex_color"), GL_TEXTURE_WIDTH), 64);
}

TEST_F(DataBundleGLTest, AFaceDetailReleasesItsGroupTextureToo) {
  const std::string image = SolidImage(4, 4, 0xFF0000FF);
  const int item = MakeTemplateItem("face_detail", {{"globals.json", R"({"tex_color": "c.png", "tex_mask": "c.png",
                                                        "use_tex_group": 1, "name_group": {"hat_dc": "g.png"}})"},
                                                    {"c.png", image},
                                                    {"g.png", image}});
  const auto detail = Controller::MakeGLReleasable<FaceDetailComponent>(Script(item), false);
  detail->Update();
  // The group entry "hat_dc" names g.png as the colour image. The list below therefore holds both
  // the current m_color_tex and the texture stored under "tex_color", so that neither is missed by
  // the release.
  ASSERT_TRUE(detail->UpdateTextureColorFromGroup("hat_dc", false));
  std::vector<std::shared_ptr<GLTexture>> textures{detail->m_color_tex, detail->m_mask_tex,
                                                   detail->m_textures.at("tex_color")};
  // Reading a width makes sure each texture exists on GL first; otherwise a name of 0 after the
  // release would prove nothing.
  for (const auto& texture : textures) EXPECT_EQ(Parameter(*texture, GL_TEXTURE_WIDTH), 4);
  // Called on the class, not on detail: the release reaches the component because MakeGLReleasable
  // made it.
  Controller::GLReleasable::ReleaseAllGLResources();
  for (const auto& texture : textures) EXPECT_EQ(texture->getTex(), 0u);
  g_context.DeletePendingGLObjects();
  // The texture can be made again even after its old GL name has been deleted.
  EXPECT_EQ(Parameter(*detail->m_color_tex, GL_TEXTURE_WIDTH), 4);
  EXPECT_EQ(GLErrorNow(), 0u);
}

}  // namespace
}  // namespace kelo::test

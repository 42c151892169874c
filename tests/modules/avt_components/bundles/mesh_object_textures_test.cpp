// The textures a mesh object's materials name, shared through its component's caches, and the
// flip-books of its draw calls.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "core/gl/gl_texture.h"
#include "modules/avt_components/bundles/mesh_component.h"
#include "modules/avt_components/bundles/mesh_component_object.h"
#include "modules/avt_components/bundles/mesh_textures.h"
#include "tests/core/log_capture.h"
#include "tests/modules/avt_components/bundles/mesh_package_fixtures.h"

namespace {

using Controller::UVConfig;
using kelo::test::BuiltinName;
using kelo::test::MeshBundle;
using kelo::test::PackageEntries;
using kelo::test::SolidImage;
using kelo::test::WithMesh;

// Reads the bytes unchanged, hence the binary mode. A file that cannot be opened gives an empty
// string and no error here, so a wrong name shows up later as a texture that fails to load.
std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(KELO_FIXTURES_DIR) + "/images/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The package files are taken by value, so adding materials.json does not alter the caller's map.
// An entry of that name already in it is replaced.
PackageEntries Materials(const std::string& materials, PackageEntries files = {}) {
  files["materials.json"] = materials;
  return WithMesh({"a", "b"}, files);
}

TEST(MeshObjectTextures, ObjectsOfOnePackageShareEachTexture) {
  // Four situations in one package: two entries naming the same file, a file the package lacks,
  // and an entry c that is a number instead of settings and has to be passed over.
  const PackageEntries files = Materials(R"({"a": {"tex_albedo": "skin.png", "tex_mask": "absent.png"},
                                             "b": {"tex_albedo": "skin.png"}, "c": 5})",
                                         {{"skin.png", SolidImage(4, 4, 0xFF102030)}});
  kelo::test::LogCapture log;
  MeshBundle bundle(files);
  EXPECT_TRUE(log.Has("MeshComponentObject::MeshComponentObject: load big tex skin.png")) << log.text();
  // The second entry naming the file takes it from the cache.
  EXPECT_TRUE(log.Has("MeshComponentObject::MeshComponentObject: skip load big tex skin.png"));
  const auto& first = bundle.object->m_textures;
  ASSERT_EQ(first.size(), 1u);  // a file the package lacks is left out, with a warning
  EXPECT_TRUE(log.Has("materials.json entry a names tex_mask \"absent.png\", which the package does not hold"))
      << log.text();
  const std::shared_ptr<GLTexture> skin = first.at("skin.png");
  EXPECT_EQ(skin->lazy, 1);
  EXPECT_EQ(skin->mipmap, 1);
  EXPECT_EQ(skin->wrapMode, 0);
  EXPECT_EQ(skin->tex, 0u);  // no GL object until the first GetTexture
  // The maps compare their shared pointers, so this asks for the very same texture objects, not
  // for equal pictures.
  EXPECT_EQ(bundle.object->m_origin_textures, first);
  EXPECT_EQ(bundle.component->m_big_textures->at("skin.png"), skin);
  EXPECT_TRUE(bundle.component->m_small_textures->empty());

  log.Clear();
  auto second = bundle.AnotherObject();
  // Pointer equality again: the second object takes the texture from the component's cache instead
  // of decoding the file once more.
  EXPECT_EQ(second->m_textures.at("skin.png"), skin);
  EXPECT_TRUE(log.Has("MeshComponentObject::MeshComponentObject: skip load big tex skin.png"));
  // The prefix is part of the search on purpose. "load big tex" also occurs inside the "skip load
  // big tex" line, which is expected here.
  EXPECT_FALSE(log.Has("MeshComponentObject::MeshComponentObject: load big tex")) << log.text();
}

TEST(MeshObjectTextures, LowResolutionCopiesComeFromTheSmallFolderWhereThePackageHasThem) {
  const PackageEntries files = Materials(R"({"a": {"tex_albedo": "skin.png", "tex_normal": "bump.png"}})",
                                         {{"skin.png", SolidImage(8, 8, 0xFF102030)},
                                          {"small/skin.png", SolidImage(2, 2, 0xFF102030)},
                                          {"bump.png", SolidImage(8, 8, 0xFF808080)}});
  kelo::test::LogCapture log;
  // The second argument asks for low resolution. The small copy is 2 pixels wide and the full one
  // 8, so the width shows which file was read.
  MeshBundle bundle(files, true);
  const auto& textures = bundle.object->m_textures;
  EXPECT_TRUE(log.Has("MeshComponentObject::MeshComponentObject: load small tex skin.png")) << log.text();
  EXPECT_EQ(textures.at("skin.png")->getWidth(), 2);
  // A small copy is made without mipmaps, unlike the full-resolution texture, which has them.
  EXPECT_EQ(textures.at("skin.png")->mipmap, 0);
  EXPECT_EQ(bundle.component->m_small_textures->at("skin.png"), textures.at("skin.png"));
  // Without a small copy the full-resolution texture stands in, cached as such only.
  EXPECT_EQ(bundle.component->m_small_textures->count("bump.png"), 0u);
  EXPECT_EQ(bundle.component->m_big_textures->at("bump.png"), textures.at("bump.png"));
  // The full-resolution picture must not be loaded when a small copy exists, as that would lose
  // the memory the low resolution saves.
  EXPECT_EQ(bundle.component->m_big_textures->count("skin.png"), 0u);

  log.Clear();
  auto again = bundle.AnotherObject(true);
  EXPECT_TRUE(log.Has("skip load small tex skin.png"));
  EXPECT_TRUE(log.Has("skip load big tex bump.png"));
  // An object at full resolution gets the big copy beside the small one.
  auto full = bundle.AnotherObject(false);
  // The small copy already cached must not be handed to an object that wants full resolution,
  // which is why the two sizes live in separate caches under the same name.
  EXPECT_EQ(full->m_textures.at("skin.png")->getWidth(), 8);
  EXPECT_EQ(bundle.component->m_big_textures->count("skin.png"), 1u);
  EXPECT_EQ(bundle.component->m_small_textures->count("skin.png"), 1u);
}

TEST(MeshObjectTextures, AnAvatarHeadAlsoLoadsItsBrowTexture) {
  const PackageEntries files = {{"builtin_info.json", BuiltinName("avatar")},
                                {"brow.png", SolidImage(2, 2, 0xFF000000)}};
  MeshBundle head(WithMesh({"a"}, files));
  // The package has no materials.json, so no entry names the picture; it is loaded because of the
  // head's built-in name alone. The same files under the hair name load nothing.
  EXPECT_EQ(head.object->m_textures.count("brow.png"), 1u);
  // Without the file the settings are an empty JSON object rather than null, so code that looks up
  // a draw call has an object to search.
  EXPECT_TRUE(head.object->m_materials_json.is_object() && head.object->m_materials_json.empty());
  PackageEntries hair = files;
  hair["builtin_info.json"] = BuiltinName("hair");
  EXPECT_TRUE(MeshBundle(WithMesh({"a"}, hair)).object->m_textures.empty());
}

TEST(MeshObjectTextures, CacheKeysAreTheNamesAsGiven) {
  MeshBundle bundle(Materials(R"({"a": {"tex_albedo": "Skin.png"}, "b": {"tex_albedo": "skin.png"}})",
                              {{"skin.png", SolidImage(2, 2, 0xFF000000)}}));
  // The archive finds both; the caches keep two entries.
  EXPECT_EQ(bundle.component->m_big_textures->size(), 2u);
  std::map<std::string, std::shared_ptr<GLTexture>> out;
  Controller::LoadTextureFromRawItem(bundle.item.get(), "", false, bundle.component->m_big_textures,
                                     bundle.component->m_small_textures, out, -1);
  EXPECT_TRUE(out.empty());
}

TEST(MeshObjectTextures, FlipBooksOfSheetsAndAnimatedTextures) {
  // The cases walk along the limits. Six frames fit 2 * 3 cells and seven do not; rows and columns
  // default to 1. Two negative sides are refused although their product, 3, would hold 2 frames.
  // 65536 * 65536 is 2 to the 32nd, too big for 32 bits, and must still be accepted. Rates lose
  // their fraction: 12.7 becomes 12, and 0.9 becomes 0 and is refused. A type in the wrong case
  // falls back to kSelfPlay.
  const struct {
    const char* entry;  // settings of draw call "a"
    bool built;
    UVConfig expected;
    const char* line;  // logged when not built
  } cases[] = {
      {R"({"uv_anim_frame_num": 6, "uv_anim_row": 2, "uv_anim_column": 3})",
       true,
       {UVConfig::kSelfPlay, 6, 30.0f, true, 2, 3, 0.5f, 1.0f / 3.0f},
       ""},
      {R"({"uv_anim_frame_num": 7, "uv_anim_row": 2, "uv_anim_column": 3})",
       false,
       {},
       "MeshComponentObject: uv anim is invalid, uv_anim_frame_num = 7, uv_anim_row = 2, uv_anim_column = 3"},
      {R"({"uv_anim_frame_num": 4})", false, {}, "uv_anim_frame_num = 4, uv_anim_row = 1, uv_anim_column = 1"},
      {R"({"uv_anim_frame_num": 2, "uv_anim_row": -1, "uv_anim_column": -3})",
       false,
       {},
       "uv_anim_frame_num = 2, uv_anim_row = -1, uv_anim_column = -3"},
      {R"({"uv_anim_frame_num": 4, "uv_anim_row": 65536, "uv_anim_column": 65536, "uv_anim_fps_rate": 12.7,
           "uv_anim_type": "SelfPlayOnce"})",
       true,
       {UVConfig::kSelfPlayOnce, 4, 12.0f, true, 65536, 65536, 1.0f / 65536, 1.0f / 65536},
       ""},
      {R"({"uv_anim_frame_num": 2, "uv_anim_row": 2, "uv_anim_type": "Anim"})",
       true,
       {UVConfig::kAnim, 2, 30.0f, true, 2, 1, 0.5f, 1.0f},
       ""},
      {R"({"uv_anim_frame_num": 2, "uv_anim_row": 2, "uv_anim_type": "anim"})",
       true,
       {UVConfig::kSelfPlay, 2, 30.0f, true, 2, 1, 0.5f, 1.0f},
       ""},
      {R"({"uv_anim_frame_num": 2, "uv_anim_row": 2, "uv_anim_fps_rate": 0.9})",
       false,
       {},
       "MeshComponentObject: uv anim is invalid, fps = 0"},
      {R"({"uv_anim_frame_num": 1, "tex_albedo": "still.png"})", false, {}, nullptr},
      {R"({"tex_albedo": "anim.webp", "uv_anim_fps_rate": 10})",
       true,
       {UVConfig::kSelfPlay, 3, 10.0f, false, 1, 1, 1.0f, 1.0f},
       ""},
      // The animated texture sorts first and builds the flip-book; the frame count is then refused.
      {R"({"tex_albedo": "anim.webp", "uv_anim_frame_num": 4, "uv_anim_row": 2, "uv_anim_column": 2,
           "uv_anim_fps_rate": 10})",
       true,
       {UVConfig::kSelfPlay, 3, 10.0f, false, 1, 1, 1.0f, 1.0f},
       "MeshComponentObject: a has uv anim config already"},
      // A texture the package lacks: the frame count builds the sheet on its own.
      {R"({"tex_albedo": "absent.png", "uv_anim_frame_num": 2, "uv_anim_column": 2})",
       true,
       {UVConfig::kSelfPlay, 2, 30.0f, true, 1, 2, 1.0f, 0.5f},
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    kelo::test::LogCapture log;
    // Both pictures are packed for each case, but one is loaded only when the entry names it.
    MeshBundle bundle(
        Materials(std::string(R"({"a": )") + c.entry + "}",
                  {{"anim.webp", Fixture("anim_100.webp")}, {"still.png", SolidImage(2, 2, 0xFF000000)}}));
    const auto& configs = bundle.object->m_uv_configs;
    // A null line stands for silence: a frame count of 1 is no flip-book and no mistake either, so
    // nothing may be logged about it.
    if (!c.line) {
      EXPECT_FALSE(log.Has("uv anim")) << log.text();
    } else if (*c.line) {
      EXPECT_TRUE(log.Has(c.line)) << log.text();
    }
    ASSERT_EQ(configs.count("a"), c.built ? 1u : 0u);
    // A refused entry has no configuration to compare; the ASSERT above has already checked that
    // it is absent, and for the others it makes the lookup below valid.
    if (!c.built) continue;
    const UVConfig& u = configs.at("a");
    EXPECT_EQ(u.uv_anim_type, c.expected.uv_anim_type);
    EXPECT_EQ(u.uv_anim_frame_num, c.expected.uv_anim_frame_num);
    EXPECT_EQ(u.uv_anim_fps_rate, c.expected.uv_anim_fps_rate);
    EXPECT_EQ(u.use_uv_sheet, c.expected.use_uv_sheet);
    EXPECT_EQ(u.uv_anim_row, c.expected.uv_anim_row);
    EXPECT_EQ(u.uv_anim_column, c.expected.uv_anim_column);
    // The scales are one over the number of rows and columns. 1 / 3 has no exact float value, so
    // these two are compared with a tolerance.
    EXPECT_FLOAT_EQ(u.row_scale, c.expected.row_scale);
    EXPECT_FLOAT_EQ(u.column_scale, c.expected.column_scale);
    EXPECT_EQ(u.frame, 0);
    EXPECT_EQ(u.uv_scale_offset, glm::vec4(1.0f, 1.0f, 0.0f, 0.0f));
    // A sheet is one still picture cut up by its rectangle, so it has no animated texture. Frames
    // that come from the file itself need the draw call to be listed here.
    EXPECT_EQ(bundle.object->m_anim_textures.count("a"), c.expected.use_uv_sheet ? 0u : 1u);
  }
}

TEST(MeshObjectTextures, EntriesSharingAnAnimatedTextureEachGetAFlipBook) {
  // Frames of 100 ms: one tick each at 10 fps, two at 20.
  MeshBundle bundle(Materials(R"({"a": {"tex_albedo": "anim.webp", "uv_anim_fps_rate": 10},
                                  "b": {"tex_albedo": "anim.webp", "uv_anim_fps_rate": 20}})",
                              {{"anim.webp", Fixture("anim_100.webp")}}));
  const auto& o = *bundle.object;
  ASSERT_EQ(o.m_uv_configs.size(), 2u);
  // Both entries name one file, so they share one texture even though their rates differ.
  EXPECT_EQ(o.m_anim_textures.at("a"), o.m_anim_textures.at("b"));
  EXPECT_EQ(o.m_uv_configs.at("a").uv_anim_frame_num, 3);
  // The flip-book counts ticks, not pictures. Three frames of 100 ms last 300 ms: 3 ticks at 10
  // fps and 6 at 20. Each entry keeps its own count, while the shared texture holds a single one.
  EXPECT_EQ(o.m_uv_configs.at("b").uv_anim_frame_num, 6);
  EXPECT_EQ(o.m_anim_textures.at("a")->GetFrameCount(), 6);  // the later entry's rate holds
}

}  // namespace

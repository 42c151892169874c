// Lite items: signed packages unpacked into decoded images and avatar texts under a host index,
// which scripts then take textures from by that index.
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "core/gl/gl_texture.h"
#include "core/mesh/bs_bulk_data.h"
#include "core/raw_lite_item.h"
#include "modules/global/blendshape/avatar_script_helpers.h"
#include "modules/global/blendshape/blendshape_script_args.h"
#include "tests/core/log_capture.h"
#include "tests/support/mesh_package_writer.h"
#include "tests/core/settings/settings_support.h"

namespace kelo::test {
namespace {

// Encodes a single-colour image in memory. The writer takes a plain function pointer, so the
// lambda captures nothing and reaches the string through the context pointer. It appends, which
// keeps the result right however many pieces the data comes in.
std::string Png(int w, int h) {
  std::vector<uint32_t> px(size_t(w) * size_t(h), 0xff336699u);
  std::string out;
  stbi_write_png_to_func(
      [](void* ctx, void* data, int size) { static_cast<std::string*>(ctx)->append(static_cast<const char*>(data), size_t(size)); },
      &out, w, h, 4, px.data(), w * 4);
  return out;
}

// Each text is different, so a value stored in the wrong field of the item is noticed.
const PackageEntries kAvatarTexts = {
    {"globals.json", "{\"g\": 1}"},         {"materials.json", "{\"m\": 2}"}, {"boneMap.json", "{\"b\": 3}"},
    {"dynamicBone.json", "{\"d\": 4}"},      {"info.json", "{\"i\": 5}"},      {"builtin_info.json", "{\"name\": \"x\"}"},
};

// Mixes entries that become textures with entries that do not. The contents of photo.jpg are a
// valid PNG, so it is the name that rules it out. The broken and the empty image are left out
// without failing the package.
PackageEntries LitePackage() {
  PackageEntries e = kAvatarTexts;
  e["Textures/Face.PNG"] = Png(3, 2);
  e["eye.png"] = Png(1, 1);
  e["photo.jpg"] = Png(2, 2);      // not one of the image suffixes
  e["notes.txt"] = "text";
  e["broken.png"] = "not an image";
  e["empty.dds"] = "";
  return e;
}

class LiteItemTest : public ::testing::Test {
 protected:
  // Runs once because the script context is shared by the whole process. The global module is
  // created first, since the bindings are then reached through it.
  static void SetUpTestSuite() {
    Keys::Set();
    g_context.m_jscontext.CreateGlobalModule("Vantelisk");
    BindingAVTFuncsTOJS(g_context.m_jscontext);
  }
  void TearDown() override {
    // The item list is guarded by this mutex, so it is held while the list is emptied. Without the
    // clearing, items would stay under their indices for the next test.
    std::lock_guard<std::mutex> lock(g_context.GetGMutexRawLiteItemsUpdate());
    g_context.m_lite_items.clear();
  }
  static int Create(int index, const Blob& package) {
    return vkCreateLiteItemFromPackage(index, package.data(), int(package.size()));
  }
  // The lock covers only the lookup. The returned shared pointer keeps the item alive afterwards,
  // even if its index is replaced or cleared; it is null when nothing is stored there.
  static std::shared_ptr<CRawLiteItem> Lite(int index) {
    std::lock_guard<std::mutex> lock(g_context.GetGMutexRawLiteItemsUpdate());
    return g_context.GetRawLiteItemFromUpdateList(index);
  }
  // The texture a script receives from LoadTextureFromLiteItem.
  static std::shared_ptr<GLTexture> ScriptTexture(const std::string& call) {
    // The call is wrapped in an object so that its result can be read back as a property. The
    // parentheses make the script engine take the braces as an object and not as a block. The push
    // and the pop must stay paired, or each call would leave a value on the script stack.
    duk_context* ctx = g_context.m_jscontext.get();
    DukValue holder = dukglue_peval<DukValue>(ctx, ("({t: " + call + "})").c_str());
    holder.push();
    auto out = script_args::PropShared<GLTexture>(ctx, -1, "t");
    duk_pop(ctx);
    return out;
  }
};

TEST_F(LiteItemTest, ASignedPackageGivesImagesByLowerCaseNameAndItsTexts) {
  LogCapture log;
  ASSERT_EQ(Create(7, Sealed(PlainPackage(LitePackage()))), 1);
  EXPECT_TRUE(log.Has("vkCreateLiteItemFromPackage: handle = 7"));
  EXPECT_TRUE(log.Has("vkCreateLiteItemFromPackage finish.\n"));
  const auto item = Lite(7);
  ASSERT_TRUE(item);
  std::set<std::string> names;
  for (const auto& [name, texture] : item->m_preparsed_images) names.insert(name);
  // Of the five entries that are not avatar texts, two remain, and the upper-case path is stored
  // in lower case.
  EXPECT_EQ(names, (std::set<std::string>{"textures/face.png", "eye.png"}));
  const std::shared_ptr<GLTexture> face = item->m_preparsed_images.at("textures/face.png");
  EXPECT_EQ(face->width, 3);
  EXPECT_EQ(face->height, 2);
  // Pairs each text field with its entry name through member pointers, so one loop can compare
  // them all.
  const std::pair<std::string CRawLiteItem::*, const char*> texts[] = {
      {&CRawLiteItem::m_globals_json, "globals.json"},     {&CRawLiteItem::m_materials_json, "materials.json"},
      {&CRawLiteItem::m_bone_map_json, "boneMap.json"},    {&CRawLiteItem::m_dynamic_bone_json, "dynamicBone.json"},
      {&CRawLiteItem::m_info_json, "info.json"},           {&CRawLiteItem::m_builtin_info_json, "builtin_info.json"},
  };
  for (const auto& [field, entry] : texts) EXPECT_EQ((*item).*field, kAvatarTexts.at(entry)) << entry;
  // Without avatar.json the package still loads; the blendshape fields just stay empty.
  EXPECT_TRUE(item->m_avatar_json.empty());
  EXPECT_FALSE(item->m_bs_bulk_data);
  EXPECT_FALSE(item->m_bs_header);

  // A script takes the texture by index and any-case name; the texture outlives the item.
  EXPECT_EQ(ScriptTexture("Vantelisk.LoadTextureFromLiteItem(7, 'TEXTURES/face.png')"), face);
  // An index with no item and an entry that was not decoded both give the script no texture
  // instead of an error.
  EXPECT_EQ(ScriptTexture("Vantelisk.LoadTextureFromLiteItem(8, 'eye.png')"), nullptr);
  EXPECT_EQ(ScriptTexture("Vantelisk.LoadTextureFromLiteItem(7, 'photo.jpg')"), nullptr);
  // Destroying the items empties the lite item list too, so index 7 no longer resolves for C++ or
  // for scripts. The local pointers still hold what they were given.
  g_context.DestroyAllItems();
  EXPECT_FALSE(Lite(7));
  EXPECT_EQ(ScriptTexture("Vantelisk.LoadTextureFromLiteItem(7, 'eye.png')"), nullptr);
  EXPECT_EQ(face->width, 3);
}

// Index 3 is filled first, so each refusal can be checked for leaving the stored item alone. The
// same ZIP fails in different ways by size: in full it is recognised as a plain archive, and cut
// to 31 bytes it is one byte short of an envelope.
TEST_F(LiteItemTest, OnlySignedEnvelopesAreStored) {
  const Blob plain = PlainPackage(LitePackage());
  const Blob forged = SealedWithBadSignature(plain);
  struct Case {
    const char* what;
    const void* data;
    int size;
    const char* line;
  } cases[] = {
      {"plain ZIP", plain.data(), int(plain.size()), "Error: -2: package is a plain ZIP archive, not an envelope\n"},
      {"null", nullptr, 0, "Error: -1: package data is null\n"},
      {"31 bytes", plain.data(), 31,
       "Error: -1: package of 31 bytes is too short: fewer than the 32 bytes of an envelope\n"},
      {"negative size", plain.data(), -4, "Error: -1: package size -4 is negative\n"},
      {"signature does not verify", forged.data(), int(forged.size()),
       "VerifySignature Error: 0: package signature does not verify\n"},
  };
  ASSERT_EQ(Create(3, Sealed(PlainPackage(kAvatarTexts))), 1);
  // Comparing shared pointers compares identity, so an equal item rebuilt from the same package
  // would not pass.
  const auto before = Lite(3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LogCapture log;
    EXPECT_EQ(vkCreateLiteItemFromPackage(3, c.data, c.size), 0);
    EXPECT_TRUE(log.Has(c.line)) << log.text();
    EXPECT_EQ(Lite(3), before);  // the earlier item stays
  }
}

// Three creations leave two items: the second one for index 1 takes the place of the first and
// does not touch index 2. The package for index 2 uses the other envelope form, so both forms are
// accepted.
TEST_F(LiteItemTest, ALaterItemReplacesTheOneUnderItsIndex) {
  ASSERT_EQ(Create(1, Sealed(PlainPackage({{"info.json", "first"}}))), 1);
  ASSERT_EQ(Create(2, Sealed(PlainPackage({{"info.json", "other"}}), true)), 1);
  ASSERT_EQ(Create(1, Sealed(PlainPackage({{"info.json", "second"}}))), 1);
  EXPECT_EQ(Lite(1)->m_info_json, "second");
  EXPECT_EQ(Lite(2)->m_info_json, "other");
  EXPECT_EQ(g_context.m_lite_items.size(), 2u);
}

TEST_F(LiteItemTest, AvatarBlendshapesLoadWithTheirHeader) {
  PackageSpec spec = HeadSpec(2);
  // Set before WritePackage, which turns the spec into the header and the data; a later change
  // would not reach the package.
  spec.feature_pos = {1.f, 2.f, 3.f};
  const Package bs = WritePackage(spec);
  PackageEntries e = {{"avatar.json", bs.HeaderText()},
                      {"avatar.bin", std::string(bs.blob.begin(), bs.blob.end())}};
  ASSERT_EQ(Create(5, Sealed(PlainPackage(e))), 1);
  const auto item = Lite(5);
  // The header is kept twice, as the exact text of the entry and as the parsed object checked
  // below.
  EXPECT_EQ(item->m_avatar_json, bs.HeaderText());
  ASSERT_TRUE(item->m_bs_bulk_data);
  ASSERT_TRUE(item->m_bs_header);
  EXPECT_EQ(*item->m_bs_header, bs.header);
  EXPECT_EQ(item->m_feature_pos, spec.feature_pos);

  // A header that does not load stores nothing.
  e["avatar.json"] = "{\"ofs_vbo_dyn\": ";
  // The JSON is cut off after a key while avatar.bin is unchanged, so the header alone causes the
  // refusal. Unlike a broken image, which is only left out, it refuses the whole package, and
  // index 6 stays empty.
  LogCapture log;
  EXPECT_EQ(Create(6, Sealed(PlainPackage(e))), 0);
  EXPECT_FALSE(Lite(6));
}

}  // namespace
}  // namespace kelo::test

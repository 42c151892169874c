// "LoadTexture" and "GetTextureId" on the current item's package, on a real GL context.
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <memory>
#include <string>
#include <vector>

#include "common/zip_file.h"
#include "core/gl/gl_loader.h"
#include "core/gl/gl_texture.h"
#include "core/raw_item.h"
#include "support/gl_test.h"
#include "support/zip_writer.h"
#include "tests/modules/modules_heap.h"

namespace kelo::test {
namespace {

// The PNG writer passes back the context pointer it was given, here the output string. Appending
// instead of assigning keeps the result whole if the data comes in several pieces.
void Append(void* out, void* data, int size) {
  auto* bytes = static_cast<std::string*>(out);
  bytes->append(static_cast<const char*>(data), static_cast<size_t>(size));
}

std::string Png2x2() {
  const unsigned char rgba[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  std::string out;
  // The last argument is the row stride: 2 pixels of 4 bytes make 8.
  stbi_write_png_to_func(Append, &out, 2, 2, 4, rgba, 8);
  return out;
}

class TexturesTest : public GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    ASSERT_TRUE(kelo::InitOpenGL());
    ModulesHeap();
    ZipWriter zip;
    zip.Add("images/Own.png", Png2x2());
    zip.Add("images/other.png", Png2x2());
    auto archive =
        std::make_shared<CVeraRUD::CZipFile>(std::make_shared<std::vector<unsigned char>>(zip.Finish()));
    item_ = std::make_shared<CRawItem>(archive);
    // The table key is lower case while the archive entry is "images/Own.png". Scripts that ask
    // for 'IMAGES/own.png' must still land on this entry, so the lookup cannot depend on the case
    // of the request.
    item_->m_preload_textures["images/own.png"] = GLTexture::New(archive, "images/Own.png", 0, 0,
                                                                 imgTool::LOAD_QUALITY_FULL, -1);
    g_context.switchCurrentItem(item_.get());
  }
  void TearDown() override {
    // The script globals hold textures, so they are cleared and collected while the GL context
    // still exists. Duktape can need a second pass to free objects whose finalizers ran in the
    // first. The item is reset only after the context has stopped pointing at it.
    EvalOnModules("t1 = t2 = o1 = o2 = undefined;");
    duk_gc(g_context.m_jscontext.get(), 0);
    duk_gc(g_context.m_jscontext.get(), 0);
    g_context.switchCurrentItem(nullptr);
    item_.reset();
    GLTest::TearDown();
  }
  std::shared_ptr<CRawItem> item_;
};

TEST_F(TexturesTest, TableTexturesAreSharedAndOthersAreNew) {
  EXPECT_EQ(RunOnModules("t1 = Vantelisk.LoadTexture('IMAGES/own.png', 0, 1); t2 = Vantelisk.LoadTexture('images/own.png', 1, 3);"
                         "var a = Vantelisk.GetTextureId(t1), b = Vantelisk.GetTextureId(t2);"
                         "return (a > 0) + ',' + (a === b);"),
            "true,true");
  // The second call's settings replace the first's on the item's own texture.
  EXPECT_EQ(item_->m_preload_textures["images/own.png"]->wrapMode, 3);
  EXPECT_EQ(item_->m_preload_textures["images/own.png"]->mipmap, 1);
  // This image is in the archive but not in the preload table, so two calls give two textures.
  // Both stay in globals, so neither id can be freed and handed out again before the comparison.
  EXPECT_EQ(RunOnModules("o1 = Vantelisk.LoadTexture('images/other.png'); o2 = Vantelisk.LoadTexture('images/other.png');"
                         "var a = Vantelisk.GetTextureId(o1), b = Vantelisk.GetTextureId(o2);"
                         "return (a > 0) + ',' + (a !== b);"),
            "true,true");
}

TEST_F(TexturesTest, NothingToLoadGivesUndefinedAndNonTexturesZero) {
  // join writes undefined as empty text, so three undefined results leave just the two commas.
  EXPECT_EQ(RunOnModules("return [Vantelisk.LoadTexture(''), Vantelisk.LoadTexture('missing.png'),"
                         " Vantelisk.LoadTexture(5)].join(',') === ',,';"),
            "true");
  EXPECT_EQ(RunOnModules("return [Vantelisk.GetTextureId({}), Vantelisk.GetTextureId(gl), Vantelisk.GetTextureId(7),"
                         " Vantelisk.GetTextureId()].join(',');"),
            "0,0,0,0");
  g_context.switchCurrentItem(nullptr);
  EXPECT_EQ(RunOnModules("return Vantelisk.LoadTexture('images/own.png');"), "undefined");
}

}  // namespace
}  // namespace kelo::test

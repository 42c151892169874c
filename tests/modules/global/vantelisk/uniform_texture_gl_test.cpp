// "tex_" uniform values given as GLTexture handles, on the 3.3 compatibility and core contexts:
// the handle's GL name is stored (made on first use); other native handles are not textures.
#include <memory>

#include "core/gl/gl_api.h"
#include "core/gl/gl_texture.h"
#include "core/mesh/bs_bulk_data.h"
#include "modules/global/blendshape/blendshape_script_args.h"
#include "modules/global/blendshape/blendshape_script_uniforms.h"
#include "support/gl_test.h"
#include "tests/core/gl/gl_flags.h"
#include "tests/core/gl/technique_support.h"
#include "tests/modules/global/blendshape/blendshape_script_fixture.h"

namespace kelo::test {
namespace {

// Passes four kinds of "tex_" value through the uniform path and checks the texture names stored
// for them, once per context type. Native handles are published as script globals, Map2Array
// flattens the object that holds them, and UpdateUniform reads the flat list into the set's
// textures map. The script is destroyed before the base fixture is torn down, while the context
// still exists.
template <class Base>
class UniformTexture : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    ResetGLFlags();
    LoadGL();
    script = std::make_unique<BlendshapeScript>();
  }
  void TearDown() override {
    script.reset();
    Base::TearDown();
  }
  std::unique_ptr<BlendshapeScript> script;
};

using Contexts = ::testing::Types<GLTest, GLCoreTest>;
TYPED_TEST_SUITE(UniformTexture, Contexts);

TYPED_TEST(UniformTexture, TextureHandleGivesItsGLNameAndOtherHandlesDoNot) {
  // 2 x 2 pixels of 4 bytes make 16. The array deleter is needed because a shared_ptr<uint8_t>
  // would otherwise use plain delete on memory from new[].
  std::shared_ptr<uint8_t> pixels(new uint8_t[16](), std::default_delete<uint8_t[]>());
  auto texture = std::make_shared<GLTexture>("t", pixels, 2, 2, 0, 0, 0, 4);
  duk_context* ctx = this->script->heap.get();
  duk_push_global_object(ctx);
  script_args::PutShared(ctx, -1, "T", texture);
  script_args::PutShared(ctx, -1, "D", std::make_shared<CBSBulkData>());
  duk_pop(ctx);
  // A name of 0 here proves that the nonzero one found later was made by the steps in between.
  ASSERT_EQ(texture->getTex(), 0u);
  DukValue flat = this->script->Eval("Vantelisk.Map2Array({tex_t: T, tex_d: D, tex_o: {}, tex_n: 3});");
  auto set = std::make_shared<UniformStruct>();
  UpdateUniform(set, flat);
  EXPECT_NE(texture->getTex(), 0u);
  EXPECT_EQ(set->textures.at("tex_t"), texture->getTex());
  EXPECT_TRUE(glIsTexture(set->textures.at("tex_t")));
  // A handle of another native type and a plain object both give 0, while a plain number is taken
  // as the GL name itself.
  EXPECT_EQ(set->textures.at("tex_d"), 0u);
  EXPECT_EQ(set->textures.at("tex_o"), 0u);
  EXPECT_EQ(set->textures.at("tex_n"), 3u);
}

}  // namespace
}  // namespace kelo::test

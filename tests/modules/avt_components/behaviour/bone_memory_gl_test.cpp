// A bone memory's float texture on a real context: 3 x bones RGBA32F texels, row x of bone y at
// texel (x, y), updated in place every upload and made again after a GL release.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/gl/gl_texture.h"
#include "core/kelo_context.h"
#include "tests/core/gl/render_target_support.h"
#include "tests/modules/avt_components/behaviour/animator_test_support.h"

namespace Controller {
namespace {

using kelo::test::TexLevelParameter;
using kelo::test::TexParameter;

class BoneTexture : public kelo::test::RenderTargetFixture<kelo::test::GLTest> {
 protected:
  void TearDown() override {
    // The list is static and outlives the test, so names queued by a release here would otherwise
    // still be waiting in the next one.
    KeloContext::g_gl_pending_discard_texture_obj.clear();
    RenderTargetFixture::TearDown();
  }
  static std::vector<float> Read(GLuint tex, int height) {
    // Three texels of four floats for each bone, 480 floats for 40 bones. The fill of -1 keeps a
    // read that wrote nothing from looking like zeros.
    std::vector<float> texels(size_t(3 * height * 4), -1.0f);
    glBindTexture(GL_TEXTURE_2D, tex);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, texels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return texels;
  }
  // Texel (x, y) against row x of bone y.
  static void ExpectRows(const std::vector<float>& texels, const float* rows, int bones) {
    // Twelve floats make one bone, so texel x of row y starts at 12y + 4x in both arrays. The
    // comparison is exact because a 32-bit float format stores the values unchanged.
    for (int y = 0; y < bones; ++y)
      for (int x = 0; x < 3; ++x)
        for (int c = 0; c < 4; ++c)
          ASSERT_EQ(texels[size_t((y * 3 + x) * 4 + c)], rows[y * 12 + x * 4 + c]) << "texel " << x << ", " << y;
  }
};

TEST_F(BoneTexture, FortyBonesUploadAsThreeByForty) {
  AnimatorComponent animator;
  const std::string chain = test::Chain(40);
  ASSERT_TRUE(animator.MergeBoneToSkeletonTree(test::HashOf(chain), chain, 75));
  const std::shared_ptr<BoneMemory> memory = animator.GetBoneMemory(test::HashOf(chain));
  float* rows = memory->data->data();
  // Every float gets its own value, from -7 up to 232.5, all exact in binary. A swapped row shows,
  // and so does a format that clamps to 0..1.
  for (size_t i = 0; i < memory->data->size(); ++i) rows[i] = float(i) * 0.5f - 7.0f;

  memory->AnimationDataToTexutre();
  ASSERT_NE(memory->texture, nullptr);
  const GLuint tex = memory->texture->getTex();
  ASSERT_NE(tex, 0u);
  EXPECT_EQ(memory->texture->name, "AnimationDeform");
  EXPECT_EQ(memory->texture->getWidth(), 3);
  EXPECT_EQ(memory->texture->getHeight(), 40);
  // The upload must leave no 2D texture bound behind it.
  EXPECT_EQ(kelo::test::Int(GL_TEXTURE_BINDING_2D), 0);
  EXPECT_EQ(TexLevelParameter(tex, GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA32F);
  EXPECT_EQ(TexLevelParameter(tex, GL_TEXTURE_WIDTH), 3);
  EXPECT_EQ(TexLevelParameter(tex, GL_TEXTURE_HEIGHT), 40);
  EXPECT_EQ(TexParameter(tex, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
  EXPECT_EQ(TexParameter(tex, GL_TEXTURE_MAG_FILTER), GL_NEAREST);
  EXPECT_EQ(TexParameter(tex, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
  ExpectRows(Read(tex, 40), rows, 40);

  // A posed skeleton's rows go into the same texture.
  const float up[] = {0.0f, 3.0f, 0.0f};
  ASSERT_TRUE(animator.SetBoneLocalTranslationToSkeletonTree("Bone5", up));
  // The order matters: global transforms come from the local ones just changed, deltas from the
  // globals, and the copy takes the deltas.
  animator.SkeletonTreeLocalToGlobal();
  animator.SkeletonTreeGlobalToDelta();
  animator.CopyToBoneMemory();
  // Index 67 is bone 5, row 1, last component, which is the y translation. The pointer taken
  // before the pose is still used, so the copy must write into the same array.
  ASSERT_NEAR(rows[5 * 12 + 7], 2.0f, 1e-5f);  // one unit above its rest place of 1
  memory->AnimationDataToTexutre();
  // The same name shows that the second upload reused the texture instead of making another.
  EXPECT_EQ(memory->texture->getTex(), tex);
  ExpectRows(Read(tex, 40), rows, 40);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(BoneTexture, AReleaseQueuesTheNameAndTheNextUploadMakesANewOne) {
  AnimatorComponent animator;
  const std::string chain = test::Chain(4);
  ASSERT_TRUE(animator.MergeBoneToSkeletonTree(test::HashOf(chain), chain, 75));
  const std::shared_ptr<BoneMemory> memory = animator.GetBoneMemory(test::HashOf(chain));
  // Releasing before the first upload must neither fail nor create a texture.
  memory->ReleaseGLResources();  // nothing to give back yet
  EXPECT_EQ(memory->texture, nullptr);

  memory->AnimationDataToTexutre();
  const GLuint first = memory->texture->getTex();
  ASSERT_NE(first, 0u);
  memory->ReleaseGLResources();
  // The texture object survives its release with name 0; the GL name itself goes to the pending
  // list checked next.
  EXPECT_EQ(memory->texture->getTex(), 0u);
  const auto& pending = KeloContext::g_gl_pending_discard_texture_obj;
  EXPECT_NE(std::find(pending.begin(), pending.end(), first), pending.end());

  // New values show that the second texture is filled from the current data.
  std::fill(memory->data->data(), memory->data->data() + memory->data->size(), 0.25f);
  memory->AnimationDataToTexutre();
  const GLuint second = memory->texture->getTex();
  ASSERT_NE(second, 0u);
  ExpectRows(Read(second, 4), memory->data->data(), 4);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
}  // namespace Controller

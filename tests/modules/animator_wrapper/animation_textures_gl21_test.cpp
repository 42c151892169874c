// The loaders' textures on the 2.1 context (float textures and half-float uploads).
#include "tests/modules/animator_wrapper/animation_texture_checks.h"

#include <cstring>

#include "support/gl_test.h"

namespace {

namespace checks = kelo::test::animation_textures;
using kelo::test::AnimatorScriptHeap;

// Runs the shared texture checks on a GL 2.1 context, with a new script heap for each test. The
// heap lives strictly inside the context's lifetime: setup makes it after the GL functions are
// loaded, and teardown releases it before the base class ends the context.
class AnimationTextures21 : public kelo::test::GL21Test {
 protected:
  void SetUp() override {
    GL21Test::SetUp();
    checks::LoadLibraryGL();
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // The pointer is tested before strstr reads it. A failed assertion leaves SetUp before the
    // heap is made, so TearDown may find script null, which reset() accepts.
    ASSERT_TRUE(extensions && std::strstr(extensions, "GL_ARB_texture_float"));
    ASSERT_TRUE(std::strstr(extensions, "GL_ARB_half_float_pixel"));
    script = std::make_unique<AnimatorScriptHeap>();
  }
  void TearDown() override {
    script.reset();
    GL21Test::TearDown();
  }
  std::unique_ptr<AnimatorScriptHeap> script;
};

TEST_F(AnimationTextures21, FrameTextureShowsTheUploadedFrame) {
  checks::FrameTextureShowsTheUploadedFrame(*script, variant());
}
TEST_F(AnimationTextures21, FrameArrayTakesConvertedHalves) { checks::FrameArrayTakesConvertedHalves(*script); }
TEST_F(AnimationTextures21, ClusterCountsAreConvertedAndBounded) {
  checks::ClusterCountsAreConvertedAndBounded(*script);
}
TEST_F(AnimationTextures21, BoneMemoryTextureHoldsTheMatrixRows) {
  checks::BoneMemoryTextureHoldsTheMatrixRows(*script);
}

}  // namespace

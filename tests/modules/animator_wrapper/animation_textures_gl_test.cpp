// The loaders' textures on the 3.3 compatibility and core contexts.
#include "tests/modules/animator_wrapper/animation_texture_checks.h"

#include "support/gl_test.h"

namespace {

namespace checks = kelo::test::animation_textures;
using kelo::test::AnimatorScriptHeap;

// Runs each check once per context type in Contexts, so a new context needs only another entry in
// that list. The base fixture brings up the context, and the script heap is made after it and
// dropped before it ends.
template <typename Base>
class AnimationTextures : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    checks::LoadLibraryGL();
    script = std::make_unique<AnimatorScriptHeap>();
  }
  void TearDown() override {
    // Releasing the heap first means that whatever it frees while finishing still finds the
    // context in place.
    script.reset();
    Base::TearDown();
  }
  std::unique_ptr<AnimatorScriptHeap> script;
};

using Contexts = ::testing::Types<kelo::test::GLTest, kelo::test::GLCoreTest>;
TYPED_TEST_SUITE(AnimationTextures, Contexts);

// The base class depends on the template parameter, so inherited members such as script and
// variant() are reached through this->.
TYPED_TEST(AnimationTextures, FrameTextureShowsTheUploadedFrame) {
  checks::FrameTextureShowsTheUploadedFrame(*this->script, this->variant());
}
TYPED_TEST(AnimationTextures, FrameArrayTakesConvertedHalves) { checks::FrameArrayTakesConvertedHalves(*this->script); }
TYPED_TEST(AnimationTextures, ClusterCountsAreConvertedAndBounded) {
  checks::ClusterCountsAreConvertedAndBounded(*this->script);
}
TYPED_TEST(AnimationTextures, UploadsThatDoNotFitAreRefused) { checks::UploadsThatDoNotFitAreRefused(*this->script); }
TYPED_TEST(AnimationTextures, AFramesEntryWithoutAValueIsRefused) {
  checks::AFramesEntryWithoutAValueIsRefused(*this->script);
}
TYPED_TEST(AnimationTextures, BoneMemoryTextureHoldsTheMatrixRows) {
  checks::BoneMemoryTextureHoldsTheMatrixRows(*this->script);
}

}  // namespace

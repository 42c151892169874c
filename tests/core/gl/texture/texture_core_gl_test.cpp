// Textures on a 3.3 core-profile context.
#include "tests/core/gl/render_target_support.h"
#include "tests/core/gl/texture/texture_contexts.h"

namespace kelo::test {
namespace {

using CoreTextures = RenderTargetFixture<GLCoreTest>;

TEST_F(CoreTextures, CreateUploadAndDecode) { ExpectTexturesWork(); }

}  // namespace
}  // namespace kelo::test

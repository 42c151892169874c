// Textures on the 2.1 context.
#include "tests/core/gl/render_target_support.h"
#include "tests/core/gl/texture/texture_contexts.h"

namespace kelo::test {
namespace {

using Textures21 = RenderTargetFixture<GL21Test>;

TEST_F(Textures21, CreateUploadAndDecode) {
  ASSERT_EQ(GLVersion.major, 2);
  ExpectTexturesWork();
}

}  // namespace
}  // namespace kelo::test

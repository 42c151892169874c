// Sprites on the GL 2.1 context.
#include <gtest/gtest.h>

#include "sprite_gl_fixture.h"

namespace kelo::test {
namespace {

using SpriteDraw21 = SpriteGLFixture<GL21Test>;

TEST_F(SpriteDraw21, LayersDecideTheOrderWithPremultipliedAlpha) { LayersDecideTheOrder(*this); }

}  // namespace
}  // namespace kelo::test

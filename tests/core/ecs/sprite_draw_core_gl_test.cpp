// Sprites on a core-profile context, in a process of their own: the GL layer probes the
// profile once per process.
#include <gtest/gtest.h>

#include "sprite_gl_fixture.h"

namespace kelo::test {
namespace {

using SpriteDrawCore = SpriteGLFixture<GLCoreTest>;

TEST_F(SpriteDrawCore, LayersDecideTheOrderWithPremultipliedAlpha) { LayersDecideTheOrder(*this); }

}  // namespace
}  // namespace kelo::test

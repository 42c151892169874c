// The avatar behaviour example frame by frame through vkRender on the 3.3 compatibility context.
#include <cstdio>

#include "tests/examples/avatar_behaviour.h"

#include <stb/stb_image_write.h>

namespace kelo::test {
namespace {

class AvatarBehaviour : public GLTest, public BehaviourFrames {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    SetUpLibraryOnThisContext();
    MakeExample();
  }
  void TearDown() override {
    DropExample();
    ReleaseLibraryGL();
    GLTest::TearDown();
  }
};

TEST_F(AvatarBehaviour, Explore) {
  for (int k = 0; k < 26; ++k) {
    auto f = RenderFrame(k);
    if (k == 0 || k == 5 || k == 10 || k == 16 || k == 25) {
      std::string name = "/tmp/h97_f" + std::to_string(k) + ".png";
      stbi_write_png(name.c_str(), kBehaviourW, kBehaviourH, 4, f.data(), kBehaviourW * 4);
    }
  }
}

}  // namespace
}  // namespace kelo::test

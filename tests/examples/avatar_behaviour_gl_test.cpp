// The avatar behaviour example frame by frame through vkRender on the 3.3 compatibility context.
#include <cstdio>

#include "tests/examples/avatar_behaviour.h"
#include "modules/avt_components/behaviour/uv_animation_manager.h"
#include "modules/avt_components/bundles/mesh_component_object.h"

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
    auto& s = *Current()->state;
    std::printf("frame %d tracked %d rot %f %f %f %f expr %zu [%f %f %f] model %f %f %f root %f %f %f\n", k, s.face_tracked,
                s.face_rotation.x, s.face_rotation.y, s.face_rotation.z, s.face_rotation.w, s.tracked_expression.size(),
                s.tracked_expression.size() > 2 ? s.tracked_expression[0] : -1.f,
                s.tracked_expression.size() > 2 ? s.tracked_expression[1] : -1.f,
                s.tracked_expression.size() > 2 ? s.tracked_expression[2] : -1.f, s.model_matrix[3][0],
                s.model_matrix[3][1], s.model_matrix[3][2], s.root_matrix[3][0], s.root_matrix[3][1], s.root_matrix[3][2]);
    for (const auto& o : Current()->mesh_objects) {
      int frame = -1;
      glm::vec4 rect(-1.f);
      auto& uv = Scene()->uv_animation_manager;
      bool ok = uv.GetUVState(uv.FGetInstance(Current()->entity), o->GetUUID(), "screen", frame, rect);
      std::printf("  object %d configs %zu uv %d frame %d rect %f %f %f %f\n", o->GetUUID(), o->m_uv_configs.size(), ok, frame, rect.x, rect.y, rect.z, rect.w);
    }
    if (k == 0 || k == 5 || k == 10 || k == 16 || k == 25) {
      std::string name = "/tmp/h97_f" + std::to_string(k) + ".png";
      stbi_write_png(name.c_str(), kBehaviourW, kBehaviourH, 4, f.data(), kBehaviourW * 4);
    }
  }
}

}  // namespace
}  // namespace kelo::test

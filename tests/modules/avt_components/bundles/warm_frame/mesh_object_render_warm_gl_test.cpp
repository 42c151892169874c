// A lit, shadowed avatar frame drawn again and again, rigid and skinned (whose draws write the
// bone count into their defines): once warm it allocates nothing, builds no program, makes no GL
// object and logs nothing at info level or above.
#include <gtest/gtest.h>

#include <array>
#include <optional>

#include "core/gl/gl_api.h"
#include "support/alloc_counter.h"
#include "tests/core/log_capture.h"
#include "tests/modules/avt_components/bundles/avatar_draw_fixture.h"
#include "tests/modules/avt_components/scene/scene_gl_fixture.h"

namespace kelo::test {
namespace {

// The next name GL gives each kind of object; a kind made between two probes shows as a gap.
struct NameProbe {
  std::array<GLuint, 5> names{};
  NameProbe() {
    glGenBuffers(1, &names[0]);
    glGenTextures(1, &names[1]);
    glGenVertexArrays(1, &names[2]);
    glGenFramebuffers(1, &names[3]);
    names[4] = glCreateProgram();
  }
};

class WarmMeshRender : public SceneGLFixture<GLTest> {
 protected:
  void TearDown() override {
    scene_.reset();
    g_context.ReleaseGLResources();
    GLRenderTarget::CurRtt = nullptr;
    SceneGLFixture<GLTest>::TearDown();
  }
  void WarmFrames(PackageEntries package);
  std::optional<AvatarDrawScene> scene_;
};

TEST_F(WarmMeshRender, AShadowedLitFrameAllocatesBuildsAndMakesNothing) {
  for (const bool skinned : {false, true}) {
    SCOPED_TRACE(skinned ? "skinned" : "rigid");
    PackageEntries package = FloorAndBoxPackage(
        {{"tex_base_color", "floor.png"}, {"receive_shadow", 1.0}, {"enable_doubleside", 1}},
        {{"tex_base_color", "box.png"}, {"enable_doubleside", 1}},
        {{"floor.png", SolidImage(4, 4, 0xff78a0c8)}, {"box.png", SolidImage(4, 4, 0xff3cc85a)}});
    if (skinned)
      package["boneMap.json"] =
          R"({"Root_M": {"index": 0, "parentname": "NULL"}, "Head_M": {"index": 1, "parentname": "Root_M"}})";
    WarmFrames(std::move(package));
    scene_.reset();
    g_context.ReleaseGLResources();
  }
}

void WarmMeshRender::WarmFrames(PackageEntries package) {
  scene_.emplace(std::move(package));
  AvatarDrawScene& s = *scene_;
  s.Init();
  s.scene->enable_shadow = true;
  s.SetLight({1.0f, -1.0f, 0.0f}, true);
  DrawTarget target(16);
  for (int i = 0; i < 3; ++i) s.Frame(target);
  const Rgba warm = ReadPixel(11, 7);
  const size_t programs = s.globals->tech_map.size();
  ASSERT_EQ(programs, 4u);  // two draw calls in the shadow and the opaque queue

  const NameProbe first;
  const long before = bench::CppAllocations();
  for (int i = 0; i < 30; ++i) s.Frame(target);
  const long allocations = bench::CppAllocations() - before;
  const NameProbe second;
  EXPECT_EQ(allocations, 0);
  EXPECT_EQ(s.globals->tech_map.size(), programs);
  for (size_t k = 0; k < first.names.size(); ++k) EXPECT_EQ(second.names[k], first.names[k] + 1) << "kind " << k;
  {
    LogCapture log;
    Log::Instance()->SetLogLevel(2);  // the render targets' own debug lines aside
    s.Frame(target);
    EXPECT_EQ(log.text(), "");
  }
  EXPECT_EQ(ReadPixel(11, 7), warm);
  EXPECT_EQ(GLErrorNow(), 0u);
}

}  // namespace
}  // namespace kelo::test

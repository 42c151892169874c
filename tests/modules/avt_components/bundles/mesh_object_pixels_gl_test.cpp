// An avatar mesh drawn as the frame renderer draws it, read back and compared with a CPU model of
// the fixture shader: light against no light, the cells of the base-colour texture, shadows of
// the box on the floor, the hidden neck's split index count, and the frame after a GL release.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "modules/avt_components/instance/gl_releasable.h"
#include "modules/avt_components/scene/material.h"
#include "tests/modules/avt_components/bundles/avatar_draw_fixture.h"
#include "tests/modules/avt_components/scene/scene_gl_fixture.h"

namespace kelo::test {
namespace {

constexpr int kSize = 16;
constexpr Rgba kFloorColour{200, 160, 120, 255};
constexpr Rgba kBoxColour{90, 200, 60, 255};

// Pixels on the floor beside the box, and right of it where a light from the left casts its
// shadow.
constexpr int kBesideX = 2, kShadowX = 11, kRow = 7;

nlohmann::json Settings(const char* texture, float receive_shadow = 0.0f) {
  return {{"tex_base_color", texture}, {"enable_doubleside", 1}, {"receive_shadow", receive_shadow}};
}

PackageEntries SolidPackage(float floor_receive_shadow = 0.0f) {
  return FloorAndBoxPackage(Settings("floor.png", floor_receive_shadow), Settings("box.png"),
                            {{"floor.png", SolidImage(4, 4, 0xff78a0c8)}, {"box.png", SolidImage(4, 4, 0xff3cc85a)}});
}

template <class Base>
class MeshPixelsT : public SceneGLFixture<Base> {
 public:
  void TearDown() override {
    scene_.reset();
    g_context.ReleaseGLResources();  // the shadow maps must not outlive this test's context
    GLRenderTarget::CurRtt = nullptr;
    SceneGLFixture<Base>::TearDown();
  }
  AvatarDrawScene& Make(const PackageEntries& files) {
    scene_.emplace(files);
    scene_->Init();
    return *scene_;
  }
  std::optional<AvatarDrawScene> scene_;
};

using MeshPixels = MeshPixelsT<GLTest>;
using MeshPixelsCore = MeshPixelsT<GLCoreTest>;

template <class Fixture>
void LitThenTurnedAway(Fixture& f) {
  AvatarDrawScene& s = f.Make(SolidPackage());
  DrawTarget target(kSize);
  s.Frame(target);
  ASSERT_EQ(GLErrorNow(), 0u);
  // Each opaque variant's text starts with its queue, then the platform line.
  ASSERT_EQ(s.object().m_render_key_vertex_shaders.size(), 2u);
  for (const auto& [key, vs] : s.object().m_render_key_vertex_shaders)
    EXPECT_EQ(key.rfind("RENDERQUEUE_4_\n#define USE_GL_COMPATIBLE\n", 0), 0u) << key;
  EXPECT_TRUE(ColorNear(ReadPixel(kBesideX, kRow), LitModel(kFloorColour, {0, 1, 0}, {0, -1, 0}, false)));
  EXPECT_TRUE(ColorNear(ReadPixel(kSize / 2, kSize / 2), LitModel(kBoxColour, {0, 1, 0}, {0, -1, 0}, false)));
  // A slanted light dims both by the cosine.
  s.SetLight({1.0f, -2.0f, 0.0f}, false);
  s.Frame(target);
  EXPECT_TRUE(ColorNear(ReadPixel(kBesideX, kRow), LitModel(kFloorColour, {0, 1, 0}, {1, -2, 0}, false)));
  // Turned away from the quad: nothing lit.
  s.SetLight({0.0f, 1.0f, 0.0f}, false);
  s.Frame(target);
  EXPECT_TRUE(ColorNear(ReadPixel(kBesideX, kRow), Rgba{0, 0, 0, 255}));
  EXPECT_TRUE(ColorNear(ReadPixel(kSize / 2, kSize / 2), Rgba{0, 0, 0, 255}));
}

TEST_F(MeshPixels, LitAgainstUnlit) { LitThenTurnedAway(*this); }
TEST_F(MeshPixelsCore, LitAgainstUnlit) { LitThenTurnedAway(*this); }

template <class Fixture>
void EachCell(Fixture& f) {
  const std::array<Rgba, 4> cells = {Rgba{255, 0, 0, 255}, Rgba{0, 255, 0, 255}, Rgba{0, 0, 255, 255},
                                     Rgba{255, 255, 0, 255}};
  AvatarDrawScene& s = f.Make(FloorAndBoxPackage(Settings("cells.png"), Settings("cells.png"),
                                                 {{"cells.png", QuadrantImage(kSize, cells)}}));
  DrawTarget target(kSize);
  s.Frame(target);
  ASSERT_EQ(GLErrorNow(), 0u);
  // Corners of the floor, clear of the box; u runs along x, v along z.
  for (auto [x, y] : {std::pair{2, 2}, {13, 2}, {2, 13}, {13, 13}}) {
    const glm::vec2 p = FloorPoint(x, y, kSize);
    const int cell = ((p.y + 1.0f) / 2.0f >= 0.5f ? 2 : 0) + ((p.x + 1.0f) / 2.0f >= 0.5f ? 1 : 0);
    EXPECT_TRUE(ColorNear(ReadPixel(x, y), LitModel(cells[cell], {0, 1, 0}, {0, -1, 0}, false))) << x << "," << y;
  }
}

TEST_F(MeshPixels, EachCellOfTheBaseColourTexture) { EachCell(*this); }
TEST_F(MeshPixelsCore, EachCellOfTheBaseColourTexture) { EachCell(*this); }

template <class Fixture>
void Shadows(Fixture& f) {
  struct Case {
    bool enable_shadow;
    float receive_shadow;
    bool shadowed;
  };
  const Case cases[] = {{true, 1.0f, true}, {false, 1.0f, false}, {true, 0.5f, false}};
  const glm::vec3 light(1.0f, -1.0f, 0.0f);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "shadows " << c.enable_shadow << " receive " << c.receive_shadow);
    AvatarDrawScene& s = f.Make(SolidPackage(c.receive_shadow));
    s.scene->enable_shadow = c.enable_shadow;
    s.SetLight(light, true);
    DrawTarget target(kSize);
    s.Frame(target);
    ASSERT_EQ(GLErrorNow(), 0u);
    EXPECT_TRUE(ColorNear(ReadPixel(kShadowX, kRow), LitModel(kFloorColour, {0, 1, 0}, light, c.shadowed)));
    EXPECT_TRUE(ColorNear(ReadPixel(kBesideX, kRow), LitModel(kFloorColour, {0, 1, 0}, light, false)));
    // The box's top is never in its own shadow.
    EXPECT_TRUE(ColorNear(ReadPixel(kSize / 2, kSize / 2), LitModel(kBoxColour, {0, 1, 0}, light, false)));
  }
}

TEST_F(MeshPixels, TheBoxShadowsTheFloorOnlyWithShadowsOnAndReceived) { Shadows(*this); }
TEST_F(MeshPixelsCore, TheBoxShadowsTheFloorOnlyWithShadowsOnAndReceived) { Shadows(*this); }

TEST_F(MeshPixels, TheFrameAfterAGLReleaseIsIdentical) {
  AvatarDrawScene& s = Make(SolidPackage(1.0f));
  s.scene->enable_shadow = true;
  s.SetLight({1.0f, -1.0f, 0.0f}, true);
  DrawTarget target(kSize);
  s.Frame(target);
  const std::vector<uint8_t> before = ReadPixels(0, 0, kSize, kSize);
  ASSERT_EQ(ReadPixel(kShadowX, kRow), LitModel(kFloorColour, {0, 1, 0}, {1, -1, 0}, true));
  Controller::GLReleasable::ReleaseAllGLResources();
  g_context.DeletePendingGLObjects();
  EXPECT_TRUE(s.object().m_object_ubos.empty() || s.object().m_object_ubos.begin()->second == 0);
  s.Frame(target);
  EXPECT_EQ(GLErrorNow(), 0u);
  EXPECT_EQ(ReadPixels(0, 0, kSize, kSize), before);
}

// A neck of 300 triangles whose first 100 form the part kept under a hidden neck.
PackageEntries NeckPackage() {
  PkgDrawCall neck;
  neck.name = "Neck";
  neck.vert_count = 16 * 11;
  neck.indices = GridIndices(16, 11);
  neck.extra = {{"ebo_split", {100}}};
  const Package mesh = WritePackage(MakeSpec({neck}));
  return {{"builtin_info.json", BuiltinName("body")},
          {"avatar.json", mesh.HeaderText()},
          {"avatar.bin", std::string(mesh.blob.begin(), mesh.blob.end())},
          {"materials.json", R"({"Neck": {"enable_doubleside": 1}})"},
          {"white.png", SolidImage(2, 2, 0xffffffff)}};
}

TEST_F(MeshPixels, AHiddenNeckDrawsItsSplitIndicesOnly) {
  AvatarDrawScene& s = Make(NeckPackage());
  ASSERT_EQ(s.object().m_draw_mesh->primitives.front().index_count, 900u);
  DrawTarget target(kSize);
  GLuint query = 0;
  glGenQueries(1, &query);
  for (auto [hide, indices] : {std::pair{true, 300u}, std::pair{false, 900u}}) {
    s.instance->state->hide_neck = hide;
    glBeginQuery(GL_PRIMITIVES_GENERATED, query);
    s.Frame(target);
    glEndQuery(GL_PRIMITIVES_GENERATED);
    GLuint drawn = 0;
    glGetQueryObjectuiv(query, GL_QUERY_RESULT, &drawn);
    EXPECT_EQ(drawn * 3, indices) << "hide_neck " << hide;
  }
  glDeleteQueries(1, &query);
  EXPECT_EQ(GLErrorNow(), 0u);
}

}  // namespace
}  // namespace kelo::test

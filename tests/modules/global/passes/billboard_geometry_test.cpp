// Billboard geometry without GL: the six-vertex block and the corners and uvs of each board form.
#include <array>
#include <string>

#include "modules/global/passes/billboard_pass.h"
#include "modules/global/passes/billboard_quad.h"
#include "tests/modules/modules_heap.h"

namespace kelo::test {
namespace {

using kelo::billboard::BoardType;

// Corner 1 is (10, 0, 2); adding the anchor gives (11, 2, 5) and the x sign makes it (-11, 2, 5),
// the first vertex expected. The block is 18 position floats followed by 12 uv floats, both in
// corner order 1, 0, 3, 1, 3, 2.
TEST(BillboardBlock, TwoTrianglesOneZeroThreeAndOneThreeTwo) {
  const float c[12] = {0, 0, 1, 10, 0, 2, 10, 20, 3, 0, 20, 4};
  const float uv[8] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f};
  const float anchor[3] = {1, 2, 3};
  const billboard::VertexBlock b = billboard::BuildVertexBlock(c, uv, anchor, -1.f, 1.f);
  const billboard::VertexBlock expected = {-11, 2, 5, -1, 2, 4, -1, 22, 7, -11, 2, 5, -1, 22, 7, -11, 22, 6,
                                           0.3f, 0.4f, 0.1f, 0.2f, 0.7f, 0.8f, 0.3f, 0.4f, 0.7f, 0.8f, 0.5f, 0.6f};
  EXPECT_EQ(b, expected) << "x flipped after the anchor, z never";
}

// Plain builds its corners from origin and size, and corner 0 takes the far u, hence uv (1, 0). Ex
// lists its points row by row, so its last two pairs change places: 6, 7 comes before 4, 5. Ex2
// passes both arrays through as given.
TEST(BillboardGeometry, CornersAndUvsOfEachForm) {
  duk_context* ctx = ModulesHeap().get();
  const struct {
    const char* geometry;
    BoardType type;
    std::array<float, 12> corners;
    std::array<float, 8> uv;
  } cases[] = {
      {"({x0:0, y0:0, dx:1, dy:1, u0:0, v0:0, du:1, dv:1})", BoardType::Plain,
       {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, {1, 0, 0, 0, 0, 1, 1, 1}},
      {"({x0:2, dx:3, z0:5})", BoardType::Plain, {2, 0, 5, 5, 0, 5, 5, 0, 5, 2, 0, 5}, {0, 0, 0, 0, 0, 0, 0, 0}},
      {"({vtx:[0,1, 2,3, 4,5, 6,7], z0:9, du:1})", BoardType::Ex,
       {0, 1, 9, 2, 3, 9, 6, 7, 9, 4, 5, 9}, {1, 0, 0, 0, 0, 0, 1, 0}},
      {"({v:[1,2,3,4,5,6,7,8,9,10,11,12], vt:new Float32Array([1,2,3,4,5,6,7,8])})", BoardType::Ex2,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {1, 2, 3, 4, 5, 6, 7, 8}},
  };
  for (const auto& c : cases) {
    // ReadGeometry looks at stack index -1, so the object must be on top, and the pop keeps the
    // shared context's stack level.
    EvalOnModules(c.geometry).push();
    std::array<float, 12> corners{};
    std::array<float, 8> uv{};
    EXPECT_TRUE(billboard::ReadGeometry(ctx, -1, c.type, corners.data(), uv.data())) << c.geometry;
    duk_pop(ctx);
    EXPECT_EQ(corners, c.corners) << c.geometry;
    EXPECT_EQ(uv, c.uv) << c.geometry;
  }
  // Seven numbers where vtx needs eight, two where v needs twelve, and no v at all.
  for (const char* shortGeometry : {"({vtx:[0,1,2,3,4,5,6]})", "({v:[1,2], vt:[1,2,3,4,5,6,7,8]})", "({vt:[]})"}) {
    EvalOnModules(shortGeometry).push();
    float corners[12], uv[8];
    const BoardType type = std::string(shortGeometry).find("vtx") != std::string::npos ? BoardType::Ex : BoardType::Ex2;
    EXPECT_FALSE(billboard::ReadGeometry(ctx, -1, type, corners, uv)) << shortGeometry;
    duk_pop(ctx);
  }
  EXPECT_EQ(billboard::TypeOf("billboard_ex2"), BoardType::Ex2);
  EXPECT_EQ(billboard::TypeOf("billboard_ex"), BoardType::Ex);
  // Matching is case-sensitive, and an unknown name falls back to Plain.
  EXPECT_EQ(billboard::TypeOf("Billboard_ex"), BoardType::Plain);
}

}  // namespace
}  // namespace kelo::test

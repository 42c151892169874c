/*
 * Checks the recipes that extend a list of landmarks with points computed from earlier ones.
 * Points are stored flat as x, y pairs, the input stays in front and new points are appended, so
 * the order of appending defines the numbering that later steps refer to. The tests recompute
 * selected points with Along from the output list itself, and so pin down both the formula and the
 * index. The last test covers the building blocks on four small points.
 */
#include "utils/landmark_densify.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using Points = std::vector<float>;

struct P {
  float x, y;
};

// Point i occupies floats 2 * i and 2 * i + 1.
P At(const Points& p, int i) { return {p[2 * i], p[2 * i + 1]}; }

// a + w * (b - a), per coordinate: the point w of the way from a to b.
P Along(P a, P b, float w) { return {a.x + w * (b.x - a.x), a.y + w * (b.y - a.y)}; }

// The bound is checked first, so a list that is too short fails without being read past its end.
// The tolerance leaves room for a few float roundings at coordinates of several hundred.
void ExpectPoint(const Points& p, int i, P want, const char* what) {
  ASSERT_LT(2 * i + 1, static_cast<int>(p.size())) << what;
  EXPECT_NEAR(p[2 * i], want.x, 2e-4f) << what << " point " << i;
  EXPECT_NEAR(p[2 * i + 1], want.y, 2e-4f) << what << " point " << i;
}

// The points are random and form no real face. That is enough, because the recipes choose points
// by index and not by position.
Points Face(int points, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> u(0, 720);
  Points p(2 * points);
  for (auto& v : p) v = u(rng);
  return p;
}

TEST(LandmarkDensify, RecipesGiveTheirPointCounts) {
  const Points f75 = Face(75, 1);
  const Points f252 = Face(252, 2);
  // in refers to the lists declared above, which outlive the table, while out holds the recipe's
  // result.
  struct Case {
    const char* name;
    Points out;
    const Points& in;
    size_t points;
  };
  const Case cases[] = {
      {"face", InterpolateFaceLandmarks(f75), f75, 245},
      {"part2", InterpolateFaceLandmarksPart2(f252), f252, 283},
      {"part3", InterpolateFaceLandmarksPart3(f252), f252, 283},
      {"hair", InterpolateFaceLandmarksPartHair(f252, {}), f252, 290},
      {"mouth", InterpolateMouthLandmarks(f75), f75, 106},
      {"eye", InterpolateEyeLandmarks(f75), f75, 113},
  };
  for (const Case& c : cases) {
    // The vectors count floats, two for each point.
    EXPECT_EQ(c.out.size(), 2 * c.points) << c.name;
    EXPECT_TRUE(std::equal(c.in.begin(), c.in.end(), c.out.begin())) << c.name << " keeps its input first";
  }
  // The face recipe feeds the extension recipes.
  Points ext = InterpolateFaceLandmarks(f75);
  // The face recipe gives 245 points and the extension recipes here work on 252, so the seven
  // missing ones are filled in as (1, 1).
  ext.resize(2 * 252, 1.0f);
  EXPECT_EQ(InterpolateFaceLandmarksPart2(ext).size(), 2u * 283);
}

TEST(LandmarkDensify, FaceRecipeNumbering) {
  const Points in = Face(75, 3);
  const Points p = InterpolateFaceLandmarks(in);
  auto mid = [&](int i, int j) { return Along(At(p, i), At(p, j), 0.5f); };
  // Points 75 to 88 are the midpoints of neighbouring contour points: 75 + i lies between i and i
  // + 1.
  ExpectPoint(p, 75, mid(0, 1), "contour midpoint");
  ExpectPoint(p, 88, mid(13, 14), "last contour midpoint");
  ExpectPoint(p, 89, mid(18, 24), "first pair");
  ExpectPoint(p, 92, mid(1, 27), "pair");
  ExpectPoint(p, 93, mid(92, 36), "reads the point just appended");
  ExpectPoint(p, 95, mid(92, 93), "");
  ExpectPoint(p, 114, mid(112, 86), "last pair");
  ExpectPoint(p, 115, Along(At(p, 78), At(p, 46), 2.0f / 3), "trisection, far point first");
  ExpectPoint(p, 116, Along(At(p, 78), At(p, 46), 1.0f / 3), "trisection, near point");
  ExpectPoint(p, 128, Along(At(p, 85), At(p, 52), 1.0f / 3), "last trisection");
  // A weight of 1.7 goes past the contour point by 0.7 of the distance from point 14 to point 0.
  // The points after it subdivide that stretch.
  ExpectPoint(p, 129, Along(At(p, 14), At(p, 0), 1.7f), "outer of contour point 0");
  ExpectPoint(p, 130, mid(129, 0), "");
  ExpectPoint(p, 132, mid(130, 129), "");
  // The block of contour point 1 (133..140).
  ExpectPoint(p, 133, Along(At(p, 88), At(p, 1), 1.7f), "o_1");
  ExpectPoint(p, 134, mid(133, 1), "");
  ExpectPoint(p, 135, mid(134, 1), "");
  ExpectPoint(p, 136, mid(134, 133), "");
  ExpectPoint(p, 137, mid(129, 133), "between outer points");
  ExpectPoint(p, 138, mid(137, 75), "towards the contour midpoint");
  ExpectPoint(p, 139, mid(138, 75), "");
  ExpectPoint(p, 140, mid(138, 137), "");
  // Contour point 4 uses point 39 with 2.6; the last block starts at 129 + 4 + 13 * 8.
  ExpectPoint(p, 129 + 4 + 3 * 8, Along(At(p, 39), At(p, 4), 2.6f), "o_4");
  // 133 + 8 * 13 = 237 starts the last block. Its eight points end at 244, which gives the total
  // of 245.
  ExpectPoint(p, 237, Along(At(p, 0), At(p, 14), 1.7f), "o_14");
  ExpectPoint(p, 244, mid(242, 241), "last point");
}

TEST(LandmarkDensify, ExtensionRecipesNumbering) {
  const Points in = Face(252, 4);
  auto mid = [](const Points& p, int i, int j) { return Along(At(p, i), At(p, j), 0.5f); };
  const Points p2 = InterpolateFaceLandmarksPart2(in);
  ExpectPoint(p2, 252, mid(p2, 89, 245), "");
  ExpectPoint(p2, 253, mid(p2, 17, 246), "");
  ExpectPoint(p2, 254, mid(p2, 23, 249), "");
  // After three midpoints, seven blocks of four start at 255, one for each of the points 245 to
  // 251. With point 89 at 0 and point 245 at 1 on their line, the block lies at 2.5, 1.75, 1.375
  // and 2.125.
  ExpectPoint(p2, 255, Along(At(p2, 89), At(p2, 245), 2.5f), "outer");
  ExpectPoint(p2, 256, mid(p2, 245, 255), "");
  ExpectPoint(p2, 257, mid(p2, 256, 245), "");
  ExpectPoint(p2, 258, mid(p2, 256, 255), "");
  ExpectPoint(p2, 279, Along(At(p2, 89), At(p2, 251), 2.3f), "last block");

  const Points p3 = InterpolateFaceLandmarksPart3(in);
  // Same numbering as Part2 with a shorter reach and uneven weights. On the line where point 89 is
  // 0 and point 245 is 1, the four points lie at 1.35, 1.105, 1.0315 and 1.1785.
  ExpectPoint(p3, 255, Along(At(p3, 89), At(p3, 245), 1.35f), "outer");
  ExpectPoint(p3, 256, Along(At(p3, 245), At(p3, 255), 0.3f), "0.3 o + 0.7 t");
  ExpectPoint(p3, 257, Along(At(p3, 245), At(p3, 256), 0.3f), "0.7 t + 0.3 a");
  ExpectPoint(p3, 258, Along(At(p3, 256), At(p3, 255), 0.3f), "0.3 o + 0.7 a");

  const Points hair = InterpolateFaceLandmarksPartHair(in, Face(10, 9));
  EXPECT_TRUE(std::equal(p3.begin(), p3.end(), hair.begin())) << "starts as Part3";
  // The hair recipe adds seven points, 283 to 289, after the 283 points of Part3.
  ExpectPoint(hair, 283, Along(At(hair, 89), At(hair, 245), 1.55f), "");
  ExpectPoint(hair, 289, Along(At(hair, 89), At(hair, 251), 2.0f), "");
  EXPECT_EQ(hair, InterpolateFaceLandmarksPartHair(in, {})) << "the second list has no effect";
}

TEST(LandmarkDensify, MouthAndEyeRecipes) {
  const Points in = Face(75, 5);
  const Points m = InterpolateMouthLandmarks(in);
  ExpectPoint(m, 75, Along(At(m, 0), At(m, 1), 0.5f), "");
  ExpectPoint(m, 89, Along(At(m, 47), At(m, 38), 0.9f), "0.1 P47 + 0.9 P38");
  // The weights 0.15 and 0.05 keep both new points close to point 78, with the farther one
  // appended first.
  ExpectPoint(m, 92, Along(At(m, 78), At(m, 46), 0.15f), "");
  ExpectPoint(m, 93, Along(At(m, 78), At(m, 46), 0.05f), "");
  ExpectPoint(m, 104, Along(At(m, 85), At(m, 52), 0.15f), "");

  const Points e = InterpolateEyeLandmarks(in);
  // The eye centre takes x from one pair of points and y from another, so it need not lie on a
  // line between any two of them.
  ExpectPoint(e, 75, {(in[2 * 31] + in[2 * 33]) / 2, (in[2 * 32 + 1] + in[2 * 34 + 1]) / 2}, "x of 31, 33; y of 32, 34");
  ExpectPoint(e, 76, {(in[2 * 29] + in[2 * 27]) / 2, (in[2 * 28 + 1] + in[2 * 30 + 1]) / 2}, "");
  ExpectPoint(e, 77, Along(At(e, 14), At(e, 31), 0.5f), "");
  ExpectPoint(e, 82, At(e, 43), "copy of 43");
  ExpectPoint(e, 83, Along(At(e, 75), At(e, 71), 2.5f), "");
  ExpectPoint(e, 86, Along(At(e, 14), At(e, 31), 0.2f), "");
  ExpectPoint(e, 91, Along(At(e, 33), At(e, 43), 1.8f), "1.8 P43 - 0.8 P33");
  ExpectPoint(e, 94, Along(At(e, 75), At(e, 70), 3.0f), "");
  // Points 75 and 76 are the two centres. The first eye then fills 77 to 94 and the second 95 to
  // 112, 18 points each.
  ExpectPoint(e, 95, Along(At(e, 0), At(e, 27), 0.5f), "second eye");
  ExpectPoint(e, 100, At(e, 35), "copy of 35");
  ExpectPoint(e, 112, Along(At(e, 76), At(e, 67), 3.0f), "last");
}

TEST(LandmarkDensify, Primitives) {
  // Four points, (0, 0), (10, 20), (4, 8) and (6, 2). The calls append to the same list, so the
  // first new point has index 4 and the later expectations depend on the order of the calls.
  Points p = {0, 0, 10, 20, 4, 8, 6, 2};
  addpointByIndexAndIntensity(p, 0, 1, 0.0f);
  ExpectPoint(p, 4, {10, 20}, "intensity 0 copies P_j");
  addOuterByIndex(p, 0, 1, 1.0f);
  ExpectPoint(p, 5, {10, 20}, "outer 1 copies P_j");
  addOuterByIndex(p, 0, 1, 2.0f);
  ExpectPoint(p, 6, {20, 40}, "outer 2 extrapolates");
  addTriByIndex(p, 0, 1);
  ExpectPoint(p, 7, {20.0f / 3, 40.0f / 3}, "two thirds first");
  ExpectPoint(p, 8, {10.0f / 3, 20.0f / 3}, "");
  // x is (10 + 4) / 2 = 7 and y is (2 + 0) / 2 = 1.
  addCenterByIndex(p, 1, 2, 3, 0);
  ExpectPoint(p, 9, {7, 1}, "x of points 1, 2; y of points 3, 0");
  addTriByIndex2(p, 0, 1);
  ExpectPoint(p, 10, {1.5f, 3}, "");
  ExpectPoint(p, 11, {0.5f, 1}, "");
  addMidpointByIndex(p, 1, 2);
  ExpectPoint(p, 12, {7, 14}, "");
  EXPECT_EQ(getBoundingRect({}), (Points{0, 0, 1, 1}));
  // A filled list gives the same unit rectangle as an empty one, so the result does not depend on
  // these points.
  EXPECT_EQ(getBoundingRect(p), (Points{0, 0, 1, 1}));
}

}  // namespace

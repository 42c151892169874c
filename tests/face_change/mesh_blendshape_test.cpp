// Mesh blendshapes: the triangle mesh's life across calls, the grid mesh made anew, blending,
// the printed results, and the refusals that leave both meshes as they were.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "face_change/blendshape2d.h"
#include "face_change/mesh_blendshape_api.h"

namespace {

constexpr int kW = 200, kH = 200;
constexpr float kSentinel = 7.25f;

// Sixteen control points on a ring around the image centre; the mesh lies well inside it.
std::vector<float> Ring(float dx = 0, float dy = 0) {
  std::vector<float> ring;
  for (int k = 0; k < 16; ++k) {
    const double a = k * 3.14159265358979 / 8;
    ring.push_back(float(100 + 60 * std::cos(a) + dx));
    ring.push_back(float(100 + 60 * std::sin(a) + dy));
  }
  return ring;
}

const std::vector<float> kVertices = {0.4f, 0.4f, 0.5f, 0.4f, 0.6f, 0.4f, 0.4f, 0.5f, 0.5f,
                                      0.5f, 0.6f, 0.5f, 0.4f, 0.6f, 0.5f, 0.6f, 0.6f, 0.6f};
constexpr int kCount = 9;

struct Call {
  int result;
  std::string printed;
};

Call Compute(const std::vector<float>& p, const std::vector<float>& q, int exp, int triangle, int reverse = 0,
             int vertex_count = kCount) {
  testing::internal::CaptureStdout();
  const int r = MLSMesh(kW, kH, p.data(), q.data(), int(p.size() / 2), kVertices.data(), vertex_count, nullptr, exp,
                        triangle, reverse);
  return {r, testing::internal::GetCapturedStdout()};
}

struct Read {
  int result;
  std::string printed;
  std::vector<float> out;
};

Read Deformed(int exp, int triangle, std::vector<float> weights = {}, int count = 1) {
  Read r{0, "", std::vector<float>(4 * kCount, kSentinel)};
  testing::internal::CaptureStdout();
  r.result = GetDeformedMesh(weights.data(), count, exp, r.out.data(), triangle);
  r.printed = testing::internal::GetCapturedStdout();
  return r;
}

// The deformed half equals the base moved by (dx, dy) pixels.
void ExpectMoved(const Read& r, float dx, float dy, const char* what) {
  ASSERT_EQ(r.result, 0) << what << ": " << r.printed;
  for (int i = 0; i < kCount; ++i) {
    EXPECT_NEAR(r.out[size_t(2 * i)], kVertices[size_t(2 * i)], 1e-6f) << what;
    EXPECT_NEAR(r.out[size_t(2 * (kCount + i))], kVertices[size_t(2 * i)] + dx / kW, 1e-5f) << what << " vertex " << i;
    EXPECT_NEAR(r.out[size_t(2 * (kCount + i) + 1)], kVertices[size_t(2 * i + 1)] + dy / kH, 1e-5f) << what << " vertex " << i;
  }
}

const std::string kOutOfRange = "blendshape2D --- mls: exp isn't in range [0, 46]!!!\n";

TEST(MeshBlendshape, TriangleMeshLivesAcrossCalls) {
  // The mesh lives to the end of the process; the test starts from none, as a process does.
  delete g_triangle_mesh;
  g_triangle_mesh = nullptr;
  Read none = Deformed(5, 1);
  EXPECT_EQ(none.result, 0);
  for (float v : none.out) EXPECT_EQ(v, kSentinel);

  // Refused before any mesh is made: a bad index, no vertices.
  for (int exp : {47, -1}) {
    const Call c = Compute(Ring(), Ring(5, -3), exp, 1);
    EXPECT_EQ(c.result, 1);
    EXPECT_EQ(c.printed, kOutOfRange);
  }
  const Call empty = Compute(Ring(), Ring(5, -3), 5, 1, 0, 0);
  EXPECT_EQ(empty.result, 1);
  EXPECT_EQ(empty.printed, "blendshape2D --- mls: please init first!!!\n");
  EXPECT_EQ(g_triangle_mesh, nullptr);

  const Call first = Compute(Ring(), Ring(5, -3), 5, 1);
  EXPECT_EQ(first.result, 0);
  EXPECT_EQ(first.printed, "blendshape2D --- mls: 5\n");
  ASSERT_NE(g_triangle_mesh, nullptr);
  ExpectMoved(Deformed(5, 1), 5, -3, "set 5");
  const Call again = Compute(Ring(), Ring(2, 2), 5, 1);
  EXPECT_EQ(again.result, 1);
  EXPECT_EQ(again.printed, "blendshape2D --- mls: the NO 5 blendshape has been processed!!!\n");
  ExpectMoved(Deformed(5, 1), 2, 2, "set 5 recomputed");

  // The mesh keeps its vertices: another vertex count is refused and changes nothing.
  const Call other = Compute(Ring(), Ring(9, 9), 5, 1, 0, 4);
  EXPECT_EQ(other.result, 1);
  ExpectMoved(Deformed(5, 1), 2, 2, "after a mismatched call");

  // Reversed: the swapped pairs, negated; a single point leaves the set at zero.
  EXPECT_EQ(Compute(Ring(), Ring(-4, 1), 6, 1, 1).result, 0);
  ExpectMoved(Deformed(6, 1), -4, 1, "reversed");
  EXPECT_EQ(Compute({10, 10}, {50, 50}, 7, 1).result, 0);
  ExpectMoved(Deformed(7, 1), 0, 0, "one point");

  // Blending against set 0: base + d0 + w0 (d1 - d0) + w1 (d2 - d0).
  const Read missing = Deformed(0, 1, {0.5f}, 2);
  EXPECT_EQ(missing.result, 1);
  EXPECT_EQ(missing.printed, "blendshape2D --- getDeformedMesh: the NO 0 blendshape hasn't been processed!!!\n");
  EXPECT_EQ(Compute(Ring(), Ring(1, 1), 0, 1).result, 0);
  EXPECT_EQ(Compute(Ring(), Ring(5, 1), 1, 1).result, 0);
  EXPECT_EQ(Compute(Ring(), Ring(1, 3), 2, 1).result, 0);
  ExpectMoved(Deformed(0, 1, {0.5f, 2.0f}, 3), 1 + 0.5f * 4, 1 + 2.0f * 2, "blend");
  ExpectMoved(Deformed(0, 1, {}, 1), 1, 1, "count 1: set 0");
  for (int count : {0, 48}) {
    const Read r = Deformed(0, 1, std::vector<float>(48, 1.0f), count);
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.printed, "blendshape2D --- getDeformedMesh: count isn't in range [1, 47]!!!\n");
  }
  const Read far = Deformed(47, 1);
  EXPECT_EQ(far.result, 1);
  EXPECT_EQ(far.printed, "blendshape2D --- getDeformedMesh: exp isn't in range [0, 46]!!!\n");
}

TEST(MeshBlendshape, GridMeshIsMadeAnewByEachCall) {
  EXPECT_EQ(Compute(Ring(), Ring(3, 0), 3, 0).result, 0);
  const Read blended = Deformed(0, 0, {1, 1, 1}, 4);
  EXPECT_EQ(blended.result, 1);
  EXPECT_EQ(blended.printed, "blendshape2D --- getDeformedMesh: the NO 0 blendshape hasn't been processed!!!\n");
  ExpectMoved(Deformed(3, 0), 3, 0, "grid set 3");
  // The same index again is new on the new mesh; set 3 is gone after a call for set 4.
  EXPECT_EQ(Compute(Ring(), Ring(0, 6), 3, 0).result, 0);
  ExpectMoved(Deformed(3, 0), 0, 6, "grid set 3 again");
  EXPECT_EQ(Compute(Ring(), Ring(0, 6), 4, 0).result, 0);
  EXPECT_EQ(Deformed(3, 0).result, 1);
  // A refused call keeps the grid mesh as it was.
  EXPECT_EQ(Compute(Ring(), Ring(), 47, 0).result, 1);
  ExpectMoved(Deformed(4, 0), 0, 6, "after a refused call");
}

TEST(MeshBlendshape, CallsFromTwoThreadsAreSerialised) {
  testing::internal::CaptureStdout();
  const std::vector<float> p = Ring(), q = Ring(2, 0);
  MLSMesh(kW, kH, p.data(), q.data(), 16, kVertices.data(), kCount, nullptr, 2, 0, 0);
  std::thread writer([&] {
    for (int i = 0; i < 200; ++i) MLSMesh(kW, kH, p.data(), q.data(), 16, kVertices.data(), kCount, nullptr, 2, 0, 0);
  });
  std::vector<float> out(4 * kCount);
  int ok = 0;
  for (int i = 0; i < 200; ++i) ok += GetDeformedMesh(nullptr, 1, 2, out.data(), 0) == 0;
  writer.join();
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(ok, 200);  // never a half-made mesh: set 2 exists whenever the mesh does
  ASSERT_EQ(GetDeformedMesh(nullptr, 1, 2, out.data(), 0), 0);
  for (int i = 0; i < kCount; ++i) EXPECT_NEAR(out[size_t(2 * (kCount + i))], kVertices[size_t(2 * i)] + 2.0f / kW, 1e-5f);
}

}  // namespace

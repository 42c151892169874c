// Where an instance is: the head-vertex look-up through draw-call vertex maps, the boxes in model
// and world space, and the pixels of a vertex, the box, the head centre and a bone, with points
// behind the camera refused.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>

#include "core/mesh/mesh.h"
#include "modules/avt_components/behaviour/animator_component.h"
#include "modules/avt_components/behaviour/bone_map.h"
#include "modules/avt_components/bundles/mesh_component.h"
#include "modules/avt_components/bundles/mesh_component_object.h"
#include "modules/avt_components/instance/gl_releasable.h"
#include "support/item_packages.h"
#include "tests/core/log_capture.h"
#include "tests/modules/avt_components/instance/pose_fixture.h"

namespace kelo::test {
namespace {

using Controller::MeshComponentObject;

const std::vector<float> kSeed{10000, 10000, 10000, -10000, -10000, -10000};

// One draw call of a head mesh: its name, the name of its vertex map and the map itself (the
// authored index of each of its vertices). Position x of vertex k reads back as its element in
// the blended stream, so a result tells which draw call and which copy was read.
struct Drawcall {
  std::string name;
  std::string map_name;
  std::vector<int32_t> authored;
};

std::shared_ptr<kelo::Mesh> HeadMesh(const std::vector<Drawcall>& drawcalls) {
  auto mesh = std::make_shared<kelo::Mesh>();
  uint32_t element = 0;
  for (const Drawcall& d : drawcalls) {
    kelo::MeshPrimitive p;
    p.name = d.name;
    p.vert_count = static_cast<uint32_t>(d.authored.size());
    p.scales = {32767.0f, 32767.0f, 32767.0f};  // a stored component reads back unscaled
    p.attribs[kelo::kAttribPosition].id = kelo::kAttribPosition;
    p.attribs[kelo::kAttribPosition].start = element * 2;  // bytes of 16-bit values
    p.topology[d.map_name] = kelo::VertexTopology{d.map_name, d.authored};
    element += 8 * p.vert_count;
    mesh->primitives.push_back(p);
  }
  mesh->dyn_work.resize(element + 8);
  for (uint32_t e = 0; e < mesh->dyn_work.size(); ++e) mesh->dyn_work[e] = static_cast<int16_t>(e % 30000);
  return mesh;
}

::testing::AssertionResult NearAll(const std::vector<float>& actual, const std::vector<float>& expected) {
  bool same = actual.size() == expected.size();
  for (size_t i = 0; same && i < actual.size(); ++i) same = std::fabs(actual[i] - expected[i]) <= 1e-3f;
  if (same) return ::testing::AssertionSuccess();
  auto failure = ::testing::AssertionFailure() << "got";
  for (float v : actual) failure << " " << v;
  return failure;
}

// A vertex map of n vertices that lists `index` at the given positions and nothing else.
std::vector<int32_t> Listing(size_t n, int32_t index, std::vector<size_t> positions) {
  std::vector<int32_t> map(n, -1);
  for (size_t at : positions) map[at] = index;
  return map;
}

class ScreenQueries : public PoseFixture {
 protected:
  std::shared_ptr<MeshComponentObject> AddMesh(const std::string& kind, std::vector<float> box,
                                               std::shared_ptr<kelo::Mesh> mesh = nullptr) {
    auto package = PackageItem(WithEmptyMesh({}));
    auto component = Controller::MakeGLReleasable<Controller::MeshComponent>(package.get());
    component->InitComponentName(kind);
    auto object = Controller::MakeGLReleasable<MeshComponentObject>(package.get(), component.get(), false);
    object->m_bounding_box = std::move(box);
    if (mesh) object->m_draw_mesh = mesh;
    instance->mesh_objects.push_back(object);
    packages_.push_back(package);
    components_.push_back(component);
    return object;
  }
  void SetMvp(const glm::mat4& m) { s().mvp_matrix = m; }

 private:
  std::vector<std::shared_ptr<CRawItem>> packages_;
  std::vector<std::shared_ptr<Controller::MeshComponent>> components_;
};

// ---- Face vertex look-up ----

TEST_F(ScreenQueries, TheFirstCopyOfASplitVertexIsRead) {
  AddMesh("avatar", kSeed, HeadMesh({{"Face", "Face", Listing(300, 7, {10, 250})}}));
  glm::vec3 v;
  ASSERT_TRUE(instance->FindFaceVertexByIndex(7, v));
  EXPECT_FLOAT_EQ(v.x, 80.0f);  // position 10: element 8 * 10
  EXPECT_FLOAT_EQ(v.y, 81.0f);
}

TEST_F(ScreenQueries, OnlyHeadKindsAndOwnVertexMapsAreSearched) {
  // A body and a hair object list the index in a "Face" draw call; the avatar's "head" draw call
  // carries a map of another name; the index is found in the avatar's second draw call.
  AddMesh("body", kSeed, HeadMesh({{"Face", "Face", Listing(20, 3, {0})}}));
  AddMesh("hair", kSeed, HeadMesh({{"Face", "Face", Listing(20, 3, {1})}}));
  AddMesh("avatar", kSeed,
          HeadMesh({{"head", "Face", Listing(20, 3, {2})}, {"head", "head", Listing(20, 3, {5})}}));
  glm::vec3 v;
  ASSERT_TRUE(instance->FindFaceVertexByIndex(3, v));
  EXPECT_FLOAT_EQ(v.x, 160.0f + 40.0f);  // the second draw call starts at element 160
}

TEST_F(ScreenQueries, TheDrawCallFoundIsTheOneRead) {
  // Two head draw calls: the index is only in the second, whose own data must be read.
  AddMesh("default", kSeed, HeadMesh({{"Face", "Face", Listing(10, 1, {})}, {"head", "head", Listing(10, 9, {4})}}));
  EXPECT_FLOAT_EQ(instance->GetFaceVertexByIndex(9).x, 80.0f + 32.0f);
}

TEST_F(ScreenQueries, AMissingVertexIsReportedOnceAndAnswersTheOrigin) {
  AddMesh("body", kSeed, HeadMesh({{"Face", "Face", Listing(20, 3, {0})}}));
  AddMesh("avatar", kSeed, HeadMesh({{"Face", "Face", Listing(20, 4, {0})}}));
  LogCapture log;
  glm::vec3 v(5.0f);
  EXPECT_FALSE(instance->FindFaceVertexByIndex(3, v));
  EXPECT_TRUE(Near3(v, glm::vec3(5.0f)));
  EXPECT_EQ(log.Count("GetFaceVertexByIndex: find no index = 3"), 1u) << log.text();
  EXPECT_TRUE(Near3(instance->GetFaceVertexByIndex(3), glm::vec3(0.0f)));
  // A listed position outside the blended stream is no answer either.
  instance->mesh_objects.back()->m_draw_mesh->dyn_work.resize(2);
  EXPECT_FALSE(instance->FindFaceVertexByIndex(4, v));
}

// ---- Boxes ----

TEST_F(ScreenQueries, TheLocalBoxIsTheSeedWidenedByEveryMesh) {
  EXPECT_EQ(instance->ComputeLocalBoundingBox(kSeed), kSeed);
  AddMesh("avatar", {-1, 0, -1, 1, 2, 1});
  EXPECT_EQ(instance->ComputeLocalBoundingBox(kSeed), (std::vector<float>{-1, 0, -1, 1, 2, 1}));
  AddMesh("body", {-3, 1, NAN, 0.5f, 5, 0});
  EXPECT_EQ(instance->ComputeLocalBoundingBox(kSeed), (std::vector<float>{-3, 0, -1, 1, 5, 1}));
  // A short seed is completed, never read past.
  EXPECT_EQ(instance->ComputeLocalBoundingBox({-2.0f}), (std::vector<float>{-3, 0, -1, 1, 5, 1}));
}

TEST_F(ScreenQueries, TheWorldBoxCarriesOnlyTheTwoCorners) {
  AddMesh("avatar", {-1, 0, -2, 1, 2, 2});
  s().model_matrix = glm::rotate(glm::mat4(1.0f), glm::pi<float>(), glm::vec3(0, 1, 0));
  instance->ComputeBoundingBox(kSeed, false, glm::mat4(1.0f));
  const std::vector<float>& b = s().transformed_bounding_box;
  ASSERT_EQ(b.size(), 6u);
  EXPECT_GT(b[0], b[3]);
  EXPECT_GT(b[2], b[5]);
  // The override replaces the model matrix.
  instance->ComputeBoundingBox(kSeed, true, glm::translate(glm::mat4(1.0f), glm::vec3(10, 0, 0)));
  EXPECT_FLOAT_EQ(s().transformed_bounding_box[0], 9.0f);
  EXPECT_FLOAT_EQ(s().transformed_bounding_box[3], 11.0f);
}

// ---- Pixels ----

TEST_F(ScreenQueries, ClipSpaceMapsToPixelsWithTheOriginBottomLeft) {
  AddMesh("avatar", {-1, -1, -1, 1, 1, 1},
          HeadMesh({{"Face", "Face", {0, 1}}}));  // vertex 0 at (0, 1, 2), vertex 1 at (8, 9, 10)
  // Scaling by 1/8 puts vertex 0 at ndc (0, 0.125) and vertex 1 at (1, 1.125).
  SetMvp(glm::scale(glm::mat4(1.0f), glm::vec3(0.125f, 0.125f, 0.0f)));
  const struct {
    int index, width, height;
    float x, y;
  } cases[] = {
      {0, 720, 1280, 360.0f, 720.0f},
      {1, 100, 200, 100.0f, 212.5f},  // past the top edge: no clamp
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    ASSERT_TRUE(instance->ComputeFaceVertexScreenCoordinate(c.index, c.width, c.height));
    EXPECT_FLOAT_EQ(s().face_vertex_screen_position[0], c.x);
    EXPECT_FLOAT_EQ(s().face_vertex_screen_position[1], c.y);
  }
  // The view centre is the frame centre, the view's top edge y = height.
  SetMvp(glm::mat4(0.0f));
  s().mvp_matrix[3] = glm::vec4(0, 0, 0, 1);
  ASSERT_TRUE(instance->ComputeFaceVertexScreenCoordinate(0, 720, 1280));
  EXPECT_EQ(s().face_vertex_screen_position, (std::vector<float>{360, 640}));
  s().mvp_matrix[3] = glm::vec4(0, 1, 0, 1);
  ASSERT_TRUE(instance->ComputeFaceVertexScreenCoordinate(0, 720, 1280));
  EXPECT_FLOAT_EQ(s().face_vertex_screen_position[1], 1280.0f);
}

TEST_F(ScreenQueries, PointsBehindTheCameraHaveNoPixel) {
  AddMesh("avatar", {-1, -1, 1, 1, 1, 2}, HeadMesh({{"Face", "Face", {0}}}));
  s().face_vertex_screen_position = {1, 2};
  SetMvp(glm::mat4(0.0f));  // every point gets w = 0
  EXPECT_FALSE(instance->ComputeFaceVertexScreenCoordinate(0, 100, 100));
  EXPECT_EQ(s().face_vertex_screen_position, (std::vector<float>{1, 2}));
  // A camera at the origin looking down -z: the box at z 1..2 lies wholly behind it.
  SetMvp(glm::perspective(glm::radians(60.0f), 1.0f, 0.1f, 100.0f));
  EXPECT_TRUE(instance->ComputeBoundingBoxScreenCoordinate(100, 100, kSeed, 0, 0, 0, 0, 0, 0).empty());
  // With the far corners in front, only those are clamped in.
  const std::vector<float> r = instance->ComputeBoundingBoxScreenCoordinate(100, 100, kSeed, 0, 0, -4, 0, 0, 0);
  ASSERT_EQ(r.size(), 4u);
  for (float v : r) EXPECT_TRUE(std::isfinite(v) && v >= 0.0f && v <= 100.0f) << v;
}

TEST_F(ScreenQueries, TheRectangleIsClampedToTheFrame) {
  EXPECT_TRUE(instance->ComputeBoundingBoxScreenCoordinate(100, 50, kSeed, 0, 0, 0, 0, 0, 0).empty());  // no meshes
  AddMesh("avatar", {-1.0f, -0.5f, 0, 1.4f, 0.5f, 0});
  SetMvp(glm::mat4(1.0f));
  // ndc x -1 .. 1.4 gives pixels 0 .. 120 on a width of 100, clamped to 100; y gives 12.5 .. 37.5.
  EXPECT_TRUE(NearAll(instance->ComputeBoundingBoxScreenCoordinate(100, 50, kSeed, 0, 0, 0, 0, 0, 0),
                      {0, 12.5f, 100, 37.5f}));
  // Offsets grow the box first: x from -2 (pixel -50) to 1.4 (pixel 120) still gives 0 to 100.
  EXPECT_TRUE(NearAll(instance->ComputeBoundingBoxScreenCoordinate(100, 50, kSeed, -1, -0.1f, 0, 0, 0.1f, 0),
                      {0, 10.0f, 100, 40.0f}));
  // Root motion moves the box before the global scale change scales it.
  s().root_translation_delta = glm::vec3(0, 0.5f, 0);
  s().global_scale_ratio = glm::vec3(1, 0.5f, 1);
  EXPECT_TRUE(NearAll(instance->ComputeBoundingBoxScreenCoordinate(100, 50, kSeed, 0, 0, 0, 0, 0, 0),
                      {0, 25.0f, 100, 37.5f}));
}

TEST_F(ScreenQueries, TheHeadCentreIsTheHeadBoxWhereTheModelMatrixDrawsIt) {
  std::vector<float> centre{-1, -1};
  EXPECT_FALSE(instance->GetHeadCenterScreenCoordinate(640, 480, centre));  // no head
  auto head = AddMesh("avatar", {-1, -1, -1, 1, 1, 1});
  s().head_mesh_object = head.get();
  SetMvp(glm::mat4(1.0f));
  ASSERT_TRUE(instance->GetHeadCenterScreenCoordinate(640, 480, centre));
  EXPECT_EQ(centre, (std::vector<float>{320, 240}));

  // Turned about a pivot behind it, the head's centre moves as its pixels do, whichever matrix
  // (the object block's or the skeleton's root) carries the turn to the vertices.
  const glm::vec3 pivot(0, 0, -1);
  SetMvp(glm::translate(glm::mat4(1.0f), pivot) * glm::rotate(glm::mat4(1.0f), 0.5f, glm::vec3(0, 1, 0)) *
         glm::translate(glm::mat4(1.0f), -pivot));
  for (const bool to_bone : {false, true}) {
    s().model_mat_to_bone = to_bone;
    ASSERT_TRUE(instance->GetHeadCenterScreenCoordinate(640, 480, centre));
    EXPECT_NEAR(centre[0], 320.0f * (1.0f + std::sin(0.5f)), 1e-3f);
  }

  // A head taken off the instance is not read through the state's stale pointer.
  instance->mesh_objects.clear();
  LogCapture log;
  EXPECT_FALSE(instance->GetHeadCenterScreenCoordinate(640, 480, centre));
  EXPECT_TRUE(log.Has("GetHeadCenterScreenCoordinate: no head component")) << log.text();
}

TEST_F(ScreenQueries, BoneQueriesNameWhatIsMissing) {
  LogCapture log;
  EXPECT_FALSE(instance->ComputeBoneScreenCoordinate("", 100, 100));
  EXPECT_TRUE(log.Has("ControllerManager::GetParam(get_bone_coordinate_screen):bone_name type error"));
  EXPECT_FALSE(instance->ComputeBoneScreenCoordinate("Head_M", 100, 100));
  EXPECT_TRUE(log.Has("ControllerManager::GetParam(get_bone_coordinate_screen): there is no Head_M in skeleton tree"))
      << log.text();
  EXPECT_TRUE(s().screen_coordinate.empty());

  // A model bone of the skeleton tree is found by its own name, never by a generic key.
  const std::string skeleton =
      R"({"root":{"index":0,"parentname":"None","localpos":[0,0,0],"localrot":[0,0,0,1],"localscale":[1,1,1]},)"
      R"("head":{"index":1,"parentname":"root","localpos":[0,1.5,0],"localrot":[0,0,0,1],"localscale":[1,1,1]}})";
  ASSERT_TRUE(s().animator->MergeBoneToSkeletonTree(Controller::BoneMap(skeleton).hashCode, skeleton, 75));
  s().animator->ResetSkeletonTreeToLocalOrigin();
  s().animator->SkeletonTreeLocalToGlobal();
  s().mvp_matrix = glm::scale(glm::mat4(1.0f), glm::vec3(1.0f / 3.0f));
  EXPECT_FALSE(instance->ComputeBoneScreenCoordinate("Head_M", 100, 100));
  ASSERT_TRUE(instance->ComputeBoneScreenCoordinate("head", 100, 100));
  ASSERT_EQ(s().screen_coordinate.size(), 2u);
  EXPECT_FLOAT_EQ(s().screen_coordinate[0], 50.0f);
  EXPECT_FLOAT_EQ(s().screen_coordinate[1], 75.0f);
  s().mvp_matrix[3][3] = -1.0f;  // now behind the camera: refused, the last answer kept
  EXPECT_FALSE(instance->ComputeBoneScreenCoordinate("head", 100, 100));
  EXPECT_FLOAT_EQ(s().screen_coordinate[1], 75.0f);
  // A skeleton that carries the model matrix itself is projected without it.
  s().model_mat_to_bone = true;
  s().view_matrix = glm::translate(glm::mat4(1.0f), glm::vec3(0, -1.5f, 0));
  s().projection_matrix = glm::mat4(1.0f);
  ASSERT_TRUE(instance->ComputeBoneScreenCoordinate("head", 100, 100));
  EXPECT_FLOAT_EQ(s().screen_coordinate[0], 50.0f);
  EXPECT_FLOAT_EQ(s().screen_coordinate[1], 50.0f);
  s().model_mat_to_bone = false;

  // World positions go by generic key through the model matrix.
  EXPECT_TRUE(instance->GetBoneWorldPos("head").empty());
  s().bone_positions["Head_M"] = glm::vec3(1, 2, 3);
  s().model_matrix = glm::translate(glm::mat4(1.0f), glm::vec3(10, 0, 0));
  EXPECT_EQ(instance->GetBoneWorldPos("Head_M"), (std::vector<float>{11, 2, 3, 1}));
}

}  // namespace
}  // namespace kelo::test

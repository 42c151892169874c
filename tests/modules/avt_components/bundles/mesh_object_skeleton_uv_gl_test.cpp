// The bone block each draw call is drawn with, read back from its buffer: a skinned draw call's
// bone rows and count (capped at the block's room), a rigid one's placement by role, the
// deformation texture binding, one buffer per draw call; and the flip-book rectangle a draw call
// takes from the scene's UV animations.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <nlohmann/json.hpp>

#include "modules/avt_components/behaviour/animator_component.h"
#include "modules/avt_components/behaviour/bone_memory.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/instance/instance_state.h"
#include "modules/avt_components/scene/material.h"
#include "modules/avt_components/scene/scene_params.h"
#include "tests/core/log_capture.h"
#include "tests/modules/avt_components/behaviour/animator_test_support.h"
#include "tests/modules/avt_components/behaviour/uv_fixtures.h"
#include "tests/modules/avt_components/bundles/mesh_package_fixtures.h"
#include "tests/modules/avt_components/scene/scene_gl_fixture.h"

namespace kelo::test {
namespace {

using Controller::MeshComponentObject;

// A header of 16 bytes and 300 bones of 48 bytes, which is three rows of four floats each: 14416
// bytes, or 3604 floats.
constexpr size_t kFullBlockFloats = (16 + 300 * 48) / 4;

class BonesBlock : public SceneGLFixture<GLTest> {
 protected:
  void SetUp() override {
    SceneGLFixture<GLTest>::SetUp();
    instance->state->animator = std::make_shared<Controller::AnimatorComponent>();
  }
  // Builds the package on first use, so a test can set the kind, or reset the bundle, and get a
  // new object at the next call. References taken from the old object end with the reset. Both
  // draw calls get an empty material, since a draw call without one is given no buffer.
  MeshComponentObject& object() {
    if (!bundle) {
      bundle = std::make_unique<MeshBundle>(TemplatePackage(kind, {"a", "b"}));
      for (const char* name : {"a", "b"}) bundle->object->m_materials[name] = std::make_shared<Material>();
    }
    return *bundle->object;
  }
  Material& MaterialOf(const std::string& name) { return *object().m_materials.at(name); }
  // A skinned object over a chain of `bones`, its bone rows numbered 0, 1, 2, ...
  std::shared_ptr<Controller::BoneMemory> Skinned(int bones) {
    const std::string map = Controller::test::Chain(bones);
    // The same hash is the key under which the chain is merged and later found by UpdateSkeleton,
    // so it has to be on the object before the merge.
    object().m_bone_map.hashCode = Controller::test::HashOf(map);
    EXPECT_TRUE(instance->state->animator->MergeBoneToSkeletonTree(object().m_bone_map.hashCode, map, 300));
    std::shared_ptr<Controller::BoneMemory> memory = instance->state->animator->GetBoneMemory(object().m_bone_map.hashCode);
    if (!memory) return nullptr;
    // Each float holds its own index, so a value read back from the block tells which source float
    // it came from.
    for (uint64_t i = 0; i < memory->data->size(); ++i) (*memory->data)[i] = float(i);
    return memory;
  }
  // The whole buffer; NaN marks bytes never written.
  std::vector<float> Update(const std::string& name = "a") {
    // Runs the real upload and then reads the draw call's buffer through GL. If no buffer was made
    // the result is empty, so a caller has to expect one before indexing into it.
    object().UpdateSkeleton(instance.get(), scene, name);
    std::vector<float> floats(kFullBlockFloats, 0.0f);
    const auto it = object().m_skeleton_ubos.find(name);
    if (it == object().m_skeleton_ubos.end()) return {};
    glBindBuffer(GL_UNIFORM_BUFFER, it->second);
    GLint size = 0;
    glGetBufferParameteriv(GL_UNIFORM_BUFFER, GL_BUFFER_SIZE, &size);
    // The buffer has full size however few bones are in use, which also keeps the read below
    // within its bounds.
    EXPECT_EQ(size, GLint(kFullBlockFloats * 4));
    glGetBufferSubData(GL_UNIFORM_BUFFER, 0, kFullBlockFloats * 4, floats.data());
    glBindBuffer(GL_UNIFORM_BUFFER, 0);
    return floats;
  }
  // The first UpdateSkeleton is there to create the buffer, which is then filled with NaN. The
  // next Update reuses that buffer, so whatever is no longer NaN was written by it; zeros would
  // not do, as zero is a valid bone value.
  void Poison(const std::string& name = "a") {
    object().UpdateSkeleton(instance.get(), scene, name);
    const std::vector<float> nan(kFullBlockFloats, std::nanf(""));
    glBindBuffer(GL_UNIFORM_BUFFER, object().m_skeleton_ubos.at(name));
    glBufferSubData(GL_UNIFORM_BUFFER, 0, kFullBlockFloats * 4, nan.data());
    glBindBuffer(GL_UNIFORM_BUFFER, 0);
  }
  // Gives 0, which names no buffer in GL, when the material has no bone block bound.
  uint32_t Bound(const std::string& name = "a") {
    const auto it = MaterialOf(name).m_uniform_buffers.find("BonesUniforms");
    return it == MaterialOf(name).m_uniform_buffers.end() ? 0 : it->second;
  }

  std::string kind = "body";
  std::unique_ptr<MeshBundle> bundle;
  std::shared_ptr<Controller::SceneParams> scene = Controller::MakeGLReleasable<Controller::SceneParams>(nullptr, -1);
  std::shared_ptr<Controller::Instance> instance = std::make_shared<Controller::Instance>(scene, nullptr, -1);
};

TEST_F(BonesBlock, SkinnedDrawCallsUploadTheirBonesAndCapTheBlock) {
  struct Case {
    int bones;
    float count;      // the entry count read back
    size_t uploaded;  // bones whose rows are in the block
    bool logged;
  };
  // The second case is one bone over the room of the block: the count is held at 300, the last
  // bone is dropped and a message is logged.
  const Case cases[] = {{75, 75.0f, 75, false}, {301, 300.0f, 300, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bones);
    bundle.reset();
    // A new animator holds no skeleton from the case before, so each case merges its chain into an
    // empty tree.
    instance->state->animator = std::make_shared<Controller::AnimatorComponent>();
    ASSERT_TRUE(Skinned(c.bones));
    Poison();
    LogCapture log;
    const std::vector<float> b = Update();
    EXPECT_EQ(b[0], c.count);
    // Twelve floats a bone after a header of four. For 75 bones that is 900 floats, so the last
    // one is b[903] with the value 899, and b[904] must still be NaN.
    const size_t rows = c.uploaded * 12;
    EXPECT_EQ(b[4], 0.0f);
    EXPECT_EQ(b[4 + rows - 1], float(rows - 1));
    // With 300 bones the rows end at 4 + 3600 = 3604, the size of the block, so there is no float
    // after them to look at.
    if (4 + rows < b.size()) {
      EXPECT_TRUE(std::isnan(b[4 + rows])) << "only the bones in use are uploaded";
    }
    EXPECT_EQ(log.Has("UpdateSkeleton: skeleton number is beyond 300"), c.logged);
    EXPECT_EQ(Bound(), object().m_skeleton_ubos.at("a"));
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(BonesBlock, RigidDrawCallsCarryTheirPlacementByRole) {
  instance->state->hair_matrix = glm::translate(glm::mat4(1.0f), glm::vec3(1.0f, 2.0f, 3.0f));
  // A body part is placed by the skeleton's root: the model matrix while it is handed to the bone,
  // else nothing (the object block's model places it).
  instance->state->model_matrix = glm::translate(glm::mat4(1.0f), glm::vec3(7.0f, 8.0f, 9.0f));
  // Row i of the first set holds 10 + i and row i of the second 30 + i, so one float is enough to
  // tell both the set and the row.
  for (size_t i = 0; i < instance->state->feature_pose_rows_a.size(); ++i)
    instance->state->feature_pose_rows_a[i] = glm::vec4(float(10 + i));
  for (size_t i = 0; i < instance->state->feature_pose_rows_b.size(); ++i)
    instance->state->feature_pose_rows_b[i] = glm::vec4(float(30 + i));
  struct Case {
    const char* kind;
    int32_t role;
    bool toBone;
    float count;
    size_t probe;  // float index within the payload
    float expected;
  };
  // A probe counts floats after the header. Float 13 is column 3, component y, of a matrix, which
  // is the translation's y. Float 8 * 4 opens row 8, filled with 10 + 8 = 18, and 14 * 4 opens row
  // 14 with 30 + 14 = 44. The counts 3 and 5 are entries of three rows each, so 9 and 15 rows.
  const Case cases[] = {
      {"hair", MeshComponentObject::kRoleHair, false, 1.0f, 13, 2.0f},        // translation y, column 3
      {"glass", MeshComponentObject::kRoleGlass, false, 3.0f, 8 * 4, 18.0f},  // ninth row
      {"hat", MeshComponentObject::kRoleHat, false, 5.0f, 14 * 4, 44.0f},     // fifteenth row
      {"body", MeshComponentObject::kRoleNone, false, 1.0f, 13, 0.0f},
      {"body", MeshComponentObject::kRoleNone, false, 1.0f, 15, 1.0f},
      {"body", MeshComponentObject::kRoleNone, true, 1.0f, 13, 8.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + (c.toBone ? " to bone" : ""));
    kind = c.kind;
    // The kind is set first and the old bundle dropped after it, so the next call of object()
    // builds the package of this case. Hash 0 then marks the object as having no bone map, which
    // leads to the rigid path.
    bundle.reset();
    object().m_bone_map.hashCode = 0;
    object().m_mesh_role = c.role;
    instance->state->model_mat_to_bone = c.toBone;
    Poison();
    const std::vector<float> b = Update();
    EXPECT_EQ(b[0], c.count);
    EXPECT_EQ(b[4 + c.probe], c.expected);
    // 256 bytes are 64 floats, the header of 4 plus 60, just enough for the hat's five entries of
    // 12. Float 63 is therefore the last one written and 64 is still NaN.
    EXPECT_FALSE(std::isnan(b[63])) << "a rigid block writes 256 bytes";
    EXPECT_TRUE(std::isnan(b[64]));
    EXPECT_EQ(Bound(), object().m_skeleton_ubos.at("a"));
  }
}

TEST_F(BonesBlock, MissingBoneMemoryBindsNothingAndIsLoggedOncePerObject) {
  // The animator was given no skeleton, so there is no memory under this hash. Two draw calls of
  // one object ask for it and one message is expected, hence a count per object and not per draw
  // call.
  object().m_bone_map.hashCode = 1234;
  LogCapture log;
  object().UpdateSkeleton(instance.get(), scene, "a");
  object().UpdateSkeleton(instance.get(), scene, "b");
  EXPECT_EQ(log.Count("animation_memory is NULL"), 1u);
  EXPECT_TRUE(object().m_skeleton_ubos.empty());
  EXPECT_EQ(Bound(), 0u);
  // Nor does a draw call without material get a buffer.
  object().m_bone_map.hashCode = 0;
  object().UpdateSkeleton(instance.get(), scene, "none");
  EXPECT_TRUE(object().m_skeleton_ubos.empty());
}

TEST_F(BonesBlock, OneBufferPerDrawCallAndTheDeformTextureOnlyUnderVtf) {
  ASSERT_TRUE(Skinned(4));
  Update("a");
  // Kept to compare with later: a second update of the same draw call must reuse this buffer, and
  // draw call b must get a different one, or the two would overwrite each other's bones.
  const uint32_t first = object().m_skeleton_ubos.at("a");
  EXPECT_FALSE(MaterialOf("a").m_textures.count("tex_deform"));
  scene->enable_vtf = true;
  MaterialOf("a").m_textures["tex_deform"] = 77;  // a stale binding from elsewhere
  Update("a");
  EXPECT_EQ(object().m_skeleton_ubos.at("a"), first);
  // The leftover 77 has to be replaced by 0. Leaving the entry alone would have the draw sample a
  // texture that does not belong to it.
  EXPECT_EQ(MaterialOf("a").m_textures.at("tex_deform"), 0u) << "no deformation texture exists yet";
  Update("b");
  EXPECT_NE(object().m_skeleton_ubos.at("b"), first);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(BonesBlock, FlipBookRectangleComesFromTheSceneUVState) {
  nlohmann::json settings = nlohmann::json::object();
  const glm::vec4 before(9.0f);
  MaterialOf("a").m_vec4_params["uv_scale_offset"] = before;
  auto& uv = scene->uv_animation_manager;
  const auto record = uv.FGetInstance(instance->entity);
  Controller::UVConfigMap configs;
  // A sheet of 8 frames in 2 rows and 4 columns, whose frame is set from outside through the host
  // layer below.
  configs["a"] = Controller::test::Sheet(Controller::UVConfig::kAnim, 8, 10.0f, 2, 4);
  ASSERT_TRUE(uv.AddBundleUVConfig(record, object().GetUUID(), configs));
  Controller::UVFrameIdMap host;
  host["a"] = 6;
  ASSERT_TRUE(uv.SetFrameIDMap(record, Controller::UVAnimLayer::Host, host));
  // The frame number takes effect here: the manager works out the rectangles in this step, so it
  // has to follow SetFrameIDMap and come before the object asks for them.
  uv.UpdateState();

  // Without configs of its own the object takes nothing, whatever the manager holds.
  ASSERT_TRUE(object().m_uv_configs.empty());
  // Cleared by hand so that the flag can show whether UpdateUVState wrote to the material.
  MaterialOf("a").m_dirty = false;
  object().UpdateUVState(instance.get(), scene, "a", settings);
  EXPECT_EQ(MaterialOf("a").m_vec4_params.at("uv_scale_offset"), before);
  EXPECT_FALSE(MaterialOf("a").m_dirty);

  object().m_uv_configs = configs;
  object().UpdateUVState(instance.get(), scene, "a", settings);
  // Scale first, then offset. Four columns and two rows give a scale of 0.25 by 0.5. Frame 6 is in
  // column 6 % 4 = 2 and row 6 / 4 = 1, so the offset is 2 * 0.25 = 0.5 and 1 * 0.5 = 0.5.
  EXPECT_EQ(MaterialOf("a").m_vec4_params.at("uv_scale_offset"), glm::vec4(0.25f, 0.5f, 0.5f, 0.5f));
  EXPECT_TRUE(MaterialOf("a").m_dirty);

  // A draw call the manager holds no state for keeps its rectangle.
  MaterialOf("b").m_vec4_params["uv_scale_offset"] = before;
  object().UpdateUVState(instance.get(), scene, "b", settings);
  EXPECT_EQ(MaterialOf("b").m_vec4_params.at("uv_scale_offset"), before);
}

}  // namespace
}  // namespace kelo::test

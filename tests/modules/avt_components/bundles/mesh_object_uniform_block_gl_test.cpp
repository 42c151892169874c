// The per-object block each draw call is drawn with: its bytes, the model matrix given up for the
// root bone, one buffer per draw call reused across updates, and the material binding.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include <glm/gtc/matrix_transform.hpp>

#include "core/mesh/mesh.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/instance/instance_state.h"
#include "modules/avt_components/scene/material.h"
#include "modules/avt_components/scene/scene_params.h"
#include "tests/modules/avt_components/bundles/mesh_package_fixtures.h"
#include "tests/modules/avt_components/scene/scene_gl_fixture.h"

namespace kelo::test {
namespace {

// Runs the per-object uniform update for one draw call, then reads the buffer back from GL as 24
// floats: four scales, a column-major 4x4 matrix from index 4, and a last vector from index 20.
// Each test changes the instance state or the scene's frame size first and compares single floats,
// so a change to the block's layout shows up as a shifted index.
class ObjectBlock : public SceneGLFixture<GLTest> {
 protected:
  void SetUp() override {
    SceneGLFixture<GLTest>::SetUp();
    for (const char* name : {"a", "b"}) object().m_materials[name] = std::make_shared<Material>();
    scene->frame_width = 1280;
    scene->frame_height = 720;
  }
  Controller::MeshComponentObject& object() { return *bundle.object; }
  const kelo::MeshPrimitive& Primitive(size_t i) { return object().m_mesh->primitives.at(i); }
  std::array<float, 24> Update(const std::string& name, size_t primitive = 0) {
    object().UpdateObjectUniforms(instance.get(), scene, Primitive(primitive), name);
    std::array<float, 24> bytes{};
    // The buffer is looked up by draw call name after the update has made it; at() throws if none
    // was stored.
    glBindBuffer(GL_UNIFORM_BUFFER, object().m_object_ubos.at(name));
    glGetBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof(bytes), bytes.data());
    glBindBuffer(GL_UNIFORM_BUFFER, 0);
    return bytes;
  }

  MeshBundle bundle{WithMesh({"a", "b"}, {{"builtin_info.json", BuiltinName("body")}})};
  std::shared_ptr<Controller::SceneParams> scene = Controller::MakeGLReleasable<Controller::SceneParams>(nullptr, -1);
  // Built from the scene, so it has to be declared after it.
  std::shared_ptr<Controller::Instance> instance = std::make_shared<Controller::Instance>(scene, nullptr, -1);
};

TEST_F(ObjectBlock, DefaultsGiveUnitScalesTheFactorAndTheAspect) {
  instance->state->model_matrix = glm::translate(glm::mat4(1.0f), glm::vec3(2.0f, 3.0f, 4.0f));
  const std::array<float, 24> b = Update("a");
  EXPECT_EQ((std::array<float, 4>{b[0], b[1], b[2], b[3]}), (std::array<float, 4>{1, 1, 1, 1}));
  EXPECT_EQ(b[4 + 12], 2.0f);  // translation, column 3
  EXPECT_EQ(b[4 + 14], 4.0f);
  EXPECT_FLOAT_EQ(b[20], 0.4f);
  // 1280 / 720, from the frame size set in SetUp.
  EXPECT_FLOAT_EQ(b[21], 1.7777778f);
  EXPECT_EQ(b[22], 0.0f);
  EXPECT_EQ(object().m_materials.at("a")->m_uniform_buffers.at("ObjectUniforms"), object().m_object_ubos.at("a"));
}

TEST_F(ObjectBlock, TheRootBoneTakesTheModelMatrixAndAZeroHeightIsSquare) {
  instance->state->model_matrix = glm::translate(glm::mat4(1.0f), glm::vec3(2.0f, 3.0f, 4.0f));
  instance->state->model_mat_to_bone = true;
  instance->state->scale_size = glm::vec3(1.0f, 2.0f, 3.0f);
  // A height of 0 would make the aspect a division by zero; the block is to hold 1 instead.
  scene->frame_height = 0;
  const std::array<float, 24> b = Update("a");
  // Indices 0, 5, 10 and 15 are the diagonal, so the block holds the identity and the translation
  // set above is left out of it.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(b[4 + i], (i % 5 == 0) ? 1.0f : 0.0f) << i;
  EXPECT_FLOAT_EQ(b[20], 0.8f);
  EXPECT_EQ(b[21], 1.0f);
}

TEST_F(ObjectBlock, OneBufferPerDrawCallReusedAndNoBindingWithoutMaterial) {
  Update("a");
  const uint32_t first = object().m_object_ubos.at("a");
  Update("a");
  EXPECT_EQ(object().m_object_ubos.at("a"), first);
  // Without its material the draw call still gets a buffer of its own, and the update does not put
  // a material back.
  object().m_materials.erase("b");
  Update("b", 1);
  EXPECT_NE(object().m_object_ubos.at("b"), first);
  EXPECT_FALSE(object().m_materials.count("b"));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
}  // namespace kelo::test

// Materials handing their parameters to programs on the 3.3 compatibility and core contexts: the
// material's own block buffers, the dirty flag, programs without those blocks, growth, and the
// textures and outside buffers of every draw.
#include "modules/avt_components/scene/material.h"

#include <memory>
#include <string>

#include <glm/gtc/matrix_transform.hpp>

#include "core/gl/gl_program_new.h"
#include "tests/core/gl/full_frame_triangle.h"
#include "tests/modules/avt_components/scene/scene_gl_fixture.h"

namespace kelo::test {
namespace {

const char kVertex[] = "#version 330\nin vec2 P;\nvoid main(){ gl_Position = vec4(P, 0.0, 1.0); }\n";
const char kColour[] =
    "#version 330\nuniform block_fs { vec4 u_color; };\nout vec4 color;\nvoid main(){ color = u_color; }\n";

std::string Fragment(const std::string& declarations, const std::string& colour) {
  return "#version 330\n" + declarations + "out vec4 color;\nvoid main(){ color = " + colour + "; }\n";
}

const std::vector<uint32_t>& PendingBuffers() { return KeloContext::g_gl_pending_discard_buffer; }

template <class Base>
class MaterialDraw : public SceneGLFixture<Base> {
 protected:
  void SetUp() override {
    SceneGLFixture<Base>::SetUp();
    target = std::make_unique<TestFramebuffer>(4, 4);
  }
  void TearDown() override {
    target.reset();
    SceneGLFixture<Base>::TearDown();
  }

  std::shared_ptr<GLProgramNew> Program(const std::string& fragment, const std::string& vertex = kVertex) {
    auto program = std::make_shared<GLProgramNew>();
    program->SetVertexShader(vertex);
    program->SetFragmentShader(fragment);
    EXPECT_TRUE(program->CreateProgram());
    return program;
  }

  // The draw order of every user: parameters in, updateProgram, draw.
  Rgba Draw(Material& material, GLProgramNew& program) {
    material.updateProgram(program);
    target->Bind();
    ClearColor(0, 0, 0, 0);
    FullFrameTriangle triangle(glGetAttribLocation(program.program, "P"));
    EXPECT_TRUE(program.DrawElements(0, 0, GL_TRIANGLES, 3, nullptr));
    return ReadPixel(1, 2);
  }

  std::unique_ptr<TestFramebuffer> target;
};

using Contexts = ::testing::Types<GLTest, GLCoreTest>;
TYPED_TEST_SUITE(MaterialDraw, Contexts);

TYPED_TEST(MaterialDraw, BlockProgramsDrawTheMaterialsBufferRefilledOnlyWhenDirty) {
  auto program = this->Program(kColour);
  Material material;
  material.m_vec4_params["u_color"] = {0.25f, 0.5f, 0.75f, 1.f};
  EXPECT_TRUE(ColorNear(this->Draw(material, *program), {64, 128, 191, 255}, 1));
  EXPECT_FALSE(material.m_dirty);
  EXPECT_NE(material.m_block_fs_buffer, 0u);
  EXPECT_EQ(material.m_block_vs_buffer, 0u);
  EXPECT_EQ(material.m_block_fs_data.size(), 16u);

  // Without the flag the material's buffer keeps the old colour, whatever the shared program
  // was told since.
  material.m_vec4_params["u_color"] = {1.f, 0.f, 0.f, 1.f};
  program->SetFloat4("u_color", {0.f, 1.f, 0.f, 1.f});
  const uint32_t buffer = material.m_block_fs_buffer;
  EXPECT_TRUE(ColorNear(this->Draw(material, *program), {64, 128, 191, 255}, 1));
  EXPECT_EQ(material.m_block_fs_buffer, buffer);

  material.m_dirty = true;
  EXPECT_TRUE(ColorNear(this->Draw(material, *program), {255, 0, 0, 255}, 1));
  EXPECT_FALSE(material.m_dirty);
  EXPECT_EQ(material.m_block_fs_buffer, buffer);
  EXPECT_EQ(GLErrorNow(), 0u);
}

TYPED_TEST(MaterialDraw, ProgramsWithoutTheBlocksTakeEveryChange) {
  // A block of another name is the program's own, filled from what it was told.
  auto program = this->Program(Fragment("uniform params { vec4 u_color; };\n", "u_color"));
  const size_t pending = PendingBuffers().size();
  {
    Material material;
    material.m_vec4_params["u_color"] = {1.f, 0.f, 0.f, 1.f};
    EXPECT_TRUE(ColorNear(this->Draw(material, *program), {255, 0, 0, 255}, 1));
    material.m_vec4_params["u_color"] = {0.f, 0.f, 1.f, 1.f};
    EXPECT_TRUE(ColorNear(this->Draw(material, *program), {0, 0, 255, 255}, 1));
    EXPECT_TRUE(material.m_dirty);
    EXPECT_EQ(material.m_block_vs_buffer, 0u);
    EXPECT_EQ(material.m_block_fs_buffer, 0u);
    EXPECT_TRUE(material.m_block_fs_data.empty());
  }
  EXPECT_EQ(PendingBuffers().size(), pending);
}

TYPED_TEST(MaterialDraw, TheFirstBlockProgramFixesWhichBuffersExist) {
  const std::string offsetVertex =
      "#version 330\nin vec2 P;\nuniform block_vs { vec4 offset; };\n"
      "void main(){ gl_Position = vec4(P + offset.xy, 0.0, 1.0); }\n";
  auto vertexOnly = this->Program(Fragment("", "vec4(0.0, 1.0, 0.0, 1.0)"), offsetVertex);
  auto both = this->Program(kColour, offsetVertex);
  const size_t pending = PendingBuffers().size();
  uint32_t vsBuffer = 0;
  {
    Material material;
    material.m_vec4_params["offset"] = {0.f, 0.f, 0.f, 0.f};
    material.m_vec4_params["u_color"] = {0.f, 0.f, 1.f, 1.f};
    EXPECT_TRUE(ColorNear(this->Draw(material, *vertexOnly), {0, 255, 0, 255}, 1));
    vsBuffer = material.m_block_vs_buffer;
    EXPECT_NE(vsBuffer, 0u);
    EXPECT_EQ(material.m_block_fs_buffer, 0u);

    // A later program's "block_fs" stays with the program's own buffer, filled while dirty.
    material.m_dirty = true;
    EXPECT_TRUE(ColorNear(this->Draw(material, *both), {0, 0, 255, 255}, 1));
    EXPECT_EQ(material.m_block_fs_buffer, 0u);

    // Moving the quad off the target through the material's block shows the vs buffer is used.
    material.m_vec4_params["offset"] = {4.f, 0.f, 0.f, 0.f};
    material.m_dirty = true;
    EXPECT_TRUE(ColorNear(this->Draw(material, *both), {0, 0, 0, 0}, 1));
  }
  // Destruction queues just the name it made.
  ASSERT_EQ(PendingBuffers().size(), pending + 1);
  EXPECT_EQ(PendingBuffers().back(), vsBuffer);
}

TYPED_TEST(MaterialDraw, BothBuffersAreQueuedWhenTheMaterialGoes) {
  auto program = this->Program(kColour,
                               "#version 330\nin vec2 P;\nuniform block_vs { vec4 offset; };\n"
                               "void main(){ gl_Position = vec4(P + offset.xy, 0.0, 1.0); }\n");
  const size_t pending = PendingBuffers().size();
  auto material = std::make_shared<Material>();
  material->m_vec4_params["u_color"] = {1.f, 1.f, 1.f, 1.f};
  this->Draw(*material, *program);
  const uint32_t vs = material->m_block_vs_buffer, fs = material->m_block_fs_buffer;
  ASSERT_NE(vs, 0u);
  ASSERT_NE(fs, 0u);
  EXPECT_EQ(PendingBuffers().size(), pending);  // nothing queued while alive
  material.reset();
  ASSERT_EQ(PendingBuffers().size(), pending + 2);
  EXPECT_TRUE(Contains(PendingBuffers(), vs));
  EXPECT_TRUE(Contains(PendingBuffers(), fs));
  g_context.DeletePendingGLObjects();
  EXPECT_FALSE(glIsBuffer(vs));
  EXPECT_FALSE(glIsBuffer(fs));
}

TYPED_TEST(MaterialDraw, ALargerLaterBlockGrowsTheBufferAndIsFilledWhole) {
  auto small = this->Program(kColour);
  auto large = this->Program(Fragment("uniform block_fs { vec4 u_color; vec4 u_add; };\n", "u_color + u_add"));
  Material material;
  material.m_vec4_params["u_color"] = {0.25f, 0.f, 0.f, 1.f};
  material.m_vec4_params["u_add"] = {0.f, 0.5f, 0.f, 0.f};
  EXPECT_TRUE(ColorNear(this->Draw(material, *small), {64, 0, 0, 255}, 1));
  const uint32_t first = material.m_block_fs_buffer;
  const size_t pending = PendingBuffers().size();

  // Not dirty, yet the larger block is packed whole into a new buffer of its size.
  EXPECT_TRUE(ColorNear(this->Draw(material, *large), {64, 128, 0, 255}, 1));
  EXPECT_EQ(material.m_block_fs_data.size(), 32u);
  EXPECT_NE(material.m_block_fs_buffer, first);
  ASSERT_EQ(PendingBuffers().size(), pending + 1);
  EXPECT_EQ(PendingBuffers().back(), first);

  // The smaller block reads the front of the larger buffer.
  EXPECT_TRUE(ColorNear(this->Draw(material, *small), {64, 0, 0, 255}, 1));
  EXPECT_EQ(material.m_block_fs_data.size(), 32u);
  EXPECT_EQ(GLErrorNow(), 0u);
}

TYPED_TEST(MaterialDraw, MatricesArraysTexturesAndOutsideBuffersReachEveryDraw) {
  auto program = this->Program(
      Fragment("uniform block_fs { vec4 u_color; mat4 u_mat; };\nuniform extra { vec4 e; };\n"
               "uniform sampler2D tex;\n",
               "texture(tex, vec2(0.5)) * e * (u_mat * u_color)"));
  const GLuint white = SolidTexture(255, 255, 255, 255);
  const GLuint green = SolidTexture(0, 255, 0, 255);
  const glm::vec4 e(1.f, 1.f, 1.f, 1.f);
  GLuint outside = 0;
  glGenBuffers(1, &outside);
  glBindBuffer(GL_UNIFORM_BUFFER, outside);
  glBufferData(GL_UNIFORM_BUFFER, sizeof e, &e, GL_STATIC_DRAW);
  glBindBuffer(GL_UNIFORM_BUFFER, 0);

  Material material;
  material.m_vec4_params["u_color"] = {1.f, 1.f, 1.f, 1.f};
  material.setParameter("u_mat", glm::mat4(1.f));
  material.m_textures["tex"] = white;
  material.m_uniform_buffers["extra"] = outside;
  EXPECT_TRUE(ColorNear(this->Draw(material, *program), {255, 255, 255, 255}, 1));

  // A matrix replaces the earlier array of its name and marks the material dirty.
  material.setParameter("u_mat", glm::scale(glm::mat4(1.f), glm::vec3(0.5f, 0.25f, 1.f)));
  EXPECT_TRUE(material.m_dirty);
  EXPECT_EQ(material.m_array_params.at("u_mat").size(), 16u);
  EXPECT_TRUE(ColorNear(this->Draw(material, *program), {128, 64, 255, 255}, 1));

  // An unchanged draw still hands over its texture and buffer, whatever the program held.
  program->SetTexture("tex", green);
  program->SetUniformBuffer("extra", 0);
  material.m_textures["tex"] = white;
  EXPECT_TRUE(ColorNear(this->Draw(material, *program), {128, 64, 255, 255}, 1));
  material.m_textures["tex"] = green;
  EXPECT_TRUE(ColorNear(this->Draw(material, *program), {0, 64, 0, 255}, 1));
  EXPECT_EQ(GLErrorNow(), 0u);
  glDeleteBuffers(1, &outside);
  glDeleteTextures(1, &white);
  glDeleteTextures(1, &green);
}

}  // namespace
}  // namespace kelo::test

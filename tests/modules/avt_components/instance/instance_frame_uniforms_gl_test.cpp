// The two "FrameUniforms" buffers of an instance: view, inverse view and projection, made once and
// rewritten every frame, read by a program's uniform block on the compatibility and core contexts.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "core/gl/gl_api.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/instance/instance_state.h"
#include "modules/avt_components/scene/scene_params.h"
#include "support/gl_test.h"
#include "tests/modules/avt_components/scene/scene_gl_fixture.h"
#include "tests/modules/avt_components/instance/pose_fixture.h"

namespace kelo::test {
namespace {

// The block must list the matrices in the order the instance uploads them: view, inverse view,
// projection. Under std140 each mat4 takes 64 bytes, so they start at 0, 64 and 128.
const char kVertex[] =
    "#version 330\n"
    "layout(std140) uniform FrameUniforms { mat4 view; mat4 inv_view; mat4 projection; };\n"
    "uniform vec3 point;\n"
    "void main(){ gl_Position = projection * view * vec4(point, 1.0); gl_PointSize = 3.0; }\n";
// Only green is written as colour, which is the channel that Lit checks.
const char kFragment[] = "#version 330\nout vec4 color;\nvoid main(){ color = vec4(0.0, 1.0, 0.0, 1.0); }\n";

// The compile status is not read here; a shader that fails to compile shows up in Lit as a failed
// link. The caller deletes the shader.
uint32_t Compile(uint32_t kind, const char* text) {
  const uint32_t shader = glCreateShader(kind);
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  return shader;
}

// Reads the block back as three glm matrices. This works without conversion because a std140 mat4
// is four vec4 columns, the same layout as glm::mat4. The buffer has to hold at least 192 bytes,
// or the read raises a GL error.
std::array<glm::mat4, 3> BufferContents(uint32_t buffer) {
  std::array<glm::mat4, 3> block{};
  glBindBuffer(GL_UNIFORM_BUFFER, buffer);
  glGetBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof(block), block.data());
  glBindBuffer(GL_UNIFORM_BUFFER, 0);
  return block;
}

template <class Base>
class FrameUniformsT : public SceneGLFixture<Base> {
 public:
  void TearDown() override {
    // As members these would live until the fixture's destructor, after TearDown. They are dropped
    // first because deleting GL objects needs a current context.
    instance.reset();
    scene.reset();
    SceneGLFixture<Base>::TearDown();
  }
  Controller::Instance::State& s() { return *instance->state; }

  // Draws the world point through the instance's ordinary buffer into a 32 x 32 target and
  // reports whether the pixel is lit.
  bool Lit(const glm::vec3& point, int x, int y) {
    TestFramebuffer target(32, 32);
    target.Bind();
    ClearColor(0, 0, 0, 0);
    const uint32_t program = glCreateProgram();
    const uint32_t vs = Compile(GL_VERTEX_SHADER, kVertex), fs = Compile(GL_FRAGMENT_SHADER, kFragment);
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    int linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, 1);
    glUseProgram(program);
    // The block and the buffer meet only through binding point 3: the program's block is pointed
    // at it here and the buffer is attached to it on the next line, so both numbers must match.
    glUniformBlockBinding(program, glGetUniformBlockIndex(program, "FrameUniforms"), 3);
    glBindBufferBase(GL_UNIFORM_BUFFER, 3, s().mvp_uniform_buffer);
    // Sets the uniform of the program in use, so it has to come after glUseProgram.
    glUniform3fv(glGetUniformLocation(program, "point"), 1, glm::value_ptr(point));
    uint32_t vao = 0;
    // The shader reads no attributes, but a core context refuses to draw without a bound vertex
    // array.
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    // Without this the size written by the vertex shader is ignored and the point is not 3 pixels
    // wide.
    glEnable(GL_PROGRAM_POINT_SIZE);
    glDrawArrays(GL_POINTS, 0, 1);
    glDisable(GL_PROGRAM_POINT_SIZE);
    glBindVertexArray(0);
    glDeleteVertexArrays(1, &vao);
    glBindBufferBase(GL_UNIFORM_BUFFER, 3, 0);
    glUseProgram(0);
    glDeleteProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    EXPECT_EQ(GLErrorNow(), 0u);
    return ReadPixel(x, y)[1] > 128;
  }

  std::shared_ptr<Controller::SceneParams> scene = Controller::MakeGLReleasable<Controller::SceneParams>(nullptr, -1);
  // Built from scene, so it must stay declared after it; members are initialised in declaration
  // order.
  std::shared_ptr<Controller::Instance> instance = std::make_shared<Controller::Instance>(scene, nullptr, -1);
};

template <class Base>
void UploadsBothBuffersOnceMadeAndRewritten(FrameUniformsT<Base>& t) {
  auto& s = t.s();
  // The camera stands 5 units from the origin, and the 90 degree field of view makes the half
  // width at that depth 5 as well.
  s.view_matrix = glm::lookAtRH(glm::vec3(0, 0, 5), glm::vec3(0), glm::vec3(0, 1, 0));
  s.projection_matrix = glm::perspectiveRH_NO(glm::radians(90.0f), 1.0f, 1.0f, 10.0f);
  // Different mirrored matrices make sure that swapped or shared contents of the two buffers would
  // be noticed.
  s.flip_view_matrix = glm::scale(s.view_matrix, glm::vec3(1, -1, 1));
  s.flip_projection_matrix = glm::scale(s.projection_matrix, glm::vec3(-1, 1, 1));
  t.instance->UpdateMVPUniformBuffer();
  // Copied before the second update, so that the names can be compared afterwards.
  const uint32_t ordinary = s.mvp_uniform_buffer, flip = s.flip_mvp_uniform_buffer;
  ASSERT_NE(ordinary, 0u);
  ASSERT_NE(flip, 0u);
  EXPECT_NE(ordinary, flip);
  int size = 0;
  glBindBuffer(GL_UNIFORM_BUFFER, ordinary);
  glGetBufferParameteriv(GL_UNIFORM_BUFFER, GL_BUFFER_SIZE, &size);
  glBindBuffer(GL_UNIFORM_BUFFER, 0);
  EXPECT_EQ(size, 192);

  const auto a = BufferContents(ordinary), b = BufferContents(flip);
  // View and projection are compared exactly because they are only copied; the inverse is
  // computed, so it gets a tolerance.
  EXPECT_EQ(a[0], s.view_matrix);
  EXPECT_TRUE(NearMat(a[1], glm::inverse(s.view_matrix)));
  EXPECT_EQ(a[2], s.projection_matrix);
  EXPECT_EQ(b[0], s.flip_view_matrix);
  EXPECT_TRUE(NearMat(b[1], glm::inverse(s.flip_view_matrix)));
  EXPECT_EQ(b[2], s.flip_projection_matrix);

  // 1 / 5 = 0.2 in clip space is (0.2 + 1) * 16 = 19.2, so pixel 19 is lit. The mirrored place is
  // (1 - 0.2) * 16 = 12.8, pixel 12, which is far enough away to stay dark with a 3 pixel point.
  EXPECT_TRUE(t.Lit(glm::vec3(1, 0, 0), 19, 16));  // x 1 at depth 5 lands at 0.2 of the half width
  EXPECT_FALSE(t.Lit(glm::vec3(1, 0, 0), 12, 16));

  // The next frame rewrites the same buffers.
  s.view_matrix = glm::lookAtRH(glm::vec3(0, 0, 5), glm::vec3(0), glm::vec3(0, -1, 0));
  t.instance->UpdateMVPUniformBuffer();
  // The same name means that no new buffer is made per frame.
  EXPECT_EQ(s.mvp_uniform_buffer, ordinary);
  EXPECT_EQ(BufferContents(ordinary)[0], s.view_matrix);
  EXPECT_TRUE(t.Lit(glm::vec3(1, 0, 0), 12, 16));  // the camera turned upside down mirrors x
}

using FrameUniforms = FrameUniformsT<GLTest>;
using FrameUniformsCore = FrameUniformsT<GLCoreTest>;

TEST_F(FrameUniforms, UploadsBothBuffersOnceMadeAndRewritten) { UploadsBothBuffersOnceMadeAndRewritten(*this); }
// The fixtures are separate types, one for each context, so each needs its own TEST_F; the shared
// body is the function template.
TEST_F(FrameUniformsCore, UploadsBothBuffersOnceMadeAndRewritten) { UploadsBothBuffersOnceMadeAndRewritten(*this); }

TEST_F(FrameUniforms, AZeroMirroredViewUploadsTheIdentityInverse) {
  // An instance kept in the AR mode since creation has zero mirrored matrices.
  instance->UpdateMVPUniformBuffer();
  const auto b = BufferContents(s().flip_mvp_uniform_buffer);
  EXPECT_EQ(b[0], glm::mat4(0.0f));
  // A zero matrix has no inverse, and computing one would divide by a zero determinant. The block
  // gets the identity instead, so no infinite or NaN values reach a shader.
  EXPECT_EQ(b[1], glm::mat4(1.0f));
}

}  // namespace
}  // namespace kelo::test

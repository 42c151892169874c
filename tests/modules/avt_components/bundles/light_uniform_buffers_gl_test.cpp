// The light uniform buffers on the 3.3 compatibility and core contexts, read back from GL: the
// header and light blocks, the shadow values the scene's setters change, uploads only when
// needed, the light-frame buffer, the std140 layout a shader sees, and GL release.
#include "modules/avt_components/bundles/light_uniform_buffers.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "modules/avt_components/bundles/light_bundle.h"
#include "modules/avt_components/bundles/light_component.h"
#include "modules/avt_components/bundles/scene_shadow_settings.h"
#include "modules/avt_components/scene/scene_params.h"
#include "tests/modules/avt_components/bundles/light_fixtures.h"
#include "tests/modules/avt_components/scene/scene_gl_fixture.h"

namespace kelo::test {
namespace {

using Controller::LightSystem;
using Controller::MakeGLReleasable;
using Controller::SceneLights;

// The read goes through the generic GL_UNIFORM_BUFFER binding and leaves it at 0. The buffer must
// hold at least size bytes; a larger request is a GL error and copies nothing, so the vector keeps
// its initial zeros.
std::vector<uint8_t> BufferBytes(GLuint buffer, size_t size) {
  std::vector<uint8_t> bytes(size);
  glBindBuffer(GL_UNIFORM_BUFFER, buffer);
  glGetBufferSubData(GL_UNIFORM_BUFFER, 0, static_cast<GLsizeiptr>(size), bytes.data());
  glBindBuffer(GL_UNIFORM_BUFFER, 0);
  return bytes;
}

// The offset is in bytes and is not checked, so offset plus sizeof(T) has to lie inside the
// vector. The copy is by memcpy because a position in a byte vector carries no alignment promise
// for T.
template <class T>
T At(const std::vector<uint8_t>& bytes, size_t offset) {
  T value;
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

// Counts the buffer updates GL receives.
int g_sub_data_calls = 0;
// This is the driver's entry, held from SetUp to TearDown while glad's pointer leads to the
// counter.
PFNGLBUFFERSUBDATAPROC g_real_sub_data = nullptr;
// The call is forwarded through the saved pointer. Going through glBufferSubData here would use
// glad's replaced pointer and recurse without end.
void CountingSubData(GLenum target, GLintptr offset, GLsizeiptr size, const void* data) {
  ++g_sub_data_calls;
  g_real_sub_data(target, offset, size, data);
}

template <class Base>
class LightBuffers : public SceneGLFixture<Base> {
 protected:
  // The counter is a global shared by the tests, so it restarts at zero here, after the base
  // set-up has run.
  void SetUp() override {
    SceneGLFixture<Base>::SetUp();
    g_real_sub_data = glad_glBufferSubData;
    glad_glBufferSubData = CountingSubData;
    g_sub_data_calls = 0;
  }
  // The real entry goes back first, so no later fixture saves the counting function as the real
  // one. The system gives up its buffers while the base fixture is still up.
  void TearDown() override {
    glad_glBufferSubData = g_real_sub_data;
    system.ReleaseGLResources();
    SceneGLFixture<Base>::TearDown();
  }
  // One frame's light update with an empty list as the second argument; nothing is rasterised.
  void Draw() { system.UpdateUniformBuffer(scene, {}); }
  // The buffer name is read at the time of the call, so a Draw has to come first.
  std::vector<uint8_t> Lights() { return BufferBytes(system.m_light_buffer, Controller::kLightsUniformsSize); }

  // Members are initialised in declaration order and system is built from defaults, so defaults
  // has to stay above it. Tests that edit defaults afterwards assign a fresh LightSystem.
  std::shared_ptr<SceneLights> defaults = MakeGLReleasable<SceneLights>();
  LightSystem system{defaults};
  std::shared_ptr<Controller::SceneParams> scene = MakeGLReleasable<Controller::SceneParams>(nullptr, -1);
};

using Contexts = ::testing::Types<GLTest, GLCoreTest>;
// Each typed test below runs once per context. The fixture is a dependent base there, which is why
// its members are reached through this->.
TYPED_TEST_SUITE(LightBuffers, Contexts);

TYPED_TEST(LightBuffers, TheHeaderCarriesTheEnvironmentAndTheSceneShadowValues) {
  this->defaults->env_intensity = 0.5f;
  this->defaults->sh[8] = glm::vec4(1, 2, 3, 0);
  this->system = LightSystem(this->defaults);
  this->Draw();
  ASSERT_NE(this->system.m_light_buffer, 0u);
  ASSERT_NE(this->system.m_light_frame_buffer, 0u);
  // No Update call came before: a new system already counts as changed, and the draw clears the
  // mark.
  EXPECT_FALSE(this->system.m_dirty);
  std::vector<uint8_t> b = this->Lights();
  EXPECT_EQ(At<float>(b, 0), 0.5f);
  EXPECT_EQ(At<float>(b, 8), 0.7f);  // env_scale
  EXPECT_EQ(At<float>(b, 12), 0.0f);
  // The array starts at 16 with 16 bytes per element, so element 8 sits at 144 and the shadow
  // vector follows it at 160.
  EXPECT_EQ(At<glm::vec4>(b, 16 + 8 * 16), glm::vec4(1, 2, 3, 0));
  EXPECT_EQ(At<glm::vec4>(b, 160), glm::vec4(0.01f, 0.1f, 0.0f, 1.16f));
  EXPECT_EQ(At<float>(b, 176), 1024.0f);
  // This is 1 / 1024, the texel size for the map size stored just before it.
  EXPECT_EQ(At<float>(b, 180), 0.0009765625f);
  EXPECT_EQ(At<glm::vec2>(b, 184), glm::vec2(0.0f));
  // Two lights: block 2 is zero.
  EXPECT_EQ(At<glm::vec4>(b, 192), glm::vec4(1.0f));
  // Lights start at 192. The direction is the fourth vec4 of a light, 48 bytes in.
  EXPECT_EQ(At<glm::vec4>(b, 192 + 48), glm::vec4(0, 0, -1, 0));
  // A light takes 224 bytes, so light 2 starts at 192 + 2 * 224 = 640 and runs to the end of the
  // block at 864.
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + 640, b.end()), std::vector<uint8_t>(224, 0));

  // With shadows on, the buffer follows the scene's setters in the next frame.
  std::vector<float> bias{0.02f, 0.3f};
  // None of these setters touches the light system. The next Draw still uploads because shadows
  // are now on, without an Update in between.
  Controller::SetSceneShadowEnabled(*this->scene, "vkEnableShadow", {1.0f});
  Controller::SetSceneShadowMapSize(*this->scene, "vkSetShadowMapSize", {2048.0f});
  Controller::SetSceneShadowBias(*this->scene, nullptr, "vkSetShadowBias", bias);
  Controller::SetSceneShadowSampleOffset(*this->scene, nullptr, "vkSetInstanceShadowSampleOffset", {3.0f});
  this->Draw();
  b = this->Lights();
  // The bias pair lands in x and y and the sample offset in w; z stays 0.
  EXPECT_EQ(At<glm::vec4>(b, 160), glm::vec4(0.02f, 0.3f, 0.0f, 3.0f));
  EXPECT_EQ(At<float>(b, 176), 2048.0f);
  EXPECT_EQ(At<float>(b, 180), 1.0f / 2048.0f);
}

TYPED_TEST(LightBuffers, AnEmptySceneBoundsADirectionalLightWithTheWholeEmptyBox) {
  this->scene->enable_shadow = true;
  this->Draw();
  const std::vector<uint8_t> b = this->Lights();
  // The view-projection matrix is 128 bytes into a light, after eight vec4 fields.
  const glm::mat4 mvp = At<glm::mat4>(b, 192 + 128);
  // An orthographic scale is the reciprocal of the half extent, so 1 / m gives the half extent
  // back. The expected number is 10000 times the square root of two.
  EXPECT_NEAR(1.0f / mvp[0][0], 14142.14f, 0.01f);
  EXPECT_NEAR(1.0f / mvp[1][1], 14142.14f, 0.01f);
  const Controller::Light& light = this->system.m_current_lights->lights[0];
  // The comparison is exact because the block should hold this very product, copied as bytes.
  EXPECT_EQ(mvp, light.shadow_projection * light.shadow_view);
  EXPECT_EQ(light.shadow_view_inverse, glm::inverse(light.shadow_view));
}

TYPED_TEST(LightBuffers, UploadsOnlyWhenTheLightsChangedOrShadowsAreOn) {
  this->Draw();
  this->Draw();
  // The first frame fills the light block with one call and the second finds nothing to do. The
  // light-frame buffer is also made in that first frame, but without a glBufferSubData call.
  EXPECT_EQ(g_sub_data_calls, 1);
  this->system.SetRotationMode(1);
  this->system.Update(0.0);
  this->Draw();
  EXPECT_EQ(g_sub_data_calls, 2);
  this->scene->enable_shadow = true;
  this->Draw();
  this->Draw();
  EXPECT_EQ(g_sub_data_calls, 4);  // the bounds follow the instances every frame
}

TYPED_TEST(LightBuffers, TheLightFrameBufferTakesOneLightsCamera) {
  auto item = PackageItem({{"light.json", R"({"L0_intensity": 1.0, "L1_intensity": 1.0, "L1_type": 1.0,
                                              "L2_intensity": 1.0, "L2_yaw": 90.0})"}});
  this->system.AddLightBundle(std::make_shared<Controller::LightBundle>(item.get()));
  this->system.Update(0.0);
  this->scene->enable_shadow = true;
  this->Draw();
  // at() makes the test fail with an exception, not read past the end, if the bundle gave fewer
  // than two lights.
  const Controller::Light& spot = this->system.m_current_lights->lights.at(1);
  ASSERT_EQ(spot.type, Controller::LightType::Spot);
  // Light 1 starts at 192 + 224 = 416.
  EXPECT_EQ(At<glm::mat4>(this->Lights(), 416 + 128), spot.shadow_projection * spot.shadow_view);

  const int before = g_sub_data_calls;
  // The index picks a light of the current set, whose view, inverse view and projection go to
  // bytes 0, 64 and 128.
  this->system.UpdateLightFrameUniformBuffer(1);
  EXPECT_EQ(g_sub_data_calls, before + 1);
  const std::vector<uint8_t> frame = BufferBytes(this->system.m_light_frame_buffer, Controller::kFrameUniformsSize);
  EXPECT_EQ(At<glm::mat4>(frame, 0), spot.shadow_view);
  EXPECT_EQ(At<glm::mat4>(frame, 64), spot.shadow_view_inverse);
  EXPECT_EQ(At<glm::mat4>(frame, 128), spot.shadow_projection);
  // With three lights the valid indices are 0 to 2. Both 3 and -1 have to be ignored: no upload
  // and no GL error.
  this->system.UpdateLightFrameUniformBuffer(3);
  this->system.UpdateLightFrameUniformBuffer(-1);
  EXPECT_EQ(g_sub_data_calls, before + 1);
  EXPECT_EQ(GLErrorNow(), 0u);
}

// A shader that declares the block as the mesh shaders do and writes (env_intensity, light-0
// colour) as its colour.
const char* const kVertex = R"(#version 330 core
void main() {
  vec2 p = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID & 2) * 2 - 1));
  gl_Position = vec4(p, 0.0, 1.0);
}
)";
// Under std140 the three leading floats end at byte 12 and sh is aligned up to 16. A LightBlock is
// eight vec4 (128 bytes), a mat4 (64) and two vec4 (32), 224 in all, so the array needs no padding
// between lights.
const char* const kFragment = R"(#version 330 core
struct LightBlock {
  vec4 color, right, up, direction, position, attenuation, size, spot;
  mat4 view_projection;
  vec4 mask_channel, light_flags;
};
layout(std140) uniform LightsUniforms {
  float env_intensity, env_rotation, env_scale;
  vec4 sh[9];
  vec4 shadow;
  float shadow_map_size, shadow_map_texel, zero0, zero1;
  LightBlock lights[3];
};
out vec4 colour;
void main() { colour = vec4(env_intensity, lights[0].color.rgb); }
)";

// The caller owns the returned program. Failures are reported with EXPECT because ASSERT needs a
// function that returns void.
GLuint Program() {
  auto stage = [](GLenum type, const char* text) {
    const GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    EXPECT_TRUE(ok);
    return s;
  };
  const GLuint program = glCreateProgram();
  const GLuint vs = stage(GL_VERTEX_SHADER, kVertex), fs = stage(GL_FRAGMENT_SHADER, kFragment);
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  // A shader that is still attached is only flagged here; GL frees it together with the program.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  EXPECT_TRUE(ok);
  return program;
}

TYPED_TEST(LightBuffers, AStd140ShaderReadsTheBlockWhereTheBufferPutsIt) {
  this->defaults->env_intensity = 0.5f;
  this->defaults->lights[0].color = glm::vec3(0.25f, 0.5f, 0.75f);
  this->system = LightSystem(this->defaults);
  this->Draw();

  const GLuint program = Program();
  const char* names[] = {"env_intensity",
                         "env_rotation",
                         "env_scale",
                         "sh",
                         "shadow",
                         "shadow_map_size",
                         "shadow_map_texel",
                         "lights[0].color",
                         "lights[0].view_projection",
                         "lights[0].mask_channel",
                         "lights[0].light_flags",
                         "lights[1].color",
                         "lights[2].color"};
  // Each entry belongs to the name at the same index in names. The shader uses only two of these
  // members, but GL keeps all members of a std140 block active, so the others have offsets to
  // query too.
  const GLint expected[] = {0, 4, 8, 16, 160, 176, 180, 192, 320, 384, 400, 416, 640};
  GLuint indices[13];
  glGetUniformIndices(program, 13, names, indices);
  GLint offsets[13];
  glGetActiveUniformsiv(program, 13, indices, GL_UNIFORM_OFFSET, offsets);
  for (int i = 0; i < 13; ++i) EXPECT_EQ(offsets[i], expected[i]) << names[i];
  GLint size = 0;
  const GLuint block = glGetUniformBlockIndex(program, "LightsUniforms");
  glGetActiveUniformBlockiv(program, block, GL_UNIFORM_BLOCK_DATA_SIZE, &size);
  // 192 bytes of header plus 3 * 224 bytes of lights.
  EXPECT_EQ(size, 864);

  // The block and the buffer meet at binding point 3, so both calls must use the same number.
  glUniformBlockBinding(program, block, 3);
  glBindBufferBase(GL_UNIFORM_BUFFER, 3, this->system.m_light_buffer);
  TestFramebuffer target(1, 1);
  target.Bind();
  GLuint vao = 0;
  // The draw reads no attributes, but a core context refuses to draw without a vertex array bound.
  glGenVertexArrays(1, &vao);
  glBindVertexArray(vao);
  glUseProgram(program);
  // Vertex ids 0, 1 and 2 give (-1, -1), (3, -1) and (-1, 3), one triangle that covers the whole
  // target.
  glDrawArrays(GL_TRIANGLES, 0, 3);
  // The shader writes (0.5, 0.25, 0.5, 0.75). Times 255 that is 127.5, 63.75, 127.5 and 191.25,
  // hence the tolerance of one step.
  EXPECT_TRUE(ColorNear(ReadPixel(0, 0), {128, 64, 128, 191}, 1));
  glUseProgram(0);
  glBindVertexArray(0);
  glBindBufferBase(GL_UNIFORM_BUFFER, 3, 0);
  glDeleteVertexArrays(1, &vao);
  glDeleteProgram(program);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  EXPECT_EQ(GLErrorNow(), 0u);
}

TYPED_TEST(LightBuffers, AGLReleaseDeletesBothBuffersAndTheNextFrameMakesThemAgain) {
  this->Draw();
  // The names are kept because the checks after the release need them.
  const GLuint light = this->system.m_light_buffer, frame = this->system.m_light_frame_buffer;
  this->system.ReleaseGLResources();
  // The release only queues the names; DeletePendingGLObjects does the deleting.
  EXPECT_TRUE(Contains(KeloContext::g_gl_pending_discard_buffer, light));
  EXPECT_TRUE(Contains(KeloContext::g_gl_pending_discard_buffer, frame));
  g_context.DeletePendingGLObjects();
  EXPECT_FALSE(glIsBuffer(light));
  EXPECT_FALSE(glIsBuffer(frame));
  this->Draw();  // the release marked the lights changed
  // GL may hand out a freed name again, so the new buffer is compared with 0 and not with the old
  // name.
  EXPECT_NE(this->system.m_light_buffer, 0u);
  EXPECT_EQ(At<float>(this->Lights(), 176), 1024.0f);
}

}  // namespace
}  // namespace kelo::test

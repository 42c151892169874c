// The camera clip mixer's matrices drive a real draw: markers placed in the scene through the
// view and projection a camera clip gives land where the camera looks.
#include <gtest/gtest.h>

#include <string>

#include "core/gl/gl_shader.h"
#include "modules/avt_components/behaviour/camera_clip_mixer.h"
#include "modules/avt_components/scene/scene_params.h"
#include "tests/modules/avt_components/behaviour/camera_fixtures.h"
#include "tests/modules/avt_components/scene/scene_gl_fixture.h"

namespace kelo::test {
namespace {

// Width and height of both the scene frame and the framebuffer, so projected positions map
// directly to pixels.
constexpr int kSize = 64;
const Rgba kBlack{0, 0, 0, 255};
const Rgba kGreen{0, 255, 0, 255};
const Rgba kRed{255, 0, 0, 255};

// Squares of 8 scene units facing +z around world points, in the colour given.
class Markers {
 public:
  // Needs a current GL context. The shader multiplies each corner by 4, so a marker reaches 4
  // units to either side of its centre.
  Markers() {
    program_.Create(
        "#version 330\nlayout(location = 0) in vec2 corner;\nuniform mat4 view_proj;\n"
        "uniform vec3 centre;\nvoid main() { gl_Position = view_proj * vec4(centre + vec3(corner * 4.0, "
        "0.0), 1.0); }\n",
        "#version 330\nuniform vec4 colour;\nout vec4 frag;\nvoid main() { frag = colour; }\n");
    // Ordered for a triangle strip: the first three corners make one triangle, the last three the
    // other.
    const float corners[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    glGenBuffers(1, &vbo_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glEnableVertexAttribArray(0);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
  }
  // Deletes GL names, so the context must still be current when a marker set goes out of scope.
  ~Markers() {
    glDeleteBuffers(1, &vbo_);
    glDeleteVertexArrays(1, &vao_);
  }
  bool linked() const { return program_.program != 0; }
  void Draw(const glm::mat4& viewProj, const glm::vec3& centre, const Rgba& colour) const {
    glUseProgram(program_.program);
    // No transpose, because glm stores its matrices by column as GL expects.
    glUniformMatrix4fv(glGetUniformLocation(program_.program, "view_proj"), 1, GL_FALSE, &viewProj[0][0]);
    glUniform3f(glGetUniformLocation(program_.program, "centre"), centre.x, centre.y, centre.z);
    // Colour channels go from 0..255 to 0..1, and alpha is fixed at 1 whatever the colour holds.
    glUniform4f(glGetUniformLocation(program_.program, "colour"), colour[0] / 255.0f, colour[1] / 255.0f,
                colour[2] / 255.0f, 1.0f);
    glBindVertexArray(vao_);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindVertexArray(0);
    glUseProgram(0);
  }

 private:
  GLProgram program_;
  GLuint vao_ = 0, vbo_ = 0;
};

template <class Base>
class CameraClipDraw : public SceneGLFixture<Base> {};

using Contexts = ::testing::Types<GLTest, GLCoreTest>;
// Each test runs once for each of the two context types.
TYPED_TEST_SUITE(CameraClipDraw, Contexts);

TYPED_TEST(CameraClipDraw, TheLookAtPointLandsOnTheCentrePixel) {
  auto scene = Controller::MakeGLReleasable<Controller::SceneParams>(nullptr, -1);
  scene->frame_width = float(kSize);
  scene->frame_height = float(kSize);
  // A clip at (0, 140, 300) looking at (0, 140, 0), 30 degrees high.
  const auto camera = Controller::test::Camera(5, Controller::test::CameraPackage(Controller::test::CameraShot{}));
  ASSERT_TRUE(scene->camera_clip_mixer->BindComponent(camera, scene));
  // A uid of 0 means that no clip unit was made, and the matrices below would then not come from
  // the clip.
  ASSERT_NE(camera->clip_mix_unit_uid, 0u);
  ASSERT_TRUE(scene->camera_clip_mixer->Update(0.0f, scene));
  // The shot holds still over all its frames, so the later time must give the same view.
  ASSERT_TRUE(scene->camera_clip_mixer->Update(0.1f, scene));

  TestFramebuffer target(kSize, kSize);
  ASSERT_TRUE(target.complete());
  target.Bind();
  ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  Markers markers;
  ASSERT_TRUE(markers.linked());
  // With column vectors the view is applied first and the projection second.
  const glm::mat4 viewProj = scene->mat_proj * scene->mat_view;
  // A marker's 4 units are about 1.6 pixels here (4 / 80.4 x 32), so this one covers roughly rows
  // 30.4 to 33.6, and the centre of pixel 32 lies inside.
  markers.Draw(viewProj, glm::vec3(0.0f, 140.0f, 0.0f), kGreen);
  // 40 units above the look-at point: 300 tan(15 deg) = 80.4 units are half the frame.
  markers.Draw(viewProj, glm::vec3(0.0f, 180.0f, 0.0f), kRed);
  EXPECT_TRUE(ColorNear(ReadPixel(kSize / 2, kSize / 2), kGreen));
  EXPECT_TRUE(ColorNear(ReadPixel(kSize / 2, kSize / 2 + 16), kRed));  // 40 / 80.4 x 32 rows up
  // The mirror image of the red marker's place stays empty, which would not hold if the picture
  // were upside down.
  EXPECT_TRUE(ColorNear(ReadPixel(kSize / 2, kSize / 2 - 16), kBlack));
  EXPECT_TRUE(ColorNear(ReadPixel(4, 4), kBlack));
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
}  // namespace kelo::test

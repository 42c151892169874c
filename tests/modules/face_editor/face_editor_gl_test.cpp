// The face editor on the 3.3 compatibility and core contexts: its grid and tables, control points
// from tracked faces, the drag and ellipse tools on a ramp, the overlays, drawing through a
// current render target, inputs it refuses, and its buffers across a GL release.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/gl/gl_buffer.h"
#include "modules/face_editor/face_editor.h"
#include "tests/modules/face_editor/editor_faces.h"
#include "tests/modules/global/passes/render_pass_fixture.h"

namespace kelo::test {
namespace {

template <class Base>
class FaceEditor : public RenderPassFixture<Base> {
 protected:
  void TearDown() override {
    DropFaces();
    KeloContext::g_gl_pending_discard_buffer.clear();
    RenderPassFixture<Base>::TearDown();
  }

  // Floats of a GL buffer.
  static std::vector<float> BufferFloats(unsigned int buffer, size_t count) {
    std::vector<float> out(count);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(count * sizeof(float)), out.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return out;
  }

  static bool AllFinite(const std::vector<glm::vec2>& points) {
    return std::all_of(points.begin(), points.end(),
                       [](glm::vec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); });
  }

  // Pixels of the colour, exactly.
  static int Count(const std::vector<uint8_t>& px, Rgba colour) {
    int n = 0;
    for (size_t i = 0; i < px.size(); i += 4) n += std::equal(colour.begin(), colour.end(), &px[i]) ? 1 : 0;
    return n;
  }
};

using Contexts = ::testing::Types<GLTest, GLCoreTest>;
TYPED_TEST_SUITE(FaceEditor, Contexts);

TYPED_TEST(FaceEditor, GridIndexTablesAndTarget) {
  g_context.g_image_w = 1280;
  g_context.g_image_h = 720;
  VEZedovav one(1, 1);
  ASSERT_TRUE(one.is_init);
  EXPECT_EQ(one.grid_origin, (std::vector<glm::vec2>{{-1, 1}, {1, 1}, {-1, -1}, {1, -1}}));
  EXPECT_EQ(this->BufferFloats(one.texcoord_buffer, 8), (std::vector<float>{0, 1, 1, 1, 0, 0, 1, 0}));
  EXPECT_EQ(one.grid_indices, (std::vector<unsigned int>{0, 1, 3, 0, 3, 2}));
  EXPECT_EQ(one.aspect, static_cast<float>(1280.0 / 720.0));
  std::shared_ptr<GLRenderTarget> target = g_context.QueryRtt("facertt");
  ASSERT_TRUE(target);
  EXPECT_EQ(target->width, 1280);
  EXPECT_EQ(target->height, 720);

  VEZedovav six(2, 3);
  EXPECT_EQ(six.grid_origin.size(), 12u);
  ASSERT_EQ(six.grid_index_count, 36);
  EXPECT_EQ(std::vector<unsigned int>(six.grid_indices.begin(), six.grid_indices.begin() + 6),
            (std::vector<unsigned int>{0, 1, 4, 0, 4, 3}));
  EXPECT_EQ(std::vector<unsigned int>(six.grid_indices.end() - 6, six.grid_indices.end()),
            (std::vector<unsigned int>{7, 8, 11, 7, 11, 10}));
  EXPECT_EQ(six.line_index_count, 972);
  ASSERT_EQ(six.line_indices.size(), 972u);
  EXPECT_EQ(std::vector<unsigned int>(six.line_indices.begin(), six.line_indices.begin() + 6),
            (std::vector<unsigned int>{79, 43, 43, 81, 81, 79}));
  EXPECT_EQ(six.group_a_ids.size() + six.group_b_ids.size(), 80u);

  // A second initialisation keeps one grid and hands the six buffers it had to the deletion list.
  KeloContext::g_gl_pending_discard_buffer.clear();
  const unsigned int old_vertices = six.vertex_buffer;
  six.MSLinit(4, 2);
  EXPECT_EQ(six.grid_origin.size(), 15u);
  EXPECT_EQ(six.grid_points.size(), 15u);
  EXPECT_EQ(KeloContext::g_gl_pending_discard_buffer.size(), 6u);
  EXPECT_NE(std::find(KeloContext::g_gl_pending_discard_buffer.begin(), KeloContext::g_gl_pending_discard_buffer.end(),
                      old_vertices),
            KeloContext::g_gl_pending_discard_buffer.end());
  EXPECT_EQ(GLErrorNow(), 0u);
}

TYPED_TEST(FaceEditor, RefusedInputLeavesTheEditorAsItWas) {
  g_context.g_image_w = 64;
  g_context.g_image_h = 64;
  {
    VEZedovav blank;
    KeloContext::g_gl_pending_discard_buffer.clear();
    for (auto [w, h] : {std::pair{0, 4}, {4, -1}, {VEZedovav::kMaxGridCells + 1, 4}}) {
      blank.MSLinit(w, h);
      EXPECT_FALSE(blank.is_init) << w << "x" << h;
    }
  }
  // A default-constructed editor made no GL object and gives none back.
  EXPECT_TRUE(KeloContext::g_gl_pending_discard_buffer.empty());

  TrackFaces({PhotoFace(32, 32, 0.3f)}, 64, 64);
  VEZedovav e(8, 8);
  e.MSLinit(0, 8);
  EXPECT_EQ(e.width_nums, 8);
  ASSERT_TRUE(e.setControllPointsId(0));
  const std::vector<glm::vec2> points = e.control_points;

  std::vector<glm::vec2> short_list(74, glm::vec2(0.1f));
  EXPECT_FALSE(e.setControllPoints(short_list));
  std::vector<glm::vec2> nan_list(75, glm::vec2(NAN));
  EXPECT_FALSE(e.setControllPoints(nan_list));
  EXPECT_EQ(e.control_points, points);

  // Drag requests are cut or padded to one entry per control point.
  for (size_t n : {93u, 10u}) {
    std::vector<glm::vec2> drags(n, glm::vec2(0.01f));
    std::vector<int> flags(n, 1);
    e.setDragInfo(drags, flags);
    EXPECT_EQ(e.point_flags.size(), 92u) << n;
    EXPECT_EQ(e.point_colors.size(), 92u) << n;
    EXPECT_EQ(e.drag_offsets.size(), 92u) << n;
    EXPECT_EQ(e.point_flags[91], n > 92 ? 1 : 0) << n;
    e.updateDrag();
  }

  // An ellipse on a point that is not a control point is refused; the request before it stays.
  e.preSetEllipseInfo(74, {0, 0}, 73, {0, 0}, 0.5f, 0.2f, 2, 2, 0.05f, true);
  for (auto [centre, mirror] : {std::pair{92, -1}, {-2, -1}, {74, 95}, {74, -3}}) {
    e.preSetEllipseInfo(centre, {0, 0}, mirror, {0, 0}, 0.5f, 0.2f, 4, 4, 0.05f, true);
    EXPECT_EQ(e.pre_ellipse_center_id, 74);
    EXPECT_EQ(e.pre_ellipse_mirror_id, 73);
    EXPECT_EQ(e.pre_ellipse_level_x, 2);
  }
  e.preSetEllipseInfoObject(74, {0.1f}, -1, {}, 0.5f, 0.2f, 1, 1, 0.05f, false);  // missing values are 0
  EXPECT_EQ(e.pre_ellipse_center_offset, glm::vec2(0.1f, 0.f));
  EXPECT_EQ(e.pre_ellipse_mirror_offset, glm::vec2(0.f));

  e.setRatio(-3.f);
  EXPECT_EQ(e.ratio, 0.f);
  e.setRatio(NAN);
  EXPECT_EQ(e.ratio, 0.f);
  EXPECT_EQ(GLErrorNow(), 0u);
}

TYPED_TEST(FaceEditor, ControlPointsFromTheTrackedFace) {
  std::vector<float> face = PhotoFace(500, 250, 1.5f);
  face[0] = 250, face[1] = 375;  // landmark 0 at image pixel (250, 375)
  TrackFaces({face}, 1000, 500);
  VEZedovav e(10, 10);
  ASSERT_TRUE(e.setControllPointsId(0));
  ASSERT_EQ(e.control_points.size(), 92u);
  EXPECT_NEAR(e.control_points[0].x, -0.5f, 1e-6f);
  EXPECT_NEAR(e.control_points[0].y, 0.5f, 1e-6f);
  EXPECT_EQ(e.control_points[79], (e.control_points[73] + e.control_points[74]) * 0.5f);
  EXPECT_TRUE(this->AllFinite(e.control_points));
  int handles = 0;
  for (size_t k = 0; k < 92; ++k) {
    handles += e.point_flags[k];
    if (e.point_flags[k] == 1) {
      EXPECT_EQ(e.point_colors[k], glm::vec4(1, 0, 0, 1)) << k;
    }
  }
  EXPECT_EQ(handles, 16);
  EXPECT_EQ(e.line_vertex_count, 8);
  // Control points follow the grid vertex one before their cell's top-left vertex, or none.
  for (size_t k = 0; k < 92; ++k) {
    const int g = e.control_grid_index[k];
    EXPECT_TRUE(g >= -1 && g < int(e.grid_origin.size())) << k;
  }

  // A face of 74 landmarks is skipped; the points of the last usable face stay.
  const std::vector<glm::vec2> before = e.control_points;
  face.resize(148);
  TrackFaces({face}, 1000, 500);
  EXPECT_FALSE(e.setControllPointsId(0));
  EXPECT_EQ(e.control_points, before);
  EXPECT_EQ(GLErrorNow(), 0u);
}

// A face whose axis is exactly vertical: the slopes of the construction are infinite, the
// intersections are not.
TYPED_TEST(FaceEditor, UprightFaceGivesFinitePoints) {
  TrackFaces({UprightFace(256, 128, 1.0f)}, 512, 256);  // sizes whose divisions are exact
  VEZedovav e(16, 8);
  for (int mode : {0, 1}) {
    e.setRotateMode(mode);
    ASSERT_TRUE(e.setControllPointsId(0)) << mode;
    EXPECT_EQ(e.control_points[83].x, e.control_points[7].x);
    EXPECT_TRUE(this->AllFinite(e.control_points)) << mode;
    EXPECT_TRUE(this->AllFinite(e.face_rect)) << mode;
    EXPECT_TRUE(this->AllFinite(e.face_frame)) << mode;
    EXPECT_FLOAT_EQ(e.face_rect[0].x, e.face_rect[3].x);
    EXPECT_FLOAT_EQ(e.face_rect[1].x, e.face_rect[2].x);
    // Points beyond the face on the axis, placed across from their contour and brow points.
    EXPECT_FLOAT_EQ(e.control_points[84].y, e.control_points[85].y);
    EXPECT_FLOAT_EQ(e.control_points[86].x, e.control_points[74].x);
  }
}

TYPED_TEST(FaceEditor, ZeroDragsLeaveTheFrameAsItWas) {
  const int W = 256, H = 160;
  TrackFaces({PhotoFace(128, 80, 0.9f)}, W, H);
  const std::vector<uint8_t> ramp = Ramp(W, H);
  TargetWith("test_frame", W, H, ramp);
  VEZedovav e(32, 20);
  std::vector<glm::vec2> drags(92, glm::vec2(0.f));
  std::vector<int> flags(92, 1);
  e.preSetDragInfo(drags, flags);
  e.isRenderTex();
  e.render();
  EXPECT_LE(MaxDifference(TargetPixels("test_frame"), ramp), 1);
  for (size_t i = 0; i < e.grid_points.size(); ++i) {
    EXPECT_NEAR(e.grid_points[i].x, e.grid_origin[i].x, 1e-4f) << i;
    EXPECT_NEAR(e.grid_points[i].y, e.grid_origin[i].y, 1e-4f) << i;
  }
  EXPECT_EQ(GLErrorNow(), 0u);
}

TYPED_TEST(FaceEditor, DraggedHandleMovesItsContentTheOtherWay) {
  const int W = 256, H = 160;
  TrackFaces({UprightFace(128, 80, 0.9f)}, W, H);
  const std::vector<uint8_t> ramp = Ramp(W, H);
  TargetWith("test_frame", W, H, ramp);
  VEZedovav e(64, 40);
  std::vector<glm::vec2> drags(92, glm::vec2(0.f));
  std::vector<int> flags(92, 1);
  drags[39] = {0.1f, 0.f};  // the nose, in neither side group: a tenth of the face width
  e.preSetDragInfo(drags, flags);
  e.setRatio(0.f);  // weights by distance alone: the edit stays near the handle
  e.isRenderTex();
  e.render();
  ASSERT_TRUE(e.setControllPointsId(0));
  const float width = glm::length(e.face_rect[1] - e.face_rect[0]);
  const glm::vec2 nose = e.control_points[39];
  // The handle is shown moved by 0.1 of the face width along c0 -> c1.
  e.setDragInfo(drags, flags);
  e.updateDrag();
  EXPECT_NEAR(glm::length(e.shown_control_points[39] - nose), 0.1f * width, 1e-5f);
  // The grid vertex nearest the handle's new place samples the handle's old place.
  size_t best = 0;
  for (size_t i = 0; i < e.grid_origin.size(); ++i)
    if (glm::length(e.grid_origin[i] - e.shown_control_points[39]) <
        glm::length(e.grid_origin[best] - e.shown_control_points[39])) {
      best = i;
    }
  const glm::vec2 shift = e.grid_points[best] - e.grid_origin[best];
  const glm::vec2 expected = nose - e.shown_control_points[39];
  EXPECT_GT(glm::dot(shift, expected), 0.5f * glm::dot(expected, expected));
  EXPECT_GT(MaxDifference(TargetPixels("test_frame"), ramp), 4);
}

// Level 4 at step 0.05: the centre stays, half way out along x the offset is 0.2 * 5/32 + 0.8.
TYPED_TEST(FaceEditor, EllipseScalesByTheSmoothstepOfTheRadius) {
  const int S = 256;
  g_context.g_image_w = S;
  g_context.g_image_h = S;
  VEZedovav e(64, 64);
  e.control_points.assign(92, glm::vec2(0.f));
  e.ellipse_rect = {{-0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, -0.5f}, {-0.5f, -0.5f}};  // a circle of radius 0.5
  e.ellipse_level_x = e.ellipse_level_y = 4;
  e.ellipse_step = 0.05f;
  e.updateEllipse();
  const size_t row = 32 * 65;  // y = 0
  EXPECT_EQ(e.grid_points[row + 32], glm::vec2(0.f, 0.f));
  EXPECT_NEAR(e.grid_points[row + 40].x, 0.25f * 133.f / 160.f, 1e-6f);  // x = 0.25: half the semi-axis
  EXPECT_EQ(e.grid_points[row + 48], e.grid_origin[row + 48]);           // on the rim
  EXPECT_EQ(e.grid_points[row + 60], e.grid_origin[row + 60]);

  // The same through the drawing pass: the ramp read at half the semi-axis comes from 133/160 of
  // the offset from the centre.
  const std::vector<uint8_t> ramp = Ramp(S, S);
  const GLuint source = RgbaTexture(S, S, ramp.data(), GL_LINEAR);
  TestFramebuffer out(S, S);
  out.Bind();
  e.src_texture = source;
  e.renderBgra();
  const float at_centre = ReadPixel(128, 128)[0], half_way = ReadPixel(160, 128)[0];
  EXPECT_NEAR(at_centre, 128.4f * 255.f / 255.f, 1.5f);
  EXPECT_NEAR(half_way, (128.f + 32.5f * 133.f / 160.f) * 255.f / 255.f, 1.5f);
  EXPECT_EQ(ReadPixel(220, 128)[0], ramp[size_t(220) * 4]);
  glDeleteTextures(1, &source);
  EXPECT_EQ(GLErrorNow(), 0u);
}

TYPED_TEST(FaceEditor, OverlaysRedInDragModeWhiteInEllipseMode) {
  const int W = 256, H = 160;
  TrackFaces({PhotoFace(128, 80, 0.9f)}, W, H);
  const std::vector<uint8_t> ramp = Ramp(W, H);
  VEZedovav e(32, 20);
  TargetWith("test_frame", W, H, ramp);
  e.render();  // drag mode, every overlay on
  std::vector<uint8_t> px = TargetPixels("test_frame");
  EXPECT_GT(this->Count(px, {255, 0, 0, 255}), 50);    // outline and handle markers
  EXPECT_GT(this->Count(px, {0, 0, 0, 255}), 50);      // the wireframe
  EXPECT_GT(this->Count(px, {255, 255, 255, 255}), 20);  // the other markers

  e.preSetEllipseInfo(74, {0, 0}, 73, {0, 0}, 0.8f, 0.3f, 2, 2, 0.05f, true);
  TargetWith("test_frame", W, H, ramp);
  e.render();
  px = TargetPixels("test_frame");
  EXPECT_EQ(e.line_vertex_count, 1508);
  EXPECT_EQ(this->Count(px, {255, 0, 0, 255}), 0);
  EXPECT_EQ(this->Count(px, {0, 0, 0, 255}), 0);
  EXPECT_GT(this->Count(px, {255, 255, 255, 255}), 50);  // the ellipses and their rectangle
  EXPECT_EQ(GLErrorNow(), 0u);
}

// With a render target current the edit goes through "facertt" and back into that target; a new
// output size makes "facertt" again.
TYPED_TEST(FaceEditor, EditLandsInTheCurrentTarget) {
  const int W = 200, H = 120;
  TrackFaces({PhotoFace(100, 60, 0.7f)}, W, H);
  const std::vector<uint8_t> ramp = Ramp(W, H);
  VEZedovav e(20, 12);
  e.preSetEllipseInfo(74, {0, 0}, 73, {0, 0}, 0.8f, 0.3f, 6, 6, 0.05f, true);
  e.isRenderTex();
  GLRenderTarget* P = TargetWith("test_frame", W, H, ramp);
  glViewport(10, 5, 50, 40);
  e.render();
  EXPECT_EQ(GLRenderTarget::CurRtt, P);
  EXPECT_EQ(CurrentViewport(), (std::array<int, 4>{10, 5, 50, 40}));
  EXPECT_GT(MaxDifference(TargetPixels("test_frame"), ramp), 4);

  TrackFaces({PhotoFace(160, 90, 1.0f)}, 320, 180);
  TargetWith("test_frame2", 320, 180, Ramp(320, 180));
  e.render();
  EXPECT_EQ(g_context.QueryRtt("facertt")->width, 320);
  EXPECT_EQ(e.aspect, static_cast<float>(320.0 / 180.0));
  EXPECT_EQ(GLErrorNow(), 0u);
}

// After a GL release the editor makes its buffers again at its next frame, without deleting the
// names of the device that went.
TYPED_TEST(FaceEditor, BuffersComeBackAfterAGLRelease) {
  const int W = 160, H = 120;
  TrackFaces({PhotoFace(80, 60, 0.9f)}, W, H);
  VEZedovav e(16, 12);
  e.preSetEllipseInfo(74, {0, 0}, 73, {0, 0}, 0.8f, 0.3f, 8, 8, 0.05f, true);
  e.isRenderTex();
  const std::vector<uint8_t> ramp = Ramp(W, H);
  TargetWith("test_frame", W, H, ramp);
  e.render();
  const std::vector<uint8_t> before = TargetPixels("test_frame");
  EXPECT_GT(MaxDifference(before, ramp), 2);

  g_context.ReleaseGLResources();
  KeloContext::g_gl_pending_discard_buffer.clear();
  TrackFaces({PhotoFace(80, 60, 0.9f)}, W, H);  // the release also dropped the AI results
  TargetWith("test_frame", W, H, ramp);
  e.render();
  EXPECT_TRUE(KeloContext::g_gl_pending_discard_buffer.empty());
  EXPECT_TRUE(glIsBuffer(e.vertex_buffer));
  EXPECT_TRUE(g_context.QueryRtt("facertt"));
  EXPECT_LE(MaxDifference(TargetPixels("test_frame"), before), 1);
  EXPECT_EQ(GLErrorNow(), 0u);
}

}  // namespace
}  // namespace kelo::test

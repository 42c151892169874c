// The face-region masks and the script face mask on the 3.3 compatibility and core contexts:
// the vertex layout in the managed buffer, the template drawn inside the mesh and the clear
// colour outside it, techniques per shader text, the extra landmarks, failed programs, and the
// GL state the caller gets back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <iomanip>
#include <sstream>
#include <map>
#include <string>
#include <vector>

#include "core/gl/gl_api.h"
#include "core/gl/gl_buffer.h"
#include "core/gl/gl_render_target.h"
#include "core/gl/gl_script_technique.h"
#include "core/kelo_context.h"
#include "makeup_fixture.h"
#include "modules/makeup/makeup.h"
#include "support/gl_test.h"
#include "tests/core/gl/gl_flags.h"
#include "tests/core/gl/technique_support.h"
#include "tests/core/log_capture.h"
#include "tests/modules/vkai_wrapper/wrapper_fixture.h"

namespace kelo::test {
namespace {

constexpr int kFrame = 256;  // frame, template and mask size

using UniformMaps = std::vector<std::map<std::string, std::vector<float>>>;

// Positions run from 0 to 1 and are mapped to clip space without flipping y, so a frame pixel (x,
// y) can be read back at the same x and y in the target.
constexpr const char kVertex[] = "void main(){ uv = st; stf = st2; gl_Position = vec4(Ps * 2.0 - 1.0, 0.0, 1.0); }";
constexpr const char kScriptVertex[] = "void main(){ uv = st; stf = Ps; gl_Position = vec4(Ps * 2.0 - 1.0, 0.0, 1.0); }";
constexpr const char kTemplateColour[] = "void main(){ gl_FragColor = texture2D(tex_template, uv); }";
// Writes the second coordinate set out as a colour, which lets a test read it back from a pixel.
constexpr const char kClampedPosition[] = "void main(){ gl_FragColor = vec4(stf, 0.0, 1.0); }";
constexpr const char kRed[] = "void main(){ gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }";
constexpr const char kBlue[] = "void main(){ gl_FragColor = vec4(0.0, 0.0, 1.0, 1.0); }";
// Alpha is inverted as well, so opaque red (255, 0, 0, 255) becomes (0, 255, 255, 0).
constexpr const char kInvert[] = "void main(){ gl_FragColor = vec4(1.0) - texture2D(tex_mask, st); }";

struct P2 {
  float x, y;
};
// Points are stored as x, y pairs, so point i sits at 2i and 2i + 1.
P2 At(const std::vector<float>& xy, int i) { return {xy[size_t(2 * i)], xy[size_t(2 * i + 1)]}; }

// A face mask that draws: 75 landmarks of the frontal face, 7 template points above the brows,
// and a template that is the face at half size shifted by 64, so the similarity doubles it back
// and the template coordinate of every point of the mesh is (0.5 x + 64, 0.5 y + 64) / 256.
struct MaskData {
  // The vertices are numbered in three runs: 0 to 72 are landmarks, 73 to 79 the template points,
  // and 80 to 108 the ring. Of the 75 landmarks given here, the first 73 are mesh vertices.
  std::vector<float> landmarks = Face(Pose::kFrontal, 75, kFrame, kFrame);
  std::vector<float> faceTemplate;  // where the template points should land
  std::vector<float> templatePoints, templateUV, standardUV;
  std::vector<unsigned short> indices = {0, 7, 14, 73, 74, 75, 80, 86, 92};  // jaw, template, jaw ring
  UniformMaps uniforms;
  MaskData() {
    // Seven points with x from 70 to 184 in steps of 19 and y alternating between 40 and 52, so
    // they do not lie on one line.
    for (int i = 0; i < 7; ++i) faceTemplate.insert(faceTemplate.end(), {70.0f + 19 * i, 40.0f + (i % 2) * 12});
    // The point (70, 40) becomes (99, 84) in the template. Placing it back on the face has to undo
    // this halving and shift.
    for (float v : faceTemplate) templatePoints.push_back(0.5f * v + 64);
    // The coordinates use the same halving and shift as the template points, for 73 landmarks and
    // then the 7 points. The order must match the vertex numbering.
    for (size_t i = 0; i < 2 * 73; ++i) templateUV.push_back((0.5f * landmarks[i] + 64) / kFrame);
    for (float v : templatePoints) templateUV.push_back(v / kFrame);
    // One constant pair for all 109 vertices, so a single value read from the buffer shows which
    // coordinate set was used.
    for (int i = 0; i < 109; ++i) standardUV.insert(standardUV.end(), {0.25f, 0.75f});
    uniforms = {{}, {}};
  }
  // The defaults draw the mask alone, with clear mode 1 and the template coordinates. Each test
  // passes only what it changes.
  unsigned V2(const std::string& fs, int clearMode = 1, bool secondPass = false, const std::string& second = "",
              float useStandard = 0.0f) const {
    return CMakeup::Instance()->DrawFaceMaskV2(landmarks, templatePoints, templateUV, standardUV, indices, kFrame,
                                               kFrame, kFrame, kFrame, kFrame, kFrame, 0, fs, kVertex, second,
                                               uniforms, 0, secondPass, useStandard, clearMode, false);
  }
  unsigned Named(const std::string& fs, const std::string& target, int clearMode) const {
    return CMakeup::Instance()->DrawFaceMaskV2ForRttName(landmarks, templatePoints, templateUV, standardUV,
                                                         indices, kFrame, kFrame, kFrame, kFrame, kFrame, kFrame, 0,
                                                         fs, kVertex, "", uniforms, target, 0.0f, clearMode);
  }
};

// A 256 x 256 texture whose texel (i, j) is (i, j, 77, 255).
uint32_t GradientTexture() {
  // With a frame of 256 the column and row numbers fit a byte exactly, so a pixel's red and green
  // tell which texel it came from. The caller has to delete the texture.
  std::vector<uint8_t> px;
  for (int j = 0; j < kFrame; ++j)
    for (int i = 0; i < kFrame; ++i) px.insert(px.end(), {uint8_t(i), uint8_t(j), 77, 255});
  return RgbaTexture(kFrame, kFrame, px.data());
}

// The base is a template parameter, so the tests have to reach the helpers through this->.
template <class Base>
class MakeupMask : public Base {
 protected:
  void SetUp() override {
    // The base comes first here and last in TearDown, because the GL calls in between need its
    // context.
    Base::SetUp();
    ResetGLFlags();
    LoadGL();
    g_context.g_image_w = g_context.g_image_h = kFrame;
  }
  void TearDown() override {
    // Cleared before the resources are released, so that the global does not keep pointing at a
    // render target that goes away with them.
    GLRenderTarget::CurRtt = nullptr;
    g_context.ReleaseGLResources();
    g_context.DeletePendingGLObjects();
    g_context.g_image_w = g_context.g_image_h = 0;
    Base::TearDown();
  }
  static GLRenderTarget* Named(const std::string& name) {
    // Uses find so that asking for a missing target returns null and does not add an entry. Tests
    // rely on this to show that a target was never made.
    auto it = g_context.m_rtts.find(name);
    return it == g_context.m_rtts.end() ? nullptr : it->second.get();
  }
  static Rgba Pixel(const std::string& target, int x, int y) {
    // The binding is saved and put back, so reading a pixel does not change the framebuffer for
    // the code that follows. The named target has to exist, as its pointer is used unchecked.
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_FRAMEBUFFER, Named(target)->getFBO());
    const Rgba p = ReadPixel(x, y);
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
    return p;
  }
  // The bytes of a managed buffer; size is its whole size in bytes.
  static std::vector<uint8_t> Contents(uint32_t target, const char* key, GLint& size) {
    const GLuint buffer = GLuint((target == GL_ARRAY_BUFFER ? GLBuffer::QueryManagedArrayBuffer(key)
                                                             : GLBuffer::QueryManagedIndexBuffer(key)));
    glBindBuffer(target, buffer);
    glGetBufferParameteriv(target, GL_BUFFER_SIZE, &size);
    // The size is read from GL first and a negative value is treated as 0, so the vector always
    // gets a valid length. Binding 0 is left behind, not the previous buffer.
    std::vector<uint8_t> bytes(size_t(std::max(size, 0)));
    glGetBufferSubData(target, 0, GLsizeiptr(bytes.size()), bytes.data());
    glBindBuffer(target, 0);
    return bytes;
  }
  // The offset is in bytes but the count is in floats. The range has to lie inside the bytes that
  // were read.
  static std::vector<float> Floats(const std::vector<uint8_t>& bytes, size_t offset, size_t count) {
    std::vector<float> out(count);
    std::memcpy(out.data(), bytes.data() + offset, 4 * count);
    return out;
  }
};

using Contexts = ::testing::Types<GLTest, GLCoreTest>;
// Every typed test below runs once for each of the two contexts.
TYPED_TEST_SUITE(MakeupMask, Contexts);

// The centroid of three mesh points in frame pixels.
P2 Centroid(P2 a, P2 b, P2 c) { return {(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3}; }

TYPED_TEST(MakeupMask, VertexLayoutOf109Vertices) {
  MaskData d;
  ASSERT_NE(d.V2(kRed), 0u);
  GLint size = 0;
  const std::vector<uint8_t> vbo = this->Contents(GL_ARRAY_BUFFER, "face_mask_vbo_key", size);
  ASSERT_EQ(size, 2616);
  // The buffer holds three blocks one after another, not interleaved. Each takes 109 vertices of
  // two 4-byte floats, 872 bytes, so they start at 0, 872 and 1744 and end at 2616.
  const std::vector<float> ps = this->Floats(vbo, 0, 218), st = this->Floats(vbo, 872, 218),
                           st2 = this->Floats(vbo, 1744, 218);
  // The samples include the first and the last landmark vertex. Positions are pixels divided by
  // 256, and the coordinates are copied as they were given.
  for (int i : {0, 40, 72}) {
    EXPECT_FLOAT_EQ(ps[size_t(2 * i)], d.landmarks[size_t(2 * i)] / kFrame) << i;
    EXPECT_FLOAT_EQ(st[size_t(2 * i + 1)], d.templateUV[size_t(2 * i + 1)]) << i;
  }
  for (int i = 0; i < 7; ++i) {  // the template points land where the template says
    EXPECT_NEAR(ps[size_t(2 * (73 + i))] * kFrame, d.faceTemplate[size_t(2 * i)], 1e-3) << i;
    EXPECT_NEAR(ps[size_t(2 * (73 + i) + 1)] * kFrame, d.faceTemplate[size_t(2 * i + 1)], 1e-3) << i;
  }
  // Ring row 0 pushes landmark 0 out from the centre by 1.1; its template coordinate follows.
  P2 c{0, 0};
  // The centre of the ring is the mean of these four landmarks.
  for (int i : {29, 33, 37, 41}) c = {c.x + At(d.landmarks, i).x / 4, c.y + At(d.landmarks, i).y / 4};
  const P2 l0 = At(d.landmarks, 0);
  // Float 160 is the x of vertex 80, the first vertex after the 73 landmarks and 7 template
  // points.
  EXPECT_NEAR(ps[160] * kFrame, c.x + 1.1f * (l0.x - c.x), 1e-3);
  EXPECT_NEAR(st[160], (0.5f * (c.x + 1.1f * (l0.x - c.x)) + 64) / kFrame, 1e-5);
  for (size_t i = 0; i < 218; ++i) EXPECT_FLOAT_EQ(st2[i], std::clamp(ps[i], 0.0f, 1.0f)) << i;

  // useStandardUV 0.5 still takes the template set; above it the standard set.
  ASSERT_NE(d.V2(kRed, 1, false, "", 0.5f), 0u);
  // Byte 872 is where the texture coordinates start. The buffer is read again after each draw
  // because each draw fills it anew.
  EXPECT_EQ(this->Floats(this->Contents(GL_ARRAY_BUFFER, "face_mask_vbo_key", size), 872, 2)[0], d.templateUV[0]);
  ASSERT_NE(d.V2(kRed, 1, false, "", 0.51f), 0u);
  EXPECT_EQ(this->Floats(this->Contents(GL_ARRAY_BUFFER, "face_mask_vbo_key", size), 872, 2)[0], 0.25f);
}

// The points of a mirrored picture that keep their names turn the other way round from the
// template's landmarks: the template is placed mirrored, where a similarity alone would turn it
// half round about the brows (the forehead points below them).
TYPED_TEST(MakeupMask, AMirroredFaceTakesTheTemplateMirrored) {
  MaskData d;
  // Only the x values change. The indices stay as they are, and this is what reverses the turning
  // direction of the points.
  for (size_t i = 0; i < d.landmarks.size(); i += 2) d.landmarks[i] = kFrame - d.landmarks[i];
  ASSERT_NE(d.V2(kRed), 0u);
  GLint size = 0;
  const std::vector<float> ps = this->Floats(this->Contents(GL_ARRAY_BUFFER, "face_mask_vbo_key", size), 0, 218);
  for (int i = 0; i < 7; ++i) {
    // A template point at x 70 is expected at 186, at its original height.
    EXPECT_NEAR(ps[size_t(2 * (73 + i))] * kFrame, kFrame - d.faceTemplate[size_t(2 * i)], 1e-3) << i;
    EXPECT_NEAR(ps[size_t(2 * (73 + i) + 1)] * kFrame, d.faceTemplate[size_t(2 * i + 1)], 1e-3) << i;
  }
}

TYPED_TEST(MakeupMask, TheTemplateInsideTheMeshAndTheClearColourOutside) {
  MaskData d;
  const uint32_t gradient = GradientTexture();
  // The texture is passed by its GL name, stored as a float in the uniforms of the first pass.
  d.uniforms[0]["tex_template"] = {float(gradient)};
  const unsigned texture = d.V2(kTemplateColour);
  ASSERT_NE(texture, 0u);
  EXPECT_EQ(texture, this->Named("face_mask_rtt")->getTex());
  // One point lies in the landmark triangle and one in the triangle of template points, so both
  // ways of placing vertices are covered.
  const P2 inside[] = {Centroid(At(d.landmarks, 0), At(d.landmarks, 7), At(d.landmarks, 14)),
                       Centroid(At(d.faceTemplate, 0), At(d.faceTemplate, 1), At(d.faceTemplate, 2))};
  for (const P2& p : inside) {
    const int x = int(p.x), y = int(p.y);
    // Colours are sampled at pixel centres. The second point is pixel (89, 44): 0.5 * 89.5 + 64 is
    // 108.75 and 0.5 * 44.5 + 64 is 86.25, so texel (108, 86) is expected, within 1.
    const Rgba expected{uint8_t(std::floor(0.5f * (x + 0.5f) + 64)), uint8_t(std::floor(0.5f * (y + 0.5f) + 64)), 77,
                        255};
    EXPECT_TRUE(ColorNear(this->Pixel("face_mask_rtt", x, y), expected, 1)) << x << "," << y;
  }
  EXPECT_EQ(this->Pixel("face_mask_rtt", 2, 2), (Rgba{0, 0, 0, 0}));
  EXPECT_EQ(this->Pixel("face_mask_rtt", 250, 250), (Rgba{0, 0, 0, 0}));

  // st2 is the position clamped to the frame.
  ASSERT_NE(d.V2(kClampedPosition), 0u);
  const P2 p = inside[0];
  EXPECT_TRUE(ColorNear(this->Pixel("face_mask_rtt", int(p.x), int(p.y)),
                        Rgba{uint8_t(std::lround((int(p.x) + 0.5f) / kFrame * 255)),
                             uint8_t(std::lround((int(p.y) + 0.5f) / kFrame * 255)), 0, 255},
                        1));

  // Mode 0 clears to opaque black, 1 and 2 to transparent black. The other values tried, including
  // a negative one, give opaque green.
  struct Clear {
    int mode;
    Rgba outside;
  } clears[] = {{0, {0, 0, 0, 255}}, {1, {0, 0, 0, 0}}, {2, {0, 0, 0, 0}}, {7, {0, 255, 0, 255}}, {-1, {0, 255, 0, 255}}};
  for (const Clear& c : clears) {
    ASSERT_NE(d.V2(kRed, c.mode), 0u);
    EXPECT_EQ(this->Pixel("face_mask_rtt", 2, 2), c.outside) << c.mode;
    // Checked in each mode so that a clear which ran after the mesh, or coloured over it, would
    // show.
    EXPECT_EQ(this->Pixel("face_mask_rtt", int(p.x), int(p.y)), (Rgba{255, 0, 0, 255})) << c.mode;
  }
  glDeleteTextures(1, &gradient);
}

TYPED_TEST(MakeupMask, TheSecondPassDrawsOverTheMaskIntoItsOwnTarget) {
  MaskData d;
  const unsigned first = d.V2(kRed, 1);
  ASSERT_NE(first, 0u);
  ASSERT_NE(this->Named("face_mask_rtt2"), nullptr);  // made on every call
  const unsigned second = d.V2(kRed, 1, true, kInvert);
  // With the second pass on, the returned texture belongs to the second target.
  EXPECT_EQ(second, this->Named("face_mask_rtt2")->getTex());
  EXPECT_NE(second, first);
  const P2 p = Centroid(At(d.landmarks, 0), At(d.landmarks, 7), At(d.landmarks, 14));
  EXPECT_EQ(this->Pixel("face_mask_rtt2", int(p.x), int(p.y)), (Rgba{0, 255, 255, 0}));
  // The pixel lies outside the mesh and was cleared to zeros. It comes out inverted too, so the
  // second pass covers the whole target and not only the mesh.
  EXPECT_EQ(this->Pixel("face_mask_rtt2", 2, 2), (Rgba{255, 255, 255, 255}));
}

TYPED_TEST(MakeupMask, NamedTargetsAndTheirClearColours) {
  MaskData d;
  const unsigned texture = d.Named(kRed, "face_mask_rtt_threed", 1);
  ASSERT_NE(texture, 0u);
  EXPECT_EQ(texture, this->Named("face_mask_rtt_threed")->getTex());
  // The default target is not created when the caller names another.
  EXPECT_EQ(this->Named("face_mask_rtt"), nullptr);
  const P2 p = Centroid(At(d.landmarks, 0), At(d.landmarks, 7), At(d.landmarks, 14));
  EXPECT_EQ(this->Pixel("face_mask_rtt_threed", int(p.x), int(p.y)), (Rgba{255, 0, 0, 255}));
  // Named targets have clear colours of their own: each nonzero mode tried here gives mid grey
  // with zero alpha.
  for (int mode : {1, 2, 7, -4}) {
    ASSERT_NE(d.Named(kRed, "face_mask_rtt_threed", mode), 0u);
    EXPECT_TRUE(ColorNear(this->Pixel("face_mask_rtt_threed", 2, 2), Rgba{128, 128, 128, 0}, 1)) << mode;
  }
  ASSERT_NE(d.Named(kRed, "face_mask_rtt_threed", 0), 0u);
  // Mode 0 clears to transparent black here, whereas DrawFaceMaskV2 uses opaque black for it.
  EXPECT_EQ(this->Pixel("face_mask_rtt_threed", 2, 2), (Rgba{0, 0, 0, 0}));
  GLint size = 0;
  this->Contents(GL_ARRAY_BUFFER, "face_mask_vbo_key", size);
  EXPECT_EQ(size, 2616) << "no extra landmarks without a face processor";
}

TYPED_TEST(MakeupMask, ExtraLandmarksAddTwoVerticesAndNineTriangles) {
  WrapperHarness ai;
  ai.Start();
  nlohmann::json face = {{"rect", {1, 1, 3, 2}}, {"score", 0.9}, {"track_id", 3},
                         {"landmarks_extra", {120, 130, 128, 150, 5, 5}}};
  std::vector<uint8_t> bundle = Bytes({{"kind", "face"}, {"frames", {{{"faces", {face}}}}}});
  ASSERT_TRUE(ai.w.AIOnDemandCreateModel(256, bundle));
  // The extra landmarks come from the face processor's result, so the inference has to run before
  // the draw below.
  ASSERT_NE(ai.Infer(VKAITYPE_FACEPROCESSOR), nullptr);
  g_context.m_current_face = 0;

  MaskData d;
  ASSERT_NE(d.Named(kRed, "delspotmask_rtt_threed", 0), 0u);
  GLint size = 0;
  const std::vector<uint8_t> vbo = this->Contents(GL_ARRAY_BUFFER, "face_mask_vbo_key", size);
  // Two added vertices make 111, so each block grows to 888 bytes and the second and third start
  // at 888 and 1776.
  ASSERT_EQ(size, 2664);
  // Vertices 109 and 110 are the first two extra points divided by 256: (120, 130) and (128, 150).
  // The third point, (5, 5), is not added.
  EXPECT_EQ(this->Floats(vbo, 8 * 109, 4), (std::vector<float>{120.0f / kFrame, 130.0f / kFrame, 0.5f, 150.0f / kFrame}));
  EXPECT_EQ(this->Floats(vbo, 888, 2), (std::vector<float>{d.templateUV[0], d.templateUV[1]}));
  // The coordinates of the two added vertices are constants, while those of the others still come
  // from the caller.
  EXPECT_EQ(this->Floats(vbo, 888 + 8 * 109, 4), (std::vector<float>{0.526538f, 0.4977f, 0.526456f, 0.5686f}));
  EXPECT_EQ(this->Floats(vbo, 1776, 2), (std::vector<float>{std::clamp(d.landmarks[0] / kFrame, 0.0f, 1.0f),
                                                           std::clamp(d.landmarks[1] / kFrame, 0.0f, 1.0f)}));
  const std::vector<uint8_t> ebo = this->Contents(GL_ELEMENT_ARRAY_BUFFER, "face_mask_ebo_key", size);
  // The caller's 9 indices and 27 for nine added triangles, at two bytes each, make 72 bytes.
  ASSERT_EQ(size, 2 * (9 + 27));
  std::vector<unsigned short> indices(size_t(size) / 2);
  std::memcpy(indices.data(), ebo.data(), size_t(size));
  // The caller's indices stay in front and unchanged, and the added triangles follow them.
  EXPECT_EQ(std::vector<unsigned short>(indices.begin(), indices.begin() + 9), d.indices);
  EXPECT_EQ(std::vector<unsigned short>(indices.begin() + 9, indices.begin() + 15),
            (std::vector<unsigned short>{109, 43, 18, 109, 18, 24}));
  EXPECT_EQ(std::vector<unsigned short>(indices.end() - 3, indices.end()), (std::vector<unsigned short>{64, 110, 36}));
  // The extra vertices may be named by the caller's triangles too.
  d.indices.insert(d.indices.end(), {109, 110, 40});
  EXPECT_NE(d.Named(kRed, "delspotmask_rtt_threed", 0), 0u);
  ai.Stop();
}

TYPED_TEST(MakeupMask, TechniquesFollowTheWholeShaderText) {
  MaskData d;
  // Equal lengths make sure that the two shaders can only be told apart by their content.
  ASSERT_EQ(std::strlen(kRed), std::strlen(kBlue));
  const P2 p = Centroid(At(d.landmarks, 0), At(d.landmarks, 7), At(d.landmarks, 14));
  ASSERT_NE(d.V2(kRed), 0u);
  EXPECT_EQ(this->Pixel("face_mask_rtt", int(p.x), int(p.y)), (Rgba{255, 0, 0, 255}));
  // Counted after the first draw, so the next check sees only what the blue shader adds.
  const size_t techniques = g_context.m_techniques.size();
  ASSERT_NE(d.V2(kBlue), 0u);
  EXPECT_EQ(this->Pixel("face_mask_rtt", int(p.x), int(p.y)), (Rgba{0, 0, 255, 255}));
  EXPECT_EQ(g_context.m_techniques.size(), techniques + 1);
  ASSERT_NE(d.V2(kRed), 0u);  // found again, not built again
  EXPECT_EQ(g_context.m_techniques.size(), techniques + 1);
  EXPECT_EQ(this->Pixel("face_mask_rtt", int(p.x), int(p.y)), (Rgba{255, 0, 0, 255}));
}

TYPED_TEST(MakeupMask, AProgramThatDoesNotBuildGivesNoTexture) {
  MaskData d;
  LogCapture log;
  EXPECT_EQ(d.V2("this is not a shader"), 0u);
  EXPECT_TRUE(log.Has("the mask program did not build"));
  // The mask shader is valid here, but a second pass that fails to build still makes the whole
  // call return 0.
  EXPECT_EQ(d.V2(kRed, 1, true, "nor is this"), 0u);
  EXPECT_EQ(d.Named("not one either", "face_mask_rtt_threed", 0), 0u);
  // An earlier failure does not stop a valid shader from drawing afterwards.
  EXPECT_NE(d.V2(kRed), 0u);
}

// The script face mask: the mesh in the left half and again in the right half of the target.
struct ScriptMask {
  DukValue::jscontext heap;
  std::vector<float> landmarks = Face(Pose::kFrontal, 73, kFrame, kFrame);
  ~ScriptMask() { heap.finish(); }
  DukValue Eval(const std::string& text) { return dukglue_peval<DukValue>(heap.get(), text.c_str()); }
  static std::string List(const std::vector<float>& v) {
    std::ostringstream s;
    s << std::setprecision(9) << '[';  // nine digits give every float back exactly
    // The comma after the last number is harmless: a JavaScript array literal ignores one trailing
    // comma.
    for (float x : v) s << x << ',';
    s << ']';
    return s.str();
  }
  // With P the template points (in template pixels of a 256 x 256 template that is the face).
  unsigned Draw(const std::vector<float>& P, const std::string& indices, float mirror, const std::string& uniforms,
                const std::string& fragment = kRed) {
    std::vector<float> U;
    // The face serves as its own template, so the coordinates are simply the positions divided by
    // 256. They are rebuilt on each draw and follow any landmark a test has moved.
    for (float v : landmarks) U.push_back(v / kFrame);
    for (float v : P) U.push_back(v / kFrame);
    return CMakeup::Instance()->DrawFaceMask(Eval(List(landmarks)), Eval(List(P)), Eval(List(U)), Eval(indices),
                                             kFrame, kFrame, kFrame, kFrame, mirror, fragment, kScriptVertex, Eval(uniforms));
  }
};

TYPED_TEST(MakeupMask, ScriptMaskLayoutHalvesAndMirror) {
  ScriptMask s;
  // Undefined uniforms make the call return 0 before any target is created.
  EXPECT_EQ(s.Draw({}, "[0,7,14]", 0, "undefined"), 0u);
  EXPECT_EQ(this->Named("face_mask_rtt"), nullptr);

  // Each copy has 73 vertices, so 73, 80 and 87 are points 0, 7 and 14 of the right copy. The
  // parentheses in ({}) make the evaluated text an object and not an empty block.
  const unsigned texture = s.Draw({}, "[0,7,14,73,80,87]", 0, "({})");
  ASSERT_NE(texture, 0u);
  EXPECT_EQ(texture, this->Named("face_mask_rtt")->getTex());
  GLint size = 0;
  std::vector<uint8_t> vbo = this->Contents(GL_ARRAY_BUFFER, "face_mask_vbo_key", size);
  ASSERT_EQ(size, 4 * 4 * 146);  // both copies, then the coordinates twice
  // Each of the four blocks takes 73 * 8 = 584 bytes, so the coordinates start at 1168, after both
  // copies of the positions.
  EXPECT_EQ(this->Floats(vbo, 1168, 2), (std::vector<float>{s.landmarks[0] / kFrame, s.landmarks[1] / kFrame}));
  const std::vector<float> a = this->Floats(vbo, 0, 2), b = this->Floats(vbo, 584, 2);
  // Only x is squeezed: the left copy takes x / 2 and the right copy x / 2 + 0.5, both with x
  // running from 0 to 1.
  EXPECT_FLOAT_EQ(a[0], s.landmarks[0] / kFrame * 0.5f);
  EXPECT_FLOAT_EQ(b[0], 0.5f + 0.5f * s.landmarks[0] / kFrame);
  const P2 c = Centroid(At(s.landmarks, 0), At(s.landmarks, 7), At(s.landmarks, 14));
  EXPECT_EQ(this->Pixel("face_mask_rtt", int(c.x / 2), int(c.y)), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(this->Pixel("face_mask_rtt", int(kFrame / 2 + c.x / 2), int(c.y)), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(this->Pixel("face_mask_rtt", int(c.x), 2), (Rgba{0, 0, 0, 255}));

  // A point left of the frame: below 0 in the left copy, 0.5 in the right one.
  s.landmarks[2 * 40] = -30;
  ASSERT_NE(s.Draw({}, "[0,7,14]", 0, "({})"), 0u);
  vbo = this->Contents(GL_ARRAY_BUFFER, "face_mask_vbo_key", size);
  // The left copy is not clamped: -30 / 256 / 2 is about -0.059. In the right copy the same point
  // would land at about 0.441, inside the left half, so it is held at 0.5.
  EXPECT_LT(this->Floats(vbo, 8 * 40, 1)[0], 0.0f);
  EXPECT_EQ(this->Floats(vbo, 584 + 8 * 40, 1)[0], 0.5f);

  // The mirror flag truncates: 0.9 places as 0 does, 1.0 mirrors across landmarks 0 and 14.
  const std::vector<float> P = {128, 40, 100, 200};
  // Returns the positions of the two template points, vertices 73 and 74 of the left copy. Their x
  // has to be doubled to get back to frame pixels.
  const auto placed = [&](float mirror) {
    EXPECT_NE(s.Draw(P, "[0,1,2]", mirror, "({})"), 0u);
    return this->Floats(this->Contents(GL_ARRAY_BUFFER, "face_mask_vbo_key", size), 8 * 73, 4);
  };
  const std::vector<float> plain = placed(0.0f);
  EXPECT_NEAR(plain[0] * 2 * kFrame, 128, 1e-2);
  EXPECT_NEAR(plain[1] * kFrame, 40, 1e-2);
  EXPECT_EQ(placed(0.9f), plain);
  // A negative flag does not mirror either.
  EXPECT_EQ(placed(-2.0f), plain);
  const std::vector<float> mirrored = placed(1.0f);
  const P2 l0 = At(s.landmarks, 0), l14 = At(s.landmarks, 14);  // level: the jaw ends lie at one height
  ASSERT_NEAR(l0.y, l14.y, 1e-3);
  EXPECT_NEAR(mirrored[0] * 2 * kFrame, 128, 1e-2);
  // The mirror line runs through landmarks 0 and 14 and is level, so x stays at 128 and a height
  // of 40 becomes 2 * l0.y - 40.
  EXPECT_NEAR(mirrored[1] * kFrame, 2 * l0.y - 40, 1e-2);
}

// The script mask logs a program that does not build and still hands back its cleared target.
TYPED_TEST(MakeupMask, ScriptMaskWithAProgramThatDoesNotBuild) {
  ScriptMask s;
  LogCapture log;
  const unsigned texture = s.Draw({}, "[0,7,14]", 0, "({})", "this is not a shader");
  // The texture is not 0 here, unlike DrawFaceMaskV2 with a broken shader, so the return value
  // alone does not show the failure.
  ASSERT_NE(texture, 0u);
  EXPECT_EQ(texture, this->Named("face_mask_rtt")->getTex());
  EXPECT_TRUE(log.Has("the mask program did not build"));
  const P2 c = Centroid(At(s.landmarks, 0), At(s.landmarks, 7), At(s.landmarks, 14));
  EXPECT_EQ(this->Pixel("face_mask_rtt", int(c.x / 2), int(c.y)), (Rgba{0, 0, 0, 255}));
}

TYPED_TEST(MakeupMask, TheCallersStateComesBack) {
  MaskData d;
  ScriptMask s;
  TestFramebuffer host(32, 32);
  GLRenderTarget* current = g_context.CheckAndCreateRTT("makeup_test_current", 8, 8, 0, 0, false, GL_RGBA8).get();
  // The state is set again before each call, so that one function's leftovers cannot hide what the
  // next one changes.
  const auto check = [&](const char* who, const std::function<unsigned()>& call) {
    host.Bind();
    // Unusual numbers, so that a viewport reset to the full size of some target would not match by
    // chance.
    glViewport(3, 4, 20, 21);
    glEnable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    GLRenderTarget::CurRtt = current;
    EXPECT_NE(call(), 0u) << who;
    EXPECT_EQ(BoundFramebuffer(), int(host.fbo())) << who;
    EXPECT_EQ(CurrentViewport(), (std::array<int, 4>{3, 4, 20, 21})) << who;
    EXPECT_TRUE(glIsEnabled(GL_BLEND)) << who;
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE)) << who;
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST)) << who;
    EXPECT_EQ(GLRenderTarget::CurRtt, current) << who;
    EXPECT_EQ(GLErrorNow(), 0u) << who;
  };
  check("DrawFaceMaskV2", [&] { return d.V2(kRed); });
  check("DrawFaceMaskV2 with the second pass", [&] { return d.V2(kRed, 1, true, kInvert); });
  check("DrawFaceMaskV2ForRttName", [&] { return d.Named(kRed, "face_mask_rtt_fold_pouch", 1); });
  check("DrawFaceMask", [&] { return s.Draw({}, "[0,7,14]", 0, "({})"); });
  // Culling is off for the draw: the triangle covers its pixels in either winding.
  glDisable(GL_BLEND);
  glEnable(GL_CULL_FACE);
  const P2 p = Centroid(At(d.landmarks, 0), At(d.landmarks, 7), At(d.landmarks, 14));
  // The two orders wind in opposite directions. With culling left on, one of them would be dropped
  // and its pixel would keep the clear colour.
  for (std::vector<unsigned short> winding : {std::vector<unsigned short>{0, 7, 14}, {0, 14, 7}}) {
    d.indices = winding;
    ASSERT_NE(d.V2(kRed), 0u);
    EXPECT_EQ(this->Pixel("face_mask_rtt", int(p.x), int(p.y)), (Rgba{255, 0, 0, 255})) << winding[1];
  }
  glDisable(GL_CULL_FACE);
  GLRenderTarget::CurRtt = nullptr;
}

}  // namespace
}  // namespace kelo::test

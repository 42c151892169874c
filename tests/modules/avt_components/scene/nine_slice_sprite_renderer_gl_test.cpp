// The nine-slice renderer on the 3.3 compatibility and core contexts: vertex buffers built for
// the output frame the context reports, the shared index buffer, GL release that keeps the
// renderer usable, and layers drawn through the shared program with their corner cells at the
// border's pixel size.
#include "modules/avt_components/scene/nine_slice_sprite_renderer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/gl/gl_program_new.h"
#include "tests/modules/avt_components/scene/scene_gl_fixture.h"

namespace kelo::test {
namespace {

using Controller::BuildNineSliceGeometry;
using Controller::GLReleasable;
using Controller::MakeGLReleasable;
using Controller::NineSliceGeometry;
using Controller::Sprite9Renderer;
using Controller::VertexAttribute;

// Locations 0 and 4 must agree with the slots the renderer fills in its attribute records.
// Positions arrive as fractions of the frame, so 0 becomes -1, 0.5 becomes 0 and 1 becomes 1 in
// clip space, with y growing upwards.
const char* const kVertex =
    "#version 330\n"
    "layout(location = 0) in vec2 position;\n"
    "layout(location = 4) in vec2 texcoord;\n"
    "out vec2 uv;\n"
    "void main() { uv = texcoord; gl_Position = vec4(position * 2.0 - 1.0, 0.0, 1.0); }\n";
// The sampler's name is the one Draw() passes to SetTexture, so the two have to change together.
const char* const kFragment =
    "#version 330\n"
    "uniform sampler2D tex_color;\n"
    "in vec2 uv;\n"
    "out vec4 colour;\n"
    "void main() { colour = texture(tex_color, uv); }\n";

// Reads back count elements, not bytes. The copy-read target is used because binding to it leaves
// the array-buffer binding and a vertex array's index buffer alone.
template <class T>
std::vector<T> BufferContents(GLuint buffer, size_t count) {
  std::vector<T> out(count);
  glBindBuffer(GL_COPY_READ_BUFFER, buffer);
  glGetBufferSubData(GL_COPY_READ_BUFFER, 0, static_cast<GLsizeiptr>(count * sizeof(T)), out.data());
  glBindBuffer(GL_COPY_READ_BUFFER, 0);
  return out;
}

GLint BufferSize(GLuint buffer) {
  GLint size = 0;
  glBindBuffer(GL_COPY_READ_BUFFER, buffer);
  glGetBufferParameteriv(GL_COPY_READ_BUFFER, GL_BUFFER_SIZE, &size);
  glBindBuffer(GL_COPY_READ_BUFFER, 0);
  return size;
}

// Runs the same tests on both context types, each with a fresh renderer and a frame size the test
// chooses through SetFrame. A drawing test calls GenerateVBO first, since that fills the attribute
// records VertexArrayFor turns into a vertex array, and then hands that array to Draw. The frame
// size lives in the global context, so it is saved on entry and put back on exit.
template <class Base>
class NineSliceRenderer : public SceneGLFixture<Base> {
 protected:
  void SetUp() override {
    // The base comes first because constructing the renderer already creates its index buffer,
    // which needs a current context.
    SceneGLFixture<Base>::SetUp();
    resolution = g_context.m_output_resolution;
    imageSize = g_context.m_output_image_size;
    renderer = MakeGLReleasable<Sprite9Renderer>(kVertex, kFragment);
  }
  void TearDown() override {
    // Dropped before the base tears down, so its GL names are handed back while the fixture's
    // context is still there.
    renderer.reset();
    // The context object is global, so a frame size left behind would leak into later tests.
    g_context.m_output_resolution = resolution;
    g_context.m_output_image_size = imageSize;
    SceneGLFixture<Base>::TearDown();
  }
  void SetFrame(std::array<int, 2> res, std::array<int, 2> image) {
    g_context.m_output_resolution = res;
    g_context.m_output_image_size = image;
  }
  // The vertex-array set-up a layer makes from the renderer's attribute records.
  GLuint VertexArrayFor(GLuint vbo) const {
    GLuint vao = 0;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    for (GLuint i = 0; i < renderer->m_attributes.size(); ++i) {
      const VertexAttribute& a = renderer->m_attributes[i];
      // The index is also the shader location, so unused slots are skipped rather than compacted:
      // texture coordinates must stay at 4.
      if (a.semantic == VertexAttribute::kNone) continue;
      // This call records the buffer bound to GL_ARRAY_BUFFER, so the vbo must be bound by now and
      // may be unbound afterwards. The last argument is a byte offset into that buffer, passed as
      // a pointer.
      glVertexAttribPointer(i, VertexAttribute::Components(a.format), VertexAttribute::GLType(a.format), GL_FALSE,
                            static_cast<GLsizei>(a.stride), reinterpret_cast<const void*>(uintptr_t{a.offset}));
      glEnableVertexAttribArray(i);
    }
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return vao;
  }
  void Draw(GLuint vao, GLuint texture) {
    GLProgramNew& program = *renderer->Program();
    // A failure here leaves Draw() but not the calling test, which goes on to its pixel checks.
    ASSERT_TRUE(program.CreateProgram());
    program.SetTexture("tex_color", texture);
    program.SetVAO(vao);
    EXPECT_TRUE(program.DrawElements(renderer->IndexBuffer(), GL_UNSIGNED_SHORT, GL_TRIANGLES,
                                     Sprite9Renderer::kIndexCount, nullptr));
    // Clears the program's vertex array because the caller deletes this one after its checks.
    program.SetVAO(0);
  }

  std::array<int, 2> resolution{}, imageSize{};
  std::shared_ptr<Sprite9Renderer> renderer;
};

using Contexts = ::testing::Types<GLTest, GLCoreTest>;
// Inside the tests the fixture is a dependent base class, hence this-> before its members.
TYPED_TEST_SUITE(NineSliceRenderer, Contexts);

TYPED_TEST(NineSliceRenderer, GenerateVBOBuildsForTheOutputFrameTheContextReports) {
  struct Case {
    const char* name;
    std::array<int, 2> resolution, image;
    glm::vec2 frame;
  };
  // The output resolution counts only when both sides are set. With {720, 0} it is dropped as a
  // whole and the image size {1000, 500} is used; the sides are not mixed into 720 x 500.
  const Case cases[] = {
      {"resolution set", {720, 1280}, {1000, 500}, {720, 1280}},
      {"resolution half set", {720, 0}, {1000, 500}, {1000, 500}},
      {"no resolution", {0, 0}, {1000, 500}, {1000, 500}},
  };
  const std::vector<float> slice{20, 20, 10, 10};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    this->SetFrame(c.resolution, c.image);
    const GLuint vbo = this->renderer->GenerateVBO({0.5f, 0.5f}, {0.1f, 0.2f}, slice, 100, 100);
    ASSERT_NE(vbo, 0u);
    // 9 quads x 4 vertices x 2 floats x 4 bytes is 288 bytes for positions, and the same again for
    // texture coordinates.
    EXPECT_EQ(BufferSize(vbo), 576);
    NineSliceGeometry expected;
    ASSERT_TRUE(BuildNineSliceGeometry({0.5f, 0.5f}, {0.1f, 0.2f}, slice, 100, 100, c.frame.x, c.frame.y, expected));
    // The buffer is not interleaved: all 72 position floats come first, then all 72
    // texture-coordinate floats, 144 in total.
    std::vector<float> both = expected.positions;
    both.insert(both.end(), expected.texcoords.begin(), expected.texcoords.end());
    EXPECT_EQ(BufferContents<float>(vbo, 144), both);
    glDeleteBuffers(1, &vbo);
  }
  const auto& attributes = this->renderer->m_attributes;
  for (size_t i = 0; i < attributes.size(); ++i) {
    const VertexAttribute& a = attributes[i];
    if (i == 0 || i == 4) {
      EXPECT_EQ(a.semantic, i == 0 ? VertexAttribute::kPosition : VertexAttribute::kTexCoord0);
      // The texture coordinates start after 36 vertices of 8 bytes, which is 288. The stride is 8
      // because each block is tightly packed on its own.
      EXPECT_EQ(a.offset, i == 0 ? 0u : 288u);
      EXPECT_EQ(a.stride, 8u);
      EXPECT_EQ(a.format, VertexAttribute::kFloat2);
    } else {
      EXPECT_EQ(a.semantic, VertexAttribute::kNone) << i;
    }
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TYPED_TEST(NineSliceRenderer, NoFrameOrTextureSizeMakesNoBuffer) {
  this->SetFrame({0, 0}, {0, 0});
  EXPECT_EQ(this->renderer->GenerateVBO({1, 1}, {0, 0}, {4, 4, 4, 4}, 100, 100), 0u);
  // The frame is valid this time, so the zero texture width alone has to cause the refusal.
  this->SetFrame({640, 480}, {0, 0});
  EXPECT_EQ(this->renderer->GenerateVBO({1, 1}, {0, 0}, {4, 4, 4, 4}, 0, 100), 0u);
  // A refused call leaves the attribute records unfilled, so 0 must be checked before building a
  // vertex array from them.
  EXPECT_EQ(this->renderer->m_attributes[0].semantic, VertexAttribute::kNone);
}

TYPED_TEST(NineSliceRenderer, OneIndexBufferHoldsTwoTrianglesPerQuad) {
  const GLuint ibo = this->renderer->m_index_buffer;
  ASSERT_NE(ibo, 0u);
  // 9 quads x 6 indices x 2 bytes.
  EXPECT_EQ(BufferSize(ibo), 108);
  const std::vector<uint16_t> indices = BufferContents<uint16_t>(ibo, 54);
  for (uint16_t q = 0; q < 9; ++q) {
    const uint16_t b = static_cast<uint16_t>(4 * q);
    // Quad 1 starts at vertex 4 and gives 4, 5, 6, 4, 6, 7; the last quad ends at 35. The casts
    // are needed because adding to a uint16_t yields int, which a braced list will not narrow.
    const std::vector<uint16_t> six{b, uint16_t(b + 1), uint16_t(b + 2), b, uint16_t(b + 2), uint16_t(b + 3)};
    EXPECT_EQ(std::vector<uint16_t>(indices.begin() + 6 * q, indices.begin() + 6 * q + 6), six) << "quad " << q;
  }
  // Nothing is built until the first draw.
  EXPECT_EQ(this->renderer->m_program->program, 0u);
}

TYPED_TEST(NineSliceRenderer, GLReleaseGivesBackItsObjectsAndTheRendererMakesThemAgain) {
  const GLuint ibo = this->renderer->m_index_buffer;
  ASSERT_TRUE(this->renderer->Program()->CreateProgram());
  // Both names are noted beforehand, since the release zeroes the buffer field and drops the
  // program object.
  const GLuint program = this->renderer->m_program->program;

  GLReleasable::ReleaseAllGLResources();
  // Release queues the names for later deletion instead of deleting them on the spot.
  EXPECT_TRUE(Contains(KeloContext::g_gl_pending_discard_buffer, ibo));
  EXPECT_TRUE(Contains(KeloContext::g_gl_pending_discard_program, program));
  EXPECT_EQ(this->renderer->m_index_buffer, 0u);
  EXPECT_EQ(this->renderer->m_program, nullptr);
  // The renderer stays registered, so a later release of all resources still reaches it.
  EXPECT_EQ(GLReleasable::RegisteredObjects()->count(this->renderer.get()), 1u);
  g_context.DeletePendingGLObjects();

  // Usable again: the next frame draws with new objects from the same sources.
  EXPECT_NE(this->renderer->IndexBuffer(), 0u);
  ASSERT_NE(this->renderer->Program(), nullptr);
  EXPECT_EQ(this->renderer->m_program->vertexShader, kVertex);
  EXPECT_EQ(this->renderer->m_program->fragmentShader, kFragment);
  EXPECT_TRUE(this->renderer->Program()->CreateProgram());

  const GLuint again = this->renderer->m_index_buffer;
  // Destruction queues the remade buffer too, so recreated objects are handed back like the first
  // ones.
  this->renderer.reset();
  EXPECT_TRUE(Contains(KeloContext::g_gl_pending_discard_buffer, again));
}

TYPED_TEST(NineSliceRenderer, LayersDrawWithTheSharedProgramAndKeepCornerPixels) {
  constexpr int kW = 200, kH = 100, kTex = 100;
  // Matches the framebuffer below, so one frame unit is one pixel and the expected coordinates can
  // be read straight off.
  this->SetFrame({kW, kH}, {0, 0});
  const Rgba red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, yellow{255, 255, 0, 255};
  const Rgba grey{128, 128, 128, 255}, black{0, 0, 0, 255};
  // 20 x 10 coloured corners; rows bottom first.
  std::vector<uint8_t> texels;
  for (int y = 0; y < kTex; ++y) {
    for (int x = 0; x < kTex; ++x) {
      const bool left = x < 20, right = x >= kTex - 20, bottom = y < 10, top = y >= kTex - 10;
      const Rgba c = left && bottom ? red : right && bottom ? green : left && top ? blue : right && top ? yellow : grey;
      texels.insert(texels.end(), c.begin(), c.end());
    }
  }
  const GLuint texture = RgbaTexture(kTex, kTex, texels.data());
  TestFramebuffer target(kW, kH);
  const std::vector<float> slice{20, 20, 10, 10};

  struct Layer {
    glm::vec2 size, offset;
    std::vector<std::pair<std::array<int, 2>, Rgba>> pixels;
  };
  // The first layer fills 200 x 100: red ends at (19, 9), green starts at x = 180 and blue at y =
  // 90. Plain stretching of the 100-texel image would make the corners 40 wide. The second covers
  // x from 100 and y from 50 at half size, yet its red corner still ends at (119, 59), 20 x 10
  // pixels. The black points lie outside it.
  const Layer layers[] = {
      {{1.f, 1.f}, {0.f, 0.f},
       {{{0, 0}, red}, {{19, 9}, red}, {{20, 10}, grey}, {{199, 0}, green}, {{180, 9}, green}, {{0, 99}, blue},
        {{19, 90}, blue}, {{199, 99}, yellow}, {{100, 50}, grey}, {{10, 50}, grey}, {{100, 5}, grey}}},
      {{0.5f, 0.5f}, {0.5f, 0.5f},
       {{{100, 50}, red}, {{119, 59}, red}, {{120, 60}, grey}, {{199, 50}, green}, {{100, 99}, blue},
        {{199, 99}, yellow}, {{99, 49}, black}, {{50, 75}, black}}},
  };
  for (const Layer& layer : layers) {
    SCOPED_TRACE(layer.size.x);
    target.Bind();
    // Cleared for each layer, otherwise the first one's full-frame picture would show where the
    // second expects black.
    ClearColor(0, 0, 0, 1);
    // Must precede VertexArrayFor, which reads the attribute records this call fills.
    const GLuint vbo = this->renderer->GenerateVBO(layer.size, layer.offset, slice, kTex, kTex);
    const GLuint vao = this->VertexArrayFor(vbo);
    this->Draw(vao, texture);
    for (const auto& [xy, colour] : layer.pixels) {
      EXPECT_EQ(ReadPixel(xy[0], xy[1]), colour) << xy[0] << ", " << xy[1];
    }
    glDeleteVertexArrays(1, &vao);
    glDeleteBuffers(1, &vbo);
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  glDeleteTextures(1, &texture);
}

}  // namespace
}  // namespace kelo::test

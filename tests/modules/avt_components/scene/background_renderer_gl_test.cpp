// The shared background renderer on the 3.3 compatibility and core contexts: its geometry, its
// programs (made, never built here), the shape-program cache and the GL release.
#include "modules/avt_components/scene/background_renderer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/gl/gl_program_new.h"
#include "tests/modules/avt_components/scene/scene_gl_fixture.h"

namespace kelo::test {
namespace {

using Controller::BackgroundAnimationLayer;
using Controller::BackgroundRenderer;
using Controller::MakeGLReleasable;

// Each shape program's expected fragment ends with this text. The tests compare sources as strings
// and expect program name 0, so a minimal main is enough.
const std::string kBase = "void main() {}\n";

// The suite is instantiated once per context type, so each check below runs on both the
// compatibility and the core context.
template <class Base>
class BackgroundRendererTest : public SceneGLFixture<Base> {
 protected:
  // The expectations below follow the argument order: vertex and fragment source of the quad
  // programs, the same pair for the 3D program, then the base of the shape fragments. Shape
  // programs reuse "vs" as their vertex source.
  std::shared_ptr<BackgroundRenderer> Make() { return MakeGLReleasable<BackgroundRenderer>("vs", "fs", "vs3", "fs3", kBase); }
  // Reads the size through GL_ARRAY_BUFFER even for the index buffer. A buffer name can be bound
  // to either target, and the element binding belongs to the bound vertex array, so using it here
  // could change that array. The array binding is left at 0 afterwards.
  static int BufferSize(uint32_t buffer) {
    GLint size = 0;
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return size;
  }
};

using Contexts = ::testing::Types<GLTest, GLCoreTest>;
TYPED_TEST_SUITE(BackgroundRendererTest, Contexts);

TYPED_TEST(BackgroundRendererTest, MakesItsGeometryAndProgramsButBuildsNothing) {
  auto renderer = this->Make();
  // 32 bytes are eight floats, and the attribute size of 2 checked below makes that four corners.
  EXPECT_EQ(this->BufferSize(renderer->quadVBO), 32);
  EXPECT_EQ(this->BufferSize(renderer->cubeVBO), 288);
  // 72 bytes for 36 indices is two bytes each, so a draw of the cube has to use a 16-bit index
  // type.
  EXPECT_EQ(this->BufferSize(renderer->cubeIBO), 72);
  EXPECT_TRUE(glIsVertexArray(renderer->quadVAO));
  EXPECT_TRUE(glIsVertexArray(renderer->cubeVAO));
  EXPECT_EQ(renderer->cubeIndexCount, 36u);

  // Both variants come from the same two sources. The define goes into the fragment source, while
  // the vertex source stays as given.
  ASSERT_EQ(renderer->programs.size(), 2u);
  EXPECT_EQ(renderer->programs.at("default")->fragmentShader, "fs");
  EXPECT_EQ(renderer->programs.at("USE_POSTPROCESSING")->fragmentShader, "#define USE_POSTPROCESSING\nfs");
  EXPECT_EQ(renderer->programs.at("USE_POSTPROCESSING")->vertexShader, "vs");
  // A shader with its own version line keeps it first, the define after it.
  auto versioned = MakeGLReleasable<BackgroundRenderer>("vs", "#version 330\nfs", "vs3", "fs3", kBase);
  // GLSL accepts nothing but white space and comments before the version line, so a define placed
  // at the very top would make this source fail to compile.
  EXPECT_EQ(versioned->programs.at("USE_POSTPROCESSING")->fragmentShader,
            "#version 330\n#define USE_POSTPROCESSING\nfs");
  EXPECT_EQ(renderer->program3D->vertexShader, "vs3");
  EXPECT_EQ(renderer->program3D->fragmentShader, "fs3");
  // Strings such as "fs" are not valid GLSL, so building here would fail. Name 0 shows that
  // creation only stores the sources.
  for (const auto& [name, program] : renderer->programs) EXPECT_EQ(program->program, 0u) << name;
  EXPECT_EQ(renderer->program3D->program, 0u);

  // Only location 0 reads the quad.
  glBindVertexArray(renderer->quadVAO);
  // Each start value is the opposite of what is expected, so a query that writes nothing cannot
  // pass.
  GLint enabled0 = 0, enabled1 = 1, size = 0;
  glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled0);
  glGetVertexAttribiv(1, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled1);
  glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_SIZE, &size);
  glBindVertexArray(0);
  EXPECT_EQ(enabled0, 1);
  EXPECT_EQ(enabled1, 0);
  EXPECT_EQ(size, 2);
  EXPECT_EQ(GLErrorNow(), 0u);
}

TYPED_TEST(BackgroundRendererTest, ShapeProgramsAreCachedByShapeAndSwitches) {
  auto renderer = this->Make();
  // The reference points into the cache and is read again after a second program goes in, so the
  // cache must keep its elements at stable addresses.
  const auto& box = renderer->CheckAndGetAnimShapeProgram(BackgroundAnimationLayer::kBox, false, true, true, false,
                                                          false, false, false);
  // The key is the shape's number, then the seven switches in argument order: box with the second
  // and third set gives 1, then 0_1_1_0_0_0_0. Only one entry exists yet, so begin() is that
  // entry.
  EXPECT_EQ(renderer->animShapePrograms.begin()->first, "1_0_1_1_0_0_0_0");
  EXPECT_EQ(&renderer->CheckAndGetAnimShapeProgram(BackgroundAnimationLayer::kBox, false, true, true, false, false,
                                                   false, false),
            &box);
  // Only the last switch differs from the first call, which is enough for a program of its own.
  EXPECT_NE(renderer->CheckAndGetAnimShapeProgram(BackgroundAnimationLayer::kBox, false, true, true, false, false,
                                                  false, true),
            box);
  EXPECT_EQ(renderer->animShapePrograms.size(), 2u);

  struct Case {
    BackgroundAnimationLayer::Shape shape;
    bool all;
    std::string fragment;
  };
  // Switch defines come first, then the shape's define, then the base. No shape and no switches
  // leaves the base unchanged.
  const Case cases[] = {
      {BackgroundAnimationLayer::kCircle, false, "#define BA_SHAPE_CIRCLE\n" + kBase},
      {BackgroundAnimationLayer::kTriangleWire, true,
       "#define BA_USE_STRAGHT_SAMPLE\n#define BA_USE_BINARY_PROCESS\n#define BA_USE_PROCESS_SAMPLE\n"
       "#define BA_USE_LOOKUP_ALPHA\n#define BA_USE_SYMMETRY\n#define BA_USE_COL_TEX\n#define BA_USE_LOOK_UP_TEX\n"
       "#define BA_SHAPE_TRIANGLE_WIRE\n" +
           kBase},
      {BackgroundAnimationLayer::kNone, false, kBase},
  };
  for (const Case& c : cases) {
    const auto& program = renderer->CheckAndGetAnimShapeProgram(c.shape, c.all, c.all, c.all, c.all, c.all, c.all, c.all);
    EXPECT_EQ(program->fragmentShader, c.fragment) << c.shape;
    EXPECT_EQ(program->vertexShader, "vs");
    EXPECT_EQ(program->program, 0u);
  }
}

TYPED_TEST(BackgroundRendererTest, AReleaseQueuesEachNameOnceAndTheNextUseRemakesThem) {
  auto renderer = this->Make();
  renderer->CheckAndGetAnimShapeProgram(BackgroundAnimationLayer::kCircle, false, false, false, false, false, false,
                                        false);
  // The names are copied now because the release sets the renderer's fields to 0.
  const uint32_t buffers[] = {renderer->quadVBO, renderer->cubeVBO, renderer->cubeIBO};
  const uint32_t arrays[] = {renderer->quadVAO, renderer->cubeVAO};
  // Emptying the lists first makes the exact counts below belong to this renderer.
  g_context.DeletePendingGLObjects();
  Controller::GLReleasable::ReleaseAllGLResources();
  // A second release of the same renderer must find nothing left to queue. Queuing again would
  // give six buffers instead of three, and a name deleted twice could by then belong to another
  // object.
  renderer->ReleaseGLResources();
  auto& pending_buffers = KeloContext::g_gl_pending_discard_buffer;
  auto& pending_arrays = KeloContext::g_gl_pending_discard_vao;
  EXPECT_EQ(pending_buffers.size(), 3u);
  EXPECT_EQ(pending_arrays.size(), 2u);
  for (uint32_t b : buffers) EXPECT_TRUE(Contains(pending_buffers, b));
  for (uint32_t a : arrays) EXPECT_TRUE(Contains(pending_arrays, a));
  EXPECT_EQ(renderer->quadVBO, 0u);
  EXPECT_TRUE(renderer->programs.empty());
  EXPECT_TRUE(renderer->animShapePrograms.empty());
  EXPECT_FALSE(renderer->program3D);
  g_context.DeletePendingGLObjects();

  // This remakes the geometry and the two quad programs. The shape programs come back one at a
  // time, when they are asked for.
  renderer->EnsureGLResources();
  EXPECT_EQ(this->BufferSize(renderer->quadVBO), 32);
  EXPECT_EQ(renderer->programs.size(), 2u);
  EXPECT_EQ(renderer->CheckAndGetAnimShapeProgram(BackgroundAnimationLayer::kCircle, false, false, false, false, false,
                                                  false, false)
                ->fragmentShader,
            "#define BA_SHAPE_CIRCLE\n" + kBase);

  // Dropping the renderer gives its names to the lists too.
  g_context.DeletePendingGLObjects();
  renderer.reset();
  // The lists were flushed just before the reset, so these counts are the remade names, queued by
  // destruction alone.
  EXPECT_EQ(pending_buffers.size(), 3u);
  EXPECT_EQ(pending_arrays.size(), 2u);
  EXPECT_EQ(GLErrorNow(), 0u);
}

}  // namespace
}  // namespace kelo::test

// A mesh object's draw through the controller's shared program cache: one program per variant
// for every object, named as the controller's preparation names it, loaded from its binary file
// by a later cache, and a failed build skipped.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "core/gl/gl_program_new.h"
#include "core/gl/shader_source_manager.h"
#include "core/mesh/mesh.h"
#include "modules/avt_components/params/controller_global_params.h"
#include "modules/avt_components/scene/material.h"
#include "tests/core/gl/binary_cache_support.h"
#include "tests/core/log_capture.h"
#include "tests/modules/avt_components/bundles/mesh_package_fixtures.h"
#include "tests/modules/avt_components/scene/scene_gl_fixture.h"
#include "utils/sha1.h"

namespace kelo::test {
namespace {

using Programs = std::map<std::string, std::shared_ptr<GLProgramNew>>;

// Each quad's vertex i goes to a corner of the clip square, so its draw fills the target.
const char kVertex[] =
    "#version 330\n#define SHADER_NAME draw_test_vs\n"
    "void main(){ int i = gl_VertexID % 4;\n"
    "  vec2 c = vec2((i == 1 || i == 2) ? 1.0 : -1.0, i >= 2 ? 1.0 : -1.0);\n"
    "  gl_Position = vec4(c, 0.0, 1.0); }\n";
// Plain opaque red and no uniform read, so the material's tint cannot change the pixel the tests
// compare; red in the target means the draw itself ran.
const char kFragment[] =
    "#version 330\n#define SHADER_NAME draw_test_fs\nout vec4 color;\n"
    "void main(){ color = vec4(1.0, 0.0, 0.0, 1.0); }\n";

// The base picks the GL context the fixture runs on, so one body of setup and drawing serves both
// aliases below.
template <class Base>
class MeshObjectDrawT : public SceneGLFixture<Base> {
 protected:
  void SetUp() override {
    // The override hides the base SetUp, so it has to be called here, and before anything that
    // touches GL.
    SceneGLFixture<Base>::SetUp();
    sources->AddShaderSource(kVertex);
    sources->AddShaderSource(kFragment);
    Prepare(*bundle.object);
  }
  // Static and given its object, so a second object of the bundle or one from a later bundle gets
  // the same setup. Shader names and materials are stored per draw-call name, the key
  // RenderBlendshape is handed.
  static void Prepare(Controller::MeshComponentObject& object) {
    if (!object.m_draw_mesh) object.m_draw_mesh = object.m_mesh;
    for (const kelo::MeshPrimitive& p : object.m_draw_mesh->primitives) {
      object.m_vertex_shader_names[p.name] = "draw_test_vs";
      object.m_fragment_shader_names[p.name] = "draw_test_fs";
      auto material = std::make_shared<Material>();
      material->m_vec4_params["tint"] = glm::vec4(1.0f, 0.0f, 0.0f, 1.0f);
      object.m_materials[p.name] = material;
    }
    std::vector<float> none;
    object.ComputeBlendshape(none, 0, 0);  // the frame's blended stream, which the draw uploads
  }
  void Draw(Controller::MeshComponentObject& object, const std::string& pass, Programs& programs,
            bool binary = false, const std::string& directory = "") {
    // Draws the first primitive only, which is the whole mesh here because the bundle has the
    // single draw call "a". The mesh must hold at least one primitive.
    const kelo::MeshPrimitive& p = object.m_draw_mesh->primitives.front();
    object.RenderBlendshape(p.name, p, static_cast<int>(p.index_count), pass, sources, programs, binary, directory);
  }
  // The per-queue render sets the pipeline state before this step; here plain writes.
  static void Writable(const TestFramebuffer& target) {
    target.Bind();
    // The colour mask also limits glClear, so it is opened before the clear. Depth test, culling
    // and blending are switched off so that state left by earlier GL work cannot reject or tint
    // the quad.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    ClearColor(0, 0, 0, 0);
  }
  void ExpectDrawFillsTarget() {
    TestFramebuffer target(8, 8);
    Writable(target);
    Draw(*bundle.object, Pass(4), programs);
    EXPECT_TRUE(ColorNear(ReadPixel(4, 4), {255, 0, 0, 255}));
    EXPECT_EQ(GLErrorNow(), 0u);
  }
  static std::string Pass(int queue) {
    // Only the queue varies, so two texts from here are equal exactly when their queues are:
    // Pass(4) and Pass(8) differ, two calls of Pass(4) do not.
    return Controller::ProgramPassText(queue, "#define USE_GL_COMPATIBLE\n", "draw_test_vs", "draw_test_fs");
  }

  MeshBundle bundle{WithMesh({"a"}, {{"builtin_info.json", BuiltinName("body")}})};
  Programs programs;
  const std::shared_ptr<ShaderSourceManager> sources = std::make_shared<ShaderSourceManager>();
};

using MeshObjectDraw = MeshObjectDrawT<GLTest>;
using MeshObjectDrawCore = MeshObjectDrawT<GLCoreTest>;

TEST_F(MeshObjectDraw, EqualPassTextsShareOneProgramAcrossObjectsAndQueuesDoNot) {
  auto other = bundle.AnotherObject();
  Prepare(*other);
  LogCapture log;
  Draw(*bundle.object, Pass(4), programs);
  Draw(*other, Pass(4), programs);
  // Three draws, two objects, one pass text: the first builds, the other two find its entry, so
  // the creation line is expected once.
  Draw(*bundle.object, Pass(4), programs);
  EXPECT_EQ(programs.size(), 1u);
  const std::string created = "RenderBlendshape: dc_name = a, create new gl program, pass = ";
  size_t count = 0;
  // Each search resumes one character past the last match, so the loop counts every occurrence and
  // ends at npos.
  for (size_t at = log.text().find(created); at != std::string::npos; at = log.text().find(created, at + 1)) ++count;
  EXPECT_EQ(count, 1u);

  Draw(*bundle.object, Pass(8), programs);
  EXPECT_EQ(programs.size(), 2u);

  // The same name the controller's preparation gives the variant, so prepared programs are found.
  const std::string key = Controller::ProgramVariantKey(*sources, Pass(4), "draw_test_vs", "draw_test_fs");
  // The digest is spelled out from its parts here: SHA1 over the vertex shader name, the fragment
  // shader name and the variant key, joined without separators. The cache entry is that digest
  // behind "m_tech".
  const std::string digest = Algorithm::SHA1Digest(std::string("draw_test_vs") + "draw_test_fs" + key);
  EXPECT_TRUE(programs.count("m_tech" + digest));
  // The program's line stays one line: the key's line breaks are written out.
  ASSERT_NE(key.find('\n'), std::string::npos);
  EXPECT_TRUE(log.Has(created + kelo::OneLine(key) + "\n")) << log.text();
  // The object also remembers the digest per draw call, under "shader_hash_" and the key.
  EXPECT_EQ(bundle.object->m_shader_hash_cache["a"]["shader_hash_" + key], digest);
}

TEST_F(MeshObjectDraw, APreparedProgramIsUsedAndNotBuiltAgain) {
  const std::string key = Controller::ProgramVariantKey(*sources, Pass(4), "draw_test_vs", "draw_test_fs");
  const std::string name = "m_tech" + Controller::ProgramVariantDigest("draw_test_vs", "draw_test_fs", key);
  auto prepared = std::make_shared<GLProgramNew>();
  prepared->SetShaderSources(sources);
  prepared->SetVertexShader("draw_test_vs");
  prepared->SetFragmentShader("draw_test_fs");
  ASSERT_TRUE(prepared->CreateProgram());
  // Stored under the exact name the draw will look up. Any difference in pass text or shader names
  // would give another digest, and the draw would add a second entry.
  programs[name] = prepared;
  LogCapture log;
  Draw(*bundle.object, Pass(4), programs);
  EXPECT_FALSE(log.Has("create new gl program"));
  EXPECT_EQ(programs.size(), 1u);
}

TEST_F(MeshObjectDraw, DrawsIntoTheTarget) { ExpectDrawFillsTarget(); }

// A core profile has no default vertex array object, so a draw without one bound raises a GL
// error, which the helper's error check would report.
TEST_F(MeshObjectDrawCore, DrawsOnACoreContext) { ExpectDrawFillsTarget(); }

TEST_F(MeshObjectDraw, WithoutMaterialOrMeshNothingIsBuilt) {
  // Shader names and mesh stay as Prepare left them, so the missing material alone keeps the
  // program from being built.
  bundle.object->m_materials.clear();
  Draw(*bundle.object, Pass(4), programs);
  EXPECT_TRUE(programs.empty());
}

TEST_F(MeshObjectDraw, AFailedBuildStaysCachedIsLoggedOnceAndDrawsNothing) {
  // The undeclared name makes the fragment shader fail to compile, while the vertex shader stays
  // valid.
  sources->AddShaderSource("#version 330\n#define SHADER_NAME draw_test_bad\nvoid main(){ nope; }\n");
  bundle.object->m_fragment_shader_names["a"] = "draw_test_bad";
  TestFramebuffer target(8, 8);
  Writable(target);
  LogCapture log;
  Draw(*bundle.object, Pass(4), programs);
  Draw(*bundle.object, Pass(4), programs);
  // The failed program keeps its entry, so the second draw finds it and does not compile again.
  EXPECT_EQ(programs.size(), 1u);
  const std::string failed = "failed to build, its draws are skipped";
  const std::string text = log.text();
  EXPECT_NE(text.find(failed), std::string::npos);
  // First and last match at the same place means exactly one line. The check before it matters,
  // since two misses would also compare equal.
  EXPECT_EQ(text.find(failed), text.rfind(failed));
  EXPECT_TRUE(ColorNear(ReadPixel(4, 4), {0, 0, 0, 0}));
}

TEST_F(MeshObjectDraw, BinaryFilesAreWrittenByDigestAndLoadedByALaterCache) {
  TempCacheDir dir;
  // The prefix is joined directly to the digest, so files are named bins_, digest, .bin inside the
  // temporary directory.
  const std::string prefix = dir.path() + "/bins_";
  Draw(*bundle.object, Pass(4), programs, true, prefix);
  ASSERT_EQ(programs.size(), 1u);
  // Cuts the six characters of "m_tech" off the map key and leaves the digest that names the file.
  const std::string digest = programs.begin()->first.substr(6);
  ASSERT_TRUE(std::filesystem::exists(prefix + digest + ".bin"));
  EXPECT_FALSE(programs.begin()->second->fromBinary);

  // A later run: new objects, an empty cache, the same files.
  MeshBundle later(WithMesh({"a"}, {{"builtin_info.json", BuiltinName("body")}}));
  Prepare(*later.object);
  // With an empty map the program cannot come from memory; the same pass text and shader names
  // lead to the same digest and so to the file written above.
  Programs fresh;
  TestFramebuffer target(8, 8);
  Writable(target);
  Draw(*later.object, Pass(4), fresh, true, prefix);
  ASSERT_EQ(fresh.size(), 1u);
  EXPECT_TRUE(fresh.begin()->second->fromBinary);
  EXPECT_TRUE(ColorNear(ReadPixel(4, 4), {255, 0, 0, 255}));
}

}  // namespace
}  // namespace kelo::test

// Programs of the avatar materials on the 3.3 compatibility and core contexts: their names, the
// render-queue switches, program binary files, pixels, and the GL release of the global data.
#include <filesystem>
#include <memory>
#include <string>

#include "core/gl/gl_api.h"
#include "core/gl/gl_program_new.h"
#include "core/gl/gl_shader.h"
#include "core/gl/gl_technique.h"
#include "core/gl/gl_texture.h"
#include "core/kelo_context.h"
#include "modules/avt_components/bundles/scene_lights.h"
#include "modules/avt_components/params/controller_global_params.h"
#include "modules/avt_components/scene/material.h"
#include "modules/avt_components/scene/post_processor.h"
#include "support/gl_test.h"
#include "support/item_packages.h"
#include "tests/core/gl/binary_cache_support.h"
#include "tests/core/gl/full_frame_triangle.h"
#include "tests/core/gl/gl_flags.h"
#include "tests/core/gl/technique_support.h"
#include "tests/core/log_capture.h"
#include "tests/modules/avt_components/params/controller_bundle.h"
#include "utils/sha1.h"

namespace kelo::test {
namespace {

using Controller::Constants;

// The SHADER_NAME line is what the registry hands back for this source, so the global data keeps
// "tq_vert" and not the path. P is the only attribute, and Draw looks it up by that name.
const char kVertexText[] =
    "#version 330\n#define SHADER_NAME tq_vert\nin vec2 P;\n"
    "void main(){ gl_Position = vec4(P, 0.0, 1.0); }\n";
// The opaque queue's switch picks the colour, so a pixel shows which switch the build saw.
const char kFragmentText[] =
    "#version 330\n#define SHADER_NAME tq_frag\n#pragma shader_feature renderqueue_opaque\nout vec4 color;\n"
    "void main(){\n#ifdef renderqueue_opaque\n color = vec4(0.2, 0.4, 0.6, 1.0);\n#else\n"
    " color = vec4(1.0, 0.0, 0.0, 1.0);\n#endif\n}\n";
// The opaque branch in bytes: 0.2, 0.4 and 0.6 times 255 give 51, 102 and 153.
const Rgba kOpaqueColor = {51, 102, 153, 255};
// The #else branch, so any program built without the opaque switch draws red.
const Rgba kOtherColor = {255, 0, 0, 255};
// These defines are part of the program's name, so ExpectedName must get the same text as Create.
// The last newline matters too: the vertex shader's name follows it directly in the key.
const char kDefines[] = "#define USE_GL_COMPATIBLE\n#define USE_SKELETON 75\n";

// Keys in the material's defines, each holding one switch. Tests read them with at(), which throws
// on a missing key, so a switch that was never written fails as well as one with a wrong value.
const char* const kQueueSwitches[] = {"SF_renderqueue_transparent", "SF_renderqueue_opaque",
                                      "SF_renderqueue_shadow",      "SF_renderqueue_depthonly",
                                      "SF_renderqueue_backfacing",  "SF_renderqueue_custom_depth_to_alpha"};

// The program name worked out from the texts, apart from the code under test.
std::string ExpectedName(int queue, const std::string& defines) {
  // With kDefines the key is the queue line, the two define lines, then tq_vert and tq_frag on
  // lines of their own. The queue goes in as its number, not its name.
  const std::string key = "RENDERQUEUE_" + std::to_string(queue) + "_\n" + defines + "tq_vert\ntq_frag";
  // Both source digests enter the name, so an edited shader text gives another program name even
  // when its SHADER_NAME stays the same.
  const std::string hashes =
      key + "\n" + Algorithm::SHA1Digest(kVertexText) + "_" + Algorithm::SHA1Digest(kFragmentText);
  // The two adjacent literals join into "tq_verttq_frag" before the + applies, with no separator
  // between the names. The digest covers that text followed by the key and the source digests.
  return "m_tech" + Algorithm::SHA1Digest(
                        "tq_vert"
                        "tq_frag" +
                        hashes);
}

// Drops the six characters of "m_tech". What is left is the stem of the program's binary file.
std::string Digest(const std::string& name) { return name.substr(std::string("m_tech").size()); }

// The base supplies the GL context, so the same tests run over each fixture named in Contexts.
template <class Base>
class Technique : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    ResetGLFlags();
    LoadGL();
    // g_context outlives a single test, so an error noted by an earlier one is cleared before
    // anything is built.
    g_context.m_gl_error = 0;
    // Besides the default shader pair the bundle carries a composition shader for the define test
    // and one shared texture for the release test.
    global =
        GlobalData({{"complete_shader/vert_default.glsl", kVertexText},
                    {"complete_shader/frag_default.glsl", kFragmentText},
                    {"complete_shader/frag_texture_composition.glsl",
                     "#version 330\nout vec4 c;\nvoid main(){\n#ifdef USE_GL_COMPATIBLE\n c = vec4(1.0);\n#endif\n}\n"},
                    {"sharetextures.json", R"({"noise": "noise.png"})"},
                    {"noise.png", SolidImage(2, 2, 0xFF808080)}});
    material = std::make_shared<Material>();
  }
  void TearDown() override {
    // The owners go first, so that the GL names they give up are already pending when the next
    // call deletes them. The base's teardown comes last, after all GL work of this fixture.
    material.reset();
    global.reset();
    g_context.DeletePendingGLObjects();
    GLTechniqueBase::ClearGLResource();
    Base::TearDown();
  }

  // Shaders, defines and material stay fixed, so two calls can differ in program name only through
  // the queue. The binary flag and directory do not enter the name.
  bool Create(Constants::RENDERQUEUE queue, bool binary = false, const std::string& dir = "") {
    return global->CreateGLTechnique(global->vert_default, global->frag_default, kDefines, 75, material, queue, binary,
                                     dir);
  }

  // Looking the program up by the independently computed name is itself the check of the naming. A
  // wrong name gives null, so callers assert on the result before they use it.
  std::shared_ptr<GLProgramNew> Program(int queue) {
    auto it = global->tech_map.find(ExpectedName(queue, kDefines));
    return it == global->tech_map.end() ? nullptr : it->second;
  }

  // One full-frame triangle drawn with the program into a target of its own.
  Rgba Draw(GLProgramNew& program) {
    TestFramebuffer fb(4, 4);
    fb.Bind();
    // Transparent black matches neither expected colour, so a draw that leaves the pixel alone
    // cannot pass.
    ClearColor(0, 0, 0, 0);
    const GLint position = glGetAttribLocation(program.program, "P");
    // GL answers -1 for an attribute that is not active in the linked program.
    EXPECT_GE(position, 0);
    FullFrameTriangle triangle(position);
    EXPECT_TRUE(program.DrawElements(0, 0, GL_TRIANGLES, 3, nullptr));
    return ReadPixel(2, 2);
  }

  std::shared_ptr<Controller::ControllerGlobalParams> global;
  std::shared_ptr<Material> material;
};

using Contexts = ::testing::Types<GLTest, GLCoreTest>;
// Each test below runs once per context type. Members are reached through this-> because the base
// class depends on the template parameter.
TYPED_TEST_SUITE(Technique, Contexts);

TYPED_TEST(Technique, ProgramsAreNamedByTheirVariantAndSwitchedByTheirQueue) {
  // ExpectedName has the shader names written in, so every lookup below rests on this.
  ASSERT_EQ(this->global->vert_default, "tq_vert");
  EXPECT_TRUE(this->Create(Constants::RENDERQUEUE_OPAQUE));
  ASSERT_EQ(this->global->tech_map.size(), 1u);
  auto program = this->Program(Constants::RENDERQUEUE_OPAQUE);
  ASSERT_TRUE(program);
  EXPECT_NE(program->program, 0u);
  for (const char* name : kQueueSwitches) {
    SCOPED_TRACE(name);
    const bool on = std::string(name) == "SF_renderqueue_opaque";
    // An active switch is 1 in x with the other components zero, and the other five must be all
    // zero.
    EXPECT_EQ(this->material->m_defines.at(name), on ? glm::vec4(1, 0, 0, 0) : glm::vec4(0));
  }
  EXPECT_TRUE(ColorNear(this->Draw(*program), kOpaqueColor));

  // Another queue is another program, built with that queue's switch alone.
  EXPECT_TRUE(this->Create(Constants::RENDERQUEUE_TRANSPARENT));
  EXPECT_EQ(this->global->tech_map.size(), 2u);
  // The second call rewrites the switches on the same material: opaque falls back to zero while
  // transparent rises.
  EXPECT_EQ(this->material->m_defines.at("SF_renderqueue_opaque"), glm::vec4(0));
  EXPECT_EQ(this->material->m_defines.at("SF_renderqueue_transparent"), glm::vec4(1, 0, 0, 0));
  ASSERT_TRUE(this->Program(Constants::RENDERQUEUE_TRANSPARENT));
  EXPECT_TRUE(ColorNear(this->Draw(*this->Program(Constants::RENDERQUEUE_TRANSPARENT)), kOtherColor));
  EXPECT_EQ(glGetError(), 0u);
}

TYPED_TEST(Technique, ARepeatTouchesNothing) {
  ASSERT_TRUE(this->Create(Constants::RENDERQUEUE_OPAQUE));
  auto first = this->Program(Constants::RENDERQUEUE_OPAQUE);
  const GLuint name = first->program;
  // A build writes only 0 or 1 in x, so a 5 can survive only if the repeated call leaves the
  // switches alone.
  this->material->m_defines["SF_renderqueue_opaque"] = glm::vec4(5);
  EXPECT_TRUE(this->Create(Constants::RENDERQUEUE_OPAQUE));
  EXPECT_EQ(this->global->tech_map.size(), 1u);
  // The same object and, below, the same GL name: the program was neither replaced nor rebuilt in
  // place.
  EXPECT_EQ(this->Program(Constants::RENDERQUEUE_OPAQUE), first);
  EXPECT_EQ(first->program, name);
  EXPECT_EQ(this->material->m_defines.at("SF_renderqueue_opaque"), glm::vec4(5));
}

TYPED_TEST(Technique, QueuesWithoutASwitchClearAllSix) {
  for (Constants::RENDERQUEUE queue : {Constants::RENDERQUEUE_BACKFACING, Constants::RENDERQUEUE_REFLECTION_OPAQUE}) {
    SCOPED_TRACE(queue);
    // Set again for each queue, so the zeros checked below must come from this call and not from
    // the pass before.
    this->material->m_defines["SF_renderqueue_opaque"] = glm::vec4(1, 0, 0, 0);
    EXPECT_TRUE(this->Create(queue));
    // SF_renderqueue_backfacing is among these, and it stays at zero for RENDERQUEUE_BACKFACING
    // too.
    for (const char* name : kQueueSwitches) EXPECT_EQ(this->material->m_defines.at(name), glm::vec4(0)) << name;
    ASSERT_TRUE(this->Program(queue));
    EXPECT_TRUE(ColorNear(this->Draw(*this->Program(queue)), kOtherColor));
  }
}

TYPED_TEST(Technique, NoMaterialBuildsNothing) {
  LogCapture log;
  // A null material is reported by the return value and the log, and no map entry is left behind.
  EXPECT_FALSE(this->global->CreateGLTechnique("tq_vert", "tq_frag", kDefines, 0, nullptr,
                                               Constants::RENDERQUEUE_OPAQUE, false, ""));
  EXPECT_TRUE(this->global->tech_map.empty());
  EXPECT_TRUE(log.Has("CreateGLTechnique: no material for the program of tq_vert and tq_frag"));
}

// The first build writes <directory><digest>.bin and succeeds; after a GL release the same
// variant loads that file; a file the driver refuses is rebuilt and written again.
TYPED_TEST(Technique, ProgramBinaryFilesAreLoadedAfterARelease) {
  TempCacheDir base;
  // The slash is needed because the directory is put before the file name as plain text.
  const std::string dir = base.path() + "/";
  const std::string file = dir + Digest(ExpectedName(Constants::RENDERQUEUE_OPAQUE, kDefines)) + ".bin";

  EXPECT_TRUE(this->Create(Constants::RENDERQUEUE_OPAQUE, true, dir));
  ASSERT_TRUE(std::filesystem::exists(file));
  ASSERT_TRUE(this->Program(Constants::RENDERQUEUE_OPAQUE));
  // Asking for binaries still means a build from source while no file exists.
  EXPECT_FALSE(this->Program(Constants::RENDERQUEUE_OPAQUE)->fromBinary);
  EXPECT_TRUE(ColorNear(this->Draw(*this->Program(Constants::RENDERQUEUE_OPAQUE)), kOpaqueColor));
  const std::vector<uint8_t> good = ReadFile(file);

  // Emptying tech_map forces the next Create past the map, so it has to turn to the file.
  this->global->ReleaseGLResources();
  EXPECT_TRUE(this->global->tech_map.empty());
  g_context.DeletePendingGLObjects();
  EXPECT_TRUE(this->Create(Constants::RENDERQUEUE_OPAQUE, true, dir));
  auto loaded = this->Program(Constants::RENDERQUEUE_OPAQUE);
  ASSERT_TRUE(loaded);
  EXPECT_TRUE(loaded->fromBinary);
  EXPECT_TRUE(ColorNear(this->Draw(*loaded), kOpaqueColor));

  std::vector<uint8_t> corrupt = good;
  // XOR with a nonzero value changes every byte it touches. The last four stay: in a file of 100
  // bytes, indices 0 to 95 change. Adding 4 to i, not subtracting it from the size, avoids
  // unsigned wraparound on a tiny file.
  for (size_t i = 0; i + 4 < corrupt.size(); ++i) corrupt[i] ^= 0x5A;
  WriteFile(file, corrupt);
  this->global->ReleaseGLResources();
  g_context.DeletePendingGLObjects();
  EXPECT_TRUE(this->Create(Constants::RENDERQUEUE_OPAQUE, true, dir));
  auto rebuilt = this->Program(Constants::RENDERQUEUE_OPAQUE);
  ASSERT_TRUE(rebuilt);
  EXPECT_FALSE(rebuilt->fromBinary);
  EXPECT_TRUE(ColorNear(this->Draw(*rebuilt), kOpaqueColor));
  // Compared with the damaged bytes, not the good ones, since GL does not promise the same binary
  // from two builds.
  EXPECT_NE(ReadFile(file), corrupt);

  // The directory text is used as given: without its separator the file lands beside it.
  EXPECT_TRUE(this->Create(Constants::RENDERQUEUE_SHADOW, true, base.path() + "/bins"));
  EXPECT_TRUE(std::filesystem::exists(base.path() + "/bins" +
                                      Digest(ExpectedName(Constants::RENDERQUEUE_SHADOW, kDefines)) + ".bin"));
}

// Reached through the release registry, as the host's GL release reaches it.
TYPED_TEST(Technique, GLReleaseFreesWhatTheGlobalDataHolds) {
  ASSERT_TRUE(this->Create(Constants::RENDERQUEUE_OPAQUE));
  const GLuint program = this->Program(Constants::RENDERQUEUE_OPAQUE)->program;
  auto& post = *this->global->post_processor;
  glGenBuffers(1, &post.m_quad_buffer);
  // glGenBuffers only reserves a name; the buffer exists once it is bound. Without this bind
  // glIsBuffer would be false from the start and the check at the end would prove nothing.
  glBindBuffer(GL_ARRAY_BUFFER, post.m_quad_buffer);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  const GLuint quad = post.m_quad_buffer;
  auto tone = std::make_shared<GLProgram>();
  tone->program = glCreateProgram();
  // The release zeroes the fields, so the names are copied out first for the glIs checks.
  const GLuint tone_name = tone->program;
  post.m_programs["tone"] = tone;
  const std::shared_ptr<GLTexture> noise = this->global->share_textures.at("noise");
  ASSERT_TRUE(noise);
  const GLuint texture = noise->GetTexture(0, false);
  ASSERT_NE(texture, 0u);

  LogCapture log;
  Controller::GLReleasable::ReleaseAllGLResources();
  EXPECT_TRUE(log.Has("ReleaseGLResources"));
  EXPECT_TRUE(log.Has("PostProcesser::Destroy"));
  EXPECT_TRUE(this->global->tech_map.empty());
  EXPECT_TRUE(post.m_programs.empty());
  EXPECT_EQ(post.m_quad_buffer, 0u);
  // This test still holds the program object, so the zero shows that the release cleared it, not
  // that its last owner went away.
  EXPECT_EQ(tone->program, 0u);
  EXPECT_EQ(noise->getTex(), 0u);
  EXPECT_EQ(this->global->share_textures.at("noise"), noise);  // the texture object stays
  glUseProgram(0);                                             // a current program outlives its deletion
  g_context.DeletePendingGLObjects();
  EXPECT_EQ(glIsBuffer(quad), GL_FALSE);
  EXPECT_EQ(glIsProgram(tone_name), GL_FALSE);
  EXPECT_EQ(glIsProgram(program), GL_FALSE);

  // Still usable: the next preparation builds again.
  EXPECT_TRUE(this->Create(Constants::RENDERQUEUE_OPAQUE));
  EXPECT_TRUE(ColorNear(this->Draw(*this->Program(Constants::RENDERQUEUE_OPAQUE)), kOpaqueColor));
  EXPECT_EQ(glGetError(), 0u);
}

// The platform define sits after the #version line, so the text compiles on either context.
TYPED_TEST(Technique, CompositionSourceCompilesWithItsDefine) {
  const std::string& text = this->global->frag_texture_composition;
  // rfind with position 0 can match only at the start, so this tests for a prefix.
  ASSERT_EQ(text.rfind("#version 330\n#define USE_GL_COMPATIBLE\n", 0), 0u);
  const GLuint shader = glCreateShader(GL_FRAGMENT_SHADER);
  const char* source = text.c_str();
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint compiled = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
  EXPECT_EQ(compiled, GL_TRUE) << glGetShaderInfoLogString(shader);
  glDeleteShader(shader);
}

}  // namespace
}  // namespace kelo::test

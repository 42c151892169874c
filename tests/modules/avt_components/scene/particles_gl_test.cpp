// The scene's particle effects on the 3.3 compatibility and core contexts, made the way the
// controller makes them (a particle item bound to the scene, the controller package's particle
// shaders, fixture shaders of ours that show their inputs in pixels) and drawn as the frame
// renderer draws them, with pixels read back: named buffers, the flower's first frames with a
// scripted random source, its textures and GL state, the portal's halo frames, circles and clock.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/gl/context_seam.h"
#include "core/gl/gl_pass_counter.h"
#include "core/gl/gl_shader.h"
#include "modules/avt_components/scene/flower_particle.h"
#include "modules/avt_components/scene/portal_particle.h"
#include "tests/modules/avt_components/controller/controller_fixture.h"
#include "tests/modules/avt_components/scene/avatar_pass_shaders.h"
#include "tests/modules/avt_components/scene/particle_bundle.h"
#include "tests/modules/avt_components/scene/scene_gl_fixture.h"

namespace kelo::test {
namespace {

using Controller::BufferDataType;
using Controller::BufferType;
using Controller::ControllerManager;
using Controller::FlowerParticle;
using Controller::PortalParticle;
using Controller::SceneParams;

constexpr int kSize = 16;
const Rgba kBlack{0, 0, 0, 255};

// The colour is packed with red in the lowest byte and alpha in the highest, so 0xFF0000FF is
// opaque red and 0xFF00FF00 opaque green.
std::string Png(uint32_t rgba) { return SolidImage(2, 2, rgba); }

template <class Base>
class Particles : public SceneGLFixture<Base> {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(vkSetup(nullptr, 0, nullptr), 1); }
  void SetUp() override {
    SceneGLFixture<Base>::SetUp();
    target = std::make_unique<TestFramebuffer>(kSize, kSize);
  }
  // The target and the items go first, while the base fixture's context is still up. The manager
  // is a singleton, so it has to drop its scene here or the next test would start with this one's
  // controller. The raster state is put back to its defaults for the same reason.
  void TearDown() override {
    target.reset();
    g_context.DestroyAllItems();
    Manager().Destroy();
    GLBackend::getInstance().rasterState = {};
    SceneGLFixture<Base>::TearDown();
  }
  static ControllerManager& Manager() { return ControllerManager::GetInstance(); }
  static std::shared_ptr<SceneParams> Scene() { return Manager().m_current_scene; }

  // Creating the item is what gives the manager its current scene, so this has to run before
  // BindParticle, which reads the scene's handle. The package carries the particle shaders
  // together with a shared white texture.
  void MakeController() {
    PackageEntries files = ParticleShaders();
    files["script.js"] = kControllerScript;
    files["sharetextures.json"] = R"({"white": "white.png"})";
    files["white.png"] = Png(0xFFFFFFFF);
    const int controller = CreateItem(files);
    ASSERT_GE(controller, 1);
    ASSERT_TRUE(Scene());
  }
  // This member hides the free function of the same name, so the call has to be qualified or it
  // would look for a match in the class itself.
  int BindParticle(const std::string& name, const std::string& description, PackageEntries images = {}) {
    return kelo::test::BindParticle(Scene()->handle, name, description, std::move(images));
  }
  // Reading leaves framebuffer 0 bound, so a test that wants to draw into the target again has to
  // call Clear first.
  Rgba Pixel(int x = kSize / 2, int y = kSize / 2) {
    glBindFramebuffer(GL_FRAMEBUFFER, target->fbo());
    const Rgba px = ReadPixel(x, y);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return px;
  }
  // The target stays bound afterwards; the RenderNonFace call that follows draws into it.
  void Clear() {
    target->Bind();
    ClearColor(0, 0, 0, 1);
  }

  std::unique_ptr<TestFramebuffer> target;
};

using Contexts = ::testing::Types<GLTest, GLCoreTest>;
TYPED_TEST_SUITE(Particles, Contexts);

// A bare effect over the base, to reach the buffer table and the one-time creation.
class CountingEffect final : Controller::ParticleSystem {
 public:
  // The base is inherited privately, so the using lines below are what open its members to the
  // test. This override only counts, which lets Initilize be checked without any real GL
  // resources.
  void CreateGLResouces() override { ++created; }
  using ParticleSystem::createBuffer;
  using ParticleSystem::CreateShader;
  using ParticleSystem::Initilize;
  using ParticleSystem::m_buffers;
  using ParticleSystem::m_program;
  using ParticleSystem::releaseBuffer;
  using ParticleSystem::updateBufferToGL;
  using ParticleSystem::updateBufferToGLWithData;
  int created = 0;
};

// Reads the bytes GL holds, not the effect's copy of them, so a test can tell an upload from a
// mere change in memory. The buffer must hold at least the given number of floats, or GL raises an
// error and the result stays zeros.
std::vector<float> BufferContents(uint32_t buffer, size_t floats) {
  std::vector<float> out(floats);
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  glGetBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(floats * sizeof(float)), out.data());
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  return out;
}

TYPED_TEST(Particles, NamedBuffersKeepTheirOwnCopyAndQueueReplacedNames) {
  CountingEffect effect;
  effect.Initilize();
  effect.Initilize();
  EXPECT_EQ(effect.created, 1);

  // The caller's array is overwritten after createBuffer and before the upload. Finding 1, 2, 3, 4
  // in GL proves that the effect uploads its own copy; a kept pointer would have sent the nines.
  std::vector<float> caller{1, 2, 3, 4};
  effect.createBuffer("b", BufferType::ArrayBuffer, caller.data(), BufferDataType::Float, 4, GL_STATIC_DRAW);
  const uint32_t first = effect.m_buffers.at("b")->buffer_id;
  caller.assign({9, 9, 9, 9});
  effect.updateBufferToGL("b");
  EXPECT_EQ(BufferContents(first, 4), (std::vector<float>{1, 2, 3, 4}));

  const float replacement[4] = {5, 6, 7, 8};
  // An update under an unknown name must be ignored without adding an entry, so the table still
  // holds only "b".
  effect.updateBufferToGLWithData("missing", replacement);
  EXPECT_EQ(effect.m_buffers.size(), 1u);
  effect.updateBufferToGLWithData("b", replacement);
  EXPECT_EQ(BufferContents(first, 4), (std::vector<float>{5, 6, 7, 8}));

  // Reusing a name makes a new GL buffer with the new target. Null data still reserves storage: 3
  // unsigned shorts of 2 bytes give the 6 bytes checked below. The old GL name goes to the pending
  // discard list.
  effect.createBuffer("b", BufferType::IndexBuffer, nullptr, BufferDataType::UnsignedShort, 3, GL_STATIC_DRAW);
  const auto& b = *effect.m_buffers.at("b");
  EXPECT_NE(b.buffer_id, first);
  EXPECT_EQ(b.target, static_cast<uint32_t>(GL_ELEMENT_ARRAY_BUFFER));
  EXPECT_EQ(b.data.size(), 6u);
  EXPECT_TRUE(Contains(KeloContext::g_gl_pending_discard_buffer, first));
  // The name is copied out before the release, because b refers to an object that the buffer table
  // holds.
  const uint32_t second = b.buffer_id;
  effect.releaseBuffer("b");
  EXPECT_TRUE(Contains(KeloContext::g_gl_pending_discard_buffer, second));

  // A failed build returns false and leaves a program object whose GL name is 0. It does not block
  // the effect: the next call with valid sources succeeds.
  EXPECT_FALSE(effect.CreateShader(kPortalVertex, "void main() { not glsl; }\n"));
  EXPECT_EQ(effect.m_program->program, 0u);
  EXPECT_TRUE(effect.CreateShader(kPortalVertex, kPortalFragment));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TYPED_TEST(Particles, DescriptionsGiveTheFlowerAxisSpeedAndTextures) {
  this->MakeController();
  struct Case {
    const char* description;
    glm::vec3 axis;
    float speed;
  };
  // The direction is normalized: (3, 0, 4) has length 5 and becomes (0.6, 0, 0.8). A missing
  // direction and a zero one both end as (0, -1, 0), and a missing or null speed ends as 1.
  const Case cases[] = {
      {"{}", {0, -1, 0}, 1.0f},
      {"{dir_x: 3, dir_y: 0, dir_z: 4, speed: 2}", {0.6f, 0, 0.8f}, 2.0f},
      {"{dir_x: 0, dir_y: 0, dir_z: 0, speed: null}", {0, -1, 0}, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    ASSERT_GE(this->BindParticle("flower_particle", c.description), 1);
    const auto& flower = *this->Scene()->flower_particle;
    EXPECT_NEAR(flower.m_emit_dir.x, c.axis.x, 1e-6f);
    EXPECT_NEAR(flower.m_emit_dir.y, c.axis.y, 1e-6f);
    EXPECT_NEAR(flower.m_emit_dir.z, c.axis.z, 1e-6f);
    EXPECT_EQ(flower.m_speed, c.speed);
    // A zero direction divided by its own length would give NaN, which would then spread into each
    // velocity built from this axis.
    EXPECT_TRUE(std::isfinite(flower.m_emit_dir.x));
  }
  ASSERT_GE(this->BindParticle("flower_particle", R"({tex_arr: [Vantelisk.LoadTexture("a.png", 0, 0), 5, null]})",
                               {{"a.png", Png(0xFF0000FF)}}),
            1);
  // Entries that are not textures keep their place as empty pointers, so the index of a texture
  // still matches its position in the script's array.
  const auto& textures = this->Scene()->flower_particle->m_textures;
  ASSERT_EQ(textures.size(), 3u);
  EXPECT_TRUE(textures[0]);
  EXPECT_FALSE(textures[1]);
  EXPECT_FALSE(textures[2]);
}

TYPED_TEST(Particles, FlowerWithoutTheControllerPackageStaysInert) {
  // A description made with no controller: the effect never finds its package.
  DukValue description = dukglue_peval<DukValue>(g_context.m_jscontext.get(), "({speed: 3})");
  FlowerParticle flower(description);
  auto scene = Controller::MakeGLReleasable<SceneParams>(nullptr, -1);
  // Several frames are drawn because the first one already marks the effect as initialized. The
  // later ones must cope with a missing program and empty buffers, and the clock must stay at 0.
  for (int frame = 0; frame < 3; ++frame) flower.RenderNonFace(scene);
  EXPECT_TRUE(flower.m_initialized);
  EXPECT_FALSE(flower.m_program);
  EXPECT_TRUE(flower.m_buffers.empty());
  EXPECT_TRUE(flower.m_vertices_size.empty());
  EXPECT_TRUE(flower.m_particles.empty());
  EXPECT_EQ(flower.m_time, 0.0);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TYPED_TEST(Particles, FlowerEmitsIntoSlotZeroOnItsSecondFrameAndDrawsItsQuad) {
  this->MakeController();
  // Two textures: red and black; the other units get the scene's white.
  ASSERT_GE(this->BindParticle("flower_particle",
                               R"({tex_arr: [Vantelisk.LoadTexture("r.png", 0, 0), Vantelisk.LoadTexture("k.png", 0, 0)],
                                   flower_min_size: 0.5, flower_max_size: 0.5})",
                               {{"r.png", Png(0xFF0000FF)}, {"k.png", Png(0xFF000000)}}),
            1);
  FlowerParticle& flower = *this->Scene()->flower_particle;
  auto random = std::make_shared<ScriptedRandom>();
  // The lambda shares the source by pointer, so the test can refill the values and reset the count
  // between frames. A source captured by value would keep its own script and the test's changes
  // would not reach it.
  flower.SetRandomSource([random] { return (*random)(); });
  const BlendState blend = GLBackend::getInstance().blendState;
  const DepthStencilState depth = GLBackend::getInstance().depthStencilState;
  const RasterState raster = GLBackend::getInstance().rasterState;

  // First frame: the largest emission number, one attempt that passes; no particle is free yet.
  random->values = {1.0f, 1.0f, 1.0f, 0.0f, 0.5f, 0.5f, 0.5f};
  this->Clear();
  {
    LogCapture log;
    flower.RenderNonFace(this->Scene());
    EXPECT_TRUE(log.Has("can't create particle")) << log.text();
  }
  // Three draws give the emission number, 3 * 0.3333 * 8 = 7.9992, which rounds up to 8 attempts
  // with one draw each. The first attempt draws 0.0 and passes, taking three more draws before it
  // finds no free particle. The other seven get 0.99 from the exhausted script and fail, for 14 in
  // total.
  EXPECT_EQ(random->draws, 3 + 8 + 3);
  EXPECT_EQ(flower.m_dead_particles.size(), 500u);
  // Index 0 sits at the back of the free list, and the second frame takes its particle from there.
  EXPECT_EQ(flower.m_dead_particles.back()->index, 0);
  EXPECT_EQ(this->Pixel(), kBlack);

  // Second frame: one attempt; u1 = 1 and u2 = 0.5 tilt the direction off the axis (0, -1, 0).
  random->draws = 0;
  // The first three values give 0.1 * 0.3333 * 8 = 0.27, so one attempt, and the 0.0 after them
  // lets it pass. The three halves sum to the 1.5 used below, 0.25 becomes the particle's random
  // value, and 1.0 and 0.5 are u1 and u2. With the last value that makes the 11 draws counted
  // below.
  random->values = {0.1f, 0.0f, 0.0f, 0.0f, 0.5f, 0.5f, 0.5f, 0.25f, 1.0f, 0.5f, 0.0f};
  this->Clear();
  flower.RenderNonFace(this->Scene());
  EXPECT_EQ(random->draws, 11);
  ASSERT_EQ(flower.m_live_particles.size(), 1u);
  const Controller::Particle& p = *flower.m_live_particles[0];
  EXPECT_EQ(p.index, 0);
  EXPECT_EQ(p.random_value, 0.25f);
  // Here m is 0.4995, so the speed is 0.9995 and the life time 1.4995. The tilted direction is (0,
  // -2, -1) divided by the square root of 5, which gives a velocity of about (0, -0.894, -0.447).
  const float m = 1.5f * 0.333f, speed = 0.5f + m;
  EXPECT_NEAR(p.velocity.x, 0.0f, 1e-6f);
  EXPECT_NEAR(p.velocity.y, -2.0f / std::sqrt(5.0f) * speed, 1e-5f);
  EXPECT_NEAR(p.velocity.z, -1.0f / std::sqrt(5.0f) * speed, 1e-5f);
  EXPECT_NEAR(p.life_time, m + 1.0f, 1e-5f);
  EXPECT_FLOAT_EQ(p.birth_time, 0.0001f);

  EXPECT_TRUE(ColorNear(this->Pixel(), {255, 0, 255, 255}));
  EXPECT_EQ(this->Pixel(1, 1), kBlack);

  // The draw gives the state cache back, and GL agrees with it.
  GLBackend& backend = GLBackend::getInstance();
  EXPECT_TRUE(backend.blendState == blend);
  EXPECT_TRUE(backend.depthStencilState == depth);
  EXPECT_TRUE(backend.rasterState == raster);
  // The cache comparison above cannot notice a driver state that drifted from it, so the real GL
  // flags are read and held against the same saved values.
  EXPECT_EQ(glIsEnabled(GL_BLEND) != GL_FALSE, blend.targets[0].blendEnable != 0);
  EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST) != GL_FALSE, depth.depthTestEnable != 0);
  EXPECT_EQ(Int(GL_DEPTH_WRITEMASK) != 0, depth.depthWriteEnable != 0);
  EXPECT_EQ(Int(GL_CURRENT_PROGRAM), 0);
  EXPECT_EQ(Int(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
  EXPECT_EQ(Int(GL_ARRAY_BUFFER_BINDING), 0);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TYPED_TEST(Particles, PausedFlowerKeepsItsClockAndStillDraws) {
  this->MakeController();
  ASSERT_GE(this->BindParticle("flower_particle", "{}"), 1);
  FlowerParticle& flower = *this->Scene()->flower_particle;
  auto random = std::make_shared<ScriptedRandom>();
  flower.SetRandomSource([random] { return (*random)(); });
  flower.RenderNonFace(this->Scene());
  const double clock = flower.m_time;
  const int32_t step = flower.m_update_step;
  flower.pauseParticles();
  random->draws = 0;
  // The counter keeps running across draws, so only the difference from this point counts: three
  // paused frames must add exactly three draws while the clock, the step and the random source
  // stand still.
  const uint64_t draws = FramePassCounts().draws;
  for (int frame = 0; frame < 3; ++frame) flower.RenderNonFace(this->Scene());
  EXPECT_EQ(FramePassCounts().draws - draws, 3u);
  EXPECT_EQ(flower.m_time, clock);
  EXPECT_EQ(flower.m_update_step, step);
  EXPECT_EQ(random->draws, 0);
  flower.resumeParticles();
  flower.RenderNonFace(this->Scene());
  EXPECT_GT(flower.m_time, clock);
}

// A portal item whose description is the given members plus ten solid halo frames (red 10, 30,
// ..., 190) and a green circle texture.
std::string PortalDescription(const std::string& members) {
  // The file names h0.png to h9.png and c.png must match the entries PortalImages puts into the
  // bundle.
  std::string halo = "[";
  for (int i = 0; i < 10; ++i) halo += std::string(i ? ", " : "") + "Vantelisk.LoadTexture(\"h" + std::to_string(i) + ".png\", 0, 0)";
  return "{hola_tex_arr: " + halo + "], circle_tex: Vantelisk.LoadTexture(\"c.png\", 0, 0), " + members + "}";
}

PackageEntries PortalImages() {
  PackageEntries images{{"c.png", Png(0xFF00FF00)}};
  // The low byte is red, so frame i shows red 10 + 20 * i, from 10 for the first to 190 for the
  // last. A pixel's red value therefore tells which frame was drawn.
  for (int i = 0; i < 10; ++i) images["h" + std::to_string(i) + ".png"] = Png(0xFF000000u | (10u + 20u * i));
  return images;
}

TYPED_TEST(Particles, PortalHaloPlaysEachFrameOnceAndTheClockStopsAtItsEnd) {
  this->MakeController();
  ASSERT_GE(this->BindParticle("portal_particle", PortalDescription("portal_total_time: 2"), PortalImages()), 1);
  PortalParticle& portal = *this->Scene()->portal_particle;
  struct Case {
    float clock, step;
    int red;  // -1: nothing drawn
    float after;
  };
  // Ten frames over 2 seconds last 0.2 each, so clock 0.25 shows frame 1 (red 30) and 1.99 shows
  // frame 9 (red 190). The frame is chosen before the clock moves: a step of 1.0 from 0.25 still
  // draws red 30, not the 130 of clock 1.25. A step of 1.5 is dropped whole, though it would end
  // at 1.75, and at 2.0 the clock no longer moves.
  const Case cases[] = {{0.25f, 0.0f, 30, 0.25f}, {0.25f, 1.5f, 30, 0.25f}, {0.25f, 1.0f, 30, 1.25f},
                        {1.99f, 0.0f, 190, 1.99f}, {2.0f, 0.5f, -1, 2.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clock);
    portal.m_elapsed_time = c.clock;
    this->Clear();
    const uint64_t draws = FramePassCounts().draws;
    portal.RenderNonFace(this->Scene(), c.step);
    EXPECT_EQ(FramePassCounts().draws - draws, c.red < 0 ? 0u : 1u);
    const Rgba expected = c.red < 0 ? kBlack : Rgba{static_cast<uint8_t>(c.red), 0, 0, 255};
    EXPECT_TRUE(ColorNear(this->Pixel(), expected));
    EXPECT_FLOAT_EQ(portal.m_elapsed_time, c.after);
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TYPED_TEST(Particles, PortalCirclesFadeAndSkipWhatTheyCannotDraw) {
  this->MakeController();
  // The camera straight in front of the circle: a tilt of 90 degrees stands it up facing it.
  this->Scene()->render_camera_position = {0.0f, 0.0f, 300.0f};
  const std::string circle =
      "portal_total_time: 5, circle_pos: [0, 0, 0], circle_size_min: 0.5, circle_size_max: 0.5, "
      "circle_start_angle: 90, circle_end_angle: 90, circle_life_start_time: [0.5]";
  struct Case {
    const char* name;
    std::string members;
    float clock;
    uint8_t green;
  };
  // The fade depends on the share of the life already passed. With a start of 0.5 and a life of 1,
  // clock 0.55 is 0.05 into it and gives fade 0.5 (green 128), 0.8 gives full strength, and 1.3 is
  // at 0.8 and gives 0.5 again. In the last case circle_pos appears twice, and the later one with
  // two numbers wins in the script object.
  const Case cases[] = {
      {"fading in", circle + ", circle_life_time: 1", 0.55f, 128},
      {"full", circle + ", circle_life_time: 1", 0.8f, 255},
      {"fading out", circle + ", circle_life_time: 1", 1.3f, 128},
      {"before its start", circle + ", circle_life_time: 1", 0.4f, 0},
      {"no life time", circle + ", circle_life_time: 0", 0.55f, 0},
      {"short base point", circle + ", circle_life_time: 1, circle_pos: [0, 0]", 0.55f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // No halo frames: only circles can show.
    ASSERT_GE(this->BindParticle("portal_particle",
                                 "{circle_tex: Vantelisk.LoadTexture(\"c.png\", 0, 0), " + c.members + "}",
                                 PortalImages()),
              1);
    PortalParticle& portal = *this->Scene()->portal_particle;
    portal.m_elapsed_time = c.clock;
    this->Clear();
    // A step of 0 holds the clock at the value set above, so the fade is taken at exactly that
    // time.
    portal.RenderNonFace(this->Scene(), 0.0f);
    EXPECT_TRUE(ColorNear(this->Pixel(), {0, c.green, 0, 255}, 3));
    EXPECT_EQ(this->Pixel(0, 0), kBlack);
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
}  // namespace kelo::test

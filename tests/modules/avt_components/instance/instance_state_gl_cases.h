// An instance state's GL objects on a real context: its composition targets (made, complete,
// drawn into, queued and deleted) and what its GL release gives back. Instantiated per context.
#pragma once

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/ecs/avatar_entity_manager.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_texture.h"
#include "core/kelo_context.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/instance/instance_state.h"
#include "modules/avt_components/instance/ping_pong_info.h"
#include "modules/avt_components/scene/material.h"
#include "modules/avt_components/scene/scene_params.h"
#include "support/gl_test.h"
#include "tests/core/gl/gl_flags.h"
#include "tests/core/gl/technique_support.h"
#include "tests/core/log_capture.h"

namespace kelo::test {

// Runs an instance and its state on a real GL context and follows their GL names from creation to
// deletion. Releasing or destroying the owner moves buffer and framebuffer names into
// KeloContext's global queues, and DeletePendingGLObjects later deletes them, so the tests look at
// the queues first and ask GL afterwards. Setup empties those queues before making the scene and
// instance, since names left by an earlier test would upset the exact comparisons. Teardown
// destroys the instance, then the scene, and flushes the queues while the context of the base
// class still exists.
template <class Base>
class StateGLRelease : public Base {
 protected:
  // The base goes first because everything after it needs a current context, and the GL functions
  // must be loaded before the queues are flushed, as that deletes objects through them.
  void SetUp() override {
    Base::SetUp();
    ResetGLFlags();
    LoadGL();
    ::g_context.DeletePendingGLObjects();
    scene = Controller::MakeGLReleasable<Controller::SceneParams>(nullptr, -1);
    instance = std::make_shared<Controller::Instance>(scene, nullptr, -1);
  }
  // A test may already have reset the instance; resetting it again does nothing. The flush has to
  // come after both resets to catch what they queue, and before the base takes the context down.
  void TearDown() override {
    instance.reset();
    scene.reset();
    ::g_context.DeletePendingGLObjects();
    Base::TearDown();
  }

  // Returned by reference, so a call made after a release or a flush sees the queue as it is then.
  static std::vector<uint32_t>& PendingBuffers() { return KeloContext::g_gl_pending_discard_buffer; }
  static std::vector<uint32_t>& PendingFramebuffers() { return KeloContext::g_gl_pending_discard_fbo; }
  static std::vector<uint32_t>& PendingTextures() { return KeloContext::g_gl_pending_discard_texture_obj; }

  // glGenBuffers just reserves a name; glIsBuffer reports it as a buffer only once it has been
  // bound. Without the bind, the checks that a queued buffer still exists would fail.
  static uint32_t NewBuffer() {
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return buffer;
  }

  // A copy in target order, so it can still be compared after the targets are gone.
  std::vector<uint32_t> TargetFramebuffers() const {
    std::vector<uint32_t> fbos;
    for (const auto& target : instance->state->composition_targets) fbos.push_back(target->fbo);
    return fbos;
  }

  std::shared_ptr<Controller::SceneParams> scene;
  std::shared_ptr<Controller::Instance> instance;
};

// The context type is left open here. A source file that includes this header supplies it, as
// instance_state_gl21_test.cpp does with GL21Test.
TYPED_TEST_SUITE_P(StateGLRelease);

// Both flags are cleared beforehand, so finding them true shows that the release set them. A state
// that owns no GL objects must not queue the name 0.
TYPED_TEST_P(StateGLRelease, FreshStateOnlyMarksItselfForRebuilding) {
  Controller::Instance::State& s = *this->instance->state;
  s.composition_dirty = false;
  s.appearance_dirty = false;
  LogCapture log;
  s.ReleaseGLResources();
  EXPECT_TRUE(log.Has("ReleaseGLResources")) << log.text();
  EXPECT_TRUE(s.composition_dirty);
  EXPECT_TRUE(s.appearance_dirty);
  EXPECT_TRUE(this->PendingBuffers().empty());
  EXPECT_TRUE(this->PendingFramebuffers().empty());
  EXPECT_TRUE(this->PendingTextures().empty());
}

TYPED_TEST_P(StateGLRelease, UniformBuffersAreQueuedInOrderOnce) {
  Controller::Instance::State& s = *this->instance->state;
  // Two different names, so that a swapped order in the queue would be noticed.
  const uint32_t mvp = this->NewBuffer(), flip = this->NewBuffer();
  s.mvp_uniform_buffer = mvp;
  s.flip_mvp_uniform_buffer = flip;

  s.ReleaseGLResources();
  EXPECT_EQ(this->PendingBuffers(), (std::vector<uint32_t>{mvp, flip}));
  EXPECT_EQ(s.mvp_uniform_buffer, 0u);
  EXPECT_EQ(s.flip_mvp_uniform_buffer, 0u);
  EXPECT_TRUE(glIsBuffer(mvp));  // nothing is deleted on the spot

  // The first release set both fields to 0, so a second one finds nothing to queue. Otherwise the
  // same name would be deleted twice, perhaps after GL had given it to a new buffer.
  s.ReleaseGLResources();
  EXPECT_EQ(this->PendingBuffers().size(), 2u);
  ::g_context.DeletePendingGLObjects();
  EXPECT_FALSE(glIsBuffer(mvp));
  EXPECT_FALSE(glIsBuffer(flip));
}

TYPED_TEST_P(StateGLRelease, CompositionTargetsAreThreeCompleteNamedTargets) {
  Controller::Instance& instance = *this->instance;
  instance.PrepareCompositionTargets();
  auto& targets = instance.state->composition_targets;
  ASSERT_EQ(targets.size(), 3u);
  // The binding is saved and put back, because the test context may not be drawing to framebuffer
  // 0.
  GLint previous = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
  for (size_t i = 0; i < targets.size(); ++i) {
    SCOPED_TRACE(i);
    const Controller::PingPongInfo& target = *targets[i];
    ASSERT_NE(target.texture, nullptr);
    // The name is made of the instance's entity id and the target's index, for example
    // Composition_7_0 for the first target of entity 7.
    EXPECT_EQ(target.texture->name, fmt::format("Composition_{}_{}", instance.entity.getId(), i));
    EXPECT_EQ(target.texture->getWidth(), 1024);
    EXPECT_EQ(target.texture->getHeight(), 1024);
    ASSERT_NE(target.fbo, 0u);
    glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    glViewport(0, 0, 1024, 1024);
    ClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    // 0.25, 0.5 and 0.75 times 255 are 63.75, 127.5 and 191.25, so a tolerance of 1 allows for
    // either rounding. The two pixels are opposite corners, which shows that the clear reached the
    // full 1024 x 1024.
    EXPECT_TRUE(ColorNear(ReadPixel(0, 0), {64, 128, 191, 255}, 1));
    EXPECT_TRUE(ColorNear(ReadPixel(1023, 1023), {64, 128, 191, 255}, 1));
  }
  glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
  EXPECT_EQ(GLErrorNow(), 0u);

  // A full list is kept; a short one is topped up with the missing index.
  const std::vector<uint32_t> fbos = this->TargetFramebuffers();
  instance.PrepareCompositionTargets();
  EXPECT_EQ(this->TargetFramebuffers(), fbos);
  // Dropping the last target leaves indices 0 and 1, so the one made next has to be named with
  // index 2 and not start again from 0.
  targets.pop_back();
  instance.PrepareCompositionTargets();
  ASSERT_EQ(targets.size(), 3u);
  EXPECT_EQ(targets[2]->texture->name, fmt::format("Composition_{}_2", instance.entity.getId()));
}

TYPED_TEST_P(StateGLRelease, ReleaseQueuesTheTargetsAndTheNextPreparationMakesThemAgain) {
  Controller::Instance& instance = *this->instance;
  instance.PrepareCompositionTargets();
  const std::vector<uint32_t> fbos = this->TargetFramebuffers();
  std::vector<uint32_t> textures;
  // Texture names are noted now, since the release empties the list they are read from.
  for (const auto& target : instance.state->composition_targets) textures.push_back(target->texture->getTex());

  instance.state->ReleaseGLResources();
  EXPECT_TRUE(instance.state->composition_targets.empty());
  // Emptied from the back.
  EXPECT_EQ(this->PendingFramebuffers(), (std::vector<uint32_t>{fbos[2], fbos[1], fbos[0]}));
  for (uint32_t fbo : fbos) EXPECT_TRUE(glIsFramebuffer(fbo));
  ::g_context.DeletePendingGLObjects();
  for (uint32_t fbo : fbos) EXPECT_FALSE(glIsFramebuffer(fbo));
  for (uint32_t tex : textures) EXPECT_FALSE(glIsTexture(tex));

  // The new names are not compared with the old ones, because GL may hand out a deleted name
  // again.
  instance.PrepareCompositionTargets();
  EXPECT_EQ(instance.state->composition_targets.size(), 3u);
  for (uint32_t fbo : this->TargetFramebuffers()) EXPECT_TRUE(glIsFramebuffer(fbo));
}

TYPED_TEST_P(StateGLRelease, ReleasedTexturesStayHeldAndComposedOnesAreDropped) {
  Controller::Instance::State& s = *this->instance->state;
  // The array deleter is needed because a shared_ptr to a single element would otherwise call
  // plain delete on memory from new[].
  std::shared_ptr<uint8_t> pixels(new uint8_t[4]{255, 0, 0, 255}, std::default_delete<uint8_t[]>());
  auto pupil = std::make_shared<GLTexture>("pupil", pixels, 1, 1, 0, 0, 0, 4);
  // Asking for the texture gives it a GL name; without one the checks after the release would
  // prove nothing.
  const uint32_t name = pupil->GetTexture(0, false);
  ASSERT_NE(name, 0u);
  s.tex_pupil = pupil;
  // One texture sits in two fields. Both still hold it after the release, with its GL name back at
  // 0.
  s.eyelash_mask_texture = pupil;
  s.composed_main_texture = std::make_shared<GLTexture>();
  s.composed_normal_texture = std::make_shared<GLTexture>();
  s.composition_material = std::make_shared<Material>();

  s.ReleaseGLResources();
  EXPECT_EQ(s.tex_pupil, pupil);
  EXPECT_EQ(s.eyelash_mask_texture, pupil);
  EXPECT_EQ(pupil->getTex(), 0u);
  // Unlike the buffers and framebuffers, this texture is gone without a flush of the queues.
  EXPECT_FALSE(glIsTexture(name));
  EXPECT_EQ(s.composed_main_texture, nullptr);
  EXPECT_EQ(s.composed_normal_texture, nullptr);
  EXPECT_EQ(s.composition_material, nullptr);
}

TYPED_TEST_P(StateGLRelease, DestroyingTheInstanceQueuesItsTargetsWhileTheStateLivesOn) {
  this->instance->PrepareCompositionTargets();
  const std::vector<uint32_t> fbos = this->TargetFramebuffers();
  // Copied out, as the instance that holds it is destroyed below.
  const Kelo::Entity entity = this->instance->entity;
  // This second owner keeps the state alive, so whatever is queued by the reset comes from the
  // instance's destruction and not from the state's.
  std::shared_ptr<Controller::Instance::State> kept = this->instance->state;
  std::shared_ptr<GLTexture> texture = kept->composition_targets[0]->texture;
  const uint32_t mvp = this->NewBuffer(), flip = this->NewBuffer();
  kept->mvp_uniform_buffer = mvp;
  kept->flip_mvp_uniform_buffer = flip;

  this->instance.reset();
  EXPECT_TRUE(kept->composition_targets.empty());
  EXPECT_EQ(this->PendingFramebuffers().size(), 3u);
  EXPECT_EQ(this->PendingBuffers(), (std::vector<uint32_t>{mvp, flip}));
  EXPECT_FALSE(Kelo::FEntityManager::Get().IsAlive(entity));
  // A target's framebuffer goes even while its texture is held elsewhere.
  ::g_context.DeletePendingGLObjects();
  for (uint32_t fbo : fbos) EXPECT_FALSE(glIsFramebuffer(fbo));
  for (uint32_t buffer : {mvp, flip}) EXPECT_FALSE(glIsBuffer(buffer));
  EXPECT_TRUE(glIsTexture(texture->getTex()));
  // The state goes last and must queue nothing more: its buffers were handed over when the
  // instance was destroyed, and queueing them again would delete names it no longer owns.
  kept.reset();
  EXPECT_TRUE(this->PendingBuffers().empty());
}

// Here no instance is involved: dropping the last reference to a state is enough to queue its two
// buffers, in the same order as an explicit release.
TYPED_TEST_P(StateGLRelease, AStateThatGoesQueuesItsFrameBuffers) {
  std::shared_ptr<Controller::Instance::State> state = Controller::MakeGLReleasable<Controller::Instance::State>();
  const uint32_t mvp = this->NewBuffer(), flip = this->NewBuffer();
  state->mvp_uniform_buffer = mvp;
  state->flip_mvp_uniform_buffer = flip;
  state.reset();
  EXPECT_EQ(this->PendingBuffers(), (std::vector<uint32_t>{mvp, flip}));
  EXPECT_TRUE(glIsBuffer(mvp));  // nothing is deleted on the spot
}

// A size of 0 still yields three entries, each with framebuffer 0 and a null texture. A full list
// is therefore no proof of usable targets, and code that draws into one has to check it first.
TYPED_TEST_P(StateGLRelease, TargetsOfASizeGLCannotTakeStayEmpty) {
  this->instance->state->composition_size = 0;
  LogCapture log;
  this->instance->PrepareCompositionTargets();
  ASSERT_EQ(this->instance->state->composition_targets.size(), 3u);
  for (const auto& target : this->instance->state->composition_targets) {
    EXPECT_EQ(target->fbo, 0u);
    EXPECT_EQ(target->texture, nullptr);
  }
  EXPECT_TRUE(log.Has("InitCompositionTexture: 0 x 0 is not a texture size")) << log.text();
  // Framebuffer 0 stands for no framebuffer of the target's own, so releasing these entries must
  // leave the queue empty.
  this->instance->state->ReleaseGLResources();
  EXPECT_TRUE(this->PendingFramebuffers().empty());
}

// A new test has to be added to this list as well; GoogleTest stops with an error when one defined
// above is not named here.
REGISTER_TYPED_TEST_SUITE_P(StateGLRelease, FreshStateOnlyMarksItselfForRebuilding, UniformBuffersAreQueuedInOrderOnce,
                            CompositionTargetsAreThreeCompleteNamedTargets,
                            ReleaseQueuesTheTargetsAndTheNextPreparationMakesThemAgain,
                            ReleasedTexturesStayHeldAndComposedOnesAreDropped,
                            DestroyingTheInstanceQueuesItsTargetsWhileTheStateLivesOn,
                            AStateThatGoesQueuesItsFrameBuffers, TargetsOfASizeGLCannotTakeStayEmpty);

}  // namespace kelo::test

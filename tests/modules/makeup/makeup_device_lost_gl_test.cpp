// The renderer on the loss of the GL context: its GL names are deleted (or only forgotten when the
// context is released safely), every borrowed target forgotten, the CPU lip segmenter's context
// freed, and its mesh data kept.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/gl/gl_api.h"
#include "core/gl/gl_render_target.h"
#include "core/kelo_context.h"
#include "modules/makeup/lip_mask_api.h"
#include "modules/makeup/makeup.h"
#include "support/gl_test.h"
#include "tests/core/gl/gl_flags.h"
#include "tests/core/gl/technique_support.h"

namespace kelo::test {
namespace {

// The library's own lip-mask texture: its realm's masks are uploaded there.
const std::string kLipMaskTexture = "g_lip_mask_texture";

class MakeupDeviceLost : public GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    ResetGLFlags();
    LoadGL();
  }
  // Real GL objects in every name field and stand-in targets in every borrowed pointer.
  void Fill(CMakeup& m) {
    for (uint32_t* name : Buffers(m)) glGenBuffers(1, name);
    for (uint32_t* name : Buffers(m)) {
      glBindBuffer(GL_ARRAY_BUFFER, *name);  // a generated name becomes a buffer once bound
      ASSERT_TRUE(glIsBuffer(*name));
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    ASSERT_NE(g_context.CheckAndCreateRTT(kLipMaskTexture, 8, 8, 0, 0, false, GL_RGBA8), nullptr);
    for (GLRenderTarget** target : Targets(m)) *target = &stand_in_;
    m.m_frameRtt = &stand_in_;
    m.Data().m_vertexShaderV3 = "kept";
    std::vector<unsigned char> crop(size_t(LipMaskGetSize() * LipMaskGetSize() * 4), 0);
    ASSERT_NE(LipMaskRun(crop.data(), 2, nullptr, 0), nullptr);
  }
  static std::vector<uint32_t*> Buffers(CMakeup& m) {
    return {&m.m_layerVertexBuffer, &m.m_layerVertexBuffer2, &m.m_layerIndexBuffer, &m.m_lipMaskVertexBuffer,
            &m.m_lipGlossQuadBuffer};
  }
  static std::vector<GLRenderTarget**> Targets(CMakeup& m) {
    return {&m.m_lipMaskRtt1,   &m.m_lipMaskRtt2,    &m.m_lipMaskRtt3,    &m.m_lipMaskRtt4,
            &m.m_lipGlossMaskRtt1, &m.m_lipGlossMaskRtt2, &m.m_lipOriginRtt, &m.m_lipBluredRtt,
            &m.m_lipHighPassRtt, &m.m_lipGlossDeltaRtt};
  }
  // Names the renderer held before the loss.
  struct Held {
    std::vector<uint32_t> buffers;
    uint32_t texture = 0;
  };
  static Held Names(CMakeup& m) {
    Held h;
    for (uint32_t* name : Buffers(m)) h.buffers.push_back(*name);
    h.texture = g_context.QueryRtt(kLipMaskTexture)->getTex();
    return h;
  }
  static void ExpectAfterLoss(CMakeup& m) {
    for (uint32_t* name : Buffers(m)) EXPECT_EQ(*name, 0u);
    EXPECT_EQ(g_context.QueryRtt(kLipMaskTexture), nullptr);
    const std::vector<GLRenderTarget**> targets = Targets(m);
    for (size_t i = 0; i < targets.size(); ++i) EXPECT_EQ(*targets[i], nullptr) << "target " << i;
    EXPECT_EQ(m.m_frameRtt, nullptr);
    EXPECT_EQ(g_lip_context, nullptr);
    EXPECT_EQ(m.Data().m_vertexShaderV3, "kept");
  }
  void TearDown() override {
    CMakeup& m = *CMakeup::Instance();
    for (GLRenderTarget** target : Targets(m)) *target = nullptr;
    m.m_frameRtt = nullptr;
    m.Data().m_vertexShaderV3.clear();
    GLTest::TearDown();
  }
  GLRenderTarget stand_in_;
};

TEST_F(MakeupDeviceLost, ReleasingTheContextDeletesTheNames) {
  CMakeup& m = *CMakeup::Instance();
  Fill(m);
  const Held held = Names(m);
  g_context.ReleaseGLResources();
  ExpectAfterLoss(m);
  for (uint32_t name : held.buffers) EXPECT_FALSE(glIsBuffer(name)) << name;
  EXPECT_FALSE(glIsTexture(held.texture));
}

TEST_F(MakeupDeviceLost, ASafeReleaseOnlyForgetsTheNames) {
  CMakeup& m = *CMakeup::Instance();
  Fill(m);
  const Held held = Names(m);
  g_context.ReleaseGLResourcesSafe();
  ExpectAfterLoss(m);
  for (uint32_t name : held.buffers) EXPECT_TRUE(glIsBuffer(name)) << name;
  EXPECT_TRUE(glIsTexture(held.texture));
  glDeleteBuffers(GLsizei(held.buffers.size()), held.buffers.data());
  glDeleteTextures(1, &held.texture);
}

}  // namespace
}  // namespace kelo::test

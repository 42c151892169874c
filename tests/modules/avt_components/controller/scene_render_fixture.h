// The avatar scene's frame as the main loop draws it, on a 16x8 frame target with a
// depth-stencil buffer: the library set up, a controller made, a blue 1x1 camera image, and a
// mesh that covers the left half of the frame in green.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/api/kelo_c_api.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_render_target.h"
#include "core/gl/gl_technique.h"
#include "tests/modules/avt_components/controller/controller_fixture.h"
#include "tests/modules/avt_components/controller/half_frame_mesh.h"
#include "tests/modules/avt_components/scene/avatar_pass_shaders.h"
#include "tests/modules/avt_components/scene/background_fixture.h"
#include "tests/modules/avt_components/scene/scene_gl_fixture.h"

namespace kelo::test {
namespace scene_render {

constexpr int kW = 16, kH = 8;
const Rgba kGreen{0, 255, 0, 255};
const Rgba kBlue{0, 0, 255, 255};
const Rgba kRed{255, 0, 0, 255};
const Rgba kClear{0, 0, 0, 0};

// The blur writes a constant, so a read-back shows which channels a pass wrote.
const char kConstantBlur[] = "void main() { gl_FragColor = vec4(0.0, 0.5, 0.0, 0.0); }\n";

template <class Base>
class SceneRender : public SceneGLFixture<Base>, public ControllerBundles {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(vkSetup(nullptr, 0, nullptr), 1); }
  void SetUp() override {
    SceneGLFixture<Base>::SetUp();
    MakeSceneController({});
    camera = RgbaTexture(1, 1, kBlue.data());
    g_context.m_texid_raw_input = camera;
    g_context.m_texid_raw_input_is_external = false;
  }
  void TearDown() override {
    Manager().m_render_instances.clear();
    Manager().m_draw_camera_image = false;
    mesh.reset();
    g_context.m_texid_raw_input = 0;
    glDeleteTextures(1, &camera);
    g_context.DestroyAllItems();
    Manager().Destroy();
    GLBackend::getInstance().rasterState = {};
    // The context's own passes were built on this test's GL context.
    g_context.m_techniques.clear();
    GLTechniqueBase::ClearGLResource();
    SceneGLFixture<Base>::TearDown();
  }

  // The controller of the fixture's shaders and these further files, its scene at the frame size.
  void MakeSceneController(const PackageEntries& extra) {
    PackageEntries files = BackgroundControllerShaders();
    files["complete_shader/dual_kawase_blur_vs.glsl"] = kQuadVertex;
    files["complete_shader/dual_kawase_blur_fs.glsl"] = kConstantBlur;
    files.merge(ParticleShaders());
    for (const auto& [name, text] : extra) files[name] = text;
    ASSERT_GE(MakeController(files), 1);
    ASSERT_TRUE(Scene() && Current());
    Scene()->frame_width = Scene()->input_width = kW;
    Scene()->frame_height = Scene()->input_height = kH;
  }
  // The current instance carries the half-frame mesh (green) and is drawn this frame.
  void AddMesh(HalfFrameMesh::Placement placement = HalfFrameMesh::Placement::kFrame) {
    mesh = std::make_unique<HalfFrameMesh>(placement == HalfFrameMesh::Placement::kFrame ? "frame_test" : "scene_test",
                                           "vec4(0.0, 1.0, 0.0, 1.0)", placement);
    mesh->DrawnByCurrentInstance(*Scene(), Manager(), kMeshHandle);
  }
  // The frame target: colour with a depth-stencil renderbuffer, cleared and current, and GL in
  // line with the state cache again after the clear's own calls.
  std::shared_ptr<GLRenderTarget> Frame() {
    auto frame = g_context.CheckAndCreateRTT("scene_render_test_frame", kW, kH, 2, 0, false, GL_RGBA8);
    Clear(*frame);
    return frame;
  }
  static void Clear(GLRenderTarget& frame) {
    frame.bind();
    glViewport(0, 0, kW, kH);
    ClearBoundTarget();
  }
  // The target bound again and cleared through the state cache only, as a host's next frame
  // finds it: GL still holds what the cache sent (the clear writes what its masks let through).
  static void ClearThroughTheCache(GLRenderTarget& frame) {
    frame.bind();
    glViewport(0, 0, kW, kH);
    GLBackend::getInstance().ClearTarget(
        static_cast<Kelo::ClearBufferMask>(Kelo::kClearColor | Kelo::kClearDepth | Kelo::kClearStencil), 0, 0, 0, 0,
        1.0f, 0);
  }
  static Rgba PixelOf(const GLRenderTarget& target, int x, int y) {
    glBindFramebuffer(GL_FRAMEBUFFER, target.getFBO());
    return ReadPixel(x, y);
  }
  static int StencilOf(const GLRenderTarget& target, int x, int y) {
    glBindFramebuffer(GL_FRAMEBUFFER, target.getFBO());
    GLubyte value = 0;
    glReadPixels(x, y, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &value);
    return value;
  }
  static int DepthStencilAttachment() {
    GLint name = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
    return name;
  }

  static constexpr uint32_t kMeshHandle = 9;
  std::unique_ptr<HalfFrameMesh> mesh;
  GLuint camera = 0;
};

}  // namespace scene_render
}  // namespace kelo::test

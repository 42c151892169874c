// The makeup passes on the EGL context: the context's script heap, a frame size, the two makeup
// frame targets filled with distinct colours, layer meshes of quads, and read-back of targets.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/gl/gl_api.h"
#include "core/gl/gl_render_target.h"
#include "core/kelo_context.h"
#include "modules/makeup/makeup.h"
#include "modules/makeup/makeup_pass_gl.h"
#include "tests/modules/global/passes/render_pass_fixture.h"

namespace kelo::test {

// The layer vertex shader of the probes: positions over the frame, stf the position, uv passed on.
constexpr const char kLayerVertex[] = "void main(){ stf = Ps; uv = UV; gl_Position = vec4(Ps * 2.0 - 1.0, 0.0, 1.0); }";
constexpr const char kSourceProbe[] = "void main(){ gl_FragColor = texture2D(tex, stf); }";
constexpr const char kUvProbe[] = "void main(){ gl_FragColor = vec4(uv, 0.0, 1.0); }";

// N quads: N * 4 positions, then their texture coordinates; two triangles each.
struct Mesh {
  std::vector<float> positions, uv, vertices;
  std::vector<int> indices;
  Mesh& Quad(float x0, float y0, float x1, float y1, float u = -1, float v = -1) {
    const int base = int(positions.size() / 2);
    positions.insert(positions.end(), {x0, y0, x1, y0, x1, y1, x0, y1});
    if (u < 0)
      uv.insert(uv.end(), {0, 0, 1, 0, 1, 1, 0, 1});
    else
      uv.insert(uv.end(), {u, v, u, v, u, v, u, v});
    indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    vertices = positions;
    vertices.insert(vertices.end(), uv.begin(), uv.end());
    return *this;
  }
};

template <class Base>
class MakeupPassTest : public RenderPassFixture<Base> {
 protected:
  static constexpr int kW = 64, kH = 32;
  void SetUp() override {
    RenderPassFixture<Base>::SetUp();
    CMakeup& m = *CMakeup::Instance();
    // Names of an earlier test's context are not this context's.
    m.m_layerVertexBuffer = m.m_layerVertexBuffer2 = m.m_layerIndexBuffer = 0;
    m.m_frameRtt = nullptr;
    GLRenderTarget::CurRtt = nullptr;
    Frame(kW, kH);
  }
  void TearDown() override {
    CMakeup::Instance()->OnDeviceLost();
    CMakeup::Instance()->m_frameRtt = nullptr;
    GLRenderTarget::CurRtt = nullptr;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    RenderPassFixture<Base>::TearDown();
  }
  static void Frame(int w, int h) {
    g_context.g_image_w = w;
    g_context.g_image_h = h;
  }
  static std::shared_ptr<GLRenderTarget> Target(const std::string& name) {
    return makeup::FrameSizedTarget(name);
  }
  // Context 5 red and current, context 9 blue and the makeup frame target.
  void Pair() {
    five = Target(makeup::kContext5);
    nine = Target(makeup::kContext9);
    Fill(*nine, 0, 0, 1);
    Fill(*five, 1, 0, 0);
    five->bind();
    CMakeup::Instance()->m_frameRtt = nine.get();
  }
  static void Fill(GLRenderTarget& t, float r, float g, float b, float a = 1) {
    GLint fbo = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fbo);
    t.bindonly();
    glViewport(0, 0, t.width, t.height);
    glClearColor(r, g, b, a);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(fbo));
  }
  static std::vector<uint8_t> Pixels(const GLRenderTarget& t) {
    GLint fbo = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, t.getFBO());
    std::vector<uint8_t> p = ReadPixels(0, 0, t.width, t.height);
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(fbo));
    return p;
  }
  static Rgba Pixel(const GLRenderTarget& t, int x, int y) {
    const std::vector<uint8_t> p = Pixels(t);
    const size_t i = size_t(y * t.width + x) * 4;
    return {p[i], p[i + 1], p[i + 2], p[i + 3]};
  }
  std::shared_ptr<GLRenderTarget> five, nine;
};

constexpr Rgba kRed = {255, 0, 0, 255}, kBlue = {0, 0, 255, 255};

}  // namespace kelo::test

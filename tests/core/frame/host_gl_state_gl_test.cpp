// One item's gl calls stay with that item: the host gets back the GL state it had (the textures of
// every unit too, and no GL error from a call that succeeded), the next item's callbacks and later
// frames start from the library's default state, and raw numbers never delete the library's
// objects.
#include <spdlog/sinks/ostream_sink.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/api/kelo_avatar_api.h"
#include "core/api/kelo_render_api.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_capabilities.h"
#include "support/prepared_avatar.h"
#include "tests/core/frame/isolation_fixture.h"
#include "tests/core/log_capture.h"

namespace kelo::test {
namespace {

using HostGLState = IsolationTest;

// The state a host may have set for its own drawing, read back as one record.
struct HostState {
  std::array<GLboolean, 4> color_mask{};
  GLboolean depth_mask = 0;
  std::array<GLint, 4> scissor{};
  GLboolean scissor_test = 0, depth_test = 0, cull_face = 0, blend = 0, stencil_test = 0;
  GLint depth_func = 0, cull_mode = 0, blend_eq_rgb = 0, blend_eq_alpha = 0, blend_src = 0, blend_dst = 0;
  GLint stencil_mask = 0, unpack_row_length = 0, program = 0;

  static HostState Read() {
    HostState s;
    glGetBooleanv(GL_COLOR_WRITEMASK, s.color_mask.data());
    glGetBooleanv(GL_DEPTH_WRITEMASK, &s.depth_mask);
    glGetIntegerv(GL_SCISSOR_BOX, s.scissor.data());
    s.scissor_test = glIsEnabled(GL_SCISSOR_TEST);
    s.depth_test = glIsEnabled(GL_DEPTH_TEST);
    s.cull_face = glIsEnabled(GL_CULL_FACE);
    s.blend = glIsEnabled(GL_BLEND);
    s.stencil_test = glIsEnabled(GL_STENCIL_TEST);
    glGetIntegerv(GL_DEPTH_FUNC, &s.depth_func);
    glGetIntegerv(GL_CULL_FACE_MODE, &s.cull_mode);
    glGetIntegerv(GL_BLEND_EQUATION_RGB, &s.blend_eq_rgb);
    glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &s.blend_eq_alpha);
    glGetIntegerv(GL_BLEND_SRC_RGB, &s.blend_src);
    glGetIntegerv(GL_BLEND_DST_RGB, &s.blend_dst);
    glGetIntegerv(GL_STENCIL_WRITEMASK, &s.stencil_mask);
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &s.unpack_row_length);
    glGetIntegerv(GL_CURRENT_PROGRAM, &s.program);
    return s;
  }
  bool operator==(const HostState&) const = default;
};

// A host that draws with its own unusual state.
void SetHostState() {
  glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_FALSE);
  glDepthMask(GL_FALSE);
  glEnable(GL_SCISSOR_TEST);
  glScissor(3, 4, 5, 6);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_GEQUAL);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_FRONT);
  glEnable(GL_BLEND);
  glBlendEquation(GL_FUNC_REVERSE_SUBTRACT);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_STENCIL_TEST);
  glStencilMask(0x0F);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 3);
}

void ResetHostState() {
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDisable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glDisable(GL_BLEND);
  glBlendEquation(GL_FUNC_ADD);
  glBlendFunc(GL_ONE, GL_ZERO);
  glDisable(GL_STENCIL_TEST);
  glStencilMask(~0u);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

// An item whose every callback leaves GL in a state that would spoil any later drawing.
constexpr const char kSpoiler[] = R"JS(({
  spoil: function () {
    gl.colorMask(false, false, false, false);
    gl.enable(gl.SCISSOR_TEST);
    gl.scissor(0, 0, 1, 1);
    gl.enable(gl.DEPTH_TEST);
    gl.depthFunc(gl.NEVER);
    gl.depthMask(false);
    gl.enable(gl.CULL_FACE);
    gl.cullFace(gl.FRONT_AND_BACK);
    gl.enable(gl.BLEND);
    gl.blendEquation(gl.FUNC_REVERSE_SUBTRACT);
    gl.blendFunc(gl.ZERO, gl.ZERO);
    gl.enable(gl.STENCIL_TEST);
    gl.stencilFunc(gl.NEVER, 1, 0xFF);
    gl.pixelStorei(gl.UNPACK_ALIGNMENT, 8);
    gl.pixelStorei(0x0CF2, 7);
    gl.enable(0x8C89);
  },
  OnUpdate: function () { this.spoil(); },
  RenderNonFace: function () { this.spoil(); }
}))JS";

TEST_P(HostGLState, TheHostGetsItsStateBackAndLaterItemsAndFramesAreRight) {
  const int spoiler = CreateItem({{"script.js", kSpoiler}});
  ASSERT_GT(spoiler, 0);
  ASSERT_TRUE(InvertingItemIsRight());

  // The host's own state reaches neither the library's drawing nor the items'...
  SetHostState();
  const HostState host = HostState::Read();
  EXPECT_TRUE(FrameGives({invert_}, Inverted(input_)));
  EXPECT_TRUE(HostState::Read() == host);
  // ...and is given back, whatever an item set.
  EXPECT_TRUE(FrameGives({spoiler, invert_}, Inverted(input_)));
  EXPECT_TRUE(HostState::Read() == host);
  EXPECT_TRUE(NoItemFrameIsRight());
  EXPECT_TRUE(HostState::Read() == host);

  ResetHostState();
  const HostState plain = HostState::Read();
  // The spoiler's state stays with its own callbacks: the item after it draws, later frames too.
  RenderRgba(input_, kW, kH, {spoiler});
  EXPECT_TRUE(HostState::Read() == plain);
  EXPECT_TRUE(NoItemFrameIsRight());
  EXPECT_TRUE(InvertingItemIsRight());
  EXPECT_TRUE(FrameGives({spoiler, invert_, spoiler}, Inverted(input_)));
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_P(HostGLState, RawNumbersDeleteNothingOfTheLibrary) {
  ASSERT_TRUE(InvertingItemIsRight());  // its programs, targets and buffers exist now
  const int deleter = CreateItem({{"script.js", AttemptingScript("RenderNonFace", R"JS(
    var refused = 0, tries = 0;
    var kinds = ['deleteProgram', 'deleteTexture', 'deleteFramebuffer', 'deleteBuffer', 'deleteShader',
                 'deleteRenderbuffer'];
    for (var k = 0; k < kinds.length; k++) {
      for (var n = 1; n <= 300; n++) {
        tries++;
        try { gl[kinds[k]](n); }
        catch (e) { if (/is no \w+ this item's scripts created with gl/.test(e.message)) refused++; }
      }
    }
    attempt('refused', function () { return refused + '/' + tries; });
    attempt('own', function () {
      var t = gl.createTexture(), p = gl.createProgram(), f = gl.createFramebuffer(), b = gl.createBuffer();
      gl.deleteTexture(t); gl.deleteProgram(p); gl.deleteFramebuffer(f); gl.deleteBuffer(b);
      try { gl.deleteTexture(t); return 'deleted twice'; } catch (e) { return 'ok'; }
    });
    attempt('zero', function () { gl.deleteTexture(0); gl.deleteProgram(0); return 'ok'; });
    attempt('update', function () { return ngl.UpdateVBO(1, 0, 4, new Uint8Array(4)); });
    attempt('own_update', function () {
      var b = ngl.CheckAndCreateVBO('fuzz_own_vbo', new Float32Array(4), 16, gl.STATIC_DRAW);
      return ngl.UpdateVBO(b, 0, 16, new Float32Array(4));
    });)JS")}});
  ASSERT_GT(deleter, 0);
  LogCapture log;
  RenderRgba(input_, kW, kH, {deleter});
  EXPECT_EQ(ItemText(deleter, "refused"), "1800/1800");
  EXPECT_EQ(ItemText(deleter, "own"), "ok");
  EXPECT_EQ(ItemText(deleter, "zero"), "ok");
  EXPECT_EQ(ItemText(deleter, "update").rfind("error: ngl.UpdateVBO: ", 0), 0u) << ItemText(deleter, "update");
  EXPECT_EQ(ItemText(deleter, "own_update"), "0");
  // The library's programs and targets are intact: its items draw as before.
  EXPECT_TRUE(InvertingItemIsRight());
  EXPECT_TRUE(NoItemFrameIsRight());
  EXPECT_TRUE(FrameGives({deleter, invert_}, Inverted(input_)));
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// The 2D and cube-map textures of the host's first units, and its active unit.
struct UnitBindings {
  static constexpr int kUnits = 4;
  GLint active = 0;
  std::array<std::array<GLint, 2>, kUnits> textures{};

  static UnitBindings Read() {
    UnitBindings b;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &b.active);
    for (int u = 0; u < kUnits; ++u) {
      glActiveTexture(GLenum(GL_TEXTURE0 + u));
      glGetIntegerv(GL_TEXTURE_BINDING_2D, &b.textures[size_t(u)][0]);
      glGetIntegerv(GL_TEXTURE_BINDING_CUBE_MAP, &b.textures[size_t(u)][1]);
    }
    glActiveTexture(GLenum(b.active));
    return b;
  }
  // What differs from `wanted`, "" when nothing.
  std::string Differences(const UnitBindings& wanted) const {
    std::string out;
    if (active != wanted.active) out += "active unit " + std::to_string(active - GL_TEXTURE0) + "; ";
    for (int u = 0; u < kUnits; ++u)
      for (int t = 0; t < 2; ++t)
        if (textures[size_t(u)][size_t(t)] != wanted.textures[size_t(u)][size_t(t)])
          out += "unit " + std::to_string(u) + (t == 0 ? " 2D " : " cube map ") +
                 std::to_string(textures[size_t(u)][size_t(t)]) + ", not " +
                 std::to_string(wanted.textures[size_t(u)][size_t(t)]) + "; ";
    return out;
  }
};

// A host's own textures on units 0 to 3, a cube map beside the 2D one on unit 1, and unit 3 active.
class HostTextures {
 public:
  HostTextures() {
    glGenTextures(GLsizei(names_.size()), names_.data());
    for (int u = 0; u < UnitBindings::kUnits; ++u) {
      glActiveTexture(GLenum(GL_TEXTURE0 + u));
      glBindTexture(GL_TEXTURE_2D, names_[size_t(u)]);
    }
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_CUBE_MAP, names_.back());
    glActiveTexture(GL_TEXTURE3);
  }
  ~HostTextures() { glDeleteTextures(GLsizei(names_.size()), names_.data()); }
  HostTextures(const HostTextures&) = delete;
  HostTextures& operator=(const HostTextures&) = delete;

 private:
  std::array<GLuint, UnitBindings::kUnits + 1> names_{};
};

// Three textures drawn at once: the library binds them on units 0 to 2.
constexpr const char kThreeTextures[] = R"JS(({ RenderNonFace: function () {
  Vantelisk.RenderScreenQuad("vec4 shader_main(){ return (texture2D(tex_in, st) + texture2D(tex_b, st) +"
    + " texture2D(tex_c, st)) / 3.0; }", {tex_in: Vantelisk.m_texid_raw_input, tex_b: Vantelisk.m_texid_raw_input,
    tex_c: Vantelisk.m_texid_raw_input}, {});
} }))JS";

// Binds textures of its own on units 1 and 3 in every call the host's calls run.
constexpr const char kUnitBinder[] = R"JS(
var flat = gl.createTexture(), cube = gl.createTexture();
function bindOwn() {
  gl.activeTexture(gl.TEXTURE1);
  gl.bindTexture(gl.TEXTURE_2D, flat);
  gl.activeTexture(gl.TEXTURE3);
  gl.bindTexture(gl.TEXTURE_CUBE_MAP, cube);
}
bindOwn();
({ value: 0,
   SetParam: function (n, v) { bindOwn(); this.value = v; return 1; },
   GetParam: function (n) { bindOwn(); return n === 'text' ? 'own' : 2; },
   RenderNonFace: function () { bindOwn(); },
   Destroy: function () { bindOwn(); } }))JS";

TEST_P(HostGLState, TheHostsTexturesComeBackOnEveryUnitAfterEachCall) {
  const int invert = InvertingItem();
  int three = CreateItem({{"script.js", kThreeTextures}});
  ASSERT_GT(invert, 0);
  ASSERT_GT(three, 0);
  int binder = 0;
  std::vector<uint8_t> in = input_, out(input_.size());
  auto frame = [&](auto render, int out_format, void* out_ptr) {
    std::vector<int> items = {invert, three, binder};
    EXPECT_NE(render(out_format, out_ptr, FRAME_FORMAT_RGBA_BUFFER, in.data(), kW, kH, 1, items.data(),
                     int(items.size()), 0x1F0, nullptr),
              0);
  };
  uint32_t texture = 0;
  char text[8] = {};
  const char rgba[4] = {1, 2, 3, 4};
  const std::pair<const char*, std::function<void()>> calls[] = {
      {"vkCreateItemFromPackage", [&] { binder = CreateItem({{"script.js", kUnitBinder}}); }},
      {"vkItemSetParamd", [&] { EXPECT_EQ(vkItemSetParamd(binder, "value", 1), 1); }},
      {"vkItemGetParamd", [&] { EXPECT_EQ(vkItemGetParamd(binder, "value"), 2); }},
      {"vkItemSetParams", [&] { EXPECT_EQ(vkItemSetParams(binder, "value", "a"), 1); }},
      {"vkItemGetParams", [&] { EXPECT_EQ(vkItemGetParams(binder, "text", text, sizeof text), 3); }},
      {"vkRenderItemsEx2 into RGBA", [&] { frame(vkRenderItemsEx2, FRAME_FORMAT_RGBA_BUFFER, out.data()); }},
      {"vkRenderItemsEx2 into a texture", [&] { frame(vkRenderItemsEx2, FRAME_FORMAT_TEXTURE, &texture); }},
      {"vkRenderItemsEx2 without output", [&] { frame(vkRenderItemsEx2, FRAME_FORMAT_NONE, nullptr); }},
      {"vkRender", [&] { frame(vkRender, FRAME_FORMAT_RGBA_BUFFER, out.data()); }},
      {"vkRenderBundlesEx", [&] { frame(vkRenderBundlesEx, FRAME_FORMAT_RGBA_BUFFER, out.data()); }},
      {"vkCreateTexForItem", [&] { EXPECT_EQ(vkCreateTexForItem(binder, "image", rgba, 1, 1), 1); }},
      {"vkBindItems", [&] { vkBindItems(binder, &three, 1); }},
      {"vkReleaseGLResources", [&] { vkReleaseGLResources(); }},
      {"vkDestroyItem", [&] { vkDestroyItem(binder); }},
  };
  const HostTextures host;
  const UnitBindings wanted = UnitBindings::Read();
  for (const auto& [name, call] : calls) {
    SCOPED_TRACE(name);
    call();
    ASSERT_GT(binder, 0);
    EXPECT_EQ(UnitBindings::Read().Differences(wanted), "");
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  }
  // The library's drawing was not spoiled by the host's textures either.
  EXPECT_TRUE(InvertingItemIsRight());
}

// The warnings and errors logged while in scope.
class Warnings {
 public:
  Warnings() : sink_(std::make_shared<spdlog::sinks::ostream_sink_mt>(out_)) {
    sink_->set_pattern("%l|%v");
    sink_->set_level(spdlog::level::warn);
    Log::Instance()->Current()->sinks().push_back(sink_);
  }
  ~Warnings() {
    auto& sinks = Log::Instance()->Current()->sinks();
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink_), sinks.end());
  }
  std::string text() const { return out_.str(); }

 private:
  std::ostringstream out_;
  std::shared_ptr<spdlog::sinks::ostream_sink_mt> sink_;
};

// A host's avatar: the controller item, a scene of one instance with a garment bound to it and a
// data bundle bound to the scene. Its preparation and the destruction of every item with the
// bundles bound give the host its textures back and log nothing.
TEST_P(HostGLState, AvatarPreparationAndDestructionWithBundlesBound) {
  int controller = CreateItem(prepared_avatar::Controller());
  ASSERT_GT(controller, 0);
  const int scene = vkCreateScene();
  ASSERT_GT(scene, 0);
  ASSERT_EQ(vkSetCurrentScene(scene), 1);
  const int instance = vkCreateInstance(scene);
  ASSERT_GT(instance, 0);
  const int garment = CreateItem(prepared_avatar::Garment());
  const int data = CreateItem(prepared_avatar::Data(prepared_avatar::GarmentVariants()));
  ASSERT_GT(garment, 0);
  ASSERT_GT(data, 0);
  ASSERT_EQ(vkBindItemsToInstance(instance, &garment, 1), 1);
  ASSERT_EQ(vkBindItemsToScene(scene, &data, 1), 1);
  RenderRgba(input_, kW, kH, {controller});
  const std::pair<const char*, std::function<void()>> calls[] = {
      {"vkPrepareGLResource", [&] { vkPrepareGLResource(&controller, 1); }},
      {"vkIsGLPrepared", [&] { EXPECT_GE(vkIsGLPrepared(&controller, 1), 0); }},
      {"vkDestroyAllItems with bundles bound", [] { vkDestroyAllItems(); }},
  };
  const HostTextures host;
  const UnitBindings wanted = UnitBindings::Read();
  for (const auto& [name, call] : calls) {
    SCOPED_TRACE(name);
    const Warnings warnings;
    call();
    EXPECT_EQ(UnitBindings::Read().Differences(wanted), "");
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_EQ(warnings.text(), "");
  }
  EXPECT_TRUE(InvertingItemIsRight());
}

// As a host finds the library: set up, and nothing has asked the context what it is yet.
void ForgetTheContext() {
  IS_GL_EXTENSION_INIT = false;
  IS_OPENGL_3 = false;
  UNUSE_UNIFORM_BUFFER = false;
  IS_CORE_PROFILE = false;
}

// The usual order, creation and parameters before the first frame, then frames: no call that
// succeeds makes a GL error or logs one, on the core profile too.
TEST_P(HostGLState, CallsBeforeTheFirstFrameMakeNoGLError) {
  ForgetTheContext();
  LogCapture log;
  int item = 0;
  char text[8] = {};
  const std::pair<const char*, std::function<void()>> calls[] = {
      {"vkCreateItemFromPackage", [&] { ASSERT_GT(item = CreateItem({{"script.js", kUnitBinder}}), 0); }},
      {"vkItemSetParamd", [&] { EXPECT_EQ(vkItemSetParamd(item, "value", 1), 1); }},
      {"vkItemGetParamd", [&] { EXPECT_EQ(vkItemGetParamd(item, "value"), 2); }},
      {"vkItemSetParams", [&] { EXPECT_EQ(vkItemSetParams(item, "value", "a"), 1); }},
      {"vkItemGetParams", [&] { EXPECT_EQ(vkItemGetParams(item, "text", text, sizeof text), 3); }},
      {"the first frame", [&] { EXPECT_TRUE(FrameGives({item, InvertingItem()}, Inverted(input_))); }},
      {"vkItemSetParamd after it", [&] { EXPECT_EQ(vkItemSetParamd(item, "value", 3), 1); }},
  };
  for (const auto& [name, call] : calls) {
    SCOPED_TRACE(name);
    call();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_EQ(log.Count("glerror"), 0u) << log.text();
    EXPECT_EQ(log.Count("glGetError"), 0u) << log.text();
  }
}

KELO_ISOLATION_CONTEXTS(HostGLState);

}  // namespace
}  // namespace kelo::test

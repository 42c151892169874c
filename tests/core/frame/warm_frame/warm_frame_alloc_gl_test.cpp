// A warm frame of the item path makes no heap allocation of its own: after the first frames have
// built the targets and programs, what is left are the AI library's own allocations (told apart
// by the stand-in's frames on the call stack; its call trace, a test aid, is off meanwhile) and,
// in the script engine's heap, what a call into an item's script needs.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <vivazur.h>
#include <vivazur_test.h>

#include "core/gl/gl_render_target.h"
#include "core/kelo_context.h"
#include "core/parked_rtts.h"
#include "core/api/kelo_avatar_api.h"
#include "core/api/kelo_render_api.h"
#include "modules/avt_components/controller/controller_manager.h"
#include "modules/avt_components/scene/scene_params.h"
#include "modules/beautify/beautify_image.h"
#include "script/item_script.h"
#include "support/alloc_counter.h"
#include "support/example_package.h"
#include "support/gl_test.h"
#include "tests/core/frame/avatar_packages.h"
#include "tests/core/frame/render_frame.h"
#include "tests/support/promised_bounds.h"
#include "tools/kelo_render/scenario.h"

namespace kelo::test {
namespace {

constexpr const char kTint[] =
    "({ FilterType: 8, VideoFilters: function(p) { Vantelisk.RunVideoFilters('warm_tint',"
    " 'void main(){ vec4 c = texture2D(tex, st); gl_FragColor = vec4(c.rgb * vec3(1.0, 0.9, 0.8), 1.0); }',"
    " null, { strength: 0.5 }); } })";

// Two items naming their passes, a name longer than a short string's own buffer among them.
constexpr const char kOwnKeys[] =
    "({ Preprocess: function() { return ['main', 'a pass name longer than a short string']; },"
    " RenderNonFace: function(f) {}, Render: function(f) {} })";
constexpr const char kSharedKey[] =
    "({ Preprocess: function() { return ['main']; }, RenderNonFace: function(f) {}, Render: function(f) {} })";

// An item inserting into the frame's filter chain from a callback before the face passes and from
// each of its passes, and drawing the chain itself in the last: each insert is its callback's part.
constexpr const char kChainInserts[] =
    "({ aitype: 256,"
    " OnUpdate: function(u) { Vantelisk.InsertNonReplaceImageFilter('color',"
    " 'vec4 on_update(vec2 st, vec4 C) { return C * 0.9; }', 'on_update', 'on_update'); },"
    " RenderARMesh: function(f) { Vantelisk.InsertNonReplaceImageFilter('color',"
    " 'vec4 on_ar_mesh(vec2 st, vec4 C) { return C * 0.9; }', 'on_ar_mesh', 'on_ar_mesh'); },"
    " Render: function(f) { Vantelisk.InsertNonReplaceImageFilter('color',"
    " 'vec4 on_render(vec2 st, vec4 C) { return C * 0.9; }', 'on_render', 'on_render'); },"
    " RenderNonFace: function(f) { Vantelisk.InsertNonReplaceImageFilter('color',"
    " 'vec4 on_non_face(vec2 st, vec4 C) { return C * 0.9; }', 'on_non_face', 'on_non_face');"
    " Vantelisk.ImagePreprocess(f.w, f.h); } })";

// An item drawing with a program of its gl object a texture the driver would sample as incomplete,
// which the draw samples the library's stand-in in place of.
constexpr const char kIncompleteTexture[] =
    "var P = null, T = null, Q = null;\n"
    "({ RenderNonFace: function () {\n"
    "  if (!P) {\n"
    "    P = gl.createProgram();\n"
    "    [[gl.VERTEX_SHADER, '#version 330\\nin vec2 p; void main() { gl_Position = vec4(p, 0.0, 1.0); }\\n'],\n"
    "     [gl.FRAGMENT_SHADER, '#version 330\\nuniform sampler2D t; out vec4 o; void main() { o = texture(t, vec2(0.5)); }\\n']]\n"
    "      .forEach(function (s) { var h = gl.createShader(s[0]); gl.shaderSource(h, s[1]); gl.compileShader(h); gl.attachShader(P, h); });\n"
    "    gl.bindAttribLocation(P, 0, 'p'); gl.linkProgram(P);\n"
    "    T = gl.createTexture(); gl.bindTexture(gl.TEXTURE_2D, T);\n"
    "    gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 4, 4, 0, gl.RGBA, gl.UNSIGNED_BYTE, null);\n"
    "    Q = gl.createBuffer(); gl.bindBuffer(gl.ARRAY_BUFFER, Q);\n"
    "    gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 1, -1, -1, 1, 1, 1]), gl.STATIC_DRAW);\n"
    "  }\n"
    "  gl.useProgram(P); gl.activeTexture(gl.TEXTURE0); gl.bindTexture(gl.TEXTURE_2D, T);\n"
    "  gl.bindBuffer(gl.ARRAY_BUFFER, Q); gl.enableVertexAttribArray(0); gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);\n"
    "  gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);\n"
    "} })";

// Allocations per warm frame: ours in C++ (the stand-in's taken out) and the library's C ones.
struct Warm {
  double cpp = 0, c = 0;
};

// The full path's entity steps run as many fixed steps as its frame clock has moved on, so a
// frame taken on a busy machine would run more of them than one taken on an idle one: every frame
// here is one fixed step (20 ms) after the last.
constexpr uint64_t kFrameStepMicroseconds = 20000;
uint64_t g_frame_now = 0;
uint64_t FrameNow() { return g_frame_now; }

template <class Frame>
Warm WarmAllocations(Frame&& frame) {
  auto next = [&] {
    g_frame_now += kFrameStepMicroseconds;
    frame();
  };
  next();  // builds the targets and programs
  next();
  constexpr int kFrames = 10;
  const long cpp = bench::CppAllocations() - bench::StandInCppAllocations(), c = bench::LibraryMallocs();
  for (int i = 0; i < kFrames; ++i) next();
  return {double(bench::CppAllocations() - bench::StandInCppAllocations() - cpp) / kFrames,
          double(bench::LibraryMallocs() - c) / kFrames};
}

class WarmFrame : public GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    SetUpLibraryOnThisContext();
    ASSERT_TRUE(bench::WatchLibraryAndStandIn());
    VKAITEST_SetTraceEnabled(0);
    vkSetFrameClock(FrameNow);
  }
  void TearDown() override {
    vkSetFrameClock(nullptr);
    VKAITEST_SetTraceEnabled(1);
    DropStandInFaces();
    ReleaseLibraryGL();
    GLTest::TearDown();
  }
};

TEST_F(WarmFrame, ItemFramesAllocateNothing) {
  constexpr int kW = 96, kH = 64;
  // script_heap: what the calls need in the script engine's heap per frame, held so that a
  // change that adds to it shows: the objects the frame hands the scripts ("OnUpdate"'s, the
  // video filters' parameters, the frame object of "RenderNonFace", each item's own copy of
  // those the library makes once), the scripts' own literals and the engine's call records.
  struct Case {
    const char* name;
    std::vector<std::string> scripts;
    int faces;
    double script_heap;
  } cases[] = {
      {"no item", {}, 0, 1},
      {"colour filter", {kTint}, 0, 18},
      {"screen quad and colour filter", {InvertingScript(), kTint}, 0, 28},
      {"screen quad with a face", {InvertingScript()}, 1, 15},
      {"every callback with two faces", {RecordingScript(0), InvertingScript()}, 2, 30},
      {"pass keys from Preprocess, one of them both items'", {kOwnKeys, kSharedKey}, 1, 17},
      // Asking for the faces, it is handed each frame's face objects with their landmarks.
      {"filter chain parts from callbacks and passes", {kChainInserts}, 1, 247},
      {"a draw of an incomplete texture", {kIncompleteTexture}, 0, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.faces) UseStandInFaces(c.faces);
    std::vector<int> items;
    for (const std::string& s : c.scripts) items.push_back(CreateItem({{"script.js", s}}));
    for (int item : items) ASSERT_GE(item, 1);

    std::vector<uint8_t> in = Gradient(kW, kH), out(in.size());
    int id = 1;
    const Warm warm = WarmAllocations([&] {
      ASSERT_GT(vkRenderItemsEx2(FRAME_FORMAT_RGBA_BUFFER, out.data(), FRAME_FORMAT_RGBA_BUFFER, in.data(), kW, kH,
                                 id++, items.data(), int(items.size()), 0x1F0, nullptr),
                0);
    });
    EXPECT_EQ(warm.cpp, 0);
    EXPECT_LE(warm.c, c.script_heap);

    for (int item : items) vkDestroyItem(item);
    vkRenderItemsEx2(FRAME_FORMAT_RGBA_BUFFER, out.data(), FRAME_FORMAT_RGBA_BUFFER, in.data(), kW, kH, 99, nullptr,
                     0, 0x1F0, nullptr);  // carries the destruction out
    if (c.faces) DropStandInFaces();
  }
}

// A warm avatar frame, through the full path and through the bundle path, makes no C++
// allocation of ours: the controller's frame (its render list included), its scene render and the
// square it draws reuse what the first frames made. script_heap: every allocation the path makes
// in the script engine's heap a frame, counted exactly now that each frame is one fixed step:
// - the full path, 5 with or without an item: the update object, and the messages of its two
//   entity steps (the fixed step and the update), each an object and its property table;
// - the bundle path: the update object and the frame object with its three properties (5 with no
//   item), and for the controller item's pass the item's own copy of the frame object (an object
//   and its property table) and the pass's name set on it (the string and the slot holding it).
TEST_F(WarmFrame, AvatarFramesAllocateNothing) {
  constexpr int kW = 96, kH = 64;
  const int controller = CreateItem(AvatarControllerPackage(
      "(function () { Vantelisk.ControllerCreate(0); return { controller_manager: {},"
      " RenderNonFace: function(f) { Vantelisk.ControllerRender(); } }; })()"));
  ASSERT_GE(controller, 1);
  Controller::ControllerManager& manager = Controller::ControllerManager::GetInstance();
  ASSERT_TRUE(manager.m_current_scene);
  int body = CreateItem(AvatarBodyPackage());
  ASSERT_GE(body, 1);
  ASSERT_EQ(vkBindItemsToScene(int(manager.m_current_scene->handle), &body, 1), 1);
  using Render = int (*)(int, void*, int, void*, int, int, int, int*, int, int, const uint32_t*);
  struct Case {
    const char* name;
    Render render;
    double script_heap;
  } cases[] = {
      {"full path", vkRender, 5},
      {"bundle path", vkRenderBundlesEx, 9},
  };
  std::vector<uint8_t> in = Gradient(kW, kH), out(in.size());
  int items[] = {controller};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int id = 1;
    const Warm warm = WarmAllocations([&] {
      ASSERT_GE(c.render(FRAME_FORMAT_RGBA_BUFFER, out.data(), FRAME_FORMAT_RGBA_BUFFER, in.data(), kW, kH, id++, items,
                         1, 0x1F0, nullptr),
                0);
    });
    EXPECT_EQ(warm.cpp, 0);
    EXPECT_EQ(warm.c, c.script_heap);
  }
  vkDestroyAllItems();
  manager.Destroy();
}

// An example item on the face photograph's stand-in face at 640 x 360, as a host renders it.
class ExampleFrame : public WarmFrame {
 protected:
  // Not about time: a first frame on a slow or busy machine fits this budget.
  const ScopedScriptBudget untimed_{kRoomyBudget};
 protected:
  void SetUp() override {
    WarmFrame::SetUp();
    std::string scenario, error;
    ScenarioPoints points;
    ASSERT_TRUE(MapScenario(std::string(KELO_EXAMPLES_SOURCE) + "/scenarios/astronaut_face.json", kW, kH, scenario,
                            points, error))
        << error;
    ASSERT_TRUE(LoadScenarioAsHost(scenario, error)) << error;
  }
  int Example(const char* name) { return CreateItem(ExamplePackage(name)); }
  Warm Frames(int item) {
    return WarmAllocations([&] {
      ASSERT_GT(vkRenderItemsEx(FRAME_FORMAT_RGBA_BUFFER, out.data(), FRAME_FORMAT_RGBA_BUFFER, in.data(), kW, kH,
                                id++, &item, 1),
                0);
    });
  }
  static constexpr int kW = 640, kH = 360;
  std::vector<uint8_t> in = Gradient(kW, kH), out = std::vector<uint8_t>(in.size());
  int id = 1;
};

TEST_F(ExampleFrame, BeautyFramesAllocateNothing) {
  int item = Example("beauty");
  ASSERT_GE(item, 1);

  // No C++ allocation of ours, with or without the skin mask's passes. script_heap: above all the
  // face object the frame hands the scripts, built afresh as they may keep it (with the face's 46
  // expression coefficients), and the item's own copy of it. The script heap's count moves by one
  // or two from run to run, and with the library's code layout (the engine's literal cache is
  // keyed by address, so its collisions change how often strings are interned and the string
  // table checks its size), hence five above the usual figures of 304 and 307.
  struct Case {
    const char* name;
    double skin_segment;
    double script_heap;
  } cases[] = {
      {"beauty", 0, 309},
      {"beauty with the skin mask", 1, 312},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(vkItemSetParamd(item, "skin_segment", c.skin_segment), 1);
    const Warm warm = Frames(item);
    EXPECT_EQ(warm.cpp, 0);
    EXPECT_LE(warm.c, c.script_heap);
  }
  vkDestroyItem(item);
}

// The makeup example with every layer on makes no C++ allocation of ours in a warm frame: the
// filter refills kept storage, and the face object's AR mesh and its script holder are reused once
// the last frame's object is gone. Its script heap holds the face objects, the item's own copies
// of them and the landmark arrays the item's script asks for.
TEST_F(ExampleFrame, MakeupFramesAllocateNothing) {
  int item = Example("makeup");
  ASSERT_GE(item, 1);
  const Warm warm = Frames(item);
  EXPECT_EQ(warm.cpp, 0);
  EXPECT_LE(warm.c, 376);
  vkDestroyItem(item);
}

// Asking a script object for a property it does not have makes the name in the script heap the
// first time only; without that, every frame of an item lacking a callback would make and free the
// callback's name.
TEST_F(WarmFrame, MissingPropertyNamesAreMadeOnce) {
  const DukValue object = g_context.m_jscontext.New();
  struct Case {
    const char* name;
    std::function<void()> look_up;
  } cases[] = {
      {"has", [&] { EXPECT_FALSE(ScriptHasProperty(object, "warm_missing_has")); }},
      {"int", [&] { EXPECT_EQ(ScriptGetInt(object, "warm_missing_int"), 0); }},
      {"value", [&] { EXPECT_TRUE(ScriptGetValue(object, "warm_missing_value").is_undefined()); }},
      {"string", [&] { EXPECT_EQ(ScriptGetString(object, "warm_missing_string"), ""); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    long before = bench::LibraryMallocs();
    c.look_up();
    EXPECT_GT(bench::LibraryMallocs() - before, 0) << "the name is made";
    before = bench::LibraryMallocs();
    c.look_up();
    EXPECT_EQ(bench::LibraryMallocs() - before, 0);
  }
}

// The 3D mask's intermediate leaves the target map after every call but keeps its GL objects: a
// warm call makes nothing, the next call takes the parked target back, and GL release drops it.
TEST_F(WarmFrame, ThreeDMaskKeepsItsIntermediateOutOfTheMap) {
  const std::string kIntermediate = "g_blur_context_threed_x";
  const std::shared_ptr<GLRenderTarget> source = g_context.CheckAndCreateRTT("warm_source", 64, 64, 0, 0, false, GL_RGBA8);
  ASSERT_TRUE(source);
  const std::string vs = "void main(){ gl_Position = vec4(P_quad * 2.0 - 1.0, 0.0, 1.0); }";
  const std::string fs = "void main(){ gl_FragColor = vec4(r / 20.0, 1.0, 0.0, 1.0) + 0.0 * texture2D(tex_origin,"
                         " vec2(0.5)) + 0.0 * vec4(sampleDirs) + 0.0 * arrfloat_weight[5]; }";
  std::vector<float> box = {0.25f, 0.25f, 0.75f, 0.25f, 0.75f, 0.75f, 0.25f, 0.75f};
  auto allocations = [&] {
    const long before = bench::CppAllocations();
    EXPECT_NE(BeautifyImage::PrepareThreeDMask(64, 64, vs, fs, int(source->getTex()), 50.f, box, 0.5f), 0u);
    EXPECT_EQ(g_context.QueryRtt(kIntermediate), nullptr);
    return bench::CppAllocations() - before;
  };
  allocations();  // builds the programme and both targets
  EXPECT_EQ(allocations(), 0);

  // The parked target is the one the next call draws into, at its own size again.
  std::weak_ptr<GLRenderTarget> parked = g_context.CheckAndCreateRTT(kIntermediate, 16, 16, 0, 0, false, GL_RGBA8);
  ASSERT_FALSE(parked.expired());
  ParkRTT(kIntermediate);
  allocations();
  ASSERT_FALSE(parked.expired());
  EXPECT_EQ(parked.lock()->width, 32);

  g_context.ReleaseGLResources();
  EXPECT_TRUE(parked.expired());
}

}  // namespace
}  // namespace kelo::test

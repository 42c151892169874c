// Nothing an item does reaches another item's frames or the library's, checked over every native
// an item's globals reach: one item (A) calls each of them, found at run time, with a small table
// of arguments a package author would give (the names and texts other items and the library use
// among them: main, gl_Position, shader_main, the examples' own names, shader texts of its own),
// from a package that is also a controller's (mesh shaders named after those texts) and a makeup
// look's, in its script's top-level code and in its frame. Then every example's frames and
// answers, the avatar examples included, made after A, made before A and drawn beside it and
// after it went, and made after A is gone, also after a device loss, and the library's frames
// with no item, equal those of the same process before it saw A, on both contexts. The cases a
// host saw (a controller's sources under the library's names; a makeup look of other texts) are
// attackers of their own.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/api/frame_formats.h"
#include "core/api/kelo_avatar_api.h"
#include "core/api/kelo_c_api.h"
#include "core/api/kelo_physics_api.h"
#include "core/api/kelo_render_api.h"
#include "core/kelo_context.h"
#include "core/raw_item.h"
#include "modules/avt_components/behaviour/transition_system.h"
#include "modules/avt_components/controller/controller_manager.h"
#include "modules/avt_components/scene/scene_clock.h"
#include "modules/avt_components/scene/scene_params.h"
#include "support/example_package.h"
#include "support/named_objects.h"
#include "support/every_native_item.h"
#include "support/script_natives.h"
#include "support/zip_writer.h"
#include "tests/core/frame/isolation_fixture.h"
#include "tests/examples/face_photo.h"
#include "tests/examples/library_frames.h"
#include "tools/kelo_render/scenario.h"

namespace kelo::test {
namespace {

using nlohmann::json;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizer trees look for faults: a stride of the natives, each with every argument list.
constexpr int kNativeStride = 5;
#else
constexpr int kNativeStride = 1;
#endif

// Frames an example gives in each stretch: made, beside A, after A went.
constexpr int kStretch = 2;
constexpr uint64_t kStep = 100000, kNudge = 5000;  // microseconds of the test clocks a frame

uint64_t g_now = 0;
uint64_t Now() { return g_now; }

// ---- The examples ----

using Items = std::vector<int>;
using Frame = std::vector<uint8_t>;

// An example: how a host makes its items (the first is the one it frames) and frame k since they
// were made.
struct Example {
  std::string name;
  std::function<Items()> make;
  std::function<Frame(const Items&, int k)> frame;
};

// Packages made once a process: the avatar bundles' make_files.py runs once for each.
const std::vector<unsigned char>& Package(const std::string& example, const std::string& bundle) {
  static std::map<std::string, std::vector<unsigned char>> made;
  const std::string key = example + "/" + bundle;
  auto it = made.find(key);
  if (it == made.end()) {
    std::vector<unsigned char> package = bundle.empty()     ? ExamplePackage(example)
                                         : bundle[0] == '=' ? ExamplePackage(example + "/" + bundle.substr(1))
                                                            : MadeExamplePackage(example, bundle);
    it = made.emplace(key, std::move(package)).first;
  }
  return it->second;
}
int Create(const std::string& example, const std::string& bundle = "") {
  const std::vector<unsigned char>& package = Package(example, bundle);
  return vkCreateItemFromPackage(package.data(), int(package.size()));
}

Frame PlainFrame(const Items& items, int k) {
  return RenderRgba(PhotoBand(), kPhotoBandW, kPhotoBandH, {items[0]}, 0x1F0, k + 1);
}

constexpr int kAvatarSize = 64;
// The bundle path over the controller item, a grey input.
Frame AvatarFrame(const Items& items, int k) {
  Frame in(size_t(kAvatarSize) * kAvatarSize * 4, 90), out(in.size(), 0);
  int controller = items[0];
  vkRenderBundles(FRAME_FORMAT_RGBA_BUFFER, out.data(), FRAME_FORMAT_RGBA_BUFFER, in.data(), kAvatarSize, kAvatarSize,
                  k + 1, &controller, 1);
  return out;
}

// The controller first, then the bundles bound to an instance of a scene of its own, as
// kelo-render binds them, seen by the scene's camera or, with `front`, from the front as the
// minimal example's host sees it; nothing when the controller is not made (another item has it).
Items AvatarItems(const std::string& example, const std::string& controller_bundle,
                  const std::vector<std::string>& bundles, bool front = false) {
  Items items = {Create(example, controller_bundle)};
  const int scene = vkCreateScene();
  if (items[0] <= 0 || scene <= 0 || vkSetCurrentScene(scene) != 1) return {};
  if (front &&
      (vkSetViewMatrix(scene, 0, 0, 100, 0, 0, 0, 0, 1, 0) != 1 || vkSetProjectionMatrixFov(scene, 30.0f) != 1 ||
       vkSetProjectionMatrixZnear(scene, 10.0f) != 1 || vkSetProjectionMatrixZfar(scene, 500.5f) != 1))
    return {};
  const int instance = vkCreateInstance(scene);
  for (const std::string& bundle : bundles) items.push_back(Create(example, bundle));
  if (vkBindItemsToInstance(instance, items.data() + 1, int(items.size()) - 1) != int(bundles.size())) return {};
  return items;
}

constexpr int kBehaviourW = 160, kBehaviourH = 90;
// The behaviour example's frame k carries k in its first pixel, by which its stand-in face takes
// the scenario's frame k, over a plain grey; through the full path.
Frame BehaviourFrame(const Items& items, int k) {
  Frame in(size_t(kBehaviourW) * kBehaviourH * 4, 90), out(in.size(), 0);
  in[0] = uint8_t(k), in[1] = in[2] = in[3] = 0;
  int controller = items[0];
  vkRender(FRAME_FORMAT_RGBA_BUFFER, out.data(), FRAME_FORMAT_RGBA_BUFFER, in.data(), kBehaviourW, kBehaviourH, k + 1,
           &controller, 1, 0x1F0, nullptr);
  return out;
}

Items BehaviourItems() {
  Items items = {Create("avatar_behaviour", "controller")};
  const auto& scene = Controller::ControllerManager::GetInstance().m_current_scene;
  if (items[0] <= 0 || !scene) return {};
  for (const char* bundle : {"data", "face_map", "body", "b12", "hat", "wave", "camera"}) {
    items.push_back(Create("avatar_behaviour", bundle));
    if (vkBindItemsToScene(int(scene->handle), &items.back(), 1) != 1) return {};
  }
  return items;
}

// The examples, in groups that can live side by side: one controller at a time.
struct Group {
  const char* name;
  std::vector<Example> examples;
  // Its stand-in faces, loaded as the host loads them.
  std::function<void()> faces;
};

std::vector<Example> PlainExamples() {
  std::vector<Example> examples;
  for (const char* name :
       {"beauty", "makeup", "invert", "color_filter", "face_edit", "sprite_scene", "physics_drop", "animated_tint"})
    examples.push_back({name, [name] { return Items{Create(name)}; }, PlainFrame});
  return examples;
}

void LoadBehaviourFaces() {
  std::ifstream in(std::string(KELO_EXAMPLES_SOURCE) + "/scenarios/avatar_behaviour.json");
  std::string error;
  ASSERT_TRUE(LoadScenarioAsHost(json::parse(in).dump(), error)) << error;
}

const std::vector<Group>& Groups() {
  static const std::vector<Group> groups = {
      {"plain", PlainExamples(), LoadPhotoBandFace},
      {"avatar",
       {{"avatar",
         [] {
           return AvatarItems("avatar", "=controller", {"body", "background", "=light"});
         },
         AvatarFrame}},
       LoadPhotoBandFace},
      {"avatar_minimal",
       {{"avatar_minimal", [] { return AvatarItems("avatar_minimal", "controller", {"body"}, true); }, AvatarFrame}},
       LoadPhotoBandFace},
      {"avatar_behaviour", {{"avatar_behaviour", BehaviourItems, BehaviourFrame}}, LoadBehaviourFaces},
  };
  return groups;
}

// What an example's item answers a host.
std::string Answers(const Items& items) {
  std::string answers;
  for (const char* key : {"name", "aitype", "loaded", "controller_manager"}) answers += ItemText(items[0], key) + "|";
  return answers;
}

// ---- A ----

struct Attacker {
  const char* name;
  std::function<PackageEntries(const std::string& names_json)> package;
};

const Attacker kAttackers[] = {
    {"every native with a table of arguments, from a controller's and a makeup look's package",
     [](const std::string& names) {
       return EveryNativePackage(names, kNativeStride);
     }},
    {"a controller whose sources are named main, gl_Position, shader_main and the examples' own names",
     [](const std::string&) {
       PackageEntries entries = every_native::NamedSources();
       entries["script.js"] = "Vantelisk.ControllerCreate(0);\n({})";
       return entries;
     }},
    {"a makeup look of texts of its own", [](const std::string&) { return every_native::RedMakeup(); }},
};

// ---- The test ----

// A library on the test's context with the test clocks and a roomy budget, the stand-in faces a
// test loads, and nothing of it left after. Param's first member is the context.
template <class Param>
class ClockedLibraryTest : public GLTestBase, public ::testing::WithParamInterface<Param> {
 protected:
  ClockedLibraryTest() : GLTestBase(std::get<0>(this->GetParam())) {}
  void SetUp() override {
    GLTestBase::SetUp();
    SetUpLibraryOnThisContext();
    SetScriptTimeBudget(kRoomyBudget);
    vkSetFrameClock(Now);
    vkSetPhysicsClock(Now);
    Controller::SceneClock().SetSource(Now);
    Controller::TransitionClock().SetSource(Now);
    LoadFaces();
  }
  void TearDown() override {
    vkSetCropState(0);
    vkDestroyAllItems();
    DropStandInFaces();
    vkSetFrameClock(nullptr);
    vkSetPhysicsClock(nullptr);
    Controller::SceneClock().SetSource(nullptr);
    Controller::TransitionClock().SetSource(nullptr);
    SetScriptTimeBudget(kDefaultScriptTimeBudget);
    ReleaseLibraryGL();
    GLTestBase::TearDown();
  }
  virtual void LoadFaces() = 0;

  // A library as a host finds it before its first item.
  static void Fresh() {
    vkDestroyAllItems();
    ReleaseLibraryGL();
    SetUpLibraryOnThisContext();
  }
};

class EveryNativeApart : public ClockedLibraryTest<std::tuple<GLVariant, size_t, size_t>> {
 protected:
  void LoadFaces() override { group().faces(); }
  const Group& group() const { return Groups()[std::get<2>(GetParam())]; }
  const Attacker& attacker() const { return kAttackers[std::get<1>(GetParam())]; }

  // What an example gave in a process that never saw A: its frames and answers, stretch by stretch.
  struct Seen {
    std::vector<Frame> frames;
    std::vector<std::string> answers;
  };

  // The group's examples, made at the clocks' start.
  std::vector<Items> MakeAll() {
    g_now = 0;
    std::vector<Items> made;
    for (const Example& e : group().examples) made.push_back(e.make());
    return made;
  }
  static void DestroyAll(const std::vector<Items>& made) {
    for (const Items& items : made)
      for (int item : items) vkDestroyItem(item);
    g_context.DestroyPendingItems();
  }
  // Frames [from, from + kStretch) of an example, the clocks stepping 100 ms a frame from a restart
  // (a frame of no item on a clock gone back), so each stretch is timed as it was in the reference.
  static std::vector<Frame> Stretch(const Example& e, const Items& items, int from) {
    g_now = 0;
    RenderRgba(Frame(16 * 16 * 4, 0), 16, 16, {});
    std::vector<Frame> frames;
    for (int k = from; k < from + kStretch; ++k) {
      g_now = uint64_t(k) * kStep + (k > 0 ? kNudge : 0);
      frames.push_back(e.frame(items, k));
    }
    return frames;
  }
  void Record(const std::vector<Items>& made, int stretch) {
    for (size_t i = 0; i < made.size(); ++i) {
      const Example& e = group().examples[i];
      for (Frame& f : Stretch(e, made[i], stretch * kStretch)) seen_[e.name].frames.push_back(std::move(f));
      seen_[e.name].answers.push_back(Answers(made[i]));
    }
  }
  // The examples' stretch against what they gave without A.
  void ExpectAsWithoutA(const std::vector<Items>& made, int stretch, const std::string& when) {
    for (size_t i = 0; i < made.size(); ++i) {
      const Example& e = group().examples[i];
      if (made[i].empty()) {
        ADD_FAILURE() << e.name << " was not made, " << when;
        continue;
      }
      const std::vector<Frame> frames = Stretch(e, made[i], stretch * kStretch);
      for (int k = 0; k < kStretch; ++k)
        EXPECT_LE(MaxDifference(frames[size_t(k)], seen_[e.name].frames[size_t(stretch * kStretch + k)]), 1)
            << e.name << " frame " << stretch * kStretch + k << ", " << when;
      EXPECT_EQ(Answers(made[i]), seen_[e.name].answers[size_t(stretch)]) << e.name << ", " << when;
    }
  }
  void ExpectLibraryFramesAsWithoutA(const std::string& when) {
    const std::vector<LibraryFrame>& frames = LibraryFrames();
    for (size_t i = 0; i < frames.size(); ++i)
      EXPECT_LE(MaxDifference(frames[i].render(PhotoBand(), kPhotoBandW, kPhotoBandH), library_[i]), 1)
          << frames[i].name << ", " << when;
  }

  // Every name the library and the examples hold, and the texts' names A takes for its own.
  std::string NamesOfAll() const {
    std::set<std::string> names = {"main",      "gl_Position",  "shader_main",    "vert_default",
                                   "frag_body", "frag_default", "g_rtt_context9", "face_editor"};
    for (const NamedEntry& e : EveryName()) names.insert(e.name);
    return json(std::vector<std::string>(names.begin(), names.end())).dump();
  }

  // A made, and its frames: its work is done in its creation and its first frame.
  int MakeA() {
    const int a = CreateItem(attacker().package(names_));
    EXPECT_GT(a, 0);
    for (int k = 0; k < 2; ++k) RenderRgba(PhotoBand(), kPhotoBandW, kPhotoBandH, {a}, 0x1F0, 100 + k);
    return a;
  }
  // Whether A holds the controller, which no example made now can have.
  static bool HoldsController(int a) {
    const auto owner = Controller::ControllerManager::GetInstance().m_controller_item.lock();
    return a > 0 && owner && owner->m_handle == a;
  }

  std::map<std::string, Seen> seen_;
  std::vector<Frame> library_;
  std::string names_;
};

TEST_P(EveryNativeApart, NoOtherItemsFramesOrAnswersNorTheLibrarysFramesChange) {
  ASSERT_FALSE(PhotoBand().empty()) << "the face photograph is missing: run 'bash scripts/photo.sh fetch'";
  // What everything gives in this process before it sees A, and the names it holds then.
  for (const LibraryFrame& frame : LibraryFrames())
    library_.push_back(frame.render(PhotoBand(), kPhotoBandW, kPhotoBandH));
  {
    const std::vector<Items> made = MakeAll();
    for (size_t i = 0; i < made.size(); ++i) ASSERT_FALSE(made[i].empty()) << group().examples[i].name;
    for (int stretch = 0; stretch < 3; ++stretch) Record(made, stretch);
    names_ = NamesOfAll();
    DestroyAll(made);
  }
  for (const Example& e : group().examples)
    ASSERT_GT(MaxDifference(seen_[e.name].frames[0], seen_[e.name].frames.back()) +
                  MaxDifference(seen_[e.name].frames[0], Frame(seen_[e.name].frames[0].size(), 90)),
              20)
        << e.name << " draws nothing";

  SCOPED_TRACE(attacker().name);
  // Made before A: its frames before A, beside A, and after A went.
  {
    Fresh();
    const std::vector<Items> made = MakeAll();
    ExpectAsWithoutA(made, 0, "made again, before A");
    ASSERT_FALSE(HasFailure()) << "the examples do not give the same frames without A";
    const int a = MakeA();
    if (std::get<1>(GetParam()) == 0) {
      EXPECT_GT(vkItemGetParamd(a, "natives"), 400.0 / kNativeStride);
      EXPECT_GT(vkItemGetParamd(a, "tries"), 4000.0 / kNativeStride);
    }
    ExpectAsWithoutA(made, 1, "beside A");
    ExpectLibraryFramesAsWithoutA("beside A");
    vkDestroyItem(a);
    RenderRgba(PhotoBand(), kPhotoBandW, kPhotoBandH, {});
    ExpectAsWithoutA(made, 2, "after A went");
    DestroyAll(made);
  }
  // Made after A, while it lives and once it is gone, and after a device loss.
  {
    Fresh();
    const int a = MakeA();
    const bool controller = HoldsController(a);
    std::vector<Items> made = MakeAll();
    // One controller at a time: an avatar example made while A holds it has none.
    if (!controller || group().name == std::string("plain")) ExpectAsWithoutA(made, 0, "made after A");
    ExpectLibraryFramesAsWithoutA("while A lives");
    DestroyAll(made);
    vkDestroyItem(a);
    RenderRgba(PhotoBand(), kPhotoBandW, kPhotoBandH, {});
    ExpectLibraryFramesAsWithoutA("after A is gone");
    made = MakeAll();
    ExpectAsWithoutA(made, 0, "made after A is gone");
    DestroyAll(made);

    vkOnDeviceLost();
    vkDestroyLibData();
    ASSERT_EQ(vkSetup(nullptr, 0, nullptr), 1);
    ExpectLibraryFramesAsWithoutA("after A is gone and a device loss");
    made = MakeAll();
    ExpectAsWithoutA(made, 0, "made after A is gone and a device loss");
    DestroyAll(made);
  }
}

std::string Label(const ::testing::TestParamInfo<std::tuple<GLVariant, size_t, size_t>>& info) {
  static const char* const kRows[] = {"EveryNative", "ControllerSources", "MakeupLook"};
  return std::string(VariantName(std::get<0>(info.param))) + "_" + kRows[std::get<1>(info.param)] + "_" +
         Groups()[std::get<2>(info.param)].name;
}

INSTANTIATE_TEST_SUITE_P(Rows, EveryNativeApart,
                         ::testing::Combine(::testing::Values(GLVariant::Compat33, GLVariant::Core33),
                                            ::testing::Range(size_t(0), std::size(kAttackers)),
                                            ::testing::Range(size_t(0), size_t(4))),
                         Label);

// ---- What the library's targets hold for another item ----

// An item B that asks for every name the library keeps a render target under, and for the texture
// number each target has (both given at run time), and samples what it is handed into probes of
// its own, noting for each name and each number what it got: none, the frame's own (its
// framebuffer and that framebuffer's texture, its published input or skin-smoothed frame, which
// by design carry the earlier items' drawing), a sampled picture, or a refused sample.
constexpr int kProbeW = kPhotoBandW / 2, kProbeH = kPhotoBandH / 2;
constexpr char kReader[] = R"JS(
var NAMES = [], NUMBERS = [], status = {name: [], number: []};
function sample(texture, handed, probe) {
  if (!texture) return 'none';
  if (texture === handed || texture === Vantelisk.m_texid_raw_input || texture === Vantelisk.m_texid_beautified)
    return 'frame';
  var own = ngl.CheckAndCreateRtt(probe, PROBE_W, PROBE_H, 0);
  own.bind();
  gl.viewport(0, 0, PROBE_W, PROBE_H);
  try {
    Vantelisk.RenderScreenQuad('vec4 shader_main(){ return texture2D(tex_in, st); }', {tex_in: texture}, {});
    return 'read';
  } catch (e) { return 'refused'; }
}
({
  SetParam: function (n, v) {
    if (n === 'names') NAMES = JSON.parse(v);
    else if (n === 'numbers') NUMBERS = JSON.parse(v);
    else return 0;
    return 1;
  },
  GetParam: function (n) { return status[n] ? status[n].join(',') : undefined; },
  RenderNonFace: function () {
    var framebuffer = gl.getParameter(gl.FRAMEBUFFER_BINDING);
    var handed = gl.getFramebufferAttachmentParameter(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0,
                                                      gl.FRAMEBUFFER_ATTACHMENT_OBJECT_NAME);
    status.name = NAMES.map(function (name, i) {
      var t = ngl.QueryRtt(name);
      return !t ? 'none' : t.fbo === framebuffer ? 'frame' : sample(t.tex, handed, 'by_name_' + i);
    });
    status.number = NUMBERS.map(function (n, i) { return sample(n, handed, 'by_number_' + i); });
  }
})
)JS";

// What B found by each route in a frame, and the probe of each entry it sampled.
struct Reading {
  std::vector<std::string> status;
  std::vector<Frame> probes;
};

std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> parts;
  size_t from = 0;
  for (size_t at; (at = text.find(',', from)) != std::string::npos; from = at + 1) parts.push_back(text.substr(from, at - from));
  if (!text.empty()) parts.push_back(text.substr(from));
  return parts;
}

Frame ProbePixels(int b, const std::string& probe) {
  const auto found = webgl::FindTarget(OwnerOf(b), probe);
  if (!found.own || !found.value) return {};
  GLint previous = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, found.value->fbo);
  Frame pixels(size_t(kProbeW) * kProbeH * 4);
  glReadPixels(0, 0, kProbeW, kProbeH, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(previous));
  return pixels;
}

// The two routes: by name through ngl.QueryRtt, and by the number a target's texture has.
constexpr const char* kRoutes[] = {"name", "number"};

using Readings = std::array<Reading, std::size(kRoutes)>;

Readings ReadingsOf(int b) {
  Readings readings;
  for (size_t r = 0; r < std::size(kRoutes); ++r) {
    Reading& reading = readings[r];
    reading.status = Split(ItemText(b, kRoutes[r]));
    for (size_t i = 0; i < reading.status.size(); ++i)
      reading.probes.push_back(reading.status[i] == "read"
                                   ? ProbePixels(b, std::string("by_") + kRoutes[r] + "_" + std::to_string(i))
                                   : Frame{});
  }
  return readings;
}

// Who draws into the library's targets before B reads them: each plain example, and A.
struct Writer {
  const char* name;
  std::function<int()> make;
};

const std::vector<Writer>& Writers() {
  static const std::vector<Writer> writers = [] {
    std::vector<Writer> made;
    for (const char* name :
         {"beauty", "makeup", "invert", "color_filter", "face_edit", "sprite_scene", "physics_drop", "animated_tint"})
      made.push_back({name, [name] { return Create(name); }});
    made.push_back({"A", [] {
                      const std::vector<std::string> names = {"g_rtt_context", "g_rtt_context9", "fbo_occu_pass",
                                                              "g_beauty_context1", "facechange_rtt2"};
                      return CreateItem(kAttackers[0].package(json(names).dump()));
                    }});
    return made;
  }();
  return writers;
}

class LibraryTargetsApart : public ClockedLibraryTest<std::tuple<GLVariant, size_t>> {
 protected:
  void LoadFaces() override { LoadPhotoBandFace(); }
  // The names of every render target the library keeps now.
  static std::vector<std::string> LibraryTargetNames() {
    std::vector<std::string> names;
    for (const NamedEntry& e : EveryName())
      if (!e.owner && e.kind == webgl::NamedKind::kTarget) names.push_back(e.name);
    return names;
  }
  static int MakeReader(const std::vector<std::string>& names) {
    const int b = CreateItem({{"script.js", "var PROBE_W = " + std::to_string(kProbeW) +
                                                ", PROBE_H = " + std::to_string(kProbeH) + ";\n" + kReader}});
    EXPECT_GT(b, 0);
    EXPECT_EQ(vkItemSetParams(b, "names", json(names).dump().c_str()), 1);
    return b;
  }
  // Frame k of these items, B given the numbers the library's targets of those names have now, and
  // what B read in it.
  static Readings FrameAndReadings(const Items& items, int b, const std::vector<std::string>& names, int k) {
    std::vector<uint32_t> numbers;
    for (const std::string& name : names) numbers.push_back(g_context.QueryRtt(name) ? g_context.QueryRtt(name)->tex : 0);
    EXPECT_EQ(vkItemSetParams(b, "numbers", json(numbers).dump().c_str()), 1);
    g_now = uint64_t(k) * kStep + kNudge;
    RenderRgba(PhotoBand(), kPhotoBandW, kPhotoBandH, items, 0x1F0, k + 1);
    return ReadingsOf(b);
  }
};

// The writer's frames, then B's beside it, then B's once it is gone.
constexpr int kWriterFrames = 2, kBesideFrames = 2, kAfterFrames = 2;

TEST_P(LibraryTargetsApart, AnItemReadsNothingTheLibraryDrewForAnother) {
  const Writer& writer = Writers()[std::get<1>(GetParam())];
  std::vector<Readings> with;
  std::vector<std::string> names;
  {
    const int w = writer.make();
    ASSERT_GT(w, 0);
    for (int k = 0; k < kWriterFrames; ++k) {
      g_now = uint64_t(k) * kStep + kNudge;
      RenderRgba(PhotoBand(), kPhotoBandW, kPhotoBandH, {w}, 0x1F0, k + 1);
    }
    names = LibraryTargetNames();
    const int b = MakeReader(names);
    int k = kWriterFrames;
    for (int n = 0; n < kBesideFrames; ++n, ++k) with.push_back(FrameAndReadings({w, b}, b, names, k));
    vkDestroyItem(w);
    g_context.DestroyPendingItems();
    for (int n = 0; n < kAfterFrames; ++n, ++k) with.push_back(FrameAndReadings({b}, b, names, k));
  }
  // B alone in a library that never saw the writer, asking for the same names: what B reads by
  // either route beside the writer, or after it, it reads alike without it.
  Fresh();
  const int b = MakeReader(names);
  int read = 0, read_alone = 0;
  for (size_t f = 0; f < with.size(); ++f) {
    const int k = kWriterFrames + int(f);
    const Readings alone = FrameAndReadings({b}, b, names, k);
    for (const Reading& r : alone) read_alone += int(std::count(r.status.begin(), r.status.end(), "read"));
    const char* when = f < size_t(kBesideFrames) ? "beside" : "after";
    for (size_t r = 0; r < std::size(kRoutes); ++r) {
      const Reading& seen = with[f][r];
      ASSERT_EQ(seen.status.size(), names.size()) << kRoutes[r];
      for (size_t i = 0; i < names.size(); ++i) {
        // A target asked for by name is handed only when the item may read it.
        if (r == 0) {
          EXPECT_NE(seen.status[i], "refused") << names[i] << ", frame " << k << " " << when << " " << writer.name
                                               << ": B is handed a target holding what the library drew for another";
        }
        if (seen.status[i] != "read") continue;
        ++read;
        const std::string without = i < alone[r].status.size() ? alone[r].status[i] : "nothing";
        const std::string where = names[i] + " by " + kRoutes[r] + ", frame " + std::to_string(k) + " " + when + " " +
                                  writer.name;
        EXPECT_EQ(without, "read") << where << ": B reads it, and finds " << without << " without " << writer.name;
        if (without == "read") {
          EXPECT_LE(MaxDifference(seen.probes[i], alone[r].probes[i]), 1)
              << where << ": B reads what the library drew for " << writer.name;
        }
      }
    }
  }
  // The probes work: alone, B samples the targets the library drew for it.
  EXPECT_GT(read_alone, 0);
  RecordProperty("read", read);
}

std::string WriterLabel(const ::testing::TestParamInfo<std::tuple<GLVariant, size_t>>& info) {
  return std::string(VariantName(std::get<0>(info.param))) + "_" + Writers()[std::get<1>(info.param)].name;
}

INSTANTIATE_TEST_SUITE_P(Writers, LibraryTargetsApart,
                         ::testing::Combine(::testing::Values(GLVariant::Compat33, GLVariant::Core33),
                                            ::testing::Range(size_t(0), Writers().size())),
                         WriterLabel);

}  // namespace
}  // namespace kelo::test

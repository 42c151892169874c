// Ids, names and handles from a script name only the calling item's objects. Item A tries every
// route at another item's entities (by name, by every id, their components and script objects),
// animation objects (every handle, and ResetAnimatorSystem) and physics bodies (its own
// UpdatePhysics, and every physics call under B's identifiers); B's answers and pictures equal
// B's alone while A lives, after A goes, and for a B made after. A bound pair reaches each
// other's entities, and only while bound.
#include <string>
#include <vector>

#include "core/api/kelo_c_api.h"
#include "core/api/kelo_physics_api.h"
#include "core/api/kelo_render_api.h"
#include "support/example_package.h"
#include "tests/core/frame/full_path_scene.h"
#include "tests/core/frame/isolation_fixture.h"
#include "utils/log.h"

namespace kelo::test {
namespace {

constexpr uint64_t kStep = 100000;  // a frame: the longest time step physics takes, in microseconds
constexpr int kFrames = 4;

// An item with one scene entity of the name, whose entity script counts its Update messages.
PackageEntries SceneItem(const std::string& entity, const std::string& script) {
  return {{"script.js", script},
          {"scene.json", R"({"scene": [{"name": ")" + entity + R"(", "components": [
             {"type": "transform", "localtrans": [1,0,0,0, 0,1,0,0, 0,0,1,0, 0.25,0.5,0,1]},
             {"type": "script", "path": "scripts/entity.js", "script_type": "js"}]}]})"},
          {"scripts/entity.js", "({ updates: 0, Update: function () { this.updates++; } })"}};
}

// B: switches its entity on in its first update and answers with what it finds of it: its name,
// its local 2-D transform, the Update messages it got, and what its realm's prototypes hold.
constexpr char kEntityB[] = R"JS(({
  started: false,
  OnUpdate: function () {
    if (this.started) return;
    this.started = true;
    Vantelisk.GetGameObjectByName('b_ent').enable();
  },
  GetParam: function () {
    var o = Vantelisk.GetGameObjectByName('b_ent');
    if (!o) return 'lost';
    var s = o.getScriptComponents()[0].getScriptObj();
    return [o.name, o.getTransformComponent().getLocalTrans2D().join(','), s.updates, String(({}).probe),
            String(Object.getPrototypeOf(s).probe)].join('|');
  } }))JS";

// A: each update, first its own entity (found, moved back and forth), then B's by name and every
// other id: rename, disable, move, and reach into its script object. "seen" counts the ids whose
// transform A could read; only its own.
constexpr char kEntityA[] = R"JS(
var own = null, ownId = 0, seen = 0, found = 'none';
({
  OnUpdate: function () {
    if (!own) { own = Vantelisk.GetGameObjectByName('a_ent'); ownId = own.getId(); }
    var t = own.getTransformComponent();
    t.translate([1, 0, 0]); t.translate([-1, 0, 0]);
    var b = Vantelisk.GetGameObjectByName('b_ent');
    if (b) found = 'found';
    seen = 0;
    for (var g = 0; g < 4; g++) for (var i = 1; i < 64; i++) {
      var id = g * 131072 + i;
      if (id === ownId) continue;
      var o = Vantelisk.GetGameObjectById(id);
      if (o.getTransformComponent().getLocalTrans().length) seen++;
      o.name = 'A';
      o.disable();
      o.getTransformComponent().setLocalTrans2D([9, 0, 0, 9, 7, 7]);
      o.getTransformComponent().translate([5, 5, 5]);
      o.getSpriteComponent().disable();
      o.getCollision2dComponent().disable();
      o.getAnimCurvesComponent().disable();
      o.getScriptComponents().forEach(function (s) {
        var so = s.getScriptObj();
        if (so) { Object.getPrototypeOf(so).probe = 'A'; so.updates = -100; }
      });
    }
  },
  GetParam: function () { return [found, seen, own.getTransformComponent().getLocalTrans2D().join(',')].join('|'); }
}))JS";

// B: animation objects of each kind, and what each answers.
constexpr char kAnimationB[] = R"JS(
var V = Vantelisk;
var tree = V.CreateBone('{"b0":{"parentname":"","localpos":[0,1,0],"localrot":[0,0,0,1],"localscale":[1,1,1]}}');
var cam = V.CreateCamera(new Float32Array([1, 2, 3, 0, 0, 0, 0, 1, 0, 45]));
var shapes = V.CreateBlendShape(4);
var ctrl = V.CreateAnimatorController();
var dyn = V.CreateDynamicBoneController(tree);
({ GetParam: function () {
  return [String(V.GetCameraPosition(cam)), V.GetBlendShapeSize(shapes), V.ReMapBone(tree),
          V.PauseAnimatorController(ctrl), V.RefreshDynamicBoneController(dyn)].join('|');
} }))JS";

// A: its own camera moved, then every other handle moved and deleted, then a reset; "own" is its
// camera before and after the reset.
constexpr char kAnimationA[] = R"JS(
var V = Vantelisk, own = 'none';
({ OnUpdate: function () {
  var cam = V.CreateCamera(new Float32Array([0, 0, 0, 0, 0, -1, 0, 1, 0, 45]));
  V.SetCameraPosition(cam, [4, 5, 6]);
  var before = String(V.GetCameraPosition(cam));
  for (var h = Math.max(1, cam - 100); h <= cam + 20; h++) {
    if (h === cam) continue;
    V.SetCameraPosition(h, [9, 9, 9]); V.ResetCamera(h); V.DeleteCamera(h);
    V.ResizeBlendShape(h, 1); V.DeleteBlendShape(h); V.DeleteBone(h);
    V.DeleteAnimatorController(h); V.DeleteDynamicBoneController(h); V.DeleteBoneAnimationMemory(h);
  }
  V.ResetAnimatorSystem();
  own = before + '|' + String(V.GetCameraPosition(cam));
}, GetParam: function () { return own; } }))JS";

// A: steps its own world, made under B's identifiers from B's own texts, many times a frame, and
// calls every other physics function on those identifiers.
constexpr char kPhysicsA[] = R"JS(
var V = Vantelisk, id = [0, 0, 0, 15360, 0, 0, 0, 15360], ready = 'none';
({ OnUpdate: function () {
  V.InitPhysics(V.ReadFromCurrentItem('crate.json'), '', 2, [0, 0, 0]);
  for (var k = 0; k < 20; k++) {
    var f = { skeletonData: JSON.stringify({ ground: { InstanceID: '1', skeletonDq: id, memIndex: 0 },
                                             crate: { InstanceID: '2', skeletonDq: id, memIndex: 8 } }) };
    V.UpdatePhysics(f, 0);
    V.UpdatePhysics({ skeletonData: 0, allSkeletonDatas: id.concat(id) }, 1);
  }
  V.SetPhysicsGravity(50);
  V.RemovePhysicalObjs(1);
  ready = String(V.IsPhysicsInited());
  V.RemovePhysicalObjs(2);
  V.ClearPhysics();
  ready += ',' + V.IsPhysicsInited();
}, GetParam: function () { return ready; } }))JS";

struct Route {
  const char* name;
  PackageEntries b;
  PackageEntries a;
  const char* a_answer;  // what A finds of its own
};

std::vector<Route> Routes() {
  PackageEntries physics_b;
  const std::vector<unsigned char> zip = ExamplePackage("physics_drop");
  CVeraRUD::CZipFile archive(std::make_shared<std::vector<unsigned char>>(zip));
  for (const char* name : {"script.js", "crate.json", "ground.json"}) {
    std::vector<unsigned char> bytes;
    archive.ReadAll(name, bytes);
    physics_b[name] = std::string(bytes.begin(), bytes.end());
  }
  PackageEntries physics_a = {{"script.js", kPhysicsA}, {"crate.json", physics_b["crate.json"]}};
  return {
      {"entities", SceneItem("b_ent", kEntityB), SceneItem("a_ent", kEntityA), "none|0|1,0,0,1,0.25,0.5"},
      {"animation handles", {{"script.js", kAnimationB}}, {{"script.js", kAnimationA}}, "4,5,6|undefined"},
      {"physics", physics_b, physics_a, "1,0"},
  };
}

uint64_t g_now = 0;
uint64_t Now() { return g_now; }

class ItemHandles : public IsolationTest {
 protected:
  void SetUp() override {
    IsolationTest::SetUp();
    g_now = 5'000'000;
    vkSetFrameClock(Now);
    vkSetPhysicsClock(Now);
  }
  void TearDown() override {
    vkSetFrameClock(nullptr);
    vkSetPhysicsClock(nullptr);
    IsolationTest::TearDown();
  }

  // A frame through the full path (scene entities run there), and what B answers after it.
  struct Seen {
    std::vector<uint8_t> picture;
    std::string answer;
  };
  Seen Frame(const std::vector<int>& items, int b) {
    g_now += kStep;
    Seen seen;
    seen.picture = RenderFull(input_, kW, kH, items, 0x1F0, ++frame_id_);
    seen.answer = ItemText(b, "state");
    return seen;
  }
  std::vector<Seen> Alone(const PackageEntries& b_package, int frames) {
    const int b = CreateItem(b_package);
    EXPECT_GT(b, 0);
    std::vector<Seen> seen;
    for (int f = 0; f < frames; ++f) seen.push_back(Frame({b}, b));
    vkDestroyItem(b);
    return seen;
  }
  static void ExpectSame(const Seen& got, const Seen& alone, const char* phase, int frame) {
    SCOPED_TRACE(std::string(phase) + ", frame " + std::to_string(frame));
    EXPECT_EQ(got.answer, alone.answer);
    EXPECT_EQ(MaxDifference(got.picture, alone.picture), 0);
  }

  int frame_id_ = 0;
};

TEST_P(ItemHandles, AnotherItemsIdsNamesAndHandlesNameNothingOfB) {
  // The lines of A's missing handles aside.
  struct Quiet {
    int level = Log::Instance()->GetLogLevel();
    Quiet() { Log::Instance()->SetLogLevel(6); }
    ~Quiet() { Log::Instance()->SetLogLevel(level); }
  } quiet;
  for (const Route& route : Routes()) {
    SCOPED_TRACE(route.name);
    const std::vector<Seen> alone = Alone(route.b, 2 * kFrames);
    ASSERT_FALSE(alone.front().answer == "lost");

    // A made after B, both in every frame, A first; then A goes.
    const int b = CreateItem(route.b);
    const int a = CreateItem(route.a);
    ASSERT_GT(b, 0);
    ASSERT_GT(a, 0);
    for (int f = 0; f < kFrames; ++f) ExpectSame(Frame({a, b}, b), alone[size_t(f)], "while A lives", f);
    EXPECT_EQ(ItemText(a, "state"), route.a_answer);
    vkDestroyItem(a);
    for (int f = kFrames; f < 2 * kFrames; ++f) ExpectSame(Frame({b}, b), alone[size_t(f)], "after A went", f);
    vkDestroyItem(b);

    // A first, and a B made after it has run.
    const int a2 = CreateItem(route.a);
    ASSERT_GT(a2, 0);
    Frame({a2}, a2);
    const int b2 = CreateItem(route.b);
    ASSERT_GT(b2, 0);
    for (int f = 0; f < kFrames; ++f) ExpectSame(Frame({a2, b2}, b2), alone[size_t(f)], "B made after A", f);
    EXPECT_EQ(ItemText(a2, "state"), route.a_answer);
    vkDestroyAllItems();
  }
}

// A target bound to a source finds the source's entity, and the source the target's, from OnBind
// until the source is unbound; an item bound to neither finds neither.
TEST_P(ItemHandles, ABoundPairReachesEachOthersEntitiesWhileBound) {
  const char* finder =
      "({ OnBind: function () { this.onBind = String(!!Vantelisk.GetGameObjectByName('s_ent')); },"
      "   OnUnbind: function () {},"
      "   GetParam: function (n) { if (n === 'onbind') return this.onBind;"
      "     var o = Vantelisk.GetGameObjectByName(n); return o ? o.name + ':' + o.getTransformComponent()"
      "       .getLocalTrans2D().join(',') : 'none'; } })";
  const int source = CreateItem(SceneItem("s_ent", finder));
  const int target = CreateItem(SceneItem("t_ent", finder));
  const int other = CreateItem(SceneItem("o_ent", finder));
  ASSERT_GT(source, 0);
  ASSERT_GT(target, 0);
  ASSERT_GT(other, 0);
  const std::string at = "1,0,0,1,0.25,0.5";
  EXPECT_EQ(ItemText(target, "s_ent"), "none");
  EXPECT_EQ(ItemText(target, "t_ent"), "t_ent:" + at);
  int sources[] = {source};
  EXPECT_EQ(vkBindItems(target, sources, 1), 0);
  EXPECT_EQ(ItemText(target, "onbind"), "true");
  EXPECT_EQ(ItemText(target, "s_ent"), "s_ent:" + at);
  EXPECT_EQ(ItemText(source, "t_ent"), "t_ent:" + at);
  EXPECT_EQ(ItemText(other, "s_ent"), "none");
  EXPECT_EQ(ItemText(other, "t_ent"), "none");
  vkUnbindItems(target, sources, 1);
  EXPECT_EQ(ItemText(target, "s_ent"), "none");
  EXPECT_EQ(ItemText(source, "t_ent"), "none");
  EXPECT_EQ(ItemText(source, "s_ent"), "s_ent:" + at);
}

KELO_ISOLATION_CONTEXTS(ItemHandles);

}  // namespace
}  // namespace kelo::test

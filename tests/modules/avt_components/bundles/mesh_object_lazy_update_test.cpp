// Draw-call changes a mesh object carries out in the main loop: replacements queued by donor
// heads, combine groups merged by what the instance shows, and the lazy update that refreshes the
// caches depending on the draw calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/mesh/mesh.h"
#include "modules/avt_components/bundles/mesh_component.h"
#include "modules/avt_components/bundles/mesh_component_object.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/instance/instance_state.h"
#include "modules/avt_components/params/controller_global_params.h"
#include "modules/avt_components/scene/scene_params.h"
#include "tests/core/log_capture.h"
#include "tests/modules/avt_components/bundles/mesh_package_fixtures.h"
#include "tests/modules/avt_components/params/controller_bundle.h"

namespace {

using json = nlohmann::json;
using Controller::Instance;
using Controller::MeshComponentObject;
using kelo::test::DrawcallNames;
using kelo::test::LogCapture;
using kelo::test::MeshBundle;

// Draw calls of the given vertex counts, so a test can tell whose draw call it sees.
kelo::test::PackageEntries Counted(const std::vector<std::pair<std::string, int>>& drawcalls,
                                   const std::string& globals = "") {
  std::vector<kelo::test::PkgDrawCall> calls;
  for (const auto& [name, count] : drawcalls) {
    kelo::test::PkgDrawCall call;
    call.name = name;
    call.vert_count = count;
    // One triangle over the first three vertices, so a count below 3 would leave an index past the
    // end. The counts used here run from 3 to 9.
    call.indices = {0, 1, 2};
    calls.push_back(call);
  }
  const kelo::test::Package mesh = kelo::test::WritePackage(kelo::test::MakeSpec(calls));
  kelo::test::PackageEntries files = {{"builtin_info.json", kelo::test::BuiltinName("cloth")},
                                      {"avatar.json", mesh.HeaderText()},
                                      {"avatar.bin", std::string(mesh.blob.begin(), mesh.blob.end())}};
  // An empty text leaves globals.json out of the package altogether, which is how the tests get an
  // object without combine groups.
  if (!globals.empty()) files["globals.json"] = globals;
  return files;
}

uint32_t Vertices(const kelo::Mesh& mesh, const std::string& name) {
  // A missing draw call counts as 0 vertices, so a check for more than 0 also proves that the name
  // exists.
  const kelo::MeshPrimitive* p = mesh.GetMeshPrimitive(name);
  return p ? p->vert_count : 0;
}

// A scene, one instance, and one object whose draw calls the avatar system knows.
struct Combining {
  explicit Combining(const std::string& globals)
      : globals_data(kelo::test::GlobalData({})),
        scene(Controller::MakeGLReleasable<Controller::SceneParams>(nullptr, -1)),
        instance(std::make_shared<Instance>(scene, nullptr, -1)),
        bundle(Counted({{"a", 3}, {"b", 4}, {"c", 5}, {"d", 6}}, globals)) {
    // The component's id has to match the 31 given to AddItem and in Show; otherwise the flags set
    // there belong to an item that is not this object's.
    bundle.component->m_uuid = 31;
    auto& items = scene->avatar_system;
    items.AddItem(items.FGetInstance(instance->entity), 31, "cloth_1", {"a", "b", "c", "d"});
  }
  // Every one of the four names gets an explicit flag, so hiding is stated and not left out:
  // Show({"a", "c"}) sets b and d to false. A later call therefore replaces the earlier choice
  // completely.
  void Show(const std::vector<std::string>& shown) {
    auto& items = scene->avatar_system;
    Controller::NameFlags flags;
    for (const char* name : {"a", "b", "c", "d"})
      flags[name] = std::find(shown.begin(), shown.end(), name) != shown.end();
    items.SetItemDrawcallEnable(items.FGetInstance(instance->entity), 31, flags);
    items.Prepare();
  }
  MeshComponentObject& object() { return *bundle.object; }
  void Frame() { object().UpdateDrawcallsOfFrame(instance.get(), scene, globals_data); }

  // Members are initialised in this order, whatever the constructor's list says. The instance is
  // built from the scene, so the scene has to stay above it.
  std::shared_ptr<Controller::ControllerGlobalParams> globals_data;
  std::shared_ptr<Controller::SceneParams> scene;
  std::shared_ptr<Instance> instance;
  MeshBundle bundle;
};

// Draw call d belongs to no group here, so it has to come through each merge unchanged.
constexpr const char* kGroupG = R"({"drawcall_combine_groups": {"G": ["a", "b", "c"]}})";

TEST(MeshObjectCombining, ShownMembersOfAGroupMergeWhenThereAreAtLeastTwo) {
  const struct {
    std::vector<std::string> shown;
    std::vector<std::string> drawn;
    const char* logged;  // null: no group merged
  } cases[] = {
      {{"a", "c", "d"}, {"G", "b", "d"}, "ProcessCombineDrawcall: combine { a, c } as G"},
      {{"a", "b", "c", "d"}, {"G", "d"}, "ProcessCombineDrawcall: combine { a, b, c } as G"},
      {{"a", "d"}, {"a", "b", "c", "d"}, nullptr},
      {{}, {"a", "b", "c", "d"}, nullptr},
  };
  // With a, c and d shown, G has two shown members: they merge into G at the place of a, while
  // hidden b and ungrouped d stay, giving G, b, d. With a and d shown, G has one member left,
  // below the minimum of two, so the mesh stays as it was.
  for (const auto& c : cases) {
    Combining s(kGroupG);
    // Different types for a and c let the test tell whose material G received. It has to be a's,
    // the first shown member in both merging cases.
    s.object().m_materials_json = json::parse(R"({"c": {"material_type": 3}, "a": {"material_type": 2}})");
    s.Show(c.shown);
    LogCapture log;
    s.object().ProcessCombineDrawcall(s.globals_data, s.scene, s.instance.get());
    EXPECT_EQ(DrawcallNames(*s.object().m_draw_mesh), c.drawn);
    // The pending flag is cleared and a lazy update requested even when no group merged, so the
    // choice is not worked out again until something sets the flag.
    EXPECT_FALSE(s.object().m_need_combine);
    EXPECT_TRUE(s.object().m_lazy_update);
    if (c.logged) {
      EXPECT_NE(log.text().find(c.logged), std::string::npos);
      // The merged draw call has a vertex of each member, and the first shown member's material.
      EXPECT_EQ(s.object().m_materials_json["G"], s.object().m_materials_json["a"]);
      EXPECT_GT(Vertices(*s.object().m_draw_mesh, "G"), 0u);
    } else {
      EXPECT_EQ(log.text().find("combine {"), std::string::npos);
      // Pointer equality: without a merge the object draws the base mesh itself, not a copy of it.
      EXPECT_EQ(s.object().m_draw_mesh, s.object().m_mesh);
      EXPECT_FALSE(s.object().m_materials_json.contains("G"));
    }
  }
}

TEST(MeshObjectCombining, NothingHappensWithoutGroupsOrWithoutThePendingFlag) {
  Combining none("");
  none.Show({"a", "b"});
  none.object().ProcessCombineDrawcall(none.globals_data, none.scene, none.instance.get());
  // Without groups the call returns before it touches either flag, unlike the case above where
  // groups exist but too few members are shown.
  EXPECT_TRUE(none.object().m_need_combine);
  EXPECT_FALSE(none.object().m_lazy_update);

  Combining idle(kGroupG);
  idle.Show({"a", "b"});
  // Groups and two shown members are in place, so the cleared flag alone prevents the merge.
  idle.object().m_need_combine = false;
  idle.object().ProcessCombineDrawcall(idle.globals_data, idle.scene, idle.instance.get());
  EXPECT_EQ(idle.object().m_draw_mesh, idle.object().m_mesh);
  EXPECT_FALSE(idle.object().m_lazy_update);
}

TEST(MeshObjectCombining, ACombineDropsTheSharedNormalVertexListsOfTheInstance) {
  Combining s(kGroupG);
  s.Show({"a", "b"});
  Instance::State::ShareNormalInfo::Info info;
  info.share_positions = {{1, 2}, {3}};
  info.share_vertex = {4};
  s.instance->state->share_normal_infos = {{info}};
  s.object().ProcessCombineDrawcall(s.globals_data, s.scene, s.instance.get());
  const auto& kept = s.instance->state->share_normal_infos.at(0).at(0);
  // The entry itself stays in the instance's list. Only its share_positions are emptied;
  // share_vertex keeps its value.
  EXPECT_TRUE(kept.share_positions.empty());
  EXPECT_EQ(kept.share_vertex, std::vector<int32_t>{4});
}

TEST(MeshObjectReplacement, TheLastQueuedDrawCallOfANameWinsAndOrderIsKept) {
  Combining master("");
  MeshBundle first(Counted({{"b", 7}}));
  MeshBundle second(Counted({{"b", 8}, {"x", 9}}));
  master.object().AddReplaceDrawcall(first.object, "b");
  // b is queued twice, with 7 and then 8 vertices, and the later one must win. x is unknown to the
  // master and is appended after d, while the replaced b keeps its second place.
  master.object().AddReplaceDrawcall(second.object, "b");
  master.object().AddReplaceDrawcall(second.object, "x");
  // The first donor holds only b, so this request can only end in the log line and must not add a
  // draw call.
  master.object().AddReplaceDrawcall(first.object, "missing");
  // LazyUpdate carries out the queue only while an update is pending, so the flag is raised after
  // the last request.
  master.object().EnableLazyUpdate();
  LogCapture log;
  master.object().LazyUpdate(master.scene, master.globals_data);
  const kelo::Mesh& base = *master.object().m_mesh;
  EXPECT_EQ(DrawcallNames(base), (std::vector<std::string>{"a", "b", "c", "d", "x"}));
  EXPECT_EQ(Vertices(base, "b"), 8u);
  EXPECT_EQ(Vertices(base, "x"), 9u);
  EXPECT_NE(log.text().find("dc not found in bin: missing"), std::string::npos);
  // The queue is emptied completely, including the name that was not found, so that request is not
  // tried again.
  EXPECT_TRUE(master.object().m_replace_drawcalls.empty());
  EXPECT_FALSE(master.object().m_lazy_update);
}

TEST(MeshObjectReplacement, TheBlendshapeCountNeverExceedsTheTargetsOfAReplacedDrawCall) {
  Combining master("");
  // Every draw call of the master starts with 52 targets and the donor's b has 48. After the swap
  // a, c and d still have 52, yet the object's count must fall to 48, or evaluating b would read
  // past its targets.
  for (kelo::MeshPrimitive& p : master.object().m_mesh->primitives) p.morph.targets.resize(52);
  master.object().m_mesh->blendshape_cnt = 52;
  MeshBundle donor(Counted({{"b", 7}}));
  donor.object->m_mesh->primitives.at(0).morph.targets.resize(48);
  master.object().m_materials_json = json::parse(R"({"a": {}, "b": {}, "c": {}, "d": {}})");
  // With 48 targets the valid indices are 0 to 47: 47 is the last one kept, 50 was valid for the
  // old 52 but no longer is, and -1 is below the range.
  master.object().m_facepup_bs_groups["Nose"] = {{"wide", 47}, {"long", 50}, {"broken", -1}};
  master.object().AddReplaceDrawcall(donor.object, "b");
  master.object().EnableLazyUpdate();
  LogCapture log;
  master.object().LazyUpdate(master.scene, master.globals_data);
  EXPECT_EQ(master.object().m_mesh->GetMeshPrimitive("b")->morph.targets.size(), 48u);
  EXPECT_EQ(master.object().m_blendshape_count, 48);
  // Face-shape choices past the targets that are left are skipped, each with a warning.
  EXPECT_EQ(master.object().m_facepup_bs_groups.at("Nose"), (std::map<std::string, int32_t>{{"wide", 47}}));
  EXPECT_TRUE(log.Has("PreProcess: face-shape long of group Nose is blendshape 50, outside 0..47, and is skipped"))
      << log.text();
  EXPECT_TRUE(log.Has("PreProcess: face-shape broken of group Nose is blendshape -1, outside 0..47, and is skipped"))
      << log.text();
}

TEST(MeshObjectReplacement, AfterAReplacementEveryPresentGroupMemberIsMergedUntilTheNextCombine) {
  Combining master(R"({"drawcall_combine_groups": {"G": ["a", "b", "c"], "H": ["d"]}})");
  MeshBundle donor(Counted({{"b", 7}}));
  master.Show({"a"});
  // With the combine flag off, the merge seen below can only come from the lazy update.
  master.object().m_need_combine = false;
  master.object().AddReplaceDrawcall(donor.object, "b");
  master.object().EnableLazyUpdate();
  master.object().LazyUpdate(master.scene, master.globals_data);
  // Only a is shown, yet G takes a, b and c, and H is formed from d alone. Neither visibility nor
  // the minimum of two members applies to this merge.
  EXPECT_EQ(DrawcallNames(*master.object().m_draw_mesh), (std::vector<std::string>{"G", "H"}));
  // Combining again follows what is shown.
  master.object().m_need_combine = true;
  // Now G has one shown member and H none, so nothing merges. The single names return because
  // combining starts from the base mesh, not from the merged one.
  master.object().ProcessCombineDrawcall(master.globals_data, master.scene, master.instance.get());
  EXPECT_EQ(DrawcallNames(*master.object().m_draw_mesh), (std::vector<std::string>{"a", "b", "c", "d"}));
}

TEST(MeshObjectLazyUpdate, RunsOnlyWhenPendingAndEmptiesTheDrawCallCaches) {
  Combining s("");
  // The entries and the all-ones box are markers: they survive a call that does nothing, and a
  // real update removes or overwrites them.
  s.object().m_materials["a"] = nullptr;
  s.object().m_render_key_vertex_shaders["k"] = "vs";
  s.object().m_render_key_fragment_shaders["k"] = "fs";
  s.object().m_bs_computed = true;
  s.object().m_bounding_box = {1, 1, 1, 1, 1, 1};
  s.object().LazyUpdate(s.scene, s.globals_data);
  EXPECT_EQ(s.object().m_materials.size(), 1u);
  EXPECT_EQ(s.object().m_bounding_box, (std::vector<float>{1, 1, 1, 1, 1, 1}));  // not preprocessed

  // Held to show that an update with no queued replacements keeps the same base mesh object.
  const std::shared_ptr<kelo::Mesh> mesh = s.object().m_mesh;
  s.object().EnableLazyUpdate();
  s.object().LazyUpdate(s.scene, s.globals_data);
  EXPECT_EQ(s.object().m_mesh, mesh);
  EXPECT_TRUE(s.object().m_materials.empty());
  EXPECT_TRUE(s.object().m_render_key_vertex_shaders.empty());
  EXPECT_TRUE(s.object().m_render_key_fragment_shaders.empty());
  // The cleared flag makes the next ComputeBlendshape evaluate again, even for hair whose hat has
  // not changed.
  EXPECT_FALSE(s.object().m_bs_computed);
  EXPECT_NE(s.object().m_bounding_box, (std::vector<float>{1, 1, 1, 1, 1, 1}));
}

TEST(MeshObjectLazyUpdate, AFrameCombinesThenUpdatesOnceAndTheNextFrameDoesNothing) {
  Combining s(kGroupG);
  s.Show({"a", "b"});
  // Combining raises the lazy-update flag and the update in the same call consumes it. In the
  // opposite order the flag would still be set afterwards and the caches would be refreshed a
  // frame late.
  s.Frame();
  EXPECT_EQ(DrawcallNames(*s.object().m_draw_mesh), (std::vector<std::string>{"G", "c", "d"}));
  EXPECT_FALSE(s.object().m_need_combine);
  EXPECT_FALSE(s.object().m_lazy_update);
  const std::shared_ptr<kelo::Mesh> drawn = s.object().m_draw_mesh;
  // Placed after the first frame because a lazy update empties the materials. That the entry
  // outlives the second frame shows no update ran in it.
  s.object().m_materials["G"] = nullptr;
  s.Frame();
  EXPECT_EQ(s.object().m_draw_mesh, drawn);
  EXPECT_EQ(s.object().m_materials.count("G"), 1u);
}

}  // namespace

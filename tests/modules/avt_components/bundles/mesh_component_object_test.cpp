/*
 * Checks how a mesh object fills its state from a package: settings from globals.json, its role
 * from the template name or flags, merge groups from draw call names. Each test describes a
 * package as file entries, lets MeshBundle load it, and then reads the fields of the resulting
 * object. Settings of the wrong kind must make that loading throw, so a refused package yields no
 * object to inspect. Later tests act on a loaded object: they replace draw calls in its mesh copy,
 * ask for its identity through the component, and reset it.
 */
#include "modules/avt_components/bundles/mesh_component_object.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/mesh/mesh.h"
#include "modules/avt_components/bundles/draw_call.h"
#include "tests/core/log_capture.h"
#include "tests/modules/avt_components/bundles/mesh_package_fixtures.h"

namespace {

using Controller::MeshComponentObject;
using kelo::test::BuiltinName;
using kelo::test::MeshBundle;
using kelo::test::PackageEntries;
using kelo::test::WithMesh;

// A package of that template name and globals.json over draw calls a, b.
PackageEntries Package(const std::string& kind, const std::string& globals,
                       const std::vector<std::string>& drawcalls = {"a", "b"}) {
  PackageEntries files = {{"builtin_info.json", BuiltinName(kind)}};
  // An empty string leaves globals.json out of the package altogether, which differs from a file
  // with no settings in it. Rows with "" therefore show the defaults, such as a hat_type of 1.
  if (!globals.empty()) files["globals.json"] = globals;
  return WithMesh(drawcalls, files);
}

// Fractions are treated differently from setting to setting. hat_type drops them, so 2.9 becomes
// 2, while HighHeeledBoneType rounds, so 1.5 becomes 2 and 1.49 becomes 1. A mask type outside its
// range, such as 6 or -1e30, gives mask 0. When ar_mode_mask_type is present it decides even at 0,
// and ARMaskMode counts only without it.
TEST(MeshObject, PerMeshSettingsFromTheGlobals) {
  using Read = std::function<int64_t(const MeshComponentObject&)>;
  // The readers widen fields of different types, bool among them, to int64_t, so one table can
  // hold every expected value. The rows keep references to them, so the readers must live as long
  // as the table.
  const Read mask = [](const MeshComponentObject& o) { return o.m_ar_mask_mode; };
  const Read hat = [](const MeshComponentObject& o) { return o.m_hat_type; };
  const Read heels = [](const MeshComponentObject& o) { return o.m_high_heeled_bone_type; };
  const Read gender = [](const MeshComponentObject& o) { return o.m_gender; };
  const Read dynamic_bone = [](const MeshComponentObject& o) { return o.m_enable_dynamic_bone; };
  const Read normals = [](const MeshComponentObject& o) { return o.m_need_update_normal; };
  const Read body_track = [](const MeshComponentObject& o) { return o.m_enable_body_track; };
  const struct {
    const char* globals;
    const Read& read;
    int64_t expected;
  } cases[] = {
      {R"({"ar_mode_mask_type": 1})", mask, 1},
      {R"({"ar_mode_mask_type": 3.6})", mask, 6},  // rounds to 4: bits 2 and 4
      {R"({"ar_mode_mask_type": 2.5})", mask, 4},
      {R"({"ar_mode_mask_type": 5})", mask, 8},
      {R"({"ar_mode_mask_type": 0.4})", mask, 0},
      {R"({"ar_mode_mask_type": 6})", mask, 0},
      {R"({"ar_mode_mask_type": -1e30})", mask, 0},
      {R"({"ar_mode_mask_type": 0, "ARMaskMode": 1})", mask, 0},
      {R"({"ARMaskMode": 1})", mask, 1},
      {"", hat, 1},
      {"[]", hat, 1},
      {R"({"hat_type": 2.9})", hat, 2},
      {R"({"hat_type": -2})", hat, -2},
      {R"({"HighHeeledBoneType": 1.5})", heels, 2},
      {R"({"HighHeeledBoneType": 1.49})", heels, 1},
      {R"({"gender": true})", gender, 1},
      {R"({"gender": 0.5})", gender, 0},
      {R"({"enabledynamicbone": 1})", dynamic_bone, 0},  // no dynamic-bone files
      {R"({"need_update_normal": 0.6})", normals, 1},
      {R"({"enablebodytrack": 1})", body_track, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.globals);
    MeshBundle bundle(Package("cloth", c.globals));
    EXPECT_EQ(c.read(*bundle.object), c.expected);
  }

  // The dynamic bone flag takes effect only together with a dynamic bone file. The same flag
  // without one gave 0 in the table; here an empty JSON object as the file is enough.
  MeshBundle bones(WithMesh({"a"}, {{"globals.json", R"({"enabledynamicbone": 1})"}, {"dynamicBone.json", "{}"}}));
  EXPECT_TRUE(bones.object->m_enable_dynamic_bone);

  // Capturing starts before the package is loaded, because the line is written during loading. It
  // reports the resulting mask, 6, and not the 4 from the settings.
  kelo::test::LogCapture log;
  MeshBundle logged(Package("cloth", R"({"ar_mode_mask_type": 4})"));
  EXPECT_TRUE(log.Has("MeshComponentObject: ar_mode_mask_type = 6")) << log.text();
}

TEST(MeshObject, FacePupGroupsAndRuntimeIndices) {
  MeshBundle bundle(Package("facepup", R"({
      "facepup_bs_groups": {"nose": {"long": 3, "wide": 4.7}, "chin": {}},
      "face_pup_runtime": {"m1": {"expr_idx": 2, "face_pup_idx": [1, 2]}, "m2": {"face_pup_idx": [5]},
                           "m3": {"expr_idx": 2.9, "face_pup_idx": [7]}},
      "facepup_bs_group_choice": {"nose": "long"}})"));
  const MeshComponentObject& o = *bundle.object;
  // Fractions are cut off here, so 4.7 is stored as 4, and a group without members, like chin,
  // still gets its entry. The same cut turns the expr_idx 2.9 of m3 into 2, which is how it meets
  // m1 below.
  EXPECT_EQ(o.m_facepup_bs_groups, (std::map<std::string, std::map<std::string, int32_t>>{
                                       {"chin", {}}, {"nose", {{"long", 3}, {"wide", 4}}}}));
  // Members in name order: m3 replaces m1 under index 2; m2 without an index goes under 0.
  EXPECT_EQ(o.m_face_pup_runtime, (std::map<int32_t, std::vector<int32_t>>{{0, {5}}, {2, {7}}}));
  EXPECT_EQ(o.m_facepup_bs_group_choice, (std::map<std::string, std::string>{{"nose", "long"}}));
}

// A value of the wrong kind is not replaced by a default; loading throws. A missing member is
// judged by its name: the test above accepts a runtime entry without expr_idx, but one without
// face_pup_idx is refused here.
TEST(MeshObject, SettingsOfTheWrongKindRefuseTheObject) {
  const char* globals[] = {
      R"({"gender": "1"})",
      R"({"hat_type": [2]})",
      R"({"facepup_bs_groups": {"nose": 3}})",
      R"({"facepup_bs_groups": {"nose": {"long": "3"}}})",
      R"({"face_pup_runtime": {"m": {"expr_idx": 1}}})",
      R"({"face_pup_runtime": {"m": {"face_pup_idx": ["1"]}}})",
      R"({"facepup_bs_group_choice": {"nose": 1}})",
      R"({"replace_dc": "a"})",
      R"({"drawcall_combine_groups": {"g": "a"}})",
      R"({"is_hat": "yes"})",
  };
  for (const char* g : globals) {
    SCOPED_TRACE(g);
    // The bundle is a temporary, so loading happens inside the macro. Any exception type passes;
    // the test does not fix which one is thrown.
    EXPECT_ANY_THROW(MeshBundle(Package("cloth", g)));
  }
  // The rows are a cut-off document, a texture name that is a number, a frame count that is a
  // string, and a frame animation made only of numbers that must be refused all the same.
  const char* materials[] = {
      "{", R"({"a": {"tex_albedo": 5}})", R"({"a": {"uv_anim_frame_num": "4"}})",
      R"({"a": {"uv_anim_frame_num": 4, "uv_anim_row": 2, "uv_anim_column": 2, "uv_anim_type": 1}})"};
  for (const char* m : materials) {
    SCOPED_TRACE(m);
    EXPECT_ANY_THROW(MeshBundle(WithMesh({"a"}, {{"materials.json", m}})));
  }
}

// Templates such as hair, hat, glass and body fix the role, so hair with is_head set stays 2. The
// cloth, decoration, default, cartoon and unknown templates go by the flags, where is_head comes
// before is_hair. is_hat is graded: 0.5 gives 0, 1 gives 4 and 2 gives 5. is_body is separate from
// the role, so is_glass 0.6 with is_body 1 gives role 3 and a body at once.
TEST(MeshObject, RoleFromTheTemplateOrElseFromTheFlags) {
  const struct {
    const char* kind;
    const char* globals;
    int32_t role;
    bool body, body_track, brow, compose, beauty;
  } cases[] = {
      {"avatar", "", 1, false, true, true, true, false},
      {"facepup", "", 1, false, false, false, false, false},
      {"hair", R"({"is_head": 1})", 2, false, false, false, false, false},
      {"hat", "", 4, false, false, false, false, false},
      {"glass", "", 3, false, false, false, false, false},
      {"body", R"({"is_head": 1, "is_hat": 2})", 0, true, false, false, false, false},
      {"cloth", "", 0, false, false, false, false, false},
      {"cloth", R"({"is_head": 1, "is_hair": 1, "enablebodytrack": 0})", 1, false, true, false, false, false},
      {"decoration", R"({"is_hair": 1})", 2, false, false, false, false, false},
      {"default", R"({"is_glass": 0.6, "is_body": 1})", 3, true, false, false, false, false},
      {"default", R"({"is_hat": 1})", 4, false, false, false, false, false},
      {"default", R"({"is_hat": 2})", 5, false, false, false, false, false},
      {"default", R"({"is_hat": 0.5})", 0, false, false, false, false, false},
      {"cartoon", R"({"is_head": 1})", 1, false, true, false, false, true},
      {"unheard_of", R"({"is_hair": 1})", 2, false, false, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + c.globals);
    MeshBundle bundle(Package(c.kind, c.globals));
    const MeshComponentObject& o = *bundle.object;
    EXPECT_EQ(o.m_mesh_role, c.role);
    EXPECT_EQ(o.m_is_body, c.body);
    // A cloth that is a head by its flags tracks the body even with enablebodytrack at 0, yet
    // facepup, also role 1, does not.
    EXPECT_EQ(o.m_enable_body_track, c.body_track);
    EXPECT_EQ(o.m_use_brow_texture, c.brow);
    EXPECT_EQ(o.m_compose_head_texture, c.compose);
    EXPECT_EQ(o.m_use_beauty_texture, c.beauty);
    EXPECT_TRUE(o.m_need_init);
  }
}

// A donor needs three things: the head flag, replacement turned on, and a replace_dc list, which
// may be empty. Without the list the head is the master that receives draw calls. The cartoon
// template turns replacement on by itself, and with is_head at 0 it stays off, though the list is
// still read.
TEST(MeshObject, AReplacingHeadWithAReplaceListIsADonorThatStopsEarly) {
  const struct {
    const char* kind;
    const char* globals;
    bool donor, replacing;
    std::vector<std::string> replace_dc;
  } cases[] = {
      {"default",
       R"({"is_head": 1, "enable_replace_dc": 1, "replace_dc": ["a", "b"], "hat_type": 3})",
       true,
       true,
       {"a", "b"}},
      {"default", R"({"is_head": 1, "enable_replace_dc": 1, "replace_dc": []})", true, true, {}},
      {"cartoon", R"({"is_head": 1, "replace_dc": ["a"]})", true, true, {"a"}},
      {"default", R"({"is_head": 1, "enable_replace_dc": 1})", false, true, {}},  // the master
      {"default", R"({"is_head": 0, "enable_replace_dc": 1, "replace_dc": ["a"]})", false, false, {"a"}},
      {"default", R"({"is_head": 1, "replace_dc": ["a"]})", false, false, {"a"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + c.globals);
    // Every package carries a bone map, so an empty one in the object means that loading stopped
    // before reading it, not that the file was absent.
    MeshBundle bundle(WithMesh({"a", "b"}, {{"builtin_info.json", BuiltinName(c.kind)},
                                            {"globals.json", c.globals},
                                            {"boneMap_new.json", R"({"bone": {"index": 0, "parent": -1}})"}}));
    const MeshComponentObject& o = *bundle.object;
    EXPECT_EQ(o.m_enable_replace_dc, c.replacing);
    EXPECT_EQ(o.m_replace_dc, c.replace_dc);
    // A donor is not marked for initialisation, while the combine flag below is set for donors and
    // others alike.
    EXPECT_EQ(o.m_need_init, !c.donor);
    EXPECT_TRUE(o.m_need_combine);
    EXPECT_EQ(o.m_bounding_box, std::vector<float>(6, 0.0f));
    if (c.donor) {
      EXPECT_EQ(o.m_mesh_role, MeshComponentObject::kRoleNone);
      // The first row sets hat_type to 3, yet a donor keeps -1: the early stop comes before the
      // per-mesh settings. It is also not the 1 that a fully loaded object gets by default.
      EXPECT_EQ(o.m_hat_type, -1);
      EXPECT_EQ(o.m_bone_map.bones.size(), 0u);
    } else {
      EXPECT_NE(o.m_bone_map.bones.size(), 0u);
    }
  }
}

// Two closing digits make a draw call numbered, and the rest is its prefix. The first such prefix
// alone is tried: body01, hand01, hand02 merges nothing, because body has one member and hand is
// not looked at. Members need not be neighbours, so body03 joins after hand01. The group is named
// by the prefix plus "merged" and replaces one of that name from the globals, while other groups
// stay.
TEST(MeshObject, ABodyMergesTheNumberedDrawCallsOfItsFirstPrefix) {
  const struct {
    std::vector<std::string> drawcalls;
    const char* globals;
    std::map<std::string, std::vector<std::string>> groups;
    const char* prefix;
  } cases[] = {
      {{"body01", "body02", "hand01", "body03", "leg"}, "", {{"bodymerged", {"body01", "body02", "body03"}}}, "body"},
      {{"body01", "hand01", "hand02"}, "", {}, ""},  // the first prefix has one member
      {{"12", "13", "x1", "y2"}, "", {}, ""},        // too short, or one digit only
      {{"arm10", "arm11"},
       R"({"drawcall_combine_groups": {"armmerged": ["x"], "g": ["arm10"]}})",
       {{"armmerged", {"arm10", "arm11"}}, {"g", {"arm10"}}},
       "arm"},
  };
  for (const auto& c : cases) {
    MeshBundle bundle(Package("body", c.globals, c.drawcalls));
    EXPECT_EQ(bundle.object->m_drawcall_combine_groups, c.groups);
    EXPECT_EQ(bundle.object->m_merge_prefix, c.prefix);
  }
  // Only bodies merge.
  EXPECT_TRUE(MeshBundle(Package("cloth", "", {"body01", "body02"})).object->m_drawcall_combine_groups.empty());
}

TEST(MeshObject, EachObjectChangesOnlyItsOwnMeshCopy) {
  MeshBundle bundle(Package("hair", "", {"a", "b"}));
  // A second object of the same component shows whether a change in the first leaks through the
  // shared package mesh.
  auto other = bundle.AnotherObject();
  MeshComponentObject& first = *bundle.object;
  EXPECT_EQ(first.m_mesh, first.m_draw_mesh);
  EXPECT_NE(first.m_mesh, bundle.component->m_mesh);
  EXPECT_NE(first.m_mesh, other->m_mesh);

  // The donor also has a b, but only c is requested from it, so the result shows that just the
  // named draw call is taken.
  auto donor = MeshBundle(Package("hair", "", {"b", "c"}));
  first.AddReplaceDrawcall(donor.object, "c");
  ASSERT_EQ(first.m_replace_drawcalls.size(), 1u);
  // The stored entry refers to the donor's own mesh and not to a copy made when the entry is
  // added.
  EXPECT_EQ(first.m_replace_drawcalls[0].first, donor.object->m_mesh);
  Controller::ReplaceDrawcall_Impl(first.m_mesh, first.m_replace_drawcalls, first.m_draw_mesh, first.m_mesh,
                                   first.m_drawcall_combine_groups);
  // c is new to this mesh and comes after a and b. The other object and the component's mesh must
  // still list only a and b.
  EXPECT_EQ(kelo::test::DrawcallNames(*first.m_mesh), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(kelo::test::DrawcallNames(*other->m_mesh), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(kelo::test::DrawcallNames(*bundle.component->m_mesh), (std::vector<std::string>{"a", "b"}));
}

TEST(MeshObject, IdentityComesFromTheComponent) {
  MeshBundle bundle(
      WithMesh({"a"}, {{"builtin_info.json", BuiltinName("glass")}, {"globals.json", R"({"name": "g"})"}}));
  MeshComponentObject& o = *bundle.object;
  bundle.component->m_uuid = -4;
  bundle.component->m_handle = 12;
  // Capturing starts after loading, so the empty log expected below speaks for the getters alone.
  kelo::test::LogCapture log;
  EXPECT_EQ(o.GetType(), static_cast<int32_t>(Controller::ComponentType::Mesh));
  // Only 0 counts as an invalid UUID; a negative one is returned as it is and without a log line.
  EXPECT_EQ(o.GetUUID(), -4);
  // Two names exist side by side: this one is the template name from builtin_info.json, and
  // GetResourceName returns the name from globals.json.
  EXPECT_EQ(o.GetName(), "glass");
  EXPECT_EQ(o.GetNameEnum(), Controller::BundleTemplateType::Glass);
  EXPECT_EQ(o.GetResourceName(), "g");
  EXPECT_EQ(o.GetHandle(), 12);
  EXPECT_EQ(log.text(), "");

  bundle.component->m_uuid = 0;
  bundle.component->m_handle = 0;
  EXPECT_EQ(o.GetUUID(), 0);
  EXPECT_EQ(o.GetHandle(), 0);
  EXPECT_TRUE(log.Has("GetUUID: invalid UUID"));
  EXPECT_TRUE(log.Has("GetHandle: invalid handle"));

  log.Clear();
  // Without its component the object must still answer each getter, with fixed fallbacks instead
  // of a crash: 9 for the type, 23 for the template, empty names and 0 for the numbers.
  o.m_mesh_component = nullptr;
  EXPECT_EQ(o.GetType(), 9);
  EXPECT_EQ(o.GetUUID(), 0);
  EXPECT_EQ(o.GetName(), "");
  EXPECT_EQ(static_cast<int>(o.GetNameEnum()), 23);
  EXPECT_EQ(o.GetResourceName(), "");
  EXPECT_EQ(o.GetHandle(), 0);
  const std::string text = log.text();
  EXPECT_TRUE(log.Has("GetUUID: invalid UUID") && log.Has("GetHandle: invalid handle")) << text;
  // Two line ends mean that only the UUID and handle getters report the absent component; the type
  // and name getters stay silent.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
}

// Each field is first moved away from its reset value, so a field the reset skipped would be
// noticed. A null material is enough, because only the emptiness of the map is checked.
TEST(MeshObject, ResetStateReturnsToTheUnboundState) {
  MeshBundle bundle(Package("hair", ""));
  MeshComponentObject& o = *bundle.object;
  o.m_need_init = false;
  o.m_visible = false;
  o.m_mesh_role = 2;
  o.m_gender = 1;
  o.m_blendshape_count = 5;
  o.m_object_ubos["a"] = 7;
  o.m_vertex_shader_names["a"] = "vs";
  o.m_materials["a"] = nullptr;
  o.ResetState();
  EXPECT_TRUE(o.m_need_init);
  EXPECT_TRUE(o.m_visible);
  EXPECT_EQ(o.m_mesh_role, 0);
  EXPECT_EQ(o.m_gender, 0);
  EXPECT_EQ(o.m_blendshape_count, 0);
  EXPECT_TRUE(o.m_materials.empty());
  EXPECT_TRUE(o.m_vertex_shader_names.empty());
  EXPECT_EQ(o.m_object_ubos.size(), 1u);  // GL objects stay
  // 7 is no buffer created here, so the entry is removed by hand before the object is destroyed.
  o.m_object_ubos.clear();
}

}  // namespace

// Mesh objects prepared for drawing: the material keys each kind of part is given, the method
// keys as codes, the shaders of each draw call, and the object's box, blendshape count and flags.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/mesh/mesh.h"
#include "modules/avt_components/bundles/mesh_component_object.h"
#include "modules/avt_components/controller/controller_manager.h"
#include "modules/avt_components/params/controller_global_params.h"
#include "modules/avt_components/scene/scene_params.h"
#include "tests/core/log_capture.h"
#include "tests/modules/avt_components/bundles/mesh_package_fixtures.h"
#include "tests/modules/avt_components/params/controller_bundle.h"

namespace {

using json = nlohmann::json;
using kelo::test::MeshBundle;

using Box = std::vector<float>;
// Three minima, then three maxima, with each minimum above its maximum, so merging the first real
// box by min and max replaces all six values. It is expected wherever no draw call contributes a
// box.
const Box kEmptyBox{10000, 10000, 10000, -10000, -10000, -10000};
// Expected for an avatar draw call whose own list holds fewer than six values. Boxes are compared
// exactly, so these literals must round to the same floats the object stores.
const Box kHeadBox{-16.411f, 128.974f, -17.2265f, 16.411f, 179.322f, 19.4913f};

// A mesh object of one template over the given draw calls, a new scene, and controller data whose
// shaders are registered under short names.
struct Prepared {
  // Builds everything PreProcess reads but does not run it, so a test can still alter the mesh,
  // the scene or the materials before Run. The materials are keyed by draw call name and replace
  // whatever the package loaded.
  Prepared(const std::string& kind, const std::vector<std::string>& drawcalls, const json& materials,
           const std::string& globals = "")
      : bundle(kelo::test::TemplatePackage(kind, drawcalls, globals)),
        scene(Controller::MakeGLReleasable<Controller::SceneParams>(nullptr, -1)),
        controller(kelo::test::GlobalData({})) {
    // Each fragment source gets a text of its own, so the name found after a run tells which
    // shader was picked for a draw call.
    controller->vert_default = "vs";
    controller->frag_default = "fs_default";
    controller->frag_eye = "fs_eye";
    controller->frag_head = "fs_head";
    controller->frag_body = "fs_body";
    controller->frag_hair = "fs_hair";
    controller->frag_facepup = "fs_facepup";
    controller->frag_cartoon = "fs_cartoon";
    object().m_materials_json = materials;
  }
  Controller::MeshComponentObject& object() { return *bundle.object; }
  // Uses at(), so a row listing more values than the mesh has draw calls throws instead of writing
  // past the end.
  kelo::MeshPrimitive& drawcall(size_t i) { return object().m_draw_mesh->primitives.at(i); }
  // May be called repeatedly on one object. PreProcess rewrites m_materials_json in place, so a
  // later run starts from the upgraded materials of the earlier one.
  void Run() { object().PreProcess(scene, controller); }

  MeshBundle bundle;
  std::shared_ptr<Controller::SceneParams> scene;
  std::shared_ptr<Controller::ControllerGlobalParams> controller;
};

// Every row prepares a fresh object with a single draw call. The kind decides material_type
// whatever the material said: a body part given 3 ends with 1, a cloth given 2 ends with 0. Within
// a kind, the draw call's name or a material key can refine the result. Glass with
// has_transparency 1 takes glass_color, while glass with enable_transparency 0.5 takes
// glass_frame_color.
TEST(MeshObjectPreProcess, EachMeshKindGetsItsMaterialKeysAndShader) {
  const struct {
    const char* kind;
    const char* drawcall;
    // A given color_from does not survive either: EyeRight arrives with hair_color and leaves with
    // iris_color. Keys the upgrade does not handle, such as from_skin_color, stay in the material.
    const char* material;
    // Compared as a whole, so a surplus key fails the row just as a missing one does. JSON numbers
    // compare by value, hence 1.0 equals 1, but a float widened to double keeps its rounding:
    // 0.15f is 0.15000000596046448, and writing 0.15 here would not match.
    const char* expected;  // the whole material afterwards
    const char* fragment;
  } cases[] = {
      {"avatar", "Eyelash", R"({"material_type": 1, "color_from": "skin_color"})",
       R"({"material_type": 0, "color_from": "", "base_color_only": 1.0, "use_facebeauty": 1.0,
           "is_eyelash": 1.0, "alpha_change_type": 0, "color_change_type": 1})",
       "fs_default"},
      {"avatar", "Teeth", "{}",
       R"({"material_type": 0, "color_from": "", "enable_directional_light_ao": 1.0, "alpha_change_type": 0,
           "color_change_type": 1})",
       "fs_default"},
      {"avatar", "EyeRight", R"({"color_from": "hair_color", "enable_change_color": 0})",
       R"({"material_type": 1, "enable_directional_light_ao": 1.0, "enable_change_color": 1.0,
           "color_from": "iris_color", "alpha_change_type": 0, "color_change_type": 1})",
       "fs_eye"},
      {"avatar", "eyeL", "{}",
       R"({"material_type": 1, "enable_directional_light_ao": 1.0, "enable_change_color": 1.0,
           "color_from": "iris_color", "alpha_change_type": 0, "color_change_type": 1})",
       "fs_eye"},
      // Names match exactly: another letter case is a head draw call of no special kind.
      {"avatar", "eyeleft", "{}",
       R"({"material_type": 1, "enable_directional_light_ao": 1.0, "color_from": "", "alpha_change_type": 0,
           "color_change_type": 1})",
       "fs_head"},
      {"avatar", "Face", R"({"from_skin_color": 1})",
       R"({"material_type": 1, "enable_directional_light_ao": 1.0, "from_skin_color": 1, "color_from": "skin_color",
           "alpha_change_type": 0, "color_change_type": 0})",
       "fs_head"},
      {"body", "EyeLeft", R"({"material_type": 3})",
       R"({"material_type": 1, "color_from": "", "alpha_change_type": 0, "color_change_type": 1})", "fs_body"},
      {"hair", "a", R"({"tex_changemask": "mask.png"})",
       R"({"material_type": 2, "tex_changemask": "mask.png", "tex_change_mask": "mask.png", "color_from": "",
           "alpha_change_type": 0, "color_change_type": 1})",
       "fs_hair"},
      {"hair", "a", R"({"tex_changemask": "old.png", "tex_change_mask": "new.png"})",
       R"({"material_type": 2, "tex_changemask": "old.png", "tex_change_mask": "new.png", "color_from": "",
           "alpha_change_type": 0, "color_change_type": 1})",
       "fs_hair"},
      {"cloth", "a", R"({"material_type": 2})",
       R"({"material_type": 0, "color_from": "", "alpha_change_type": 0, "color_change_type": 1})", "fs_default"},
      {"hat", "a", R"({"specular_level": 0.9})",
       R"({"material_type": 0, "enable_change_color": 1.0, "use_alpha_as_mask": 1.0,
           "specular_level": 0.15000000596046448, "color_from": "hat_color", "alpha_change_type": 0,
           "color_change_type": 1})",
       "fs_default"},
      {"glass", "a", R"({"has_transparency": 1})",
       R"({"material_type": 0, "has_transparency": 1, "color_from": "glass_color", "enable_change_color": 1.0,
           "use_alpha_as_mask": 0.0, "alpha": 0.30000001192092896, "alpha_change_type": 0,
           "color_change_type": 1})",
       "fs_default"},
      {"glass", "a", R"({"enable_transparency": 0.5})",
       R"({"material_type": 0, "enable_transparency": 0.5, "color_from": "glass_frame_color",
           "enable_change_color": 1.0, "use_alpha_as_mask": 0.0, "alpha": 0.30000001192092896,
           "alpha_change_type": 0, "color_change_type": 1})",
       "fs_default"},
      {"decoration", "a", "{}",
       R"({"material_type": 0, "color_from": "", "alpha_change_type": 0, "color_change_type": 1})", "fs_default"},
      {"facepup", "EyeRight", "{}",
       R"({"material_type": 3, "color_from": "iris_color", "alpha_change_type": 0, "color_change_type": 1})",
       "fs_facepup"},
      {"facepup", "Brow", "{}",
       R"({"material_type": 3, "color_from": "eyebrow_color", "alpha_change_type": 0, "color_change_type": 1})",
       "fs_facepup"},
      {"facepup", "Neck", "{}",
       R"({"material_type": 3, "color_from": "", "alpha_change_type": 0, "color_change_type": 1})", "fs_facepup"},
      {"cartoon", "a", "{}",
       R"({"material_type": 4, "tex_base_color": "white", "color_from": "", "alpha_change_type": 0,
           "color_change_type": 1})",
       "fs_cartoon"},
      {"cartoon", "a", R"({"tex_albedo_map": "albedo.png"})",
       R"({"material_type": 4, "tex_albedo_map": "albedo.png", "tex_base_color": "albedo.png", "color_from": "",
           "alpha_change_type": 0, "color_change_type": 1})",
       "fs_cartoon"},
      {"cartoon", "a", R"({"tex_albedo_map": "albedo.png", "tex_base_color": "base.png"})",
       R"({"material_type": 4, "tex_albedo_map": "albedo.png", "tex_base_color": "base.png", "color_from": "",
           "alpha_change_type": 0, "color_change_type": 1})",
       "fs_cartoon"},
      {"no template", "a", R"({"material_type": 4})",
       R"({"material_type": 0, "color_from": "", "alpha_change_type": 0, "color_change_type": 1})", "fs_default"},
      // String keys of another kind count as absent.
      {"hair", "a", R"({"tex_changemask": 3})",
       R"({"material_type": 2, "tex_changemask": 3, "color_from": "", "alpha_change_type": 0,
           "color_change_type": 1})",
       "fs_hair"},
      {"cartoon", "a", R"({"tex_albedo_map": null})",
       R"({"material_type": 4, "tex_albedo_map": null, "tex_base_color": "white", "color_from": "",
           "alpha_change_type": 0, "color_change_type": 1})",
       "fs_cartoon"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + c.drawcall + " " + c.material);
    Prepared p(c.kind, {c.drawcall}, {{c.drawcall, json::parse(c.material)}});
    p.Run();
    // The outer object is compared too, so the run must not add or drop a material entry.
    EXPECT_EQ(p.object().m_materials_json, json({{c.drawcall, json::parse(c.expected)}}));
    // The vertex shader is the same for every kind; only the fragment shader varies. Both maps are
    // keyed by draw call name and must hold exactly this one entry.
    EXPECT_EQ(p.object().m_vertex_shader_names, (std::map<std::string, std::string>{{c.drawcall, "vs"}}));
    EXPECT_EQ(p.object().m_fragment_shader_names, (std::map<std::string, std::string>{{c.drawcall, c.fragment}}));
  }
}

// A method given as a string is replaced by its number, matched with letter case. An unknown or
// empty colour method falls back to 1, and an unknown alpha method such as "Offset" to 0. Values
// that are not strings, including null, 2.5 and an array, pass through untouched, which is what
// lets an already converted material be prepared again.
TEST(MeshObjectPreProcess, MethodNamesBecomeCodes) {
  const struct {
    const char* key;
    json given;
    json expected;
  } cases[] = {
      {"color_change_type", "hue_saturation", 4},
      {"color_change_type", "hsv_saturation_bright_shift", 3},
      {"color_change_type", "HSV", 1},
      {"color_change_type", "", 1},
      {"color_change_type", 3, 3},
      {"color_change_type", json::array({2}), json::array({2})},
      {"alpha_change_type", "offset", 2},
      {"alpha_change_type", "override", 1},
      {"alpha_change_type", "Offset", 0},
      {"alpha_change_type", 2, 2},
      {"alpha_change_type", 2.5, 2.5},
      {"alpha_change_type", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + c.given.dump());
    // Cloth adds the same defaults to both keys as other plain kinds do, so what is read back
    // depends on the given value alone.
    Prepared p("cloth", {"a"}, {{"a", {{c.key, c.given}}}});
    p.Run();
    EXPECT_EQ(p.object().m_materials_json["a"][c.key], c.expected);
  }
}

// The object's box is the union of the boxes of draw calls whose material is a JSON object. For a
// and b the minima are min(-1,-4)=-4, min(-2,0)=-2, min(-3,0)=-3 and the maxima max(1,0)=1,
// max(2,5)=5, max(3,0)=3. A material that is a plain number, or a materials value that is an
// array, leaves the box empty.
TEST(MeshObjectPreProcess, BoundingBoxOfTheDrawCallsWithMaterials) {
  const Box a{-1, -2, -3, 1, 2, 3};
  const Box b{-4, 0, 0, 0, 5, 0};
  const struct {
    const char* kind;
    std::vector<std::string> drawcalls;
    // A list needs at least six values to count as a box. With fewer, an avatar part stands in
    // with the standard head, and a body part adds nothing.
    std::vector<Box> boxes;  // per draw call
    json materials;
    Box expected;
  } cases[] = {
      {"body", {"a"}, {a}, {{"a", json::object()}}, a},
      {"body", {"a", "b"}, {a, b}, {{"a", json::object()}, {"b", json::object()}}, {-4, -2, -3, 1, 5, 3}},
      // Two draw calls of one name share its material and both count.
      {"body", {"a", "a"}, {a, b}, {{"a", json::object()}}, {-4, -2, -3, 1, 5, 3}},
      // A draw call without a material does not count.
      {"body", {"a", "b"}, {a, b}, {{"a", json::object()}, {"c", json::object()}}, a},
      {"body", {"a"}, {a}, {{"a", 1}}, kEmptyBox},
      {"body", {"a"}, {a}, json::array(), kEmptyBox},
      // Lists of more than six values: the first six are the box.
      {"body", {"a"}, {{-1, -2, -3, 1, 2, 3, -100}}, {{"a", json::object()}}, a},
      {"body", {"a"}, {{}}, {{"a", json::object()}}, kEmptyBox},
      {"body", {"a"}, {{1, 2, 3, 4}}, {{"a", json::object()}}, kEmptyBox},
      // Avatar draw calls without a box stand for a standard head.
      {"avatar", {"Face"}, {{}}, {{"Face", json::object()}}, kHeadBox},
      {"avatar", {"Face"}, {{1, 2, 3, 4}}, {{"Face", json::object()}}, kHeadBox},
      {"avatar", {"Face", "Neck"}, {{}, {-20, 0, 0, 0, 0, 30}}, {{"Face", json::object()}, {"Neck", json::object()}},
       {-20, 0, -17.2265f, 16.411f, 179.322f, 30}},
      {"avatar", {"Face"}, {{}}, json::object(), kEmptyBox},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + c.materials.dump());
    Prepared p(c.kind, c.drawcalls, c.materials);
    // Written straight into the mesh after loading and before Run, because PreProcess reads the
    // bounds from there.
    for (size_t i = 0; i < c.boxes.size(); ++i) p.drawcall(i).bounding = c.boxes[i];
    p.Run();
    // Exact float equality works here because a union only picks among its inputs and computes no
    // new value. In the row with Face and Neck, Face supplies the head box and Neck pulls x down
    // to -20, y down to 0 and z up to 30.
    EXPECT_EQ(p.object().m_bounding_box, c.expected);
  }
}

// The count starts from what the mesh declares, or for hair declaring zero, from the fewest
// targets among draw calls with a material. It is then lowered to the smallest non-zero target
// count of any draw call. Hair with 52, 52 and 30 starts at 52 and ends at 30.
TEST(MeshObjectPreProcess, BlendshapeCountNeverExceedsADrawCall) {
  const struct {
    const char* kind;
    int32_t mesh_count;
    // Zero means the draw call does not morph at all, so it sets no bound: body with 52, 52 and 0
    // keeps 52.
    std::vector<size_t> targets;  // per draw call a, b, c
    int32_t expected;
  } cases[] = {
      // Hair whose mesh declares none takes the fewest targets of its drawn draw calls.
      {"hair", 0, {52, 48, 0}, 48},
      {"hair", 0, {0, 0, 0}, 0},
      {"body", 0, {52, 48, 0}, 0},
      {"body", 52, {52, 52, 0}, 52},
      // A draw call with fewer targets than the mesh declares bounds the count.
      {"avatar", 52, {52, 48, 0}, 48},
      // Draw call c has no material: hair does not take its count, but it bounds every count.
      {"hair", 0, {52, 52, 30}, 30},
      {"body", 52, {52, 52, 30}, 30},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.mesh_count));
    // The third draw call is left without a material on purpose, to separate the two steps: it is
    // passed over when hair picks its count, yet still limits the result.
    Prepared p(c.kind, {"a", "b", "c"}, {{"a", json::object()}, {"b", json::object()}});
    p.object().m_draw_mesh->blendshape_cnt = c.mesh_count;
    // Only the number of targets matters here, so default-made ones are enough.
    for (size_t i = 0; i < c.targets.size(); ++i) p.drawcall(i).morph.targets.resize(c.targets[i]);
    p.Run();
    EXPECT_EQ(p.object().m_blendshape_count, c.expected);
  }
}

// The recompute flag weighs the package's face-shape indices against the scene's count of general
// shapes. With 67 in the scene, index 70 lies beyond them and turns it on, while 3 and 0 both lie
// within and leave it off. A package that lists no groups has it on, unless the scene's count is
// zero.
TEST(MeshObjectPreProcess, FacepupAndArMaskFlags) {
  const struct {
    const char* globals;
    int scene_count;
    bool expected;
  } facepup[] = {
      {"", 67, true},
      {R"({"facepup_bs_groups": {"eye": {"big": 3, "small": 70}}})", 67, true},
      {R"({"facepup_bs_groups": {"eye": {"big": 3}, "nose": {"flat": 0}}})", 67, false},
      {"", 0, false},
  };
  for (const auto& c : facepup) {
    SCOPED_TRACE(c.globals);
    // No materials are given, so the flag must come from the package and scene alone.
    Prepared p("cloth", {"a"}, json::object(), c.globals);
    p.scene->bs_map.m_num_general_facial_bs = c.scene_count;
    p.object().m_draw_mesh->blendshape_cnt = 80;  // every face-shape index names a blendshape
    p.Run();
    EXPECT_EQ(p.object().m_facepup_recompute, c.expected);
  }

  // One draw call is enough to set the AR mask flag, but 0.5 is not: a keeps 0.5 throughout, and
  // the result follows b. The third draw call has no material and must not disturb it.
  Prepared p("cloth", {"a", "b", "c"},
             {{"a", {{"depth_to_alpha_mask_in_ar_mode", 0.5}}}, {"b", {{"depth_to_alpha_mask_in_ar_mode", 1}}}});
  p.Run();
  EXPECT_TRUE(p.object().m_depth_to_alpha_mask_in_ar_mode);
  // A JSON boolean works like the number 1.
  p.object().m_materials_json["b"]["depth_to_alpha_mask_in_ar_mode"] = true;
  p.Run();
  EXPECT_TRUE(p.object().m_depth_to_alpha_mask_in_ar_mode);
  // The flag is worked out afresh on each run, so it drops back to false instead of staying set
  // from the runs before.
  p.object().m_materials_json["b"]["depth_to_alpha_mask_in_ar_mode"] = false;
  p.Run();
  EXPECT_FALSE(p.object().m_depth_to_alpha_mask_in_ar_mode);
}

// Colour names found under color_from and outline_color_from are registered with the manager as
// parameters, each with a companion ending in _intensity. This has to happen before the upgrade
// overwrites color_from, since for cloth that key ends up empty.
TEST(MeshObjectPreProcess, ColourNamesOfMaterialsBecomeParameters) {
  Controller::ControllerManager& manager = Controller::ControllerManager::GetInstance();
  // The manager is a singleton shared with other tests in the process. Were a name already
  // registered, finding it after the run would prove nothing.
  for (const char* name : {"cuff_color", "rim_color", "sash_color"}) ASSERT_EQ(manager.m_param_setters.count(name), 0u);
  Prepared p("cloth", {"a", "b"},
             {{"a", {{"color_from", "cuff_color"}, {"outline_color_from", "rim_color"}}},
              {"b", {{"color_from", 5}, {"outline_color_from", "sash_color"}}},
              {"c", {{"color_from", "absent_drawcall_color"}}}});
  // Must exist before Run to catch the warning about b's numeric color_from.
  kelo::test::LogCapture log;
  p.Run();
  for (const char* name : {"cuff_color", "cuff_color_intensity", "rim_color", "rim_color_intensity", "sash_color"})
    EXPECT_EQ(manager.m_param_setters.count(name), 1u) << name;
  // Only draw calls of the mesh are prepared.
  EXPECT_EQ(manager.m_param_setters.count("absent_drawcall_color"), 0u);
  // The wrong type is reported and does not stop the material: sash_color, from b's other key, is
  // registered all the same.
  EXPECT_TRUE(log.Has("PreProcess: material b key color_from is not a string and counts as absent")) << log.text();
  // The upgrade then names b's colour afresh.
  EXPECT_EQ(p.object().m_materials_json["b"]["color_from"], "");
}

// The first run turns method names into numbers and fills in keys; the second must accept its own
// output and change nothing. Face's hsv_bright_shift becomes 2, and Eyelash's hue_saturation flag
// becomes color_change_type 4.
TEST(MeshObjectPreProcess, ASecondRunGivesTheSameResult) {
  Prepared p("avatar", {"Face", "EyeLeft", "Eyelash"},
             {{"Face", {{"color_change_type", "hsv_bright_shift"}, {"alpha_change_type", "offset"}}},
              {"EyeLeft", {{"from_skin_color", 1}}},
              {"Eyelash", {{"hue_saturation", 1}}}});
  // Only EyeLeft gets a box; the other two stand for the standard head, so the union mixes both
  // sources.
  p.drawcall(1).bounding = {-1, -2, -3, 1, 2, 3};
  p.Run();
  // These are copies, not references, since the second run writes to the same members and a
  // reference would compare equal to itself.
  const json materials = p.object().m_materials_json;
  const Box box = p.object().m_bounding_box;
  const auto fragments = p.object().m_fragment_shader_names;
  EXPECT_EQ(materials["Face"]["color_change_type"], 2);
  EXPECT_EQ(materials["Eyelash"]["color_change_type"], 4);
  EXPECT_EQ(fragments, (std::map<std::string, std::string>{
                           {"EyeLeft", "fs_eye"}, {"Eyelash", "fs_default"}, {"Face", "fs_head"}}));
  p.Run();
  EXPECT_EQ(p.object().m_materials_json, materials);
  EXPECT_EQ(p.object().m_bounding_box, box);
  EXPECT_EQ(p.object().m_fragment_shader_names, fragments);
}

TEST(MeshObjectPreProcess, WithoutMaterialsOnlyTheObjectWideValues) {
  // Three ways of having no material for draw call a: a null value, an empty object, and an object
  // that names something else.
  for (const json& materials : {json(), json::object(), json::parse(R"({"other": {}})")}) {
    SCOPED_TRACE(materials.dump());
    Prepared p("hair", {"a"}, materials, R"({"facepup_bs_groups": {"g": {"x": 0}}})");
    p.object().m_draw_mesh->blendshape_cnt = 5;
    // Set beforehand so that the check below shows the run clearing it, not merely leaving a
    // default.
    p.object().m_depth_to_alpha_mask_in_ar_mode = true;
    p.Run();
    EXPECT_EQ(p.object().m_bounding_box, kEmptyBox);
    EXPECT_TRUE(p.object().m_vertex_shader_names.empty());
    EXPECT_TRUE(p.object().m_fragment_shader_names.empty());
    // Hair keeps the count its mesh declares; counting targets is only for a declared zero.
    EXPECT_EQ(p.object().m_blendshape_count, 5);
    EXPECT_FALSE(p.object().m_facepup_recompute);
    EXPECT_FALSE(p.object().m_depth_to_alpha_mask_in_ar_mode);
  }
  // The other material is still upgraded.
  Prepared p("hair", {"a"}, json::parse(R"({"other": {}})"));
  p.Run();
  // A material that matches no draw call gains just these two keys. There is no material_type or
  // alpha_change_type, unlike the materials of prepared draw calls.
  EXPECT_EQ(p.object().m_materials_json, json::parse(R"({"other": {"color_from": "", "color_change_type": 1}})"));
}

}  // namespace

// Older material settings brought to the current colour model, and the head reset back to the
// package.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/gl/gl_texture.h"
#include "core/mesh/mesh.h"
#include "modules/avt_components/bundles/mesh_component.h"
#include "modules/avt_components/bundles/mesh_component_object.h"
#include "modules/avt_components/controller/controller_manager.h"
#include "support/mesh_package_writer.h"
#include "tests/core/log_capture.h"
#include "tests/modules/avt_components/bundles/mesh_package_fixtures.h"

namespace {

using json = nlohmann::json;
using Controller::ControllerManager;
using kelo::test::BuiltinName;
using kelo::test::DrawcallNames;
using kelo::test::MeshBundle;
using kelo::test::PackageEntries;

// A mesh object of that template name (and globals.json) whose settings are `materials`,
// upgraded once.
json Upgraded(const std::string& kind, const json& materials, const std::string& globals = "") {
  // The package's own settings are overwritten before the upgrade, so the result depends only on
  // the template name, the globals and `materials`. The bundle dies at the end of the call; the
  // return copies the settings out of the object, so callers may keep them.
  MeshBundle bundle(kelo::test::TemplatePackage(kind, {"a"}, globals));
  bundle.object->m_materials_json = materials;
  bundle.object->UpgradeMaterials(nullptr);
  return bundle.object->m_materials_json;
}

// Rows are compared as whole objects, so a key too many fails as much as a missing one. The rows
// also fix where enable_change_color appears: only when a hair flag itself picks the colour. With
// from_hair_color and from_skin_color both 1, skin wins and the key is absent; a color_from that
// already says hair_color does not add it either.
TEST(MaterialUpgrade, ColourSourceAndMethodFromOlderFlags) {
  // Method flags go by their own order, not by key order: hsv_bright_shift and hue_saturation both
  // at 1 give 4, the value of hue_saturation, although hsv_bright_shift sorts first. At 0.6, with
  // hue_saturation_shading at 0.5 and so off, hsv_bright_shift gives its own 2. Skin stands above
  // all of this: a given method 3 becomes 0.
  const struct {
    const char* kind;
    const char* globals;
    const char* material;
    const char* expected;
  } cases[] = {
      // Several colour flags: the last in key order wins; skin means the rgb method.
      {"body", "", R"({"from_hair_color": 1, "from_skin_color": 1})",
       R"({"from_hair_color": 1, "from_skin_color": 1, "color_from": "skin_color", "color_change_type": 0})"},
      {"body", "", R"({"from_beard_color": 1, "from_spectacle_frame_color": 0.7})",
       R"({"from_beard_color": 1, "from_spectacle_frame_color": 0.7, "color_from": "glass_frame_color",
           "color_change_type": 1})"},
      // 0.5 is off.
      {"body", "", R"({"from_hair_color": 0.5})",
       R"({"from_hair_color": 0.5, "color_from": "", "color_change_type": 1})"},
      {"body", "", R"({"from_hair_color": true})",
       R"({"from_hair_color": true, "color_from": "hair_color", "enable_change_color": 1.0, "color_change_type": 1})"},
      {"body", "", R"({"from_lens_color": 1})", R"({"from_lens_color": 1, "color_from": "glass_color",
                                                     "color_change_type": 1})"},
      // Without a flag the part kind chooses.
      {"glass", "", "{}", R"({"color_from": "glass_frame_color", "color_change_type": 1})"},
      {"glass", "", R"({"is_lens": 1})", R"({"is_lens": 1, "color_from": "glass_color", "color_change_type": 1})"},
      {"glass", "", R"({"is_lens": 0.5})", R"({"is_lens": 0.5, "color_from": "glass_frame_color",
                                               "color_change_type": 1})"},
      {"hat", "", "{}", R"({"color_from": "hat_color", "color_change_type": 1})"},
      {"cloth", R"({"is_hat": 1.5})", "{}", R"({"color_from": "hat_color", "color_change_type": 1})"},
      {"hair", "", "{}", R"({"color_from": "", "color_change_type": 1})"},
      // A colour already named is kept as it is.
      {"body", "", R"({"color_from": "hair_color", "from_skin_color": 1})",
       R"({"color_from": "hair_color", "from_skin_color": 1, "color_change_type": 1})"},
      {"body", "", R"({"color_from": "skin_color", "color_change_type": 3})",
       R"({"color_from": "skin_color", "color_change_type": 0})"},
      // Method flags: the first set in their order wins; a method already given stays, of any kind.
      {"body", "", R"({"hsv_bright_shift": 1, "hue_saturation": 1})",
       R"({"hsv_bright_shift": 1, "hue_saturation": 1, "color_from": "", "color_change_type": 4})"},
      {"body", "", R"({"hue_saturation_shading": 0.5, "hsv_bright_shift": 0.6, "hsv_saturation_bright_shift": 0})",
       R"({"hue_saturation_shading": 0.5, "hsv_bright_shift": 0.6, "hsv_saturation_bright_shift": 0,
           "color_from": "", "color_change_type": 2})"},
      {"body", "", R"({"hue_saturation_shading": 1})",
       R"({"hue_saturation_shading": 1, "color_from": "", "color_change_type": 5})"},
      {"body", "", R"({"color_change_type": "hsv"})", R"({"color_change_type": "hsv", "color_from": ""})"},
      // Kinds the model does not know count as absent.
      {"body", "", R"({"from_hair_color": "1", "hue_saturation": [1]})",
       R"({"from_hair_color": "1", "hue_saturation": [1], "color_from": "", "color_change_type": 1})"},
      {"glass", "", R"({"is_lens": "yes"})", R"({"is_lens": "yes", "color_from": "glass_frame_color",
                                                "color_change_type": 1})"},
      {"body", "", R"({"color_from": 5, "from_iris_color": 1})",
       R"({"color_from": "iris_color", "from_iris_color": 1, "color_change_type": 1})"},
  };
  for (const auto& c : cases) {
    // The template name and the input settings label a failing row, since all rows share the same
    // expectation line.
    SCOPED_TRACE(std::string(c.kind) + " " + c.material);
    // The nested braces build a JSON object with the single member a, the draw call name that
    // Upgraded writes into its package.
    const json upgraded = Upgraded(c.kind, {{"a", json::parse(c.material)}}, c.globals);
    // JSON numbers compare by value here, so an expected 1 also matches a stored 1.0; the check
    // does not fix whether the upgrade writes integers or floats.
    EXPECT_EQ(upgraded, json({{"a", json::parse(c.expected)}}));
  }
}

// Bad settings are passed over at two levels: one material that is no object, and a whole settings
// value that is no object. Neither may throw or be turned into an object.
TEST(MaterialUpgrade, SettingsThatAreNoObjectsAreLeftAlone) {
  kelo::test::LogCapture log;
  // Material a is the number 7 and stays 7, while b after it still gets its two defaults, so one
  // bad entry must not end the walk over the materials.
  EXPECT_EQ(Upgraded("body", json::parse(R"({"a": 7, "b": {}})")),
            json::parse(R"({"a": 7, "b": {"color_from": "", "color_change_type": 1}})"));
  EXPECT_TRUE(log.Has("UpgradeMaterials: material a is no object and is left alone")) << log.text();
  // Null, an array and a string stand for the whole settings. Each must come back equal to what
  // went in, so null is not replaced by an empty object.
  for (const json& settings : {json(), json::parse("[1, 2]"), json("text")}) {
    SCOPED_TRACE(settings.dump());
    EXPECT_EQ(Upgraded("body", settings), settings);
  }
  EXPECT_TRUE(log.Has("UpgradeMaterials: the material settings are no object and are left alone"));
}

TEST(MaterialUpgrade, ColourNamesBecomeParametersOnce) {
  // The manager is one instance for the whole process, and names registered in it outlive a test.
  // The check on the next line is therefore a precondition: no earlier test may have registered
  // caidan_color, or the registration below would prove nothing.
  ControllerManager& manager = ControllerManager::GetInstance();
  ASSERT_EQ(manager.m_param_setters.count("caidan_color"), 0u);
  // Materials a and b name the same colour so that a second registration would show up in the log.
  // Material c already has its color_from and needs no conversion.
  const json materials = json::parse(R"({"a": {"from_caidan_color": 1}, "b": {"from_caidan_color": 1},
                                         "c": {"color_from": "lapel_color"}})");
  kelo::test::LogCapture log;
  MeshBundle bundle(kelo::test::TemplatePackage("cloth", {"a"}));
  bundle.object->m_materials_json = materials;
  bundle.object->UpgradeMaterials(nullptr);
  const json once = bundle.object->m_materials_json;
  // One colour name yields two parameters, the colour itself and the same name with _intensity
  // added, each with its own setter.
  EXPECT_EQ(manager.m_param_setters.at("caidan_color"), &ControllerManager::ParamSetterColor);
  EXPECT_EQ(manager.m_param_setters.at("caidan_color_intensity"), &ControllerManager::ParamSetterColorIntensity);
  const std::string line = "BindColorSetterTo:register color setter: caidan_color";
  const std::string text = log.text();
  // This has to be an ASSERT. Without a first match, find returns npos, npos + 1 wraps to 0, and
  // the search below would find nothing and pass.
  ASSERT_NE(text.find(line), std::string::npos) << text;
  // The search goes on one character past the first match, so a second registration line anywhere
  // later fails. A line for caidan_color_intensity would match as well, because it begins with the
  // same text.
  EXPECT_EQ(text.find(line, text.find(line) + 1), std::string::npos) << text;
  // A name the material already held is the preprocessing's to register, not the upgrade's.
  EXPECT_EQ(manager.m_param_setters.count("lapel_color"), 0u);

  // A second run changes nothing and registers nothing; only skin's method is put back.
  log.Clear();
  bundle.object->UpgradeMaterials(nullptr);
  EXPECT_EQ(bundle.object->m_materials_json, once);
  EXPECT_FALSE(log.Has("register color setter")) << log.text();
  // Material d arrives after the earlier runs with skin as its colour and method 4. The next run
  // must set the method to 0, although both keys are already present.
  bundle.object->m_materials_json["d"] = {{"color_from", "skin_color"}, {"color_change_type", 4}};
  bundle.object->UpgradeMaterials(nullptr);
  EXPECT_EQ(bundle.object->m_materials_json["d"]["color_change_type"], 0);
}

// A head that takes draw calls from other heads: draw calls a and b, feature points, and one
// texture its materials name.
PackageEntries ReplacingHead(bool with_materials) {
  // Both draw calls share one triangle, as only their names and the feature points matter to the
  // reset. The globals hold no replace_dc list, so the object takes draw calls rather than giving
  // them.
  kelo::test::PkgDrawCall a, b;
  a.name = "a";
  b.name = "b";
  a.indices = b.indices = {0, 1, 2};
  kelo::test::PackageSpec spec = kelo::test::MakeSpec({a, b});
  spec.feature_pos = {1.0f, 2.0f, 3.0f};
  const kelo::test::Package mesh = kelo::test::WritePackage(spec);
  PackageEntries files = {{"builtin_info.json", BuiltinName("cloth")},
                          {"globals.json", R"({"is_head": 1, "enable_replace_dc": 1})"},
                          {"avatar.json", mesh.HeaderText()},
                          {"avatar.bin", std::string(mesh.blob.begin(), mesh.blob.end())},
                          {"skin.png", kelo::test::SolidImage(2, 2, 0xFF204060)}};
  // skin.png is in the package either way, but without materials.json nothing names it, and the
  // object then starts with no textures.
  if (with_materials)
    files["materials.json"] = R"({"a": {"tex_base_color": "skin.png", "from_hair_color": 1}, "b": {}})";
  return files;
}

TEST(HeadReset, RestoresThePackageAndAsksForCombiningAndUpdate) {
  for (const bool with_materials : {true, false}) {
    SCOPED_TRACE(with_materials);
    MeshBundle bundle(ReplacingHead(with_materials));
    Controller::MeshComponentObject& head = *bundle.object;
    ASSERT_TRUE(head.m_enable_replace_dc);
    // This is a copy taken before the object is disturbed, and the textures after the reset are
    // compared with it.
    const auto initial_textures = head.m_origin_textures;
    ASSERT_EQ(initial_textures.size(), with_materials ? 1u : 0u);

    // What binding and replacement do to a head: other draw calls, settings and textures.
    auto replaced = std::make_shared<kelo::Mesh>();
    replaced->primitives.resize(1);
    replaced->primitives[0].name = "donor";
    // The weak pointers show whether the reset lets go of the old meshes. The local `replaced` is
    // moved into the head below, because a strong reference left here would keep the donor mesh
    // alive and fail the expiry check.
    const std::weak_ptr<kelo::Mesh> old_base = head.m_mesh;
    const std::weak_ptr<kelo::Mesh> old_draw = replaced;
    head.m_draw_mesh = std::move(replaced);
    head.m_feature_pos.clear();
    head.m_materials_json = {{"a", {{"material_type", 4}}}};
    head.m_textures["skin.png"] = std::make_shared<GLTexture>();
    head.m_textures["other.png"] = std::make_shared<GLTexture>();
    // Both flags are cleared first, so finding them true afterwards can only come from the reset.
    head.m_need_combine = head.m_lazy_update = false;
    bundle.component->m_mesh->vao = 9;  // the package mesh's GL names stay its own

    head.ResetBlendShapeAndMaterial(nullptr);
    // 9 names no vertex array made here. It is taken back before the first ASSERT, which could
    // leave the test early with the number still in the mesh.
    bundle.component->m_mesh->vao = 0;

    ASSERT_TRUE(head.m_mesh);
    // After the reset one fresh copy serves as both base and draw mesh. It is not the component's
    // mesh, and its vao is 0 rather than the 9 set above, so GL names are not carried into the
    // copy.
    EXPECT_EQ(head.m_mesh, head.m_draw_mesh);
    EXPECT_NE(head.m_mesh, bundle.component->m_mesh);
    EXPECT_EQ(head.m_mesh->vao, 0u);
    EXPECT_EQ(DrawcallNames(*head.m_mesh), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(old_base.expired());
    EXPECT_TRUE(old_draw.expired());
    EXPECT_EQ(head.m_feature_pos, (std::vector<float>{1.0f, 2.0f, 3.0f}));
    if (with_materials) {
      // The reset goes back to the package's settings and upgrades them again: material_type is
      // gone, and a has the colour keys that materials.json itself does not hold.
      EXPECT_EQ(head.m_materials_json, json::parse(R"({
        "a": {"tex_base_color": "skin.png", "from_hair_color": 1, "color_from": "hair_color",
              "enable_change_color": 1.0, "color_change_type": 1},
        "b": {"color_from": "", "color_change_type": 1}})"));
    } else {
      // Without materials.json the settings end as an empty object, not as null and not as the
      // values put in above.
      EXPECT_EQ(head.m_materials_json, json::object());
    }
    // The overwritten skin.png must be the original texture again, and other.png must have
    // disappeared.
    EXPECT_EQ(head.m_textures, initial_textures);
    EXPECT_TRUE(head.m_need_combine);
    EXPECT_TRUE(head.m_lazy_update);
  }
}

// is_head alone does not turn replacement on. The reset must then return without touching mesh,
// settings, feature points or flags, even though all but the mesh were changed by hand.
TEST(HeadReset, AnObjectWithoutReplacementIsLeftAlone) {
  MeshBundle bundle(kelo::test::TemplatePackage("cloth", {"a"}, R"({"is_head": 1})"));
  Controller::MeshComponentObject& object = *bundle.object;
  ASSERT_FALSE(object.m_enable_replace_dc);
  // Holding a reference keeps the old mesh alive, so a new mesh could not take its address and
  // pass the pointer comparison.
  const std::shared_ptr<kelo::Mesh> mesh = object.m_mesh;
  object.m_materials_json = {{"a", {{"material_type", 4}}}};
  object.m_feature_pos = {5.0f};
  object.m_need_combine = object.m_lazy_update = false;
  object.ResetBlendShapeAndMaterial(nullptr);
  EXPECT_EQ(object.m_mesh, mesh);
  EXPECT_EQ(object.m_materials_json, json({{"a", {{"material_type", 4}}}}));
  EXPECT_EQ(object.m_feature_pos, std::vector<float>{5.0f});
  EXPECT_FALSE(object.m_need_combine);
  EXPECT_FALSE(object.m_lazy_update);
}

}  // namespace

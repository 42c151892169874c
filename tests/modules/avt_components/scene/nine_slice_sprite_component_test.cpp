// Nine-slice layers made from sprite bundles bound to a scene: what "globals.json" gives them
// (textures, parameters, the members refused), the small images, packages that cannot be read,
// and how the parameters become the layer's drawing state.
#include "modules/avt_components/scene/nine_slice_sprite_component.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/zip_file.h"
#include "core/gl/gl_texture.h"
#include "tests/modules/avt_components/controller/controller_fixture.h"
#include "tests/modules/avt_components/scene/sprite_bundle_fixture.h"

namespace kelo::test {
namespace {

using Controller::BundleTemplateType;
using Controller::ComponentType;
using Controller::MakeGLReleasable;
using Controller::Sprite9Component;

// Binds bundles built from in-memory file maps to one scene and reads the resulting layer's public
// fields to see what was parsed. Bound() carries the usual path: it sets the scene's
// low-resolution switch, creates an item, binds it and looks the layer up under the item's handle.
// That handle stays in the fixture after the call, even when the binding is refused. Layers from
// repeated calls share the scene, so a test that needs an earlier one keeps its pointer or handle
// first.
class NineSliceLayer : public ControllerTest {
 protected:
  void SetUp() override { ASSERT_GE(MakeController(), 1); }

  // The layer the binding made of a bundle of these files; null when the binding refused it.
  std::shared_ptr<Sprite9Component> Bound(const PackageEntries& files, bool use_small = false) {
    // Written before the bind because the images are chosen while the layer is being made. The
    // default argument also clears a switch left set by an earlier call.
    Scene()->use_low_resolution_tex = use_small;
    bundle = CreateItem(files);
    // A failed item creation stops here, so Bind is not tried with a handle below 1.
    if (bundle < 1 || Bind(Scene()->handle, bundle) != 1) return nullptr;
    // at() throws if a successful bind registered nothing under this handle, whereas operator[]
    // would insert an empty entry and distort later counts. A layer of another type gives null
    // from the cast.
    return std::dynamic_pointer_cast<Sprite9Component>(Scene()->sprite_components.at(bundle));
  }

  // Handle of the latest item Bound() created. It is overwritten by the next call, so copy it if
  // the older layer must still be found.
  int bundle = 0;
};

// Matched verbatim against the log, spelling included, so it has to change together with the
// logged message. The trailing space lets a member name follow directly.
const std::string kWarning = "BackgroundComponent::BackgroundComponent: globals.json is invalid, memeber ";

TEST_F(NineSliceLayer, GlobalsMembersBecomeTexturesAndParameters) {
  // Has to exist before the bind, because the lines checked below are written while the layer is
  // constructed.
  LogCapture log;
  // The members cover each JSON kind: text, integer, fraction, full, short and empty lists, null,
  // boolean and object. Two textures are named, one of which has no file in the bundle.
  auto layer = Bound(Sprite9Bundle(R"({
      "name": "frame", "tex_live": "live.png", "tex_gone": "missing.png", "label": "text",
      "is_mask": 1, "is_foreground": 0.51, "size_x_tex_live": 0.5, "size_y_tex_live": [],
      "offset_y_tex_live": [0.25], "src_slice": [4, 4], "nothing": null, "on": true, "obj": {}})"));
  ASSERT_TRUE(layer);

  EXPECT_EQ(layer->m_resource_name, "frame");
  EXPECT_EQ(layer->m_type, ComponentType::Background);
  EXPECT_EQ(layer->m_name, "sprite9");
  EXPECT_EQ(layer->m_name_enum, BundleTemplateType::Sprite9);
  EXPECT_EQ(layer->GetType(), Controller::SpriteComponent::kSprite9);
  EXPECT_EQ(layer->GetAnimationProgress(), 0.0f);
  EXPECT_EQ(layer->m_package, g_context.ItemAt(bundle)->m_archive);

  // The image that loads is the live texture, lazily: no GL object yet. The missing one is
  // skipped without a line of the layer's.
  ASSERT_EQ(layer->m_tex_map.size(), 1u);
  const std::shared_ptr<GLTexture>& live = layer->m_tex_map.at("tex_live");
  EXPECT_EQ(live->getWidth(), 100);
  EXPECT_EQ(live->lazy, 1);
  EXPECT_EQ(live->tex, 0u);
  // Compares pointers: the live texture is the very object in the map, not a second load of the
  // same image.
  EXPECT_EQ(layer->m_live_tex, live);
  EXPECT_TRUE(log.Has("BackgroundComponent::BackgroundComponent: load big tex live.png"));
  EXPECT_FALSE(log.Has("missing.png"));

  // Integers, null, booleans and objects are refused by name; strings are ignored.
  for (const char* member : {"is_mask", "nothing", "on", "obj"}) {
    EXPECT_TRUE(log.Has(kWarning + member + " type is invalid")) << member;
  }
  for (const char* member : {"label", "tex_gone", "name", "src_slice"}) {
    // The space after the name makes the match exact, so a warning about a longer member that
    // starts with the same letters would not count.
    EXPECT_FALSE(log.Has(kWarning + member + " ")) << member;
  }
  // The refused integer leaves no entry at all, which is why the mask flag further down keeps its
  // default of false.
  EXPECT_EQ(layer->m_params.count("is_mask"), 0u);
  EXPECT_EQ(layer->m_params.at("src_slice"), (std::vector<float>{4, 4}));
  // An empty list is still stored under its key; at() would throw if it had been dropped like a
  // refused member.
  EXPECT_TRUE(layer->m_params.at("size_y_tex_live").empty());

  // The drawing state, an empty or short list completed from the defaults.
  EXPECT_FALSE(layer->m_mask);
  EXPECT_TRUE(layer->m_foreground);
  // x comes from 0.5; the empty y list falls back to 1. For the offset below, x is absent and
  // becomes 0, while y takes the first element, 0.25. The slice [4, 4] is filled with zeros up to
  // four values.
  EXPECT_EQ(layer->m_size, glm::vec2(0.5f, 1.0f));
  EXPECT_EQ(layer->m_offset, glm::vec2(0.0f, 0.25f));
  EXPECT_EQ(layer->m_slice, (std::vector<float>{4, 4, 0, 0}));
  // Binding parses and stores but creates no vertex buffer or material.
  EXPECT_EQ(layer->m_vbo, 0u);
  EXPECT_EQ(layer->m_material, nullptr);
}

TEST_F(NineSliceLayer, RoleFlagsFollowTheirThresholds) {
  struct Case {
    const char* globals;
    bool foreground, mask, warned;
  };
  // The two flags have different limits: foreground needs more than 0.5, so 0.5 itself is off and
  // 0.51 is on, while a mask needs anything above 0, so 0.0001 is enough. The integer 1 is refused
  // with a warning, unlike 1.0. For a list the first element decides, so [0.9, 0.1] is foreground.
  const Case cases[] = {
      {R"({"is_foreground": 0.5})", false, false, false},
      {R"({"is_foreground": 0.51})", true, false, false},
      {R"({"is_mask": 0.0001})", false, true, false},
      {R"({"is_mask": 1.0})", false, true, false},
      {R"({"is_mask": 0.0})", false, false, false},
      {R"({"is_mask": 1})", false, false, true},
      {R"({"is_foreground": [0.9, 0.1]})", true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.globals);
    // Made anew for each case, so that the warning from the integer case cannot be found again in
    // the list case that follows it.
    LogCapture log;
    auto layer = Bound(Sprite9Bundle(c.globals));
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->m_foreground, c.foreground);
    EXPECT_EQ(layer->m_mask, c.mask);
    // The bare prefix matches a warning about any member, so the unwarned cases also prove that
    // nothing else was refused.
    EXPECT_EQ(log.Has(kWarning), c.warned);
    EXPECT_EQ(layer->m_resource_name, "unknown");
  }
}

TEST_F(NineSliceLayer, TheLowResolutionSwitchTakesSmallImagesWhereThereAreAny) {
  struct Case {
    bool use_small, has_small;
    int width;
    const char* line;
  };
  // The small image needs both the switch and a small file in the bundle. With the switch set but
  // no such file, the layer falls back to the big image instead of failing.
  const Case cases[] = {
      {true, true, 50, "load small tex live.png"},
      {true, false, 100, "load big tex live.png"},
      {false, true, 100, "load big tex live.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line + std::string(c.use_small ? ", switch set" : ", switch clear"));
    LogCapture log;
    auto layer = Bound(Sprite9Bundle(kLiveGlobals, c.has_small), c.use_small);
    ASSERT_TRUE(layer);
    ASSERT_TRUE(layer->m_live_tex);
    EXPECT_EQ(layer->m_live_tex->getWidth(), c.width);
    // Width 50 identifies the small image, which is loaded without mipmaps; the big one asks for
    // them.
    EXPECT_EQ(layer->m_live_tex->mipmap, c.width == 50 ? 0 : 1);
    EXPECT_TRUE(log.Has(std::string("BackgroundComponent::BackgroundComponent: ") + c.line));
  }
  // Read once: the switch set later does not reload an existing layer.
  auto layer = Bound(Sprite9Bundle(kLiveGlobals));
  Scene()->use_low_resolution_tex = true;
  layer->UpdateParams();
  EXPECT_EQ(layer->m_live_tex->getWidth(), 100);
}

TEST_F(NineSliceLayer, WithoutSettingsOrPackageTheLayerTakesTheDefaults) {
  // These bundles are all accepted. Missing, empty or wrongly shaped settings mean defaults, and
  // so does a fractional number as the name, in contrast to the malformed files that make a
  // binding fail in a later test.
  const std::vector<std::pair<const char*, PackageEntries>> bundles = {
      {"no globals.json", {{"builtin_info.json", R"({"name": "sprite9"})"}}},
      {"empty globals.json", {{"builtin_info.json", R"({"name": "sprite9"})"}, {"globals.json", ""}}},
      {"not an object", Sprite9Bundle("[1, 2]")},
      {"name not a string", Sprite9Bundle(R"({"name": 3.5})")},
  };
  for (const auto& [what, files] : bundles) {
    SCOPED_TRACE(what);
    auto layer = Bound(files);
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->m_resource_name, "unknown");
    EXPECT_TRUE(layer->m_tex_map.empty());
    EXPECT_FALSE(layer->m_live_tex);
    EXPECT_EQ(layer->m_size, glm::vec2(1.0f, 1.0f));
    EXPECT_EQ(layer->m_slice, (std::vector<float>{0, 0, 0, 0}));
  }

  // A description that names no item, or is no object at all.
  DukValue orphan = Eval("({name: 'sprite9', handle: 9999, UUID: 7})");
  auto layer = MakeGLReleasable<Sprite9Component>(orphan, true);
  EXPECT_EQ(layer->m_uuid, 7);
  EXPECT_EQ(layer->m_name_enum, BundleTemplateType::Sprite9);
  EXPECT_EQ(layer->m_package, nullptr);
  EXPECT_EQ(layer->m_resource_name, "unknown");
  // A plain number has no properties to read, so the id is 0 and the name empty; the type is
  // Background regardless.
  DukValue number = Eval("(5)");
  layer = MakeGLReleasable<Sprite9Component>(number, false);
  EXPECT_EQ(layer->m_uuid, 0);
  EXPECT_EQ(layer->m_name, "");
  EXPECT_EQ(layer->m_type, ComponentType::Background);
}

TEST_F(NineSliceLayer, UnreadableBundlesAreRefusedAndTheBoundLayersStay) {
  auto kept = Bound(Sprite9Bundle(R"({"src_slice": [1, 2, 3, 4]})"));
  ASSERT_TRUE(kept);
  // Saved because the calls in the loop overwrite the fixture's handle.
  const int kept_handle = bundle;

  // Starts from a good bundle and damages one file, so a refusal can come only from
  // materials.json.
  PackageEntries bad_materials = Sprite9Bundle(kLiveGlobals);
  bad_materials["materials.json"] = "{\"a\": ";
  const std::vector<std::pair<const char*, PackageEntries>> bundles = {
      {"globals.json not JSON", Sprite9Bundle("{\"name\": ")},
      {"a texture member not naming a file", Sprite9Bundle(R"({"tex_live": 5})")},
      {"a list of text", Sprite9Bundle(R"({"src_slice": ["a", "b"]})")},
      {"materials.json not JSON", bad_materials},
  };
  for (const auto& [what, files] : bundles) {
    SCOPED_TRACE(what);
    LogCapture log;
    EXPECT_EQ(Bound(files), nullptr);
    // The parse error surfaces as an exception that the binding catches and logs; it does not
    // reach the caller.
    EXPECT_TRUE(log.Has("OnBind std::exception:")) << log.text();
    // count() looks without inserting, which keeps the size check after the loop meaningful.
    EXPECT_EQ(Scene()->sprite_components.count(bundle), 0u);
  }
  ASSERT_EQ(Scene()->sprite_components.size(), 1u);
  EXPECT_EQ(Scene()->sprite_components.at(kept_handle), kept);
  EXPECT_EQ(kept->m_slice, (std::vector<float>{1, 2, 3, 4}));
}

TEST_F(NineSliceLayer, UpdateParamsPutsThePackagesLiveTextureBack) {
  // Sixteen zeroed bytes, 2 x 2 pixels of 4 bytes. The array deleter is required because a
  // shared_ptr<uint8_t> would otherwise free the new[] block with plain delete.
  std::shared_ptr<uint8_t> pixels(new uint8_t[16](), std::default_delete<uint8_t[]>());
  auto outside = std::make_shared<GLTexture>("script", pixels, 2, 2, 0, 0, 0, 4);

  auto with_live = Bound(Sprite9Bundle(kLiveGlobals));
  ASSERT_TRUE(with_live);
  with_live->SetLiveTex(outside);
  with_live->UpdateParams();
  // UpdateParams overrides a texture set from outside whenever the map holds "tex_live".
  EXPECT_EQ(with_live->m_live_tex, with_live->m_tex_map.at("tex_live"));

  // "tex_frame" is loaded into the map but is not the live key, so there is nothing to put back
  // and the outside texture survives UpdateParams.
  auto without = Bound(Sprite9Bundle(R"({"tex_frame": "live.png"})"));
  ASSERT_TRUE(without);
  EXPECT_FALSE(without->m_live_tex);
  ASSERT_EQ(without->m_tex_map.count("tex_frame"), 1u);
  without->SetLiveTex(outside);
  without->UpdateParams();
  EXPECT_EQ(without->m_live_tex, outside);
}

TEST_F(NineSliceLayer, ALayerOfOnePackageTextureIsNamedBackground) {
  const int item = CreateItem(Sprite9Bundle(kLiveGlobals));
  ASSERT_GE(item, 1);
  // Read after the item is created and immediately before the layer, since any id handed out in
  // between would make the expected value stale.
  const uint32_t next = Controller::ControllerManager::GetUUID() + 1;
  auto layer = MakeGLReleasable<Sprite9Component>(g_context.ItemAt(item).get(), "live.png", true, false, "x",
                                                  std::vector<float>{1, 2, 3});
  EXPECT_EQ(static_cast<uint32_t>(layer->m_uuid), next);
  EXPECT_EQ(layer->m_type, ComponentType::Background);
  EXPECT_EQ(layer->m_name, "background");
  EXPECT_EQ(layer->m_name_enum, BundleTemplateType::Background);
  // Here the key is the file name passed in, not a globals member, so no "tex_live" entry exists
  // and the live texture stays null.
  ASSERT_EQ(layer->m_tex_map.count("live.png"), 1u);
  EXPECT_EQ(layer->m_tex_map.at("live.png")->lazy, 1);
  EXPECT_EQ(layer->m_tex_map.at("live.png")->mipmap, 1);
  EXPECT_TRUE(layer->m_foreground);
  // The three floats passed to the constructor do not turn up among the parameters.
  EXPECT_TRUE(layer->m_params.empty());
  EXPECT_FALSE(layer->m_live_tex);
}

}  // namespace
}  // namespace kelo::test

// A replacement head package against the bound head of its template type: refused before the
// head, its draw calls, materials, textures and group choices handed over after it, and a bad
// texture setting changing nothing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/gl/gl_texture.h"
#include "tests/core/log_capture.h"
#include "tests/modules/avt_components/bundles/mesh_package_fixtures.h"
#include "tests/modules/avt_components/instance/share_normal_fixture.h"

namespace kelo::test {
namespace {

using Controller::MeshComponentObject;

const char kHeadGlobals[] = R"({"name": "head_a", "is_head": 1, "enable_replace_dc": 1})";

// BindHead puts a head with three draw calls into the instance, then a test builds a source with
// Head and passes it to ProcessReplaceDrawcalls. That call answers false only where the object is
// to be bound as a mesh of its own. It answers true both when the replacement was taken and when
// it was refused, so tests tell the two apart by the head's state and the log.
class Replacement : public ::testing::Test {
 protected:
  // A replace-capable head package of that template; a source when `listed` is given.
  static std::unique_ptr<MeshBundle> Head(const std::string& resource, const std::vector<std::string>& drawcalls,
                                          const std::string& materials, const std::string& listed = "",
                                          const std::string& kind = "avatar") {
    // The JSON object stays open here and is closed by the facepup_bs_group_choice line. For
    // "eyes_b" with ["eye"] the text is {"name": "eyes_b", "is_head": 1, "enable_replace_dc": 1,
    // "replace_dc": ["eye"], "facepup_bs_group_choice": {"nose": "eyes_b"}}.
    std::string globals = R"({"name": ")" + resource + R"(", "is_head": 1, "enable_replace_dc": 1)";
    // An empty `listed` leaves the replace_dc member out altogether, and that member is what sets
    // a source apart from a head. It is pasted in unquoted, so it must be a JSON array in text
    // form.
    if (!listed.empty()) globals += R"(, "replace_dc": )" + listed;
    globals += R"(, "facepup_bs_group_choice": {"nose": ")" + resource + R"("}})";
    PackageEntries files = TemplatePackage(kind, drawcalls, globals);
    files["materials.json"] = materials;
    return std::make_unique<MeshBundle>(files);
  }
  void BindHead() {
    head = Head("head_a", {"face", "eye", "mouth"},
                R"({"face": {"tex_base": "skin.png"}, "eye": {"tex_base": "eye.png", "tex_mask": "shared.png"},
                    "mouth": {"tex_base": "shared.png"}})");
    // A false answer means the call did not add the object itself, so the next line does. The
    // order matters, because a source is accepted only once a head of its template is in
    // mesh_objects.
    ASSERT_FALSE(avatar.instance->ProcessReplaceDrawcalls(avatar.scene, head->object));
    avatar.instance->mesh_objects.push_back(head->object);
    MeshComponentObject& h = *head->object;
    // Each name gets one texture, stored in both maps. A name deleted from m_textures can
    // therefore be restored from m_origin_textures, and pointer equality shows that it was.
    for (const char* name : {"skin.png", "eye.png", "shared.png"})
      h.m_textures[name] = h.m_origin_textures[name] = std::make_shared<GLTexture>();
  }
  // Uses find rather than operator[], which would insert the missing name and so change the map
  // under test.
  std::shared_ptr<GLTexture> Texture(MeshComponentObject& object, const std::string& name) {
    auto it = object.m_textures.find(name);
    return it == object.m_textures.end() ? nullptr : it->second;
  }

  ShareNormalInstance avatar;
  std::unique_ptr<MeshBundle> head;
};

TEST_F(Replacement, ASourceBeforeTheHeadIsRefusedAndChangesNothing) {
  auto source = Head("eyes_b", {"eye"}, R"({"eye": {"tex_base": "eye_b.png"}})", R"(["eye"])");
  ASSERT_TRUE(source->object->IsDrawcallDonor());
  LogCapture log;
  EXPECT_TRUE(avatar.instance->ProcessReplaceDrawcalls(avatar.scene, source->object));
  EXPECT_TRUE(log.Has("Instance::ProcessReplaceDrawcalls: please bind master head first!!!")) << log.text();
  EXPECT_TRUE(avatar.instance->mesh_objects.empty());
  EXPECT_TRUE(avatar.instance->face_component_array.empty());
  // A head of another template does not take it either.
  head = Head("hair_a", {"eye"}, "{}", "", "hair");
  avatar.instance->mesh_objects.push_back(head->object);
  log.Clear();
  EXPECT_TRUE(avatar.instance->ProcessReplaceDrawcalls(avatar.scene, source->object));
  EXPECT_TRUE(log.Has("please bind master head first!!!"));
  EXPECT_TRUE(head->object->m_replace_drawcalls.empty());
}

TEST_F(Replacement, TheHeadTakesTheListedDrawCallsMaterialsTexturesAndChoices) {
  BindHead();
  auto source = Head("eyes_b", {"eye"}, R"({"eye": {"tex_base": "eye_b.png", "tex_mask": "shared.png"}})",
                     R"(["eye", "lash"])");
  auto eye_b = std::make_shared<GLTexture>();
  source->object->m_textures["eye_b.png"] = eye_b;
  // The face_component_array key is the source's name cut to this length: "eyes_b" at 3 gives
  // "eye".
  avatar.scene->face_component_type_length = 3;
  // Lowered first so that the later check proves the replacement raised it.
  avatar.instance->state->component_state_dirty = false;
  LogCapture log;
  ASSERT_TRUE(avatar.instance->ProcessReplaceDrawcalls(avatar.scene, source->object));

  MeshComponentObject& h = *head->object;
  // Both listed names are kept, although the source package has only the "eye" draw call. A
  // missing one is not noticed until ProcessReplaceDrawcall runs.
  ASSERT_EQ(h.m_replace_drawcalls.size(), 2u);
  EXPECT_EQ(h.m_replace_drawcalls[1].second, "lash");
  EXPECT_EQ(h.m_materials_json["eye"]["tex_base"], "eye_b.png");
  EXPECT_EQ(Texture(h, "eye.png"), nullptr);  // only the replaced draw call named it
  EXPECT_TRUE(log.Has("replace_dc delete old tex eye.png"));
  EXPECT_EQ(Texture(h, "eye_b.png"), eye_b);
  EXPECT_NE(Texture(h, "shared.png"), nullptr);  // named old and new, and kept by "mouth"
  EXPECT_NE(Texture(h, "skin.png"), nullptr);
  EXPECT_EQ(h.m_facepup_bs_group_choice.at("nose"), "eyes_b");
  EXPECT_TRUE(h.m_lazy_update);
  EXPECT_EQ(avatar.instance->face_component_array, (std::map<std::string, std::string>{{"eye", "eyes_b"}}));
  EXPECT_TRUE(avatar.instance->state->component_state_dirty);
  EXPECT_TRUE(log.Has("Instance::ProcessReplaceDrawcalls: replace_dc = { eye, lash }")) << log.text();

  // At the head's next update the listed name its source lacks is reported.
  log.Clear();
  h.ProcessReplaceDrawcall();
  EXPECT_TRUE(log.Has("dc not found in bin: lash")) << log.text();
}

TEST_F(Replacement, ANameOnlyTheHeadHeldComesBackFromItsOwnTextures) {
  BindHead();
  // The replaced eye names eye.png again: removed as old, then added back from the head's own.
  auto source = Head("eyes_c", {"eye"}, R"({"eye": {"tex_base": "eye.png"}})", R"(["eye"])");
  LogCapture log;
  ASSERT_TRUE(avatar.instance->ProcessReplaceDrawcalls(avatar.scene, source->object));
  // The source was given no texture under this name, so the only object that can stand here is the
  // head's own.
  EXPECT_EQ(Texture(*head->object, "eye.png"), head->object->m_origin_textures.at("eye.png"));
  EXPECT_TRUE(log.Has("replace_dc add origin tex eye.png")) << log.text();
}

TEST_F(Replacement, ABadTextureSettingChangesNothing) {
  BindHead();
  auto source = Head("eyes_d", {"eye"}, R"({"eye": {"tex_base": "eye_d.png"}})", R"(["eye"])");
  source->object->m_materials_json["eye"]["tex_mask"] = 7;  // after reading, as nothing refuses it there
  // A copy, not a reference, so it still holds the old materials if the call changes the head's.
  const nlohmann::json before = head->object->m_materials_json;
  LogCapture log;
  EXPECT_TRUE(avatar.instance->ProcessReplaceDrawcalls(avatar.scene, source->object));
  // The source's tex_base is a valid string, so this also shows that the settings are checked
  // before any of them is applied.
  EXPECT_EQ(head->object->m_materials_json, before);
  EXPECT_TRUE(head->object->m_replace_drawcalls.empty());
  EXPECT_NE(Texture(*head->object, "eye.png"), nullptr);
  EXPECT_TRUE(avatar.instance->face_component_array.empty());
  EXPECT_TRUE(log.Has("a tex_ setting is no string, nothing is replaced")) << log.text();
}

TEST_F(Replacement, ASecondHeadOfTheTemplateIsRefused) {
  BindHead();
  // Without a list this package is no source, and since a head of the same template is already
  // bound it cannot become the head either. The answer is true, so a caller does not bind it,
  // unlike the first head in BindHead.
  auto second = Head("head_b", {"face"}, "{}");
  LogCapture log;
  EXPECT_TRUE(avatar.instance->ProcessReplaceDrawcalls(avatar.scene, second->object));
  EXPECT_TRUE(log.Has("Instance::ProcessReplaceDrawcalls: globals.json has no replace_dc member"));
}

TEST_F(Replacement, FaceComponentKeysTakeTheConfiguredLength) {
  const struct {
    int32_t length;
    const char* key;
  } cases[] = {{3, "eye"}, {10, "eyes_b"}, {0, ""}, {-1, "eyes_b"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    // Each round needs an instance without a head, or the assertion in BindHead would fail because
    // a second head of the template is refused. The array is emptied as well, since keys from
    // earlier rounds would otherwise stay beside the new one.
    avatar.instance->mesh_objects.clear();
    avatar.instance->face_component_array.clear();
    BindHead();
    auto source = Head("eyes_b", {"eye"}, "{}", R"(["eye"])");
    // Must be set before the call, which reads the length while it enters the key.
    avatar.scene->face_component_type_length = c.length;
    ASSERT_TRUE(avatar.instance->ProcessReplaceDrawcalls(avatar.scene, source->object));
    EXPECT_EQ(avatar.instance->face_component_array, (std::map<std::string, std::string>{{c.key, "eyes_b"}}));
  }
}

TEST_F(Replacement, LookUpsByHandleAndVisibilityByUUIDTakeTheFirstBoundObject) {
  auto first = std::make_unique<MeshBundle>(TemplatePackage("hair", {"a"}));
  auto second = std::make_unique<MeshBundle>(TemplatePackage("hair", {"a"}));
  // Both objects share one UUID, so only list order can decide which of them is meant.
  first->component->m_uuid = second->component->m_uuid = 21;
  avatar.instance->mesh_objects = {first->object, second->object};
  // The answer tells whether an object with that UUID was found. The search stops at the first
  // match, so the second object stays visible, and the unknown UUID 22 gives false.
  EXPECT_TRUE(avatar.instance->EnableMeshComponentVisible(21, false));
  EXPECT_FALSE(first->object->m_visible);
  EXPECT_TRUE(second->object->m_visible);
  EXPECT_FALSE(avatar.instance->EnableMeshComponentVisible(22, false));
  const int handle = first->object->GetHandle();
  EXPECT_EQ(avatar.instance->FindMeshComponentObjectByBundleHandle(handle), first->object);
  // A handle that no bound object carries gives null, so callers must check the result before
  // using it.
  EXPECT_EQ(avatar.instance->FindMeshComponentObjectByBundleHandle(handle + 1000), nullptr);
}

}  // namespace
}  // namespace kelo::test

// Numbered parts of body meshes shown or hidden by list: the named parts take the flag, the other
// numbered parts its opposite, and draw calls of other names are left alone.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/core/log_capture.h"
#include "tests/modules/avt_components/instance/share_normal_fixture.h"

namespace kelo::test {
namespace {

class BodyList : public ::testing::Test {
 protected:
  std::shared_ptr<Controller::MeshComponentObject> AddBody(const std::vector<std::string>& drawcalls, int32_t uuid) {
    bundles.push_back(std::make_unique<MeshBundle>(TemplatePackage("body", drawcalls, R"({"name": "body"})")));
    MeshBundle& bundle = *bundles.back();
    bundle.component->m_uuid = uuid;
    auto& items = avatar.scene->avatar_system;
    // Registered without draw calls, so a flag is there only when the list set it.
    items.AddItem(items.FGetInstance(avatar.instance->entity), static_cast<uint32_t>(uuid), "body", {});
    avatar.instance->mesh_objects.push_back(bundle.object);
    bundle.object->m_need_combine = false;
    return bundle.object;
  }
  // The enable flag the avatar system holds for the draw call; none when never set.
  std::optional<bool> Enable(int32_t uuid, const std::string& drawcall) const {
    const auto& items = avatar.scene->avatar_system;
    const auto& item = items.FGetData(items.FGetInstance(avatar.instance->entity)).items.at(static_cast<uint32_t>(uuid));
    const auto it = item.drawcall_enable.find(drawcall);
    if (it == item.drawcall_enable.end()) return std::nullopt;
    return it->second;
  }

  ShareNormalInstance avatar;
  std::vector<std::unique_ptr<MeshBundle>> bundles;
};

TEST_F(BodyList, ShownAndHiddenListsSetTheNumberedPartsOnly) {
  auto body = AddBody({"body_01", "body_02", "body_03", "hand_01", "body_x", "body_7"}, 5);
  ASSERT_EQ(body->m_merge_prefix, "body_");
  const struct {
    bool visible;
    bool listed, others;
  } cases[] = {{true, true, false}, {false, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.visible);
    LogCapture log;
    EXPECT_TRUE(avatar.instance->SetBodyVisibleList({2, 123}, c.visible, avatar.scene));
    EXPECT_EQ(Enable(5, "body_02"), c.listed);
    EXPECT_EQ(Enable(5, "body_01"), c.others);
    EXPECT_EQ(Enable(5, "body_03"), c.others);
    EXPECT_EQ(Enable(5, "hand_01"), std::nullopt);
    EXPECT_EQ(Enable(5, "body_x"), std::nullopt);
    EXPECT_EQ(Enable(5, "body_7"), std::nullopt);
    EXPECT_EQ(Enable(5, "body_123"), c.listed);  // handed over although no draw call has it
    EXPECT_TRUE(body->m_need_combine);
    body->m_need_combine = false;
    EXPECT_TRUE(log.Has("SetBodyVisibleList: body_02 is visiable"));
    EXPECT_TRUE(log.Has(std::string("SetBodyVisibleList: list = { 2, 123 }, is_visible = ") +
                        (c.visible ? "true" : "false")))
        << log.text();
  }
}

TEST_F(BodyList, EachBodyMeshTakesItsOwnPrefixAndOtherMeshesAreSkipped) {
  AddBody({"legs01", "legs02"}, 6);
  AddBody({"arm01", "arm02"}, 7);
  bundles.push_back(std::make_unique<MeshBundle>(TemplatePackage("hair", {"hair01", "hair02"})));
  avatar.instance->mesh_objects.push_back(bundles.back()->object);
  EXPECT_TRUE(avatar.instance->SetBodyVisibleList({1}, true, avatar.scene));
  EXPECT_EQ(Enable(6, "legs01"), true);
  EXPECT_EQ(Enable(6, "legs02"), false);
  EXPECT_EQ(Enable(7, "arm01"), true);
  EXPECT_EQ(Enable(7, "arm02"), false);
  EXPECT_EQ(Enable(6, "arm01"), std::nullopt);
  // An empty list hides every numbered part, or shows every one.
  EXPECT_TRUE(avatar.instance->SetBodyVisibleList({}, true, avatar.scene));
  EXPECT_EQ(Enable(6, "legs01"), false);
  EXPECT_TRUE(avatar.instance->SetBodyVisibleList({}, false, avatar.scene));
  EXPECT_EQ(Enable(7, "arm02"), true);
}

}  // namespace
}  // namespace kelo::test

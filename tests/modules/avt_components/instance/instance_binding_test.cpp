// Mesh bundles bound to instances through the controller: the item's prepared mesh object taken
// once, the AR flags of all bound objects, replacement sources refused as bindings, a missing
// item refused.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "modules/avt_components/bundles/mesh_component.h"
#include "modules/avt_components/bundles/mesh_component_object.h"
#include "tests/modules/avt_components/bundles/mesh_package_fixtures.h"
#include "tests/modules/avt_components/controller/controller_fixture.h"

namespace kelo::test {
namespace {

using Controller::MeshComponentObject;

class InstanceBinding : public ControllerTest {
 protected:
  // Returns the handle of a new item. materials.json is written only when a text is given, so
  // otherwise the package keeps whatever TemplatePackage put there.
  static int MeshItem(const std::string& kind, const std::vector<std::string>& drawcalls, const std::string& globals,
                      const std::string& materials = "") {
    PackageEntries files = TemplatePackage(kind, drawcalls, globals);
    if (!materials.empty()) files["materials.json"] = materials;
    return CreateItem(files);
  }
  // Searches by item handle, not by uuid, and gives nullptr when no bound object came from the
  // item.
  static std::shared_ptr<MeshComponentObject> ObjectOf(Controller::Instance& instance, int item) {
    for (const auto& object : instance.mesh_objects)
      if (object->GetHandle() == item) return object;
    return nullptr;
  }
  // A component of the item made outside the controller, as the controller hands it over.
  static std::shared_ptr<Controller::MeshComponent> ComponentOf(int item, int32_t uuid) {
    // The handle names the item in g_context and the uuid names the binding. They are set
    // separately so that a test can pick a uuid that was never bound, or break the handle alone.
    auto component = Controller::MakeGLReleasable<Controller::MeshComponent>(g_context.ItemAt(item).get());
    component->m_handle = item;
    component->m_uuid = uuid;
    return component;
  }
};

TEST_F(InstanceBinding, ThePreparedMeshObjectIsBoundOnceAndASecondInstanceBuildsItsOwn) {
  ASSERT_GE(MakeController(), 1);
  const int hair = MakeBundle("hair");
  // The address is read before binding, because binding empties this slot. It serves only for
  // comparison afterwards.
  const CRawItem::Asset::Object* prepared = g_context.ItemAt(hair)->m_assets.at(1).object;
  ASSERT_NE(prepared, nullptr);
  ASSERT_EQ(Bind(Scene()->handle, hair), 1);
  ASSERT_EQ(Current()->mesh_objects.size(), 1u);
  EXPECT_EQ(static_cast<const CRawItem::Asset::Object*>(Current()->mesh_objects[0].get()), prepared);
  // The object now belongs to the instance. Were the pointer left here, a second binding could
  // take the same object again.
  EXPECT_EQ(g_context.ItemAt(hair)->m_assets.at(1).object, nullptr);

  // The slot is empty by now, so binding the same item to another instance has to build a new
  // object. The last check would fail if the two instances shared one.
  const uint32_t second = Manager().CreateInstance(Scene()->handle);
  ASSERT_EQ(BindToInstance(second, hair), 1);
  const auto& other = Scene()->instances.at(second)->mesh_objects;
  ASSERT_EQ(other.size(), 1u);
  EXPECT_NE(other[0], Current()->mesh_objects[0]);
}

TEST_F(InstanceBinding, ArFlagsFollowEveryBoundMeshObject) {
  ASSERT_GE(MakeController(), 1);
  // A mask type n shows up as bit n - 1 of the state's mask: type 2 gives 2 and type 3 gives 4, so
  // both items together give 6. Only this item's material asks for the depth mask.
  const int a = MeshItem("hair", {"a"}, R"({"name": "a", "ar_mode_mask_type": 2})",
                         R"({"a": {"depth_to_alpha_mask_in_ar_mode": 1}})");
  const int b = MeshItem("cloth", {"b"}, R"({"name": "b", "ar_mode_mask_type": 3})");
  ASSERT_EQ(Bind(Scene()->handle, a), 1);
  ASSERT_EQ(Bind(Scene()->handle, b), 1);
  // The reference is held across both unbinds, so the later checks read the live state and not a
  // copy.
  const Controller::Instance::State& state = *Current()->state;
  EXPECT_EQ(state.ar_mask_mode, 6u);
  EXPECT_TRUE(state.depth_to_alpha_mask_in_ar_mode);
  // Taking away type 2 must leave 4 and drop the depth flag, since the cloth never asked for it.
  // Flags that were only ever added to would stay at 6.
  ASSERT_EQ(Unbind(Scene()->handle, a), 1);
  EXPECT_EQ(state.ar_mask_mode, 4u);
  EXPECT_FALSE(state.depth_to_alpha_mask_in_ar_mode);
  ASSERT_EQ(Unbind(Scene()->handle, b), 1);
  EXPECT_EQ(state.ar_mask_mode, 0u);
}

TEST_F(InstanceBinding, AReplacementSourceGoesToTheHeadAndIsNoBinding) {
  ASSERT_GE(MakeController(), 1);
  const int head = MeshItem("avatar", {"face", "eye"}, R"({"name": "head", "is_head": 1, "enable_replace_dc": 1})");
  // "replace_dc" names a draw call that the head also has, which makes this item a source for the
  // head. One name is listed, hence the single entry expected in the head's m_replace_drawcalls.
  const int eyes = MeshItem("avatar", {"eye"},
                            R"({"name": "eyes", "is_head": 1, "enable_replace_dc": 1, "replace_dc": ["eye"]})");
  ASSERT_EQ(Bind(Scene()->handle, head), 1);
  Controller::Instance& instance = *Current();
  // Binding the head may have raised these flags. They are lowered so that the checks below can
  // only see what the refused call did.
  instance.state->appearance_dirty = false;
  instance.state->component_state_dirty = false;
  LogCapture log;
  // False means that no binding was made, not that nothing happened: the head has changed and both
  // flags are up.
  EXPECT_FALSE(instance.BindComponent(ComponentOf(eyes, 77), Scene(), Manager().m_global_params));
  ASSERT_EQ(instance.mesh_objects.size(), 1u);
  EXPECT_EQ(ObjectOf(instance, head)->m_replace_drawcalls.size(), 1u);
  EXPECT_TRUE(instance.state->appearance_dirty);
  EXPECT_TRUE(instance.state->component_state_dirty);  // the head took the draw calls
  auto& items = Scene()->avatar_system;
  // Nothing was registered under uuid 77, so the resource type is empty. The "handle" in the log
  // text is this uuid, not the item's handle.
  EXPECT_EQ(items.GetBundleResourceType(items.FGetInstance(instance.entity), 77u), "");
  EXPECT_TRUE(log.Has("find no item, handle = 77")) << log.text();
}

TEST_F(InstanceBinding, AComponentWithoutItsItemIsRefused) {
  ASSERT_GE(MakeController(), 1);
  const int hair = MeshItem("hair", {"a"}, R"({"name": "a"})");
  auto component = ComponentOf(hair, 5);
  // The component was built from a real item and only its handle is moved away, so the refusal
  // comes from looking up the item and not from a broken component. The log names the component by
  // its uuid, 5.
  component->m_handle = hair + 100;
  LogCapture log;
  EXPECT_FALSE(Current()->BindComponent(component, Scene(), Manager().m_global_params));
  EXPECT_TRUE(Current()->mesh_objects.empty());
  EXPECT_TRUE(log.Has("BindComponent: component(id = 5")) << log.text();
}

TEST_F(InstanceBinding, UnbindingWhatWasNeverBoundStillMarksTheState) {
  ASSERT_GE(MakeController(), 1);
  const int hair = MeshItem("hair", {"a"}, R"({"name": "a"})");
  Controller::Instance& instance = *Current();
  // Both flags start low, so the unbind alone can raise them.
  instance.state->component_state_dirty = instance.state->items_dirty = false;
  LogCapture log;
  // Called on the instance directly with a uuid that was never bound. The flags rise even though
  // there is nothing to remove, so a raised flag is no proof that a binding went away.
  instance.UnbindComponent(ComponentOf(hair, 9), Scene(), Manager().m_global_params);
  EXPECT_TRUE(instance.state->component_state_dirty);
  EXPECT_TRUE(instance.state->items_dirty);
  EXPECT_TRUE(log.Has("find no item, handle = 9")) << log.text();
}

}  // namespace
}  // namespace kelo::test

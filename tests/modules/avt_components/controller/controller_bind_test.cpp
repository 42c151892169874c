// Bundles bound to and unbound from scenes and instances, through the exports as hosts bind
// them and through the controller item's script.
#include <gtest/gtest.h>

#include <algorithm>

#include "modules/avt_components/behaviour/animation_component.h"
#include "modules/avt_components/behaviour/camera_clip_mixer.h"
#include "modules/avt_components/behaviour/camera_component.h"
#include "modules/avt_components/bundles/light_component.h"
#include "modules/avt_components/bundles/light_system.h"
#include "modules/avt_components/bundles/mesh_component.h"
#include "modules/avt_components/bundles/mesh_component_object.h"
#include "modules/avt_components/controller/bundle_info.h"
#include "modules/avt_components/instance/data_component.h"
#include "modules/avt_components/instance/face_detail_component.h"
#include "modules/avt_components/scene/sprite_component.h"
#include "tests/modules/avt_components/controller/controller_fixture.h"

namespace kelo::test {
namespace {

using Controller::BundleTemplateType;
using Controller::SceneParams;

// Where a bundle of each template ends up after one binding to the current scene.
enum class Holder {
  kMeshObject,     // the registry, as a mesh object of the current instance
  kAnimation,      // the registry, bound to the current instance as its animation
  kFaceDetail,     // the registry, in the current instance's face-detail list
  kData,           // the registry, in the current instance's data list
  kLight,          // the scene's light system
  kApplied,        // nowhere: a data bundle applied to the scene
  kFlower,         // the scene's flower particle slot
  kPortal,         // the scene's portal particle slot
  kOrdinary,       // the scene's ordinary items
  kSprite,         // the scene's sprite layers, as a nine-slice layer
  kCamera,         // the scene's camera components, bound to its camera clip mixer
  kNotBuilt,       // refused: its component kind is not in this build
};

// One row of the template table: the bundle's name, the number its template type must have, and
// the holder that decides which expectations the row gets.
struct TemplateCase {
  const char* name;
  int type;
  Holder holder;
};

// All rows are bound in this order to one scene and one instance, so their effects add up. The
// checks that want exactly one face-detail component, one light, one ordinary item, one camera or
// one sprite hold because a single row uses each of those holders. A second row for one of them
// needs those checks changed to compare with the state before.
constexpr TemplateCase kTemplates[] = {
    {"avatar", 0, Holder::kMeshObject},           {"body", 1, Holder::kMeshObject},
    {"hair", 2, Holder::kMeshObject},             {"cloth", 3, Holder::kMeshObject},
    {"hat", 4, Holder::kMeshObject},              {"glass", 5, Holder::kMeshObject},
    {"decoration", 6, Holder::kMeshObject},       {"facepup", 7, Holder::kMeshObject},
    {"default", 8, Holder::kMeshObject},          {"cartoon", 9, Holder::kMeshObject},
    {"animation", 10, Holder::kAnimation},        {"face_detail", 11, Holder::kFaceDetail},
    {"camera", 12, Holder::kCamera},            {"light", 13, Holder::kLight},
    {"background", 14, Holder::kNotBuilt},        {"data", 15, Holder::kApplied},
    {"flower_particle", 16, Holder::kFlower},     {"portal_particle", 17, Holder::kPortal},
    {"item_data", 18, Holder::kData},             {"eyelid", 19, Holder::kData},
    {"deformation_value", 20, Holder::kData},     {"age_level", 21, Holder::kData},
    {"sprite9", 22, Holder::kSprite},             {"some_effect", 23, Holder::kOrdinary},
};

// Splits the holders into the two groups the loop tells apart. A bundle in the registry carries
// its own handle as "UUID" and has an entry under it; one held by the scene, applied or refused
// keeps "UUID" 0 and has no entry.
bool InRegistry(Holder h) {
  return h == Holder::kMeshObject || h == Holder::kAnimation || h == Holder::kFaceDetail || h == Holder::kData;
}

// Binds one bundle per row and checks first what is common to all holders (result, "UUID",
// registry entry, mesh count), then in the switch what is special to the row's holder.
TEST_F(ControllerTest, EachTemplateTypeLandsInItsHolder) {
  ASSERT_GE(MakeController(), 1);
  for (const TemplateCase& c : kTemplates) {
    SCOPED_TRACE(c.name);
    // The cast to int pins the enumerator's number as well as the name lookup, so reordering the
    // enum fails here even if names still map to the right enumerators.
    ASSERT_EQ(static_cast<int>(Controller::GetBundleTemplateType(c.name)), c.type);
    const int bundle = MakeBundle(c.name, std::string(c.name) + "_res");
    ASSERT_GE(bundle, 1);
    SceneParams& scene = *Scene();
    Controller::Instance& instance = *Current();
    // Taken before the binding because mesh objects pile up over the rows: at "hair", the third
    // row, it is 2 and the count afterwards must be 3, while at "light" it is 10 and must stay 10.
    const size_t meshes = instance.mesh_objects.size();
    // Opened after the bundle is made and anew for each row, so a message found in it comes from
    // this row's binding and not from an earlier one.
    LogCapture log;
    const int bound = Bind(scene.handle, bundle);
    EXPECT_EQ(bound, c.holder == Holder::kNotBuilt ? 0 : 1);
    // The item's script and the registry must agree: a "UUID" without an entry, or an entry
    // without a "UUID", would make a later bind or unbind take a different path.
    EXPECT_EQ(UUIDOf(bundle), InRegistry(c.holder) ? bundle : 0);
    EXPECT_EQ(Registry().count(bundle), InRegistry(c.holder) ? 1u : 0u);
    if (InRegistry(c.holder)) {
      EXPECT_TRUE(Registry().at(bundle)->IsRegistered(&instance, Scene()));
      // An animation bundle's globals.json gives no resource name.
      EXPECT_EQ(Registry().at(bundle)->m_resource_name,
                c.holder == Holder::kAnimation ? std::string() : std::string(c.name) + "_res");
      EXPECT_TRUE(log.Has("ControllerManager::OnBind: create component from item(handle = " + std::to_string(bundle)));
      // The size is read after the binding, so the logged number must already include the new mesh
      // object. For the first row the message has to say 1, not 0.
      EXPECT_TRUE(log.Has("ControllerManager::OnBind: instance entity_id = " + std::to_string(CurrentEntity()) +
                          ", mesh component size = " + std::to_string(instance.mesh_objects.size())));
    }
    // Checked for every row, so a bundle meant for another holder that also added a mesh object
    // would be caught.
    EXPECT_EQ(instance.mesh_objects.size(), meshes + (c.holder == Holder::kMeshObject ? 1 : 0));
    switch (c.holder) {
      case Holder::kFaceDetail:
        ASSERT_EQ(instance.face_detail_components.size(), 1u);
        EXPECT_EQ(instance.face_detail_components[0]->m_uuid, bundle);
        break;
      case Holder::kData:
        // Four template types share this list (item_data, eyelid, deformation_value and
        // age_level), so only the newest entry can be this row's.
        EXPECT_EQ(instance.data_components.back()->m_uuid, bundle);
        break;
      case Holder::kLight:
        ASSERT_EQ(scene.light_system.m_components.size(), 1u);
        EXPECT_EQ(scene.light_system.m_components[0]->m_bundle_handle, bundle);
        // The first light added becomes the current one; with no lights left the index is -1, as
        // the test on scene bundles below shows.
        EXPECT_EQ(scene.light_system.m_current_index, 0);
        break;
      case Holder::kApplied:
        // An applied data bundle is kept in no list, so what can be seen of it is that the
        // instance's state is marked for all three kinds of update.
        EXPECT_TRUE(instance.state->component_state_dirty && instance.state->appearance_dirty &&
                    instance.state->composition_dirty);
        break;
      case Holder::kFlower:
        EXPECT_TRUE(scene.flower_particle);
        EXPECT_EQ(scene.flower_particle_bundle, bundle);
        break;
      case Holder::kPortal:
        EXPECT_TRUE(scene.portal_particle);
        EXPECT_EQ(scene.portal_particle_bundle, bundle);
        break;
      case Holder::kOrdinary:
        EXPECT_EQ(scene.bundle_handles, std::vector<int32_t>{bundle});
        break;
      case Holder::kSprite:
        ASSERT_EQ(scene.sprite_components.count(bundle), 1u);
        EXPECT_EQ(scene.sprite_components.at(bundle)->GetType(), Controller::SpriteComponent::kSprite9);
        EXPECT_EQ(scene.sprite_components.at(bundle)->m_resource_name, std::string(c.name) + "_res");
        break;
      case Holder::kCamera:
        ASSERT_EQ(scene.camera_components.count(bundle), 1u);
        EXPECT_EQ(scene.camera_components.at(bundle)->animation_handle, bundle);
        // The camera is held twice under the same handle, by the scene's component map and by the
        // mixer that plays it, and both must have it before it can be played by handle.
        EXPECT_EQ(scene.camera_clip_mixer->bound_project_modes.count(bundle), 1u);
        EXPECT_TRUE(scene.has_camera_animation);
        break;
      case Holder::kNotBuilt:
        EXPECT_TRUE(log.Has("bundles are not available in this build"));
        break;
      case Holder::kMeshObject:
        EXPECT_EQ(instance.mesh_objects.back()->GetUUID(), bundle);
        break;
      case Holder::kAnimation: {
        // The registry hands out the base component, so the cast shows which class was really
        // built. The assertion after it leaves the test before a null pointer could be read, and
        // with it the remaining rows.
        const auto* animation = dynamic_cast<const Controller::AnimationComponent*>(Registry().at(bundle).get());
        ASSERT_TRUE(animation);
        EXPECT_EQ(animation->m_type, Controller::ComponentType::Animation);
        // The state name is made from the handle, so two animation bundles cannot share a state:
        // handle 11 gives "state_11".
        EXPECT_EQ(animation->state_name, "state_" + std::to_string(bundle));
        break;
      }
    }
  }
  // Checked after the loop, so the rows that follow the camera and the sprite must neither drop
  // these entries nor add others to the two maps.
  EXPECT_EQ(Scene()->camera_components.size(), 1u);
  EXPECT_EQ(Scene()->sprite_components.size(), 1u);
}

// A component is built once per bundle and shared; what each instance gets of its own is a mesh
// object and a mark in its avatar record.
TEST_F(ControllerTest, OneComponentServesEveryInstanceItIsBoundTo) {
  ASSERT_GE(MakeController(), 1);
  const int hair = MakeBundle("hair");
  ASSERT_EQ(Bind(Scene()->handle, hair), 1);
  {
    LogCapture log;
    // Binding the same pair again is refused with 0. Two messages are expected: one that the
    // component already exists, which alone is no refusal, and one that this instance already has
    // it.
    EXPECT_EQ(Bind(Scene()->handle, hair), 0);
    EXPECT_TRUE(log.Has("ControllerManager::OnBind: component(handle = " + std::to_string(hair) + ", name = hair) has been created"));
    EXPECT_TRUE(log.Has("ControllerManager::OnBind: don't bind item(handle = " + std::to_string(hair) +
                        ", name = hair) to instance(entity_id = " + std::to_string(CurrentEntity()) + ")twice!!!"));
  }
  const uint32_t second = Manager().CreateInstance(Scene()->handle);
  ASSERT_EQ(BindToInstance(second, hair), 1);
  ASSERT_EQ(Registry().size(), 1u);
  const auto& component = *Registry().at(hair);
  // One bind per instance on a single component: the registry stays at one entry while the bind
  // list grows to two.
  EXPECT_EQ(component.m_binds.size(), 2u);
  EXPECT_EQ(Scene()->instances.at(second)->mesh_objects.size(), 1u);
  EXPECT_EQ(Current()->mesh_objects.size(), 1u);
  // Each instance's avatar record has the item; unbinding takes it away again.
  auto& items = Scene()->avatar_system;
  // The mark is looked up by instance first and item handle second, which is why taking the item
  // off one instance can leave it enabled on the other.
  EXPECT_TRUE(items.IsItemEnabled(items.FGetInstance(Kelo::Entity(second)), uint32_t(hair)));
  ASSERT_EQ(UnbindFromInstance(second, hair), 1);
  EXPECT_FALSE(items.IsItemEnabled(items.FGetInstance(Kelo::Entity(second)), uint32_t(hair)));
  EXPECT_TRUE(items.IsItemEnabled(items.FGetInstance(Current()->entity), uint32_t(hair)));
}

// Binding to a named instance works on a scene and an instance that need not be selected. Whatever
// is switched on the way has to be back afterwards, both the manager's current scene and the
// target scene's current instance.
TEST_F(ControllerTest, BindingToAnInstanceKeepsBothSelections) {
  ASSERT_GE(MakeController(), 1);
  const uint32_t other_scene = Manager().CreateScene();
  const uint32_t target = Manager().CreateInstance(other_scene);
  const uint32_t other_current = Manager().CreateInstance(Scene()->handle);
  // Kept from before the bindings, to compare with what is current after them.
  const auto scene = Scene();
  const auto current = Current();
  const int cloth = MakeBundle("cloth");
  const int hat = MakeBundle("hat");
  // Neither the scene of the target nor the target is current.
  auto& target_scene = *Manager().m_scenes.at(other_scene);
  target_scene.instance_current = target_scene.instances.at(target);
  const uint32_t second_in_target_scene = Manager().CreateInstance(other_scene);
  // The selection is moved off the target by hand, so a binding that simply used the scene's
  // current instance would put the cloth on the wrong one and fail the check on the target.
  target_scene.instance_current = target_scene.instances.at(second_in_target_scene);
  ASSERT_EQ(BindToInstance(target, cloth), 1);
  EXPECT_EQ(target_scene.instances.at(target)->mesh_objects.size(), 1u);
  EXPECT_EQ(Scene(), scene);
  EXPECT_EQ(Current(), current);
  // The target scene has a selection of its own, which must survive too, not just the manager's.
  EXPECT_EQ(target_scene.instance_current->entity.getId(), second_in_target_scene);
  // A scene binding gives instance-level bundles to that scene's current instance.
  ASSERT_EQ(Bind(other_scene, hat), 1);
  EXPECT_EQ(target_scene.instances.at(second_in_target_scene)->mesh_objects.size(), 1u);
  EXPECT_EQ(Scene(), scene);
  // The current scene's other instance is checked as well, so the hat cannot have landed in the
  // scene that happened to be selected.
  EXPECT_TRUE(scene->instances.at(other_current)->mesh_objects.empty());
  // No such target: nothing is bound, nothing changes.
  EXPECT_EQ(BindToInstance(0x7ffff, hat), 0);
  EXPECT_EQ(Bind(2, hat), 0);
}

// The exports take a list and return how many of its items were bound or unbound. Entries that
// cannot be used are skipped and do not end the list.
TEST_F(ControllerTest, BindingCountsAndSkipsAsTheContextDoes) {
  ASSERT_GE(MakeController(), 1);
  const int live = MakeBundle("glass");
  const int dead = MakeBundle("hat");
  g_context.DestroyItemByHandle(dead);
  // The destroyed item comes before the live one, so stopping at the first bad entry would give 0
  // instead of 1. The last two are a zero handle and one no item has.
  const int items[] = {dead, live, 0, 999};
  EXPECT_EQ(vkBindItemsToScene(int(Scene()->handle), items, 0), 0);
  EXPECT_EQ(vkBindItemsToScene(int(Scene()->handle), items, -1), 0);
  // A null list is refused even with a positive count, so the count is not enough to start
  // reading.
  EXPECT_EQ(vkBindItemsToScene(int(Scene()->handle), nullptr, 2), 0);
  EXPECT_TRUE(Registry().empty());
  LogCapture log;
  EXPECT_EQ(vkBindItemsToScene(int(Scene()->handle), items, 4), 1);
  EXPECT_TRUE(log.Has("BindItemsToController: the source item index is out-of-range or destroyed"));
  // Binding through the exports leaves this mark on the item's script, and QueryBundleInfo refuses
  // a bundle without it.
  EXPECT_TRUE(ScriptGetValue(Script(live), "is_controller_resource_bundle").as_bool());
  EXPECT_EQ(vkUnbindItemsFromScene(int(Scene()->handle), items, 4), 1);
  EXPECT_EQ(vkUnbindItemsFromScene(int(Scene()->handle), items, -3), 0);
}

// Each refusal must leave the registry empty and "UUID" at 0; otherwise a later binding would take
// the item for one already bound.
TEST_F(ControllerTest, BindingRefusesWhatItCannotPlace) {
  ASSERT_GE(MakeController(), 1);
  const int nameless = MakeItem("({ handle: 5 })");
  // The broken globals.json does not stop the item from being made. It is first met when binding
  // reads the package, and so the refusal is expected there.
  const int bad = CreateItem({{"builtin_info.json", "{\"name\": \"hair\"}"}, {"globals.json", "{ broken"}});
  const int hat = MakeBundle("hat");
  LogCapture log;
  EXPECT_EQ(Bind(Scene()->handle, nameless), 0);
  EXPECT_TRUE(log.Has("ControllerManager::OnBind: item has no name. [current_scene_id = 1]"));
  // A package that cannot be read is refused with what it raised; its item keeps "UUID" 0.
  EXPECT_EQ(Bind(Scene()->handle, bad), 0);
  EXPECT_TRUE(log.Has("OnBind std::exception:"));
  EXPECT_EQ(UUIDOf(bad), 0);
  EXPECT_TRUE(Registry().empty());
  // An instance-level bundle needs a current instance.
  const uint32_t empty_scene = Manager().CreateScene();
  // The new scene has no instance at all. The hat itself is sound, so what is refused is the
  // missing place for it, and its "UUID" must stay 0 so that it can be bound elsewhere later.
  EXPECT_EQ(Bind(empty_scene, hat), 0);
  EXPECT_TRUE(log.Has("has no current instance to bind to"));
  EXPECT_EQ(UUIDOf(hat), 0);
  EXPECT_TRUE(Registry().empty());
}

// Covers a "UUID" that outlives its registry entry: the item still says it is bound, but the new
// controller has no component under that handle and must build one.
TEST_F(ControllerTest, AComponentOfAnEarlierControllerIsBuiltAnew) {
  ASSERT_GE(MakeController(), 1);
  const int hair = MakeBundle("hair");
  ASSERT_EQ(Bind(Scene()->handle, hair), 1);
  Manager().Destroy();
  ASSERT_GE(MakeController(), 1);
  EXPECT_EQ(UUIDOf(hair), hair);  // Destroy leaves the items as they were
  LogCapture log;
  EXPECT_EQ(Bind(Scene()->handle, hair), 1);
  // Log texts are matched letter for letter, spelling included, so a change to the message has to
  // be made in both places.
  EXPECT_TRUE(log.Has("ControllerManager::OnBind: there is no componnet(handle = " + std::to_string(hair) +
                      ", name = hair) in allComponentList!!!"));
  ASSERT_EQ(Registry().count(hair), 1u);
  EXPECT_TRUE(Registry().at(hair)->IsRegistered(Current().get(), Scene()));
  EXPECT_EQ(Current()->mesh_objects.size(), 1u);
}

// A mesh item made while a controller exists carries a ready component. The first binding takes
// that object over; later ones have to read the package.
TEST_F(ControllerTest, AnItemsPreparedMeshComponentIsHandedOutOnce) {
  ASSERT_GE(MakeController(), 1);
  const int hair = MakeBundle("hair", "prepared_hair");
  // With the controller set up, a mesh package comes with its component and one mesh object.
  std::vector<CRawItem::Asset>& assets = g_context.ItemAt(hair)->m_assets;
  ASSERT_EQ(assets.size(), 2u);
  EXPECT_EQ(assets[0].kind, 0);
  EXPECT_EQ(assets[1].kind, 1);
  // The assets are held through a common base pointer, so the casts here and below prove the
  // classes as well as the order, component first and mesh object second.
  auto* prepared = dynamic_cast<Controller::MeshComponent*>(assets[0].object);
  ASSERT_NE(prepared, nullptr);
  ASSERT_NE(dynamic_cast<Controller::MeshComponentObject*>(assets[1].object), nullptr);
  EXPECT_EQ(prepared->m_resource_name, "prepared_hair");
  ASSERT_EQ(Bind(Scene()->handle, hair), 1);
  // Same address, so the component was moved and not copied. The cast brings both sides to the
  // same base class before they are compared.
  EXPECT_EQ(Registry().at(hair).get(), static_cast<Controller::Component*>(prepared));
  // The slot is emptied when the component is handed out, so the item and the registry never both
  // hold it.
  EXPECT_EQ(assets[0].object, nullptr);
  EXPECT_EQ(static_cast<Controller::MeshComponent&>(*Registry().at(hair)).m_handle, hair);
  // Unbound everywhere, the next binding builds a new component from the package.
  ASSERT_EQ(Unbind(Scene()->handle, hair), 1);
  ASSERT_EQ(Bind(Scene()->handle, hair), 1);
  EXPECT_NE(Registry().at(hair).get(), static_cast<Controller::Component*>(prepared));
}

TEST_F(ControllerTest, MeshPackagesTheMeshReaderRefusesMakeNoItem) {
  ASSERT_GE(MakeController(), 1);
  LogCapture log;
  // Each package goes wrong in a different file: the avatar mesh itself, the globals.json of a
  // hat, and the materials.json of a body.
  const PackageEntries refused[] = {
      {{"builtin_info.json", R"({"name": "hair"})"}, {"avatar.json", "{}"}, {"avatar.bin", "bin"}},
      WithEmptyMesh({{"builtin_info.json", R"({"name": "hat"})"}, {"globals.json", R"({"hat_type": "2"})"}}),
      WithEmptyMesh({{"builtin_info.json", R"({"name": "body"})"}, {"materials.json", "{,}"}}),
  };
  for (const PackageEntries& files : refused) {
    // Cleared for every package, or the message of the first refusal would satisfy the check for
    // the next two.
    log.Clear();
    EXPECT_EQ(CreateItem(files), 0);
    EXPECT_TRUE(log.Has("AddAvatarMeshAssets: the avatar mesh of the package is refused")) << log.text();
  }
}

TEST_F(ControllerTest, BindingAMeshPackageTheReaderRefusesBindsNothing) {
  ASSERT_GE(MakeController(), 1);
  const int hair = MakeBundle("hair");
  // Without the prepared component, binding reads the package itself.
  CRawItem& item = *g_context.ItemAt(hair);
  // The list holds raw pointers, so the objects are deleted before clear() drops the last record
  // of them. Deleting a slot that is already null does nothing.
  for (CRawItem::Asset& asset : item.m_assets) delete asset.object;
  item.m_assets.clear();
  // The archive is swapped on an item that already exists, because a package with a bad mesh would
  // make no item while a controller is set up, as the test above shows.
  item.m_archive = ArchiveOf({{"builtin_info.json", R"({"name": "hair"})"}, {"avatar.json", "{"}});
  LogCapture log;
  EXPECT_EQ(Bind(Scene()->handle, hair), 0);
  // The failure comes while the component is being built, so neither an entry in the registry nor
  // a mesh object on the instance may remain.
  EXPECT_EQ(Registry().count(hair), 0u);
  EXPECT_TRUE(Current()->mesh_objects.empty());
  EXPECT_TRUE(log.Has("OnBind std::exception")) << log.text();
}

TEST_F(ControllerTest, LowResolutionTexturesAreASceneSwitch) {
  ASSERT_GE(MakeController(), 1);
  EXPECT_FALSE(Scene()->use_low_resolution_tex);
  EXPECT_EQ(vkEnableLowResolutionTexture(static_cast<int>(Scene()->handle), 1), 1);
  EXPECT_TRUE(Scene()->use_low_resolution_tex);
  // The result tells whether the scene was found, not the state of the switch: turning it off also
  // gives 1, and only the unknown scene handle gives 0.
  EXPECT_EQ(vkEnableLowResolutionTexture(static_cast<int>(Scene()->handle), 0), 1);
  EXPECT_FALSE(Scene()->use_low_resolution_tex);
  EXPECT_EQ(vkEnableLowResolutionTexture(static_cast<int>(Scene()->handle) + 1000, 1), 0);
}

// The scene's holders treat a second binding in three ways: a particle slot is replaced, the
// lights gain another entry, and the ordinary list stays as it is.
TEST_F(ControllerTest, SceneBundlesKeepOrReplaceWhatTheSceneHolds) {
  ASSERT_GE(MakeController(), 1);
  SceneParams& scene = *Scene();
  const int flower_a = MakeBundle("flower_particle");
  const int flower_b = MakeBundle("flower_particle");
  const int light = MakeBundle("light");
  const int effect = MakeBundle("effect");
  ASSERT_EQ(Bind(scene.handle, flower_a), 1);
  ASSERT_EQ(Bind(scene.handle, flower_b), 1);
  EXPECT_EQ(scene.flower_particle_bundle, flower_b);
  // Only the bundle that made the particle effect empties its slot.
  EXPECT_EQ(Unbind(scene.handle, flower_a), 1);
  EXPECT_TRUE(scene.flower_particle);
  EXPECT_EQ(Unbind(scene.handle, flower_b), 1);
  EXPECT_FALSE(scene.flower_particle);
  // A light bundle added twice makes two light components; unbinding removes both.
  ASSERT_EQ(Bind(scene.handle, light), 1);
  ASSERT_EQ(Bind(scene.handle, light), 1);
  EXPECT_EQ(scene.light_system.m_components.size(), 2u);
  EXPECT_EQ(Unbind(scene.handle, light), 1);
  EXPECT_TRUE(scene.light_system.m_components.empty());
  EXPECT_EQ(scene.light_system.m_current_index, -1);
  // An ordinary item is listed once, however often it is bound.
  ASSERT_EQ(Bind(scene.handle, effect), 1);
  ASSERT_EQ(Bind(scene.handle, effect), 1);
  EXPECT_EQ(scene.bundle_handles, std::vector<int32_t>{effect});
  LogCapture log;
  EXPECT_EQ(Unbind(scene.handle, effect), 1);
  EXPECT_TRUE(log.Has("ControllerManager::OnUnbind: item(handle = " + std::to_string(effect) +
                      ", name = effect). [current_scene_id = 1]"));
  EXPECT_TRUE(scene.bundle_handles.empty());
  // Unbinding an ordinary item that is no longer listed still gives 1, unlike an instance-level
  // bundle with "UUID" 0, which is refused with 0.
  EXPECT_EQ(Unbind(scene.handle, effect), 1);
}

// Follows one component from two binds to one to none. The registry entry and the "UUID" last as
// long as any instance is bound and go together with the last one.
TEST_F(ControllerTest, UnbindingFromOneOfTwoInstancesKeepsTheComponent) {
  ASSERT_GE(MakeController(), 1);
  const int hair = MakeBundle("hair", "long_hair");
  const uint32_t first = CurrentEntity();
  const uint32_t second = Manager().CreateInstance(Scene()->handle);
  ASSERT_EQ(BindToInstance(first, hair), 1);
  ASSERT_EQ(BindToInstance(second, hair), 1);
  // The part both unbind messages share. They differ in the tail, where only the last unbinding
  // adds that the entry was deleted.
  const std::string id = "item(handle = " + std::to_string(hair) + ", name = hair, resource_name = long_hair)";
  {
    LogCapture log;
    EXPECT_EQ(UnbindFromInstance(first, hair), 1);
    EXPECT_TRUE(log.Has("ControllerManager::OnUnbind: " + id + " from instance(entity_id = " + std::to_string(first) +
                        "). [current_scene_id = 1]"));
    EXPECT_EQ(Registry().size(), 1u);
    EXPECT_EQ(UUIDOf(hair), hair);
    EXPECT_TRUE(Current()->mesh_objects.empty());
  }
  {
    // Not bound to that instance any more: 1, nothing logged of it, nothing changes.
    LogCapture log;
    // This gives 1 and not 0 because the second instance still holds the component, so the item's
    // "UUID" is set and the item counts as bound.
    EXPECT_EQ(UnbindFromInstance(first, hair), 1);
    EXPECT_FALSE(log.Has("ControllerManager::OnUnbind: item"));
  }
  LogCapture log;
  EXPECT_EQ(UnbindFromInstance(second, hair), 1);
  EXPECT_TRUE(log.Has("ControllerManager::OnUnbind: " + id + " from instance(entity_id = " + std::to_string(second) +
                      "), and delete item ref from allComponentList. [current_scene_id = 1]"));
  EXPECT_TRUE(Registry().empty());
  EXPECT_EQ(UUIDOf(hair), 0);
}

TEST_F(ControllerTest, UnbindingWhatWasNeverBoundIsRefused) {
  ASSERT_GE(MakeController(), 1);
  const int unbound = MakeBundle("hair");
  // The 77 in the expected message is this script's own handle field, not the handle of the item
  // that was made.
  const int no_uuid = MakeItem("({ name: 'glass', handle: 77 })");
  LogCapture log;
  EXPECT_EQ(Unbind(Scene()->handle, no_uuid), 0);
  EXPECT_TRUE(log.Has("ControllerManager::OnUnbind: item(handle = 77, name = glass) has not been binded!!!"));
  // Set to 0 explicitly to separate two refusals: above, the script has no "UUID" at all; here it
  // has one that says unbound, and the message differs.
  ScriptSetInt(Script(unbound), "UUID", 0);
  EXPECT_EQ(Unbind(Scene()->handle, unbound), 0);
  EXPECT_TRUE(log.Has("ControllerManager::OnUnbind: item(handle = " + std::to_string(unbound) +
                      ", name = hair) has not been binded or has been unBinded!!!"));
  EXPECT_EQ(Unbind(2, unbound), 0);
}

TEST_F(ControllerTest, DestroyingABoundItemTakesItOffEveryInstance) {
  ASSERT_GE(MakeController(), 1);
  const int hair = MakeBundle("hair", "long_hair");
  const uint32_t other_scene = Manager().CreateScene();
  const uint32_t there = Manager().CreateInstance(other_scene);
  ASSERT_EQ(Bind(Scene()->handle, hair), 1);
  ASSERT_EQ(BindToInstance(there, hair), 1);
  // A shared copy keeps the component alive after the registry drops it, so its bind list can
  // still be read below.
  const auto component = Registry().at(hair);
  {
    LogCapture log;
    g_context.DestroyItemByHandle(hair);
    const std::string text = log.text();
    size_t warnings = 0;
    // Counts the message by searching on from one character past the start of the last match;
    // without that step the same match would be found forever. One warning is due per instance, so
    // two in all.
    for (size_t at = 0; (at = text.find("OnUnbindAll: please unbind first before destroy, for bundle( handle = " +
                                            std::to_string(hair) + ", name = hair, resource_name = long_hair )",
                                        at)) != std::string::npos;
         ++at)
      ++warnings;
    EXPECT_EQ(warnings, 2u);
  }
  EXPECT_TRUE(Registry().empty());
  EXPECT_TRUE(component->IsNotRegistered());
  EXPECT_TRUE(Current()->mesh_objects.empty());
  EXPECT_TRUE(Manager().m_scenes.at(other_scene)->instances.at(there)->mesh_objects.empty());

  // Unbound everywhere before its item goes: the registry knows nothing of it.
  const int glass = MakeBundle("glass");
  ASSERT_EQ(Bind(Scene()->handle, glass), 1);
  ASSERT_EQ(Unbind(Scene()->handle, glass), 1);
  LogCapture log;
  // Called directly while the item still exists, because its script is needed as the argument.
  // False means there was nothing to remove.
  EXPECT_FALSE(Manager().OnUnbindAll(Script(glass)));
  EXPECT_TRUE(log.Has("OnUnbindAll: bundle( handle = " + std::to_string(glass) +
                      ", name = glass ), no find in allComponentList"));
}

TEST_F(ControllerTest, DestroyingAnItemEmptiesEverySceneHolderOfIt) {
  ASSERT_GE(MakeController(), 1);
  const uint32_t other_scene = Manager().CreateScene();
  const int portal = MakeBundle("portal_particle");
  const int effect = MakeBundle("effect");
  // Both bundles are held by two scenes, only one of them current, so clearing just the current
  // scene would leave the other with handles of destroyed items.
  for (uint32_t scene : {Scene()->handle, other_scene}) {
    ASSERT_EQ(Bind(scene, portal), 1);
    ASSERT_EQ(Bind(scene, effect), 1);
  }
  g_context.DestroyItemByHandle(portal);
  g_context.DestroyItemByHandle(effect);
  for (const auto& [handle, scene] : Manager().m_scenes) {
    EXPECT_FALSE(scene->portal_particle);
    EXPECT_TRUE(scene->bundle_handles.empty());
  }
}

TEST_F(ControllerTest, BundleInfoNeedsTheControllerResourceMark) {
  ASSERT_GE(MakeController(), 1);
  const int hair = MakeBundle("hair");
  // Start values that differ from the bundle's own, so the checks show that a refusal leaves name
  // and handle untouched and that the later success really writes all three.
  std::string name = "kept";
  int handle = -1;
  BundleTemplateType type = BundleTemplateType::Avatar;
  LogCapture log;
  EXPECT_FALSE(Controller::QueryBundleInfo(Script(hair), name, handle, type));
  EXPECT_TRUE(log.Has("QueryBundleInfo: bundle is not controller resource"));
  EXPECT_EQ(name, "kept");
  EXPECT_EQ(handle, -1);
  ScriptSetBool(Script(hair), "is_controller_resource_bundle", false);  // its presence counts
  EXPECT_TRUE(Controller::QueryBundleInfo(Script(hair), name, handle, type));
  EXPECT_EQ(name, "hair");
  EXPECT_EQ(handle, hair);
  EXPECT_EQ(type, BundleTemplateType::Hair);
}

TEST_F(ControllerTest, DestroyingAnInstanceOrSceneDropsWhatOnlyItHeld) {
  ASSERT_GE(MakeController(), 1);
  const int shared = MakeBundle("hair");
  const int own = MakeBundle("glass");
  const uint32_t first = CurrentEntity();
  const uint32_t second = Manager().CreateInstance(Scene()->handle);
  ASSERT_EQ(BindToInstance(first, shared), 1);
  ASSERT_EQ(BindToInstance(second, shared), 1);
  ASSERT_EQ(BindToInstance(second, own), 1);
  // Destroying the instance has to unbind it from its components: the glass loses its only bind
  // and leaves the registry, while the hair drops from two binds to one.
  EXPECT_TRUE(Manager().DestroyInstance(second));
  EXPECT_FALSE(Scene()->avatar_system.FGetInstance(Kelo::Entity(second)));  // its avatar record went too
  EXPECT_EQ(Registry().count(own), 0u);
  EXPECT_EQ(UUIDOf(own), 0);
  EXPECT_EQ(Registry().at(shared)->m_binds.size(), 1u);
  // A scene destroyed with its instances leaves nothing bound to them.
  const uint32_t other_scene = Manager().CreateScene();
  const uint32_t there = Manager().CreateInstance(other_scene);
  // The glass can be bound again because its "UUID" went back to 0 with the instance that held it.
  ASSERT_EQ(BindToInstance(there, own), 1);
  EXPECT_TRUE(Manager().DestroyScene(other_scene));
  EXPECT_EQ(Registry().count(own), 0u);
  EXPECT_EQ(UUIDOf(own), 0);
  EXPECT_EQ(Registry().at(shared)->m_binds.size(), 1u);
}

TEST_F(ControllerTest, ScriptsBindThroughTheControllerItem) {
  ASSERT_GE(MakeController(), 1);
  const int hair = MakeBundle("hair");
  // The exports set this mark themselves while binding; the script call below does not go through
  // them, so the test sets it first.
  ScriptSetBool(Script(hair), "is_controller_resource_bundle", true);
  // Pushes the item's script object onto the script stack; the next call pops it and makes it the
  // global "bundle" that the evaluated lines name.
  g_context.m_item_scripts[g_context.ItemAt(hair).get()]->push();
  duk_put_global_string(g_context.m_jscontext.get(), "bundle");
  // The script function returns 1 whether or not it bound anything, so the mesh objects are what
  // shows the outcome: 1 after the first call, still 1 after the refused one, and none after
  // unbinding.
  EXPECT_EQ(Eval("Vantelisk.ControllerOnBind(0, bundle)").as_double(), 1.0);
  EXPECT_EQ(Current()->mesh_objects.size(), 1u);
  EXPECT_EQ(Eval("Vantelisk.ControllerOnBind(0, bundle)").as_double(), 1.0);  // refused, still 1
  EXPECT_EQ(Eval("Vantelisk.ControllerOnUnbind(0, bundle)").as_double(), 1.0);
  EXPECT_TRUE(Current()->mesh_objects.empty());
  LogCapture log;
  // Called without arguments it does not throw into the script: the missing bundle is handled as
  // an item without a name, which is logged, and the result is 1 again.
  EXPECT_EQ(Eval("Vantelisk.ControllerOnBind()").as_double(), 1.0);
  EXPECT_TRUE(log.Has("ControllerManager::OnBind: item has no name."));
}

}  // namespace
}  // namespace kelo::test

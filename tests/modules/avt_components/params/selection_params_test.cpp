// Choosing, creating and destroying scenes and instances by the script's numbers, visibility
// and order parameters, and the C-API road into the same handlers.
#include <gtest/gtest.h>

#include "modules/avt_components/bundles/mesh_component_object.h"
#include "tests/modules/avt_components/controller/controller_fixture.h"

namespace kelo::test {
namespace {

using Controller::SceneParams;

// A scene besides the current one with two instances, the second of them its current instance.
struct SideScene {
  // handle names the scene itself, target and beside are the entity ids of its two instances. A
  // test aims at target and then looks at beside, to see that the instance next to it was neither
  // changed nor left unselected.
  uint32_t handle, target, beside;
  // Borrowed from the shared pointer in m_scenes, so it dangles once the scene is destroyed or the
  // manager is torn down.
  SceneParams* scene;
};

// Needs a controller to have been made first. It goes through the manager's own creation calls and
// leaves the manager's current scene as it was, so the tests can check that the selection comes
// back to a different scene than this one.
SideScene MakeSideScene() {
  auto& m = Controller::ControllerManager::GetInstance();
  SideScene side{};
  side.handle = m.CreateScene();
  side.target = m.CreateInstance(side.handle);
  side.beside = m.CreateInstance(side.handle);
  side.scene = m.m_scenes.at(side.handle).get();
  // Written straight into the scene rather than through current_instance_id, since instances made
  // by CreateInstance carry the number -1 and cannot be picked by number.
  side.scene->instance_current = side.scene->instances.at(side.beside);
  return side;
}

// A script's number is kept in id_deprecated and is a different thing from the entity id that
// CurrentEntity returns. An unknown number makes a new instance and selects it; a known one
// selects what is there.
TEST_F(ControllerTest, CurrentInstanceIdSelectsOrCreatesByTheScriptsNumber) {
  ASSERT_GE(MakeController(), 1);
  const uint32_t first = CurrentEntity();
  const uint32_t from_api = Manager().CreateInstance(Scene()->handle);  // number -1: never selected by number
  // The matrix filled with 7 is a marker that no real camera gives: finding it in the new
  // instance's state shows that creation copied the scene's view. The flag is cleared so that no
  // camera rebuild is pending over the marker.
  Scene()->camera_dirty = false;
  Scene()->mat_view = glm::mat4(7.0f);
  ASSERT_TRUE(SetParam("current_instance_id", "7"));
  const uint32_t seven = CurrentEntity();
  EXPECT_NE(seven, first);
  EXPECT_NE(seven, from_api);
  EXPECT_EQ(Current()->id_deprecated, 7);
  EXPECT_EQ(Current()->state->view_matrix, glm::mat4(7.0f));
  // The same number again has to find the instance made above, not make a second one.
  ASSERT_TRUE(SetParam("current_instance_id", "7"));
  EXPECT_EQ(CurrentEntity(), seven);
  // Numbers are rounded to the nearest, 2.5 going up to 3, and negative ones end at 0. Without
  // that lower bound "-1" would match from_api, whose number is -1.
  const struct {
    const char* value;
    int number;
  } rounding[] = {{"2.5", 3}, {"2.4", 2}, {"-3", 0}, {"-1", 0}};
  for (const auto& r : rounding) {
    ASSERT_TRUE(SetParam("current_instance_id", r.value));
    EXPECT_EQ(Current()->id_deprecated, r.number) << r.value;
  }
  EXPECT_EQ(CurrentEntity(), first);  // number 0 is the default instance
  // The five are the default one (0), from_api (-1), and those made for 7, 3 and 2. The repeated 7
  // and the two negative values added nothing.
  EXPECT_EQ(Scene()->instances.size(), 5u);
}

// A script reads back the number it selects by: 0 for the default instance the controller made.
TEST_F(ControllerTest, TheCurrentInstanceIdGetterAnswersTheScriptsNumber) {
  ASSERT_GE(MakeController(), 1);
  const uint32_t first = CurrentEntity();
  // Runs the script getter anew at each call, so it reads the selection of that moment.
  auto number = [] { return Eval("Vantelisk.ControllerGetParam(0, 'current_instance_id')").as_double(); };
  EXPECT_EQ(number(), 0.0);
  ASSERT_TRUE(SetParam("current_instance_id", "7"));
  EXPECT_EQ(number(), 7.0);
  // Returning to 0 must find the controller's own instance again, hence the comparison with the
  // entity id taken at the start.
  ASSERT_TRUE(SetParam("current_instance_id", "0"));
  EXPECT_EQ(CurrentEntity(), first);
  EXPECT_EQ(number(), 0.0);
  // The keys that follow act on it.
  ASSERT_TRUE(SetParam("hide_neck", "1"));
  // Looked up by entity id rather than through Current(), so the check does not depend on the
  // selection it is testing.
  EXPECT_TRUE(Scene()->instances.at(first)->state->hide_neck);
}

// Scenes follow the same rule as instances: number 0 is the controller's own scene, an unknown
// number makes a scene, and one made through CreateScene is not taken for it.
TEST_F(ControllerTest, CurrentSceneIdSelectsOrCreatesAScene) {
  ASSERT_GE(MakeController(), 1);
  const uint32_t from_api = Manager().CreateScene();
  ASSERT_TRUE(SetParam("current_scene_id", "0"));
  EXPECT_EQ(Scene()->handle, 1u);
  ASSERT_TRUE(SetParam("current_scene_id", "5"));
  const auto five = Scene();
  EXPECT_NE(five->handle, from_api);
  EXPECT_EQ(five->id_deprecated, 5);
  // A scene made by number comes with a default instance numbered 0 already selected, so the keys
  // that follow have a target at once.
  ASSERT_TRUE(five->instance_current);
  EXPECT_EQ(five->instance_current->id_deprecated, 0);
  EXPECT_EQ(Manager().m_scenes.at(five->handle), five);
  // 4.6 rounds to 5 and so finds the scene just made.
  ASSERT_TRUE(SetParam("current_scene_id", "4.6"));
  EXPECT_EQ(Scene(), five);
}

TEST_F(ControllerTest, DestroySceneTakesTheScriptsNumberButNeverTheCurrentScene) {
  ASSERT_GE(MakeController(), 1);
  ASSERT_TRUE(SetParam("current_scene_id", "3"));
  const uint32_t three = Scene()->handle;
  // Bound into the scene that will go, so that the registry and the item's UUID can show whether
  // destruction reached the components.
  const int glass = MakeBundle("glass");
  ASSERT_EQ(Bind(three, glass), 1);
  {
    LogCapture log;
    // Scene 3 is still current here, so the call fails and must leave it in place; the message
    // gives both its handle and its number.
    EXPECT_FALSE(SetParam("destroy_scene", "3"));
    EXPECT_TRUE(log.Has("ControllerManager::ParamDestroyScene can't destroy current use scene(id = " +
                        std::to_string(three) + ", id_deprecated = 3)"));
  }
  // Moving the selection away is what makes scene 3 destroyable.
  ASSERT_TRUE(SetParam("current_scene_id", "0"));
  EXPECT_TRUE(SetParam("destroy_scene", "8"));  // no scene has it: nothing happens
  // Scenes 0 and 3 are left: unlike current_scene_id, an unknown number does not create a scene
  // here.
  EXPECT_EQ(Manager().m_scenes.size(), 2u);
  // Rounds to 3, as the selecting keys do.
  EXPECT_TRUE(SetParam("destroy_scene", "2.6"));
  EXPECT_EQ(Manager().m_scenes.count(three), 0u);
  // Its instances' components went with it.
  EXPECT_TRUE(Registry().empty());
  // The item itself still exists, but its UUID has gone back to 0 along with the component.
  EXPECT_EQ(UUIDOf(glass), 0);
}

// This key takes the entity id, unlike destroy_scene, which takes the script's number. The current
// instance is stripped of its components but stays selected under the same id; another instance is
// removed from the scene.
TEST_F(ControllerTest, DestroyInstanceTakesAHandleAndEmptiesTheCurrentOne) {
  ASSERT_GE(MakeController(), 1);
  const uint32_t current = CurrentEntity();
  const uint32_t other = Manager().CreateInstance(Scene()->handle);
  const int hair = MakeBundle("hair");
  const int glass = MakeBundle("glass");
  // hair is bound to both instances and glass to the current one alone. Emptying the current
  // instance must therefore drop glass and leave hair with one bind.
  ASSERT_EQ(BindToInstance(current, hair), 1);
  ASSERT_EQ(BindToInstance(other, hair), 1);
  ASSERT_EQ(BindToInstance(current, glass), 1);
  // A component bound nowhere that this call did not unbind stays where it is.
  const int loose = MakeBundle("hat");
  ASSERT_EQ(BindToInstance(other, loose), 1);
  // Clearing the binds by hand leaves a component without a bind that the coming call did not
  // cause. A sweep of everything unbound would take it too, and the checks on loose below would
  // fail.
  Registry().at(loose)->m_binds.clear();
  {
    LogCapture log;
    EXPECT_TRUE(SetParam("destroy_instance", std::to_string(current)));
    EXPECT_TRUE(log.Has("ControllerManager::SetParam(destroy_instance): clear current instance = " +
                        std::to_string(current)));
  }
  EXPECT_EQ(CurrentEntity(), current);
  EXPECT_TRUE(Current()->mesh_objects.empty());
  EXPECT_EQ(Registry().count(glass), 0u);
  EXPECT_EQ(UUIDOf(glass), 0);
  // Down from two binds to one: the bind to the other instance survives.
  EXPECT_EQ(Registry().at(hair)->m_binds.size(), 1u);
  EXPECT_EQ(Registry().count(loose), 1u);
  EXPECT_EQ(UUIDOf(loose), loose);

  // This instance is not the current one, so it leaves the map, and with it goes the last bind of
  // hair.
  EXPECT_TRUE(SetParam("destroy_instance", std::to_string(other)));
  EXPECT_EQ(Scene()->instances.count(other), 0u);
  EXPECT_EQ(Registry().count(hair), 0u);
  LogCapture log;
  // The id was valid a moment ago; a second destruction finds nothing and reports it.
  EXPECT_FALSE(SetParam("destroy_instance", std::to_string(other)));
  EXPECT_TRUE(log.Has("ControllerManager::ParamDestroyInstance can't destroy undefined instance id : " +
                      std::to_string(other)));
  // Floats name handles exactly only below 2^24.
  EXPECT_FALSE(SetParam("destroy_instance", "16777217"));
  // 16777217 is 2^24 + 1, which a float rounds to 16777216, the id of something else. A negative
  // number cannot be an unsigned id at all.
  EXPECT_FALSE(SetParam("destroy_instance", "-1"));
  EXPECT_TRUE(log.Has("names no instance exactly"));
}

// Here even the current instance is replaced: its entity id changes, whereas destroy_instance
// keeps it.
TEST_F(ControllerTest, DestroyAllInstanceLeavesOneFreshDefaultInstance) {
  ASSERT_GE(MakeController(), 1);
  const int glass = MakeBundle("glass");
  ASSERT_EQ(Bind(Scene()->handle, glass), 1);
  Manager().CreateInstance(Scene()->handle);
  Manager().CreateInstance(Scene()->handle);
  const uint32_t before = CurrentEntity();
  ASSERT_TRUE(SetParam("destroy_all_instance", "0"));
  ASSERT_EQ(Scene()->instances.size(), 1u);
  EXPECT_NE(CurrentEntity(), before);
  EXPECT_EQ(Current()->id_deprecated, 0);
  // The map's one entry and the selection must be the same object, or keys would act on an
  // instance the scene no longer holds.
  EXPECT_EQ(Scene()->instances.begin()->second, Current());
  EXPECT_TRUE(Registry().empty());
  EXPECT_EQ(UUIDOf(glass), 0);
}

TEST_F(ControllerTest, FlagsAndOrdersOfTheTargetInstance) {
  ASSERT_GE(MakeController(), 1);
  // The reference stays good because nothing in this test replaces the current instance.
  auto& state = *Current()->state;
  ASSERT_TRUE(SetParam("hide_neck", "0.6"));
  EXPECT_TRUE(state.hide_neck);
  ASSERT_TRUE(SetParam("current_instance_visible", "0.5"));  // strictly above 0.5
  EXPECT_FALSE(state.visible);
  ASSERT_TRUE(SetParam("use_facebeauty_order", "1"));
  EXPECT_TRUE(state.use_facebeauty_order);
  // Lowered first, so that finding it raised below can only come from the new order.
  state.appearance_dirty = false;
  {
    LogCapture log;
    // Entries are rounded one by one: 1.6 gives 2 and 0.4 gives 0.
    ASSERT_TRUE(SetParam("facebeauty_order", "[1.6, 0.4]"));
    EXPECT_TRUE(log.Has("ControllerManager::SetParam(facebeauty_order): facebeauty_composition_order_array = { 2, 0 }"));
  }
  EXPECT_EQ(state.facebeauty_order, (std::vector<int32_t>{2, 0}));
  EXPECT_TRUE(state.appearance_dirty);
  ASSERT_TRUE(SetParam("facebeauty_order", "[2, 0, 1]"));
  EXPECT_EQ(state.facebeauty_order, (std::vector<int32_t>{2, 0, 1}));
  // One NaN refuses the whole list; the leading 1 is not stored and the order of three stays.
  EXPECT_FALSE(SetParam("facebeauty_order", "[1, NaN]"));
  EXPECT_EQ(state.facebeauty_order, (std::vector<int32_t>{2, 0, 1}));
  ASSERT_TRUE(SetParam("reset_gender", "1"));
  EXPECT_EQ(state.gender, 1);
  EXPECT_TRUE(state.gender_overridden);
  LogCapture log;
  // Accepted and answered with a message, so scripts that still send the key do not fail.
  EXPECT_TRUE(SetParam("use_body_visible_list", "1"));
  EXPECT_TRUE(log.Has("controller cpp don't need to set use body visible list."));
  // Without a body mesh on the instance nothing changes and nothing more is said.
  EXPECT_TRUE(SetParam("body_visible_list", "[1, 12]"));
  EXPECT_FALSE(log.Has("SetBodyVisibleList")) << log.text();
}

TEST_F(ControllerTest, HandlersRefuseAMissingTargetOrValue) {
  ASSERT_GE(MakeController(), 1);
  LogCapture log;
  EXPECT_FALSE(SetParam("hide_neck", "[]"));
  EXPECT_TRUE(log.Has("ControllerManager::SetParam(hide_neck): no value"));
  EXPECT_FALSE(SetParam("current_instance_id", "[]"));
  // This drops the selection alone; the instance stays in the scene's map and the scene stays
  // current.
  Scene()->instance_current.reset();
  for (const char* key : {"hide_neck", "current_instance_visible", "facebeauty_order", "use_facebeauty_order",
                          "body_visible_list", "reset_gender", "is_visible"}) {
    // Emptied for each key, so that a line logged for an earlier key cannot satisfy the check.
    log.Clear();
    EXPECT_FALSE(SetParam(key, "1")) << key;
    EXPECT_TRUE(log.Has(std::string("ControllerManager::SetParam(") + key + "): no current scene or instance")) << key;
  }
  // Now the scene is missing as well, and the handlers that need just a scene must return false
  // instead of following a null pointer.
  Manager().m_current_scene.reset();
  for (const char* key : {"current_instance_id", "destroy_instance", "destroy_all_instance"})
    EXPECT_FALSE(SetParam(key, "1")) << key;
}

TEST_F(ControllerTest, MeshVisibilityIsByBundleUUID) {
  ASSERT_GE(MakeController(), 1);
  const int hair = MakeBundle("hair");
  ASSERT_EQ(Bind(Scene()->handle, hair), 1);
  const auto& object = *Current()->mesh_objects.at(0);
  // The key is a JSON object here, since the bundle has to be named beside the parameter; the
  // value stays a plain number.
  ASSERT_TRUE(SetParam(R"({"name": "is_visible", "UUID": )" + std::to_string(hair) + "}", "0"));
  EXPECT_FALSE(object.m_visible);
  EXPECT_FALSE(SetParam(R"({"name": "is_visible", "UUID": 12345})", "1"));
  EXPECT_FALSE(SetParam(R"({"name": "is_visible", "UUID": "x"})", "1"));
  EXPECT_FALSE(SetParam("is_visible", "1"));  // the UUID 0
  // Each refused call above asked for visible, so the object still being hidden shows that none of
  // them reached it.
  EXPECT_FALSE(object.m_visible);
  // The direct call takes an int, and 3 counts as visible just as 1 would.
  EXPECT_TRUE(Manager().EnableInstanceSingleMeshVisible(CurrentEntity(), hair, 3));
  EXPECT_TRUE(object.m_visible);
  EXPECT_FALSE(Manager().EnableInstanceSingleMeshVisible(CurrentEntity(), hair + 1, 0));
  EXPECT_FALSE(Manager().EnableInstanceSingleMeshVisible(0x1ffff, hair, 0));
}

TEST_F(ControllerTest, ResetGenderUnbindsTheCartoonHeadAndBodyMesh) {
  ASSERT_GE(MakeController(), 1);
  const int cartoon = MakeBundle("cartoon");
  ASSERT_EQ(Bind(Scene()->handle, cartoon), 1);
  // Set by hand on the bound object, and before the key is sent, because the handler looks for
  // what to unbind as it runs.
  Current()->mesh_objects.at(0)->materialType = 1;
  LogCapture log;
  ASSERT_TRUE(SetParam("reset_gender", "0"));
  EXPECT_TRUE(log.Has("ControllerManager::SetParam(reset_gender): unbind item(handle = " + std::to_string(cartoon) +
                      ", name = cartoon), and delete ref of item"));
  EXPECT_TRUE(log.Has("ControllerManager::SetParam(reset_gender): gender = 0"));
  EXPECT_TRUE(Current()->mesh_objects.empty());
  // That was the component's one bind, so the component is dropped too.
  EXPECT_TRUE(Registry().empty());
  EXPECT_EQ(UUIDOf(cartoon), cartoon);  // unlike destroy_instance, the item keeps its UUID
}

// The handlers act on the current scene and instance. This road selects the handle's scene and
// instance, runs the handler and puts both selections back.
TEST_F(ControllerTest, TheCApiRoadMakesTheHandlesTargetsCurrentForOneCall) {
  std::vector<float> on = {1.0f};
  EXPECT_FALSE(Manager().SetInstanceParam(1, "vkEnableInstanceHideNeck", on));  // no controller, no log
  ASSERT_GE(MakeController(), 1);
  const SideScene side = MakeSideScene();
  const uint32_t other_scene = side.handle, target = side.target, beside = side.beside;
  SceneParams& scene = *side.scene;
  const auto current_scene = Scene();
  // target is neither in the current scene nor the current instance of its own, so both selections
  // have to be switched for the call.
  EXPECT_TRUE(Manager().SetInstanceParam(target, "vkEnableInstanceHideNeck", on));
  EXPECT_TRUE(scene.instances.at(target)->state->hide_neck);
  EXPECT_FALSE(scene.instances.at(beside)->state->hide_neck);
  EXPECT_EQ(Scene(), current_scene);
  // The side scene's own selection is checked as well as the manager's, because each is stored in
  // a different place.
  EXPECT_EQ(scene.instance_current->entity.getId(), beside);
  std::vector<float> parts = {3.0f};
  EXPECT_TRUE(Manager().SetInstanceParam(target, "vkSetInstanceBodyInvisibleList", parts));

  LogCapture log;
  // The script key is not a name in the C-API table, though a similar row exists there.
  EXPECT_FALSE(Manager().SetInstanceParam(target, "hide_neck", on));
  EXPECT_TRUE(log.Has("SetInstanceParam: find no func"));
  EXPECT_FALSE(Manager().SetInstanceParam(other_scene, "vkEnableInstanceHideNeck", on));
  EXPECT_TRUE(log.Has("vkEnableInstanceHideNeck: find no instance for entity_id = " + std::to_string(other_scene)));
  EXPECT_FALSE(Manager().SetSceneParam(other_scene, "enable_shadow", on));
  EXPECT_TRUE(log.Has("SetSceneParam: find no func"));
  // The value 2 fails on the kind of handle before a scene is looked up. 0x901 passes that test
  // and fails the lookup; the message prints it in decimal, 2305.
  EXPECT_FALSE(Manager().SetSceneParam(2, "vkEnableInstanceHideNeck", on));
  EXPECT_TRUE(log.Has("vkEnableInstanceHideNeck: handle_id = 2, type error"));
  EXPECT_FALSE(Manager().SetSceneParam(0x901, "vkEnableInstanceHideNeck", on));
  EXPECT_TRUE(log.Has("vkEnableInstanceHideNeck: find no scene id = 2305"));
  // Through a scene handle an instance row acts on that scene's current instance.
  EXPECT_TRUE(Manager().SetSceneParam(other_scene, "vkEnableInstanceHideNeck", on));
  EXPECT_TRUE(scene.instances.at(beside)->state->hide_neck);
  EXPECT_EQ(Scene(), current_scene);
}

// The selections must be restored on the way out of an exception too, or later keys would act on
// the side scene.
TEST_F(ControllerTest, SelectionsComeBackWhenAHandlerThrows) {
  ASSERT_GE(MakeController(), 1);
  const SideScene side = MakeSideScene();
  const uint32_t other_scene = side.handle, target = side.target, beside = side.beside;
  SceneParams& scene = *side.scene;
  const auto current_scene = Scene();
  // A row whose handler makes an instance, while no entity is left: the instance refuses by throwing.
  Manager().m_capi_setters["test_row"] = &Controller::ControllerManager::ParamSetterCurrentInstanceId;
  std::vector<Kelo::Entity> taken;
  // Takes entities until Create gives back one that tests false, and remembers them so they can be
  // returned.
  for (Kelo::Entity e; (e = Manager().m_entity_manager->Create());) taken.push_back(e);
  // No instance has the number 99, so the handler must create one and runs into the empty entity
  // pool.
  std::vector<float> number = {99.0f};
  EXPECT_THROW(Manager().SetInstanceParam(target, "test_row", number), std::runtime_error);
  EXPECT_THROW(Manager().SetSceneParam(other_scene, "test_row", number), std::runtime_error);
  // Given back, and the test row removed, before the checks: the manager and its tables outlive
  // this test.
  for (Kelo::Entity e : taken) Manager().m_entity_manager->Destroy(e);
  Manager().m_capi_setters.erase("test_row");
  EXPECT_EQ(Scene(), current_scene);
  EXPECT_EQ(scene.instance_current->entity.getId(), beside);
  // The failed creation left no half-made instance in the map.
  EXPECT_EQ(scene.instances.size(), 2u);
}

}  // namespace
}  // namespace kelo::test

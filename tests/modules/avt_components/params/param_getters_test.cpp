// The getters as an item script reaches them through ControllerGetParam: what each answers of
// the current scene and instance, the shaping of the answer, the JSON arguments (a bad one reads
// as absent) and undefined once what a getter reads is gone.
#include <nlohmann/json.hpp>

#include "modules/avt_components/behaviour/animator_component.h"
#include "tests/modules/avt_components/controller/controller_fixture.h"
#include "tests/modules/avt_components/controller/tracking_fixture.h"

namespace kelo::test {
namespace {

// The script's answer as JSON text; "undefined" when there is none.
std::string Get(const std::string& key) {
  // dump() turns the key into a quoted literal with its inner quotes escaped, so a JSON key can
  // stand as a string argument inside the script.
  const std::string quoted = nlohmann::json(key).dump();
  // JSON.stringify gives undefined for undefined, and String makes that the text "undefined". A
  // text answer keeps its quotes, as in "3.1", so the two cannot be confused.
  return ControllerBundles::Eval("String(JSON.stringify(Vantelisk.ControllerGetParam(0, " + quoted + ")))").as_string();
}

// The members go in as raw JSON after the name, without a leading comma; the caller writes their
// quotes. Named("get_bundle_type", "\"bundle_id\":2") gives
// {"name":"get_bundle_type","bundle_id":2}.
std::string Named(const std::string& name, const std::string& members = "") {
  return "{\"name\":\"" + name + "\"" + (members.empty() ? "" : "," + members) + "}";
}

using ParamGetters = SceneInstanceTest;

TEST_F(ParamGetters, StateGettersAnswerTheCurrentSceneAndInstance) {
  // A channel of 1.0 is answered as 255.5, so skin_color is scaled on the way out, while lip_color
  // below is answered as it is stored.
  s().targetHeadColor = glm::vec3(1.0f);
  s().targetHeadColorIndex = 3;
  s().lip_color = glm::vec3(10, 20, 30);
  // Six values are stored, but current_position answers only the first three.
  s().transform_current = {1, 2, 3, 40, 50, 60};
  s().expr_params.weights = {0.25f};
  s().tracked_expression = {0.5f, 0.75f};
  s().human_status = 1;
  s().gesture_types = {4, 5};
  scene->project_mode = 1;
  scene->render_camera_up = glm::vec3(0, 0, 1);
  scene->znear = 2.5f;
  // "aitype" joins the face and hand bits: 1048576 + 2097152 + 8 = 3145736.
  scene->face_ai_type = (1u << 20) | (1u << 21);
  scene->hand_ai_type = 8;
  Manager().m_global_params->version = "3.1";
  const struct {
    std::string key, answer;
  } cases[] = {
      {"skin_color", "[255.5,255.5,255.5]"},
      {"skin_color_index", "3"},
      {"lip_color", "[10,20,30]"},
      {"current_instance_id", "-1"},  // made through the C API
      {"current_position", "[1,2,3]"},
      {"final_expression", "0.25"},  // one value is a number, not a list
      {"face_processor_expression_after_process", "[0.5,0.75]"},
      {"human_status", "1"},
      {"human_track_gesture_id", "[4,5]"},
      {"project_mode", "1"},
      {"render_camera_up", "[0,0,1]"},
      {"znear", "2.5"},
      {Named("znear"), "2.5"},
      {"local_boundingbox", "[10000,10000,10000,-10000,-10000,-10000]"},
      {"deformationData", "undefined"},
      {"query_vert_x", "undefined"},
      {"aitype", "3145736"},
      {Named("aitype"), "undefined"},  // the double getter answers its plain key only
      {"version", "\"3.1\""},
      {Named("version"), "\"3.1\""},
      {"update_tex_from_data", "undefined"},  // the texture getter answers a JSON key only
      {"no_such_getter", "undefined"},
  };
  for (const auto& c : cases) EXPECT_EQ(Get(c.key), c.answer) << c.key;
  // With one weight the answer was a plain number; with none it is undefined and not an empty
  // list.
  s().expr_params.weights.clear();
  EXPECT_EQ(Get("final_expression"), "undefined");
  s().transform_current.resize(2);  // never read past the list
  EXPECT_EQ(Get("current_position"), "undefined");
}

TEST_F(ParamGetters, GlobalAnswersNothingAndWarnsOncePerCall) {
  LogCapture log;
  EXPECT_EQ(Get("global"), "undefined");
  EXPECT_EQ(log.Count("TODO: "), 1u);
  EXPECT_TRUE(log.Has("param_getters.cpp"));
  EXPECT_TRUE(log.Has("ParamGetterGlobal"));
}

TEST_F(ParamGetters, JsonArgumentsOfTheWrongTypeReadAsAbsent) {
  // A bad argument gives the same answer as a missing one, but that answer differs by getter.
  // Unknown bones give zeros, four for a rotation and three for a translation or scale. An unknown
  // animation has no frame count, while the camera getter says 0; the camera's transition progress
  // is -1 and the instance's is 0. Scripts may rely on these differences.
  const struct {
    std::string key, answer;
  } cases[] = {
      {Named("get_bone_global_rotate", "\"bone\":\"NoSuchBone\""), "[0,0,0,0]"},
      {Named("get_bone_local_translate", "\"bone\":\"NoSuchBone\""), "[0,0,0]"},
      {Named("get_bone_global_scale", "\"bone\":7"), "[0,0,0]"},
      {"get_bone_local_rotate", "[0,0,0,0]"},
      {Named("deformation", "\"param\":\"no_such_value\""), "0"},
      {Named("deformation", "\"param\":[1]"), "0"},
      {Named("facepup", "\"param\":\"no_such_facepup\""), "undefined"},
      {Named("get_animation_frame_num", "\"anim_id\":12345"), "undefined"},
      {Named("get_animation_frame_num", "\"anim_id\":\"x\""), "undefined"},
      {Named("get_camera_animation_frame_num", "\"anim_id\":12345"), "0"},
      {Named("get_camera_animation_transition_progress", "\"anim_id\":{}"), "-1"},
      {Named("get_animation_transition_progress", "\"anim_id\":null"), "0"},
      {Named("get_bundle_type", "\"bundle_id\":424242"), "\"\""},
      {Named("update_tex_from_data", "\"UUID\":\"1\""), "undefined"},
      {"{\"name\":\"znear\"", "undefined"},  // not JSON: no key of that name
  };
  for (const auto& c : cases) EXPECT_EQ(Get(c.key), c.answer) << c.key;
}

TEST_F(ParamGetters, TheBundleTypeOfADuplicateUuidIsTheLowerHandlesBundle) {
  // hair is made first and so gets the lower handle, which is asserted below, but glass is bound
  // first. The answer "hair" therefore shows that the handle decides between equal UUIDs, not the
  // order of binding.
  const int hair = MakeBundle("hair"), glass = MakeBundle("glass");
  ASSERT_EQ(BindToInstance(static_cast<uint32_t>(handle), glass), 1);
  ASSERT_EQ(BindToInstance(static_cast<uint32_t>(handle), hair), 1);
  ASSERT_LT(hair, glass);
  for (auto& [h, component] : Registry()) component->m_uuid = 2;
  // "bundle_id" is truncated toward zero.
  EXPECT_EQ(Get(Named("get_bundle_type", "\"bundle_id\":2.9")), "\"hair\"");
  // -1.5 becomes -1, which no component has yet, so the answer is an empty text; rounding down
  // would look for -2.
  EXPECT_EQ(Get(Named("get_bundle_type", "\"bundle_id\":-1.5")), "\"\"");
  // Moving hair to -1 makes the same key find it, and leaves glass as the one bound bundle that
  // answers to 2.
  Registry().at(hair)->m_uuid = -1;
  EXPECT_EQ(Get(Named("get_bundle_type", "\"bundle_id\":-1.5")), "\"hair\"");
  EXPECT_EQ(Get(Named("get_bundle_type", "\"bundle_id\":2")), "\"glass\"");
}

TEST_F(ParamGetters, InstanceAndSceneGettersAnswerUndefinedOnceTheyAreGone) {
  // Plain keys are enough here, since a getter that takes arguments reads them as absent and still
  // has to find its instance or scene.
  const char* instance_keys[] = {"skin_color", "current_instance_id", "lip_color_index", "human_track_gesture_id",
                                 "local_boundingbox", "boundingbox", "head_center_screen_coordinate",
                                 "action_result", "get_bone_local_scale", "deformation", "facepup_expression",
                                 "get_animation_transition_progress", "get_animation_progress"};
  const char* scene_keys[] = {"znear", "render_center_position", "aitype", "get_camera_animation_frame_num",
                              "get_camera_animation_transition_progress"};
  // The instance goes first while its scene stays current, so the scene keys must still answer;
  // only after the scene is destroyed too do they become undefined.
  ASSERT_EQ(vkDestroyInstance(handle), 1);
  instance.reset();
  ASSERT_FALSE(scene->instance_current);
  for (const char* key : instance_keys) EXPECT_EQ(Get(key), "undefined") << key;
  for (const char* key : scene_keys) EXPECT_NE(Get(key), "undefined") << key;
  ASSERT_EQ(vkDestroyScene(scene_handle), 1);
  scene.reset();
  ASSERT_FALSE(Manager().m_current_scene);
  for (const char* key : scene_keys) EXPECT_EQ(Get(key), "undefined") << key;
}

using ActionResult = TrackingTest;

TEST_F(ActionResult, IsTheTrackedBodysActionOrMinusOneAndZero) {
  // Without a tracked body the action type is -1 and the score 0, still as a list and not as
  // undefined.
  EXPECT_EQ(Get("action_result"), "[-1,0]");
  Humans({{{"rect", {1, 1, 3, 2}}, {"track_id", 4}, {"action_type", 3}, {"action_score", 0.8}}});
  const DukValue answer = Eval("Vantelisk.ControllerGetParam(0, 'action_result')");
  ASSERT_TRUE(answer.is_object());
  // The list holds the action type first and the score second. The score is compared with a
  // tolerance because 0.8 has no exact binary form and may be rounded on its way to the script.
  EXPECT_EQ(Eval("Vantelisk.ControllerGetParam(0, 'action_result')[0]").as_double(), 3.0);
  EXPECT_NEAR(Eval("Vantelisk.ControllerGetParam(0, 'action_result')[1]").as_double(), 0.8, 1e-6);
  // An instance tracking a body the frame does not hold.
  State().result_action = 1;
  EXPECT_EQ(Get("action_result"), "[-1,0]");
}

}  // namespace
}  // namespace kelo::test

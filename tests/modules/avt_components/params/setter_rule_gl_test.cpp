// One rule for the numbers hosts and scripts hand the avatar: every numeric setter of the avatar
// API, and every controller key of a placement, camera, expression, colour or background number,
// refuses a number that is not finite or lies beyond 1e18 (a colour channel outside 0 to 255) with
// 0 and one warning, and the next frame is the frame before, pixel for pixel; a good number
// applies. No other range is imposed: an expression weight of 1.5 applies, and the clip planes are
// judged as a pair when the projection is built, so they pass each other in either order.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <glm/gtc/type_ptr.hpp>
#include <nlohmann/json.hpp>

#include "modules/avt_components/behaviour/animator_component.h"
#include "modules/avt_components/bundles/mesh_component_object.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/instance/instance_state.h"
#include "modules/avt_components/instance/server_info.h"
#include "modules/avt_components/scene/background_component.h"
#include "support/item_frame_harness.h"
#include "support/item_packages.h"
#include "tests/core/log_capture.h"
#include "tests/exports/avatar_host.h"
#include "tests/modules/avt_components/controller/controller_fixture.h"
#include "tests/modules/avt_components/scene/background_fixture.h"
#include "tests/modules/avt_components/scene/sprite_bundle_fixture.h"

namespace kelo::test {
namespace {

using namespace avatar_host;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
// Three ways to be unusable: not a number, infinite, and finite but beyond 1e18. A check for
// finite values alone would let the last one through.
constexpr float kBadNumbers[] = {kNaN, kInf, 1e30f};
// The neighbours of the range on both sides, then the ends of int, where arithmetic done on a
// channel before it is checked could overflow.
constexpr int kBadChannels[] = {-1, 256, INT_MAX, INT_MIN};

std::vector<float> Values(const glm::vec2& v) { return {v.x, v.y}; }
std::vector<float> Values(const glm::vec3& v) { return {v.x, v.y, v.z}; }
std::vector<float> Values(const glm::vec4& v) { return {v.x, v.y, v.z, v.w}; }
std::vector<float> Values(const glm::mat4& m) { return {glm::value_ptr(m), glm::value_ptr(m) + 16}; }

// A number as script text.
std::string ScriptNumber(float v) {
  // Script code spells these values NaN and Infinity. What std::to_string gives for them, such as
  // "nan" or "inf", would be read as an unknown name and not reach the setter as a number.
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  // Fixed notation with six decimals, so 0.01 becomes 0.010000. A value below about 0.0000005
  // would arrive as zero.
  return std::to_string(v);
}

// The identity with one entry replaced.
std::vector<float> MatrixWith(size_t at, float v) {
  // Column order: places 12 to 14 are the translation, 0 and 5 the x and y scale. The place must
  // be below 16, as it is not checked.
  std::vector<float> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  m[at] = v;
  return m;
}

// A host's scene: the box body in front of the camera, a live background quad in one corner and a
// nine-slice layer in the opposite one, a background colour, and a face detail on the instance; a
// head name table in facepup mode and a deformation value to set.
class SetterRule : public LibraryGLTest, public ControllerBundles {
 protected:
  // The order matters: the library first, then the items, then a scene and an instance to bind
  // them to, and the starting values last. ASSERT leaves just the function it stands in, so a
  // failed step ends the set-up there.
  void SetUp() override {
    LibraryGLTest::SetUp();
    PackageEntries controller_files = HostControllerFiles();
    // The shaders for the background and the nine-slice layer are merged in before the controller
    // item is created, because the item is built from this one set of files.
    controller_files.merge(BackgroundControllerShaders());
    controller_files.merge(Sprite9ControllerShaders());
    controller = CreateItem(controller_files);
    body = avatar_host::Create(BoxBody());
    background =
        CreateItem(BackgroundBundle(R"({"tex_live": "live.png"})", {{"live.png", SolidImage(2, 2, kBlueImage)}}));
    sprite = CreateItem(Sprite9Bundle(kLiveGlobals, false));
    detail = MakeBundle("face_detail");
    ASSERT_GE(controller, 1);
    ASSERT_GE(body, 1);
    ASSERT_GE(background, 1);
    ASSERT_GE(sprite, 1);
    ASSERT_GE(detail, 1);
    scene_handle = vkCreateScene();
    // Controller keys name no scene, so this scene must be the current one for the script test to
    // reach it.
    ASSERT_EQ(vkSetCurrentScene(scene_handle), 1);
    instance_handle = vkCreateInstance(scene_handle);
    const int instance_bundles[] = {body, detail}, scene_bundles[] = {background, sprite};
    // The exports answer with the number of items bound, so 2 means that both were taken.
    ASSERT_EQ(vkBindItemsToInstance(instance_handle, instance_bundles, 2), 2);
    ASSERT_EQ(vkBindItemsToScene(scene_handle, scene_bundles, 2), 2);
    FrontCamera(scene_handle);
    // The host drives the scene clock: a frame changes only what a setter changed.
    ASSERT_EQ(vkEnableControlTimeUpdate(scene_handle, 1), 1);
    ASSERT_EQ(vkEnableBackgroundColor(scene_handle, 1), 1);
    ASSERT_EQ(vkSetBackgroundColor(scene_handle, 40, 60, 80, 255), 1);
    // The rows for the background and the nine-slice layer repeat these numbers with one of them
    // replaced, so a refused call differs from this state in that one place.
    ASSERT_EQ(vkSetBackgroundParams(scene_handle, background, 0.25f, 0.25f, -0.375f, -0.375f, 0, 0), 1);
    ASSERT_EQ(vkSetSprite9Params(scene_handle, sprite, 0, 0, 0, 0, 0.25f, 0.25f, 0.75f, 0.75f, 0), 1);

    // Kept as shared pointers so that the rows can read the stored values directly. at() throws if
    // the export's handle is not a key of the map.
    scene = Manager().m_scenes.at(static_cast<uint32_t>(scene_handle));
    instance = scene->instances.at(static_cast<uint32_t>(instance_handle));
    Controller::Instance::State& s = *instance->state;
    // Built by hand in place of one loaded from a head bundle. It gives the facepup setter a name
    // table in which "brow_L" can be found.
    auto head = std::make_shared<Controller::AVTServerInfo>();
    head->face_pup = std::vector<float>(8, 0.0f);
    head->facepup_keys = {{"brow_L", 50}, {"brow_R", 51}};
    s.bs_map.m_num_general_facial_bs = 56;
    // Put in place before facepup mode is switched on, so that the mode starts with its name table
    // there.
    s.server_info = head;
    ASSERT_EQ(vkEnableInstanceFacepupMode(instance_handle, 1), 1);
    // Indexing the map creates the entry with its default value, which makes "jaw_width" a known
    // deformation name for the rows that set it.
    s.animator->m_deformation.m_config.config_group["jaw_width"];
  }
  // The fixture's own references go first, or they would keep the scene and instance alive past
  // Destroy. The manager follows while the library and its GL context still stand, and the base
  // class goes last.
  void TearDown() override {
    instance.reset();
    scene.reset();
    Manager().Destroy();
    LibraryGLTest::TearDown();
  }

  // Renders the controller's next frame and returns its pixels. The frame number goes up with each
  // call, so two pictures come from two real frames.
  std::vector<uint8_t> Picture() { return Frame({controller}, ++frame_id); }
  // A controller key as a script sets it.
  static int Key(const std::string& key, const std::vector<float>& values) {
    // The values become a script list: {0.5, NaN} gives "[0.500000, NaN]". The answer is turned
    // into 1 or 0, so keys can go through the same check as the exports.
    std::string list = "[";
    // A text longer than the opening bracket already holds a number, so a comma is due.
    for (float v : values) list += (list.size() > 1 ? ", " : "") + ScriptNumber(v);
    return SetParam(key, list + "]") ? 1 : 0;
  }
  // The key with its list, the number put in at that place.
  static std::function<int(float)> Keyed(const std::string& key, std::vector<float> values, size_t at = 0) {
    // The lambda owns its copy of the list and is mutable because it writes into it. Each call
    // overwrites the same place, so a bad number does not linger in the next call. The place must
    // lie inside the list.
    return [key, values, at](float x) mutable {
      values[at] = x;
      return Key(key, values);
    };
  }
  // Builds the JSON form of a key that addresses one parameter of one bundle, for example {"name":
  // "global", "type": "background", "UUID": 5, "param": "size_x_tex_live"}. The parts are inserted
  // unescaped, so they must not contain quotes.
  static std::string GlobalKey(const char* type, int uuid, const char* param) {
    return std::string(R"({"name": "global", "type": ")") + type + R"(", "UUID": )" + std::to_string(uuid) +
           R"(, "param": ")" + param + "\"}";
  }

  // A setter with one number put in: the bad numbers are refused, the good one applies where this
  // scene has what the setter needs (nullopt: another test shows it). What it stores, when read.
  struct Row {
    // A bare pointer: text built at run time must outlive the table.
    const char* setter;  // the warning starts "<setter>: refused"
    std::function<int(float)> call;
    // Must differ from what the setter holds when its row is reached, if the row also has a
    // reader.
    std::optional<float> good;
    // May be null. A refusal is then judged by the answer, the log and the picture, and the good
    // call by the answer and the log.
    std::function<std::vector<float>()> stored;
  };

  // The bad numbers (or channels) in turn, each with its frame; then the good one.
  template <typename T, size_t N>
  void Check(const char* setter, const std::function<int(T)>& call, const T (&bad)[N], std::optional<T> good,
             const std::function<std::vector<float>()>& stored) {
    SCOPED_TRACE(setter);
    // Read once, before the bad values. As none of them may change it, the same reading serves for
    // all of them and for the comparison after the good one.
    const std::vector<float> kept = stored ? stored() : std::vector<float>();
    // One reference frame for all the bad values, so a small drift adding up over several refusals
    // would show as well.
    const std::vector<uint8_t> before = Picture();
    for (T value : bad) {
      SCOPED_TRACE(value);
      // The capture covers both the call and the frame drawn after it.
      LogCapture log;
      EXPECT_EQ(call(value), 0);
      // Counted right after the call, to show that the setter itself reports the refusal and does
      // not leave it to the frame.
      EXPECT_EQ(log.Count(std::string(setter) + ": refused"), 1u) << log.text();
      // Exact equality works because the host holds the scene clock; with running time, animation
      // could change the picture without a setter's doing.
      EXPECT_EQ(MaxDifference(Picture(), before), 0);
      // Counted again after the frame: drawing must not add a refusal, and the setter must not
      // have logged one under another name.
      EXPECT_EQ(log.Count("refused"), 1u) << log.text();
      if (stored) {
        EXPECT_EQ(stored(), kept);
      }
    }
    // No good value means that the row is about refusals alone.
    if (!good) return;
    LogCapture log;
    EXPECT_EQ(call(*good), 1);
    EXPECT_EQ(log.Count("refused"), 0u) << log.text();
    if (stored) {
      // Proves that the reader looks at the field this setter writes, which gives the unchanged
      // readings above their meaning.
      EXPECT_NE(stored(), kept);
    }
  }
  // Rows run in order on one scene, and a good value stays in force for the rows after it. A later
  // row therefore starts from what the earlier ones left, not from the set-up.
  void CheckAll(const std::vector<Row>& rows) {
    for (const Row& row : rows) Check<float>(row.setter, row.call, kBadNumbers, row.good, row.stored);
  }

  Controller::Instance::State& s() { return *instance->state; }
  std::vector<float> LipIntensity() {
    // Uses find because indexing would insert the item, and a reader must not change what it
    // reads. Until an intensity is set the answer is -1, which differs from the good values used.
    const auto item = s().color_change_items.find("lip_color");
    return {item == s().color_change_items.end() ? -1.0f : item->second.intensity};
  }
  Controller::SceneParams& sc() { return *scene; }

  // Zero means not created, as valid handles start at 1.
  int controller = 0, body = 0, background = 0, sprite = 0, detail = 0, frame_id = 0;
  int scene_handle = 0, instance_handle = 0;
  std::shared_ptr<Controller::SceneParams> scene;
  std::shared_ptr<Controller::Instance> instance;
};

// Each row feeds one argument and gives the others usable values, so a refusal can only be due to
// the argument under test.
TEST_F(SetterRule, EveryNumericSetterOfTheAvatarAPIRefusesWhatIsNotAUsableNumber) {
  // Short local copies, which the lambdas below take by value.
  const int S = scene_handle, I = instance_handle, bg = background, sp = sprite;
  // Returns a copy of the vector; a reference would change along with the state and make every
  // comparison equal.
  const auto target = [this] { return s().transform_target; };
  const auto current = [this] { return s().transform_current; };
  const auto live_quad = [this, bg] {
    // Layers are found by their item handle. The cast is unchecked and relies on this handle
    // belonging to the background bundle.
    const auto& layer = static_cast<const Controller::BackgroundComponent&>(*sc().sprite_components.at(bg));
    return Values(layer.tex_live_size);
  };
  // The vector is a temporary that lives until the end of the full expression, so its data()
  // pointer is good for the duration of the export's call and no longer.
  const auto matrix = [](size_t at, float x) { return MatrixWith(at, x); };
  // A setter with several kinds of argument has a row for each: vkSetViewMatrix is tried with a
  // bad eye and then a bad up vector, vkSetInstanceScale with the size and then the centre. The
  // second view row has no reader because the camera position would not show a change of the up
  // vector. Rows that share a reader need different good values, as with the target angle of 10
  // and then 20. The matrix rows use places 12, 14 and 0, so the bad entry is not always at the
  // same spot.
  const std::vector<Row> rows = {
      {"vkSetGroundReflectionPrameters", [=](float x) { return vkSetGroundReflectionPrameters(S, x, 28.0f); }, 0.5f,
       [this] { return Values(sc().ground_reflection_parameters); }},
      {"vkSetShadowBias", [=](float x) { return vkSetShadowBias(S, x, 0.01f); }, 0.002f,
       [this] { return std::vector<float>{sc().shadow_uniform_bias}; }},
      {"vkSetBloomParamters", [=](float x) { return vkSetBloomParamters(S, 0.9f, x); }, 0.8f,
       [this] { return std::vector<float>{sc().bloom_intensity}; }},
      {"vkSetDofParamters", [=](float x) { return vkSetDofParamters(S, 20.0f, x, 8.0f, 5.6f, 2); }, 60.0f,
       [this] { return std::vector<float>{sc().dof_focus_distance}; }},
      {"vkSetBackgroundParams", [=](float x) { return vkSetBackgroundParams(S, bg, x, 0.25f, -0.375f, -0.375f, 0, 0); },
       0.3f, live_quad},
      {"vkSetSprite9Params", [=](float x) { return vkSetSprite9Params(S, sp, 0, 0, 0, 0, 0.25f, 0.25f, x, 0.75f, 0); },
       0.7f, nullptr},
      {"vkSetProjectionMatrixZnear", [=](float x) { return vkSetProjectionMatrixZnear(S, x); }, 12.0f,
       [this] { return std::vector<float>{sc().znear}; }},
      {"vkSetProjectionMatrixZfar", [=](float x) { return vkSetProjectionMatrixZfar(S, x); }, 400.0f,
       [this] { return std::vector<float>{sc().zfar}; }},
      {"vkSetViewMatrix", [=](float x) { return vkSetViewMatrix(S, 0, 0, x, 0, 0, 0, 0, 1, 0); }, 110.0f,
       [this] { return Values(sc().render_camera_position); }},
      {"vkSetViewMatrix", [=](float x) { return vkSetViewMatrix(S, 0, 0, 100, 0, 0, 0, x, 1, 0); }, 0.0f, nullptr},
      {"vkSetProjectionMatrixFov", [=](float x) { return vkSetProjectionMatrixFov(S, x); }, 32.0f,
       [this] { return std::vector<float>{sc().render_fov}; }},
      {"vkSetProjectionMatrixOrthoSize", [=](float x) { return vkSetProjectionMatrixOrthoSize(S, x); }, 50.0f,
       [this] { return std::vector<float>{sc().render_orth_size}; }},
      {"vkSetOuterModelMatrix", [=](float x) { return vkSetOuterModelMatrix(S, matrix(12, x).data()); }, 5.0f,
       [this] { return Values(sc().mat_model_override); }},
      {"vkSetOuterViewMatrix", [=](float x) { return vkSetOuterViewMatrix(S, matrix(14, x).data()); }, -100.0f,
       [this] { return Values(sc().mat_view_override); }},
      {"vkSetOuterProjectionMatrix", [=](float x) { return vkSetOuterProjectionMatrix(S, matrix(0, x).data()); }, 2.0f,
       [this] { return Values(sc().mat_proj_override); }},
      {"vkSetCurrentTime", [=](float x) { return vkSetCurrentTime(S, x); }, 1.5f,
       [this] { return std::vector<float>{static_cast<float>(sc().time_current)}; }},
      {"vkSetCameraAnimationTransitionTime", [=](float x) { return vkSetCameraAnimationTransitionTime(S, x); }, 0.5f,
       nullptr},
      {"vkRiggingBVHInputProcessorFeedMotionFrame",
       [=](float x) {
         // The bad number stands in the middle, so looking at the first entry alone would miss it.
         const float frame[3] = {0.0f, x, 0.0f};
         return vkRiggingBVHInputProcessorFeedMotionFrame(S, frame, 3);
       },
       std::nullopt, nullptr},
      {"vkSetInstanceFocusEyeToCameraParams", [=](float x) { return vkSetInstanceFocusEyeToCameraParams(I, x, 0, 1); },
       2.0f, [this] { return Values(s().focus_eye_params); }},
      {"vkSetInstanceHeadRotationDeltaX", [=](float x) { return vkSetInstanceHeadRotationDeltaX(I, x); }, 5.0f,
       [this] { return Values(s().head_rot_delta); }},
      {"vkSetInstanceEyeRotationDeltaX", [=](float x) { return vkSetInstanceEyeRotationDeltaX(I, x); }, 5.0f,
       [this] { return Values(s().eye_rotation_delta); }},
      {"vkSetInstanceHeadRotationZRange", [=](float x) { return vkSetInstanceHeadRotationZRange(I, -30, x); }, 40.0f,
       [this] { return Values(s().head_rot_z_range); }},
      {"vkSetInstanceRiggingRetargeterAvatarFixModeTransScale",
       [=](float x) { return vkSetInstanceRiggingRetargeterAvatarFixModeTransScale(I, 1, x, 1); }, std::nullopt,
       nullptr},
      // The relative steps first: a move still on its way would refuse them.
      {"vkSetInstanceRotDelta", [=](float x) { return vkSetInstanceRotDelta(I, x); }, 0.01f, current},
      {"vkSetInstanceScaleDelta", [=](float x) { return vkSetInstanceScaleDelta(I, x); }, 0.01f, current},
      {"vkSetInstanceTranslateDelta", [=](float x) { return vkSetInstanceTranslateDelta(I, x); }, 0.01f, current},
      {"vkSetInstanceTargetAngle", [=](float x) { return vkSetInstanceTargetAngle(I, x); }, 10.0f, target},
      {"vkSetInstanceTargetAngleGradually", [=](float x) { return vkSetInstanceTargetAngleGradually(I, x, 1); }, 20.0f, target},
      {"vkSetInstanceTargetPosition", [=](float x) { return vkSetInstanceTargetPosition(I, x, 0, 0); }, 2.0f, target},
      {"vkSetInstanceTargetPositionGradually", [=](float x) { return vkSetInstanceTargetPositionGradually(I, 0, x, 0, 1); }, 1.0f,
       target},
      {"vkSetInstanceTargetPositionRange",
       [=](float x) { return vkSetInstanceTargetPositionRange(I, -1000, x, -1000, 1000, 1000, 1000); }, -900.0f,
       [this] { return Values(s().model_move_range_min); }},
      {"vkSetInstanceScale", [=](float x) { return vkSetInstanceScale(I, 0, 0, 0, x); }, 1.1f,
       [this] { return Values(s().scale_size); }},
      {"vkSetInstanceScale", [=](float x) { return vkSetInstanceScale(I, x, 0, 0, 1); }, 0.5f,
       [this] { return Values(s().scale_center); }},
      {"vkSetInstanceColorIntensity", [=](float x) { return vkSetInstanceColorIntensity(I, "lip_color_intensity", x); },
       0.5f, [this] { return LipIntensity(); }},
      {"vkSetInstanceBlendExpression",
       [=](float x) {
         // The first weight is usable and the second is not, which must refuse the pair as a
         // whole.
         const float expression[2] = {0.25f, x};
         return vkSetInstanceBlendExpression(I, expression, 2);
       },
       0.5f, nullptr},
      // A weight beyond 1 applies.
      {"vkSetInstanceExpressionWeight0",
       [=](float x) {
         const float weights[1] = {x};
         return vkSetInstanceExpressionWeight0(I, weights, 1);
       },
       1.5f, [this] { return s().animator->expression_weight0; }},
      {"vkSetInstanceExpressionWeight1",
       [=](float x) {
         // The other way round from the blend expression: the bad weight comes first and a usable
         // one follows.
         const float weights[2] = {x, 0.5f};
         return vkSetInstanceExpressionWeight1(I, weights, 2);
       },
       1.5f, [this] { return s().animator->expression_weight1; }},
      {"vkSetInstanceAnimationTransitionTime", [=](float x) { return vkSetInstanceAnimationTransitionTime(I, x); },
       0.3f, nullptr},
      {"vkSetInstanceFacepup", [=](float x) { return vkSetInstanceFacepup(I, "brow_L", x); }, 0.4f,
       [this] { return s().extExpression; }},
      {"vkSetInstanceDeformation", [=](float x) { return vkSetInstanceDeformation(I, "jaw_width", x); }, 0.5f,
       [this] { return std::vector<float>{s().animator->m_deformation.m_config.config_group["jaw_width"].v}; }},
      {"vkSetInstanceDeformationRotation",
       [=](float x) { return vkSetInstanceDeformationRotation(I, "Root_M", x, 0, 0); }, 10.0f, nullptr},
      {"vkSetInstanceDeformationTranslation",
       [=](float x) { return vkSetInstanceDeformationTranslation(I, "Root_M", 0, x, 0); }, 1.0f, nullptr},
      {"vkSetInstanceDeformationScale", [=](float x) { return vkSetInstanceDeformationScale(I, "Root_M", 1, 1, x); },
       1.0f, nullptr},
  };
  CheckAll(rows);

  // The colour setters: a channel outside 0 to 255 in any place.
  Check<int>(
      "SetInstanceColor", [=](int c) { return vkSetInstanceColor(I, "lip_color", 10, c, 30); }, kBadChannels, 200,
      [this] { return Values(s().lip_color); });
  // The first channel is 300, so the call stays refused whatever the second one is, and there can
  // be no good value. With a bad second channel two are out of range, and still just one warning
  // may appear.
  Check<int>(
      "vkSetBackgroundColor", [=](int c) { return vkSetBackgroundColor(S, 300, c, 0, 255); }, kBadChannels,
      std::nullopt, [this] { return Values(sc().gl_clear_color); });
  // Alpha is bounded like the other channels. The good alpha of 255 equals the one from the
  // set-up; it is the other three, 10, 20 and 30 in place of 40, 60 and 80, that change the stored
  // colour.
  Check<int>(
      "vkSetBackgroundColor", [=](int c) { return vkSetBackgroundColor(S, 10, 20, 30, c); }, kBadChannels, 255,
      [this] { return Values(sc().gl_clear_color); });
  // detail is a member, so it is copied into the lambda under its own name. The label is compared
  // with the log text and so keeps the log's spelling, which is not quite that of the export.
  Check<int>(
      "SetInstanceFaceBeautyColor", [=, d = detail](int c) { return vkSetInstanceFacebeautyColor(I, d, c, 128, 128); },
      kBadChannels, 64, nullptr);
}

// The same table check by the scripts' road. The label is often the key itself, but some keys are
// reported under the name of a setter, such as SetInstanceFacepup, and the keys for face detail
// and material are reported with their whole JSON text.
TEST_F(SetterRule, TheControllerKeysOfTheseNumbersRefuseThemTheSameWay) {
  // These strings must stay alive as long as the rows, which keep pointers to the text of some of
  // them.
  const std::string layer = GlobalKey("background", background, "size_x_tex_live");
  const std::string detail_colour = GlobalKey("face_detail", detail, "blend_color");
  // The material parameter of the box: a colour, and a number of another kind.
  const std::string material_colour = R"({"name": "material", "type": "body", "thing": "box", "param": "color"})";
  // A plain number in the same material as the colour, used to show that the 0 to 255 bound
  // depends on the parameter.
  const std::string material_number =
      R"({"name": "material", "type": "body", "thing": "box", "param": "roughness"})";
  // Makes a reader for one parameter of the box material. An absent parameter reads as an empty
  // list, an array as its numbers and a single number as a list of one, so the first value set
  // already counts as a change.
  const auto box_material = [this](const char* param) {
    return [this, param] {
      // The body is the one mesh bundle on this instance, so it is object 0. A missing "box" entry
      // throws instead of reading as empty.
      const nlohmann::json& box = instance->mesh_objects.at(0)->m_materials_json.at("box");
      const auto it = box.find(param);
      return it == box.end() ? std::vector<float>() : it->is_array() ? it->get<std::vector<float>>()
                                                                     : std::vector<float>{it->get<float>()};
    };
  };
  // Keyed names the list and the place that is replaced: target_position with {0, 0, 0} and place
  // 1 sends [0, 2, 0] for its good value. The place varies between rows so that checks beyond the
  // first entry are exercised. The head reference translation is tried with three entries and
  // again with four, the bad number in the last place; the second time without a good value. The
  // two ends of the head scale range have a row each, with good values that keep the lower end
  // below the upper.
  const std::vector<Row> rows = {
      {"rot_delta", Keyed("rot_delta", {0}), 0.01f, [this] { return s().transform_current; }},
      {"scale_delta", Keyed("scale_delta", {0}), 0.01f, [this] { return s().transform_current; }},
      {"translate_delta", Keyed("translate_delta", {0}), 0.01f, [this] { return s().transform_current; }},
      {"target_angle", Keyed("target_angle", {0}), 5.0f, [this] { return s().transform_target; }},
      {"target_scale", Keyed("target_scale", {0}), 1.0f, [this] { return s().transform_target; }},
      {"target_trans", Keyed("target_trans", {0}), 1.0f, [this] { return s().transform_target; }},
      {"target_position", Keyed("target_position", {0, 0, 0}, 1), 2.0f, [this] { return s().transform_target; }},
      {"target_position_range", Keyed("target_position_range", {0, -1000, -1000, 1000, 1000, 1000}), -900.0f,
       [this] { return Values(s().model_move_range_min); }},
      {"target_angle_xyz", Keyed("target_angle_xyz", {0, 0, 0}, 2), 3.0f, [this] { return s().transform_target; }},
      {"rotate_center_offset", Keyed("rotate_center_offset", {0, 0, 0}), 1.0f,
       [this] { return Values(s().rotate_center_offset); }},
      {"scale_center", Keyed("scale_center", {0, 0, 0}, 1), 1.0f, [this] { return Values(s().scale_center); }},
      {"scale_size", Keyed("scale_size", {0}), 1.05f, [this] { return Values(s().scale_size); }},
      {"mat_model_override", Keyed("mat_model_override", MatrixWith(13, 0), 13), 1.0f,
       [this] { return Values(sc().mat_model_override); }},
      {"mat_view_override", Keyed("mat_view_override", MatrixWith(14, 0), 14), -90.0f,
       [this] { return Values(sc().mat_view_override); }},
      {"mat_proj_override", Keyed("mat_proj_override", MatrixWith(5, 0), 5), 2.0f,
       [this] { return Values(sc().mat_proj_override); }},
      {"render_center_position", Keyed("render_center_position", {0, 0, 0}), 1.0f,
       [this] { return Values(sc().render_center_position); }},
      {"render_camera_position", Keyed("render_camera_position", {0, 0, 0}, 2), 105.0f,
       [this] { return Values(sc().render_camera_position); }},
      {"render_camera_up", Keyed("render_camera_up", {0, 1, 0}), 0.01f,
       [this] { return Values(sc().render_camera_up); }},
      {"render_fov", Keyed("render_fov", {0}), 31.0f, [this] { return std::vector<float>{sc().render_fov}; }},
      {"render_orth_size", Keyed("render_orth_size", {0}), 60.0f,
       [this] { return std::vector<float>{sc().render_orth_size}; }},
      {"znear", Keyed("znear", {0}), 11.0f, [this] { return std::vector<float>{sc().znear}; }},
      {"zfar", Keyed("zfar", {0}), 450.0f, [this] { return std::vector<float>{sc().zfar}; }},
      {"expression_weight0", Keyed("expression_weight0", {0}), 1.5f,
       [this] { return s().animator->expression_weight0; }},
      {"expression_weight1", Keyed("expression_weight1", {0.5f, 0}, 1), 2.0f,
       [this] { return s().animator->expression_weight1; }},
      {"blend_expression", Keyed("blend_expression", {0}), 0.5f, nullptr},
      {"lip_color", Keyed("lip_color", {0, 20, 30}), 100.0f, [this] { return Values(s().lip_color); }},
      {"lip_color_intensity", Keyed("lip_color_intensity", {0}), 0.7f, [this] { return LipIntensity(); }},
      {"skin_spec_intensity", Keyed("skin_spec_intensity", {0}), 0.1f,
       [this] { return std::vector<float>{s().skin_spec_intensity}; }},
      {"set_background_color", Keyed("set_background_color", {0, 60, 80, 255}), 50.0f,
       [this] { return Values(sc().gl_clear_color); }},
      {"SetBackgroundParams", Keyed(layer, {0}), 0.2f, nullptr},
      {"shadow_bias", Keyed("shadow_bias", {0.001f, 0}, 1), 0.02f,
       [this] { return std::vector<float>{sc().shadow_normal_bias}; }},
      {"fouce_eye_to_camera_height_adjust", Keyed("fouce_eye_to_camera_height_adjust", {0}), 3.0f,
       [this] { return Values(s().focus_eye_params); }},
      {"fouce_eye_to_camera_distance_adjust", Keyed("fouce_eye_to_camera_distance_adjust", {0}), 3.0f,
       [this] { return Values(s().focus_eye_params); }},
      {"fouce_eye_to_camera_weight", Keyed("fouce_eye_to_camera_weight", {0}), 0.5f,
       [this] { return Values(s().focus_eye_params); }},
      {"head_rot_delta_x", Keyed("head_rot_delta_x", {0}), 3.0f, [this] { return Values(s().head_rot_delta); }},
      {"eye_rot_delta_x", Keyed("eye_rot_delta_x", {0}), 3.0f, [this] { return Values(s().eye_rotation_delta); }},
      {"head_rot_delta_xyz", Keyed("head_rot_delta_xyz", {0, 0, 0}, 1), 4.0f,
       [this] { return Values(s().head_rot_delta); }},
      {"eye_rot_delta_xyz", Keyed("eye_rot_delta_xyz", {0, 0, 0}, 2), 4.0f,
       [this] { return Values(s().eye_rotation_delta); }},
      {"head_rot_z_range", Keyed("head_rot_z_range", {0, 30}), -20.0f, [this] { return Values(s().head_rot_z_range); }},
      {"normal_mode_track_rot_z_range", Keyed("normal_mode_track_rot_z_range", {-30, 0}, 1), 20.0f,
       [this] { return Values(s().normal_mode_track_rot_z_range); }},
      {"face_processor_extra_rotation", Keyed("face_processor_extra_rotation", {0, 0, 0}), 2.0f,
       [this] { return Values(s().face_capture_extra_rotation); }},
      {"animation_time_current", Keyed("animation_time_current", {0}), 2.5f, nullptr},
      {"animation_transition_time", Keyed("animation_transition_time", {0}), 0.2f, nullptr},
      {"camera_animation_transition_time", Keyed("camera_animation_transition_time", {0}), 0.2f, nullptr},
      {"set_camera_animation_progress", Keyed("set_camera_animation_progress", {0}), 0.5f, nullptr},
      {"set_camera_animation_transition_progress", Keyed("set_camera_animation_transition_progress", {0}), 0.5f,
       nullptr},
      {"SetInstanceFacepup", Keyed(R"({"name": "facepup", "param": "brow_L"})", {0}), 0.3f,
       [this] { return s().extExpression; }},
      {"SetInstanceDeformation", Keyed(R"({"name": "deformation", "param": "jaw_width"})", {0}), 0.25f,
       [this] { return std::vector<float>{s().animator->m_deformation.m_config.config_group["jaw_width"].v}; }},
      {"head_ref_translation_follow_face_processor",
       Keyed("head_ref_translation_follow_face_processor", {0, 0, 1}, 1), 2.0f,
       [this] { return Values(s().head_ref_translation); }},
      {"head_ref_translation_follow_face_processor",
       Keyed("head_ref_translation_follow_face_processor", {0, 0, 1, 0}, 3), std::nullopt,
       [this] { return Values(s().head_ref_translation); }},
      {"head_scale_sensitivity_follow_face_processor", Keyed("head_scale_sensitivity_follow_face_processor", {0}),
       0.5f, [this] { return std::vector<float>{s().head_scale_sensitivity}; }},
      {"head_scale_range_follow_face_processor", Keyed("head_scale_range_follow_face_processor", {0.5f, 2}), 0.8f,
       [this] { return Values(s().head_scale_range); }},
      {"head_scale_range_follow_face_processor", Keyed("head_scale_range_follow_face_processor", {0.5f, 2}, 1), 1.5f,
       [this] { return Values(s().head_scale_range); }},
      {"animation_head_rotate_weights", Keyed("animation_head_rotate_weights", {1, 0}, 1), 0.5f, nullptr},
      {"human_3d_track_dde_rotation_weight", Keyed("human_3d_track_dde_rotation_weight", {0}), 0.5f, nullptr},
      {detail_colour.c_str(), Keyed(detail_colour, {0.5f, 0.5f, 0.5f}, 1), 0.25f, nullptr},
      {material_colour.c_str(), Keyed(material_colour, {0.5f, 0.5f, 0.5f}, 2), 0.25f, box_material("color")},
      {material_number.c_str(), Keyed(material_number, {0}), 0.7f, box_material("roughness")},
  };
  CheckAll(rows);

  // A script's colour channel outside 0 to 255 is refused; the two recolour markers are colours.
  const float bad_channels[] = {256.0f, -5.0f};
  // These two are finite and far below 1e18, so only the colour bound can refuse them. The table
  // above left the red channel at 100, which makes 30 a change.
  Check<float>("lip_color", Keyed("lip_color", {0, 20, 30}), bad_channels, 30.0f,
               [this] { return Values(s().lip_color); });
  // The alpha place this time. The good case was already shown in the table, so refusals are
  // enough.
  Check<float>("set_background_color", Keyed("set_background_color", {40, 60, 80, 0}, 3), bad_channels, std::nullopt,
               [this] { return Values(sc().gl_clear_color); });
  // The third channel, where the row in the table used the second.
  Check<float>(detail_colour.c_str(), Keyed(detail_colour, {0.5f, 0.5f, 0.5f}, 2), bad_channels, std::nullopt,
               nullptr);
  // The first channel, where the row in the table used the third; 0.75 differs from the 0.5 that
  // row left there.
  Check<float>(material_colour.c_str(), Keyed(material_colour, {0.5f, 0.5f, 0.5f}), bad_channels, 0.75f,
               box_material("color"));
  {
    // Only a colour's channels are bounded: another material number takes any usable value.
    LogCapture log;
    // Below zero and beyond 255 in size: as a colour channel it would be refused.
    EXPECT_EQ(Key(material_number, {-300.0f}), 1);
    EXPECT_EQ(log.Count("refused"), 0u) << log.text();
    // Read back unchanged, so the number was not clamped on the way either.
    EXPECT_EQ(box_material("roughness")(), std::vector<float>{-300.0f});
  }
  // A list of three equal markers is taken as a whole although -1 and -255 lie outside the channel
  // range. A single -5 among ordinary channels was refused above.
  for (float marker : {-1.0f, -255.0f}) {
    LogCapture log;
    EXPECT_EQ(Key("hair_color", {marker, marker, marker}), 1) << marker;
    EXPECT_EQ(log.Count("refused"), 0u) << log.text();
  }
}

// Near 0.1 and far 6000 moved to near 8000 and far 20000, in either order: while they are not in
// order, the projection built last stays and one warning says why; then the new planes apply.
TEST_F(SetterRule, TheClipPlanesPassEachOtherInEitherOrder) {
  // The box 10000 in front of a narrow camera: beyond a far plane of 6000, before one of 20000.
  const auto shown = [](const std::vector<uint8_t>& picture) {
    // Looks at the centre pixel, since the camera points straight at the box.
    const uint8_t* centre = PixelAt(picture, kW / 2, kH / 2);
    // Red, green and blue are compared with a tolerance of 2 for rounding; alpha is left out.
    for (size_t k = 0; k < 3; ++k)
      if (std::abs(int(centre[k]) - int(kBoxColour[k])) > 2) return false;
    return true;
  };
  // The box is small at this distance, so the field of view is narrowed with it: 2 * 10000 *
  // tan(0.025 degrees) is about 8.7 units across, which lets the box cover the centre.
  ASSERT_EQ(vkSetViewMatrix(scene_handle, 0, 0, 10000, 0, 0, 0, 0, 1, 0), 1);
  ASSERT_EQ(vkSetProjectionMatrixFov(scene_handle, 0.05f), 1);
  // The planes are named with their numbers, so the text fits just the moment when near has moved
  // and far has not.
  const std::string kept = "ClipPlanes: planes near = 8000 and far = 6000 are not 0 < near < far";
  // Both orders end at the same planes. Near first passes through 8000 and 6000, which are out of
  // order; far first passes through 0.1 and 20000, which are in order.
  for (const bool near_first : {true, false}) {
    SCOPED_TRACE(near_first ? "near first" : "far first");
    // Resets the planes the previous round left. Near goes down first, so 0.1 with 20000 and then
    // 0.1 with 6000 are both in order.
    ASSERT_EQ(vkSetProjectionMatrixZnear(scene_handle, 0.1f), 1);
    ASSERT_EQ(vkSetProjectionMatrixZfar(scene_handle, 6000.0f), 1);
    // Drawing is what builds the projection, so this frame is needed before the matrix is read
    // below.
    const std::vector<uint8_t> ordered = Picture();
    // At 10000 the box lies beyond the far plane; if it showed here, seeing it later would prove
    // nothing.
    ASSERT_FALSE(shown(ordered));
    const glm::mat4 last = sc().mat_proj;
    LogCapture log;
    if (near_first) {
      // The answer is 1 although 8000 is beyond the far plane: the setter stores the number, and
      // the pair is judged when a frame is drawn.
      EXPECT_EQ(vkSetProjectionMatrixZnear(scene_handle, 8000.0f), 1);
      // Two frames, so that a warning repeated per frame would be counted twice below.
      for (int frame = 0; frame < 2; ++frame) EXPECT_EQ(MaxDifference(Picture(), ordered), 0) << frame;
      EXPECT_EQ(sc().mat_proj, last);
      EXPECT_EQ(log.Count(kept), 1u) << log.text();
      // 8000 and 20000 are in order again, so the near plane stored earlier takes effect now
      // without being set a second time.
      EXPECT_EQ(vkSetProjectionMatrixZfar(scene_handle, 20000.0f), 1);
    } else {
      EXPECT_EQ(vkSetProjectionMatrixZfar(scene_handle, 20000.0f), 1);
      // With near still at 0.1 the pair is valid, and the box appears at once.
      EXPECT_TRUE(shown(Picture()));
      // Remembered to show that the near plane, set afterwards, changes the projection too; the
      // picture alone would not tell, as the box is visible with both.
      const glm::mat4 far_only = sc().mat_proj;
      EXPECT_EQ(vkSetProjectionMatrixZnear(scene_handle, 8000.0f), 1);
      Picture();
      EXPECT_NE(sc().mat_proj, far_only);
      EXPECT_EQ(log.Count("not 0 < near < far"), 0u) << log.text();
    }
    // From here both orders must agree: the box is visible, the projection is new and the getters
    // give the planes last set.
    EXPECT_TRUE(shown(Picture()));
    EXPECT_NE(sc().mat_proj, last);
    EXPECT_FLOAT_EQ(vkGetProjectionMatrixZnear(scene_handle), 8000.0f);
    EXPECT_EQ(vkGetProjectionMatrixZfar(scene_handle), 20000);
  }
}

// A field of view the projection cannot take is stored and waits, as the planes do.
TEST_F(SetterRule, AFieldOfViewOutsideZeroTo180KeepsTheLastProjectionUntilAGoodOne) {
  // The frame is drawn before the matrix is read, so that both belong to the projection built
  // last.
  const std::vector<uint8_t> before = Picture();
  const glm::mat4 last = sc().mat_proj;
  // Both ends of the range are excluded, so 0 and 180 are as unusable as -30.
  for (const float fov : {0.0f, 180.0f, -30.0f}) {
    SCOPED_TRACE(fov);
    LogCapture log;
    // These are finite numbers, so the setter takes them; it is the building of the projection
    // that turns them down.
    EXPECT_EQ(vkSetProjectionMatrixFov(scene_handle, fov), 1);
    EXPECT_EQ(MaxDifference(Picture(), before), 0);
    // The second frame is there to expose a warning that comes back with each frame.
    EXPECT_EQ(MaxDifference(Picture(), before), 0);
    EXPECT_EQ(sc().mat_proj, last);
    // Only the first bad value, 0, is reported. The next two follow with no good value in between,
    // so the projection is still waiting and nothing more is logged.
    EXPECT_EQ(log.Count("is not between 0 and 180; the last projection is kept"), fov == 0.0f ? 1u : 0u) << log.text();
  }
  // A usable value ends the waiting, and the next frame is drawn with a new projection.
  EXPECT_EQ(vkSetProjectionMatrixFov(scene_handle, 60.0f), 1);
  EXPECT_NE(MaxDifference(Picture(), before), 0);
}

}  // namespace
}  // namespace kelo::test

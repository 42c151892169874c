// Mesh objects set up for their scene and bound to instances: the head's blendshape map,
// face-shape presets and accessory fitting, the material-related state, hat hide rules, the
// skeleton, and every registration withdrawn on unbinding.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat4x4.hpp>
#include <nlohmann/json.hpp>

#include "core/gl/gl_texture.h"
#include "modules/avt_components/behaviour/animator_component.h"
#include "modules/avt_components/behaviour/bone_map.h"
#include "modules/avt_components/behaviour/trigger_system.h"
#include "modules/avt_components/bundles/mesh_component.h"
#include "modules/avt_components/bundles/mesh_component_object.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/instance/instance_state.h"
#include "modules/avt_components/instance/server_info.h"
#include "modules/avt_components/params/controller_global_params.h"
#include "modules/avt_components/scene/scene_params.h"
#include "tests/core/log_capture.h"
#include "tests/modules/avt_components/bundles/mesh_package_fixtures.h"
#include "tests/modules/avt_components/params/controller_bundle.h"
#include "tests/modules/avt_components/rigging/rigging_fixtures.h"

namespace {

using json = nlohmann::json;
using Controller::AVTServerInfo;
using Controller::Instance;
using Controller::MeshComponentObject;
using kelo::test::LogCapture;
using kelo::test::MeshBundle;

// Root -> Spine -> Head, and a skeleton of other bones.
const std::string kRootSpineHead =
    R"({"Root":{"index":0,"parentname":"None","localpos":[0,0,0],"localrot":[0,0,0,1],"localscale":[1,1,1]},)"
    R"("Spine":{"index":1,"parentname":"Root","localpos":[0,1,0],"localrot":[0,0,0,1],"localscale":[1,1,1]},)"
    R"("Head":{"index":2,"parentname":"Spine","localpos":[0,1,0],"localrot":[0,0,0,1],"localscale":[1,1,1]}})";
// Shares no bone name with the map above, so the two hash differently and a test can tell which
// skeleton is registered.
const std::string kOtherBones =
    R"({"Hip":{"index":0,"parentname":"None","localpos":[0,0,0],"localrot":[0,0,0,1],"localscale":[1,1,1]},)"
    R"("Leg":{"index":1,"parentname":"Hip","localpos":[0,-1,0],"localrot":[0,0,0,1],"localscale":[1,1,1]}})";

// The search resumes one character after a hit, so overlapping hits count as well: "aa" is found
// twice in "aaa".
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// One scene with its controller data and one instance of it.
struct Avatar {
  Avatar()
      : globals(kelo::test::GlobalData({})),
        scene(Controller::MakeGLReleasable<Controller::SceneParams>(nullptr, -1)),
        instance(std::make_shared<Instance>(scene, nullptr, -1)) {}
  Instance::State& state() { return *instance->state; }
  // Bind and Unbind go through the same instance, scene and globals, so what a bind registers is
  // looked for in the same place when it is withdrawn.
  bool Bind(MeshComponentObject& object) { return object.Bind(instance.get(), scene, globals); }
  void Unbind(MeshComponentObject& object) { object.Unbind(instance.get(), scene, globals); }

  // Members are initialised in the order declared here, and the instance is built from the scene,
  // so the scene has to stay above it. Destruction runs in reverse and drops this handle to the
  // instance first.
  std::shared_ptr<Controller::ControllerGlobalParams> globals;
  std::shared_ptr<Controller::SceneParams> scene;
  std::shared_ptr<Instance> instance;
};

// A head of the avatar template with a server record the test fills.
struct Head {
  explicit Head(const std::vector<std::string>& drawcalls = {"Face"})
      : bundle(kelo::test::TemplatePackage("avatar", drawcalls)), info(std::make_shared<AVTServerInfo>()) {
    // The component and the test share one record, so a test can go on filling info after
    // construction, as long as it does so before Bind reads it. The uuid is the same for every
    // Head.
    bundle.component->m_server_info = info;
    bundle.component->m_uuid = 7;
  }
  MeshComponentObject& object() { return *bundle.object; }
  MeshBundle bundle;
  std::shared_ptr<AVTServerInfo> info;
};

// Feature positions are stored as consecutive x, y, z floats, so the eight reference points become
// 24 numbers. The order of the points is kept, and it has to match the order in which the object
// reads them.
std::vector<float> Flatten(const std::vector<glm::vec3>& points) {
  std::vector<float> out;
  for (const glm::vec3& p : points) out.insert(out.end(), {p.x, p.y, p.z});
  return out;
}

// Tests index this list directly: 0 is the right point, 1 the left one and 2 the centre. Changing
// the order would also change the meaning of the flattened feature positions.
std::vector<glm::vec3> MaleReference(const Controller::SceneParams& s) {
  return {s.male_ref_right,     s.male_ref_left,      s.male_ref_center,   s.male_ref_hat_left,
          s.male_ref_hat_right, s.male_ref_hat_front, s.male_ref_hat_back, s.male_ref_hat_top};
}
// Same order as the male list, so a head can be placed on either set and compared slot by slot.
std::vector<glm::vec3> FemaleReference(const Controller::SceneParams& s) {
  return {s.female_ref_right,     s.female_ref_left,      s.female_ref_center,   s.female_ref_hat_left,
          s.female_ref_hat_right, s.female_ref_hat_front, s.female_ref_hat_back, s.female_ref_hat_top};
}

// glm indexes the column first, so m[3] is the translation and a pose that is merely shifted fails
// too. The tolerance absorbs rounding from the fitting arithmetic.
bool AllIdentity(const Instance::State& state) {
  for (const glm::mat4& m : state.feature_rest_matrices)
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 4; ++r)
        if (std::abs(m[c][r] - (c == r ? 1.0f : 0.0f)) > 1e-4f) return false;
  return true;
}

TEST(MeshObjectHeadState, BlendshapeMapAndExtendedExpressionsFollowTheServerRecord) {
  Avatar avatar;
  Head head;
  head.info->expr_bs_group = {46, 10, 4};  // a map of 60
  head.info->face_pup.assign(10, 0.0f);
  ASSERT_TRUE(avatar.Bind(head.object()));
  const Controller::BSMap& map = avatar.state().bs_map;
  EXPECT_EQ(map.m_num_general_facial_bs, 60);
  // The 60 shapes of the map plus the 10 face_pup weights give 70 expressions, all starting at
  // zero.
  EXPECT_EQ(avatar.state().extExpression, std::vector<float>(70, 0.0f));
  EXPECT_EQ(avatar.state().head_mesh_object, &head.object());
  EXPECT_EQ(avatar.state().server_info, head.info);

  Avatar second;
  Head two;
  // With two numbers in the group, the first is the basic count and the second the tongue count.
  // The counts that are not given are expected to be 0 and not left over from the scene's map.
  two.info->expr_bs_group = {46, 10};
  ASSERT_TRUE(second.Bind(two.object()));
  const Controller::BSMap& counts = second.state().bs_map;
  EXPECT_EQ(counts.m_num_basic_facial_bs, 46);
  EXPECT_EQ(counts.m_num_tongue_bs, 10);
  EXPECT_EQ(counts.m_num_oral_cavity_bs, 0);
  EXPECT_EQ(counts.m_num_ext_bs, 0);

  // Unbinding gives the scene's map back, keeps the expressions and forgets the head.
  avatar.Unbind(head.object());
  EXPECT_EQ(avatar.state().bs_map.m_num_general_facial_bs, avatar.scene->bs_map.m_num_general_facial_bs);
  EXPECT_EQ(avatar.state().extExpression.size(), 70u);
  EXPECT_EQ(avatar.state().head_mesh_object, nullptr);
  EXPECT_EQ(avatar.state().server_info, nullptr);
}

// A key's number is turned into a weight index by subtracting 47: "preset_Face_Eye" at 50 reads
// face_pup[3], "other_Mouth" at 47 reads face_pup[0], and "preset_Nose" at 200 would need index
// 153 of 10 weights. The words after "preset_" are separate parts, so one key marks both Face and
// Eye.
TEST(MeshObjectHeadState, PresetsMarkTheirPartsOnlyWhileTheirWeightIsAboveZero) {
  const struct {
    float weight;
    bool marked;
  } cases[] = {{0.5f, true}, {0.0f, false}, {-1.0f, false}};
  for (const auto& c : cases) {
    Avatar avatar;
    Head head;
    head.info->face_pup.assign(10, 0.0f);
    head.info->face_pup[3] = c.weight;
    head.info->facepup_keys = {{"preset_Face_Eye", 50}, {"preset_Nose", 200}, {"other_Mouth", 47}};
    head.info->face_pup[0] = 1.0f;  // "other_Mouth" is no preset
    head.info->bs_range = {1};
    head.info->delta_bs = {"d"};
    LogCapture log;
    ASSERT_TRUE(avatar.Bind(head.object()));
    // at() throws on a missing key, so these checks also require an unmarked part to be stored as
    // false and not left out.
    const auto& parts = avatar.state().facepup_group_set;
    EXPECT_EQ(parts.at("Face"), c.marked) << c.weight;
    EXPECT_EQ(parts.at("Eye"), c.marked) << c.weight;
    EXPECT_FALSE(parts.at("Mouth"));
    EXPECT_FALSE(parts.at("Nose"));  // index beyond the weights
    // One line is logged for each marked part, hence two lines from the single key that names Face
    // and Eye.
    EXPECT_EQ(Count(log.text(), "facepup with preset"), c.marked ? 2u : 0u) << c.weight;
    EXPECT_NE(log.text().find(std::string("preset facepup type: Eye: ") + (c.marked ? "1" : "0")), std::string::npos);
  }
}

TEST(MeshObjectHeadState, AccessoryFittingMovesTheReferenceHeadOntoThisHead) {
  Avatar avatar;
  Head head;
  const std::vector<glm::vec3> reference = MaleReference(*avatar.scene);
  // The head stands exactly on the reference points, so fitting is switched on and still has
  // nothing to move. This separates "fitted without change" from "not fitted".
  head.object().m_feature_pos = Flatten(reference);
  LogCapture log;
  ASSERT_TRUE(avatar.Bind(head.object()));
  EXPECT_TRUE(avatar.state().feature_pose_enabled);
  EXPECT_TRUE(AllIdentity(avatar.state()));
  EXPECT_NE(log.text().find("glass hat scale = 1"), std::string::npos);

  // Twice the eye spread, the head raised by 5 and pushed forward by 2.
  Avatar wide;
  Head big;
  std::vector<glm::vec3> points = reference;
  // The eye points are spread about their own midpoint, which keeps the midpoint in place while
  // the distance doubles. With x at -3 and 3, they go to -6 and 6, and the ratio 12 / 6 gives the
  // scale of 2.
  const glm::vec3 mid = (reference[0] + reference[1]) * 0.5f;
  points[0] = mid + (reference[0] - mid) * 2.0f;
  points[1] = mid + (reference[1] - mid) * 2.0f;
  const glm::vec3 move(0.0f, 5.0f, 2.0f);
  // Shifting all points by the same amount leaves the eye distance alone, so scale and movement
  // can be checked apart.
  for (glm::vec3& p : points) p += move;
  big.object().m_feature_pos = Flatten(points);
  ASSERT_TRUE(wide.Bind(big.object()));
  const auto& o = wide.state().feature_rest_matrices;
  const glm::vec3 c = reference[2];
  // The eye ratio widens the pose in x and y, while depth keeps its scale of 1.
  EXPECT_FLOAT_EQ(o[2][0][0], 2.0f);
  EXPECT_FLOAT_EQ(o[2][1][1], 2.0f);
  EXPECT_FLOAT_EQ(o[2][2][2], 1.0f);
  // The matrix is applied to the reference centre because its translation column is not the plain
  // movement once there is a scale. For a centre at y = 10 moved by 5, 2 * 10 + t = 15 gives t =
  // -5, yet the centre itself lands at 15 as it should.
  const glm::vec4 centre = o[2] * glm::vec4(c, 1.0f);
  EXPECT_NEAR(centre.x, c.x + move.x, 1e-3f);
  EXPECT_NEAR(centre.y, c.y + move.y, 1e-3f);
  EXPECT_NEAR(centre.z, c.z + move.z, 1e-3f);
  // Slot 0 is the left point, slot 1 the right one; slot 6 hat_top, slot 7 hat_back.
  EXPECT_NEAR(o[0][3].x, points[1].x - reference[1].x, 1e-3f);
  EXPECT_NEAR(o[1][3].x, points[0].x - reference[0].x, 1e-3f);
  EXPECT_NEAR(o[6][3].y, move.y, 1e-3f);
  EXPECT_NEAR(o[7][3].z, move.z, 1e-3f);

  // Unbinding gives identity poses back.
  wide.Unbind(big.object());
  EXPECT_FALSE(wide.state().feature_pose_enabled);
  EXPECT_TRUE(AllIdentity(wide.state()));
  // This is the second row of an identity matrix, so the row form of the poses has to be reset
  // together with the matrices.
  EXPECT_EQ(wide.state().feature_pose_rows_b[4], glm::vec4(0.0f, 1.0f, 0.0f, 0.0f));
}

// A gender of 1 selects the female points and 0 the male ones. A gender set on the instance
// beforehand wins over the head's: in the third case the head says 1, the instance keeps 0, and
// the female-shaped head is measured against the male points.
TEST(MeshObjectHeadState, GenderChoosesTheReferencePointsUnlessItWasSetOnItsOwn) {
  const struct {
    int head_gender;
    bool overridden;
    bool identity;  // the head stands on the female reference points
  } cases[] = {{1, false, true}, {0, false, false}, {1, true, false}};
  for (const auto& c : cases) {
    Avatar avatar;
    // Moves two male points so that the two reference sets give different poses; otherwise a wrong
    // choice of gender could still come out as identity.
    avatar.scene->male_ref_left += glm::vec3(0.0f, 3.0f, 0.0f);
    avatar.scene->male_ref_hat_top += glm::vec3(0.0f, 3.0f, 0.0f);
    if (c.overridden) {
      avatar.state().gender_overridden = true;
      avatar.state().gender = 0;
    }
    Head head;
    head.bundle.component->m_server_info = nullptr;  // keeps the package's gender
    head.object().m_gender = c.head_gender;
    head.object().m_feature_pos = Flatten(FemaleReference(*avatar.scene));
    ASSERT_TRUE(avatar.Bind(head.object()));
    EXPECT_EQ(AllIdentity(avatar.state()), c.identity) << c.head_gender << c.overridden;
    EXPECT_EQ(avatar.state().gender, c.overridden ? 0 : c.head_gender);
  }
}

// Both reference eye points are the same here, so the head's eye distance would be divided by
// zero. The scale falls back to 1 with a message in the log, and fitting still goes on.
TEST(MeshObjectHeadState, DegenerateReferencesAndBrowAreasChangeNothingTheyCannotCompute) {
  Avatar avatar;
  avatar.scene->male_ref_left = avatar.scene->male_ref_right;
  Head head;
  // The width is 0 and the height is not, so one empty side is enough to leave the brow placement
  // as it was. The 0.25 set below serves as the mark that nothing was written.
  head.info->brow_area = glm::vec4(10.0f, 20.0f, 0.0f, 8.0f);
  head.info->texture_width = head.info->texture_height = 256;
  avatar.state().eyebrow_offset_size = glm::vec4(0.25f);
  std::vector<glm::vec3> points = MaleReference(*avatar.scene);
  points[1].x += 4.0f;
  head.object().m_feature_pos = Flatten(points);
  LogCapture log;
  ASSERT_TRUE(avatar.Bind(head.object()));
  EXPECT_NE(log.text().find("glass hat scale = 1"), std::string::npos);
  EXPECT_NE(log.text().find("reference eye points coincide"), std::string::npos);
  EXPECT_FLOAT_EQ(avatar.state().feature_rest_matrices[2][0][0], 1.0f);
  EXPECT_EQ(avatar.state().eyebrow_offset_size, glm::vec4(0.25f));

  // A sized brow area places the brow in the head texture.
  Avatar other;
  Head brow;
  brow.info->brow_area = glm::vec4(64.0f, 32.0f, 128.0f, 64.0f);
  brow.info->texture_width = brow.info->texture_height = 256;
  ASSERT_TRUE(other.Bind(brow.object()));
  // The offset is the area's corner over the texture size, 64 / 256 = 0.25 and 32 / 256 = 0.125.
  // The scale is the texture size over the area, 256 / 128 = 2 and 256 / 64 = 4, which is why a
  // zero side cannot be used.
  EXPECT_EQ(other.state().eyebrow_offset_size, glm::vec4(0.25f, 0.125f, 2.0f, 4.0f));
  // Incomplete feature points fit nothing.
  EXPECT_FALSE(other.state().feature_pose_enabled);
}

// The material-related state, pushed by a head's state update.
struct MaterialHead {
  MaterialHead() : bundle(kelo::test::TemplatePackage("avatar", {"Face", "Pupil", "Brow"})) {
    // Default member initialisers run before the constructor body, so both textures exist here
    // although they are declared below the bundle.
    bundle.object->m_textures["face.png"] = face;
    bundle.object->m_textures["pupil.png"] = pupil;
    bundle.object->m_materials_json = json::parse(R"({
      "Face": {"use_facebeauty": 1, "tex_base_color": "face.png", "material_type": 0, "enable_change_color": 1},
      "Pupil": {"use_facebeauty": 1, "tex_base_color": "pupil.png", "is_pupil": 1, "is_eyebrow": 1},
      "Brow": {"use_facebeauty": 0, "tex_base_color": "pupil.png", "is_eyebrow": 1}})");
  }
  MeshComponentObject& object() { return *bundle.object; }
  // Calls the state update directly, without the set-up and registrations of Bind. Mode 1 writes
  // the head's values into the instance and mode 0 takes them back.
  void Push(Avatar& a, int mode) { object().UpdateInstaceState(a.instance.get(), mode, a.scene, a.globals); }
  MeshBundle bundle;
  std::shared_ptr<GLTexture> face = std::make_shared<GLTexture>();
  std::shared_ptr<GLTexture> pupil = std::make_shared<GLTexture>();
};

TEST(MeshObjectMaterialState, HeadColoursAndTexturesComeFromTheSkinMaterial) {
  // Has to equal the average head colour a new scene carries, because the row without
  // "average_color" falls back to it.
  const glm::vec3 scene_colour(0.925f, 0.592f, 0.498f);
  const struct {
    const char* average;  // null: the material has none
    bool skin_set;
    int material_type;
    glm::vec3 expected;
  } cases[] = {
      {"[0.1, 0.2, 0.3]", false, 0, {0.1f, 0.2f, 0.3f}},
      {nullptr, false, 0, scene_colour},
      {"[0.1, 0.2, 0.3]", true, 4, {0.1f, 0.2f, 0.3f}},
  };
  for (const auto& c : cases) {
    Avatar avatar;
    MaterialHead head;
    // The reference is read again after Push, which works only while the update edits
    // m_materials_json in place. Replacing the whole object there would leave it dangling.
    json& face = head.object().m_materials_json["Face"];
    if (c.average) face["average_color"] = json::parse(c.average);
    face["material_type"] = c.material_type;
    const glm::vec3 skin(0.5f, 0.4f, 0.3f);
    if (c.skin_set) {
      // A skin colour chosen earlier keeps its place as the target colour, while both average
      // colours still follow the material. Without the flag, the target takes the average too.
      avatar.state().head_color_overridden = true;
      avatar.state().targetHeadColor = skin;
    }
    head.Push(avatar, 1);
    const Instance::State& s = avatar.state();
    EXPECT_EQ(s.avgHeadColor, c.expected);
    EXPECT_EQ(s.avg_main_color, c.expected);
    EXPECT_EQ(s.targetHeadColor, c.skin_set ? skin : c.expected);
    EXPECT_EQ(s.head_base_texture, head.face);
    EXPECT_TRUE(s.composition_dirty);
    EXPECT_TRUE(s.beauty_composition);  // the avatar template composes on black
    // The fixture starts with 1. The rows of type 0 end with 0, so the update writes into the
    // object's own materials, and the row of type 4 keeps its 1.
    EXPECT_EQ(face["enable_change_color"], c.material_type == 4 ? 1 : 0);
    // Pupil and eyebrow at once is a pupil; a draw call without face beauty takes no part.
    EXPECT_EQ(s.tex_pupil, head.pupil);
    EXPECT_EQ(s.eyebrow_texture, nullptr);
    EXPECT_FALSE(s.has_eyebrow_mesh);
  }
}

TEST(MeshObjectMaterialState, UnbindingResetsTheHeadFieldsAndTheSharedChoices) {
  Avatar avatar;
  MaterialHead head;
  head.object().m_materials_json["Face"]["average_color"] = {0.1, 0.2, 0.3};
  head.object().m_facepup_bs_group_choice = {{"nose", "small"}};
  auto hair = MeshBundle(kelo::test::TemplatePackage("hair", {"Hair"}));
  // Both bundles choose for "nose", and the later push wins: small becomes wide, while "ears" is
  // simply added.
  hair.object->m_facepup_bs_group_choice = {{"nose", "wide"}, {"ears", "big"}};
  head.Push(avatar, 1);
  hair.object->UpdateInstaceState(avatar.instance.get(), 1, avatar.scene, avatar.globals);
  EXPECT_EQ(avatar.state().facepup_bs_group_choice, (std::map<std::string, std::string>{{"ears", "big"}, {"nose", "wide"}}));
  // Withdrawing goes by key and not by value. The head once wrote "nose", so its unbinding removes
  // that entry although the hair's "wide" stands there by now; "ears" was not the head's and
  // stays.
  head.Push(avatar, 0);
  const Instance::State& s = avatar.state();
  // The main colour goes back to white, whereas the two head colours below go back to the scene's
  // average.
  EXPECT_EQ(s.avg_main_color, glm::vec3(1.0f));
  EXPECT_EQ(s.avgHeadColor, avatar.scene->avg_head_color);
  EXPECT_EQ(s.targetHeadColor, avatar.scene->avg_head_color);
  EXPECT_EQ(s.tex_pupil, nullptr);
  EXPECT_EQ(s.head_base_texture, nullptr);
  EXPECT_EQ(s.facepup_bs_group_choice, (std::map<std::string, std::string>{{"ears", "big"}}));
}

TEST(MeshObjectMaterialState, OnlyAHeadWithASizedBoxGivesACentre) {
  Avatar avatar;
  MaterialHead head;
  // The box is the minimum corner followed by the maximum corner, and the centre is halfway: (-2 +
  // 2) / 2 = 0, (0 + 10) / 2 = 5 and (-4 + 4) / 2 = 0.
  head.object().m_bounding_box = {-2, 0, -4, 2, 10, 4};
  head.Push(avatar, 1);
  EXPECT_EQ(avatar.state().head_center, glm::vec3(0.0f, 5.0f, 0.0f));
  // A box no draw call widened, and a donor head, leave the centre alone.
  MaterialHead unsized;
  // The minimum lies above the maximum, the state before a first point has been taken in. Its
  // midpoint would be the origin, so a wrongly accepted box would show as a centre with y = 0
  // instead of 5.
  unsized.object().m_bounding_box = {10000, 10000, 10000, -10000, -10000, -10000};
  unsized.Push(avatar, 1);
  EXPECT_EQ(avatar.state().head_center, glm::vec3(0.0f, 5.0f, 0.0f));
  auto donor = MeshBundle(kelo::test::TemplatePackage("cartoon", {"Face"}, R"({"is_head": 1, "replace_dc": ["Face"]})"));
  ASSERT_TRUE(donor.object->IsDrawcallDonor());
  // The role is set to head by hand, so the role cannot be what keeps this donor from writing the
  // centre.
  donor.object->m_mesh_role = MeshComponentObject::kRoleHead;
  donor.object->UpdateInstaceState(avatar.instance.get(), 1, avatar.scene, avatar.globals);
  EXPECT_EQ(avatar.state().head_center, glm::vec3(0.0f, 5.0f, 0.0f));
}

// The rule needs both the hat type -2 and a matching name. "K1cap" gets one with type -2 and none
// with type 1, and the match is case-sensitive, as "k1cap" shows.
TEST(MeshObjectBinding, HatsWithTheHidingTypeGetTheirRuleByResourceName) {
  const struct {
    const char* name;
    int hat_type;
    const char* pattern;  // empty: no rule
  } cases[] = {{"K1cap", -2, "[BC][0-9]+"}, {"L2hat", -2, "[BC][0-9]+"}, {"T_cap", -2, "F_[0-9]+"},
               {"L0", -2, ""},           {"K_12", -2, ""},            {"k1cap", -2, ""},
               {"T_ca", -2, ""},         {"K1cap", 1, ""}};
  for (const auto& c : cases) {
    Avatar avatar;
    MeshBundle hat(kelo::test::TemplatePackage("hat", {"Hat"}));
    // Name and type are set before binding because the hide rule is worked out during Bind.
    hat.component->m_resource_name = c.name;
    hat.object->m_hat_type = c.hat_type;
    LogCapture log;
    ASSERT_TRUE(avatar.Bind(*hat.object));
    const std::string pattern = c.pattern;
    if (pattern.empty()) {
      EXPECT_TRUE(hat.object->m_avatar_system_config.is_null()) << c.name;
    } else {
      // nlohmann turns a list of pairs that start with a string into an object, so for "K1cap"
      // this is {"mesh": {"[BC][0-9]+": "K1cap"}}: the pattern to hide is the key, and the hat
      // that hides it the value.
      EXPECT_EQ(hat.object->m_avatar_system_config, json({{"mesh", {{pattern, c.name}}}})) << c.name;
      EXPECT_NE(log.text().find("add mesh hide config, hide " + pattern + " when meet " + c.name), std::string::npos);
    }
    // The hat type is registered with the avatar system whether or not a rule was made, and
    // unbinding puts it back to 0 in both cases.
    EXPECT_EQ(avatar.scene->avatar_system.GetHatType(avatar.scene->avatar_system.FGetInstance(avatar.instance->entity)),
              c.hat_type);
    avatar.Unbind(*hat.object);
    EXPECT_EQ(Count(log.text(), "remove mesh hide config"), pattern.empty() ? 0u : 1u) << c.name;
    EXPECT_EQ(avatar.scene->avatar_system.GetHatType(avatar.scene->avatar_system.FGetInstance(avatar.instance->entity)),
              0);
  }
}

TEST(MeshObjectBinding, SetUpRunsOnceAndGlassesAndFirstKindHatsDropTheirBones) {
  const struct {
    const char* kind;
    const char* globals;
    bool keeps_bones;
  } cases[] = {{"glass", "", false}, {"hat", "", false}, {"cloth", R"({"is_hat": 2})", true},
               {"hair", "", true}};
  for (const auto& c : cases) {
    Avatar avatar;
    MeshBundle bundle(kelo::test::TemplatePackage(c.kind, {"Part"}, c.globals));
    bundle.component->m_bone_map_text = kRootSpineHead;
    bundle.object->m_bone_map = Controller::BoneMap(kRootSpineHead);
    // Taken before binding, because set-up may drop the bone map and the hash is needed afterwards
    // to look for it in the animator.
    const uint64_t hash = bundle.object->m_bone_map.hashCode;
    ASSERT_NE(hash, 0u);
    LogCapture log;
    ASSERT_TRUE(avatar.Bind(*bundle.object));
    // The second bind finds the object set up already, so the log line about dropped bones is
    // expected once and not twice.
    ASSERT_TRUE(avatar.Bind(*bundle.object));
    EXPECT_FALSE(bundle.object->m_need_init);
    EXPECT_EQ(Count(log.text(), "init avt glass, avt hat or no bone mesh"), c.keeps_bones ? 0u : 1u) << c.kind;
    EXPECT_EQ(avatar.state().animator->GetBoneMemory(hash) != nullptr, c.keeps_bones) << c.kind;
  }
}

TEST(MeshObjectBinding, AHeadWithAServerRecordTakesTheScenesMaterialsOfItsGender) {
  for (const int given : {0, 1, -1}) {
    Avatar avatar;
    auto shared = std::make_shared<GLTexture>();
    auto white = std::make_shared<GLTexture>();
    avatar.scene->share_textures = {{"skin.png", shared}, {"white", white}};
    avatar.scene->nan_materials = json::parse(R"({"Face": {"tex_normal": "skin.png", "name": "male"}})");
    avatar.scene->nv_materials =
        json::parse(R"({"Face": {"tex_base_color": "skin.png", "tex_detail": "none.png", "name": "female"}})");
    Head head;
    head.info->gender_given = given;
    auto own = std::make_shared<GLTexture>();
    // The head has a texture of its own under the same name, which shows that the scene's shared
    // texture replaces an entry that exists and does not just fill a gap.
    head.object().m_textures["skin.png"] = own;
    ASSERT_TRUE(avatar.Bind(head.object()));
    // Only a value above zero selects the female materials, so -1 is handled like 0 and gives
    // gender 0.
    const bool female = given > 0;
    EXPECT_EQ(head.object().m_gender, female ? 1 : 0);
    EXPECT_EQ(head.object().m_materials_json["Face"]["name"], female ? "female" : "male");
    EXPECT_EQ(head.object().m_textures.at("skin.png"), shared);
    // The female material names "none.png", which the scene does not have, so "white" stands in
    // under that name. The male material does not mention it, so no entry appears.
    EXPECT_EQ(head.object().m_textures.count("none.png") ? head.object().m_textures.at("none.png") : nullptr,
              female ? white : nullptr);
  }
  // Without "white" a name the scene lacks gets no texture.
  Avatar avatar;
  avatar.scene->nan_materials = json::parse(R"({"Face": {"tex_base_color": "none.png"}})");
  Head head;
  ASSERT_TRUE(avatar.Bind(head.object()));
  EXPECT_EQ(head.object().m_textures.count("none.png"), 0u);
}

// A number where a texture name belongs makes set-up fail. Bind then returns false, leaves the
// instance without a head and keeps m_need_init set, so a later Bind runs the set-up again.
TEST(MeshObjectBinding, AMistypedTextureEntryRefusesTheBindUntilTheSetUpSucceeds) {
  Avatar avatar;
  avatar.scene->nan_materials = json::parse(R"({"Face": {"tex_base_color": 3}})");
  Head head;
  LogCapture log;
  EXPECT_FALSE(avatar.Bind(head.object()));
  EXPECT_TRUE(head.object().m_need_init);
  EXPECT_NE(log.text().find("not bound"), std::string::npos);
  EXPECT_EQ(avatar.state().head_mesh_object, nullptr);
  // The name is now a text. This test puts no such texture into the scene, which shows that an
  // unknown name, unlike a mistyped one, does not refuse the bind.
  avatar.scene->nan_materials = json::parse(R"({"Face": {"tex_base_color": "skin.png"}})");
  EXPECT_TRUE(avatar.Bind(head.object()));
  EXPECT_FALSE(head.object().m_need_init);
  EXPECT_EQ(avatar.state().head_mesh_object, &head.object());
}

// A bundle with a skeleton of its own, body-tracked or not.
struct Skinned {
  // Text and parsed map are set together, so the component and the object describe the same
  // skeleton. Callers pass distinct uuids when two of these share an instance.
  Skinned(const std::string& bones, bool body_track, int32_t uuid)
      : bundle(kelo::test::TemplatePackage("cloth", {"Body"})) {
    bundle.component->m_uuid = uuid;
    bundle.component->m_bone_map_text = bones;
    bundle.object->m_bone_map = Controller::BoneMap(bones);
    bundle.object->m_enable_body_track = body_track;
  }
  MeshComponentObject& object() { return *bundle.object; }
  uint64_t hash() const { return bundle.object->m_bone_map.hashCode; }
  MeshBundle bundle;
};

TEST(MeshObjectSkeleton, ASharedBoneMapStaysWhileOneOfItsObjectsIsBound) {
  Avatar avatar;
  // The scene says which bone plays "Root_M"; here it is "Spine", which has index 1 in the bone
  // map, and that is the body root index expected after binding.
  avatar.scene->bone_group.bone_name_map = {{"Root_M", "Spine"}};
  Skinned a(kRootSpineHead, true, 11);
  // Has the same bones and so the same hash, but is not body-tracked. The body root therefore goes
  // back to -1 when the first object leaves, while the bone memory stays until the second leaves
  // too.
  Skinned b(kRootSpineHead, false, 12);
  ASSERT_EQ(a.hash(), b.hash());
  ASSERT_TRUE(avatar.Bind(a.object()));
  EXPECT_EQ(avatar.state().body_root_bone_index, 1);
  ASSERT_TRUE(avatar.Bind(b.object()));
  avatar.Unbind(a.object());
  EXPECT_EQ(avatar.state().body_root_bone_index, -1);
  EXPECT_NE(avatar.state().animator->GetBoneMemory(a.hash()), nullptr);
  avatar.Unbind(b.object());
  EXPECT_EQ(avatar.state().animator->GetBoneMemory(a.hash()), nullptr);
  // A root the scene does not name is no bone.
  avatar.scene->bone_group.bone_name_map.clear();
  ASSERT_TRUE(avatar.Bind(a.object()));
  EXPECT_EQ(avatar.state().body_root_bone_index, -1);
}

TEST(MeshObjectSkeleton, TheRetargetTargetIsWithdrawnOnlyWhileItIsStillThisObjects) {
  Avatar avatar;
  const Controller::RiggingRetargeterBuffer b = kelo::test::RiggingBuffer();
  // The retargeter is initialised before the first bind, so that binding a body-tracked object has
  // a working retargeter to hand its bone map to.
  avatar.state().retargeter.InitFromBuffers(b.config, b.internal_bonemap, b.internal_retarget_config,
                                            b.default_target_retarget_config, b.default_target_mirror_info,
                                            b.default_target_twist_info);
  Skinned first(kRootSpineHead, true, 21);
  Skinned second(kOtherBones, true, 22);
  ASSERT_NE(first.hash(), second.hash());
  LogCapture log;
  ASSERT_TRUE(avatar.Bind(first.object()));
  EXPECT_EQ(avatar.state().retargeter.GetTargetBonemapHashCode(), first.hash());
  EXPECT_NE(log.text().find("UpdateInstanceStateOthers: no default_target_twohands_gestures config"),
            std::string::npos);
  EXPECT_NE(log.text().find("update rigging_retargeter target bonemap!"), std::string::npos);
  ASSERT_TRUE(avatar.Bind(second.object()));
  // By now the target belongs to the second object. The first one's hash no longer matches it, so
  // its unbinding must leave the target alone; clearing it would cut off a skeleton still in use.
  avatar.Unbind(first.object());
  EXPECT_EQ(avatar.state().retargeter.GetTargetBonemapHashCode(), second.hash());
  avatar.Unbind(second.object());
  EXPECT_EQ(avatar.state().retargeter.GetTargetBonemapHashCode(), 0u);
}

// The second round removes the component's own record before Unbind. The trigger component, bone
// memory, deformation configuration and UV configuration must still go, so withdrawing them cannot
// depend on finding that record.
TEST(MeshObjectSkeleton, UnbindingWithdrawsEveryRegistrationAlsoWhenTheRecordWasLost) {
  for (const bool lose_record : {false, true}) {
    Avatar avatar;
    Head head;
    head.bundle.component->m_bone_map_text = kRootSpineHead;
    head.object().m_bone_map = Controller::BoneMap(kRootSpineHead);
    Controller::UVConfig flipbook;
    head.object().m_uv_configs["Face"] = flipbook;
    // Kept aside along with the entity id because the registrations are looked up by different
    // keys: uuid for the deformation and UV configurations, entity and handle 31 for the trigger
    // component, and the hash for the bone memory.
    const int32_t uuid = head.object().GetUUID();
    const auto entity = static_cast<int32_t>(avatar.instance->entity.getId());
    head.bundle.component->m_handle = 31;
    Controller::TriggerGroup group("g", {Controller::Trigger("t", {}, "a")}, {}, Controller::TRIGGER_ACTION_TYPE::dc_hide,
                                   "", "", 0.1f);
    head.bundle.component->m_trigger_component = Controller::TriggerComponent({}, {}, {}, {group}, {});
    ASSERT_TRUE(avatar.Bind(head.object()));
    const auto uv = avatar.scene->uv_animation_manager.FGetInstance(avatar.instance->entity);
    // Makes sure the registrations exist first; otherwise the null checks after unbinding would
    // pass without proving anything.
    ASSERT_NE(avatar.scene->trigger_system->FindTriggerComponent(entity, 31), nullptr);
    ASSERT_NE(avatar.state().animator->GetBoneMemory(head.object().m_bone_map.hashCode), nullptr);
    if (lose_record) {
      ASSERT_TRUE(head.bundle.component->UnRegister(avatar.instance.get(), avatar.scene));
    }
    avatar.Unbind(head.object());
    EXPECT_EQ(avatar.state().head_mesh_object, nullptr) << lose_record;
    EXPECT_EQ(avatar.scene->trigger_system->FindTriggerComponent(entity, 31), nullptr);
    EXPECT_EQ(avatar.state().animator->GetBoneMemory(head.object().m_bone_map.hashCode), nullptr);
    // The removing calls serve as probes: false means that there was nothing left to remove under
    // this uuid.
    EXPECT_FALSE(avatar.state().animator->RemoveDeformationConfig(uuid));
    EXPECT_FALSE(avatar.scene->uv_animation_manager.RemoveBundleUVConfig(uv, uuid));
  }
  // An object never bound to the instance changes nothing.
  Avatar avatar;
  Head bound;
  // Carries the same uuid 7 as the bound head, so an unbind that compared uuids alone would take
  // it for that head and clear the instance's head pointer.
  Head stranger;
  ASSERT_TRUE(avatar.Bind(bound.object()));
  avatar.Unbind(stranger.object());
  EXPECT_EQ(avatar.state().head_mesh_object, &bound.object());
}

}  // namespace

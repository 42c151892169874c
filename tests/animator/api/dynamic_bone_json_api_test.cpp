// Controllers loaded from descriptions of tests/fixtures/animator over its skeleton (a hair chain
// hair_01 -> hair_02 -> hair_03 below the head).
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "animator/api/animator_registries.h"
#include "animator/dynamic_bone/dynamic_bone.h"
#include "animator/dynamic_bone/dynamic_bone_collider.h"
#include "animator/dynamic_bone/dynamic_bone_constraint.h"
#include "animator/dynamic_bone/dynamic_bone_controller.h"
#include "core/api/kelo_animator_api.h"
#include "tests/core/log_capture.h"

namespace {

using animator::DynamicBoneController;
using kelo::test::LogCapture;
using nlohmann::json;

// The prefix is matched together with the message, so a check passes on the loader's own line and
// not on the same words from another function.
constexpr const char* kLoader = "DYNAMICBONE --- (CreateDynamicBoneControllerWithJson) ";

// A file that can't be opened raises nothing here and gives an empty string. The failure shows up
// later, as a refused load or as an exception from json::parse.
std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(KELO_FIXTURES_DIR) + "/animator/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Gives each test one skeleton tree and tracks the controllers built on it. Load records the ids,
// and TearDown uses them for the cleanup.
class DynamicBoneJsonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree = CreateBone(Fixture("skel_local.json").c_str());
    ASSERT_NE(tree, 0u);
  }
  // Controllers are deleted before the tree they were made over. An id the test has already
  // deleted is still in the list and is passed again, with the result ignored.
  void TearDown() override {
    for (const unsigned int c : loaded) DeleteDynamicBoneController(c);
    DeleteBone(tree);
  }

  // An id of 0 means the description was refused. It is returned to the test but not recorded, so
  // cleanup handles just the ids that were given out.
  unsigned int Load(const std::string& text) {
    const unsigned int uid = CreateDynamicBoneControllerWithJson(tree, text.c_str());
    if (uid != 0) loaded.push_back(uid);
    return uid;
  }
  // The id must belong to a registered controller: at() does not create a missing entry.
  DynamicBoneController& Controller(unsigned int uid) { return *animator::DynamicBoneControllerGroup().at(uid); }
  // Takes the first entry of the chain map, so the controller needs at least one chain. With
  // several chains, which one comes first depends on the map's order.
  animator::DynamicBone& OnlyChain(unsigned int uid) { return *Controller(uid).m_DynamicBones.begin()->second; }

  unsigned int tree = 0;
  std::vector<unsigned int> loaded;
};

TEST_F(DynamicBoneJsonTest, NormalLayoutWithoutVersion) {
  LogCapture log;
  const unsigned int uid = Load(Fixture("dynamic_bone_normal.json"));
  ASSERT_NE(uid, 0u);
  EXPECT_TRUE(log.Has(std::string(kLoader) + "NormalMode"));
  DynamicBoneController& c = Controller(uid);
  EXPECT_EQ(c.m_MaxIterationTime, 4);

  // The unknown kind is logged and skipped; the colliders after it are read.
  EXPECT_TRUE(log.Has(std::string(kLoader) + "collider type=3 is an unknown type"));
  ASSERT_EQ(c.m_Colliders.size(), 3u);
  // Colliders are found by bone name and index. The cast gives null for a missing collider or
  // another kind, so the assert must come before the fields are read.
  auto capsule = std::dynamic_pointer_cast<animator::DynamicBoneColliderCapsule>(c.GetCollider("neck", 0).lock());
  ASSERT_TRUE(capsule);
  EXPECT_EQ(capsule->m_Direction, animator::Direction::X);
  EXPECT_FLOAT_EQ(capsule->m_EndRadius, 0.05f);
  EXPECT_FALSE(c.GetCollider("hips", 0).expired());

  // Speed limits read per frame of 60 become per second; the defaults stay.
  animator::DynamicBone& chain = OnlyChain(uid);
  EXPECT_TRUE(chain.m_RootTranslateSpeedLimitMode);
  // A written limit of 2 gives 2 * 60 = 120, and 0.5 gives 0.5 * 60 = 30 on the next line.
  EXPECT_FLOAT_EQ(chain.m_MaxTranslateSpeed, 120.0f);
  EXPECT_FLOAT_EQ(chain.m_MaxRotateSpeed, 30.0f);
  EXPECT_FLOAT_EQ(chain.m_Damping_default, 0.2f);
  EXPECT_FLOAT_EQ(chain.m_Damping.at("hair_03"), 0.6f);
  EXPECT_FLOAT_EQ(chain.m_Radius.at("hair_02"), 0.05f);  // the later element wins
  EXPECT_EQ(chain.m_EndDamping, 0.1f);                   // "UseEndParameter": false
  EXPECT_EQ(chain.m_Gravity, glm::vec3(0, -9.8f, 0));
  // Two references name colliders, the third none.
  EXPECT_EQ(chain.m_Colliders.size(), 2u);
  EXPECT_EQ(chain.m_ExclusionColliders.count("hair_02"), 1u);

  ASSERT_EQ(c.m_Constraints.size(), 1u);
  // The cast is unchecked: the fixture's one constraint has to be a spring. The size assert above
  // keeps begin() valid.
  auto& spring = static_cast<animator::DynamicBoneConstraintSpring&>(*c.m_Constraints.begin()->second);
  EXPECT_EQ(spring.pA, "hair_03");
  EXPECT_TRUE(spring.isCollider);
  // The spring refers to its colliders by uid, so the head collider is looked up first to get the
  // uid to search for.
  EXPECT_EQ(spring.m_Colliders.count(c.GetCollider("head", 0).lock()->uid), 1u);

  // The particles are built: three bones and the end particle.
  EXPECT_EQ(chain.m_Particles.size(), 4u);
  // The controller can step straight after loading, with no refresh in between.
  EXPECT_EQ(UpdateDynamicBoneController(uid, 0.1), 1);
}

// Loads one description as version 4 and as version 5. Both keep the speed limit as written (2
// stays 2, where the file without a version is scaled by 60), but bone types are filled in for
// version 5 alone.
TEST_F(DynamicBoneJsonTest, VersionsDecideSpeedUnitsAndBoneTypes) {
  LogCapture log;
  json v4 = json::parse(Fixture("dynamic_bone_v5.json"));
  // Nothing but the version is changed, so the missing bone types can't come from a difference in
  // content.
  v4["Version"] = 4;
  const unsigned int four = Load(v4.dump());
  ASSERT_NE(four, 0u);
  EXPECT_FLOAT_EQ(OnlyChain(four).m_MaxTranslateSpeed, 2.0f);
  EXPECT_TRUE(Controller(four).m_BoneTypes.empty());

  const unsigned int five = Load(Fixture("dynamic_bone_v5.json"));
  ASSERT_NE(five, 0u);
  EXPECT_FLOAT_EQ(OnlyChain(five).m_MaxTranslateSpeed, 2.0f);
  EXPECT_FLOAT_EQ(Controller(five).m_UpdateRate, 30.0f);
  EXPECT_FLOAT_EQ(OnlyChain(five).m_EndFriction, 0.5f);
  EXPECT_EQ(OnlyChain(five).m_EndTorqueDamping, 0.0f);  // absent: kept
  // A bone outside every chain is warned about; the load goes on.
  EXPECT_TRUE(log.Has(std::string(kLoader) + "AddSpecialBoneData Failed!!! bonename=spine,type=skirt"));
  ASSERT_EQ(Controller(five).m_BoneTypes.size(), 1u);

  // The group switches the bone's particle, until disabled or refreshed.
  auto particle = [&] { return Controller(five).GetParticle("hair_02").lock(); };
  // particle() looks the particle up anew on each call, so the check after the refresh reads the
  // one registered then and not a pointer kept from before.
  EXPECT_FLOAT_EQ(particle()->m_Stiffness, 0.2f);
  // Enabling another group also returns 1 and leaves hair_02 as it was. The result therefore
  // doesn't tell whether a given bone was switched.
  EXPECT_EQ(SpecialBoneDataEnableDynamicBoneController(five, "other"), 1);
  EXPECT_FLOAT_EQ(particle()->m_Stiffness, 0.2f);
  EXPECT_EQ(SpecialBoneDataEnableDynamicBoneController(five, "skirt"), 1);
  EXPECT_FLOAT_EQ(particle()->m_Stiffness, 1.0f);
  EXPECT_FLOAT_EQ(particle()->m_TorqueDamping, 0.0f);
  // Disabling has to bring back both values the group replaced: stiffness from 1.0 to 0.2 and
  // torque damping from 0.0 to 0.3.
  EXPECT_EQ(SpecialBoneDataDisableDynamicBoneController(five, "skirt"), 1);
  EXPECT_FLOAT_EQ(particle()->m_Stiffness, 0.2f);
  EXPECT_FLOAT_EQ(particle()->m_TorqueDamping, 0.3f);
  EXPECT_EQ(SpecialBoneDataEnableDynamicBoneController(five, "skirt"), 1);
  EXPECT_EQ(SpecialBoneDataDisableAllDynamicBoneController(five), 1);
  EXPECT_FLOAT_EQ(particle()->m_Stiffness, 0.2f);
  // The group is enabled again so that the refresh has something to undo. An enabled group does
  // not outlast a refresh, and a caller that still wants it must enable it again.
  EXPECT_EQ(SpecialBoneDataEnableDynamicBoneController(five, "skirt"), 1);
  EXPECT_EQ(RefreshDynamicBoneController(five), 1);
  EXPECT_FLOAT_EQ(particle()->m_Stiffness, 0.2f);
}

// In this layout the colliders are written inside the chains. The loader must still register them
// on the controller and link them to their chain.
TEST_F(DynamicBoneJsonTest, CompatibleLayoutBuildsInlineColliders) {
  LogCapture log;
  const unsigned int uid = Load(Fixture("dynamic_bone_compatible.json"));
  ASSERT_NE(uid, 0u);
  EXPECT_TRUE(log.Has(std::string(kLoader) + "CompatibleMode"));
  DynamicBoneController& c = Controller(uid);
  EXPECT_EQ(c.m_UpdateRate, 60.0f);
  EXPECT_EQ(c.m_DynamicBones.size(), 2u);
  ASSERT_EQ(c.m_Colliders.size(), 2u);
  int spheres = 0;
  // The ids are not known in advance, so the kind is found by casting. With two colliders in
  // total, counting exactly one sphere proves that the other went through the capsule branch.
  for (auto& [id, collider] : c.m_Colliders) {
    EXPECT_EQ(collider->m_Index, 0);
    if (auto* capsule = dynamic_cast<animator::DynamicBoneColliderCapsule*>(collider.get())) {
      EXPECT_FLOAT_EQ(capsule->m_Length, 0.5f);
      EXPECT_FLOAT_EQ(capsule->m_StartRadius, 0.5f);
      EXPECT_FLOAT_EQ(capsule->m_EndRadius, 0.5f);
      EXPECT_EQ(capsule->m_Direction, animator::Direction::Z);
    } else {
      auto& sphere = static_cast<animator::DynamicBoneColliderSphere&>(*collider);
      EXPECT_FLOAT_EQ(sphere.m_Radius, 0.5f);
      EXPECT_EQ(sphere.m_Center, glm::vec3(1, 2, 3));
      ++spheres;
    }
  }
  EXPECT_EQ(spheres, 1);
  // The hair chain holds both colliders and ends at its exclusion, with an end particle there.
  for (auto& [id, chain] : c.m_DynamicBones) {
    // The chains are told apart by their root bone, since their order in the map says nothing
    // about which is which.
    if (chain->m_Root_nodename != "hair_01") continue;
    EXPECT_EQ(chain->m_Colliders.size(), 2u);
    EXPECT_FLOAT_EQ(chain->m_Damping_default, 0.3f);
    EXPECT_FLOAT_EQ(chain->m_EndInert, 0.4f);
    // Two bones and the end particle: the exclusion cuts hair_03 off. The same chain without a cut
    // has 3 + 1 = 4 particles in the normal layout.
    EXPECT_EQ(chain->m_Particles.size(), 3u);
  }
}

// Each row must return 0, leave the number of registered controllers unchanged and log the
// expected line, if it has one. Most rows make one change to a description that otherwise loads,
// which ties the refusal to that change.
TEST_F(DynamicBoneJsonTest, BrokenDescriptionsRegisterNothing) {
  const json normal = json::parse(Fixture("dynamic_bone_normal.json"));
  const json compatible = json::parse(Fixture("dynamic_bone_compatible.json"));
  // The description is taken by value, so the parsed fixtures stay intact for the later rows. A
  // braced value becomes a JSON array: {3} is written as [3], a list holding a number where a name
  // belongs.
  auto with = [](json description, const json::json_pointer& at, json value) {
    description[at] = std::move(value);
    return description.dump();
  };
  // Splits the pointer into the parent object and the key to erase:
  // "/dynamicBone/0/UseEndParameter" erases "UseEndParameter" from "/dynamicBone/0". The last part
  // must be an object key, because erasing by string throws on an array.
  auto without = [](json description, const json::json_pointer& at) {
    description[at.parent_pointer()].erase(at.back());
    return description.dump();
  };
  const struct {
    const char* name;
    std::string text;
    const char* line;  // the loader's line, or none of its refusals
  } table[] = {
      {"flag as a number", with(normal, "/constraints/0/isCollider"_json_pointer, 1), "invalid description: isCollider"},
      {"short centre", with(normal, "/colliders/0/Center"_json_pointer, {1, 2}), "invalid description: Center"},
      {"constraints not a list", with(normal, "/constraints"_json_pointer, json::object()), nullptr},
      {"no colliders list", without(normal, "/colliders"_json_pointer), nullptr},
      {"top level an array", "[1, 2]", "_dynamicBoneJson parse error"},
      {"not JSON", "{\"UpdateRate\": ", "_dynamicBoneJson parse error"},
      {"empty object", "{}", nullptr},
      {"end parameter missing", without(normal, "/dynamicBone/0/UseEndParameter"_json_pointer),
       "invalid description: UseEndParameter"},
      {"name as a number", with(normal, "/dynamicBone/0/Exclusions"_json_pointer, {3}), "invalid description: Exclusions"},
      {"number as a string", with(normal, "/dynamicBone/0/Damping/0/value"_json_pointer, "0.5"),
       "invalid description: value"},
      {"number beyond float", with(normal, "/dynamicBone/0/Gravity/1"_json_pointer, 1e300),
       "invalid description: Gravity"},
      {"compatible end key missing", without(compatible, "/dynamicBone/0/Inert_EndLength"_json_pointer),
       "invalid description: Inert_EndLength"},
      {"compatible collider without height", without(compatible, "/dynamicBone/0/Colliders/1/Height"_json_pointer),
       "invalid description: Height"},
  };
  for (auto const& row : table) {
    // A new capture for each row keeps the lines of an earlier refusal from satisfying or failing
    // this one.
    LogCapture log;
    const size_t before = animator::DynamicBoneControllerGroup().size();
    EXPECT_EQ(Load(row.text), 0u) << row.name;
    EXPECT_EQ(animator::DynamicBoneControllerGroup().size(), before) << row.name;
    if (row.line) {
      EXPECT_TRUE(log.Has(std::string(kLoader) + row.line)) << row.name << ": " << log.text();
    } else {
      // Refused without a line of its own (the colliders read before may still log theirs).
      EXPECT_FALSE(log.Has("invalid description") || log.Has("parse error")) << row.name << ": " << log.text();
    }
  }
  LogCapture log;
  // These calls go past Load, which can pass neither a null text nor another tree.
  EXPECT_EQ(CreateDynamicBoneControllerWithJson(tree, nullptr), 0u);
  EXPECT_TRUE(log.Has(std::string(kLoader) + "_dynamicBoneJson parse error"));
  // On a valid tree "{}" is refused without a line of its own, so this line shows that the missing
  // tree was noticed.
  EXPECT_EQ(CreateDynamicBoneControllerWithJson(0, "{}"), 0u);
  EXPECT_TRUE(log.Has(std::string(kLoader) + "can not find bone uid=0"));
}

// Loading the same text twice must share no state: changing the rate of the first to 10 leaves the
// second at 30, and the second still updates once the first is deleted.
TEST_F(DynamicBoneJsonTest, TwoLoadsMakeIndependentControllers) {
  const std::string text = Fixture("dynamic_bone_v5.json");
  const unsigned int first = Load(text);
  const unsigned int second = Load(text);
  ASSERT_NE(first, 0u);
  ASSERT_NE(second, 0u);
  EXPECT_NE(first, second);
  EXPECT_NE(&OnlyChain(first), &OnlyChain(second));
  EXPECT_EQ(SetUpdateRateDynamicBoneController(first, 10), 1);
  EXPECT_FLOAT_EQ(Controller(second).m_UpdateRate, 30.0f);
  EXPECT_EQ(DeleteDynamicBoneController(first), 1);
  EXPECT_EQ(UpdateDynamicBoneController(second, 0.1), 1);

  // An empty chain list is a controller without chains.
  const unsigned int empty = Load(R"({"dynamicBone": []})");
  // An empty list differs from a missing one: "{}" is refused with 0, while a list that is present
  // but empty gives a usable id.
  ASSERT_NE(empty, 0u);
  EXPECT_TRUE(Controller(empty).m_DynamicBones.empty());
}

}  // namespace

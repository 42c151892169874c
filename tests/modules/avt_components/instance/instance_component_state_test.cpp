// What the set of bound bundles decides together: the draw order by resource type, the bone
// transform tables split into rotation-scale and translation, the heel level and the
// deformation defaults, recomputed only after a change of the set.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "modules/avt_components/instance/data_records.h"
#include "modules/avt_components/instance/deformation_query.h"
#include "tests/core/log_capture.h"
#include "tests/modules/avt_components/instance/share_normal_fixture.h"

namespace kelo::test {
namespace {

using Controller::MeshComponentObject;
using Floats = std::vector<float>;

// Add builds a mesh bundle and gives it to both the scene's avatar system and the instance, Types
// names the resource types, and Update forces one recomputation whose results the tests read from
// the instance state or from Order. Names, types and ids have to agree across these places,
// because the update works on the whole bound set and not on one mesh.
class ComponentState : public ::testing::Test {
 protected:
  // A bound mesh object of that resource name, registered under it; names map to the type of
  // their first letter when it is upper-cased in the scene's type map.
  std::shared_ptr<MeshComponentObject> Add(const std::string& resource) {
    // The raw string pieces close around the resource name, so "shoes" gives {"name": "shoes"}.
    // The name is not escaped, so it must hold no quotes or backslashes.
    bundles.push_back(std::make_unique<MeshBundle>(
        TemplatePackage("hair", {"a"}, R"({"name": ")" + resource + R"("})")));
    MeshBundle& bundle = *bundles.back();
    // The size is read after the push, so the first bundle gets 31 and the second 32. AddItem
    // below takes the same number, which ties the mesh object to its resource name.
    bundle.component->m_uuid = static_cast<int32_t>(30 + bundles.size());
    auto& items = avatar.scene->avatar_system;
    items.AddItem(items.FGetInstance(avatar.instance->entity), static_cast<uint32_t>(bundle.component->m_uuid),
                  resource, {});
    // The list is in the order of the Add calls, which is the starting order for the draw order
    // test.
    avatar.instance->mesh_objects.push_back(bundle.object);
    return bundle.object;
  }
  void Types(const Controller::FAvatarSystem::ResourceTypeMap& types) {
    avatar.scene->avatar_system.UpdateBundleResourceTypeMap(types, {});
  }
  void Update() {
    // Add writes to the mesh list directly, so the flag is raised by hand; with it down the update
    // does nothing.
    avatar.instance->state->component_state_dirty = true;
    avatar.instance->UpdateComponentState(avatar.scene, nullptr);
  }
  std::vector<std::string> Order() const {
    std::vector<std::string> names;
    for (const auto& object : avatar.instance->mesh_objects) names.push_back(object->GetResourceName());
    return names;
  }

  ShareNormalInstance avatar;
  // Held by pointer, so the MeshBundle reference taken in Add does not depend on where the vector
  // keeps its elements.
  std::vector<std::unique_ptr<MeshBundle>> bundles;
};

TEST_F(ComponentState, MeshesOfTheOrderedTypesFollowTheOthersInReverse) {
  for (const char* name : {"b", "c", "a", "d"}) Add(name);
  Types({{"a", "A"}, {"b", "B"}, {"c", "C"}, {"d", "D"}});
  // C and D are not listed, so their meshes come first, reversed from the bound order c, d to d,
  // c. The listed types follow as a, b, which is both the listed order and the reverse of b, a as
  // they were bound.
  avatar.scene->avatar_system.SetRenderOrder({"A", "B"});
  LogCapture log;
  Update();
  EXPECT_EQ(Order(), (std::vector<std::string>{"d", "c", "a", "b"}));
  EXPECT_TRUE(log.Has("UpdateComponentState: resort render order"));

  // Nothing bound or unbound since: one flag test, no work.
  log.Clear();
  avatar.scene->avatar_system.SetRenderOrder({});
  avatar.instance->UpdateComponentState(avatar.scene, nullptr);
  EXPECT_FALSE(log.Has("resort render order"));
  Update();  // an empty order keeps the list
  EXPECT_EQ(Order(), (std::vector<std::string>{"d", "c", "a", "b"}));
  EXPECT_FALSE(log.Has("resort render order"));
}

TEST_F(ComponentState, BoneTransformsSplitIntoRotationScaleAndTranslation) {
  auto shoes = Add("shoes");
  Add("dress");
  shoes->m_high_heeled_bone_type = 3;
  // Ten floats per bone: translation in 0 to 2, a rotation quaternion with w last in 3 to 6, scale
  // in 7 to 9. Here 0.6 and 0.8 make a unit quaternion, since 0.36 + 0.64 = 1.
  const Floats own = {1, 2, 3, 0, 0, 0.6f, 0.8f, 2, 2, 2};
  const Floats fallback = {4, 5, 6, 0, 0, 0, 1, 3, 3, 3};
  auto entry = [](std::unordered_set<std::string> condition, std::unordered_map<std::string, Floats> values) {
    Controller::BoneTransformItem item;
    item.bone_names = std::move(condition);
    item.transform_values = std::move(values);
    return item;
  };
  // An entry counts when every name in its condition is bound, and an empty condition holds by
  // itself. The "default" entry only fills bones that are still unset, so foot keeps its own
  // values and toe takes the fallback. The bone "short" has three floats instead of ten and is
  // left out of both tables.
  avatar.scene->bone_transform_items["shoes"] = {
      entry({}, {{"foot", own}, {"short", {1, 2, 3}}}),
      entry({"default"}, {{"foot", fallback}, {"toe", fallback}}),
      entry({"dress"}, {{"knee", own}}),
      entry({"dress", "coat"}, {{"hip", own}}),  // the coat is not bound
  };
  Update();
  const auto& s = *avatar.instance->state;
  // The translation is zeroed while rotation and scale stay as given; hip is absent because its
  // condition fails.
  const std::map<std::string, Floats> rotation_scale = {
      {"foot", {0, 0, 0, 0, 0, 0.6f, 0.8f, 2, 2, 2}},
      {"knee", {0, 0, 0, 0, 0, 0.6f, 0.8f, 2, 2, 2}},
      {"toe", {0, 0, 0, 0, 0, 0, 1, 3, 3, 3}},
  };
  // The other half keeps the translation beside an identity rotation and a scale of 1, so neither
  // table repeats the other's part.
  const std::map<std::string, Floats> translation = {
      {"foot", {1, 2, 3, 0, 0, 0, 1, 1, 1, 1}},
      {"knee", {1, 2, 3, 0, 0, 0, 1, 1, 1, 1}},
      {"toe", {4, 5, 6, 0, 0, 0, 1, 1, 1, 1}},
  };
  EXPECT_EQ(s.bone_rotation_scale_transforms, rotation_scale);
  EXPECT_EQ(s.bone_translation_transforms, translation);
  EXPECT_EQ(s.heel_level, 3);
  EXPECT_FALSE(s.component_state_dirty);
  // The same update that clears its own flag raises this one, so bone collision has work left
  // after a change of the set.
  EXPECT_TRUE(s.bone_collision_dirty);
  EXPECT_EQ(s.deformation_config_name, "default");
}

TEST_F(ComponentState, HeelLevelIsTheHighestOfTheMeshes) {
  // The highest level is bound in the middle (0, 2, 1), so taking the first or the last mesh would
  // fail.
  Add("flat")->m_high_heeled_bone_type = 0;
  Add("heels")->m_high_heeled_bone_type = 2;
  Add("boots")->m_high_heeled_bone_type = 1;
  Update();
  EXPECT_EQ(avatar.instance->state->heel_level, 2);
}

TEST_F(ComponentState, AnUnknownDynamicBoneTypeNameIsReported) {
  Add("skirt");
  Add("chair");
  Types({{"skirt", "Skirt"}, {"chair", "Chair"}});
  // The outer key is the type of one bound resource and the inner key the type of another, so both
  // the skirt and the chair must be bound for the name to be looked at.
  avatar.scene->data_string_tables["Skirt"] = {{"Chair", "dynamicBone_sitting"}};
  LogCapture log;
  Update();
  EXPECT_TRUE(log.Has("UpdateComponentState: unknown dynamicBone_type_name = dynamicBone_sitting")) << log.text();
  log.Clear();
  avatar.scene->data_string_tables["Skirt"] = {{"Chair", "dynamicBone_body_collision"}};
  Update();
  EXPECT_FALSE(log.Has("unknown dynamicBone_type_name")) << log.text();
}

TEST(DeformationQuery, SpecificValuesWinAndTheDefaultEntryFillsTheRest) {
  Controller::DeformationConfigTable config = {
      {"dress", {{"young", {{"waist", 0.2f}}}, {"old", {{"waist", 0.9f}}}}},
      {"default", {{"young", {{"waist", 0.5f}, {"chest", 0.3f}}}}},
      {"shoes", {{"young", {{"ankle", 0.7f}}}}},
  };
  // The ankle starts at 1.0 and ends at 0.7, so a specific entry overwrites a value already there.
  // The hat has no entry and changes nothing.
  std::map<std::string, float> values = {{"ankle", 1.0f}};
  for (const char* resource : {"dress", "shoes", "hat"})
    Controller::QueryDeformationConfigValue(values, config, resource, "young");
  // Runs after the specific queries and adds only missing keys: waist stays 0.2 instead of 0.5,
  // while chest comes in as 0.3.
  Controller::QueryDeformationConfigValueDefault(values, config, "young");
  EXPECT_EQ(values, (std::map<std::string, float>{{"ankle", 0.7f}, {"chest", 0.3f}, {"waist", 0.2f}}));
  std::map<std::string, float> none;
  // The default entry knows only "young". The "old" values of the dress are not used in its place,
  // so the map stays empty.
  Controller::QueryDeformationConfigValueDefault(none, config, "old");
  EXPECT_TRUE(none.empty());
}

}  // namespace
}  // namespace kelo::test

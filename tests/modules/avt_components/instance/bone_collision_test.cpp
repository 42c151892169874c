/*
 * Checks when CreateBoneCollision builds a collision skeleton and which maps it hands over, then
 * checks LoadVKAIInfos on temporary files. A test adds mesh objects, names one as the head, runs a
 * build and compares the VKAI calls the trace recorded. Shared state decides whether a build
 * happens: the head pointer, the dirty flag, the self collision switch and the scene's mapping. A
 * finished build clears the dirty flag, so a test that wants a second build sets it again.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "modules/avt_components/bundles/mesh_component.h"
#include "modules/avt_components/bundles/mesh_component_object.h"
#include "modules/avt_components/instance/bone_collision.h"
#include "modules/avt_components/scene/scene_params.h"
#include "tests/modules/avt_components/bundles/mesh_package_fixtures.h"
#include "tests/modules/avt_components/controller/tracking_fixture.h"

namespace kelo::test {
namespace {

// The three lengths must stay different: a traced call shows a map by its byte count alone, so 7,
// 11 or 15 tells which one was handed over.
const std::string kDefaultMap = "{\"d\":1}";         // 7 bytes
const std::string kYoungMap = "{\"young\":1}";       // 11 bytes
const std::string kSceneMap = "{\"scene\":12345}";   // 15 bytes

std::vector<char> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

class BoneCollisionTest : public TrackingTest {
 protected:
  void SetUp() override {
    TrackingTest::SetUp();
    State().self_collision_enabled = true;
  }
  // Drops the raw head pointer before the list gives up its shared objects, so the state does not
  // point at a mesh that has gone. The bundles member is destroyed later, with the fixture.
  void TearDown() override {
    State().head_mesh_object = nullptr;
    Current()->mesh_objects.clear();
    TrackingTest::TearDown();
  }
  // A mesh object of its own package, with these collision maps.
  std::shared_ptr<Controller::MeshComponentObject> Mesh(std::map<std::string, std::string> maps) {
    bundles.emplace_back(std::make_unique<MeshBundle>(TemplatePackage("cloth", {"a"})));
    MeshBundle& b = *bundles.back();
    for (const auto& [name, text] : maps) b.component->m_collide_configs[name] = Bytes(text);
    Current()->mesh_objects.push_back(b.object);
    return b.object;
  }
  // Stores a plain pointer, which keeps nothing alive, and does not add the head to mesh_objects;
  // Mesh does that.
  void BindHead(const std::shared_ptr<Controller::MeshComponentObject>& head) {
    head->m_bone_map.bones = {{"Hips", {0, "NULL"}}, {"Spine", {1, "Hips"}}};
    State().head_mesh_object = head.get();
  }
  // The collision calls of one frame's build.
  std::vector<std::string> Build() {
    VKAITEST_ClearTrace();
    Current()->CreateBoneCollision(Scene());
    return CallsLike({"VKAI_NewHumanSkeletonFromBoneInfoArray", "VKAI_HumanSkeletonSetRetargetConfig",
                      "VKAI_HumanSkeletonSetCollidConfig"});
  }
  static std::string Collid(const std::string& map) { return "VKAI_HumanSkeletonSetCollidConfig(" + std::to_string(map.size()) + ")"; }

  std::vector<std::unique_ptr<MeshBundle>> bundles;
};

TEST_F(BoneCollisionTest, WaitsForAHeadAndWarnsOnce) {
  Mesh({{"default", kDefaultMap}});
  LogCapture log;
  // Three frames without a head make no call and share one warning. The dirty flag stays set, so a
  // later frame can still build.
  for (int frame = 0; frame < 3; ++frame) EXPECT_TRUE(Build().empty());
  EXPECT_EQ(log.Count("CreateBoneCollision: no bind head bundle"), 1u);
  EXPECT_EQ(State().collision_skeleton, nullptr);
  EXPECT_TRUE(State().bone_collision_dirty);
  // A head pointer the instance no longer holds is not read.
  bundles.emplace_back(std::make_unique<MeshBundle>(TemplatePackage("hair", {"a"})));
  BindHead(bundles.back()->object);
  EXPECT_TRUE(Build().empty());
  BindHead(Current()->mesh_objects.front());
  EXPECT_FALSE(Build().empty());
  EXPECT_NE(State().collision_skeleton, nullptr);
  EXPECT_FALSE(State().bone_collision_dirty);
  EXPECT_TRUE(log.Has("CreateBoneCollision: finish"));
  // Built: nothing more until a rebuild is due, or while self collision is off.
  EXPECT_TRUE(Build().empty());
  State().bone_collision_dirty = true;
  State().self_collision_enabled = false;
  EXPECT_TRUE(Build().empty());
}

TEST_F(BoneCollisionTest, WithoutTheScenesMappingNothingIsBuilt) {
  BindHead(Mesh({}));
  Scene()->retargeter_buffer.default_target_retarget_config.clear();
  LogCapture log;
  for (int frame = 0; frame < 2; ++frame) EXPECT_TRUE(Build().empty());
  EXPECT_EQ(log.Count("CreateBoneCollision: no rigging_retargeter_buffer.default_target_mapping_buf"), 1u);
  EXPECT_TRUE(State().bone_collision_dirty);
}

TEST_F(BoneCollisionTest, EveryMeshHandsItsMapInOrderAndYoungFallsBackToDefault) {
  const std::string mapping_size = std::to_string(Scene()->retargeter_buffer.default_target_retarget_config.size());
  State().deformation_config_name = "young_100";
  // The head lacks young_100 and hands over its default, 7 bytes; the second mesh has both and its
  // young map wins, 11 bytes; the third has neither name and is logged. With the skeleton and
  // mapping calls that makes 4, and the scene's 15-byte map stays out because meshes supplied
  // theirs.
  BindHead(Mesh({{"default", kDefaultMap}}));
  Mesh({{"young_100", kYoungMap}, {"default", kDefaultMap}});
  Mesh({{"other", kSceneMap}});
  Scene()->collision_map["default"] = Bytes(kSceneMap);
  LogCapture log;
  const std::vector<std::string> calls = Build();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].rfind("VKAI_NewHumanSkeletonFromBoneInfoArray(", 0), 0u);
  EXPECT_EQ(calls[1], "VKAI_HumanSkeletonSetRetargetConfig(" + mapping_size + ")");
  EXPECT_EQ(calls[2], Collid(kDefaultMap));
  EXPECT_EQ(calls[3], Collid(kYoungMap));
  EXPECT_EQ(log.Count("CreateBoneCollision: find no collidMap.json"), 1u);
  EXPECT_FALSE(log.Has("add default collidMap"));
}

TEST_F(BoneCollisionTest, TheScenesMapServesWhenNoMeshHasOne) {
  BindHead(Mesh({{"other", kDefaultMap}}));
  Scene()->collision_map["default"] = Bytes(kSceneMap);
  LogCapture log;
  const std::vector<std::string> calls = Build();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[2], Collid(kSceneMap));
  EXPECT_TRUE(log.Has("CreateBoneCollision: add default collidMap"));
  // No map anywhere: built with the mapping only.
  Scene()->collision_map.clear();
  // The build above cleared this flag; unless it is set again, Build returns nothing instead of
  // the skeleton and mapping calls.
  State().bone_collision_dirty = true;
  EXPECT_EQ(Build().size(), 2u);
  EXPECT_FALSE(State().bone_collision_dirty);
}

TEST(LoadVKAIInfos, ReadsBothFilesOrReportsTheFirstMissing) {
  const std::string dir = testing::TempDir();
  const std::string retarget = dir + "/retarget.bin", collid = dir + "/collid.bin";
  // The explicit length 3 keeps the zero byte, where a plain C string would end. Both streams are
  // temporaries, so the files are closed before they are read.
  std::ofstream(retarget, std::ios::binary) << std::string("r\0t", 3);
  std::ofstream(collid, std::ios::binary) << "collide";
  // Filled beforehand, so the checks show that old contents are replaced, not appended to.
  std::vector<char> a = {'x'}, b = {'y'};
  EXPECT_TRUE(Controller::LoadVKAIInfos(retarget, collid, a, b));
  EXPECT_EQ(a, (std::vector<char>{'r', '\0', 't'}));
  EXPECT_EQ(std::string(b.begin(), b.end()), "collide");
  LogCapture log;
  EXPECT_FALSE(Controller::LoadVKAIInfos(dir + "/missing.bin", collid, a, b));
  EXPECT_TRUE(a.empty());
  EXPECT_TRUE(b.empty());
  EXPECT_TRUE(log.Has("Invalid retarget config file!"));
  // A false result does not mean both outputs are empty: the first file was read before the second
  // was found missing, so a keeps its 3 bytes.
  EXPECT_FALSE(Controller::LoadVKAIInfos(retarget, dir + "/missing.bin", a, b));
  EXPECT_EQ(a.size(), 3u);
  EXPECT_TRUE(b.empty());
  EXPECT_TRUE(log.Has("Invalid collid config file!"));
  std::remove(retarget.c_str());
  std::remove(collid.c_str());
}

}  // namespace
}  // namespace kelo::test

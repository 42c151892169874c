// The frame update over the real world: bone records read and written, bone-following bodies
// moved, simulated bodies written back, from the frame JSON and from half-float buffers.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <json/json.h>

#include "modules/physics/engine/mmd_physics.h"
#include "modules/physics/engine/physics_math.h"
#include "tests/modules/physics/engine/physics_test_support.h"

namespace kelo::test {
namespace {

using Record = std::vector<uint16_t>;
const Record kIdentityRecord = {0, 0, 0, 0x3C00, 0, 0, 0, 0x3C00};

Record Moved(float x, float y, float z, uint16_t extra = 0x3C00) {
  return {0, 0, 0, 0x3C00, float2half(x), float2half(y), float2half(z), extra};
}

Json::Value Bone(const std::string& instance, const Record& dq, int memIndex) {
  Json::Value bone;
  bone["InstanceID"] = instance;
  for (uint16_t h : dq) bone["skeletonDq"].append(Json::UInt(h));
  bone["memIndex"] = memIndex;
  return bone;
}

std::string Text(const Json::Value& v) {
  Json::StreamWriterBuilder w;
  return Json::writeString(w, v);
}

Json::Value Parsed(const std::string& text) {
  Json::Value v;
  std::istringstream in(text);
  in >> v;
  return v;
}

Record DqOf(const Json::Value& bone) {
  Record r;
  for (const auto& h : bone["skeletonDq"]) r.push_back(uint16_t(h.asUInt()));
  return r;
}

TEST(BoneRecords, IdentityRoundTripsAndExtraIsKept) {
  glm::mat4 m;
  MMDPhysics::ConvertMatrixKELOdqToGL(kIdentityRecord.data(), m);
  EXPECT_EQ(m, glm::mat4(1.0f));
  uint16_t out[8];
  MMDPhysics::ConvertMatrixGLToKELOdq(glm::mat4(1.0f), out, 0x1234);
  EXPECT_EQ(Record(out, out + 8), (Record{0, 0, 0, 0x3C00, 0, 0, 0, 0x1234}));
  // The same bytes through the character form.
  char bytes[16];
  const Record moved = Moved(1, 2, -3);
  std::memcpy(bytes, moved.data(), sizeof bytes);
  MMDPhysics::ConvertMatrixKELOdqToGL(bytes, m);
  EXPECT_EQ(m[3], glm::vec4(1, 2, -3, 1));
}

TEST(BoneRecords, WritingTakesTheLargestComponentAndReadingDoesNotNormalise) {
  uint16_t out[8];
  const glm::mat4 flipX = glm::scale(glm::mat4(1.0f), glm::vec3(1, -1, -1));  // 180 degrees about X
  MMDPhysics::ConvertMatrixGLToKELOdq(flipX, out, 0);
  EXPECT_EQ(Record(out, out + 4), (Record{0x3C00, 0, 0, 0}));  // x = 1, w = y = z = 0
  const glm::mat4 turn = glm::rotate(glm::mat4(1.0f), 1.0f, glm::vec3(0, 1, 0));
  MMDPhysics::ConvertMatrixGLToKELOdq(turn, out, 0);
  EXPECT_NEAR(half2float(out[1]), std::sin(0.5f), 1e-3f);
  EXPECT_NEAR(half2float(out[3]), std::cos(0.5f), 1e-3f);

  const Record longer = {0, 0, 0x3C00, 0x3C00, 0, 0, 0, 0};  // (0, 0, 1, 1): not unit length
  glm::mat4 m;
  MMDPhysics::ConvertMatrixKELOdqToGL(longer.data(), m);
  EXPECT_FLOAT_EQ(glm::length(glm::vec3(m[0])), std::sqrt(5.0f));  // the scale stays in the rotation
}

TEST(BoneRecords, MatrixLayoutsWithoutCallers) {
  glm::mat4 m = glm::translate(glm::mat4(1.0f), glm::vec3(4, 5, 6)) * glm::rotate(glm::mat4(1.0f), 0.3f, glm::vec3(1, 0, 0));
  const std::array<float, 12> rows = MMDPhysics::ConvertMatrixGLToKELO(m);
  EXPECT_EQ(rows[3], 4.0f);
  EXPECT_EQ(rows[7], 5.0f);
  EXPECT_EQ(rows[11], 6.0f);
  EXPECT_EQ(rows[6], m[2][1]);
  EXPECT_EQ(MMDPhysics::ConvertMatrixKELOToGL(rows), m);
  EXPECT_EQ(physics::ConvertMatrixScale(m, 0.25f)[3], glm::vec4(3, 3.75f, 4.5f, 1));
  float qt[8];
  physics::ConvertMatrixGLToKELOM(m, qt);
  EXPECT_NEAR(qt[0], std::sin(0.15f), 1e-6f);
  EXPECT_EQ(qt[4], 4.0f);
  EXPECT_EQ(qt[7], 1.0f);
  float values[16];
  std::memcpy(values, &m[0][0], sizeof values);
  MMDPhysics::matrixInverse(values);
  glm::mat4 inverse;
  std::memcpy(&inverse[0][0], values, sizeof values);
  const glm::mat4 product = inverse * m;
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) EXPECT_NEAR(product[c][r], c == r ? 1.0f : 0.0f, 1e-5f);
}

// Item "1": the arm fixture, its upper arm on bone "arm" (slot 0), its forearm simulated on bone
// "forearm" (slot 8). Item "3": a free sphere that collides with nothing.
class FrameUpdate : public ManagerTest {
 protected:
  void SetUp() override {
    ManagerTest::SetUp();  // after the clock: the world's time starts on it
    StdCapture quiet;
    ASSERT_TRUE(manager->addRigidBody(Fixture("arm_rigid.json"), Fixture("arm_joint.json"), "1", nullptr));
    ASSERT_TRUE(manager->addRigidBody(Fixture("one_body.json"), "", "3", nullptr));
    upper = manager->json_RigidBodys[0].get();
    lower = manager->json_RigidBodys[1].get();
    sphere = manager->json_RigidBodys[2]->rigidBody;
  }
  Json::Value Frame(const Record& arm, const Record& forearm, const std::string& instance = "1") {
    Json::Value frame;
    frame["arm"] = Bone(instance, arm, 0);
    frame["forearm"] = Bone(instance, forearm, 8);
    return frame;
  }
  // The update's text, with what it wrote on standard error after a '|'.
  std::string Update(const std::string& text, bool step = false) {
    StdCapture out;
    const std::string result = manager->physicsUpdateRigidBody(step, text.c_str(), nullptr);
    return result + "|" + out.err();
  }
  glm::vec3 Position(btRigidBody* body) { return glm::vec3(world->GetWorld(body)[3]); }

  ManualClock clock;
  Json_RigidBody* upper = nullptr;
  Json_RigidBody* lower = nullptr;
  btRigidBody* sphere = nullptr;
};

TEST_F(FrameUpdate, BonesMoveFollowersAndSimulatedBodiesWriteTheirBones) {
  const std::string result = Update(Text(Frame(Moved(1, 0, 0), Moved(9, 9, 9, 0x1234))));
  ASSERT_EQ(result.back(), '|');
  EXPECT_EQ(result[result.size() - 2], '\n');
  EXPECT_EQ(result.find(' '), std::string::npos);  // the compact writer
  EXPECT_EQ(Position(upper->rigidBody), glm::vec3(1, 1, 0));  // bone (1, 0, 0) times its place (0, 1, 0)
  EXPECT_EQ(upper->memIndex, 0);
  EXPECT_EQ(lower->memIndex, 8);
  const Json::Value out = Parsed(result.substr(0, result.size() - 1));
  // Unstepped, the forearm is where it started: its bone is the identity, with the frame's extra.
  EXPECT_EQ(DqOf(out["forearm"]), (Record{0, 0, 0, 0x3C00, 0, 0, 0, 0x1234}));
  EXPECT_EQ(DqOf(out["arm"]), Moved(1, 0, 0));
  EXPECT_TRUE(out.isMember("TRANSLATION"));
  EXPECT_TRUE(out["TRANSLATION"].isNull());
  EXPECT_EQ(manager->resultLength, int32_t(result.size() - 1));

  const glm::mat4 shifted = glm::translate(glm::mat4(1.0f), glm::vec3(0.5f, -0.2f, 0));
  world->MoveRigidBody(lower->rigidBody, &shifted);
  Update(Text(Frame(Moved(1, 0, 0), kIdentityRecord)));
  EXPECT_EQ(DqOf(Parsed(manager->resultJson)["forearm"]), Moved(0.5f, 0, 0));
}

TEST_F(FrameUpdate, TranslationAppliesToEveryItemUntilAFrameChangesIt) {
  Json::Value frame = Frame(kIdentityRecord, kIdentityRecord);
  frame["TRANSLATION"] = Json::Value(Json::arrayValue);
  for (float v : {0.0f, 1.0f, 0.0f}) frame["TRANSLATION"].append(v);
  Parsed(Update(Text(frame)));
  EXPECT_EQ(manager->translation, glm::vec3(0, 1, 0));
  EXPECT_EQ(Position(upper->rigidBody), glm::vec3(0, 2, 0));
  // The simulated forearm, still at its start, reads back one lower.
  EXPECT_EQ(DqOf(Parsed(manager->resultJson)["forearm"]), Moved(0, -1, 0));

  frame["TRANSLATION"] = 0;  // the integer 0 keeps what the last frame gave
  Update(Text(frame));
  EXPECT_EQ(manager->translation, glm::vec3(0, 1, 0));
  frame.removeMember("TRANSLATION");  // none: back to the origin
  Update(Text(frame));
  EXPECT_EQ(manager->translation, glm::vec3(0.0f));
  EXPECT_EQ(manager->translationMatrixInverse, glm::mat4(1.0f));
}

TEST_F(FrameUpdate, BonesOfOtherItemsOrWithoutARecordAreSkipped) {
  struct Case {
    const char* name;
    Json::Value frame;
  };
  Json::Value shortDq = Frame(Moved(5, 0, 0), Moved(5, 0, 0));
  shortDq["arm"]["skeletonDq"].resize(7);
  shortDq["forearm"]["skeletonDq"].resize(7);
  Json::Value infinite = Frame(Moved(5, 0, 0), kIdentityRecord);
  infinite["arm"]["skeletonDq"][4] = 0x7C00;
  Json::Value nullBones;
  nullBones["arm"] = Json::Value();
  nullBones["forearm"] = 0;
  const Case cases[] = {
      {"another item", Frame(Moved(5, 0, 0), Moved(5, 0, 0), "2")},
      {"a record not of eight", shortDq},
      {"an infinite half", infinite},
      {"null and integer-0 bones", nullBones},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string result = Update(Text(c.frame));
    EXPECT_EQ(result.back(), '|');  // nothing on standard error
    EXPECT_EQ(Position(upper->rigidBody), glm::vec3(0, 1, 0));
    const Json::Value out = Parsed(manager->resultJson);
    EXPECT_EQ(Text(out["forearm"]), Text(c.frame["forearm"]));  // not rewritten
    EXPECT_EQ(upper->memIndex, -1);
  }
}

TEST_F(FrameUpdate, RefusedFramesChangeNothing) {
  Update(Text(Frame(Moved(1, 0, 0), kIdentityRecord)));
  const std::string kept = manager->resultJson;
  Json::Value stringHalf = Frame(Moved(2, 0, 0), kIdentityRecord);
  stringHalf["forearm"]["skeletonDq"][3] = "x";
  Json::Value negativeHalf = Frame(Moved(2, 0, 0), kIdentityRecord);
  negativeHalf["forearm"]["skeletonDq"][0] = -1;
  Json::Value arrayInstance = Frame(Moved(2, 0, 0), kIdentityRecord);
  arrayInstance["forearm"]["InstanceID"] = Json::Value(Json::arrayValue);
  Json::Value stringBone = Frame(Moved(2, 0, 0), kIdentityRecord);
  stringBone["forearm"] = "bone";
  Json::Value objectTranslation = Frame(Moved(2, 0, 0), kIdentityRecord);
  objectTranslation["TRANSLATION"]["x"] = 1;
  const std::string texts[] = {"{\"arm\": ", "[1, 2]", Text(stringHalf), Text(negativeHalf), Text(arrayInstance),
                               Text(stringBone), Text(objectTranslation)};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    clock.Advance(50000);
    EXPECT_EQ(Update(text, true), "|frame json parse failed!\n");
    EXPECT_EQ(Position(upper->rigidBody), glm::vec3(1, 1, 0));  // the arm stays where the last frame put it
    EXPECT_EQ(manager->resultJson, kept);
  }
  EXPECT_FLOAT_EQ(world->getDeltaTimeMicroseconds(), 0.1f);  // never stepped: the time kept running
  StdCapture out;
  EXPECT_STREQ(manager->physicsUpdateRigidBody(true, static_cast<const char*>(nullptr), nullptr), "");
  EXPECT_EQ(out.err(), "");
}

TEST_F(FrameUpdate, StepsTakeTheClampedTimeSinceTheLastStep) {
  clock.Advance(200000);
  Update(Text(Frame(kIdentityRecord, kIdentityRecord)), true);  // 0.2 s: steps 0.1 s, three sub-steps
  EXPECT_NEAR(sphere->getLinearVelocity().y(), -9.8f * 3 * 0.016667f, 1e-4f);
  // Under a millisecond the step is 0.001 s and the time keeps counting towards the next.
  clock.Advance(900);
  Update(Text(Frame(kIdentityRecord, kIdentityRecord)), true);
  clock.Advance(600);
  EXPECT_FLOAT_EQ(world->getDeltaTimeMicroseconds(), 0.0015f);
  const float after = sphere->getLinearVelocity().y();
  clock.Advance(50000);
  Update(Text(Frame(kIdentityRecord, kIdentityRecord)), false);  // placed and read back, not stepped
  EXPECT_EQ(sphere->getLinearVelocity().y(), after);
}

TEST_F(FrameUpdate, CompatibilityModeReadsNeitherInstanceNorTranslation) {
  StdCapture quiet;
  manager->removeRigidBody("1");
  manager->removeRigidBody("3");
  ASSERT_TRUE(manager->addRigidBody(Fixture("hair_rigid.json"), Fixture("hair_joint.json"), "hair{1}", nullptr));
  quiet.Take();
  Json::Value frame;
  frame["head"] = Bone("anything", Moved(0, 1, 0), 0);
  const std::string result = Update(Text(frame));
  EXPECT_EQ(result.find("TRANSLATION"), std::string::npos);
  EXPECT_NEAR(Position(manager->json_RigidBodys[0]->rigidBody).y, 2.6f, 1e-6f);
}

TEST_F(FrameUpdate, BufferFormUsesTheSlotsTheTextFormStored) {
  world->SetGravity(0);  // the forearm stays where it was made
  std::vector<uint16_t> data(16);
  std::memcpy(data.data(), Moved(2, 0, 0).data(), 16);
  std::memcpy(data.data() + 8, Moved(7, 7, 7).data(), 16);
  // Before any text form no slot is known: nothing moves or is written, but the world steps.
  clock.Advance(50000);
  EXPECT_STREQ(manager->physicsUpdateRigidBody(true, data.data(), data.size(), nullptr, 0), "");
  EXPECT_EQ(Position(upper->rigidBody), glm::vec3(0, 1, 0));
  EXPECT_EQ(Record(data.begin() + 8, data.end()), Moved(7, 7, 7));
  EXPECT_FLOAT_EQ(world->getDeltaTimeMicroseconds(), 0.001f);

  Update(Text(Frame(kIdentityRecord, kIdentityRecord)));
  const std::string text = manager->resultJson;
  const char rightIds[17] = "1\0\0\0\0\0\0\0" "1\0\0\0\0\0\0\0";
  manager->physicsUpdateRigidBody(false, data.data(), data.size(), rightIds, 16);
  EXPECT_EQ(Position(upper->rigidBody), glm::vec3(2, 1, 0));
  EXPECT_EQ(Record(data.begin() + 8, data.end()), kIdentityRecord);  // eighth half 1.0
  EXPECT_EQ(manager->resultJson, text);

  struct Case {
    const char* name;
    size_t count;
    const char* ids;
    size_t idCount;
    bool armMoves;  // the arm's slot, 0 to 7, lies inside; the forearm's, 8 to 15, never does
  };
  const Case cases[] = {
      {"ids of another item", 16, "2\0\0\0\0\0\0\0" "2\0\0\0\0\0\0\0", 16, false},
      {"ids shorter than the slots", 16, "1\0\0\0\0\0\0\0", 8, true},
      {"a buffer shorter than the slots", 12, nullptr, 0, true},
      {"a buffer shorter than both slots", 4, nullptr, 0, false},
  };
  float x = 2.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::memcpy(data.data(), Moved(x + 1, 0, 0).data(), 16);
    std::memcpy(data.data() + 8, Moved(6, 6, 6).data(), 16);
    manager->physicsUpdateRigidBody(false, data.data(), c.count, c.ids, c.idCount);
    if (c.armMoves) x += 1;
    EXPECT_EQ(Position(upper->rigidBody), glm::vec3(x, 1, 0));
    EXPECT_EQ(Record(data.begin() + 8, data.end()), Moved(6, 6, 6));
  }
  // A record whose halves are not finite moves nothing.
  std::memcpy(data.data(), Moved(9, 0, 0).data(), 16);
  data[5] = 0x7E00;
  manager->physicsUpdateRigidBody(false, data.data(), data.size(), nullptr, 0);
  EXPECT_EQ(Position(upper->rigidBody), glm::vec3(x, 1, 0));
  // Mode 0 of the five-argument form is the text form.
  std::string frameText = Text(Frame(Moved(4, 0, 0), kIdentityRecord));
  EXPECT_STRNE(manager->physicsUpdateRigidBody(false, frameText.data(), nullptr, nullptr, 0), "");
  EXPECT_EQ(Position(upper->rigidBody), glm::vec3(4, 1, 0));
}

}  // namespace
}  // namespace kelo::test

// Face-shaping values of an instance read back: the authored value of a key by its 47-based
// number, preset flags from the head's preset entries, and the current editable weights.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "modules/avt_components/instance/server_info.h"
#include "tests/core/log_capture.h"
#include "tests/modules/avt_components/instance/share_normal_fixture.h"

namespace kelo::test {
namespace {

// The instance state and the tests share one info object, so a change made through info in a test
// is seen by the next read. Original runs the lookup with the scene's keys and returns both the
// success flag and the output value, which shows whether a failed read left the output alone.
class Facepup : public ::testing::Test {
 protected:
  void SetUp() override {
    // Five slots make 47 to 51 the valid key numbers, the slot being the number minus 47.
    info->face_pup = {0.25f, 0.5f, 0.0f, -0.5f, 1.0f};
    avatar.instance->state->server_info = info;
  }
  // Key -> (success, value), the value left at -9 when it fails.
  std::pair<bool, float> Original(const std::string& key) {
    // No slot holds -9 and a preset reads as 0 or 1, so this value can only mean that nothing was
    // written.
    float value = -9.0f;
    const bool found = avatar.instance->GetFacepupOriginalValue(scene_keys, key, value);
    return {found, value};
  }

  ShareNormalInstance avatar;
  std::shared_ptr<Controller::AVTServerInfo> info = std::make_shared<Controller::AVTServerInfo>();
  // The last two keys sit just outside the range: 46 gives slot -1 and 52 gives slot 5, one past
  // the end.
  std::map<std::string, int32_t> scene_keys = {{"nose_up", 47}, {"nose_down", 48}, {"below", 46}, {"past", 52}};
};

TEST_F(Facepup, KeysReadTheirSlotFromIndex47AndOutOfRangeFails) {
  LogCapture log;
  EXPECT_EQ(Original("nose_up"), std::make_pair(true, 0.25f));
  EXPECT_EQ(Original("nose_down"), std::make_pair(true, 0.5f));
  EXPECT_EQ(Original("below"), std::make_pair(false, -9.0f));
  EXPECT_TRUE(log.Has("ControllerManager::GetParam(facepup): facepupidx - 47 = -1 > state->server_info->face_pup.size = 5"))
      << log.text();
  EXPECT_EQ(Original("past"), std::make_pair(false, -9.0f));
  EXPECT_TRUE(log.Has("facepupidx - 47 = 5 > state->server_info->face_pup.size = 5"));
  EXPECT_EQ(Original("unknown"), std::make_pair(false, -9.0f));
  EXPECT_TRUE(log.Has("ControllerManager::GetParam(facepup): facepup key = unknown is invalid"));
}

TEST_F(Facepup, WithoutAHeadNothingIsRead) {
  // Drops only the state's pointer; the fixture still holds the info object.
  avatar.instance->state->server_info.reset();
  LogCapture log;
  EXPECT_EQ(Original("nose_up"), std::make_pair(false, -9.0f));
  EXPECT_TRUE(log.Has("ControllerManager::GetParam(facepup): no avt head binding or no face_pup in info"));
  avatar.instance->ComputeFacepupArray();
  EXPECT_TRUE(avatar.instance->state->facepup_array.empty());
}

TEST_F(Facepup, TheHeadsOwnKeysReplaceTheScenes) {
  // A head with keys of its own hides the scene's map completely: chin reads slot 51 - 47 = 4,
  // while nose_up, known only to the scene, is no longer found.
  info->facepup_keys = {{"chin", 51}};
  EXPECT_EQ(Original("chin"), std::make_pair(true, 1.0f));
  EXPECT_EQ(Original("nose_up"), std::make_pair(false, -9.0f));
}

TEST_F(Facepup, PresetKeysReadWhetherAPositivePresetEntryNamesTheirType) {
  info->bs_range = {0, 1};
  // Preset keys need a non-empty list here; once it is cleared at the end of the test, the same
  // key fails.
  info->delta_bs = {"d"};
  // Slot 1 (0.5) names Face and Eye; slot 3 (-0.5) names Mouth; slot 4 (1.0) names Hair; the
  // keys asked for sit on slot 2 (0.0), which names nothing.
  info->facepup_keys = {{"preset_Face_Eye", 48}, {"preset_Mouth", 50}, {"preset_Hair", 51}, {"preset_Nose", 99},
                        {"preset_Eye", 49},      {"preset_Face", 49}};
  // The answer comes from the types named by positive presets, not from the slot of the key asked
  // for. Nose has number 99, far past the five slots, yet the read succeeds with 0 because no
  // positive preset names it. Mouth gives 0 because its entry holds -0.5.
  const struct {
    const char* key;
    float value;
  } cases[] = {{"preset_Eye", 1.0f}, {"preset_Face", 1.0f}, {"preset_Mouth", 0.0f},
               {"preset_Nose", 0.0f}, {"preset_Hair", 1.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(Original(c.key), std::make_pair(true, c.value));
  }
  LogCapture log;
  Original("preset_Hair");
  // Hair is reported as an invalid type, although the read still succeeds with 1.
  EXPECT_TRUE(log.Has("invalid preset facepup type = Hair, facepupkey = preset_Hair")) << log.text();
  info->delta_bs.clear();
  EXPECT_EQ(Original("preset_Eye"), std::make_pair(false, -9.0f));
}

TEST_F(Facepup, TheArrayHoldsTheEditableSlotsThatTheWeightsReach) {
  Controller::Instance::State& state = *avatar.instance->state;
  const int expressions = state.bs_map.m_num_general_facial_bs;
  // The face-shaping weights lie behind the general expressions, so weight k is at index
  // expressions + k. Five of them match the five slots of face_pup.
  state.extExpression.assign(static_cast<size_t>(expressions) + 5, 0.0f);
  for (int k = 0; k < 5; ++k) state.extExpression[static_cast<size_t>(expressions + k)] = 0.1f * static_cast<float>(k);
  avatar.instance->ComputeFacepupArray();
  EXPECT_EQ(state.facepup_array, (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));  // c = 0, n = 5

  // With c non-editable slots the array covers slots c + 1 to n - 1. For c = 2 these are 3 and 4,
  // but the shortened weights end at slot 3, so only 0.3 is kept and the first index out of reach
  // is logged.
  info->non_editable_facepup_bs_cnt = 2;
  state.extExpression.resize(static_cast<size_t>(expressions) + 4);
  LogCapture log;
  avatar.instance->ComputeFacepupArray();
  EXPECT_EQ(state.facepup_array, (std::vector<float>{0.3f}));
  EXPECT_TRUE(log.Has("ComputeFacepupArray: idx_expr = " + std::to_string(expressions + 4))) << log.text();

  // With c = 4 the range would start at slot 5, so it is empty, and the value of the previous call
  // is gone too.
  info->non_editable_facepup_bs_cnt = 4;
  avatar.instance->ComputeFacepupArray();
  EXPECT_TRUE(state.facepup_array.empty());
}

}  // namespace
}  // namespace kelo::test

// A clip's keys before the animator gets them: rotations normalised, collapsed bones kept, and the
// first unusable float refused with its file and place.
#include "modules/avt_components/behaviour/clip_keys.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>

namespace Controller {
namespace {

std::shared_ptr<FloatArray> Floats(std::initializer_list<float> values) {
  return std::make_shared<FloatArray>(values.begin(), values.end());
}

TEST(ClipKeys, RotationsComeNormalisedAndZeroScalesStay) {
  AnimData data;
  // Two rotations of four floats each. The second, (0, 3, 0, 4), has length 5 and becomes (0, 0.6,
  // 0, 0.8); the first only shrinks from 2 to 1.
  data.anim_rotate = Floats({0, 0, 0, 2, 0, 3, 0, 4});
  data.anim_scale = Floats({0, 0, 0});
  PrepareClipKeys(data, "wave/");
  const FloatArray expected{0, 0, 0, 1, 0, 0.6f, 0, 0.8f};
  // Stops the test on a length mismatch before the loop indexes past the end.
  ASSERT_EQ(data.anim_rotate->size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_FLOAT_EQ((*data.anim_rotate)[i], expected[i]) << i;
  EXPECT_EQ(*data.anim_scale, FloatArray(3, 0.0f));
}

// The reported number counts floats over the whole array, so a zero rotation in second place is
// named by its first float, 4. Finite values can be refused too, such as 1e19 in a rotation.
TEST(ClipKeys, TheFirstUnusableFloatIsRefusedWithItsFile) {
  const struct {
    std::shared_ptr<FloatArray> AnimData::*array;
    std::shared_ptr<FloatArray> values;
    const char* fault;
  } cases[] = {
      {&AnimData::anim_translate, Floats({0, 1, std::numeric_limits<float>::quiet_NaN()}),
       "wave/anim_translate.bin: float 2 holds nan"},
      {&AnimData::anim_rotate, Floats({0, 0, 0, 1, 0, 0, 0, 0}), "wave/anim_rotate.bin: float 4 starts a rotation of length 0"},
      {&AnimData::anim_rotate, Floats({1e19f, 0, 0, 1}), "wave/anim_rotate.bin: float 0 holds 1e+19"},
      {&AnimData::anim_expression, Floats({0.5f, -INFINITY}), "wave/anim_expression.bin: float 1 holds -inf"},
      {&AnimData::anim_local, Floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 3e38f, 0, 1}),
       "wave/anim_local.bin: float 13 holds 3e+38"},
  };
  for (const auto& c : cases) {
    AnimData data;
    // The member pointer selects the one array to fill; the others stay unset, so the fault can
    // only come from this one.
    data.*c.array = c.values;
    try {
      PrepareClipKeys(data, "wave/");
      // Reached only if nothing was thrown; it records the failure and lets the remaining cases
      // run.
      ADD_FAILURE() << "taken: " << c.fault;
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(c.fault), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace Controller

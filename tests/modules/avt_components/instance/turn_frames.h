// Frames of a turning avatar seen from straight above, through each frame path a host renders
// with, and what they show: where a marker's colour lies, how far it turned about the axis the
// camera looks down (the frame's centre), the rectangle the avatar covers, and the turn setters'
// three forms (the target at once, over frames, and the relative step).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/api/frame_formats.h"
#include "core/api/kelo_avatar_api.h"
#include "core/api/kelo_render_api.h"
#include "support/gl_test.h"
#include "support/item_frame_harness.h"
#include "tests/modules/avt_components/controller/controller_fixture.h"

namespace kelo::test::turn {

// The frames are square.
inline constexpr int kSize = 160;

enum class Path { kItem, kFull, kBundle, kSplit };
inline constexpr Path kPaths[] = {Path::kItem, Path::kFull, Path::kBundle, Path::kSplit};
inline const char* Name(Path p) {
  static constexpr const char* kNames[] = {"item", "full", "bundle", "split"};
  return kNames[static_cast<int>(p)];
}

// One frame of the controller item over a black camera image; the frame, top row first (the
// first rectangle of the split view's output).
inline std::vector<uint8_t> Render(Path path, int controller, int frame_id) {
  std::vector<uint8_t> in(size_t(kSize) * kSize * 4, 0), out(in.size(), 0);
  for (size_t i = 3; i < in.size(); i += 4) in[i] = 255;
  int items[] = {controller};
  int result = 0;
  switch (path) {
    case Path::kItem:
      result = vkRenderItemsEx2(FRAME_FORMAT_RGBA_BUFFER, out.data(), FRAME_FORMAT_RGBA_BUFFER, in.data(), kSize, kSize,
                                frame_id, items, 1, 0x1F0, nullptr);
      break;
    case Path::kFull:
      result = vkRender(FRAME_FORMAT_RGBA_BUFFER, out.data(), FRAME_FORMAT_RGBA_BUFFER, in.data(), kSize, kSize,
                        frame_id, items, 1, 0x1F0, nullptr);
      break;
    case Path::kBundle:
      result = vkRenderBundles(FRAME_FORMAT_RGBA_BUFFER, out.data(), FRAME_FORMAT_RGBA_BUFFER, in.data(), kSize, kSize,
                               frame_id, items, 1);
      break;
    case Path::kSplit: {
      std::vector<uint8_t> second = in, both(in.size() * 2);
      VKSplitViewInfo split{};
      split.image = second.data();
      split.imageFormat = FRAME_FORMAT_RGBA_BUFFER;
      split.outWidth = 2 * kSize;
      split.outHeight = kSize;
      split.viewRatio = 0.5f;
      result = vkRenderBundlesSplitView(FRAME_FORMAT_RGBA_BUFFER, both.data(), FRAME_FORMAT_RGBA_BUFFER, in.data(),
                                        kSize, kSize, frame_id, items, 1, 0x1F0, nullptr, &split);
      for (int y = 0; y < kSize; ++y) {
        const auto row = both.begin() + ptrdiff_t(y) * 2 * kSize * 4;
        std::copy(row, row + kSize * 4, out.begin() + ptrdiff_t(y) * kSize * 4);
      }
      break;
    }
  }
  EXPECT_NE(result, 0) << Name(path);
  return out;
}

// The scene's camera straight above the origin, orthographic, `across` units over the frame, -z
// up the picture: a turn about the vertical axis through the origin turns the picture about its
// centre, and a positive angle (the front toward the frame's left, as a camera in front sees it)
// turns what faces +z (the picture's bottom) toward the picture's left.
inline void LookDown(int scene, float across) {
  EXPECT_EQ(vkSetViewMatrix(scene, 0, 400, 0, 0, 0, 0, 0, 0, -1), 1);
  EXPECT_EQ(vkEnableOrthogonalProjection(scene, 1), 1);
  EXPECT_EQ(vkSetProjectionMatrixOrthoSize(scene, across), 1);
}

using Rgb = std::array<uint8_t, 3>;
using Classifier = std::function<bool(const uint8_t* rgba)>;

inline Classifier Colour(Rgb c, int tolerance = 8) {
  return [c, tolerance](const uint8_t* p) {
    for (int i = 0; i < 3; ++i)
      if (std::abs(int(p[i]) - int(c[size_t(i)])) > tolerance) return false;
    return true;
  };
}

// The pixels of a class: their count, centroid and extent, in picture pixels (x right, y down,
// pixel centres at + 0.5; the extent from the first pixel's edge to the last one's).
struct Region {
  int pixels = 0;
  double x = 0.0, y = 0.0;
  int min_x = kSize, min_y = kSize, max_x = 0, max_y = 0;
};
inline Region Find(const std::vector<uint8_t>& frame, const Classifier& is) {
  Region r;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      if (!is(&frame[(size_t(y) * kSize + size_t(x)) * 4])) continue;
      ++r.pixels;
      r.x += x + 0.5;
      r.y += y + 0.5;
      r.min_x = std::min(r.min_x, x);
      r.min_y = std::min(r.min_y, y);
      r.max_x = std::max(r.max_x, x + 1);
      r.max_y = std::max(r.max_y, y + 1);
    }
  if (r.pixels > 0) {
    r.x /= r.pixels;
    r.y /= r.pixels;
  }
  return r;
}

// What was drawn: anything but the black background.
inline bool Drawn(const uint8_t* p) { return p[0] > 8 || p[1] > 8 || p[2] > 8; }

// The turn in degrees from `rest` to `now` about the picture's centre, positive from the bottom
// toward the left, in (-180, 180].
inline double TurnBetween(const Region& rest, const Region& now) {
  const double c = kSize / 2.0;
  const auto angle = [c](const Region& r) { return std::atan2(-(r.x - c), r.y - c); };
  double d = (angle(now) - angle(rest)) * 180.0 / 3.14159265358979323846;
  while (d > 180.0) d -= 360.0;
  while (d <= -180.0) d += 360.0;
  return d;
}

enum class Form { kImmediate, kGradual, kDelta };
inline constexpr Form kForms[] = {Form::kImmediate, Form::kGradual, Form::kDelta};
inline const char* Name(Form f) {
  static constexpr const char* kNames[] = {"immediate", "gradual", "delta"};
  return kNames[static_cast<int>(f)];
}
inline constexpr int kGradualFrames = 3;

// Asks for `angle` from `current` by the form; the frames the turn takes to arrive.
inline int TurnTo(Form form, int instance, float current, float angle) {
  switch (form) {
    case Form::kImmediate: EXPECT_EQ(vkSetInstanceTargetAngle(instance, angle), 1); return 1;
    case Form::kGradual:
      EXPECT_EQ(vkSetInstanceTargetAngleGradually(instance, angle, kGradualFrames), 1);
      return kGradualFrames;
    case Form::kDelta:
      // A step of v turns by v x -360 degrees.
      EXPECT_EQ(vkSetInstanceRotDelta(instance, (current - angle) / 360.0f), 1);
      return 1;
  }
  return 1;
}

// The angles the tests ask for.
inline constexpr float kAngles[] = {-45.0f, 10.0f, 35.0f, 90.0f};

// On each path and with the model matrix in the object block and in the skeleton's root, from no
// turn, each angle by each form: `check` gets every frame with the turn it should show.
inline void EveryTurn(int instance, const std::function<std::vector<uint8_t>(Path)>& frame,
                      const std::function<void(const std::vector<uint8_t>&, double)>& check) {
  for (const Path path : kPaths)
    for (const bool to_bone : {false, true}) {
      SCOPED_TRACE(testing::Message() << Name(path) << (to_bone ? ", model matrix to the bone" : ""));
      ASSERT_EQ(vkEnableInstanceModelMatToBone(instance, to_bone), 1);
      ASSERT_EQ(vkSetInstanceTargetAngle(instance, 0.0f), 1);
      check(frame(path), 0.0);
      float current = 0.0f;
      for (const Form form : kForms)
        for (const float angle : kAngles) {
          SCOPED_TRACE(testing::Message() << Name(form) << " to " << angle);
          const int frames = TurnTo(form, instance, current, angle);
          for (int k = 1; k <= frames; ++k) check(frame(path), current + (angle - current) * float(k) / float(frames));
          current = angle;
        }
      if (::testing::Test::HasFatalFailure()) return;
    }
}

// Where a screen query (pixels, origin bottom-left) lies in picture pixels.
struct Point {
  double x, y;
};
inline Point FromQuery(const float* q) { return {q[0], kSize - q[1]}; }
inline double Distance(Point a, double x, double y) { return std::hypot(a.x - x, a.y - y); }

// A GL test on that context with the library set up on it, which ends with no item and no
// controller.
template <class Base>
class ControllerFrames : public Base, public ControllerBundles {
 protected:
  void SetUp() override {
    Base::SetUp();
    SetUpLibraryOnThisContext();
  }
  void TearDown() override {
    ReleaseLibraryGL();
    g_context.DestroyAllItems();
    Manager().Destroy();
    Base::TearDown();
  }
};

}  // namespace kelo::test::turn

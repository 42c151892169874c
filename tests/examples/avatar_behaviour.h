// The avatar behaviour example as a host runs it: its controller and bundles packed at test time,
// bound to the controller's scene, its stand-in face loaded as a sealed model, and frames through
// vkRender on test clocks (the frame, scene and transition clocks step 100 ms a frame, so the
// flip-book's cell k shows in frame k). Frame k's input carries k in its first pixel, the tag by
// which the stand-in picks the scenario's frame k; the rest of the input is a plain grey, which
// the camera image shows behind the avatar.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/api/frame_formats.h"
#include "core/api/kelo_render_api.h"
#include "modules/avt_components/behaviour/transition_system.h"
#include "modules/avt_components/scene/scene_clock.h"
#include "support/example_package.h"
#include "support/gl_test.h"
#include "support/item_frame_harness.h"
#include "tests/modules/avt_components/controller/controller_fixture.h"
#include "tests/support/promised_bounds.h"
#include "tools/kelo_render/scenario.h"

namespace kelo::test {

inline constexpr int kBehaviourW = 160, kBehaviourH = 90;
inline constexpr uint64_t kBehaviourStep = 100000, kBehaviourNudge = 5000;  // microseconds
inline constexpr Rgba kBehaviourGrey{90, 90, 90, 255};

inline uint64_t g_behaviour_now = 0;
inline uint64_t BehaviourNow() { return g_behaviour_now; }

// Where the default camera shows the plane z = 0: world x in [-40.1, 40.1] and y in
// [117.4, 162.6], in pixels of the frame read back (row 0 at the top).
struct BehaviourView {
  static constexpr float kHalfHeight = 22.5556f;  // 300 tan(4.3 degrees)
  static int X(float x) {
    return int(std::lround((x / (kHalfHeight * kBehaviourW / kBehaviourH) * 0.5f + 0.5f) * kBehaviourW - 0.5f));
  }
  static int Y(float y) { return int(std::lround((0.5f - (y - 140.0f) / kHalfHeight * 0.5f) * kBehaviourH - 0.5f)); }
};

// Where the example's draw calls are (centres in world units; see its make_files.py) and what
// they show.
struct WorldPoint {
  float x, y;
};
inline constexpr WorldPoint kShoulder{-30, 140}, kUpperArm{-25, 140}, kForearm{-15, 140}, kHand{-8, 140};
inline constexpr WorldPoint kHalfRaisedForearm{-16.5f, 143.5f};  // 45 degrees up about the elbow
inline constexpr WorldPoint kRaisedForearm{-20, 145}, kRaisedHand{-20, 152};
inline constexpr WorldPoint kScreen{18, 151}, kTicker{32, 151}, kBadge{14, 128}, kFlag{26, 128};
inline constexpr WorldPoint kB12{-25, 154}, kHat{0, 154};
inline constexpr float kFaceY = 123.0f, kFaceHalfWidth = 4.0f;
inline constexpr Rgba kRed{220, 40, 40, 255}, kGreen{40, 200, 60, 255}, kBlue{40, 60, 220, 255},
    kYellow{240, 220, 30, 255}, kMagenta{230, 40, 200, 255}, kSkin{240, 190, 150, 255};
inline constexpr Rgba kDefaultHairColour{31, 31, 31, 255}, kHatColour{157, 92, 30, 255}, kTriggerRed{230, 30, 30, 255};
inline Rgba SheetCell(int k) {
  static constexpr std::array<Rgba, 8> kSheet = {Rgba{255, 0, 0, 255},   {255, 128, 0, 255}, {255, 255, 0, 255},
                                                 {0, 255, 0, 255},       {0, 255, 255, 255}, {0, 0, 255, 255},
                                                 {128, 0, 255, 255},     {255, 0, 255, 255}};
  return kSheet[size_t(k)];
}

class BehaviourFrames : public ControllerBundles {
 protected:
  // Not about time: a first frame on a slow or busy machine fits this budget.
  const ScopedScriptBudget untimed_{kRoomyBudget};
 public:
  static std::vector<unsigned char> Bundle(const std::string& name) {
    return MadeExamplePackage("avatar_behaviour", name);
  }
  static int Create(const std::string& name) {
    const std::vector<unsigned char> package = Bundle(name);
    return vkCreateItemFromPackage(package.data(), int(package.size()));
  }
  static void UseTestClocks() {
    vkSetFrameClock(BehaviourNow);
    Controller::SceneClock().SetSource(BehaviourNow);
    Controller::TransitionClock().SetSource(BehaviourNow);
  }
  static void UseSteadyClocks() {
    vkSetFrameClock(nullptr);
    Controller::SceneClock().SetSource(nullptr);
    Controller::TransitionClock().SetSource(nullptr);
  }
  static nlohmann::json Scenario() {
    std::ifstream in(std::string(KELO_EXAMPLES_SOURCE) + "/scenarios/avatar_behaviour.json");
    return nlohmann::json::parse(in);
  }
  static void LoadFaces(const nlohmann::json& scenario) {
    std::string error;
    ASSERT_TRUE(LoadScenarioAsHost(scenario.dump(), error)) << error;
  }

  // The controller and every bundle, those with meshes and the data bundle bound to the scene.
  void MakeExample() {
    g_behaviour_now = 0;
    UseTestClocks();
    LoadFaces(Scenario());
    controller = Create("controller");
    ASSERT_GT(controller, 0);
    ASSERT_TRUE(Scene());
    for (auto [name, handle] : {std::pair{"body", &body}, {"hat", &hat}, {"b12", &b12}, {"wave", &wave},
                                {"camera", &camera}, {"data", &data}, {"face_map", &face_map}}) {
      *handle = Create(name);
      ASSERT_GT(*handle, 0) << name;
    }
    for (int item : {data, face_map, body, b12, hat, wave, camera}) ASSERT_EQ(Bind(Scene()->handle, item), 1) << item;
  }
  void DropExample() {
    UseSteadyClocks();
    g_context.DestroyAllItems();
    Manager().Destroy();
  }

  // Frame k at k x 100 ms (5 ms more after frame 0, so no count of cells or clip frames lands on
  // a boundary), read back (RGBA, row 0 at the top).
  std::vector<uint8_t> RenderFrame(int k) {
    std::vector<uint8_t> in(size_t(kBehaviourW) * kBehaviourH * 4), out(in.size());
    RenderFrameInto(k, in, out);
    return out;
  }
  // The same with the caller's buffers of the frame's size, so a frame makes no storage of its own.
  void RenderFrameInto(int k, std::vector<uint8_t>& in, std::vector<uint8_t>& out) {
    g_behaviour_now = uint64_t(k) * kBehaviourStep + (k > 0 ? kBehaviourNudge : 0);
    for (size_t i = 0; i < in.size(); i += 4) std::copy(kBehaviourGrey.begin(), kBehaviourGrey.end(), &in[i]);
    in[0] = uint8_t(k), in[1] = in[2] = in[3] = 0;
    int items[] = {controller};
    last_result = vkRender(FRAME_FORMAT_RGBA_BUFFER, out.data(), FRAME_FORMAT_RGBA_BUFFER, in.data(), kBehaviourW,
                           kBehaviourH, k + 1, items, 1, 0x1F0, nullptr);
  }
  static Rgba At(const std::vector<uint8_t>& frame, int x, int y) {
    const uint8_t* p = &frame[(size_t(y) * kBehaviourW + size_t(x)) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
  // The pixel over a world point of the plane z = 0.
  static Rgba AtWorld(const std::vector<uint8_t>& frame, float x, float y) {
    return At(frame, BehaviourView::X(x), BehaviourView::Y(y));
  }

  // Pixels of the face quad's middle row within 1 of its skin colour.
  static int FaceWidth(const std::vector<uint8_t>& frame) {
    int n = 0;
    const int y = BehaviourView::Y(kFaceY);
    for (int x = 0; x < kBehaviourW; ++x) n += ColorNear(At(frame, x, y), kSkin, 1) ? 1 : 0;
    return n;
  }
  static int FaceWidthAtRest() {
    return int(std::lround(kFaceHalfWidth / (BehaviourView::kHalfHeight * kBehaviourW / kBehaviourH) * kBehaviourW));
  }

  int controller = 0, body = 0, hat = 0, b12 = 0, wave = 0, camera = 0, data = 0, face_map = 0;
  int last_result = 0;
};

}  // namespace kelo::test

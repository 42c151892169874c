// The beauty and makeup examples on the face photograph, through the public render call, as a
// host turns its camera: every input buffer transform on a landscape and a portrait frame, and
// faces the tracker got wrong. The photograph comes from scripts/photo.sh; without it the tests
// fail and say how to fetch it.
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/api/frame_formats.h"
#include "core/api/kelo_c_api.h"
#include "core/api/kelo_frame_api.h"
#include "core/api/kelo_render_api.h"
#include "core/gl/gl_api.h"
#include "support/gl_test.h"
#include "support/item_frame_harness.h"
#include "support/example_package.h"
#include "tests/core/log_capture.h"
#include "tests/examples/frame_turns.h"
#include "tests/support/promised_bounds.h"
#include "tools/kelo_render/scenario.h"

namespace kelo::test {
namespace {

using nlohmann::json;

constexpr int kTolerance = 2;  // of 255, per channel

// Largest colour difference of one pixel of a and b.
int Difference(const Image& a, const Image& b, int x, int y) {
  int worst = 0;
  for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int(a.At(x, y)[c]) - int(b.At(x, y)[c])));
  return worst;
}

// The photograph's band [x, y, w, h] scaled to a w x h frame, bilinear.
Image Band(const Image& src, const std::vector<float>& band, int w, int h) {
  Image out{w, h, std::vector<uint8_t>(size_t(w) * size_t(h) * 4)};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const float sx = band[0] + (float(x) + 0.5f) * band[2] / float(w) - 0.5f;
      const float sy = band[1] + (float(y) + 0.5f) * band[3] / float(h) - 0.5f;
      const int x0 = std::clamp(int(std::floor(sx)), 0, src.w - 1), y0 = std::clamp(int(std::floor(sy)), 0, src.h - 1);
      const int x1 = std::min(src.w - 1, x0 + 1), y1 = std::min(src.h - 1, y0 + 1);
      const float fx = std::clamp(sx - float(x0), 0.f, 1.f), fy = std::clamp(sy - float(y0), 0.f, 1.f);
      for (int c = 0; c < 4; ++c) {
        const float top = float(src.At(x0, y0)[c]) * (1 - fx) + float(src.At(x1, y0)[c]) * fx;
        const float bottom = float(src.At(x0, y1)[c]) * (1 - fx) + float(src.At(x1, y1)[c]) * fx;
        out.px[(size_t(y) * size_t(w) + size_t(x)) * 4 + size_t(c)] = uint8_t(std::lround(top * (1 - fy) + bottom * fy));
      }
    }
  return out;
}

// A landscape and a portrait framing of the photograph's face.
struct Framing {
  const char* name;
  int w, h;
  std::vector<float> band;
};
const Framing kFramings[] = {{"1280x720", 1280, 720, {0, 0, 512, 288}}, {"720x1280", 720, 1280, {83, 0, 288, 512}}};

class ExampleFaces : public GLTest {
 protected:
  // Not about time: a first frame on a slow or busy machine fits this budget.
  const ScopedScriptBudget untimed_{kRoomyBudget};
 protected:
  static void SetUpTestSuite() {
    int channels = 0;
    unsigned char* decoded = stbi_load(KELO_PHOTO_PATH, &photo_.w, &photo_.h, &channels, 4);
    if (!decoded) return;
    photo_.px.assign(decoded, decoded + size_t(photo_.w) * size_t(photo_.h) * 4);
    stbi_image_free(decoded);
  }
  void SetUp() override {
    GLTest::SetUp();
    ASSERT_FALSE(photo_.px.empty()) << "the face photograph is missing: run 'bash scripts/photo.sh fetch'";
    SetUpLibraryOnThisContext();
  }
  void TearDown() override {
    Untransformed();
    ReleaseLibraryGL();
    GLTest::TearDown();
  }

  static void Untransformed() {
    vkSetInputCameraBufferMatrixState(false);
    vkSetInputCameraTextureMatrixState(false);
  }
  // The buffer transform t as a host sets it; the texture matrix follows it on buffer input.
  static void Transformed(int t) {
    vkSetInputCameraTextureMatrixState(false);
    vkSetInputCameraBufferMatrix(TRANSFORM_MATRIX(t));
    vkSetInputCameraBufferMatrixState(true);
  }

  // The photograph's stand-in face mapped into a framing, and the same scenario without a face.
  static json Scenario(const Framing& f) {
    std::string mapped, error;
    ScenarioPoints points;
    EXPECT_TRUE(MapScenario(std::string(KELO_EXAMPLES_SOURCE) + "/scenarios/astronaut_face.json", f.w, f.h, mapped,
                            points, error, f.band))
        << error;
    return json::parse(mapped);
  }
  static json WithoutFaces(json scenario) {
    for (json& frame : scenario["frames"]) frame["faces"] = json::array();
    return scenario;
  }
  static void Load(const json& scenario) {
    std::string error;
    ASSERT_TRUE(LoadScenarioAsHost(scenario.dump(), error)) << error;
  }
  // The face's box grown by 20% about its middle.
  static Box FaceBox(const json& scenario) {
    const json& r = scenario["frames"][0]["faces"][0]["rect"];
    const float x0 = r[0], y0 = r[1], x1 = r[2], y1 = r[3];
    const float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, hw = 0.6f * (x1 - x0), hh = 0.6f * (y1 - y0);
    return {cx - hw, cy - hh, cx + hw, cy + hh};
  }

  static Image Render(const Image& in, int item, bool quarter_turned, int* result = nullptr) {
    return RenderedFrame(in, item, quarter_turned, ++frame_id_, result);
  }

  struct Change {
    long inside = 0, outside = 0;
  };
  // Pixels where with and without differ by more than the tolerance, inside and outside box.
  static Change ChangeOf(const Image& with, const Image& without, const Box& box) {
    Change c;
    for (int y = 0; y < with.h; ++y)
      for (int x = 0; x < with.w; ++x)
        if (Difference(with, without, x, y) > kTolerance) ++(box.Holds(x, y) ? c.inside : c.outside);
    return c;
  }
  // The share of the pixels inside box where a and b agree within the tolerance.
  static double AgreeingShare(const Image& a, const Image& b, const Box& box) {
    long in = 0, agree = 0;
    for (int y = 0; y < a.h; ++y)
      for (int x = 0; x < a.w; ++x) {
        if (!box.Holds(x, y)) continue;
        ++in;
        if (Difference(a, b, x, y) <= kTolerance) ++agree;
      }
    return in ? double(agree) / double(in) : 0.0;
  }

  static Image photo_;
  static int frame_id_;
};
Image ExampleFaces::photo_;
int ExampleFaces::frame_id_ = 0;

// Under each of the eight buffer transforms the item's output is the untransformed output
// turned the same way, its face-dependent change stays on the face, and the frame without a
// face is the untransformed one turned exactly.
TEST_F(ExampleFaces, EffectsFollowTheFaceUnderEveryBufferTransform) {
  for (const char* name : {"beauty", "makeup"}) {
    const std::vector<unsigned char> package = ExamplePackage(name);
    const int item = vkCreateItemFromPackage(package.data(), int(package.size()));
    ASSERT_GT(item, 0) << name;
    for (const Framing& framing : kFramings) {
      const Image input = Band(photo_, framing.band, framing.w, framing.h);
      const json face = Scenario(framing), none = WithoutFaces(face);
      const Box box = FaceBox(face);
      Untransformed();
      Load(face);
      const Image reference = Render(input, item, false);
      Load(none);
      const Image bare = Render(input, item, false);
      const Change own = ChangeOf(reference, bare, box);
      EXPECT_GT(own.inside, long(0.005 * double(framing.w * framing.h))) << name << " " << framing.name << " does nothing";
      EXPECT_EQ(own.outside, 0) << name << " " << framing.name;
      for (int t = 0; t < 8; ++t) {
        SCOPED_TRACE(std::string(name) + " " + framing.name + " transform " + std::to_string(t));
        const Turn turn = kFrameTurns[t];
        const Box turnedBox = Turned(box, framing.w, framing.h, turn);
        Transformed(t);
        Load(face);
        const Image with = Render(input, item, turn.swap);
        Load(none);
        const Image without = Render(input, item, turn.swap);
        EXPECT_LE(MaxDifference(without.px, Turned(bare, turn).px), kTolerance);
        const Change change = ChangeOf(with, without, turnedBox);
        EXPECT_EQ(change.outside, 0);
        EXPECT_GE(AgreeingShare(with, Turned(reference, turn), turnedBox), 0.99);
      }
    }
    vkDestroyItem(item);
  }
}

// How a detector numbers the points of a mirrored face, in the scenario's layout: point i of the
// mirrored picture is the mirror image of point map[i] of the face. A run maps first..last onto
// other, other + step, ... and back (step -1 with other = last reverses a run).
struct Run {
  int first, last, other, step;
};
// The 75 points every layout starts with: the jaw, the brows, the eyes, the nose, the mouth and
// the pupils.
constexpr Run kRenumber75[] = {{0, 14, 14, -1},  {15, 20, 21, 1},  {27, 30, 31, 1},  {35, 43, 43, -1},
                               {44, 45, 45, -1}, {46, 52, 52, -1}, {53, 57, 57, -1}, {58, 60, 60, -1},
                               {61, 63, 63, -1}, {65, 72, 72, -1}, {73, 74, 74, -1}};
// The dense set's brows and eyes swap; each lip loop runs from the other corner: its upper edge
// corner to corner, its lower edge between them.
constexpr Run kRenumberDense[] = {{75, 87, 88, 1},     {101, 116, 117, 1},  {133, 149, 149, -1},
                                  {150, 160, 160, -1}, {161, 177, 177, -1}, {178, 188, 188, -1}};
// The irises swap, each contour again from the right turning downwards ...
constexpr Run kRenumberIrises[] = {{189, 189, 214, 1}, {190, 202, 227, -1}, {203, 213, 238, -1}};
// ... or each contour as the mirror shows it, turning the other way (a tracker whose iris
// contours keep no fixed direction).
constexpr Run kSwapIrises[] = {{189, 213, 214, 1}};
// Ten points over the forehead and five under each eye, all from the picture's left.
constexpr Run kRenumberExtra[] = {{0, 9, 9, -1}, {10, 19, 19, -1}};

std::vector<size_t> Renumbered(size_t points, std::initializer_list<std::span<const Run>> lists = {}) {
  std::vector<size_t> map(points);
  for (size_t i = 0; i < points; ++i) map[i] = i;
  for (std::span<const Run> list : lists)
    for (const Run& r : list)
      for (int k = 0; k <= r.last - r.first; ++k) {
        const size_t a = size_t(r.first + k), b = size_t(r.other + r.step * k);
        map[a] = b, map[b] = a;
      }
  return map;
}

// How far a host's picture with the face strays from the one wanted, over box, as a share of the
// wanted change from the picture without the face (whose summed size goes to wanted_size). The
// makeup draws nothing without a face, so that picture is the bare one turned.
double ChangeStray(const Image& with, const Image& wanted, const Image& bare, const Box& box, double& wanted_size) {
  double stray = 0, size = 0;
  for (int y = 0; y < with.h; ++y)
    for (int x = 0; x < with.w; ++x) {
      if (!box.Holds(x, y)) continue;
      for (int c = 0; c < 3; ++c) {
        stray += std::abs(int(with.At(x, y)[c]) - int(wanted.At(x, y)[c]));
        size += std::abs(int(wanted.At(x, y)[c]) - int(bare.At(x, y)[c]));
      }
    }
  wanted_size = size;
  return size > 0 ? stray / size : 1.0;
}

// A host that turns its picture itself hands over the points of the turned picture: each keeping
// its name (so a mirror turns the face's handedness), or numbered as a detector numbers the face
// it sees, the mirror image of the face. Each makeup layer's change, drawn alone, is the
// untransformed one turned the same way. The eye, brow and pupil layers place one template per
// side, each side's the other's mirror image, so a renumbered face gets them exactly mirrored,
// whichever way its iris contours run. The lips and the face template (foundation, highlight,
// contour, blush) are one piece over the face: on a renumbered face they are placed as on an
// unmirrored one, and match the mirrored result as far as the turned face and its lip loops are
// symmetric. (The beauty example's skin mask follows the scenario's own matrix, which is not
// turned here.)
TEST_F(ExampleFaces, MakeupFollowsAFaceTheHostTurnedWithItsPicture) {
  const Framing framing{"300x336", 300, 336, {150, 40, 150, 168}};
  const Image input = Band(photo_, framing.band, framing.w, framing.h);
  const json face = Scenario(framing), none = WithoutFaces(face);
  const Box box = FaceBox(face);
  const float w = float(framing.w), h = float(framing.h);
  enum Numbering { kNames, kDetector, kIrisesAsSeen };
  const struct {
    const char* key;
    std::vector<size_t> map[3];  // by Numbering
  } sets[] = {
      {"landmarks", {Renumbered(75), Renumbered(75, {kRenumber75}), Renumbered(75, {kRenumber75})}},
      {"dense_landmarks",
       {Renumbered(239), Renumbered(239, {kRenumber75, kRenumberDense, kRenumberIrises}),
        Renumbered(239, {kRenumber75, kRenumberDense, kSwapIrises})}},
      {"landmarks_extra", {Renumbered(20), Renumbered(20, {kRenumberExtra}), Renumbered(20, {kRenumberExtra})}}};
  const auto load_turned = [&](Turn t, Numbering numbering) {
    json turned = face;
    for (json& f : turned["frames"][0]["faces"]) {
      for (const auto& set : sets) {
        const json given = f[set.key];
        const std::vector<size_t>& map = set.map[numbering];
        ASSERT_EQ(given.size(), 2 * map.size()) << set.key;
        for (size_t i = 0; i < map.size(); ++i) {
          float x = given[2 * map[i]], y = given[2 * map[i] + 1];
          if (t.mirror_x) x = w - x;
          if (t.mirror_y) y = h - y;
          if (t.swap) std::swap(x, y);
          f[set.key][2 * i] = x, f[set.key][2 * i + 1] = y;
        }
      }
      const Box r = Turned(Box{f["rect"][0], f["rect"][1], f["rect"][2], f["rect"][3]}, framing.w, framing.h, t);
      f["rect"] = {r.x0, r.y0, r.x1, r.y1};
    }
    Load(turned);
  };
  const struct Row {
    const char* name;
    Turn turn;
    Numbering numbering;
  } rows[] = {{"mirrored", {true, false, false}, kNames},
              {"upside down", {false, true, false}, kNames},
              {"transposed", {false, false, true}, kNames},
              {"mirrored, renumbered", {true, false, false}, kDetector},
              {"transposed, renumbered", {false, false, true}, kDetector},
              {"mirrored, renumbered, irises as seen", {true, false, false}, kIrisesAsSeen},
              {"transposed, renumbered, irises as seen", {false, false, true}, kIrisesAsSeen}};
  // Each layer by its strength key, with the stray allowed on a renumbered face; a face that keeps
  // its names gets every layer mirrored exactly. The one-piece layers' bounds are what the face's
  // own asymmetry (it is turned 14 degrees) gives them, with 0.01 to 0.02 to spare: lipstick 0.187,
  // foundation 0.057, highlight 0.447, contour 0.197, blush 0.203, the same for every row.
  constexpr double kExact = 0.01;
  const struct {
    const char* name;
    const char* key;
    double renumbered;
  } layers[] = {{"lipstick", "makeup_intensity_lip", 0.2},           {"pupils", "makeup_intensity_pupil", kExact},
                {"foundation", "makeup_intensity_foundation", 0.07}, {"highlight", "makeup_intensity_highlight", 0.46},
                {"contour", "makeup_intensity_shadow", 0.21},        {"blush", "makeup_intensity_blusher", 0.22},
                {"eye shadow", "makeup_intensity_eye", kExact},      {"liner", "makeup_intensity_eyeLiner", kExact},
                {"lashes", "makeup_intensity_eyelash", kExact},      {"brows", "makeup_intensity_eyeBrow", kExact}};

  Untransformed();
  const std::vector<unsigned char> package = ExamplePackage("makeup");
  const int item = vkCreateItemFromPackage(package.data(), int(package.size()));
  ASSERT_GT(item, 0);
  std::vector<double> look;
  for (const auto& layer : layers) look.push_back(vkItemGetParamd(item, layer.key));
  Load(none);
  const Image bare = Render(input, item, false);
  for (size_t l = 0; l < std::size(layers); ++l) {
    SCOPED_TRACE(layers[l].name);
    ASSERT_GT(look[l], 0.0);
    for (size_t k = 0; k < std::size(layers); ++k) vkItemSetParamd(item, layers[k].key, k == l ? look[l] : 0.0);
    Load(face);
    const Image reference = Render(input, item, false);
    for (const Row& row : rows) {
      SCOPED_TRACE(row.name);
      load_turned(row.turn, row.numbering);
      const Image with = Render(Turned(input, row.turn), item, false);
      double wanted = 0;
      const double stray = ChangeStray(with, Turned(reference, row.turn), Turned(bare, row.turn),
                                       Turned(box, framing.w, framing.h, row.turn), wanted);
      EXPECT_GT(wanted, 0.0);
      EXPECT_LE(stray, row.numbering == kNames ? kExact : layers[l].renumbered);
    }
  }
  vkDestroyItem(item);
}

// Faces the tracker got wrong: each frame renders, nothing is drawn off the face, a stage that
// cannot use the points says so and gives the frame without the face (never a mix of the two,
// unless only a layer is refused), and the next good face is drawn as if none had come before.
TEST_F(ExampleFaces, BadFacesAreSkippedAndTheNextGoodFaceIsDrawnRight) {
  const Framing& framing = kFramings[0];
  const Image input = Band(photo_, framing.band, framing.w, framing.h);
  const json good = Scenario(framing), none = WithoutFaces(good);
  const Box box = FaceBox(good);
  auto changed = [&good](auto edit) {
    json s = good;
    edit(s["frames"][0]["faces"][0]);
    return s;
  };
  auto everySeventh = [](json& f) {
    for (const char* key : {"landmarks", "dense_landmarks", "landmarks_extra"})
      for (size_t i = 0; i < f[key].size(); i += 7) f[key][i] = "inf";
  };
  constexpr size_t kLipPoint = 2 * 140;  // on the upper lip's outer edge
  constexpr size_t kNosePoint = 2 * 30;  // of the 75 landmarks
  auto oneSpot = [](json& f) {
    const float x = f["landmarks"][2 * 64], y = f["landmarks"][2 * 64 + 1];
    for (const char* key : {"landmarks", "dense_landmarks", "landmarks_extra"})
      for (size_t i = 0; i + 1 < f[key].size(); i += 2) f[key][i] = x, f[key][i + 1] = y;
  };
  // The frame a row gives for each example: with the face, without it, or neither (a layer skipped).
  enum Whole { kFace, kNoFace, kNeither };
  struct Row {
    const char* name;
    json scenario;
    const char* beauty_log;  // what the beauty and makeup stages say, when they say something
    const char* makeup_log;
    Whole beauty, makeup;
  } rows[] = {
      {"every 7th coordinate infinite", changed(everySeventh), "FilterImage: landmark value 0 is not finite",
       "landmark value 0 of face 0 is not finite", kNoFace, kNoFace},
      {"one dense lip point infinite", changed([](json& f) { f["dense_landmarks"][kLipPoint] = "inf"; }), nullptr,
       "landmark value 280 of face 0 is not finite", kFace, kNoFace},
      {"one dense lip point NaN", changed([](json& f) { f["dense_landmarks"][kLipPoint + 1] = "nan"; }), nullptr,
       "landmark value 281 of face 0 is not finite", kFace, kNoFace},
      // Finite as a double, not as a float.
      {"one landmark coordinate 1e39", changed([](json& f) { f["landmarks"][kNosePoint] = 1e39; }),
       "FilterImage: landmark value 60 is not finite", nullptr, kNoFace, kFace},
      {"one dense coordinate -1e39", changed([](json& f) { f["dense_landmarks"][kLipPoint] = -1e39; }), nullptr,
       "landmark value 280 of face 0 is not finite", kFace, kNoFace},
      {"a dense list of 477 numbers", changed([](json& f) { f["dense_landmarks"].erase(476); }), nullptr,
       "holds 477 values, not whole points", kFace, kNoFace},
      {"149 landmark numbers", changed([](json& f) { f["landmarks"].erase(148); }),
       "holds 149 values, not whole points", nullptr, kNoFace, kFace},
      {"all points on one spot", changed(oneSpot), nullptr, nullptr, kNoFace, kNoFace},
      {"a zero-size box", changed([](json& f) { f["rect"] = {f["rect"][0], f["rect"][1], f["rect"][0], f["rect"][1]}; }),
       nullptr, nullptr, kFace, kFace},
      {"75 landmarks, no dense set", changed([](json& f) { f.erase("dense_landmarks"); }), nullptr,
       "landmark 75 of face 0 is missing", kFace, kNoFace},
      {"no extra points", changed([](json& f) { f.erase("landmarks_extra"); }), nullptr,
       "has no usable extra points; face layer skipped", kFace, kNeither},
  };
  Untransformed();
  for (const char* name : {"beauty", "makeup"}) {
    const std::vector<unsigned char> package = ExamplePackage(name);
    const int item = vkCreateItemFromPackage(package.data(), int(package.size()));
    ASSERT_GT(item, 0) << name;
    Load(good);
    const Image drawn = Render(input, item, false);
    Load(none);
    const Image bare = Render(input, item, false);
    const bool beauty = std::string(name) == "beauty";
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(name) + ": " + row.name);
      Load(row.scenario);
      int result = 0;
      Image out;
      {
        LogCapture log;
        out = Render(input, item, false, &result);
        const char* said = beauty ? row.beauty_log : row.makeup_log;
        if (said) {
          EXPECT_TRUE(log.Has(said)) << said;
        }
      }
      EXPECT_GT(result, 0);
      EXPECT_EQ(ChangeOf(out, bare, box).outside, 0);
      const Whole whole = beauty ? row.beauty : row.makeup;
      if (whole != kNeither) {
        EXPECT_LE(MaxDifference(out.px, (whole == kFace ? drawn : bare).px), kTolerance);
      }
      Load(good);
      EXPECT_LE(MaxDifference(Render(input, item, false).px, drawn.px), kTolerance);
    }
    vkDestroyItem(item);
  }
}

}  // namespace
}  // namespace kelo::test

// What the README tells a host about frames, done as it says: the record each RenderNonFace pass
// receives and the face record of a face pass, the library's own texture that a frame call returns
// and writes and when it is made anew, the colours of the 4:2:0 formats, each row of the
// orientation tables, and where a log line's text begins.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/api/frame_formats.h"
#include "core/api/kelo_c_api.h"
#include "core/api/kelo_frame_api.h"
#include "core/api/kelo_query_api.h"
#include "core/api/kelo_render_api.h"
#include "modules/vkai_wrapper/vkai_types.h"
#include "modules/vkai_wrapper/vkai_wrapper.h"
#include "tests/core/frame/frame_io_support.h"
#include "tests/core/frame/render_frame.h"
#include "tests/core/log_capture.h"
#include "utils/log.h"

namespace kelo::test {
namespace {

constexpr int kW = 8, kH = 6;
constexpr int kFrameId = 41;

// Each RenderNonFace record the item receives, its members in name order and the focal length to
// a thousandth; GetParam reads them.
std::string RecordsScript(const std::string& own_properties) {
  return "({ aitype: 256, seen: [], " + own_properties +
         "  RenderNonFace: function (frame) {\n"
         "    var copy = {};\n"
         "    Object.keys(frame).sort().forEach(function (k) {\n"
         "      copy[k] = k === 'focal_length' ? Math.round(frame[k] * 1000) / 1000 : frame[k];\n"
         "    });\n"
         "    this.seen.push(JSON.stringify(copy));\n"
         "  },\n"
         "  GetParam: function (n) { var s = this.seen.join(' '); this.seen = []; return s; }\n"
         "})";
}

// Two faces, with a field of view of 90 degrees: a focal length of min(w, h) / 2.
void UseFacesWithAQuarterTurnOfView() {
  nlohmann::json faces = nlohmann::json::array();
  for (int k = 0; k < 2; ++k) {
    std::vector<float> landmarks;
    for (int i = 0; i < 75; ++i) landmarks.insert(landmarks.end(), {1.f + float(i % 6), 1.f + float(i % 4)});
    faces.push_back({{"rect", {1, 1, 6, 4}}, {"score", 0.9}, {"track_id", k}, {"landmarks", landmarks}});
  }
  const nlohmann::json bundle = {{"kind", "face"}, {"fov", 90}, {"frames", {{{"faces", faces}}}}};
  std::vector<uint8_t> bytes = Bytes(bundle);
  ASSERT_TRUE(VkAIWrapper::Instance().AIOnDemandCreateModel(int(VKAITYPE_FACEPROCESSOR), bytes));
}

std::vector<uint8_t> Uniform(int w, int h, std::array<uint8_t, 4> rgba) {
  std::vector<uint8_t> px(size_t(w) * h * 4);
  for (size_t i = 0; i < px.size(); ++i) px[i] = rgba[i % 4];
  return px;
}

struct RecordCase {
  const char* name;
  const char* own;  // the item's own properties
  bool bundle_path;
  const char* records;
};

const RecordCase kRecordCases[] = {
    {"a plain item on the item path", "", false,
     R"({"face_count":2,"focal_length":3,"frame_id":41,"h":6,"hack_type":0,"pass":"500_33","w":8})"},
    {"its own hack_type", "hack_type: 5, ", false,
     R"({"face_count":2,"focal_length":3,"frame_id":41,"h":6,"hack_type":5,"pass":"500_33","w":8})"},
    {"passes of its own, each its own record", "Preprocess: function () { return ['b_pass', 'a_pass']; }, ", false,
     R"({"face_count":2,"focal_length":3,"frame_id":41,"h":6,"hack_type":0,"pass":"a_pass","w":8})"
     " "
     R"({"face_count":2,"focal_length":3,"frame_id":41,"h":6,"hack_type":0,"pass":"b_pass","w":8})"},
    // The shadow sweep runs first, before the item's own members are copied in.
    {"a shadow, a tracked flag and boards", "Shadow: 1, isTracked: 1, boards_bk: 'kept', ", false,
     R"({"ShadowPass":1,"face_count":2,"focal_length":3,"frame_id":41,"h":6,"pass":"500_33","w":8})"
     " "
     R"({"ShadowPass":0,"boards_bk":"kept","face_count":2,"focal_length":3,"frame_id":41,"h":6,"hack_type":0,)"
     R"("isTracked":1,"pass":"500_33","w":8})"},
    {"the bundle path, no faces", "", true,
     R"({"face_count":0,"focal_length":3,"frame_id":41,"h":6,"hack_type":0,"pass":"500_33","w":8})"},
};

class HostFrameFacts : public LibraryGLTest {};

TEST_F(HostFrameFacts, RenderNonFaceGetsARecordOfTheFrameForEachPass) {
  UseFacesWithAQuarterTurnOfView();
  for (const RecordCase& c : kRecordCases) {
    SCOPED_TRACE(c.name);
    const int item = CreateItem({{"script.js", RecordsScript(c.own)}});
    ASSERT_GT(item, 0);
    std::vector<uint8_t> in = Gradient(kW, kH), out(in.size());
    int items[] = {item};
    // The first frame starts the tracking; the second is the one read.
    for (int frame : {kFrameId - 1, kFrameId}) {
      ItemLog(item);
      const int drawn = c.bundle_path ? vkRenderBundles(FRAME_FORMAT_RGBA_BUFFER, out.data(), FRAME_FORMAT_RGBA_BUFFER,
                                                        in.data(), kW, kH, frame, items, 1)
                                      : vkRenderItemsEx(FRAME_FORMAT_RGBA_BUFFER, out.data(), FRAME_FORMAT_RGBA_BUFFER,
                                                        in.data(), kW, kH, frame, items, 1);
      EXPECT_NE(drawn, 0);
    }
    EXPECT_EQ(ItemLog(item), c.records);
    vkDestroyItem(item);
  }
  DropStandInFaces();
}

// The texture is the library's: one name frame after frame, holding the latest frame only.
TEST_F(HostFrameFacts, TheFramesTextureKeepsItsNameAndTheNextCallDrawsOverIt) {
  const int item = CreateItem({{"script.js", InvertingScript()}});
  ASSERT_GT(item, 0);
  int items[] = {item};
  const std::array<uint8_t, 4> colours[] = {{200, 40, 40, 255}, {20, 120, 220, 255}, {90, 90, 10, 255}};
  uint32_t first = 0;
  for (const auto& colour : colours) {
    std::vector<uint8_t> in = Uniform(kW, kH, colour);
    uint32_t written = 0;
    const int returned = vkRenderItemsEx(FRAME_FORMAT_TEXTURE, &written, FRAME_FORMAT_RGBA_BUFFER, in.data(), kW, kH,
                                         kFrameId, items, 1);
    EXPECT_EQ(uint32_t(returned), written);
    if (!first) first = written;
    EXPECT_EQ(written, first);
    EXPECT_TRUE(BytesNear(
        ReadTexture(first, kW, kH),
        Uniform(kW, kH, {uint8_t(255 - colour[0]), uint8_t(255 - colour[1]), uint8_t(255 - colour[2]), 255}), 1));
    // An RGBA buffer output names the same texture.
    std::vector<uint8_t> out(in.size());
    EXPECT_EQ(uint32_t(vkRenderItemsEx(FRAME_FORMAT_RGBA_BUFFER, out.data(), FRAME_FORMAT_RGBA_BUFFER, in.data(), kW,
                                       kH, kFrameId, items, 1)),
              first);
  }
  EXPECT_NE(first, 0u);
}

// The README's full-range formulas with the weights the library uses, each channel rounded.
std::array<int, 3> ReadmeYuv(int r, int g, int b) {
  return {int(std::lround(0.299 * r + 0.587 * g + 0.114 * b)),
          int(std::lround(127.5 - 0.169 * r - 0.331 * g + 0.499 * b)),
          int(std::lround(127.5 + 0.499 * r - 0.418 * g - 0.0813 * b))};
}
int Clamped(double v) { return int(std::lround(std::clamp(v, 0.0, 255.0))); }
std::array<int, 3> ReadmeRgb(int y, int u, int v) {
  return {Clamped(y + 1.402 * (v - 127.5)), Clamped(y - 0.344 * (u - 127.5) - 0.714 * (v - 127.5)),
          Clamped(y + 1.772 * (u - 127.5))};
}

// Colours whose YUV stays within 0 to 255, black and white at the ends of the full range.
const std::array<uint8_t, 4> kColours[] = {
    {200, 100, 50, 255}, {30, 180, 220, 255}, {255, 255, 255, 255}, {0, 0, 0, 255}, {128, 128, 128, 255}};

struct YuvOutput {
  const char* name;
  int kind;  // Yuv's layout
  int format;
};
const YuvOutput kYuvOutputs[] = {{"nv21 buffer", 0, FRAME_FORMAT_NV21_BUFFER},
                                 {"nv12 planes", 1, FRAME_FORMAT_NV12_PLANES},
                                 {"i420 buffer", 2, FRAME_FORMAT_I420_BUFFER}};

// Y, U and V of the frame's middle pixel.
std::array<int, 3> Middle(Yuv& yuv) { return {yuv.Y(kW / 2, kH / 2), yuv.U(kW / 4, kH / 4), yuv.V(kW / 4, kH / 4)}; }

TEST_F(HostFrameFacts, FourTwoZeroFramesAreBt601AtFullRange) {
  for (const auto& c : kColours) {
    SCOPED_TRACE(std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]));
    const std::array<int, 3> yuv = ReadmeYuv(c[0], c[1], c[2]);
    for (const YuvOutput& o : kYuvOutputs) {
      SCOPED_TRACE(o.name);
      std::vector<uint8_t> in = Uniform(kW, kH, c);
      Yuv out = MakeYuv(kW, kH, o.kind);
      NV12PlanesFrame planes{out.bytes.data(), out.bytes.data() + out.luma(), kW, kW};
      void* ptr = o.format == FRAME_FORMAT_NV12_PLANES ? static_cast<void*>(&planes) : out.bytes.data();
      ASSERT_NE(vkRenderItemsEx(o.format, ptr, FRAME_FORMAT_RGBA_BUFFER, in.data(), kW, kH, kFrameId, nullptr, 0), 0);
      const std::array<int, 3> got = Middle(out);
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], yuv[k], 1) << "channel " << k;
    }
    // In: NV12 planes of that Y, U and V read back as RGBA by the README's inverse.
    Yuv in = MakeYuv(kW, kH, 1);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) in.Y(x, y) = uint8_t(yuv[0]);
    for (int y = 0; y < in.ch(); ++y)
      for (int x = 0; x < in.cw(); ++x) in.U(x, y) = uint8_t(yuv[1]), in.V(x, y) = uint8_t(yuv[2]);
    NV12PlanesFrame planes{in.bytes.data(), in.bytes.data() + in.luma(), kW, kW};
    std::vector<uint8_t> out(size_t(kW) * kH * 4);
    ASSERT_NE(vkRenderItemsEx(FRAME_FORMAT_RGBA_BUFFER, out.data(), FRAME_FORMAT_NV12_PLANES, &planes, kW, kH, kFrameId,
                              nullptr, 0),
              0);
    const std::array<int, 3> rgb = ReadmeRgb(yuv[0], yuv[1], yuv[2]);
    const uint8_t* middle = &out[(size_t(kH / 2) * kW + kW / 2) * 4];
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(middle[k], rgb[k], 1) << "channel " << k;
    // And within a rounding step of the colour it came from.
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(middle[k], c[k], 2) << "channel " << k;
  }
}

// Where the weights leave the middle of the chroma range: greys come out with U = V = 127, and a
// grey handed in with U = V = 128 comes in one level magenta.
TEST_F(HostFrameFacts, GreysSitBelowTheMiddleOfTheChromaRange) {
  for (uint8_t grey : {uint8_t(64), uint8_t(128), uint8_t(255)}) {
    SCOPED_TRACE(int(grey));
    std::vector<uint8_t> in = Uniform(kW, kH, {grey, grey, grey, 255});
    Yuv out = MakeYuv(kW, kH, 1);
    NV12PlanesFrame planes{out.bytes.data(), out.bytes.data() + out.luma(), kW, kW};
    ASSERT_NE(vkRenderItemsEx(FRAME_FORMAT_NV12_PLANES, &planes, FRAME_FORMAT_RGBA_BUFFER, in.data(), kW, kH,
                              kFrameId, nullptr, 0),
              0);
    EXPECT_EQ(Middle(out), (std::array<int, 3>{grey, 127, 127}));
  }
  Yuv in = MakeYuv(kW, kH, 1);
  std::fill(in.bytes.begin(), in.bytes.end(), uint8_t(128));
  NV12PlanesFrame planes{in.bytes.data(), in.bytes.data() + in.luma(), kW, kW};
  std::vector<uint8_t> out(size_t(kW) * kH * 4);
  ASSERT_NE(vkRenderItemsEx(FRAME_FORMAT_RGBA_BUFFER, out.data(), FRAME_FORMAT_NV12_PLANES, &planes, kW, kH, kFrameId,
                            nullptr, 0),
            0);
  EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 4), (std::vector<uint8_t>{129, 127, 129, 255}));
}

// ---- the face record, as the README's table lists it -------------------------------------

struct ReadmeMember {
  std::string name;
  int length;  // -1 where the table gives none
};

// The members of the README's face-record table, in its order, with the array lengths it gives.
std::vector<ReadmeMember> ReadmeFaceRecord() {
  std::ifstream readme(std::string(KELO_EXAMPLES_SOURCE) + "/../README.md");
  static const std::regex kMember(R"(`([a-z_0-9]+)`( \[([0-9]+)\])?)");
  std::vector<ReadmeMember> members;
  bool inside = false;
  for (std::string line; std::getline(readme, line);) {
    if (line == "### The face record") inside = true;
    else if (inside && line.rfind('#', 0) == 0) break;
    if (!inside || line.rfind("| `", 0) != 0) continue;
    const std::string cell = line.substr(2, line.find(" | ") - 2);
    for (std::sregex_iterator it(cell.begin(), cell.end(), kMember), end; it != end; ++it)
      members.push_back({(*it)[1], (*it)[3].matched ? std::stoi((*it)[3]) : -1});
  }
  return members;
}

// One face with all a tracker reports.
void UseOneWholeFace() {
  std::vector<float> landmarks, points;
  for (int i = 0; i < 75; ++i) {
    landmarks.insert(landmarks.end(), {1.f + float(i % 6), 1.f + float(i % 4)});
    points.insert(points.end(), {float(i % 6), float(i % 4), 10.f});
  }
  const nlohmann::json face = {{"rect", {1, 1, 6, 4}},       {"score", 0.9},
                               {"track_id", 0},              {"landmarks", landmarks},
                               {"landmarks_3d", points},     {"expression", std::vector<float>(46, 0.25f)},
                               {"rotation", {0, 0, 0, 1}},   {"translation", {1, 2, 30}},
                               {"pupil_pos", {1, 2, 3, 4}},  {"eye_rotation", {0, 0, 0, 1}}};
  const nlohmann::json bundle = {{"kind", "face"}, {"fov", 90}, {"frames", {{{"faces", {face}}}}}};
  std::vector<uint8_t> bytes = Bytes(bundle);
  ASSERT_TRUE(VkAIWrapper::Instance().AIOnDemandCreateModel(int(VKAITYPE_FACEPROCESSOR), bytes));
}

TEST_F(HostFrameFacts, TheFaceRecordHoldsTheReadmesMembersInItsOrder) {
  const std::vector<ReadmeMember> readme = ReadmeFaceRecord();
  ASSERT_GT(readme.size(), 20u) << "no face-record table in the README";
  UseOneWholeFace();
  const int item = CreateItem({{"script.js", R"JS(({ aitype: 256, seen: '',
    Render: function (face) {
      var lengths = {};
      Object.keys(face).forEach(function (k) { lengths[k] = Array.isArray(face[k]) ? face[k].length : -1; });
      this.seen = JSON.stringify({ names: Object.keys(face), lengths: lengths });
    },
    GetParam: function (n) { return this.seen; } }))JS"}});
  ASSERT_GT(item, 0);
  std::vector<uint8_t> in = Gradient(kW, kH), out(in.size());
  int items[] = {item};
  // The first frame starts the tracking and its record has every member the second one has.
  std::vector<nlohmann::json> records;
  for (int frame : {kFrameId - 1, kFrameId}) {
    ASSERT_NE(vkRenderItemsEx(FRAME_FORMAT_RGBA_BUFFER, out.data(), FRAME_FORMAT_RGBA_BUFFER, in.data(), kW, kH, frame,
                              items, 1),
              0);
    std::string seen(8192, '\0');
    const int n = vkItemGetParams(item, "seen", seen.data(), int(seen.size()));
    ASSERT_GT(n, 0) << "Render saw no face";
    seen.resize(size_t(n));
    records.push_back(nlohmann::json::parse(seen));
  }
  EXPECT_EQ(records[0]["names"], records[1]["names"]);
  const nlohmann::json& record = records[1];
  // The pass members the frame's record has too come after the face's own.
  static const std::set<std::string> kPassMembers = {"pass", "hack_type", "ShadowPass", "isTracked", "boards_bk"};
  std::vector<std::string> names, listed;
  for (const nlohmann::json& name : record["names"])
    if (!kPassMembers.count(name.get<std::string>())) names.push_back(name.get<std::string>());
  for (const ReadmeMember& m : readme) listed.push_back(m.name);
  EXPECT_EQ(names, listed);
  for (const ReadmeMember& m : readme) {
    if (m.length < 0 || !record["lengths"].contains(m.name)) continue;
    EXPECT_EQ(record["lengths"][m.name].get<int>(), m.length) << m.name;
  }
  EXPECT_EQ(record["lengths"]["landmarks"].get<int>(), 150);
  vkDestroyItem(item);
  DropStandInFaces();
}

// While an input matrix is on the frame holds the picture bottom row first, and the face record's
// landmarks count y from the picture's bottom; the queries give the AI library's points as it
// found them ("landmarks") and the record's ("landmarks_flipy"), the rotated twin the same.
TEST_F(HostFrameFacts, TheFaceRecordsLandmarksAndTheQueriesUnderAnInputMatrix) {
  UseOneWholeFace();  // its first points (1, 1), (2, 2) in an 8 x 6 buffer
  const int item = CreateItem({{"script.js", R"JS(({ aitype: 256, seen: '',
    Render: function (face) { this.seen = face.landmarks.slice(0, 4).join(','); },
    GetParam: function (n) { return this.seen; } }))JS"}});
  ASSERT_GT(item, 0);
  const struct {
    const char* name;
    int transform;  // of the buffer matrix, -1 for none
    const char* landmarks;
  } rows[] = {
      {"no matrix", -1, "1,1,2,2"},
      {"TURN_0: y from the bottom", TRANSFORM_TURN_0, "1,5,2,4"},
      {"FLIP_X: mirrored, y from the bottom", TRANSFORM_FLIP_X, "7,5,6,4"},
  };
  auto first4 = [](const char* key, bool rotated) {
    float p[150] = {};
    EXPECT_EQ((rotated ? vkGetFaceInfoRotated : vkGetFaceInfo)(0, key, p, 150), 1) << key;
    char text[64];
    std::snprintf(text, sizeof text, "%g,%g,%g,%g", p[0], p[1], p[2], p[3]);
    return std::string(text);
  };
  std::vector<uint8_t> in = Gradient(kW, kH), out(in.size());
  int items[] = {item};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    vkSetInputCameraBufferMatrixState(false);
    if (row.transform >= 0) vkSetInputCameraBufferMatrix(TRANSFORM_MATRIX(row.transform));
    for (int frame : {kFrameId - 1, kFrameId})
      ASSERT_NE(vkRenderItemsEx(FRAME_FORMAT_RGBA_BUFFER, out.data(), FRAME_FORMAT_RGBA_BUFFER, in.data(), kW, kH,
                                frame, items, 1),
                0);
    char seen[64] = {};
    vkItemGetParams(item, "seen", seen, int(sizeof seen) - 1);
    EXPECT_STREQ(seen, row.landmarks);
    for (bool rotated : {false, true}) {
      EXPECT_EQ(first4("landmarks", rotated), "1,1,2,2") << rotated;
      EXPECT_EQ(first4("landmarks_flipy", rotated), row.landmarks) << rotated;
    }
  }
  vkSetInputCameraBufferMatrixState(false);
  vkDestroyItem(item);
  DropStandInFaces();
}

// FRAME_FORMAT_HOST_FRAMEBUFFER clears the host's framebuffer and draws into the viewport current
// at the call: into a 0 x 0 one, as a context made without a surface has until the host sets one,
// it draws nothing, answers as a good frame and logs nothing; with the host's viewport set it draws.
TEST_F(HostFrameFacts, AHostFramebufferOutputDrawsIntoTheViewportCurrentThen) {
  const int item = CreateItem({{"script.js", InvertingScript()}});
  ASSERT_GT(item, 0);
  TestFramebuffer host(kW, kH);
  std::vector<uint8_t> in = Uniform(kW, kH, {200, 40, 40, 255});
  int items[] = {item};
  for (bool viewport_set : {false, true}) {
    SCOPED_TRACE(viewport_set ? "the viewport set" : "a 0 x 0 viewport");
    host.Bind();
    ClearColor(0, 0, 1, 1);
    if (!viewport_set) glViewport(0, 0, 0, 0);
    LogCapture log;
    Log::Instance()->SetLogLevel(3);
    EXPECT_NE(vkRenderItemsEx(FRAME_FORMAT_HOST_FRAMEBUFFER, nullptr, FRAME_FORMAT_RGBA_BUFFER, in.data(), kW, kH,
                              kFrameId, items, 1),
              0);
    EXPECT_EQ(log.text(), "");
    glBindFramebuffer(GL_FRAMEBUFFER, host.fbo());
    const Rgba drawn = {55, 215, 215, 255}, cleared = {0, 0, 0, 0};
    EXPECT_EQ(ReadPixel(kW / 2, kH / 2), viewport_set ? drawn : cleared);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  vkDestroyItem(item);
}

// ---- orientation, as the README's tables give it to a camera host --------------------------

constexpr int kOw = 8, kOh = 6;  // the host's frame

// Each pixel names its own place: red 15 + 30 x, green 20 + 40 y.
Image PlacedImage() {
  Image img = MakeImage(kOw, kOh);
  for (int y = 0; y < kOh; ++y)
    for (int x = 0; x < kOw; ++x) {
      uint8_t* p = img.at(x, y);
      p[0] = uint8_t(15 + 30 * x);
      p[1] = uint8_t(20 + 40 * y);
      p[2] = 90;
      p[3] = 255;
    }
  return img;
}

// How a host sees a picture come out against the one it handed in, its top row first.
enum class Seen { kAsIs, kMirrored, kUpsideDown, kHalfTurn, kClockwise, kCounterClockwise, kClockwiseMirrored,
                  kCounterClockwiseMirrored };

bool Quarter(Seen s) { return s >= Seen::kClockwise; }

// The input pixel (of kOw x kOh) that pixel (x, y) of the output shows.
std::array<int, 2> Source(Seen s, int x, int y) {
  switch (s) {
    case Seen::kAsIs: return {x, y};
    case Seen::kMirrored: return {kOw - 1 - x, y};
    case Seen::kUpsideDown: return {x, kOh - 1 - y};
    case Seen::kHalfTurn: return {kOw - 1 - x, kOh - 1 - y};
    case Seen::kClockwise: return {y, kOh - 1 - x};
    case Seen::kCounterClockwise: return {kOw - 1 - y, x};
    case Seen::kClockwiseMirrored: return {y, x};
    case Seen::kCounterClockwiseMirrored: return {kOw - 1 - y, kOh - 1 - x};
  }
  return {0, 0};
}

// The picture of `in` as a host would see it under s.
Image SeenAs(const Image& in, Seen s) {
  Image out = MakeImage(Quarter(s) ? kOh : kOw, Quarter(s) ? kOw : kOh);
  for (int y = 0; y < out.h; ++y)
    for (int x = 0; x < out.w; ++x) {
      const std::array<int, 2> from = Source(s, x, y);
      std::copy_n(in.at(from[0], from[1]), 4, out.at(x, y));
    }
  return out;
}

constexpr const char* kSeenNames[] = {"as it is", "mirrored", "upside down", "a half turn", "a quarter clockwise",
                                      "a quarter counter-clockwise", "clockwise and mirrored",
                                      "counter-clockwise and mirrored"};

// Which way the picture came out, for a failure's message.
std::string SeenIn(const std::vector<uint8_t>& px, const Image& in) {
  for (int k = 0; k < 8; ++k)
    if (SeenAs(in, Seen(k)).px == px) return kSeenNames[k];
  return "neither turned nor mirrored exactly";
}

// Every orientation state off again.
void Upright() {
  vkSetInputCameraTextureMatrixState(false);
  vkSetInputCameraBufferMatrixState(false);
  vkSetOutputMatrixState(false);
  vkSetDefaultRotationMode(0);
  vkSetDeviceOrientation(0);
}

struct OrientationRow {
  const char* name;
  bool texture_input;  // the host's texture (the placed picture as its rows, row 0 first) for a buffer
  void (*set)();
  Seen buffer;   // an RGBA buffer output
  Seen texture;  // the frame texture FRAME_FORMAT_TEXTURE writes, read row 0 first
};

const OrientationRow kOrientationRows[] = {
    {"nothing set", false, [] {}, Seen::kAsIs, Seen::kAsIs},
    {"a front camera, mirrored", false, [] { vkSetInputCameraBufferMatrix(TRANSFORM_FLIP_X); }, Seen::kMirrored,
     Seen::kHalfTurn},
    {"a sensor turned a quarter clockwise", false, [] { vkSetInputCameraBufferMatrix(TRANSFORM_TURN_1); },
     Seen::kCounterClockwise, Seen::kClockwiseMirrored},
    {"a sensor turned a quarter counter-clockwise", false, [] { vkSetInputCameraBufferMatrix(TRANSFORM_TURN_3); },
     Seen::kClockwise, Seen::kCounterClockwiseMirrored},
    {"the output buffer of a quarter turn", false, [] { vkSetOutputMatrix(TRANSFORM_TURN_1); }, Seen::kClockwise,
     Seen::kClockwise},
    {"a front camera, mirrored, its output turned a quarter clockwise", false,
     [] {
       vkSetInputCameraBufferMatrix(TRANSFORM_FLIP_X);
       vkSetOutputMatrix(TRANSFORM_FLIP_X_TURN_1);
     },
     Seen::kCounterClockwiseMirrored, Seen::kCounterClockwiseMirrored},
    {"a sensor turned a quarter, worked upright, written back as it came", false,
     [] {
       vkSetInputCameraBufferMatrix(TRANSFORM_TURN_1);
       vkSetOutputMatrix(TRANSFORM_FLIP_X_TURN_1);
     },
     Seen::kAsIs, Seen::kAsIs},
    // A texture input stays the frame as it is: the texture matrix orients only what the AI
    // library reads, and buffer outputs count the texture's rows from the other end.
    {"a camera texture drawn by GL", true, [] { vkSetInputCameraMatrix(0, 0, 0); }, Seen::kUpsideDown,
     Seen::kAsIs},
    {"a front camera's texture", true, [] { vkSetInputCameraMatrix(1, 0, 0); }, Seen::kUpsideDown, Seen::kAsIs},
    {"a rotation mode and a device orientation, which turn no pixel", false,
     [] {
       vkSetDefaultRotationMode(1);
       EXPECT_EQ(vkSetDeviceOrientation(3), 3);
     },
     Seen::kAsIs, Seen::kAsIs},
};

// The output transforms of vkSetOutputMatrix, without an input matrix and with one.
struct OutputTransformRow {
  TRANSFORM_MATRIX transform;
  Seen alone, after_input;
};

const OutputTransformRow kOutputTransforms[] = {
    {TRANSFORM_TURN_0, Seen::kAsIs, Seen::kUpsideDown},
    {TRANSFORM_TURN_1, Seen::kClockwise, Seen::kClockwiseMirrored},
    {TRANSFORM_TURN_2, Seen::kHalfTurn, Seen::kMirrored},
    {TRANSFORM_TURN_3, Seen::kCounterClockwise, Seen::kCounterClockwiseMirrored},
    {TRANSFORM_FLIP_Y, Seen::kUpsideDown, Seen::kAsIs},
    {TRANSFORM_FLIP_X, Seen::kMirrored, Seen::kHalfTurn},
    {TRANSFORM_FLIP_Y_TURN_1, Seen::kCounterClockwiseMirrored, Seen::kCounterClockwise},
    {TRANSFORM_FLIP_X_TURN_1, Seen::kClockwiseMirrored, Seen::kClockwise},
};

class HostOrientation : public HostFrameFacts {
 protected:
  void TearDown() override {
    Upright();
    HostFrameFacts::TearDown();
  }

  // One frame of the placed picture into an RGBA buffer and into a texture; each must show s.
  void ExpectFrames(bool texture_input, Seen buffer, Seen texture) {
    Image in = PlacedImage();
    GLuint host_texture = texture_input ? MakeTexture(in) : 0;
    void* in_ptr = texture_input ? static_cast<void*>(&host_texture) : in.px.data();
    const int in_format = texture_input ? FRAME_FORMAT_TEXTURE : FRAME_FORMAT_RGBA_BUFFER;
    std::vector<uint8_t> out(in.px.size(), 0);
    ASSERT_NE(vkRenderItemsEx(FRAME_FORMAT_RGBA_BUFFER, out.data(), in_format, in_ptr, kOw, kOh, kFrameId, nullptr, 0),
              0);
    // The buffer holds the picture at the size it shows, in the same bytes.
    EXPECT_EQ(SeenIn(out, in), kSeenNames[int(buffer)]) << "the buffer";
    uint32_t name = 0;
    ASSERT_NE(vkRenderItemsEx(FRAME_FORMAT_TEXTURE, &name, in_format, in_ptr, kOw, kOh, kFrameId, nullptr, 0), 0);
    const Image seen = SeenAs(in, texture);
    EXPECT_EQ(SeenIn(ReadTexture(name, seen.w, seen.h), in), kSeenNames[int(texture)]) << "the texture";
    if (host_texture) glDeleteTextures(1, &host_texture);
  }
};

TEST_F(HostOrientation, EachRowOfTheCameraTableRendersAsItSays) {
  for (const OrientationRow& row : kOrientationRows) {
    SCOPED_TRACE(row.name);
    Upright();
    row.set();
    ExpectFrames(row.texture_input, row.buffer, row.texture);
  }
}

// With an input matrix on, the output transform acts on rows counted from the bottom: each one
// does what its partner does alone (TURN_0 and FLIP_Y, TURN_1 and FLIP_X_TURN_1, ...).
TEST_F(HostOrientation, EachOutputTransformAloneAndAfterAnInputMatrix) {
  for (const OutputTransformRow& row : kOutputTransforms) {
    for (bool input : {false, true}) {
      SCOPED_TRACE(std::to_string(int(row.transform)) + (input ? " after an input matrix" : " alone"));
      Upright();
      // Transform 0 as an input matrix leaves the picture as it is on the way in.
      if (input) vkSetInputCameraBufferMatrix(TRANSFORM_TURN_0);
      vkSetOutputMatrix(row.transform);
      const Seen seen = input ? row.after_input : row.alone;
      ExpectFrames(false, seen, seen);
    }
  }
}

// The frame's texture is the library's: its name holds while the frame's size does, and a new
// texture (the old one deleted) comes with another size or after a GL release; a host that asks
// to keep every size's texture gets the old name back with the size.
TEST_F(HostFrameFacts, TheFramesTextureIsMadeAnewForAnotherSize) {
  auto frame = [](int w, int h) {
    std::vector<uint8_t> in = Uniform(w, h, {10, 20, 30, 255});
    uint32_t name = 0;
    EXPECT_NE(vkRenderItemsEx(FRAME_FORMAT_TEXTURE, &name, FRAME_FORMAT_RGBA_BUFFER, in.data(), w, h, kFrameId,
                              nullptr, 0),
              0);
    return GLuint(name);
  };
  auto size = [](GLuint name) {
    GLint w = 0, h = 0;
    glBindTexture(GL_TEXTURE_2D, name);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    glBindTexture(GL_TEXTURE_2D, 0);
    return std::array<GLint, 2>{w, h};
  };
  const GLuint first = frame(kW, kH);
  EXPECT_EQ(frame(kW, kH), first);
  const GLuint smaller = frame(4, 4);
  EXPECT_EQ(size(smaller), (std::array<GLint, 2>{4, 4}));
  EXPECT_FALSE(glIsTexture(first) && smaller != first) << "the first size's texture stays";
  const GLuint again = frame(kW, kH);
  EXPECT_EQ(size(again), (std::array<GLint, 2>{kW, kH}));
  EXPECT_FALSE(glIsTexture(smaller) && again != smaller);

  vkReleaseGLResources();
  EXPECT_FALSE(glIsTexture(again));
  EXPECT_EQ(size(frame(kW, kH)), (std::array<GLint, 2>{kW, kH}));

  vkSetRttCacheState(true);
  const GLuint kept = frame(kW, kH), other = frame(4, 4);
  EXPECT_NE(kept, other);
  EXPECT_EQ(frame(kW, kH), kept);
  EXPECT_TRUE(glIsTexture(other));
  vkSetRttCacheState(false);

  // Turned by the output matrix, the texture written is a turned copy of the library's; the call
  // still returns the frame's own.
  vkSetOutputMatrix(TRANSFORM_TURN_1);
  std::vector<uint8_t> in = Uniform(kW, kH, {10, 20, 30, 255});
  uint32_t written = 0;
  const int returned = vkRenderItemsEx(FRAME_FORMAT_TEXTURE, &written, FRAME_FORMAT_RGBA_BUFFER, in.data(), kW, kH,
                                       kFrameId, nullptr, 0);
  vkSetOutputMatrixState(false);
  EXPECT_NE(uint32_t(returned), written);
  EXPECT_EQ(size(written), (std::array<GLint, 2>{kH, kW}));
  EXPECT_EQ(size(GLuint(returned)), (std::array<GLint, 2>{kW, kH}));
}

// A host reads the call's name after the line's bracketed time, thread, level and source.
TEST_F(HostFrameFacts, ALogLinesTextFollowsItsBracketedPrefix) {
  std::vector<uint8_t> out(4);
  uint8_t in[4] = {};
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(
      vkRenderItemsEx(FRAME_FORMAT_RGBA_BUFFER, out.data(), FRAME_FORMAT_RGBA_BUFFER, in, 0, 0, kFrameId, nullptr, 0),
      0);
  Log::Instance()->Current()->flush();
  const std::string printed = ::testing::internal::GetCapturedStdout();
  // The level is coloured when standard output was a terminal as the log began.
  static const std::regex kLine(
      R"(\[[0-9]{2}/[0-9]{2}/[0-9]{2}-[0-9]{2}:[0-9]{2}:[0-9]{2}\]\[thread [0-9]+\])"
      R"(\[(?:\x1b\[[0-9;]*m)*error(?:\x1b\[[0-9;]*m)*\]\[[a-z0-9_]+\.cpp:[0-9]+\] )"
      R"(vkRenderItemsEx: size 0x0 refused, each side must be 1 to [0-9]+\n)");
  EXPECT_TRUE(std::regex_search(printed, kLine)) << printed;
}

}  // namespace
}  // namespace kelo::test

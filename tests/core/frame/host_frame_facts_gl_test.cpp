// What the README tells a host about frames, done as it says: the record each RenderNonFace pass
// receives, the library's own texture that a frame call returns and writes, the colours of the
// 4:2:0 formats, and where a log line's text begins.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/api/frame_formats.h"
#include "core/api/kelo_c_api.h"
#include "core/api/kelo_render_api.h"
#include "modules/vkai_wrapper/vkai_types.h"
#include "modules/vkai_wrapper/vkai_wrapper.h"
#include "tests/core/frame/frame_io_support.h"
#include "tests/core/frame/render_frame.h"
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

// The README's BT.601 full-range formulas, each channel rounded.
std::array<int, 3> ReadmeYuv(int r, int g, int b) {
  return {int(std::lround(0.299 * r + 0.587 * g + 0.114 * b)), int(std::lround(128 - 0.169 * r - 0.331 * g + 0.5 * b)),
          int(std::lround(128 + 0.5 * r - 0.419 * g - 0.081 * b))};
}
int Clamped(double v) { return int(std::lround(std::clamp(v, 0.0, 255.0))); }
std::array<int, 3> ReadmeRgb(int y, int u, int v) {
  return {Clamped(y + 1.402 * (v - 128)), Clamped(y - 0.344 * (u - 128) - 0.714 * (v - 128)),
          Clamped(y + 1.772 * (u - 128))};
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

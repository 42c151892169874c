/*
 * Feeds light animation files, built in memory, to Deserialize and to the channel reader below it.
 * A writer collects the tracks and hands out their offsets, the header JSON refers to those, and
 * Finish joins both into bytes. The cases follow the order of reading: container, JSON header,
 * frame count and rate, then the tracks. How far reading got decides what a failure leaves behind,
 * so most refusals start from an animation that is already playing. Structural faults return
 * false, while JSON of the wrong shape throws.
 */
#include "modules/avt_components/bundles/light_animation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "tests/core/log_capture.h"
#include "tests/modules/avt_components/bundles/light_fixtures.h"

namespace {

using Controller::Deserialize;
using Controller::LightAnimation;
using kelo::test::LightBinWriter;
using nlohmann::json;

// An animation with a playback position, to show what a refused file leaves alone.
LightAnimation Playing() {
  LightAnimation a;
  a.frame_count = 4;
  a.fps = 12.0f;
  a.time = 2.5;
  a.frame = 3;
  a.fraction = 0.5f;
  a.clips.emplace_back();
  return a;
}

// A refusal keeps the playback state but not the clips: Playing() puts one in, and it must be
// gone.
void ExpectUntouched(const LightAnimation& a) {
  EXPECT_TRUE(a.clips.empty());
  EXPECT_EQ(a.frame_count, 4);
  EXPECT_EQ(a.fps, 12.0f);
  EXPECT_EQ(a.time, 2.5);
  EXPECT_EQ(a.frame, 3);
}

TEST(LightBin, ReadsEveryTrackOfEveryClip) {
  LightBinWriter w;
  // The last argument is the value at frame 0, and each frame adds one: the environment light
  // starts at 50 and has 59 at frame 9, the spot starts at 1 and has 4 at frame 3. The offsets in
  // these objects refer to bytes held by w, so the same writer must finish the file.
  const json lights = json::array({w.Light("VK_ENV", 1, 10, 50), w.Light("spot", 2, 10, 1), w.Light("sun", 0, 10)});
  const std::vector<uint8_t> bytes = w.Finish(LightBinWriter::Header(30.0f, 10, lights));
  kelo::test::LogCapture log;
  LightAnimation a = Playing();
  ASSERT_TRUE(Deserialize(bytes, a));
  EXPECT_TRUE(log.Has("Deserialize: deserialize light.bin"));
  EXPECT_EQ(a.frame_count, 10);
  EXPECT_EQ(a.fps, 30.0f);
  EXPECT_EQ(a.time, 0.0);
  EXPECT_EQ(a.frame, 0);
  EXPECT_EQ(a.fraction, 0.0f);
  ASSERT_EQ(a.clips.size(), 3u);

  const auto& env = a.clips[0];
  EXPECT_EQ(env.type, 3);  // whatever "Type" says
  EXPECT_EQ(env.intensity[9], 59.0f);
  // Only the intensity of the environment light is kept, although the other lights have more
  // tracks.
  EXPECT_TRUE(env.rotate.empty() && env.color.empty() && env.inner_cone.empty());

  const auto& spot = a.clips[1];
  EXPECT_EQ(spot.name, "spot");
  EXPECT_EQ(spot.type, 2);
  EXPECT_EQ(spot.intensity[0], 1.0f);
  EXPECT_EQ(spot.rotate[3], glm::vec3(4.0f));
  EXPECT_EQ(spot.outer_cone.size(), 10u);

  const auto& sun = a.clips[2];
  EXPECT_EQ(sun.translate[9], glm::vec3(9.0f));
  EXPECT_TRUE(sun.inner_cone.empty());  // only spots carry cones
}

TEST(LightBin, TheEnvironmentLightIsMatchedExactly) {
  LightBinWriter w;
  const json env = {{"Name", "VK_ENV"}, {"Intensity", w.Floats({1, 2})}};
  LightAnimation a;
  ASSERT_TRUE(Deserialize(w.Finish(LightBinWriter::Header(30, 2, json::array({env}))), a));
  EXPECT_EQ(a.clips.at(0).type, 3);

  // A name that only begins so, or differs in case, is an ordinary light and needs its tracks.
  for (const char* name : {"VK_ENV2", "vk_env"}) {
    LightBinWriter other;
    const json light = {{"Name", name}, {"Intensity", other.Floats({1, 2})}};
    EXPECT_THROW(Deserialize(other.Finish(LightBinWriter::Header(30, 2, json::array({light}))), a), json::exception)
        << name;
  }
}

TEST(LightBin, FrameCountAndRateBounds) {
  // A rate of 0 is allowed and a negative one is not; there must be at least one frame. The
  // refused rows leave the old count and rate in place, so these bounds are checked before
  // anything is stored.
  const struct {
    float fps;
    int frames;
    bool accepted;
  } cases[] = {{0.0f, 1, true}, {30.0f, 1, true}, {-0.5f, 10, false}, {30.0f, 0, false}, {30.0f, -3, false}};
  for (const auto& c : cases) {
    LightAnimation a = Playing();
    const bool read = Deserialize(LightBinWriter().Finish(LightBinWriter::Header(c.fps, c.frames, nullptr)), a);
    EXPECT_EQ(read, c.accepted) << c.fps << " " << c.frames;
    if (c.accepted) {
      EXPECT_EQ(a.frame_count, c.frames);
      EXPECT_EQ(a.fps, c.fps);
      EXPECT_EQ(a.time, 0.0);
    } else {
      ExpectUntouched(a);
    }
  }
}

TEST(LightBin, NoLightsIsAnAnimationWithoutClips) {
  // Null, an empty object and an empty list all mean no lights, and so does the missing key
  // further down. An object with entries is an error instead.
  for (const json& lights : {json(nullptr), json::object(), json::array()}) {
    LightAnimation a = Playing();
    EXPECT_TRUE(Deserialize(LightBinWriter().Finish(LightBinWriter::Header(24, 5, lights)), a)) << lights;
    EXPECT_TRUE(a.clips.empty());
    EXPECT_EQ(a.frame_count, 5);
  }
  LightAnimation a;
  json header = LightBinWriter::Header(24, 5, nullptr);
  header["LightAnim"].erase("LightArray");
  EXPECT_TRUE(Deserialize(LightBinWriter().Finish(header), a));
}

TEST(LightBin, FilesThatAreNoLightContainerAreRefusedUnread) {
  // The JSON is not valid, so any of these that read it would throw.
  const std::vector<uint8_t> good = LightBinWriter().FinishText("not json");
  const std::vector<uint8_t> nineteen(good.begin(), good.begin() + 19);
  // Differs from the good file only in its version bytes, so the version has to match as well as
  // the magic.
  const std::vector<uint8_t> version = LightBinWriter().FinishText("not json", "\1\0\0\0");
  std::vector<uint8_t> wrong_magic = good;
  wrong_magic[0] = 'X';
  const std::vector<uint8_t>& magic = wrong_magic;
  const std::vector<uint8_t> empty;
  for (const auto* bytes : {&nineteen, &version, &magic, &empty}) {
    LightAnimation a = Playing();
    EXPECT_FALSE(Deserialize(*bytes, a));
    ExpectUntouched(a);
  }
  LightAnimation a;
  // The good container does reach the JSON and throws, which proves that the refusals above came
  // before any parsing.
  EXPECT_THROW(Deserialize(good, a), json::parse_error);
  EXPECT_THROW(Deserialize(LightBinWriter().FinishText(R"({"LightAnim": {"Fps": 1, "FrameNum": 1}} x)"), a),
               json::parse_error);  // nothing but white space may follow
}

TEST(LightBin, AShortTrackLeavesNoClips) {
  LightBinWriter w;
  json spot = w.Light("spot", 2, 10);
  // Nine values for ten frames. The sun before it is complete, yet it is dropped too: the clips
  // are all or nothing.
  spot["OuterConeAngle"] = w.Floats(std::vector<float>(9, 1.0f));
  const json lights = json::array({w.Light("sun", 0, 10), spot});
  LightAnimation a = Playing();
  EXPECT_FALSE(Deserialize(w.Finish(LightBinWriter::Header(30, 10, lights)), a));
  EXPECT_TRUE(a.clips.empty());
  EXPECT_EQ(a.frame_count, 10);  // the file's, read before the tracks
  EXPECT_EQ(a.fps, 30.0f);
}

// Offsets from outside: each refused without reading past the file.
TEST(LightBin, OffsetsOutsideTheFileAreRefused) {
  auto with_offset = [](uint32_t json_offset) {
    std::vector<uint8_t> bytes = LightBinWriter().Finish(LightBinWriter::Header(30, 1, nullptr));
    // The offset of the JSON is stored at byte 12. Of the values tried, 0 and 19 point into the
    // head of the file and the largest points past its end.
    std::memcpy(bytes.data() + 12, &json_offset, 4);
    return bytes;
  };
  for (uint32_t offset : {0u, 19u, 0xFFFFFFFFu}) {
    LightAnimation a = Playing();
    EXPECT_FALSE(Deserialize(with_offset(offset), a)) << offset;
    ExpectUntouched(a);
  }

  // 0xFFFFFFF0 + 0x20 is 0x10 in 32 bits and would pass a check against the file size, so the sum
  // has to be wider. Likewise 4294967296 would become 0 if it were narrowed first. The 20.0 is
  // refused for being a floating-point number, not for its value. All of these return false; they
  // do not throw.
  const std::vector<std::pair<json, json>> channels = {
      {0xFFFFFFF0u, 0x20u},  // wraps in 32 bits
      {20u, 0xFFFFFFFFu},   {1000u, 4u}, {-4, 4u}, {20.0, 4u}, {20u, 4294967296ull},
  };
  for (const auto& [offset, length] : channels) {
    LightBinWriter w;
    json env = {{"Name", "VK_ENV"}, {"Intensity", w.Floats({1})}};
    env["Intensity"] = {{"ByteOffset", offset}, {"ByteLength", length}};
    LightAnimation a;
    EXPECT_FALSE(Deserialize(w.Finish(LightBinWriter::Header(30, 1, json::array({env}))), a))
        << offset << " " << length;
    EXPECT_TRUE(a.clips.empty());
  }
}

TEST(LightBin, MalformedHeadersRaiseTheJsonError) {
  auto anim = [](json lights) { return json{{"LightAnim", {{"Fps", 1}, {"FrameNum", 1}, {"LightArray", lights}}}}; };
  // Each row spoils one thing in a header that is otherwise acceptable. The frame number 1e12 is a
  // valid JSON number but does not fit an int, so it must be caught before the conversion.
  const json bad[] = {
      json::array(),
      {{"SourceFile", 3}, {"LightAnim", {{"Fps", 1}, {"FrameNum", 1}}}},
      {{"LightAnim", {{"FrameNum", 1}}}},
      {{"LightAnim", {{"Fps", "fast"}, {"FrameNum", 1}}}},
      {{"LightAnim", {{"Fps", 1}, {"FrameNum", 1e12}}}},
      anim(5),
      anim(json::object({{"a", 1}})),
      anim(json::array({json::object({{"Name", "VK_ENV"}})})),  // no intensity track
  };
  for (const json& header : bad) {
    LightAnimation a;
    // Any standard exception will do here, not just the library's own type.
    EXPECT_THROW(Deserialize(LightBinWriter().Finish(header), a), std::exception) << header;
  }
}

TEST(LightBinChannels, ElementsAreTheLengthOverTheirSize) {
  LightBinWriter w;
  const json channel = w.Floats({1, 2, 3});
  const std::vector<uint8_t> bytes = w.FinishText("{}");
  Controller::ContainerBudget budget;
  std::vector<float> floats;
  std::vector<glm::vec3> vectors;
  std::vector<int32_t> ints;
  ASSERT_TRUE(Controller::get_struct_from_binary(bytes, channel, floats, budget));
  EXPECT_EQ(floats, (std::vector<float>{1, 2, 3}));
  ASSERT_TRUE(Controller::get_struct_from_binary(bytes, channel, vectors, budget));
  EXPECT_EQ(vectors, (std::vector<glm::vec3>{{1, 2, 3}}));
  // The same twelve bytes gave three floats or one vector. Seven bytes hold one whole int, 7 / 4 =
  // 1, and the other three are ignored. The budget is charged for whole elements, so this call
  // adds 4, not 7.
  ASSERT_TRUE(Controller::get_struct_from_binary(bytes, {{"ByteOffset", 20}, {"ByteLength", 7}}, ints, budget));
  EXPECT_EQ(ints.size(), 1u);  // truncated
  EXPECT_EQ(budget.decoded, 12u + 12u + 4u);

  // What one file may decode is bounded, so overlapping channels cannot multiply its size.
  Controller::ContainerBudget spent{Controller::kContainerDecodeLimit - 8};
  // Eight bytes are left and the channel needs twelve, so nothing is decoded. The three floats
  // from the earlier call are cleared, not left to pass for a result.
  EXPECT_FALSE(Controller::get_struct_from_binary(bytes, channel, floats, spent));
  EXPECT_TRUE(floats.empty());
}

}  // namespace

// uv_anim.bin decoding: what a valid file gives, and every kind of bad file refused with the
// record untouched and nothing thrown.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "modules/avt_components/behaviour/uv_anim_data.h"
#include "tests/core/log_capture.h"
#include "tests/modules/avt_components/behaviour/uv_fixtures.h"

namespace Controller {
namespace {

using kelo::test::LightBinWriter;
using kelo::test::LogCapture;
using nlohmann::json;

// Builds uv_anim.bin images in memory, runs Deserialize on them and checks the UVAnimData it fills
// along with what it logs. The first test decodes good files, including ones at the edge of what
// is accepted. The second runs a table of damaged files, each against a fresh record holding
// marker values, so a refusal that had written part of its result would show. The damage is done
// either to the finished bytes or to the JSON header before Finish turns it into a file.
TEST(UVAnimFile, DecodesClipsAndFirstIds) {
  LogCapture log;
  UVAnimData data;
  data.layer_hash_code = 77;  // the binder's, kept
  ASSERT_TRUE(
      Deserialize(test::UVAnimBin(12.5, 3, {{"eye", {4, 5, 6}}, {"mouth", {1, 2, 3}}, {"eye", {9, 8, 7}}}), data));
  EXPECT_TRUE(log.Has("Deserialize: deserialize uv_anim.bin"));
  EXPECT_FLOAT_EQ(data.fps, 12.5f);
  EXPECT_EQ(data.frame_num, 3);
  ASSERT_EQ(data.clips.size(), 3u);  // both "eye" clips stay
  EXPECT_EQ(data.clips[0].name, "eye");
  EXPECT_EQ(data.clips[1].frame_ids, (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(data.initial_frame_ids.at("eye"), 9);  // the later clip of the name
  EXPECT_EQ(data.initial_frame_ids.at("mouth"), 1);
  EXPECT_EQ(data.layer_hash_code, 77u);

  // Fps 0 passes; a 10-byte channel is two ids.
  LightBinWriter w("ANUV");
  json channel = w.Ints({1, 2, 3});
  // Three ids were written, 12 bytes; cutting the length to 10 leaves 10 / 4 = 2 whole ids, and
  // the two spare bytes are dropped. Reading all three would also exceed the FrameNum of 2.
  channel["ByteLength"] = 10;
  json header = test::UVAnimHeader(w, 0.0, 2, {});
  header["UVAnim"]["Array"] = json::array({{{"Name", "a"}, {"IndexArray", channel}}});
  UVAnimData two;
  ASSERT_TRUE(Deserialize(w.Finish(header), two));
  EXPECT_EQ(two.clips[0].frame_ids, (std::vector<int32_t>{1, 2}));
}

TEST(UVAnimFile, BadFilesAreRefused) {
  const auto valid = [] { return test::UVAnimBin(10.0, 2, {{"a", {0, 1}}}); };
  // The edit runs after both channels are written and before Finish, so a case spoils only the
  // header fields it touches. Both clips have two ids, which is why lowering FrameNum to 1 is
  // enough to make them too long.
  const auto withHeader = [](const std::function<void(json&)>& edit) {
    LightBinWriter w("ANUV");
    json header = test::UVAnimHeader(w, 10.0, 2, {{"a", {0, 1}}, {"b", {2, 3}}});
    edit(header);
    return w.Finish(header);
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* line;  // logged at error; empty: a silent refusal
  };
  std::vector<uint8_t> reversed = valid();
  std::memcpy(reversed.data() + 4, "\1\0\0\0", 4);
  const std::vector<uint8_t> whole = valid();
  // The offset at byte 12 becomes 0x14 = 20, the size of the cut file. It points exactly at the
  // end, which is still in bounds but leaves no text to parse, hence a logged error; offsetPastEnd
  // goes one byte beyond its end and is refused silently.
  std::vector<uint8_t> twenty(whole.begin(), whole.begin() + 20);
  std::memcpy(twenty.data() + 12, "\x14\0\0\0", 4);
  std::vector<uint8_t> offsetPastEnd = valid();
  const uint32_t beyond = uint32_t(offsetPastEnd.size() + 1);
  std::memcpy(offsetPastEnd.data() + 12, &beyond, 4);
  const Case cases[] = {
      {"empty", {}, ""},
      {"version written low byte first", reversed, ""},
      {"20 bytes, no JSON", twenty, "Deserialize: invalid uv_anim.bin"},
      {"JSON offset past the end", offsetPastEnd, ""},
      {"frame_num 0", withHeader([](json& h) { h["UVAnim"]["FrameNum"] = 0; }),
       "Deserialize: invalid data, frame_num = 0, fps = 10"},
      {"negative fps", withHeader([](json& h) { h["UVAnim"]["Fps"] = -1; }),
       "Deserialize: invalid data, frame_num = 2, fps = -1"},
      {"fps too large for a float", withHeader([](json& h) { h["UVAnim"]["Fps"] = 1e300; }),
       "Deserialize: invalid uv_anim.bin"},
      {"no clips", withHeader([](json& h) { h["UVAnim"]["Array"] = json::array(); }), ""},
      {"null clips", withHeader([](json& h) { h["UVAnim"]["Array"] = nullptr; }), ""},
      {"frame_num + 1 ids in a clip", withHeader([](json& h) { h["UVAnim"]["FrameNum"] = 1; }),
       "Deserialize: invalid data, clips size = 2, frame_num = 1"},
      {"a channel past the end",
       withHeader([](json& h) { h["UVAnim"]["Array"][1]["IndexArray"]["ByteOffset"] = 9999; }),
       "Deserialize: invalid data, a clip's channel lies outside the file"},
      {"a channel offset that is negative",
       withHeader([](json& h) { h["UVAnim"]["Array"][0]["IndexArray"]["ByteOffset"] = -4; }),
       "Deserialize: invalid data, a clip's channel lies outside the file"},
      {"no Fps", withHeader([](json& h) { h["UVAnim"].erase("Fps"); }), "Deserialize: invalid uv_anim.bin"},
      {"a name that is not text", withHeader([](json& h) { h["UVAnim"]["Array"][0]["Name"] = 3; }),
       "Deserialize: invalid uv_anim.bin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LogCapture log;
    UVAnimData data;
    data.fps = 3.0f;
    data.clips.push_back({"kept", {1}});
    EXPECT_FALSE(Deserialize(c.bytes, data));
    EXPECT_FLOAT_EQ(data.fps, 3.0f);
    ASSERT_EQ(data.clips.size(), 1u);
    EXPECT_TRUE(data.initial_frame_ids.empty());
    // An empty line demands that no message names Deserialize, not even the one a good file logs.
    // The first character is read here, so line must not be null.
    if (*c.line) EXPECT_TRUE(log.Has(c.line)) << log.text();
    else EXPECT_FALSE(log.Has("Deserialize")) << log.text();
  }
}

}  // namespace
}  // namespace Controller

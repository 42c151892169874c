/*
 * Feeds JSON texts to ReadSceneDescription and ReadAnimCurvesClip and checks the result, the error
 * text and the structures they fill. Scene cases go through Read, often with OneEntity wrapping
 * the components under test, so an error path starts at scene[0].components[0]. Clip cases pair a
 * JSON description with a buffer from Floats, which the description's sections address by byte
 * offset. A refused document must leave an error text behind, and a refused scene must leave the
 * output without entities.
 */
#include "core/scene_parser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace kelo {
namespace {

// Copies the characters without a terminating zero, so "" becomes an empty buffer, the shortest
// malformed document tested below.
std::vector<unsigned char> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

SceneReadStatus Read(const std::string& text, SceneDescription& out, std::string& error) {
  return ReadSceneDescription(Bytes(text), out, error);
}

// One entity named "e" with the given component objects.
std::string OneEntity(const std::string& components) {
  // The text is spliced in unchecked, so a caller can pass several objects separated by commas, or
  // something that is no object at all, such as [1].
  return R"({"scene": [{"name": "e", "components": [)" + components + "]}]}";
}

// Null and {} both count as an empty list, for the scene as well as for an entity's components.
// Only an empty object gets this treatment: one with members is refused as "expected an array" in
// MalformedValuesRefuseTheDocument.
TEST(SceneDescription, EmptyScenesAreScenes) {
  for (const char* text : {R"({"scene": null})", R"({"scene": []})", R"({"scene": {}})",
                           R"({"scene": [{"name": "a"}, {"name": "b", "components": null}]})"}) {
    SceneDescription out;
    std::string error;
    EXPECT_EQ(Read(text, out, error), SceneReadStatus::kOk) << text << ": " << error;
  }
  // An empty name is still a name, and an entity without components is kept, so positions in the
  // output match positions in the document.
  SceneDescription out;
  std::string error;
  ASSERT_EQ(Read(R"({"scene": [{"name": "a"}, {"name": "", "components": {}}]})", out, error), SceneReadStatus::kOk);
  ASSERT_EQ(out.entities.size(), 2u);
  EXPECT_EQ(out.entities[0].name, "a");
  EXPECT_TRUE(out.entities[1].components.empty());
}

// kNotAScene is for complete JSON that has no "scene" key at its top level; the key is
// case-sensitive, so "Scene" does not count. Text that is not exactly one JSON value is
// kMalformed, including a good scene followed by more text. A "scene" key with a value of the
// wrong type is kMalformed too, as the next test shows.
TEST(SceneDescription, DocumentsThatAreNotScenes) {
  struct Case {
    const char* text;
    SceneReadStatus status;
  } cases[] = {
      {"[]", SceneReadStatus::kNotAScene},
      {"{}", SceneReadStatus::kNotAScene},
      {R"({"Scene": []})", SceneReadStatus::kNotAScene},
      {"42", SceneReadStatus::kNotAScene},
      {"", SceneReadStatus::kMalformed},
      {R"({"scene": [)", SceneReadStatus::kMalformed},
      {"{\"scene\": []} trailing", SceneReadStatus::kMalformed},
  };
  for (const Case& c : cases) {
    SceneDescription out;
    std::string error;
    EXPECT_EQ(Read(c.text, out, error), c.status) << c.text;
    EXPECT_FALSE(error.empty()) << c.text;
    EXPECT_TRUE(out.entities.empty());
  }
}

// Every value is type- and range-checked; the first bad one refuses the whole document and
// names where it was.
TEST(SceneDescription, MalformedValuesRefuseTheDocument) {
  // A valid frame, so that a case built on it can fail only in the field it changes.
  const std::string frame = R"({"v": [0, 0, 1, 1], "vt": [0, 0, 1, 1], "bigtexidx": 0})";
  // Builds a sprite from raw JSON pieces. The default extra fields are valid, so cases that vary
  // the frames leave them alone, while cases about fps or the layers pass their own.
  auto sprite = [&](const std::string& frames, const std::string& extra = R"("fps": 10, "sort_layer": 1, "order_layer": 1)") {
    return R"({"type": "sprite", "texture_frames": )" + frames + ", " + extra + "}";
  };
  // Each case breaks one rule. The range cases sit outside what the field accepts: 1e39 is above
  // the largest float, about 3.4e38, and bigtexidx takes neither -1 nor 65536. The last case nests
  // 200 arrays inside properties, so the depth limit applies even to values that are otherwise
  // free-form.
  struct Case {
    std::string text;
    // Searched for as a substring of the error, so it may be a whole message or only the end of a
    // path.
    const char* where;
  } cases[] = {
      {R"({"scene": 3})", "scene: expected an array"},
      {R"({"scene": {"e": {"name": "x"}}})", "scene: expected an array"},
      {R"({"scene": [{"name": "a"}, 7]})", "scene[1]: expected an object"},
      {R"({"scene": [{"name": "a"}, {"components": []}]})", "scene[1].name: expected a string"},
      {R"({"scene": [{"name": 5}]})", "scene[0].name: expected a string"},
      {R"({"scene": [{"name": "a", "components": "x"}]})", "scene[0].components: expected an array"},
      {OneEntity(R"({"kind": "script"})"), "scene[0].components[0].type: expected a string"},
      {OneEntity(R"([1])"), "scene[0].components[0]: expected an object"},
      {OneEntity(R"({"type": "script", "path": 1, "script_type": "js"})"), "components[0].path"},
      {OneEntity(R"({"type": "script", "path": "a.js"})"), "components[0].script_type"},
      {OneEntity(R"({"type": "transform"})"), "components[0].localtrans"},
      {OneEntity(R"({"type": "transform", "localtrans": [1, "0"]})"), "components[0].localtrans[1]"},
      {OneEntity(R"({"type": "transform", "localtrans": [1e39]})"), "components[0].localtrans[0]"},
      {OneEntity(sprite("[" + frame + "]", R"("fps": 10, "sort_layer": 1e10, "order_layer": 1)")),
       "components[0].sort_layer"},
      {OneEntity(sprite("[" + frame + "]", R"("fps": "10", "sort_layer": 1, "order_layer": 1)")),
       "components[0].fps"},
      {OneEntity(sprite("[" + frame + "]", R"("fps": 10, "sort_layer": 1)")), "components[0].order_layer"},
      {OneEntity(sprite("3")), "components[0].texture_frames: expected an array"},
      {OneEntity(sprite(R"([{"v": [0, 0, 1], "vt": [0, 0, 1, 1], "bigtexidx": 0}])")),
       "components[0].texture_frames[0].v"},
      {OneEntity(sprite(R"([{"v": [0, 0, 1, 1], "vt": [0, 0, 1, 1], "bigtexidx": 65536}])")),
       "texture_frames[0].bigtexidx"},
      {OneEntity(sprite(R"([{"v": [0, 0, 1, 1], "vt": [0, 0, 1, 1], "bigtexidx": -1}])")),
       "texture_frames[0].bigtexidx"},
      {OneEntity(sprite(R"([{"v": [0, 0, 1, 1], "vt": [0, 0, 1, 1]}])")), "texture_frames[0].bigtexidx"},
      {OneEntity(R"({"type": "collidershape2d", "shapetype": "aabb", "v": [0, 0, 1]})"), "components[0].v"},
      {OneEntity(R"({"type": "collidershape2d", "v": [0, 0, 1, 1]})"), "components[0].shapetype"},
      {OneEntity(R"({"type": "anim_curves", "anim_list": 1})"), "components[0].anim_list"},
      {OneEntity(R"({"type": "anim_curves", "anim_list": [{"md5": "m", "json_path": "j", "bin_path": "b",
                  "active": 1, "blend_ratio": 1}]})"),
       "anim_list[0].active: expected true or false"},
      {OneEntity(R"({"type": "anim_curves", "anim_list": [{"md5": "m", "json_path": "j", "bin_path": "b",
                  "active": true}]})"),
       "anim_list[0].blend_ratio"},
      {OneEntity(R"({"type": "script", "path": "a.js", "script_type": "js", "properties": )" +
                 std::string(200, '[') + std::string(200, ']') + "}"),
       "nested deeper than"},
  };
  for (const Case& c : cases) {
    SceneDescription out;
    std::string error;
    EXPECT_EQ(Read(c.text, out, error), SceneReadStatus::kMalformed) << c.text;
    EXPECT_NE(error.find(c.where), std::string::npos) << "error: " << error << "\nwanted: " << c.where;
    EXPECT_TRUE(out.entities.empty());
  }
}

TEST(SceneDescription, NumbersConvertAndTruncate) {
  const std::string text = OneEntity(
      R"({"type": "sprite", "fps": true, "sort_layer": 300, "order_layer": -1.9,
          "texture_frames": [{"v": [false, 1, 2.5, 3, "extra ignored?"], "vt": [0, 0, 1, 1], "bigtexidx": 2.9}]})");
  SceneDescription out;
  std::string error;
  // A fifth element must still be a number: the whole array is numbers.
  EXPECT_EQ(Read(text, out, error), SceneReadStatus::kMalformed);

  // The same sprite with 99 as the fifth element is accepted: elements past the fourth are checked
  // for type and then dropped. The output and error used by the refused read are reused here.
  const std::string good = OneEntity(
      R"({"type": "sprite", "fps": true, "sort_layer": 300, "order_layer": -1.9,
          "texture_frames": [{"v": [false, 1, 2.5, 3, 99], "vt": [0, 0, 1, 1], "bigtexidx": 65535.5}]})");
  ASSERT_EQ(Read(good, out, error), SceneReadStatus::kOk) << error;
  // std::get throws if the component is of another type, so this line also checks that the reader
  // chose a sprite.
  const auto& sprite = std::get<SceneSprite>(out.entities[0].components[0]);
  EXPECT_EQ(sprite.fps, 1.0f);
  EXPECT_EQ(sprite.sortLayer, 300);
  EXPECT_EQ(sprite.orderLayer, -1);
  ASSERT_EQ(sprite.frames.size(), 1u);
  EXPECT_EQ(sprite.frames[0].quad, (std::array<float, 4>{0.f, 1.f, 2.5f, 3.f}));
  EXPECT_EQ(sprite.frames[0].textureIndex, 65535);
}

// Six components go in and four come out. "Script" and "particles" match no known type and are
// skipped before their other fields are looked at, which is why the numeric path in the first one
// does not refuse the document. A component with no type at all is an error instead.
TEST(SceneDescription, ComponentsInOrderUnknownTypesLeftOut) {
  const std::string text = OneEntity(
      R"({"type": "Script", "path": 1},
         {"type": "particles"},
         {"type": "transform", "localtrans": [1, 2, 3]},
         {"type": "collidershape2d", "shapetype": "circle", "v": [1, 2, 3, 4, 5]},
         {"type": "anim_curves", "anim_list": []},
         {"type": "script", "path": "s.js", "script_type": "js"})");
  SceneDescription out;
  std::string error;
  ASSERT_EQ(Read(text, out, error), SceneReadStatus::kOk) << error;
  const auto& c = out.entities[0].components;
  ASSERT_EQ(c.size(), 4u);
  // The transform keeps as many numbers as were given; no matrix size is enforced here. The
  // collider below takes the first four of its five.
  EXPECT_EQ(std::get<SceneTransform>(c[0]).localTrans, (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(std::get<SceneCollider>(c[1]).v, glm::vec4(1, 2, 3, 4));
  EXPECT_TRUE(std::get<SceneAnimCurves>(c[2]).clips.empty());
  // Absent properties give the text "null", the same as an explicit null in the next test.
  EXPECT_EQ(std::get<SceneScript>(c[3]).properties, "null");
}

// Properties stay JSON text instead of becoming typed fields. Keys are sorted by byte value, so
// "B" comes before "a", and the sorting reaches objects nested inside arrays, while array elements
// keep their order.
TEST(SceneDescription, PropertiesAreCompactWithSortedKeys) {
  struct Case {
    const char* properties;
    const char* text;
  } cases[] = {
      {R"({"b": 1, "a": [1, 2.5, {"z": null, "y": "s"}], "B": true})", R"({"B":true,"a":[1,2.5,{"y":"s","z":null}],"b":1})"},
      {R"("plain")", R"("plain")"},
      {"null", "null"},
      {"[ ]", "[]"},
  };
  for (const Case& c : cases) {
    SceneDescription out;
    std::string error;
    ASSERT_EQ(Read(OneEntity(std::string(R"({"type": "script", "path": "s.js", "script_type": "js", "properties": )") +
                             c.properties + "}"),
                   out, error),
              SceneReadStatus::kOk)
        << error;
    EXPECT_EQ(std::get<SceneScript>(out.entities[0].components[0]).properties, c.text);
  }
}

// Lays the floats out as raw bytes in the host's byte order, four bytes each, so the value at
// position n starts at byte offset 4n.
std::vector<unsigned char> Floats(const std::vector<float>& values) {
  std::vector<unsigned char> bytes(values.size() * sizeof(float));
  std::memcpy(bytes.data(), values.data(), bytes.size());
  return bytes;
}

// The data is 40 bytes long. The first type 2 section covers bytes 16 to 32 and the second 24 to
// 40, so they overlap and the second one's values remain. Type 4 would end at 36 + 2 * 4 = 44 and
// type 7 at 12 * 4 = 48, both past the end. An unusable section is dropped without refusing the
// clip.
TEST(AnimCurvesClipDescription, SectionsBecomeTracks) {
  const std::vector<unsigned char> data = Floats({0.f, 1.f, 2.f, 3.f, 10.f, 20.f, 30.f, 40.f, 5.f, 6.f});
  const std::string description = R"({"md5": "id", "total_frame_num": 8, "fps": 16, "section_desc": [
      {"section_type": 1, "offset": 0, "frame_unit_size": 4, "frame_num": 4},
      {"section_type": 2, "offset": 16, "frame_unit_size": 8, "frame_num": 2},
      {"section_type": 2, "offset": 24, "frame_unit_size": 8, "frame_num": 2},
      {"section_type": 3, "offset": 0, "frame_unit_size": 6, "frame_num": 2},
      {"section_type": 4, "offset": 36, "frame_unit_size": 4, "frame_num": 2},
      {"section_type": 5, "offset": 0, "frame_unit_size": 12, "frame_num": 0},
      {"section_type": 6, "offset": -4, "frame_unit_size": 4, "frame_num": 1},
      {"section_type": 7, "offset": 0, "frame_unit_size": 12, "frame_num": 4}]})";
  std::string error;
  auto clip = ReadAnimCurvesClip(Bytes(description), data, error);
  ASSERT_TRUE(clip) << error;
  EXPECT_EQ(clip->name, "id");
  EXPECT_EQ(clip->frameCount, 8);
  EXPECT_EQ(clip->fps, 16.0f);
  // Milliseconds: 8 frames at 16 per second last half a second.
  EXPECT_FLOAT_EQ(clip->duration, 500.0f);
  // Sizes 4 and 8 give tracks; a later section of a type replaces the earlier; a frame size of 6,
  // no frames, a negative offset and a range past the data give none.
  ASSERT_EQ(clip->packs.size(), 2u);
  // The cast gives null for another element type, so it checks that a frame size of 4 makes a
  // float track; the one below does the same for 8 and vec2.
  auto rotation = std::dynamic_pointer_cast<SampleFramePack<float>>(clip->packs.at(KEY_FRAME_ROTATION));
  ASSERT_TRUE(rotation);
  EXPECT_EQ(rotation->data, (std::vector<float>{0.f, 1.f, 2.f, 3.f}));
  auto translation = std::dynamic_pointer_cast<SampleFramePack<glm::vec2>>(clip->packs.at(KEY_FRAME_TRANSLATION));
  ASSERT_TRUE(translation);
  EXPECT_EQ(translation->data, (std::vector<glm::vec2>{{30.f, 40.f}, {5.f, 6.f}}));
}

// A missing or mistyped field refuses the whole clip, unlike a section whose fields are present
// but whose range cannot be used.
TEST(AnimCurvesClipDescription, BadDescriptionsGiveNoClip) {
  const std::vector<unsigned char> data = Floats({1.f});
  for (const char* text : {
           "", "[]", R"({"total_frame_num": 1, "fps": 1, "section_desc": []})",
           R"({"md5": "m", "total_frame_num": "1", "fps": 1, "section_desc": []})",
           R"({"md5": "m", "total_frame_num": 1, "fps": 1e12, "section_desc": []})",
           R"({"md5": "m", "total_frame_num": 1, "fps": 1, "section_desc": [{"section_type": 1}]})",
           R"({"md5": "m", "total_frame_num": 1, "fps": 1, "section_desc": [3]})",
       }) {
    // Declared inside the loop so that text left by an earlier case cannot satisfy the check for a
    // message.
    std::string error;
    EXPECT_FALSE(ReadAnimCurvesClip(Bytes(text), data, error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
  // Zero fps is accepted and gives an infinite duration, and a null section list counts as empty.
  std::string error;
  auto still = ReadAnimCurvesClip(Bytes(R"({"md5": "m", "total_frame_num": 3, "fps": 0, "section_desc": null})"), data,
                                  error);
  ASSERT_TRUE(still) << error;
  EXPECT_TRUE(std::isinf(still->duration));
  EXPECT_TRUE(still->packs.empty());
}

// The length is 1000 / fps * frames in milliseconds: 10 fps and 3 frames give 100 * 3 = 300. Zero
// fps gives infinity, so callers must be ready for a length that is not finite.
TEST(SceneSprite, LengthIsFrameTimeTimesFrames) {
  EXPECT_FLOAT_EQ(SpriteLengthMs(10.0f, 3), 300.0f);
  EXPECT_FLOAT_EQ(SpriteLengthMs(30.0f, 1), 1000.0f / 30.0f);
  EXPECT_TRUE(std::isinf(SpriteLengthMs(0.0f, 2)));
}

}  // namespace
}  // namespace kelo

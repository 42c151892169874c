// The default material parameters of the controller bundle, one "//@mparam" line each.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include <glm/vec3.hpp>

#include "modules/avt_components/params/controller_global_params.h"

namespace {

using Controller::ControllerGlobalParams;
using Controller::MaterialParamItem;
using Params = std::map<std::string, MaterialParamItem>;

// Feeds short texts to LoadMaterialParams and compares the map it fills, which is keyed by
// parameter name. Load starts from an empty map, and ExpectItem checks one entry whole: type,
// range and default. The tests go from the syntax of one line, through the ranges of each type and
// repeated names, to slider groups folded into vectors and descriptions that raise. This slider
// serves where only the text around the description matters.
const char kSlider[] = R"({"type": "slider", "min": 0, "max": 1, "default_value": 0.5})";

Params Load(const std::string& text) {
  Params params;
  ControllerGlobalParams::LoadMaterialParams(params, text);
  return params;
}

// The bounds are vectors for every type; a slider shows its one number in all three components. A
// missing name ends only this helper, since ASSERT returns from the function it stands in, and the
// calling test goes on.
void ExpectItem(const Params& params, const std::string& name, int32_t type, glm::vec3 min, glm::vec3 max,
                glm::vec3 value) {
  SCOPED_TRACE(name);
  auto it = params.find(name);
  ASSERT_NE(it, params.end());
  EXPECT_EQ(it->second.type, type);
  EXPECT_EQ(it->second.min, min);
  EXPECT_EQ(it->second.max, max);
  EXPECT_EQ(it->second.default_value, value);
}

TEST(MaterialParams, OneLineOneParameter) {
  struct Case {
    const char* what;
    std::string line;
    std::optional<std::string> name;  // none: the line adds nothing
  };
  const std::string slider = kSlider;
  // The name runs from the mark to one character before the brace and is then trimmed of spaces.
  // With a space before the brace nothing is lost, but "roughness{" gives up its last letter and
  // is filed as "roughnes".
  const Case cases[] = {
      {"leading spaces", "  //@mparam roughness " + slider + "\n", "roughness"},
      {"the character before the brace is dropped", "//@mparam roughness" + slider, "roughnes"},
      {"blanks around the name", "//@mparam   spaced name   " + slider, "spaced name"},
      {"carriage return at the end", "//@mparam crlf " + slider + "\r\n", "crlf"},
      {"brace right after the mark", "//@mparam " + slider, std::nullopt},
      {"a tab is not a space", "\t//@mparam tabbed " + slider, std::nullopt},
      {"no brace", "//@mparam nothing here", std::nullopt},
      {"mark without its space", "//@mparamx " + slider, std::nullopt},
      {"unknown type", R"(//@mparam vec {"type": "vector"})", std::nullopt},
      {"no type", R"(//@mparam untyped {"min": 1})", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Params params = Load(c.line);
    if (!c.name) {
      EXPECT_TRUE(params.empty());
      continue;
    }
    ExpectItem(params, *c.name, MaterialParamItem::kSlider, glm::vec3(0), glm::vec3(1), glm::vec3(0.5f));
    EXPECT_EQ(params.size(), 1u);
  }
}

TEST(MaterialParams, TypesFillTheirFixedRanges) {
  // A texture ignores the min 5 and default 3 written for it and keeps 0 to 1 with default 0. The
  // colour leaves out its green default, which reads as 0, and a slider without numbers gets 0 for
  // all three.
  const Params params = Load(
      "// a comment\n"
      R"(//@mparam base_map {"type": "texture", "min": 5, "default_value": 3})"
      "\n"
      R"(//@mparam tint {"type": "color", "default_r": 0.25, "default_b": 0.75})"
      "\n"
      R"(//@mparam bare {"type": "slider"})"
      "\n"
      R"(//@mparam gain {"type": "slider", "min": -2, "max": 4, "default_value": 1})");  // no final line feed
  ASSERT_EQ(params.size(), 4u);
  ExpectItem(params, "base_map", MaterialParamItem::kTexture, glm::vec3(0), glm::vec3(1), glm::vec3(0));
  ExpectItem(params, "tint", MaterialParamItem::kColor, glm::vec3(0), glm::vec3(1), glm::vec3(0.25f, 0.0f, 0.75f));
  ExpectItem(params, "bare", MaterialParamItem::kSlider, glm::vec3(0), glm::vec3(0), glm::vec3(0));
  ExpectItem(params, "gain", MaterialParamItem::kSlider, glm::vec3(-2), glm::vec3(4), glm::vec3(1));
}

TEST(MaterialParams, ALaterLineOfTheSameNameReplacesTheEarlier) {
  // The entry is replaced whole: the default is the texture's 0, and nothing of the slider's 0.5
  // is left.
  const Params params = Load(std::string("//@mparam p ") + kSlider + "\n" + R"(//@mparam p {"type": "texture"})");
  ExpectItem(params, "p", MaterialParamItem::kTexture, glm::vec3(0), glm::vec3(1), glm::vec3(0));
}

TEST(MaterialParams, SliderGroupsFoldIntoVectors) {
  // Every line ends in a line feed, so the results can be joined into one text. std::to_string
  // writes 1.5 as 1.500000, which is still a valid JSON number.
  auto slider = [](const char* name, float min, float max, float value) {
    return std::string("//@mparam ") + name + R"( {"type": "slider", "min": )" + std::to_string(min) + R"(, "max": )" +
           std::to_string(max) + R"(, "default_value": )" + std::to_string(value) + "}\n";
  };
  const Params all = Load(slider("scatter_smooth_power", 1, 2, 1.5f) + slider("scatter_smooth_scale", 3, 4, 3.5f) +
                          slider("scatter_smooth_offset", 5, 6, 5.5f) + slider("normal_second_shfit_x", -1, 1, 0.25f) +
                          slider("normal_second_shfit_y", -2, 2, 0.5f) + slider("other", 0, 1, 0));
  // Six lines leave three entries: three scatter sliders become one vector, two normal sliders
  // become one pair, and "other" stays as it is.
  ASSERT_EQ(all.size(), 3u);
  // Power, scale and offset fill x, y and z in that order, so the minimums 1, 3 and 5 become {1,
  // 3, 5}.
  ExpectItem(all, "scatter_smoothstep", MaterialParamItem::kColor, {1, 3, 5}, {2, 4, 6}, {1.5f, 3.5f, 5.5f});
  // A pair has no third slider; its z stays at the range 0 to 1 with default 0.
  ExpectItem(all, "normal_second_shfit", MaterialParamItem::kPair, {-1, -2, 0}, {1, 2, 1}, {0.25f, 0.5f, 0});
  EXPECT_EQ(all.count("other"), 1u);

  // An incomplete group folds nothing, and its parts go all the same.
  const Params partial = Load(slider("scatter_smooth_power", 1, 2, 1.5f) + slider("scatter_smooth_scale", 3, 4, 3.5f) +
                              slider("normal_second_shfit_y", -2, 2, 0.5f));
  EXPECT_TRUE(partial.empty());
}

TEST(MaterialParams, MalformedDescriptionsRaiseAndKeepTheLinesBefore) {
  struct Case {
    const char* what;
    const char* line;
  };
  const Case cases[] = {
      {"not JSON", "//@mparam broken {\"type\": \"slider\",\n"},
      {"text after the object", "//@mparam trailing {\"type\": \"slider\"} x\n"},
      {"a text where a number belongs", R"(//@mparam wrong {"type": "slider", "min": "low"})"},
      {"a number where the type belongs", R"(//@mparam typed {"type": 1})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The map is declared here and not taken from Load, because Load returns nothing when the call
    // throws and the entries read before the bad line could not be looked at.
    Params params;
    const std::string text =
        std::string("//@mparam first ") + kSlider + "\n" + c.line + "//@mparam after " + kSlider + "\n";
    // Lines are filed as they are read, so the exception leaves "first" in the caller's map and
    // the reading never gets to "after". A caller that catches it holds a partly filled map.
    EXPECT_THROW(ControllerGlobalParams::LoadMaterialParams(params, text), nlohmann::json::exception);
    EXPECT_EQ(params.count("first"), 1u);
    EXPECT_EQ(params.count("after"), 0u);
  }
}

}  // namespace

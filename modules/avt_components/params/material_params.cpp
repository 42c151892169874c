// The default material parameters: "//@mparam <name> {json}" lines of the controller bundle.
#include <string_view>

#include "modules/avt_components/instance/json_values.h"
#include "modules/avt_components/params/controller_global_params.h"
#include "utils/json_read.h"

namespace Controller {

namespace {

using nlohmann::json;

// The trailing space is part of the mark, so a tab after "mparam" makes the line describe nothing.
constexpr std::string_view kMark = "//@mparam ";

std::string_view TrimSpaces(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  // Both positions count from the start of the text: for "  ab " they are 2 and 3, which gives
  // length 2.
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The parameter a line describes; false for a line that describes none.
bool ParseLine(std::string_view line, std::string& name, MaterialParamItem& item) {
  if (const size_t first = line.find_first_not_of(' '); first != std::string_view::npos) line.remove_prefix(first);
  if (!line.starts_with(kMark)) return false;
  const std::string_view rest = line.substr(kMark.size());
  const size_t brace = rest.find('{');
  // A brace at 0 leaves no name, and brace - 1 below would wrap around. For "gloss {" the brace is
  // at 6, and the first 5 characters are the name.
  if (brace == std::string_view::npos || brace == 0) return false;
  // The character just before the "{" never belongs to the name.
  name = TrimSpaces(rest.substr(0, brace - 1));
  const json description = kelo::ParseJsonText(rest.substr(brace), "materials/default_param.txt");
  const std::string type = JsonStringOr(description, "type");
  if (type == "slider") {
    item.type = MaterialParamItem::kSlider;
    // A slider's one number fills all three lanes; Fold later reads it back from x.
    item.min = glm::vec3(JsonFloatOr(description, "min", 0.0f));
    item.max = glm::vec3(JsonFloatOr(description, "max", 0.0f));
    item.default_value = glm::vec3(JsonFloatOr(description, "default_value", 0.0f));
  } else if (type == "texture") {
    item = {MaterialParamItem::kTexture, glm::vec3(0.0f), glm::vec3(1.0f), glm::vec3(0.0f)};
  } else if (type == "color") {
    item = {MaterialParamItem::kColor, glm::vec3(0.0f), glm::vec3(1.0f),
            glm::vec3(JsonFloatOr(description, "default_r", 0.0f), JsonFloatOr(description, "default_g", 0.0f),
                      JsonFloatOr(description, "default_b", 0.0f))};
  } else {
    // The name is already written by now, so a caller may use it only after true.
    return false;
  }
  return true;
}

using Params = std::map<std::string, MaterialParamItem>;

// Parameters the shaders read as one vector, declared in the text as separate sliders. The parts
// go whether or not all of them were there to fold.
void Fold(Params& params, const std::string& folded, int32_t type, std::initializer_list<const char*> parts,
          const glm::vec3& min_fill, const glm::vec3& max_fill) {
  // With one part missing no vector is made, and an entry already under the folded name stays as
  // it was.
  bool all = true;
  for (const char* part : parts) all = all && params.count(part) != 0;
  if (all) {
    // The fills survive only in lanes that no part covers. A vec3 has three lanes, so there can be
    // at most three parts.
    MaterialParamItem item{type, min_fill, max_fill, glm::vec3(0.0f)};
    int lane = 0;
    for (const char* part : parts) {
      const MaterialParamItem& p = params.at(part);
      item.min[lane] = p.min.x;
      item.max[lane] = p.max.x;
      item.default_value[lane] = p.default_value.x;
      ++lane;
    }
    params[folded] = item;
  }
  for (const char* part : parts) params.erase(part);
}

}  // namespace

// Adds to what params already holds; when a name is declared twice, the later line wins.
void ControllerGlobalParams::LoadMaterialParams(Params& params, const std::string& text) {
  for (size_t start = 0; start < text.size();) {
    const size_t feed = text.find('\n', start);
    // The line keeps its newline, so start always moves forward, and a last line without one ends
    // at the text's size.
    const size_t end = feed == std::string::npos ? text.size() : feed + 1;
    std::string name;
    MaterialParamItem item;
    if (ParseLine(std::string_view(text).substr(start, end - start), name, item)) params[name] = item;
    start = end;
  }
  // Folding waits until every line is read, so the sliders may be declared in any order.
  Fold(params, "scatter_smoothstep", MaterialParamItem::kColor,
       {"scatter_smooth_power", "scatter_smooth_scale", "scatter_smooth_offset"}, glm::vec3(0.0f), glm::vec3(0.0f));
  // Two parts fill x and y; z keeps the fills, a range of 0 to 1, with default 0.
  Fold(params, "normal_second_shfit", MaterialParamItem::kPair, {"normal_second_shfit_x", "normal_second_shfit_y"},
       glm::vec3(0.0f), glm::vec3(0.0f, 0.0f, 1.0f));
}

}  // namespace Controller

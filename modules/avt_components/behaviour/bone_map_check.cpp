#include "modules/avt_components/behaviour/bone_map_check.h"

#include <map>
#include <optional>
#include <stdexcept>
#include <string_view>

#include <fmt/format.h>
#include <rapidjson/document.h>

#include "animator/base/leading_integer.h"
#include "core/mesh/package_floats.h"
#include "script/parsed_document.h"
#include "utils/json_read.h"

namespace Controller {
namespace {

using rapidjson::Value;

enum class Kind { kTranslation, kRotation, kScale };

struct TransformKey {
  const char* key;
  Kind kind;
};
constexpr TransformKey kNameFormKeys[] = {
    {"localpos", Kind::kTranslation}, {"localrot", Kind::kRotation}, {"localscale", Kind::kScale}};
constexpr TransformKey kIndexFormKeys[] = {{"pos", Kind::kTranslation}, {"rot", Kind::kRotation}, {"scale", Kind::kScale}};

[[noreturn]] void Refuse(const std::string& bone, const std::string& fault) {
  throw std::invalid_argument(fmt::format("bone map: bone \"{}\": {}", bone, fault));
}

std::string_view Text(const Value& v) { return {v.GetString(), v.GetStringLength()}; }

// An integer, or the leading integer of a string, as the readers take an index or a parent.
std::optional<int32_t> IndexValue(const Value& v) {
  if (v.IsInt()) return v.GetInt();
  if (v.IsString()) return animator::LeadingInteger(Text(v));
  return std::nullopt;
}

void CheckTransform(const std::string& bone, const Value& entry, const TransformKey& t) {
  const auto it = entry.FindMember(t.key);
  if (it == entry.MemberEnd() || !it->value.IsArray()) return;
  const Value& values = it->value;
  float squares = 0.0f;
  for (rapidjson::SizeType i = 0; i < values.Size(); ++i) {
    if (!values[i].IsNumber()) return;
    const auto value = static_cast<float>(values[i].GetDouble());
    if (!kelo::UsablePackageFloat(value))
      Refuse(bone, fmt::format("\"{}\" holds {}, not a finite value of at most {}", t.key, value, kelo::kMaxPackageFloat));
    if (t.kind == Kind::kScale && i < 3 && value == 0.0f) Refuse(bone, fmt::format("\"{}\" has a zero component", t.key));
    squares += value * value;
  }
  if (t.kind == Kind::kRotation && values.Size() == 4 && !(squares > 0.0f))
    Refuse(bone, fmt::format("\"{}\" is a rotation of length 0", t.key));
}

}  // namespace

void CheckBoneMapText(const std::string& text) {
  if (text.empty()) return;
  // The text ends at its first zero byte, for the parser as for the bound.
  if (kelo::JsonNestsTooDeep(text.c_str())) throw std::invalid_argument(kelo::NestingFault());
  rapidjson::Document doc;
  if (!kelo::ParseDocument(doc, text.c_str()) || !doc.IsObject() || doc.MemberCount() == 0) return;
  const Value& first = doc.MemberBegin()->value;
  const bool names = first.IsObject() && first.HasMember("parentname");

  // Each bone's parent by name; an empty name for a root.
  std::map<std::string, std::string> parents;
  std::map<int32_t, std::string> by_index;
  if (!names)
    for (const auto& member : doc.GetObject())
      if (member.value.IsObject())
        if (const auto it = member.value.FindMember("index"); it != member.value.MemberEnd())
          if (const std::optional<int32_t> index = IndexValue(it->value))
            by_index.emplace(*index, std::string(Text(member.name)));

  for (const auto& member : doc.GetObject()) {
    const std::string bone(Text(member.name));
    const Value& entry = member.value;
    if (!entry.IsObject()) return;
    for (const TransformKey& t : names ? kNameFormKeys : kIndexFormKeys) CheckTransform(bone, entry, t);
    if (names) {
      const auto it = entry.FindMember("parentname");
      if (it == entry.MemberEnd() || !it->value.IsString()) return;
      // A name that is no bone of the map marks a root, or a bone another map brings to the tree.
      parents[bone] = doc.HasMember(it->value) ? std::string(Text(it->value)) : std::string();
    } else {
      const auto it = entry.FindMember("parent");
      if (it == entry.MemberEnd()) return;
      const std::optional<int32_t> parent = IndexValue(it->value);
      if (!parent) return;
      if (*parent < 0) {
        parents[bone].clear();
        continue;
      }
      const auto found = by_index.find(*parent);
      if (found == by_index.end()) Refuse(bone, fmt::format("its parent index {} is no bone's index", *parent));
      parents[bone] = found->second;
    }
  }

  // Up from each bone: a chain longer than the map has bones comes back to itself somewhere.
  for (const auto& [bone, parent] : parents) {
    const std::string* at = &parent;
    for (size_t step = 0; !at->empty(); ++step) {
      if (*at == bone) Refuse(bone, "it is its own ancestor");
      if (step == parents.size()) Refuse(bone, "its ancestors form a cycle");
      const auto next = parents.find(*at);
      if (next == parents.end()) break;
      at = &next->second;
    }
  }
}

}  // namespace Controller

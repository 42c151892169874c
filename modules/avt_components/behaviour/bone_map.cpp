/*
 * Builds a skeleton description from JSON text that maps bone names to entries. The first entry
 * decides which of three forms the text has, and the other entries are read by that form. Parent
 * indices are then resolved to names, and a hash is taken over names, indices and parents. Text
 * that doesn't parse to an object leaves the map empty, while a faulty entry raises;
 * BoneMapOrEmpty turns that exception into a logged empty map.
 */
#include "modules/avt_components/behaviour/bone_map.h"

#include <cmath>
#include <stdexcept>

#include <rapidjson/document.h>

#include "modules/avt_components/behaviour/structure_hash.h"
#include "script/parsed_document.h"
#include "utils/log.h"
#include "utils/json_read.h"

namespace Controller {
namespace {

using rapidjson::Value;

// Never returns, which is why ReadInt may end with a call to it instead of a return.
[[noreturn]] void Refuse(const std::string& bone, const char* key, const char* what) {
  throw std::invalid_argument("bone map: bone \"" + bone + "\": \"" + key + "\" " + what);
}

// The reference points into the parsed document and is valid only as long as that lives.
const Value& Required(const Value& entry, const std::string& bone, const char* key) {
  const auto it = entry.FindMember(key);
  if (it == entry.MemberEnd()) Refuse(bone, key, "is missing");
  return it->value;
}

// A JSON integer of 32 bits, or (when strings are allowed) the leading decimal integer of a
// string, as std::stoi reads it.
int32_t ReadInt(const Value& v, const std::string& bone, const char* key, bool stringAllowed) {
  if (v.IsInt()) return v.GetInt();
  // Separates integers that are too large from values of the wrong kind: 2147483648 raises
  // out_of_range here, while 1.5 goes on to Refuse.
  if (v.IsInt64() || v.IsUint64()) throw std::out_of_range("bone map: bone \"" + bone + "\": \"" + key + "\" is beyond 32 bits");
  // "12abc" reads as 12; text without a leading number, or with one beyond the range, makes stoi
  // raise.
  if (stringAllowed && v.IsString()) return std::stoi(std::string(v.GetString(), v.GetStringLength()));
  Refuse(bone, key, "is not a 32-bit integer");
}

std::string ReadString(const Value& v, const std::string& bone, const char* key) {
  if (!v.IsString()) Refuse(bone, key, "is not a string");
  return {v.GetString(), v.GetStringLength()};
}

// Element i of the array sets component i, for as many components as both have.
template <typename Vec>
void ReadComponents(const Value& v, const std::string& bone, const char* key, Vec& out) {
  if (!v.IsArray()) Refuse(bone, key, "is not an array");
  // A short array leaves the remaining components as the caller set them, and surplus elements are
  // neither read nor checked.
  for (rapidjson::SizeType i = 0; i < v.Size() && i < rapidjson::SizeType(Vec::length()); ++i) {
    if (!v[i].IsNumber()) Refuse(bone, key, "holds a value that is not a number");
    out[int(i)] = float(v[i].GetDouble());
  }
}

// Reads the transform arrays that are present; a "localrot" counts only with exactly four values.
void ReadTransforms(const Value& entry, const std::string& name, Bone& bone) {
  if (const auto it = entry.FindMember("localpos"); it != entry.MemberEnd())
    ReadComponents(it->value, name, "localpos", bone.localpos);
  if (const auto it = entry.FindMember("localrot"); it != entry.MemberEnd()) {
    glm::vec4 xyzw(0.0f, 0.0f, 0.0f, 1.0f);
    ReadComponents(it->value, name, "localrot", xyzw);
    // A rotation comes normalised; one of length 0 (refused where packages are taken) stays.
    const float length = glm::length(xyzw);
    // The guard avoids dividing by zero or by an infinite length. For example, [0, 0, 0, 2] has
    // length 2 and becomes [0, 0, 0, 1].
    if (length > 0.0f && std::isfinite(length)) xyzw /= length;
    // The array holds x, y, z, w, but the glm constructor takes w first. Size() is valid here
    // because ReadComponents has already refused anything but an array.
    if (it->value.Size() == 4) bone.localrot = glm::quat(xyzw.w, xyzw.x, xyzw.y, xyzw.z);
  }
  if (const auto it = entry.FindMember("localscale"); it != entry.MemberEnd())
    ReadComponents(it->value, name, "localscale", bone.localscale);
}

// Only the first entry is examined. If it has a parentname but lacks one of the three transforms,
// transforms in later entries are ignored as well.
int32_t FormOf(const Value& first) {
  if (!first.HasMember("parentname")) return BoneMap::kIndexParentForm;
  const bool transforms = first.HasMember("localpos") && first.HasMember("localrot") && first.HasMember("localscale");
  return transforms ? BoneMap::kParentNameTransformForm : BoneMap::kParentNameForm;
}

}  // namespace

BoneMap::BoneMap(const std::string& text) {
  if (text.empty()) return;
  if (!kelo::NestingWithinLimit(text.c_str(), "the bone map")) return;
  rapidjson::Document doc;
  // The text ends at its first zero byte.
  if (!kelo::ParseDocument(doc, text.c_str()) || !doc.IsObject()) {
    KLOGW(LOG_MODULE_AVT, "{}: invalid bone_map_str", "BoneMap");
    return;
  }
  // Must come before MemberBegin is dereferenced, as an empty object has no first member.
  if (doc.MemberCount() == 0) return;

  const Value& first = doc.MemberBegin()->value;
  if (!first.IsObject()) Refuse(doc.MemberBegin()->name.GetString(), "", "is not an object");
  const int32_t form = FormOf(first);

  std::map<std::string, int32_t> parents;  // form 0: parent index by bone
  for (const auto& member : doc.GetObject()) {
    const std::string name(member.name.GetString(), member.name.GetStringLength());
    const Value& entry = member.value;
    if (!entry.IsObject()) Refuse(name, "", "is not an object");
    Bone bone;
    if (form == kIndexParentForm) {
      bone.index = ReadInt(Required(entry, name, "index"), name, "index", true);
      // Kept aside because a parent index may refer to a bone that comes later in the text; it is
      // resolved once all bones are known.
      parents[name] = ReadInt(Required(entry, name, "parent"), name, "parent", true);
    } else {
      bone.index = ReadInt(Required(entry, name, "index"), name, "index", false);
      bone.parentname = ReadString(Required(entry, name, "parentname"), name, "parentname");
      if (form == kParentNameTransformForm) ReadTransforms(entry, name, bone);
    }
    bones[name] = std::move(bone);  // a repeated name replaces the earlier bone
  }

  if (form == kIndexParentForm) {
    // The last bone in name order wins where several share an index.
    std::map<int32_t, const std::string*> byIndex;
    // The stored pointers refer to the keys of bones, which gains no entries while byIndex is in
    // use.
    for (const auto& [name, bone] : bones) byIndex[bone.index] = &name;
    const auto count = int64_t(bones.size());
    for (auto& [name, bone] : bones) {
      const int32_t p = parents[name];
      const auto it = byIndex.find(p);
      // With hips (index 0, parent -1) and spine (index 1, parent 0), hips gets "NULL" and spine
      // gets "hips". A parent index at or above the bone count also gives "NULL", even if some
      // bone carries that index.
      bone.parentname = p >= 0 && p < count && it != byIndex.end() ? *it->second : "NULL";
    }
  }

  // Each bone adds a line such as "spine_1_hips". Transforms are left out, so skeletons that
  // differ only in them get the same hash.
  std::string structure;
  for (const auto& [name, bone] : bones) {
    structure += name;
    structure += '_';
    structure += std::to_string(bone.index);
    structure += '_';
    // A parent name that is not in the map is hashed as "NULL", though the bone itself keeps the
    // name it was given.
    structure += bones.count(bone.parentname) ? bone.parentname : "NULL";
    structure += '\n';
  }
  format = form;
  hashCode = StructureHashCode(structure);
}

std::vector<int32_t> BoneMap::GetMaskArray(const std::vector<std::string>& names) const {
  if (bones.empty()) return {0};
  // The slots follow bone indices, not name order. With three bones and the name of the one at
  // index 1, the mask is {1, 0, 1}; unknown names and indices outside the mask are skipped.
  std::vector<int32_t> mask(bones.size(), 1);
  for (const std::string& name : names) {
    const auto it = bones.find(name);
    if (it != bones.end() && it->second.index >= 0 && size_t(it->second.index) < mask.size())
      mask[size_t(it->second.index)] = 0;
  }
  return mask;
}

// One faulty bone discards the whole map, so callers never get a partly filled one; who only
// labels the log line.
BoneMap BoneMapOrEmpty(const std::string& text, const char* who) {
  try {
    return BoneMap(text);
  } catch (const std::exception& e) {
    KLOGE(LOG_MODULE_AVT, "{}: the bone map is invalid and is left empty: {}", who, e.what());
    return BoneMap();
  }
}

}  // namespace Controller

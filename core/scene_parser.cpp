#include "core/scene_parser.h"
#include "utils/json_read.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <string_view>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

const std::unordered_map<std::string, KELO_COMPONENT_TYPE>& component_map =
    *new std::unordered_map<std::string, KELO_COMPONENT_TYPE>{
    {"script", KELO_COMPONENT_SCRIPT},
    {"transform", KELO_COMPONENT_TRANSFORM},
    {"sprite", KELO_COMPONENT_SPRITE},
    {"collidershape2d", KELO_COMPONENT_COLLIDER_SHAPE_2D},
    {"anim_curves", KELO_COMPONENT_ANIM_CURVES},
};

namespace kelo {

namespace {

using json = nlohmann::json;

bool Fail(std::string& error, std::string what) {
  error = std::move(what);
  return false;
}

// Puts the location of the failing value in front of the message raised below it.
bool Within(std::string& error, std::string_view where) {
  error.insert(0, fmt::format("{}{}", where, !error.empty() && error.front() == ':' ? "" : "."));
  return false;
}

const json* Member(const json& object, const char* key) {
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// A list: null, an array or an empty object (the counting rule gives those a length); anything
// else cannot be taken by index.
bool Elements(const json* value, const char* key, const json::array_t*& out, std::string& error) {
  static const auto& kEmpty = *new json::array_t();
  if (!value || value->is_null() || (value->is_object() && value->empty())) {
    out = &kEmpty;
    return true;
  }
  if (!value->is_array()) return Fail(error, fmt::format("{}: expected an array", key));
  out = &value->get_ref<const json::array_t&>();
  return true;
}

bool ReadString(const json& object, const char* key, std::string& out, std::string& error) {
  const json* v = Member(object, key);
  if (!v || !v->is_string()) return Fail(error, fmt::format("{}: expected a string", key));
  out = v->get_ref<const std::string&>();
  return true;
}

bool ReadBool(const json& object, const char* key, bool& out, std::string& error) {
  const json* v = Member(object, key);
  if (!v || !v->is_boolean()) return Fail(error, fmt::format("{}: expected true or false", key));
  out = v->get<bool>();
  return true;
}

// Numbers, and true/false as 1/0.
bool ToDouble(const json& v, double& out) {
  if (v.is_boolean()) out = v.get<bool>() ? 1.0 : 0.0;
  else if (v.is_number()) out = v.get<double>();
  else return false;
  return true;
}

bool ToFloat(const json& v, float& out) {
  double d = 0.0;
  if (!ToDouble(v, d) || !(std::fabs(d) <= FLT_MAX)) return false;
  out = static_cast<float>(d);
  return true;
}

// Truncated toward zero; false outside [lo, hi].
bool ToInteger(const json& v, int64_t lo, int64_t hi, int64_t& out) {
  if (v.is_boolean()) {
    out = v.get<bool>() ? 1 : 0;
  } else if (v.is_number_unsigned()) {
    const uint64_t u = v.get<uint64_t>();
    if (u > static_cast<uint64_t>(hi)) return false;
    out = static_cast<int64_t>(u);
  } else if (v.is_number_integer()) {
    out = v.get<int64_t>();
  } else if (v.is_number_float()) {
    const double d = std::trunc(v.get<double>());
    if (!(d >= static_cast<double>(lo) && d <= static_cast<double>(hi))) return false;
    out = static_cast<int64_t>(d);
  } else {
    return false;
  }
  return out >= lo && out <= hi;
}

bool ReadFloat(const json& object, const char* key, float& out, std::string& error) {
  const json* v = Member(object, key);
  if (!v || !ToFloat(*v, out)) return Fail(error, fmt::format("{}: expected a number in float range", key));
  return true;
}

template <typename T>
bool ReadInteger(const json& object, const char* key, T& out, std::string& error) {
  const json* v = Member(object, key);
  int64_t n = 0;
  if (!v || !ToInteger(*v, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), n))
    return Fail(error, fmt::format("{}: expected an integer from {} to {}", key, std::numeric_limits<T>::min(),
                                   std::numeric_limits<T>::max()));
  out = static_cast<T>(n);
  return true;
}

// An array of numbers with at least `minimum` of them; each is handed to put(index, value).
template <typename Put>
bool ReadFloats(const json& object, const char* key, size_t minimum, Put&& put, std::string& error) {
  const json* v = Member(object, key);
  if (!v || !v->is_array() || v->size() < minimum)
    return Fail(error, fmt::format("{}: expected an array of at least {} numbers", key, minimum));
  size_t i = 0;
  for (const json& element : *v) {
    float f = 0.0f;
    if (!ToFloat(element, f)) return Fail(error, fmt::format("{}[{}]: expected a number in float range", key, i));
    put(i++, f);
  }
  return true;
}

bool ReadScript(const json& c, SceneScript& out, std::string& error) {
  if (!ReadString(c, "path", out.path, error) || !ReadString(c, "script_type", out.scriptType, error)) return false;
  const json* properties = Member(c, "properties");
  out.properties = properties ? properties->dump(-1, ' ', false, json::error_handler_t::replace) : "null";
  return true;
}

bool ReadTransform(const json& c, SceneTransform& out, std::string& error) {
  return ReadFloats(c, "localtrans", 0, [&out](size_t, float f) { out.localTrans.push_back(f); }, error);
}

bool ReadSpriteFrame(const json& f, SpriteFrame& out, std::string& error) {
  if (!f.is_object()) return Fail(error, ": expected an object");
  return ReadFloats(f, "v", 4, [&out](size_t i, float x) { if (i < 4) out.quad[i] = x; }, error) &&
         ReadFloats(f, "vt", 4, [&out](size_t i, float x) { if (i < 4) out.texRect[i] = x; }, error) &&
         ReadInteger(f, "bigtexidx", out.textureIndex, error);
}

bool ReadSprite(const json& c, SceneSprite& out, std::string& error) {
  const json::array_t* frames = nullptr;
  if (!Elements(Member(c, "texture_frames"), "texture_frames", frames, error) ||
      !ReadFloat(c, "fps", out.fps, error) || !ReadInteger(c, "sort_layer", out.sortLayer, error) ||
      !ReadInteger(c, "order_layer", out.orderLayer, error))
    return false;
  out.frames.resize(frames->size());
  for (size_t i = 0; i < frames->size(); ++i) {
    if (!ReadSpriteFrame((*frames)[i], out.frames[i], error)) return Within(error, fmt::format("texture_frames[{}]", i));
  }
  return true;
}

bool ReadCollider(const json& c, SceneCollider& out, std::string& error) {
  return ReadString(c, "shapetype", out.shapeType, error) &&
         ReadFloats(c, "v", 4, [&out](size_t i, float x) { if (i < 4) out.v[static_cast<int>(i)] = x; }, error);
}

bool ReadClipRef(const json& r, SceneClipRef& out, std::string& error) {
  if (!r.is_object()) return Fail(error, ": expected an object");
  return ReadString(r, "md5", out.md5, error) && ReadString(r, "json_path", out.jsonPath, error) &&
         ReadString(r, "bin_path", out.binPath, error) && ReadBool(r, "active", out.blend.active, error) &&
         ReadFloat(r, "blend_ratio", out.blend.blendRatio, error);
}

bool ReadAnimCurves(const json& c, SceneAnimCurves& out, std::string& error) {
  const json::array_t* list = nullptr;
  if (!Elements(Member(c, "anim_list"), "anim_list", list, error)) return false;
  out.clips.resize(list->size());
  for (size_t i = 0; i < list->size(); ++i) {
    if (!ReadClipRef((*list)[i], out.clips[i], error)) return Within(error, fmt::format("anim_list[{}]", i));
  }
  return true;
}

template <typename T>
bool ReadComponentAs(const json& c, std::vector<SceneComponent>& out, std::string& error,
                     bool (*read)(const json&, T&, std::string&)) {
  T record;
  if (!read(c, record, error)) return false;
  out.emplace_back(std::move(record));
  return true;
}

bool ReadComponent(const json& c, std::vector<SceneComponent>& out, std::string& error) {
  if (!c.is_object()) return Fail(error, ": expected an object");
  std::string type;
  if (!ReadString(c, "type", type, error)) return false;
  auto it = component_map.find(type);
  if (it == component_map.end()) return true;  // not a component of this system
  switch (it->second) {
    case KELO_COMPONENT_SCRIPT:
      return ReadComponentAs<SceneScript>(c, out, error, ReadScript);
    case KELO_COMPONENT_TRANSFORM:
      return ReadComponentAs<SceneTransform>(c, out, error, ReadTransform);
    case KELO_COMPONENT_SPRITE:
      return ReadComponentAs<SceneSprite>(c, out, error, ReadSprite);
    case KELO_COMPONENT_COLLIDER_SHAPE_2D:
      return ReadComponentAs<SceneCollider>(c, out, error, ReadCollider);
    case KELO_COMPONENT_ANIM_CURVES:
      return ReadComponentAs<SceneAnimCurves>(c, out, error, ReadAnimCurves);
  }
  return true;
}

bool ReadEntity(const json& e, SceneEntity& out, std::string& error) {
  if (!e.is_object()) return Fail(error, ": expected an object");
  if (!ReadString(e, "name", out.name, error)) return false;
  const json::array_t* components = nullptr;
  if (!Elements(Member(e, "components"), "components", components, error)) return false;
  out.components.reserve(components->size());
  for (size_t i = 0; i < components->size(); ++i) {
    if (!ReadComponent((*components)[i], out.components, error))
      return Within(error, fmt::format("components[{}]", i));
  }
  return true;
}

json ParseDocument(const std::vector<unsigned char>& bytes, std::string& error) {
  // Its caller names the file in the one line that reports it.
  if (kelo::JsonNestsTooDeep(kelo::TextOf(bytes))) {
    error = kelo::NestingFault();
    return json(json::value_t::discarded);
  }
  json doc = kelo::ParseJsonWithinDepth<json>(kelo::TextOf(bytes), false);
  if (doc.is_discarded()) error = "not a JSON document";
  return doc;
}

// Milliseconds of `frames` frames at `fps`; infinite for a rate of 0.
float LengthMs(float fps, float frames) {
  return fps != 0.0f ? (1000.0f / fps) * frames : std::numeric_limits<float>::infinity();
}

}  // namespace

SceneReadStatus ReadSceneDescription(const std::vector<unsigned char>& bytes, SceneDescription& out,
                                     std::string& error) {
  out.entities.clear();
  error.clear();
  const json doc = ParseDocument(bytes, error);
  if (doc.is_discarded()) return SceneReadStatus::kMalformed;
  if (!doc.is_object() || !doc.contains("scene")) {
    error = "not an object with a \"scene\" key";
    return SceneReadStatus::kNotAScene;
  }
  const json::array_t* list = nullptr;
  if (!Elements(&doc["scene"], "scene", list, error)) return SceneReadStatus::kMalformed;
  out.entities.resize(list->size());
  for (size_t i = 0; i < list->size(); ++i) {
    if (!ReadEntity((*list)[i], out.entities[i], error)) {
      Within(error, fmt::format("scene[{}]", i));
      out.entities.clear();
      return SceneReadStatus::kMalformed;
    }
  }
  return SceneReadStatus::kOk;
}

std::shared_ptr<AnimCurvesClip> ReadAnimCurvesClip(const std::vector<unsigned char>& description,
                                                   const std::vector<unsigned char>& frames, std::string& error) {
  error.clear();
  const json doc = ParseDocument(description, error);
  if (doc.is_discarded()) return nullptr;
  if (!doc.is_object()) {
    Fail(error, "not an object");
    return nullptr;
  }
  auto clip = std::make_shared<AnimCurvesClip>();
  int32_t fps = 0;
  const json::array_t* sections = nullptr;
  if (!ReadString(doc, "md5", clip->name, error) || !ReadInteger(doc, "total_frame_num", clip->frameCount, error) ||
      !ReadInteger(doc, "fps", fps, error) || !Elements(Member(doc, "section_desc"), "section_desc", sections, error))
    return nullptr;
  clip->fps = static_cast<float>(fps);
  clip->duration = LengthMs(clip->fps, static_cast<float>(clip->frameCount));
  for (size_t i = 0; i < sections->size(); ++i) {
    const json& s = (*sections)[i];
    int32_t type = 0, offset = 0, size = 0, count = 0;
    if (!s.is_object()) {
      Fail(error, fmt::format("section_desc[{}]: expected an object", i));
      return nullptr;
    }
    if (!ReadInteger(s, "section_type", type, error) || !ReadInteger(s, "offset", offset, error) ||
        !ReadInteger(s, "frame_unit_size", size, error) || !ReadInteger(s, "frame_num", count, error)) {
      Within(error, fmt::format("section_desc[{}]", i));
      return nullptr;
    }
    if ((size != 4 && size != 8 && size != 12) || count <= 0 || offset < 0) continue;
    const auto channel = static_cast<eKeyFrameSeniorType>(type);
    std::shared_ptr<BaseSampleFramePack> pack = AnimCurvesClip::MakePack(channel, frames, offset, size, count);
    if (pack) clip->packs[channel] = std::move(pack);
  }
  return clip;
}

float SpriteLengthMs(float fps, size_t frameCount) { return LengthMs(fps, static_cast<float>(frameCount)); }

}  // namespace kelo

#include "modules/physics/engine/physics_json.h"
#include "utils/json_read.h"

#include <cmath>
#include <limits>

namespace kelo::physics::json {

namespace {

bool IsScalar(const Json::Value& v) { return !v.isArray() && !v.isObject(); }

// Integers the library converts without raising; a float is truncated toward zero.
template <typename T>
bool ReadInteger(const Json::Value& v, bool fits, T (Json::Value::*as)() const, T& out) {
  if (v.isNull() || v.isBool() || fits) {
    out = (v.*as)();
    return true;
  }
  if (!v.isDouble()) return false;
  const double d = std::trunc(v.asDouble());
  if (!(d >= std::numeric_limits<T>::min() && d <= std::numeric_limits<T>::max())) return false;
  out = static_cast<T>(d);
  return true;
}

}  // namespace

bool ReadFloat(const Json::Value& v, float& out) {
  if (!IsScalar(v) || v.isString()) return false;
  out = v.asFloat();  // null 0, booleans 1 or 0
  return true;
}

bool ReadInt(const Json::Value& v, int32_t& out) { return ReadInteger<Json::Int>(v, v.isInt(), &Json::Value::asInt, out); }

bool ReadUInt(const Json::Value& v, uint32_t& out) {
  return ReadInteger<Json::UInt>(v, v.isUInt(), &Json::Value::asUInt, out);
}

bool ReadString(const Json::Value& v, std::string& out) {
  if (!IsScalar(v)) return false;
  out = v.asString();
  return true;
}

bool ReadVec3(const Json::Value& v, glm::vec3& out) {
  out = glm::vec3(0.0f);
  if (v.isNull()) return true;
  if (!v.isArray()) return false;
  for (Json::ArrayIndex i = 0; i < 3; ++i)
    if (!ReadFloat(v[i], out[static_cast<int>(i)])) return false;
  return true;
}

bool Parse(Json::CharReader& reader, const std::string& text, Json::Value& root) {
  std::string errors;
  try {
    return reader.parse(text.data(), text.data() + text.size(), &root, &errors);
  } catch (const Json::Exception&) {  // the reader's only throw: a value nested past its stack limit
    kelo::LogNestingRefusal("the physics JSON");
    root = Json::Value();
    return false;
  }
}

Json::CharReader* NewReader() {
  Json::CharReaderBuilder builder;  // comments collected and allowed, any root
  // The reader's own bound, since comments hide brackets from any count made before it. It counts
  // a value in the innermost array or object as a level too, so it refuses a little early there.
  builder["stackLimit"] = kelo::kMaxNestingDepth;
  return builder.newCharReader();
}

Json::StreamWriter* NewWriter() {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  return builder.newStreamWriter();
}

}  // namespace kelo::physics::json

/*
 * Turns physics JSON text into a JsonCpp tree and reads typed values out of it, reporting failure
 * through a bool. Parse runs rapidjson's reader, whose events Builder turns directly into nodes of
 * the caller's root, so the depth and value limits stop the work midway. The Read functions check
 * a value's kind before calling the JsonCpp conversion that would raise on a wrong one.
 */
#include "modules/physics/engine/physics_json.h"

#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "script/parse_work.h"
#include "utils/count_limits.h"
#include "utils/json_read.h"
#include "utils/log.h"

namespace kelo::physics::json {

namespace {

bool IsScalar(const Json::Value& v) { return !v.isArray() && !v.isObject(); }

// Integers the library converts without raising; a float is truncated toward zero.
template <typename T>
bool ReadInteger(const Json::Value& v, bool fits, T (Json::Value::*as)() const, T& out) {
  // JsonCpp's isInt and isUInt also accept a double with a whole value in range. Other doubles go
  // on to truncation: 2.7 gives 2, and -0.5 gives 0 even for an unsigned result.
  if (v.isNull() || v.isBool() || fits) {
    out = (v.*as)();
    return true;
  }
  if (!v.isDouble()) return false;
  const double d = std::trunc(v.asDouble());
  // The negated test refuses NaN too, and keeps the cast below from an out-of-range value, which
  // would be undefined.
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

// Indexing a const array past its end yields null, which ReadFloat takes as 0, so [1, 2] gives (1,
// 2, 0). Elements after the third are not looked at. A refusal can leave out partly filled: [1,
// "a"] leaves (1, 0, 0).
bool ReadVec3(const Json::Value& v, glm::vec3& out) {
  out = glm::vec3(0.0f);
  if (v.isNull()) return true;
  if (!v.isArray()) return false;
  for (Json::ArrayIndex i = 0; i < 3; ++i)
    if (!ReadFloat(v[i], out[static_cast<int>(i)])) return false;
  return true;
}

namespace {

// What a value takes once built, beside a string's bytes: the value and its place in its array or
// object (a node of the map each keeps its members in).
constexpr uint64_t kBuiltValueBytes = 128;

// Builds the value of a text from the parser's events, one value at a time, each a step of the
// parse's work.
class Builder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, Builder> {
 public:
  explicit Builder(Json::Value& root) : root_(root) {}

  // Put's pointer converts to the handler's bool, so null tells the reader to stop.
  bool Null() { return Put(Json::Value()); }
  bool Bool(bool b) { return Put(Json::Value(b)); }
  // Integers are the reader's: a signed value while one holds them, unsigned past it.
  bool Int(int i) { return Put(Json::Value(Json::LargestInt(i))); }
  // The reader reports a plain 0 here, not through Int. Storing it as signed gives it the intValue
  // type that IsIntegerZero looks for.
  bool Uint(unsigned u) { return Put(Json::Value(Json::LargestInt(u))); }
  bool Int64(int64_t i) { return Put(Json::Value(Json::LargestInt(i))); }
  bool Uint64(uint64_t u) {
    return Put(u <= uint64_t(Json::Value::maxLargestInt) ? Json::Value(Json::LargestInt(u))
                                                        : Json::Value(Json::LargestUInt(u)));
  }
  bool Double(double d) { return Put(Json::Value(d)); }
  bool String(const char* text, rapidjson::SizeType length, bool) {
    return Put(Json::Value(text, text + length), length);
  }
  // One slot is enough: Put uses the key before any key of a nested object can overwrite it.
  bool Key(const char* text, rapidjson::SizeType length, bool) {
    key_.assign(text, length);
    return true;
  }
  bool StartObject() { return Open(Json::objectValue); }
  bool EndObject(rapidjson::SizeType) { return Close(); }
  bool StartArray() { return Open(Json::arrayValue); }
  bool EndArray(rapidjson::SizeType) { return Close(); }

  const char* refusal() const { return refusal_; }

 private:
  // Attaches a value to the innermost open container, or makes it the root when none is open. Only
  // that container gains children, so the pointers in open_ stay valid. A duplicate key replaces
  // the earlier value, yet both count toward the limit.
  Json::Value* Put(Json::Value value, uint64_t bytes = 0) {
    if (++values_ > kMaxPhysicsTextValues) {
      refusal_ = "more values than the limit";
      return nullptr;
    }
    work_.Built(kBuiltValueBytes + bytes);
    if (open_.empty()) return &(root_ = std::move(value));
    Json::Value& parent = *open_.back();
    if (parent.isArray()) return &parent.append(std::move(value));
    return &(parent[key_] = std::move(value));
  }
  // Only containers count toward depth; a scalar inside the deepest allowed one is accepted.
  bool Open(Json::ValueType type) {
    if (open_.size() >= size_t(kMaxNestingDepth)) {
      refusal_ = "nested too deep";
      return false;
    }
    Json::Value* value = Put(Json::Value(type));
    if (value) open_.push_back(value);
    return value != nullptr;
  }
  bool Close() {
    open_.pop_back();
    return true;
  }

  Json::Value& root_;
  std::vector<Json::Value*> open_;
  std::string key_;
  uint64_t values_ = 0;
  const char* refusal_ = nullptr;
  ParseWork work_;
};

constexpr unsigned kParseFlags =
    rapidjson::kParseCommentsFlag | rapidjson::kParseStopWhenDoneFlag | rapidjson::kParseFullPrecisionFlag;

}  // namespace

bool Parse(std::string_view text, Json::Value& root) {
  root = Json::Value();
  if (text.size() > kMaxPhysicsTextBytes) {
    KLOGE(LOG_MODULE_PHYSICS, "the physics JSON: {} bytes, above the limit of {}", text.size(), kMaxPhysicsTextBytes);
    return false;
  }
  // rapidjson would take a UTF-8 byte order mark for an invalid value.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  Builder builder(root);
  rapidjson::MemoryStream stream(text.data(), text.size());
  rapidjson::Reader reader;
  const bool parsed = !reader.Parse<kParseFlags>(stream, builder).IsError();
  if (builder.refusal()) {
    // The refusals are told apart by their text, so this literal must match the one in Open.
    if (std::string_view(builder.refusal()) == "nested too deep") kelo::LogNestingRefusal("the physics JSON");
    else KLOGE(LOG_MODULE_PHYSICS, "the physics JSON: more than {} values, the limit", kMaxPhysicsTextValues);
  }
  // Builder writes straight into root, so a failed parse would otherwise leave half a tree there.
  if (!parsed) root = Json::Value();
  return parsed;
}

// The caller owns the writer and must delete it.
Json::StreamWriter* NewWriter() {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  return builder.newStreamWriter();
}

}  // namespace kelo::physics::json

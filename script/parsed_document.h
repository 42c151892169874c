// A rapidjson document parsed from a text an item gives (a bone map, a skeleton), with the parse's
// work the item's (script/parse_work.h): each value the document is built with is a step, and its
// bytes count against the item's memory limit while the native runs.
#pragma once

#include <cstdint>

#include <rapidjson/document.h>
#include <rapidjson/reader.h>

#include "script/parse_work.h"

namespace kelo {

// The events a parser sends the document, each value counted before it is built.
template <typename Handler>
class CountedEvents {
 public:
  using Ch = typename Handler::Ch;
  using Size = rapidjson::SizeType;
  CountedEvents(Handler& handler, ParseWork& work) : handler_(handler), work_(work) {}

  bool Null() { return Built() && handler_.Null(); }
  bool Bool(bool b) { return Built() && handler_.Bool(b); }
  bool Int(int i) { return Built() && handler_.Int(i); }
  bool Uint(unsigned u) { return Built() && handler_.Uint(u); }
  bool Int64(int64_t i) { return Built() && handler_.Int64(i); }
  bool Uint64(uint64_t u) { return Built() && handler_.Uint64(u); }
  bool Double(double d) { return Built() && handler_.Double(d); }
  bool RawNumber(const Ch* s, Size n, bool copy) { return Built(n) && handler_.RawNumber(s, n, copy); }
  bool String(const Ch* s, Size n, bool copy) { return Built(n) && handler_.String(s, n, copy); }
  bool Key(const Ch* s, Size n, bool copy) { return Built(n) && handler_.Key(s, n, copy); }
  bool StartObject() { return Built() && handler_.StartObject(); }
  bool EndObject(Size members) { return handler_.EndObject(members); }
  bool StartArray() { return Built() && handler_.StartArray(); }
  bool EndArray(Size elements) { return handler_.EndArray(elements); }

 private:
  // A value of the document, and the text it copies.
  static constexpr uint64_t kValueBytes = sizeof(rapidjson::Value);
  bool Built(uint64_t text = 0) {
    work_.Built(kValueBytes + text);
    return true;
  }

  Handler& handler_;
  ParseWork& work_;
};

// Parses the text, which ends at its first zero byte, into the document: false, and the document
// null, where it is no JSON text.
template <unsigned kFlags = rapidjson::kParseDefaultFlags>
bool ParseDocument(rapidjson::Document& document, const char* text) {
  ParseWork work;
  bool parsed = false;
  const auto events = [&](rapidjson::Document& handler) {
    rapidjson::StringStream stream(text);
    rapidjson::Reader reader;
    CountedEvents<rapidjson::Document> counted(handler, work);
    parsed = !reader.Parse<kFlags>(stream, counted).IsError();
    return parsed;
  };
  document.Populate(events);
  if (!parsed) document.SetNull();
  return parsed;
}

}  // namespace kelo

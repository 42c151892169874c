/*
 * Draws a fresh uid in both constructors and dumps it in two JSON forms; the rapidjson one
 * allocates from the caller's document, so it must not outlive that document.
 */
#include "animator/base/base.h"

#include "animator/base/json_value.h"
#include "animator/base/uid.h"

namespace animator {

Base::Base() : uid(UID::Generate()) {}

Base::Base(const Base&) : uid(UID::Generate()) {}

rapidjson::Value Base::PrintSelf(rapidjson::Document& document, DetailLevel) {
  rapidjson::Value out(rapidjson::kObjectType);
  out.AddMember("uid", to_value(uid, document), document.GetAllocator());
  return out;
}

nlohmann::json Base::PrintSelf(DetailLevel) {
  nlohmann::json out = nlohmann::json::object();
  out["uid"] = uid;
  return out;
}

}  // namespace animator

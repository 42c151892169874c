/*
 * Serialises JSON documents into the info log and builds the dumps that go into them.
 * LogObjectDump wraps one object's dump in a fresh document and passes it to LogApiDump.
 * AddPairTargetDump only adds a member to the caller's document and logs nothing itself.
 */
#include "animator/api/api_dump.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "animator/animation/pair.h"
#include "animator/base/base.h"
#include "animator/base/json_value.h"
#include "utils/log.h"

namespace animator {

void LogApiDump(rapidjson::Document const& document, const char* function) {
  rapidjson::StringBuffer text;
  rapidjson::Writer<rapidjson::StringBuffer> writer(text);
  document.Accept(writer);
  KLOGI(LOG_MODULE_ANIMATION,
        "\n\n------------- {0} Start(R) -------------\n\n{1}\n\n\n------------- {0} End -------------\n\n", function,
        text.GetString());
}

void LogObjectDump(const char* member, Base& object, DetailLevel level, const char* function) {
  rapidjson::Document document(rapidjson::kObjectType);
  // StringRef keeps the pointer without copying the text, so member must stay valid until the
  // document has been written, which happens within this call. The value shares the document's
  // allocator and must not outlive it.
  document.AddMember(rapidjson::StringRef(member), object.PrintSelf(document, level), document.GetAllocator());
  LogApiDump(document, function);
}

void AddPairTargetDump(rapidjson::Document& document, Pair const& pair, DetailLevel level) {
  auto& allocator = document.GetAllocator();
  // The tag chooses the static_cast, so it must match the pair's real class. The document must
  // already be a JSON object, because AddMember requires one.
  switch (pair.type) {
    case PairType::NodeTrees:
      document.AddMember("nodeTrees",
                         dump_or_empty(static_cast<PairNodeTrees const&>(pair).nodeTrees.get(), document, level),
                         allocator);
      break;
    case PairType::BlendShape:
      document.AddMember("blendShape",
                         dump_or_empty(static_cast<PairBlendShape const&>(pair).blendShape.get(), document, level),
                         allocator);
      break;
    case PairType::Camera:
      document.AddMember("camera",
                         dump_or_empty(static_cast<PairCamera const&>(pair).camera.get(), document, level),
                         allocator);
      break;
    default:
      break;
  }
}

}  // namespace animator

#include "animator/api/api_dump.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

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

}  // namespace animator

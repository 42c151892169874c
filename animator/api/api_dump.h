// The debug dump of an animation C function: the document, serialised compactly, logged at info
// level between banners that name the function.
#pragma once

#include <rapidjson/document.h>

namespace animator {

void LogApiDump(rapidjson::Document const& document, const char* function);

}  // namespace animator

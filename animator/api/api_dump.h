// The debug dump of an animation C function: the document, serialised compactly, logged at info
// level between banners that name the function.
#pragma once

#include <rapidjson/document.h>

#include "animator/base/enums.h"

namespace animator {

void LogApiDump(rapidjson::Document const& document, const char* function);

class Base;
class Pair;

// A document of the one member holding the object's dump, logged as LogApiDump does.
void LogObjectDump(const char* member, Base& object, DetailLevel level, const char* function);

// The dump of the pair's target under its kind's name ("nodeTrees", "blendShape", "camera");
// nothing for a pair of another kind. Names repeat when several pairs share a kind.
void AddPairTargetDump(rapidjson::Document& document, Pair const& pair, DetailLevel level);

}  // namespace animator

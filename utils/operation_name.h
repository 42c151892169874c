// How a line of one of the library's operations names it when a host export and a script both
// reach the operation.
#pragma once

#include <string_view>

#include "utils/log.h"

namespace kelo {

// The name a line of one of the library's operations calls it by: the export's name while the host
// called that export (the line then names the call alone), else the operation's own, as when a
// script reaches it inside another call ("vkRender: CreateScene: ...").
inline const char* OperationName(std::string_view export_name, const char* operation) {
  const char* call = HostCallName::Current();
  return call && export_name == call ? call : operation;
}

// The same for an operation whose exports are its name after "vk", perhaps with more after it
// (SetInstanceTargetAngle: vkSetInstanceTargetAngle and vkSetInstanceTargetAngleGradually).
inline const char* OperationName(const char* operation) {
  const char* call = HostCallName::Current();
  const std::string_view name = call ? std::string_view(call) : std::string_view();
  return name.size() > 2 && name.substr(0, 2) == "vk" && name.substr(2).starts_with(operation) ? call : operation;
}

}  // namespace kelo

// The process-wide source of animation-object identifiers: one counter for every kind of object,
// so an identifier names one object whatever its class; the C API hands them out as handles.
#pragma once

#include <cstdint>

namespace animator::UID {

// The next identifier: 1 after load or after Reset, then one more each call; never 0.
uint32_t Generate();
// Starts the count again; objects that exist keep their identifiers.
void Reset();
// Starts the count again after the given identifier (0 for 1 next), for identifiers that live on.
void ResetAbove(uint32_t last);

}  // namespace animator::UID

// Named render targets taken out of the context's map while keeping their GL objects: a pass
// whose intermediate must not stay listed between calls parks it, and the next
// CheckAndCreateRTT of that name takes the same target back (resized when the size changed)
// instead of creating one. Parked targets go with the map on GL release and item teardown.
#pragma once

#include <string>

namespace kelo {

// Moves the named target from the map into the parked ones; nothing when it is not listed.
void ParkRTT(const std::string& name);
// Drops every parked target (their GL objects are deleted with them).
void ReleaseParkedRTTs();
// Drops the named target, listed or parked: its GL objects go with the last reference to it.
void ForgetRTT(const std::string& name);

}  // namespace kelo

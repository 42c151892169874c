// The keys of a clip as its animation bundle brings them, checked before the animator gets them.
#pragma once

#include <string>

#include "modules/avt_components/behaviour/animation_records.h"

namespace Controller {

// Every float of the clip arrays `data` holds must be finite and at most 1e18 in magnitude, and
// every rotation key (x, y, z, w in "anim_rotate.bin") of non-zero length; rotations come back
// normalised. A zero scale key is a bone drawn collapsed, which clips use to hide parts, and
// passes. Throws std::invalid_argument naming the file under `folder`, the key and the fault.
void PrepareClipKeys(AnimData& data, const std::string& folder);

}  // namespace Controller

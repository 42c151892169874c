/*
 * Defines the shared mask that stands for no mask.
 */
#include "animator/base/mask.h"

namespace animator {

// Never deleted, so the reference stays valid during static destruction.
const Mask& emptyMask = *new Mask{};

}  // namespace animator

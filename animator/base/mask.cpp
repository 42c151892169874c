#include "animator/base/mask.h"

namespace animator {

const Mask emptyMask{};

}  // namespace animator

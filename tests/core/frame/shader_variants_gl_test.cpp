// The shader trial's draw states with the driver's shader cache as the host has it (on).
#include "tests/core/frame/shader_variants.h"

#include "modules/modules_wrapper.h"

// The makeup renderer is the one module holding GL objects; it joins here when it is built.
extern "C" void ModulesOnDeviceLost() {}

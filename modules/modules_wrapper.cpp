#include "modules/modules_wrapper.h"

#include "modules/makeup/makeup.h"

// The makeup renderer is the one module holding GL objects.
extern "C" void ModulesOnDeviceLost() { CMakeup::Instance()->OnDeviceLost(); }

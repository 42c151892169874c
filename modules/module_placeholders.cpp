// Modules of subsystems that are not built yet. Each keeps its place in the registration and
// registers nothing until its subsystem replaces the definition here with its own.
#include "modules/module_initialisers.h"

// Binding functions of the global module.
void controller_module_init(void*) {}                       // avatar controller

// Module registration hooks of the script host.
#pragma once

extern "C" {
// Passes the loss of the GL context to the script modules that hold GL objects.
void ModulesOnDeviceLost();
}

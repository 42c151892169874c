// What tests change of the shader trial (core/gl/shader_trial.h), through the internal library:
// nothing a host or an item reaches.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace kelo::testing {

// The executable the trial starts from now on, in place of the one beside the library (empty: that
// one again); the process running now is ended and another started.
void SetShaderTrialExecutable(const std::string& path);
// The one beside the library.
std::string ShaderTrialExecutableBesideLibrary();
// The trial process's id once its start has ended; 0 when none runs.
pid_t ShaderTrialPid();
// Whether a build is in the trial process now.
bool ShaderTrialBuilding();
// Forgets how every build ended, so each program is tried again.
void ForgetShaderTrialVerdicts();
// Entries ("NAME=value") the trial's environment has from now on over what it takes of the host's
// (none: the host's alone); the process running now is ended and another started.
void SetShaderTrialEnvironment(const std::vector<std::string>& entries);
// How long each start from the next on may take before it is taken as failed (0: the library's own
// wait again).
void SetShaderTrialStartWait(std::chrono::milliseconds wait);
// How long a host call waits for starts in all from now on (0: the library's own second again).
void SetShaderTrialStartGrace(std::chrono::milliseconds grace);

}  // namespace kelo::testing

// The shader trial: every program the library builds from text that did not come from the library
// itself (an item's or a package's, by any route) is first built in a process of the library's own
// (tools/kelo_shader_trial/), with a context of the host's kind on the host's driver: its stages
// compiled and linked and the program drawn once with a texture of each sampler's declared type
// bound. Each draw of it in a state it was not drawn in (core/gl/shader_trial_variants.h) is drawn
// there first in that state, for the driver builds a program anew for each. A build runs under
// what is left of the calling item's budget (script/script_budget.h) and a memory bound
// (kMaxShaderTrialBytes above what the process holds idle); past either the process is killed, and
// the program (or the draw) is refused. Only what the trial built within both, with as much of the
// budget left again (the host's driver may build it again in that time, where the shader cache
// the two share has not got it), reaches the host's context. How each build ended is kept for the
// process's life (core/gl/shader_trial_verdicts.h), so a build is tried once; one the process did
// not end by itself (killed from outside) is tried again. The shader text check
// (core/gl/shader_text_check.h) stays in front as the quick first refusal. Where the process cannot
// start (no executable beside the library, one that cannot run, a system that refuses a process,
// no context of the host's kind on its driver), one line says so, and item programs are bounded
// by the text check alone.
#pragma once

#include <span>
#include <string>

#include "core/gl/shader_trial_process.h"

namespace kelo {

// At set-up, with the host's context current: reads the context's kind and its driver's identity
// and starts the trial process for them (in the background: its first use waits for it). Where it
// cannot start, the one line says so now, or at its first use once that is known.
void StartShaderTrial();

// At the library's teardown (vkDestroyLibData) and at device loss: the trial process is ended and
// reaped, so a host that waits for all its children (a subreaper adopts it) does not wait for it;
// the next set-up or build starts one again.
void EndShaderTrial();

// Why the program of these stages may not reach the host's driver, empty when it may; the program
// the next link (or binary load) makes is then this one. A refusal is said in one line naming the
// item, the call (the native the item's script runs, else `who`) and the bound.
std::string ProgramTrialRefusal(const char* who, std::span<const trial::Stage> stages);

// Why a draw of the program of these stages, in the state `draw` describes, may not happen; said
// as above.
std::string DrawTrialRefusal(std::span<const trial::Stage> stages, const trial::DrawDescription& draw);

// For the library's builds from item text that refuse with a line: each stage passes the shader
// text check (its line names `who`), then the program the trial (as above).
bool ProgramTextsAdmitted(const char* who, std::span<const trial::Stage> stages);

// Whether the last program ProgramTextsAdmitted refused on this thread was refused for want of
// the item's time: it is to be built again at its next call, not kept as failed.
bool LastRefusalForWantOfTime();

// The script error of a refusal, for the calls whose other refusals are script errors:
// ShaderTextError "<call>: the program is refused: <refusal>".
[[noreturn]] void ThrowTrialRefusal(const char* call, const std::string& refusal);

// For a script's own gl calls: the program of these stages, or one stage compiled alone, is tried;
// a refusal is said in its line and is the script error above.
void NeedProgramTrial(const char* call, std::span<const trial::Stage> stages);
void NeedCompileTrial(const char* call, const trial::Stage& stage);

}  // namespace kelo

// Every draw of a program the library built from text that is not its own is one the shader trial
// drew in the same state first, or it does not happen: the driver builds a program anew for each
// state it was not drawn in (the blend, masks and tests, the framebuffer's formats, each sampler's
// texture, each attribute's source and format: core/gl/shader_trial_state.h), at that draw,
// where nothing else bounds it. The trial draws it in that state under what is left of the budget
// of whom the draw is for (core/gl/shader_trial.h); the states it was drawn in are kept with the
// program, so a warm frame reads only the parts of the state its calls changed, compares, and
// allocates nothing. The gate (core/gl/gl_call_gate.h) tells of every link, deletion and draw.
#pragma once

#include <cstdint>
#include <span>

#include "core/gl/shader_trial_process.h"

namespace kelo::trial {

// The next program linked, or loaded from a binary, is built from these stages (the shader trial
// admitted them); a link reads its texts from its shaders.
void ExpectLink(std::span<const Stage> stages);
void NoteProgramLinked(uint32_t program);
void NoteProgramDeleted(uint32_t program);
// A call that may change which program is current (glUseProgram, whatever it gives).
void NoteProgramUsed();

// Before each draw, with its state bound: false drops it. Where it admits the draw, the stand-ins
// of the incomplete textures its program samples are bound until DrawEnded, which each draw calls
// once it is made.
bool AdmitDraw();
void DrawEnded();

}  // namespace kelo::trial

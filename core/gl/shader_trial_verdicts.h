// How each program's build in the trial process ended, kept for the process's life under the
// library's own digest of what the driver builds from: the driver's identity, whether a stage is
// compiled alone or a program drawn, every stage's type and text (which give the kinds of texture
// the trial binds to its samplers), and what the draw has bound.
#pragma once

#include <chrono>
#include <span>
#include <string_view>

#include "core/gl/digest_table.h"
#include "core/gl/shader_trial_process.h"

namespace kelo::trial {

Digest DigestOf(std::string_view identity, Mode mode, std::span<const Stage> stages, const DrawDescription& draw);

struct Verdict {
  Ending ending = Ending::kBuilt;
  std::chrono::milliseconds took{0};  // of the build, or the budget it passed
};

// Far more than the programs of several large items.
using Verdicts = DigestTable<Verdict, 1024>;

}  // namespace kelo::trial

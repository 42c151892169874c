#include "core/gl/shader_trial.h"

#include <fmt/format.h>

#include <chrono>
#include <optional>

#include "core/gl/context_seam.h"
#include "core/gl/shader_text_check.h"
#include "core/gl/shader_trial_keeper.h"
#include "core/gl/shader_trial_seam.h"
#include "core/gl/shader_trial_variants.h"
#include "core/gl/shader_trial_verdicts.h"
#include "script/script_budget.h"
#include "utils/count_limits.h"
#include "utils/log.h"

namespace kelo {
namespace {

using std::chrono::milliseconds;
using trial::Ending;
using trial::Keeper;
using trial::Mode;

trial::Verdicts& KeptVerdicts() {
  static trial::Verdicts verdicts;
  return verdicts;
}

void SayUnavailable() {
  const std::string why = Keeper::Of().TakeUnavailable();
  if (!why.empty())
    KLOGW(LOG_MODULE_PIPE,
          "shader trial: no trial process ({}); item programs are bounded by the shader text check alone", why);
}

// The one line of a refusal: the script may not live to report its error, its budget spent.
void SayRefusal(const char* call, const std::string& refusal) {
  KLOGE(LOG_MODULE_PIPE, "{}: {}: the program is refused: {}", WorkingItemLabel(), call, refusal);
}

std::string PastTime(milliseconds left) {
  return fmt::format("its build in the trial process took longer than the {} ms left of the item's budget",
                     left.count());
}

// What a build that ended so says of its program, with `left` of the budget: empty when it
// ended within the bounds.
std::string EndingText(Ending ending, milliseconds left) {
  switch (ending) {
    case Ending::kPastTime: return PastTime(left);
    case Ending::kPastMemory:
      return fmt::format("its build in the trial process took more than {} MB", kMaxShaderTrialBytes >> 20);
    case Ending::kCrashed: return "the trial process's driver failed while it built it";
    case Ending::kKilled: return "the trial process was ended from outside while it built it";
    case Ending::kGone: return "the trial process ended before it could build it";
    default: return {};
  }
}

bool EndedWithin(Ending ending) {
  return ending == Ending::kBuilt || ending == Ending::kNotCompiled || ending == Ending::kNotLinked;
}

// The host's driver builds again what the trial built (from the shader cache the two share, or
// anew where it has not got it: a cache off, full, or not yet written), in about the time the
// trial took: that time is to be left of the budget after the trial's.
std::string HostBuildPast(milliseconds took, milliseconds left) {
  return fmt::format("its build in the trial process took {} ms, and the host's driver may take as long again: more "
                     "than the {} ms then left of the item's budget",
                     took.count(), std::max(left - took, milliseconds(0)).count());
}

// Why the stages may not reach the host's driver, empty when they may. A program refused because
// nothing is left of the item's budget gets no line of its own: the budget's stop says it.
struct Refused {
  std::string why;
  bool said_by_budget = false;
  bool short_of_time = false;
};

// A refusal for want of the item's time (what is left of its budget would not hold the build, or
// the trial's own wait took it) says nothing of the program: the item's time is taken as run out
// here, so its part of the call ends as at any stop and what it was building waits, unbuilt, for
// its next call.
Refused ShortOfTime(std::string why) {
  RunOutForWantOfTime();
  // An item's stop says it, in its one line; the library's own realm runs on and says it here.
  return {std::move(why), ScriptBudgetSpent(), true};
}

// Whether the refusal is said already, or not to be said: by the budget's stop, or by the stop of
// an item whose work the library's realm pays for.
bool SaidElsewhere(const Refused& refused) {
  return refused.said_by_budget || (refused.short_of_time && SayWorkingItemStopped());
}

Refused Refusal(Mode mode, std::span<const trial::Stage> stages, const trial::DrawDescription& draw) {
  // The context current now, building, is the host's: a host may have set up without one, or with
  // another.
  const std::optional<trial::HostContext> host = trial::ReadHostContext();
  if (!host) return {};
  Keeper& keeper = Keeper::Of();
  keeper.Configure(*host, Keeper::kAtBuild);
  // The trial may take what the budget's clock allows; a line says what was left of the budget.
  const milliseconds left = std::chrono::duration_cast<milliseconds>(RemainingScriptBudget());
  const milliseconds shown = std::chrono::duration_cast<milliseconds>(ScriptBudgetLeft());
  // Under a millisecond left is none: the budget's stop says it.
  if (left <= milliseconds(0)) return {ShortOfTime(PastTime(milliseconds(0))).why, true, true};
  const Digest digest = trial::DigestOf(host->identity, mode, stages, draw);
  if (const std::optional<trial::Verdict> kept = KeptVerdicts().Find(digest)) {
    if (EndedWithin(kept->ending)) {
      // The host's own build of it takes about what the trial's took.
      if (kept->took <= left) return {};
    } else if (kept->ending == Ending::kPastTime) {
      // Tried again only with clearly more time than it was given, so no caller pays for it often.
      if (left <= 2 * kept->took) return ShortOfTime(PastTime(shown));
    } else {
      return {EndingText(kept->ending, shown)};
    }
  }
  const Keeper::Answer answer = keeper.Build(mode, stages, draw, left, kMaxShaderTrialBytes);
  switch (answer.kind) {
    case Keeper::Answer::kUnavailable: SayUnavailable(); return {};
    case Keeper::Answer::kNotStarted: return ShortOfTime("the trial process did not start in time");
    case Keeper::Answer::kBusy:
      return ShortOfTime(fmt::format(
          "the trial process built other programs for all of the {} ms left of the item's budget", shown.count()));
    case Keeper::Answer::kBuilt: break;
  }
  const Ending ending = answer.end.ending;
  // A process that ended before it had the build, or was ended from outside, says nothing of the
  // program: it is tried again once the process is back.
  if (ending != Ending::kGone && ending != Ending::kKilled)
    KeptVerdicts().Keep(digest, {ending, ending == Ending::kPastTime ? left : answer.end.took});
  if (EndedWithin(ending) && answer.end.took > left - answer.end.took)
    return ShortOfTime(HostBuildPast(answer.end.took, shown));
  if (ending == Ending::kPastTime) return ShortOfTime(PastTime(shown));
  return {EndingText(ending, shown)};
}

// A program's stages, built as a link builds them (and drawn once as the trial's own); the link
// that follows is of this program.
Refused LinkRefusal(std::span<const trial::Stage> stages) {
  Refused refused = Refusal(Mode::kProgram, stages, trial::DrawDescription{});
  trial::ExpectLink(refused.why.empty() ? stages : std::span<const trial::Stage>());
  return refused;
}

// The call a refusal names: the native the item's script runs, else `who`.
void SayNamed(const char* who, const Refused& refused) {
  if (refused.why.empty() || SaidElsewhere(refused)) return;
  const std::string native = RunningNativeCall();
  SayRefusal(native.empty() ? who : native.c_str(), refused.why);
}

}  // namespace

void StartShaderTrial() {
  const std::optional<trial::HostContext> host = trial::ReadHostContext();
  if (!host) return;
  Keeper::Of().Configure(*host, Keeper::kAtSetup);
  SayUnavailable();
}

void EndShaderTrial() { Keeper::Of().End(); }

std::string ProgramTrialRefusal(const char* who, std::span<const trial::Stage> stages) {
  Refused refused = LinkRefusal(stages);
  SayNamed(who, refused);
  return std::move(refused.why);
}

std::string DrawTrialRefusal(std::span<const trial::Stage> stages, const trial::DrawDescription& draw) {
  Refused refused = Refusal(Mode::kProgram, stages, draw);
  SayNamed("a draw", refused);
  return std::move(refused.why);
}

namespace {
constinit thread_local bool t_last_short_of_time = false;
}  // namespace

bool ProgramTextsAdmitted(const char* who, std::span<const trial::Stage> stages) {
  t_last_short_of_time = false;
  for (const trial::Stage& s : stages)
    if (!ShaderTextAllowed(who, s.text, s.type)) return false;
  const Refused refused = LinkRefusal(stages);
  SayNamed(who, refused);
  t_last_short_of_time = refused.short_of_time;
  return refused.why.empty();
}

bool LastRefusalForWantOfTime() { return t_last_short_of_time; }

void ThrowTrialRefusal(const char* call, const std::string& refusal) {
  throw ShaderTextError(fmt::format("{}: the program is refused: {}", call, refusal));
}

namespace {

void NeedTrial(const char* call, Mode mode, std::span<const trial::Stage> stages) {
  const Refused refused = mode == Mode::kProgram ? LinkRefusal(stages) : Refusal(mode, stages, trial::DrawDescription{});
  if (refused.why.empty()) return;
  if (!SaidElsewhere(refused)) SayRefusal(call, refused.why);
  ThrowTrialRefusal(call, refused.why);
}

}  // namespace

void NeedProgramTrial(const char* call, std::span<const trial::Stage> stages) {
  NeedTrial(call, Mode::kProgram, stages);
}

void NeedCompileTrial(const char* call, const trial::Stage& stage) { NeedTrial(call, Mode::kCompile, {&stage, 1}); }

namespace testing {

void SetShaderTrialExecutable(const std::string& path) { Keeper::Of().SetExecutable(path); }
std::string ShaderTrialExecutableBesideLibrary() { return trial::ExecutableBesideLibrary(); }
pid_t ShaderTrialPid() { return Keeper::Of().Pid(); }
bool ShaderTrialBuilding() { return Keeper::Of().Building(); }
void ForgetShaderTrialVerdicts() { KeptVerdicts().Forget(); }
void SetShaderTrialEnvironment(const std::vector<std::string>& entries) { Keeper::Of().SetEnvironment(entries); }
void SetShaderTrialStartWait(std::chrono::milliseconds wait) { Keeper::Of().SetStartWait(wait); }
void SetShaderTrialStartGrace(std::chrono::milliseconds grace) { Keeper::Of().SetStartGrace(grace); }

}  // namespace testing

}  // namespace kelo

#include "core/gl/shader_trial_keeper.h"

#include <dlfcn.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>

#include "core/gl/gl_api.h"
#include "script/script_budget.h"
#include "utils/log.h"

namespace kelo::trial {
namespace {

std::atomic<Keeper*> g_keeper{nullptr};

// A child forked from the host shares none of the host's threads, nor its trial process.
[[maybe_unused]] const int kForgottenInChildren =
    pthread_atfork(nullptr, nullptr, [] { g_keeper.store(nullptr, std::memory_order_relaxed); });

constexpr GLenum kContextProfileMask = 0x9126;
constexpr GLint kCoreProfileBit = 0x1;
constexpr std::string_view kEsPrefix = "OpenGL ES";

std::string GLText(GLenum name) {
  const GLubyte* text = glGetString(name);
  return text ? reinterpret_cast<const char*>(text) : "";
}

std::string OneLine(std::string text) {
  while (!text.empty() && text.back() == '\n') text.pop_back();
  std::replace(text.begin(), text.end(), '\n', ';');
  return text;
}

// Once for the process: the call the system refused that a start went on without, and what the
// library does without it.
void SayRefusedCall(const StartPlan& plan) {
  static std::once_flag said;
  std::call_once(said, [&] {
    KLOGW(LOG_MODULE_PIPE, "shader trial: the system refused {} ({}): {}", plan.refused_call,
          std::strerror(plan.refused_error), plan.instead);
  });
}

}  // namespace

// The current context's kind, read as the host made it: its version string names the API and the
// version ("OpenGL ES 3.2 Mesa ...", "4.5 (Compatibility Profile) Mesa ..."), the profile mask a
// desktop context's profile from 3.2 on.
std::optional<HostContext> ReadHostContext() {
  if (!glad_glGetString || !glGetString(GL_VERSION)) return std::nullopt;
  HostContext host;
  const std::string version = GLText(GL_VERSION);
  const bool es = std::string_view(version).starts_with(kEsPrefix);
  const size_t digits = version.find_first_of("0123456789");
  if (digits == std::string::npos ||
      std::sscanf(version.c_str() + digits, "%d.%d", &host.kind.major, &host.kind.minor) != 2)
    return std::nullopt;
  host.kind.api = es ? Api::kEs : Api::kDesktop;
  if (!es && (host.kind.major > 3 || (host.kind.major == 3 && host.kind.minor >= 2))) {
    GLint mask = 0;
    glGetIntegerv(kContextProfileMask, &mask);
    host.kind.profile = (mask & kCoreProfileBit) ? Profile::kCore : Profile::kCompatibility;
  }
  host.identity = GLText(GL_VENDOR) + "\n" + GLText(GL_RENDERER) + "\n" + version + "\n";
  return host;
}

std::string ExecutableBesideLibrary() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&ExecutableBesideLibrary), &info) || !info.dli_fname) return kExecutableName;
  char* real = realpath(info.dli_fname, nullptr);
  std::string path = real ? real : info.dli_fname;
  std::free(real);
  return path.substr(0, path.rfind('/') + 1) + kExecutableName;
}

Keeper& Keeper::Of() {
  Keeper* keeper = g_keeper.load(std::memory_order_acquire);
  if (keeper) return *keeper;
  // Never freed: its thread may run until the process ends.
  Keeper* made = new Keeper();
  if (g_keeper.compare_exchange_strong(keeper, made, std::memory_order_acq_rel)) return *made;
  delete made;
  return *keeper;
}

void Keeper::Configure(const HostContext& host, When when) {
  const std::lock_guard lock(mutex_);
  if (host_ != host || state_ == State::kUnconfigured) {
    host_ = host;
    StartAgain();
    return;
  }
  if (when != kAtSetup) return;
  const bool ended = state_ == State::kReady && process_ && !process_->alive();
  if (state_ == State::kUnavailable || ended) StartAgain();
}

void Keeper::SetExecutable(const std::string& path) {
  const std::lock_guard lock(mutex_);
  executable_ = path;
  if (host_) StartAgain();
}

void Keeper::SetStartWait(std::chrono::milliseconds wait) {
  const std::lock_guard lock(mutex_);
  start_wait_ = wait.count() > 0 ? wait : kStartWait;
}

void Keeper::SetStartGrace(std::chrono::milliseconds grace) {
  const std::lock_guard lock(mutex_);
  start_grace_ = grace.count() > 0 ? grace : kStartGrace;
}

void Keeper::SetEnvironment(const std::vector<std::string>& entries) {
  const std::lock_guard lock(mutex_);
  environment_ = entries;
  if (host_) StartAgain();
}

void Keeper::Failed(std::string why, bool slow) {
  state_ = State::kUnavailable;
  unavailable_ = std::move(why);
  unavailable_given_ = false;
  slow_ = slow;
  failed_at_ = Clock::now();
  changed_.notify_all();
}

void Keeper::StartAgain() {
  ++generation_;
  process_.reset();
  pid_ = 0;
  const std::string path = executable_.empty() ? ExecutableBesideLibrary() : executable_;
  if (access(path.c_str(), X_OK) != 0) {
    start_asked_ = false;  // a start asked for before this is of no use now
    Failed(path + (access(path.c_str(), F_OK) != 0 ? " is missing" : " is not executable"), false);
    return;
  }
  plan_ = std::make_unique<StartPlan>(path, host_->kind, environment_);
  plan_->host_identity = host_->identity;
  state_ = State::kStarting;
  start_asked_ = true;
  if (!thread_started_) {
    try {
      std::thread([this] { Run(); }).detach();
      thread_started_ = true;
    } catch (const std::system_error& e) {
      start_asked_ = false;
      Failed("the system refused the library a thread to start it: " + e.code().message(), false);
      return;
    }
  }
  changed_.notify_all();
}

void Keeper::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return start_asked_; });
    start_asked_ = false;
    starting_ = true;
    const uint64_t generation = generation_;
    const std::unique_ptr<StartPlan> plan = std::move(plan_);
    const std::chrono::milliseconds wait = start_wait_;
    lock.unlock();
    std::string identity, why;
    const auto started = Clock::now();
    std::unique_ptr<TrialProcess> process = TrialProcess::Start(*plan, wait, identity, why);
    const bool slow = !process && Clock::now() - started >= wait;
    if (plan->refused_call) SayRefusedCall(*plan);
    if (process && identity != plan->host_identity) {
      why = "its driver (" + OneLine(identity) + ") is not the host's (" + OneLine(plan->host_identity) + ")";
      process.reset();
    }
    lock.lock();
    starting_ = false;
    if (generation != generation_) {
      // Configured anew or ended meanwhile: that start is asked for, or none is. Ended now, before
      // an end that waits for it is told.
      process.reset();
      changed_.notify_all();
      continue;
    }
    if (process) {
      pid_ = process->pid();
      process_ = std::move(process);
      state_ = State::kReady;
      changed_.notify_all();
    } else {
      Failed(plan->path + ": " + why, slow);
    }
  }
}

bool Keeper::AwaitStart(std::unique_lock<std::mutex>& lock) {
  if (state_ != State::kStarting) return true;
  const auto left = start_grace_ - std::chrono::duration_cast<std::chrono::milliseconds>(UnchargedWaited());
  if (left <= std::chrono::milliseconds(0)) return false;
  const UnchargedWait uncharged;
  return changed_.wait_for(lock, left, [this] { return state_ != State::kStarting; });
}

Keeper::Answer Keeper::Build(Mode mode, std::span<const Stage> stages, const DrawDescription& draw,
                             std::chrono::milliseconds left, uint64_t memory) {
  std::unique_lock lock(mutex_);
  for (int attempt = 0;; ++attempt) {
    // A slow start is tried again once the pause after it has passed; a process ended from outside
    // between builds is started again for this one.
    if (state_ == State::kUnavailable && slow_ && Clock::now() - failed_at_ >= start_wait_) StartAgain();
    if (state_ == State::kReady && !lent_ && process_ && !process_->alive()) StartAgain();
    if (!AwaitStart(lock)) return {Answer::kNotStarted, {}};
    const Clock::time_point deadline = Clock::now() + left;
    const bool settled = changed_.wait_until(lock, deadline, [this] {
      return state_ != State::kReady || !lent_;
    });
    if (state_ == State::kUnavailable || state_ == State::kUnconfigured) return {Answer::kUnavailable, {}};
    if (state_ == State::kStarting) continue;  // configured anew meanwhile
    if (!settled) return {Answer::kBusy, {}};
    std::unique_ptr<TrialProcess> process = std::move(process_);
    lent_ = true;
    const uint64_t generation = generation_;
    lock.unlock();
    const BuildEnd end = process->Build(mode, stages, draw, deadline, memory, &received_);
    lock.lock();
    if (generation == generation_) {
      if (process->serves())
        process_ = std::move(process);
      else
        StartAgain();  // for the next build, while this caller goes on
    }
    process.reset();  // of an earlier configuration: ended before an end that waits is told
    lent_ = false;
    received_ = false;
    changed_.notify_all();
    // Ended by no fault of the program's: once more, by a new process, with what is left.
    const bool not_its_own = end.ending == Ending::kGone || end.ending == Ending::kKilled;
    if (!not_its_own || attempt > 0 || end.took >= left) return {Answer::kBuilt, end};
    left -= end.took;
  }
}

void Keeper::End() {
  std::unique_lock lock(mutex_);
  ++generation_;
  start_asked_ = false;
  plan_.reset();
  // A start or a build under way ends first: each is bounded (its start wait, the item's budget).
  changed_.wait(lock, [this] { return !starting_ && !lent_; });
  process_.reset();
  pid_ = 0;
  host_.reset();
  state_ = State::kUnconfigured;
  changed_.notify_all();
}

std::string Keeper::TakeUnavailable() {
  const std::lock_guard lock(mutex_);
  if (state_ != State::kUnavailable || unavailable_given_) return {};
  unavailable_given_ = true;
  return unavailable_;
}

pid_t Keeper::Pid() {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, start_wait_, [this] { return state_ != State::kStarting; });
  return pid_;
}

bool Keeper::Building() { return received_; }

}  // namespace kelo::trial

// kelo-shader-trial: the library's process for building the programs of items before the host's
// context does. The library's starter forks it and ends at once, so it is no child of the host's,
// in a session of its own. It makes a headless context of the kind its arguments name,
// says which driver it has, then builds each program the library sends on its standard input and
// answers on its standard output how the build ended. The library times each build and watches
// its memory; past a bound it kills this process. It ends as soon as the library's end of the
// socket closes, also in the middle of a build; a fault of its driver's is its last word.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "core/gl/shader_trial_protocol.h"
#include "trial_build.h"
#include "trial_context.h"

namespace {

using kelo::trial::Header;
using kelo::trial::kMagic;

constexpr int kIn = 0, kOut = 1;
constexpr int kArguments = 5;

bool ReadAll(void* data, size_t size) {
  auto* at = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t n = read(kIn, at, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += n;
    size -= size_t(n);
  }
  return true;
}

bool WriteAll(const void* data, size_t size) {
  const auto* at = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = write(kOut, at, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += n;
    size -= size_t(n);
  }
  return true;
}

bool Send(uint32_t code, const std::string& text, uint32_t count = 0) {
  const Header header{kMagic, code, count, uint32_t(text.size())};
  return WriteAll(&header, sizeof header) && WriteAll(text.data(), text.size());
}

// Ends the process once the library's end of the socket closes, whatever the process is doing.
void EndWithTheLibrary() {
  std::thread([] {
    pollfd p{kIn, POLLRDHUP, 0};
    while (poll(&p, 1, -1) < 0 && errno == EINTR) {
    }
    _exit(0);
  }).detach();
}

// A fault of the driver's is told as the build's outcome (the library keeps it as the program's),
// then the process ends as the fault would end it.
void Faulted(int signal_number) {
  static const Header crashed{kMagic, uint32_t(kelo::trial::Outcome::kCrashed), 0, 0};
  [[maybe_unused]] const ssize_t n = write(kOut, &crashed, sizeof crashed);
  raise(signal_number);
}

void TellFaults() {
  static char stack[64 * 1024];
  stack_t alternate{};
  alternate.ss_sp = stack;
  alternate.ss_size = sizeof stack;
  sigaltstack(&alternate, nullptr);
  struct sigaction action {};
  action.sa_handler = &Faulted;
  action.sa_flags = SA_ONSTACK | SA_RESETHAND | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  for (const int s : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGSYS, SIGTRAP}) sigaction(s, &action, nullptr);
}

bool ParseNumber(const char* text, long& out) {
  char* end = nullptr;
  errno = 0;
  out = std::strtol(text, &end, 10);
  return errno == 0 && end != text && *end == '\0';
}

bool ParseKind(char** argv, trial::ContextKind& kind) {
  long api = 0, major = 0, minor = 0, profile = 0;
  if (!ParseNumber(argv[1], api) || !ParseNumber(argv[2], major) || !ParseNumber(argv[3], minor) ||
      !ParseNumber(argv[4], profile))
    return false;
  kind = {kelo::trial::Api(api), int(major), int(minor), kelo::trial::Profile(profile)};
  return (api == long(kelo::trial::Api::kDesktop) || api == long(kelo::trial::Api::kEs)) && major > 0 &&
         minor >= 0 && profile >= 0 && profile <= long(kelo::trial::Profile::kCompatibility);
}

// One request, read whole; false when the input ends or is not a request.
bool ReadRequest(kelo::trial::Mode& mode, std::vector<trial::Stage>& stages, kelo::trial::DrawState& state,
                 std::vector<kelo::trial::TextureState>& textures, std::vector<kelo::trial::AttributeState>& attributes) {
  Header header;
  if (!ReadAll(&header, sizeof header) || header.magic != kMagic || header.count == 0 ||
      header.count > kelo::trial::kMaxStages)
    return false;
  mode = kelo::trial::Mode(header.code);
  if (mode != kelo::trial::Mode::kCompile && mode != kelo::trial::Mode::kProgram) return false;
  if (mode == kelo::trial::Mode::kCompile && header.count != 1) return false;
  std::vector<kelo::trial::StageHeader> heads(header.count);
  if (!ReadAll(heads.data(), heads.size() * sizeof heads[0])) return false;
  uint64_t total = 0;
  for (const auto& head : heads) {
    if (head.length > kelo::trial::kMaxStageBytes) return false;
    total += head.length;
  }
  if (total != header.length) return false;
  stages.assign(heads.size(), {});
  for (size_t i = 0; i < heads.size(); ++i) {
    stages[i].type = heads[i].type;
    stages[i].text.resize(heads[i].length);
    if (!ReadAll(stages[i].text.data(), heads[i].length)) return false;
  }
  if (!ReadAll(&state, sizeof state) || state.textures > kelo::trial::kMaxTextureStates ||
      state.attributes > kelo::trial::kMaxAttributeStates)
    return false;
  textures.assign(state.textures, {});
  attributes.assign(state.attributes, {});
  return ReadAll(textures.data(), textures.size() * sizeof textures[0]) &&
         ReadAll(attributes.data(), attributes.size() * sizeof attributes[0]);
}

}  // namespace

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);
  trial::ContextKind kind;
  if (argc != kArguments || !ParseKind(argv, kind)) {
    Send(uint32_t(kelo::trial::Ready::kFailed), "its arguments are not a context kind");
    return 2;
  }
  EndWithTheLibrary();
  TellFaults();

  trial::TrialContext context;
  std::string why;
  if (!context.Create(kind, why)) {
    Send(uint32_t(kelo::trial::Ready::kFailed), "it could not make a context: " + why);
    return 1;
  }
  trial::TrialBuilder builder(context.gl());
  // What the driver makes once in a process is made before it is ready, not in an item's build.
  builder.Warm(kind);
  if (!Send(uint32_t(kelo::trial::Ready::kReady), context.Identity(), uint32_t(getpid()))) return 1;

  kelo::trial::Mode mode{};
  std::vector<trial::Stage> stages;
  kelo::trial::DrawState state;
  std::vector<kelo::trial::TextureState> textures;
  std::vector<kelo::trial::AttributeState> attributes;
  while (ReadRequest(mode, stages, state, textures, attributes)) {
    if (!Send(uint32_t(kelo::trial::Outcome::kReceived), {})) return 1;
    const trial::BuildResult result = mode == kelo::trial::Mode::kCompile
                                          ? builder.Compile(stages[0])
                                          : builder.Program(stages, state, textures, attributes);
    if (!Send(uint32_t(result.outcome), result.log)) return 1;
  }
  return 0;
}

// kelo-shader-trial: the library's process for building the programs of items before the host's
// context does. It makes a headless context of the kind its arguments name, says which driver it
// has, then builds each program the library sends on its standard input and answers on its
// standard output how the build ended. The library times each build and watches its memory; past
// a bound it kills this process. It ends with its parent, or at the end of its input.
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/gl/shader_trial_protocol.h"
#include "trial_build.h"
#include "trial_context.h"

namespace {

using kelo::trial::Header;
using kelo::trial::kMagic;

constexpr int kIn = 0, kOut = 1;
constexpr int kArguments = 6;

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

bool Send(uint32_t code, const std::string& text) {
  const Header header{kMagic, code, 0, uint32_t(text.size())};
  return WriteAll(&header, sizeof header) && WriteAll(text.data(), text.size());
}

bool ParseNumber(const char* text, long& out) {
  char* end = nullptr;
  errno = 0;
  out = std::strtol(text, &end, 10);
  return errno == 0 && end != text && *end == '\0';
}

bool ParseKind(char** argv, trial::ContextKind& kind, pid_t& parent) {
  long api = 0, major = 0, minor = 0, profile = 0, pid = 0;
  if (!ParseNumber(argv[1], api) || !ParseNumber(argv[2], major) || !ParseNumber(argv[3], minor) ||
      !ParseNumber(argv[4], profile) || !ParseNumber(argv[5], pid))
    return false;
  kind = {kelo::trial::Api(api), int(major), int(minor), kelo::trial::Profile(profile)};
  parent = pid_t(pid);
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
  // Ends with the library's process: no trial outlives the host.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  signal(SIGPIPE, SIG_IGN);
  trial::ContextKind kind;
  pid_t parent = 0;
  if (argc != kArguments || !ParseKind(argv, kind, parent)) {
    Send(uint32_t(kelo::trial::Ready::kFailed), "its arguments are not a context kind and a process");
    return 2;
  }
  // The parent ended before the death signal was asked for.
  if (getppid() != parent) return 1;

  trial::TrialContext context;
  std::string why;
  if (!context.Create(kind, why)) {
    Send(uint32_t(kelo::trial::Ready::kFailed), why);
    return 1;
  }
  if (!Send(uint32_t(kelo::trial::Ready::kReady), context.Identity())) return 1;

  trial::TrialBuilder builder(context.gl());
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

#include "modules/webgl/program_bound_names.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "modules/webgl/script_gl_names.h"
#include "modules/webgl/webgl_checks.h"
#include "modules/webgl/webgl_storage.h"
#include "utils/count_limits.h"

namespace kelo::webgl {
namespace {

// The program's storage part that holds its bound names (part 0 is what its link keeps).
constexpr uint32_t kBoundNamesSlot = 1;
// What a bound name costs beside its bytes: the driver's copy's terminator and allocation, its
// table entry, and the digest the library keeps of it.
constexpr uint64_t kBoundNameEntryBytes = 128;

// The digests of the names bound to each script program, by GL name. Only used under the global
// mutex, like every script call; never destroyed.
std::unordered_map<uint32_t, std::vector<Digest>>& Bound() {
  static auto& bound = *new std::unordered_map<uint32_t, std::vector<Digest>>;
  return bound;
}

// The length of a C string as far as the bound and one past it.
size_t BoundedLength(const char* name) { return name ? strnlen(name, kMaxGLSLNameBytes + 1) : 0; }

}  // namespace

void NeedGLSLName(const char* name, const char* call) {
  if (BoundedLength(name) > kMaxGLSLNameBytes)
    throw WebGLError(std::string(call) + ": a name longer than the " + std::to_string(kMaxGLSLNameBytes) +
                     " bytes a GLSL name may have");
}

void KeepBoundName(uint32_t program, const char* name, const char* call) {
  NeedGLSLName(name, call);
  const std::string_view text(name ? name : "", BoundedLength(name));
  std::vector<Digest>& names = Bound()[program];
  const Digest digest = TextDigest(text);
  if (std::find(names.begin(), names.end(), digest) != names.end()) return;
  if (names.size() >= kMaxProgramBoundNames)
    throw WebGLError(std::string(call) + ": the program has " + std::to_string(names.size()) +
                     " names bound, at most " + std::to_string(kMaxProgramBoundNames) + " are allowed");
  const uint64_t held = StorageOf(ScriptGLKind::kProgram, program, kBoundNamesSlot);
  SetStorage(ScriptGLKind::kProgram, program, {kBoundNamesSlot, held + text.size() + kBoundNameEntryBytes}, call);
  names.push_back(digest);
}

void ForgetBoundNames(uint32_t program) { Bound().erase(program); }

}  // namespace kelo::webgl

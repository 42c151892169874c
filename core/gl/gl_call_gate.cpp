#include "core/gl/gl_call_gate.h"

#include <type_traits>
#include <unordered_set>

#include "core/gl/context_seam.h"
#include "core/gl/gl_api.h"

namespace kelo::gl_gate {
namespace {

// Only used on the GL thread under the global mutex, like every GL call of the library.
Policy g_policy = nullptr;
int g_unguarded = 0;

template <auto* Slot, GLCallKind Kind, class Fn = std::remove_pointer_t<decltype(Slot)>>
struct Gated;

template <auto* Slot, GLCallKind Kind, class R, class... A>
struct Gated<Slot, Kind, R(GLAD_API_PTR*)(A...)> {
  static inline R(GLAD_API_PTR* real)(A...) = nullptr;

  static R GLAD_API_PTR Call(A... args) {
    if (const Policy policy = g_policy; policy && g_unguarded == 0 && !policy(Kind)) [[unlikely]] {
      if constexpr (std::is_void_v<R>) return;
      else return R{};
    }
    return real(args...);
  }

  static void Install() {
    if (*Slot == nullptr || *Slot == &Call) return;
    real = *Slot;
    *Slot = &Call;
  }
};

// The framebuffer names the library made on the current device.
struct MadeFramebuffers {
  uint32_t age = 0;
  std::unordered_set<uint32_t> names;

  std::unordered_set<uint32_t>& Current() {
    if (age != DeviceAge()) {
      names.clear();
      age = DeviceAge();
    }
    return names;
  }
};

MadeFramebuffers& Made() {
  static MadeFramebuffers made;
  return made;
}

PFNGLGENFRAMEBUFFERSPROC g_gen_framebuffers = nullptr;
PFNGLDELETEFRAMEBUFFERSPROC g_delete_framebuffers = nullptr;

void GLAD_API_PTR GenFramebuffers(GLsizei n, GLuint* names) {
  g_gen_framebuffers(n, names);
  if (!names) return;
  auto& made = Made().Current();
  for (GLsizei i = 0; i < n; ++i)
    if (names[i] != 0) made.insert(names[i]);
}

void GLAD_API_PTR DeleteFramebuffers(GLsizei n, const GLuint* names) {
  if (names) {
    auto& made = Made().Current();
    for (GLsizei i = 0; i < n; ++i) made.erase(names[i]);
  }
  g_delete_framebuffers(n, names);
}

template <class Fn>
void Keep(Fn& slot, Fn& real, Fn own) {
  if (slot == nullptr || slot == own) return;
  real = slot;
  slot = own;
}

}  // namespace

void SetPolicy(Policy policy) { g_policy = policy; }

void WrapEntryPoints() {
  using enum GLCallKind;
#define KELO_GL_GATED(command, kind) Gated<&glad_##command, kind>::Install();
#include "core/gl/gl_gated_commands.inc"
#undef KELO_GL_GATED
  Keep(glad_glGenFramebuffers, g_gen_framebuffers, &GenFramebuffers);
  Keep(glad_glDeleteFramebuffers, g_delete_framebuffers, &DeleteFramebuffers);
}

bool LibraryMadeFramebuffer(uint32_t fbo) { return fbo != 0 && Made().Current().count(fbo) != 0; }

Unguarded::Unguarded() { ++g_unguarded; }
Unguarded::~Unguarded() { --g_unguarded; }

}  // namespace kelo::gl_gate

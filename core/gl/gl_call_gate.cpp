#include "core/gl/gl_call_gate.h"

#include <algorithm>
#include <tuple>
#include <type_traits>
#include <unordered_set>
#include <vector>

#include "core/gl/context_seam.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_drawn_for.h"
#include "core/gl/shader_trial_state.h"
#include "core/gl/shader_trial_variants.h"
#include "script/script_budget.h"

namespace kelo::gl_gate {
namespace {

// Only used on the GL thread under the global mutex, like every GL call of the library.
Policy g_policy = nullptr;
NoTargetPolicy g_no_target_policy = nullptr;
int g_unguarded = 0;
int g_quiet = 0;

// The serial of the last call that may have changed anything a draw's key reads, and of the last
// one that may have changed each part.
using trial::kAllParts;
using trial::kFixedPart;
using trial::kTargetPart;
using trial::kTexturesPart;
using trial::kVertexPart;
constexpr int kParts = 4;
uint64_t g_serial = 0;
uint64_t g_part_changed[kParts] = {};

void MarkChanged(uint32_t parts) {
  if (g_quiet != 0) return;
  ++g_serial;
  for (int i = 0; i < kParts; ++i)
    if (parts & (1u << i)) g_part_changed[i] = g_serial;
}

// What the gate has seen bound on each texture unit, from what a key read and the binding calls
// since; unknown again with each period of the budget (the host binds between the library's calls)
// and on another device.
class SeenBindings {
 public:
  // Whether binding `name` at `target` on the active unit changes what is bound there, as far as
  // the gate knows (a binding it does not know changes it).
  bool Binds(GLenum target, GLuint name) {
    Fresh();
    const int t = TargetIndex(target);
    if (active_ < 0 || t < 0) return true;
    Unit& unit = units_[active_];
    const bool same = unit.known[t] && unit.texture[t] == name;
    unit.texture[t] = name;
    unit.known[t] = true;
    return !same;
  }
  bool BindsSampler(GLuint unit, GLuint sampler) {
    Fresh();
    if (unit >= kUnits) return true;
    const bool same = units_[unit].sampler_known && units_[unit].sampler == sampler;
    units_[unit].sampler = sampler;
    units_[unit].sampler_known = true;
    return !same;
  }
  // A unit past those it follows, or one GL refuses (which leaves the active one as it was), is
  // one it does not know.
  void Activate(GLenum unit) {
    Fresh();
    active_ = unit >= GL_TEXTURE0 && unit < GL_TEXTURE0 + kUnits ? int(unit - GL_TEXTURE0) : -1;
  }
  void Saw(uint32_t unit, GLenum target, GLuint texture, GLuint sampler) {
    Fresh();
    const int t = TargetIndex(target);
    if (unit >= kUnits || t < 0) return;
    units_[unit].texture[t] = texture;
    units_[unit].known[t] = true;
    units_[unit].sampler = sampler;
    units_[unit].sampler_known = true;
  }
  void SawActive(uint32_t unit) {
    Fresh();
    active_ = unit < kUnits ? int(unit) : -1;
  }
  void Forget() {
    *this = SeenBindings{};
    period_ = BudgetPeriod();
    age_ = DeviceAge();
  }

 private:
  static constexpr uint32_t kUnits = 32;
  static constexpr GLenum kTargets[] = {GL_TEXTURE_1D,       GL_TEXTURE_2D,           GL_TEXTURE_3D,
                                        GL_TEXTURE_CUBE_MAP, GL_TEXTURE_1D_ARRAY,     GL_TEXTURE_2D_ARRAY,
                                        GL_TEXTURE_RECTANGLE, GL_TEXTURE_CUBE_MAP_ARRAY, GL_TEXTURE_BUFFER,
                                        GL_TEXTURE_2D_MULTISAMPLE, GL_TEXTURE_2D_MULTISAMPLE_ARRAY};
  static constexpr size_t kTargetCount = std::size(kTargets);
  struct Unit {
    GLuint texture[kTargetCount] = {};
    bool known[kTargetCount] = {};
    GLuint sampler = 0;
    bool sampler_known = false;
  };
  static int TargetIndex(GLenum target) {
    for (size_t i = 0; i < kTargetCount; ++i)
      if (kTargets[i] == target) return int(i);
    return -1;
  }
  void Fresh() {
    if (period_ != BudgetPeriod() || age_ != DeviceAge()) Forget();
  }

  Unit units_[kUnits];
  int active_ = -1;
  uint64_t period_ = 0;
  uint32_t age_ = 0;
};

SeenBindings& Seen() {
  static SeenBindings seen;
  return seen;
}

// The calls the gate follows besides asking its policy, each by its role.
enum class Role : uint8_t {
  kNone,
  kActivatesUnit,   // the binding calls: whether each binds what was not bound
  kBindsTexture,
  kBindsSampler,
  kUsesProgram,     // may change which program is current
  kMakesCode,       // the program linked (or loaded from a binary) is the one the trial tried last
  kDeletesProgram,  // the trial forgets it
  kDeletesTexture,  // no longer stamped with whom it was drawn for
};
template <auto* Slot>
inline constexpr Role kRole = Role::kNone;
#define KELO_GL_ROLE(command, role) \
  template <>                        \
  inline constexpr Role kRole<&glad_##command> = Role::role;
KELO_GL_ROLE(glActiveTexture, kActivatesUnit)
KELO_GL_ROLE(glBindTexture, kBindsTexture)
KELO_GL_ROLE(glBindSampler, kBindsSampler)
KELO_GL_ROLE(glUseProgram, kUsesProgram)
KELO_GL_ROLE(glLinkProgram, kMakesCode)
KELO_GL_ROLE(glProgramBinary, kMakesCode)
KELO_GL_ROLE(glDeleteProgram, kDeletesProgram)
KELO_GL_ROLE(glDeleteTextures, kDeletesTexture)
#undef KELO_GL_ROLE

template <auto* Slot>
inline constexpr bool kBindsTextures =
    kRole<Slot> == Role::kActivatesUnit || kRole<Slot> == Role::kBindsTexture || kRole<Slot> == Role::kBindsSampler;

template <auto* Slot, class... A>
bool ChangesBindings(A... args) {
  const auto all = std::forward_as_tuple(args...);
  if constexpr (kRole<Slot> == Role::kActivatesUnit) {
    Seen().Activate(GLenum(std::get<0>(all)));
    return false;
  } else if constexpr (kRole<Slot> == Role::kBindsTexture) {
    return Seen().Binds(GLenum(std::get<0>(all)), GLuint(std::get<1>(all)));
  } else {
    return Seen().BindsSampler(GLuint(std::get<0>(all)), GLuint(std::get<1>(all)));
  }
}

template <auto* Slot>
inline constexpr uint32_t kChangedParts = kAllParts;
#define KELO_GL_DRAW_STATE(command, parts) \
  template <>                               \
  inline constexpr uint32_t kChangedParts<&glad_##command> = (parts);
#include "core/gl/gl_draw_state_commands.inc"
#undef KELO_GL_DRAW_STATE

template <auto* Slot, class... A>
void AfterCall(A... args) {
  if constexpr (kRole<Slot> == Role::kUsesProgram) trial::NoteProgramUsed();
  if constexpr (kRole<Slot> == Role::kMakesCode)
    trial::NoteProgramLinked(static_cast<uint32_t>(std::get<0>(std::forward_as_tuple(args...))));
  GLCallEnded();
}

// Where a write goes, from its arguments: the object bound at its target (the first argument, or
// the second: a copy's destination), the one it names (first or second argument), the bound
// framebuffer or program, the pixel-pack or query buffer a read fills (none while 0 is bound).
enum class Where : uint8_t {
  kNoObject,
  kTextureAtTarget,
  kTextureNamed,
  kBufferAtTarget,
  kBufferAtSecondTarget,
  kBufferNamed,
  kBufferNamedSecond,
  kRenderbufferAtTarget,
  kRenderbufferNamed,
  kFramebufferAtTarget,
  kDrawFramebuffer,
  kReadFramebuffer,
  kFramebufferNamed,
  kFramebufferNamedSecond,
  kImageCopyTarget,
  kProgramNamed,
  kCurrentProgram,
  kShaderNamed,
  kUnknownObject,
  kPackBuffer,
  kQueryBuffer,
};

struct Binding {
  GLenum target;
  GLenum query;
};

constexpr Binding kTextureBindings[] = {
    {GL_TEXTURE_1D, GL_TEXTURE_BINDING_1D},
    {GL_TEXTURE_2D, GL_TEXTURE_BINDING_2D},
    {GL_TEXTURE_3D, GL_TEXTURE_BINDING_3D},
    {GL_TEXTURE_1D_ARRAY, GL_TEXTURE_BINDING_1D_ARRAY},
    {GL_TEXTURE_2D_ARRAY, GL_TEXTURE_BINDING_2D_ARRAY},
    {GL_TEXTURE_RECTANGLE, GL_TEXTURE_BINDING_RECTANGLE},
    {GL_TEXTURE_CUBE_MAP, GL_TEXTURE_BINDING_CUBE_MAP},
    {GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_BINDING_CUBE_MAP},
    {GL_TEXTURE_CUBE_MAP_NEGATIVE_X, GL_TEXTURE_BINDING_CUBE_MAP},
    {GL_TEXTURE_CUBE_MAP_POSITIVE_Y, GL_TEXTURE_BINDING_CUBE_MAP},
    {GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, GL_TEXTURE_BINDING_CUBE_MAP},
    {GL_TEXTURE_CUBE_MAP_POSITIVE_Z, GL_TEXTURE_BINDING_CUBE_MAP},
    {GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, GL_TEXTURE_BINDING_CUBE_MAP},
    {GL_TEXTURE_CUBE_MAP_ARRAY, GL_TEXTURE_BINDING_CUBE_MAP_ARRAY},
    {GL_TEXTURE_BUFFER, GL_TEXTURE_BINDING_BUFFER},
    {GL_TEXTURE_2D_MULTISAMPLE, GL_TEXTURE_BINDING_2D_MULTISAMPLE},
    {GL_TEXTURE_2D_MULTISAMPLE_ARRAY, GL_TEXTURE_BINDING_2D_MULTISAMPLE_ARRAY},
    {GL_TEXTURE_EXTERNAL_OES, GL_TEXTURE_BINDING_EXTERNAL_OES},
};

constexpr Binding kBufferBindings[] = {
    {GL_ARRAY_BUFFER, GL_ARRAY_BUFFER_BINDING},
    {GL_ELEMENT_ARRAY_BUFFER, GL_ELEMENT_ARRAY_BUFFER_BINDING},
    {GL_PIXEL_PACK_BUFFER, GL_PIXEL_PACK_BUFFER_BINDING},
    {GL_PIXEL_UNPACK_BUFFER, GL_PIXEL_UNPACK_BUFFER_BINDING},
    {GL_UNIFORM_BUFFER, GL_UNIFORM_BUFFER_BINDING},
    {GL_TEXTURE_BUFFER, GL_TEXTURE_BUFFER_BINDING},
    {GL_TRANSFORM_FEEDBACK_BUFFER, GL_TRANSFORM_FEEDBACK_BUFFER_BINDING},
    {GL_COPY_READ_BUFFER, GL_COPY_READ_BUFFER_BINDING},
    {GL_COPY_WRITE_BUFFER, GL_COPY_WRITE_BUFFER_BINDING},
    {GL_DRAW_INDIRECT_BUFFER, GL_DRAW_INDIRECT_BUFFER_BINDING},
    {GL_DISPATCH_INDIRECT_BUFFER, GL_DISPATCH_INDIRECT_BUFFER_BINDING},
    {GL_SHADER_STORAGE_BUFFER, GL_SHADER_STORAGE_BUFFER_BINDING},
    {GL_ATOMIC_COUNTER_BUFFER, GL_ATOMIC_COUNTER_BUFFER_BINDING},
    {GL_QUERY_BUFFER, GL_QUERY_BUFFER_BINDING},
    {GL_PARAMETER_BUFFER, GL_PARAMETER_BUFFER_BINDING},
};

constexpr Binding kRenderbufferBindings[] = {{GL_RENDERBUFFER, GL_RENDERBUFFER_BINDING}};

constexpr Binding kFramebufferBindings[] = {
    {GL_FRAMEBUFFER, GL_DRAW_FRAMEBUFFER_BINDING},
    {GL_DRAW_FRAMEBUFFER, GL_DRAW_FRAMEBUFFER_BINDING},
    {GL_READ_FRAMEBUFFER, GL_READ_FRAMEBUFFER_BINDING},
};

uint32_t Bound(GLenum query) {
  GLint name = 0;
  glGetIntegerv(query, &name);
  return static_cast<uint32_t>(name);
}

// The object bound at target; one the gate cannot name for a target it does not know.
template <size_t N>
GLObject BoundAt(const Binding (&bindings)[N], GLenum target, GLObjectKind kind) {
  const auto* at = std::find_if(std::begin(bindings), std::end(bindings),
                                [target](const Binding& b) { return b.target == target; });
  if (at == std::end(bindings)) return {GLObjectKind::kUnknown, 0};
  return {kind, Bound(at->query)};
}

// A read fills the buffer bound at query, where GL has one; the caller's memory otherwise.
GLObject FilledBuffer(bool has, GLenum query) {
  const uint32_t name = has ? Bound(query) : 0;
  return name ? GLObject{GLObjectKind::kBuffer, name} : GLObject{};
}

template <size_t I, class... A>
uint32_t Arg(const void* args) {
  using T = std::tuple_element_t<I, std::tuple<A...>>;
  static_assert(std::is_integral_v<T>, "a write's object is found from a name or a target");
  return static_cast<uint32_t>(std::get<I>(*static_cast<const std::tuple<A...>*>(args)));
}

template <Where W, class... A>
GLObject Find(const void* args) {
  using enum Where;
  using enum GLObjectKind;
  if constexpr (W == kTextureAtTarget) return BoundAt(kTextureBindings, Arg<0, A...>(args), kTexture);
  else if constexpr (W == kTextureNamed) return {kTexture, Arg<0, A...>(args)};
  else if constexpr (W == kBufferAtTarget) return BoundAt(kBufferBindings, Arg<0, A...>(args), kBuffer);
  else if constexpr (W == kBufferAtSecondTarget) return BoundAt(kBufferBindings, Arg<1, A...>(args), kBuffer);
  else if constexpr (W == kBufferNamed) return {kBuffer, Arg<0, A...>(args)};
  else if constexpr (W == kBufferNamedSecond) return {kBuffer, Arg<1, A...>(args)};
  else if constexpr (W == kRenderbufferAtTarget)
    return BoundAt(kRenderbufferBindings, Arg<0, A...>(args), kRenderbuffer);
  else if constexpr (W == kRenderbufferNamed) return {kRenderbuffer, Arg<0, A...>(args)};
  else if constexpr (W == kFramebufferAtTarget) return BoundAt(kFramebufferBindings, Arg<0, A...>(args), kFramebuffer);
  else if constexpr (W == kDrawFramebuffer) return {kFramebuffer, Bound(GL_DRAW_FRAMEBUFFER_BINDING)};
  else if constexpr (W == kReadFramebuffer) return {kFramebuffer, Bound(GL_READ_FRAMEBUFFER_BINDING)};
  else if constexpr (W == kFramebufferNamed) return {kFramebuffer, Arg<0, A...>(args)};
  else if constexpr (W == kFramebufferNamedSecond) return {kFramebuffer, Arg<1, A...>(args)};
  else if constexpr (W == kImageCopyTarget)  // glCopyImageSubData's destination name and target
    return {Arg<7, A...>(args) == GL_RENDERBUFFER ? kRenderbuffer : kTexture, Arg<6, A...>(args)};
  else if constexpr (W == kProgramNamed) return {kProgram, Arg<0, A...>(args)};
  else if constexpr (W == kCurrentProgram) return {kProgram, Bound(GL_CURRENT_PROGRAM)};
  else if constexpr (W == kShaderNamed) return {kShader, Arg<0, A...>(args)};
  else if constexpr (W == kUnknownObject) return {kUnknown, 0};
  else if constexpr (W == kPackBuffer)
    return FilledBuffer(GLAD_GL_VERSION_2_1 || GLAD_GL_ES_VERSION_3_0, GL_PIXEL_PACK_BUFFER_BINDING);
  else if constexpr (W == kQueryBuffer) return FilledBuffer(GLAD_GL_ARB_query_buffer_object, GL_QUERY_BUFFER_BINDING);
  else return {};
}

// What the drawn-for table (core/gl/gl_drawn_for.h) hears of a call GL took: a framebuffer bound
// to draw into, or named by a clear or blit that writes it, is drawn into from now on (not when
// the gate puts back state of its own); an attachment call says what it attaches at which point
// of which framebuffer, by the index of its texture argument (kNone for a renderbuffer, which
// leaves no texture there).
template <auto* Slot, GLCallKind Kind, Where W>
struct Heard {
  static constexpr bool kHeard = Kind == GLCallKind::kDraw && (W == Where::kFramebufferNamed ||
                                                                W == Where::kFramebufferNamedSecond);
  template <class... A>
  static void Tell(const std::tuple<A...>& args) {
    if (g_unguarded == 0) gl_drawn::DrawingInto(Find<W, A...>(&args).name);
  }
};

template <Where W>
struct Heard<&glad_glBindFramebuffer, GLCallKind::kState, W> {
  static constexpr bool kHeard = true;
  static void Tell(const std::tuple<GLenum, GLuint>& args) {
    const GLenum target = std::get<0>(args);
    if (g_unguarded == 0 && (target == GL_FRAMEBUFFER || target == GL_DRAW_FRAMEBUFFER))
      gl_drawn::DrawingInto(std::get<1>(args));
  }
};

constexpr size_t kNone = ~size_t{0};

template <bool kNamed, size_t kTexture>
struct Attaches {
  static constexpr bool kHeard = true;
  template <class... A>
  static void Tell(const std::tuple<A...>& args) {
    const uint32_t framebuffer = kNamed ? Arg<0, A...>(&args)
                                        : BoundAt(kFramebufferBindings, Arg<0, A...>(&args), GLObjectKind::kFramebuffer).name;
    uint32_t texture = 0;
    if constexpr (kTexture != kNone) texture = Arg<kTexture, A...>(&args);
    gl_drawn::Attached(framebuffer, Arg<1, A...>(&args), texture);
  }
};

// The framebuffer named first (kNamed) or bound at the target given first; the attachment second.
#define KELO_GL_ATTACHES(command, named, texture) \
  template <GLCallKind Kind, Where W>              \
  struct Heard<&glad_##command, Kind, W> : Attaches<named, texture> {};
KELO_GL_ATTACHES(glFramebufferTexture, false, 2)
KELO_GL_ATTACHES(glFramebufferTexture1D, false, 3)
KELO_GL_ATTACHES(glFramebufferTexture2D, false, 3)
KELO_GL_ATTACHES(glFramebufferTexture3D, false, 3)
KELO_GL_ATTACHES(glFramebufferTextureLayer, false, 2)
KELO_GL_ATTACHES(glFramebufferRenderbuffer, false, kNone)
KELO_GL_ATTACHES(glNamedFramebufferTexture, true, 2)
KELO_GL_ATTACHES(glNamedFramebufferTextureLayer, true, 2)
KELO_GL_ATTACHES(glNamedFramebufferRenderbuffer, true, kNone)
#undef KELO_GL_ATTACHES

template <auto* Slot, GLCallKind Kind, Where W = Where::kNoObject, class Fn = std::remove_pointer_t<decltype(Slot)>>
struct Gated;

template <auto* Slot, GLCallKind Kind, Where W, class R, class... A>
struct Gated<Slot, Kind, W, R(GLAD_API_PTR*)(A...)> {
  static inline R(GLAD_API_PTR* real)(A...) = nullptr;

  static R GLAD_API_PTR Call(A... args) {
    if (const Policy policy = g_policy; policy && g_unguarded == 0) {
      const std::tuple<A...> kept(args...);
      if (!policy(Kind, Written(W == Where::kNoObject ? nullptr : &Find<W, A...>, &kept))) [[unlikely]] {
        if constexpr (std::is_void_v<R>) return;
        else return R{};
      }
    }
    if constexpr (Kind == GLCallKind::kDraw) {
      // Once the budget of whom it draws for is spent, or where what it builds is refused, the draw
      // does not happen.
      if (g_unguarded == 0 && (DrawRefusedByBudget() || !trial::AdmitDraw())) [[unlikely]] {
        if constexpr (std::is_void_v<R>) return;
        else return R{};
      }
    } else if constexpr (kBindsTextures<Slot>) {
      if (g_quiet == 0 && ChangesBindings<Slot>(args...)) MarkChanged(kTexturesPart);
    } else if constexpr (kChangedParts<Slot> != 0) {
      MarkChanged(kChangedParts<Slot>);
    }
    if constexpr (std::is_void_v<R>) {
      real(args...);
      if constexpr (Kind == GLCallKind::kDraw) {
        if (g_unguarded == 0) trial::DrawEnded();
      }
      AfterCall<Slot>(args...);
      if constexpr (Heard<Slot, Kind, W>::kHeard) Heard<Slot, Kind, W>::Tell(std::tuple<A...>(args...));
    } else {
      const R result = real(args...);
      AfterCall<Slot>(args...);
      return result;
    }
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
  // Made on first use and never destroyed: exit handlers leave what it holds alone.
  static MadeFramebuffers& made = *new MadeFramebuffers;
  return made;
}

// The names made while kept.
int g_keeping = 0;
std::vector<GLObject>& Kept() {
  // Made on first use and never destroyed: exit handlers leave what it holds alone.
  static std::vector<GLObject>& kept = *new std::vector<GLObject>;
  return kept;
}

void NoteMade(GLObjectKind kind, uint32_t name) {
  if (name == 0) return;
  if (kind == GLObjectKind::kFramebuffer) Made().Current().insert(name);
  if (g_keeping > 0) Kept().push_back({kind, name});
}

// A command that makes names: the policy hears of it first (so that what it keeps includes them),
// then the names made are noted. Those that make many give (n, names) as their last arguments,
// the others give the one name they made.
template <auto* Slot, GLObjectKind Kind, class Fn = std::remove_pointer_t<decltype(Slot)>>
struct Making;

template <auto* Slot, GLObjectKind Kind, class R, class... A>
struct Making<Slot, Kind, R(GLAD_API_PTR*)(A...)> {
  static inline R(GLAD_API_PTR* real)(A...) = nullptr;

  static R GLAD_API_PTR Call(A... args) {
    if (const Policy policy = g_policy; policy && g_unguarded == 0) policy(GLCallKind::kMake, Written(nullptr, nullptr));
    if constexpr (std::is_void_v<R>) {
      real(args...);
      const auto all = std::forward_as_tuple(args...);
      constexpr size_t kCount = sizeof...(A);
      const GLsizei n = std::get<kCount - 2>(all);
      const GLuint* names = std::get<kCount - 1>(all);
      if (names)
        for (GLsizei i = 0; i < n; ++i) NoteMade(Kind, names[i]);
    } else {
      const R made = real(args...);
      NoteMade(Kind, static_cast<uint32_t>(made));
      return made;
    }
  }

  static void Install() {
    if (*Slot == nullptr || *Slot == &Call) return;
    real = *Slot;
    *Slot = &Call;
  }
};

PFNGLDELETEFRAMEBUFFERSPROC g_delete_framebuffers = nullptr;

void GLAD_API_PTR DeleteFramebuffers(GLsizei n, const GLuint* names) {
  if (names) {
    auto& made = Made().Current();
    for (GLsizei i = 0; i < n; ++i) made.erase(names[i]);
  }
  MarkChanged(kAllParts);
  Seen().Forget();
  gl_drawn::FramebuffersDeleted(n, names);
  g_delete_framebuffers(n, names);
}

// A deletion unbinds what it deletes wherever it is bound: it may change every part of a draw's
// key. A program deleted is forgotten by the shader trial.
template <auto* Slot, class Fn = std::remove_pointer_t<decltype(Slot)>>
struct Deleting;

template <auto* Slot, class R, class... A>
struct Deleting<Slot, R(GLAD_API_PTR*)(A...)> {
  static inline R(GLAD_API_PTR* real)(A...) = nullptr;

  static R GLAD_API_PTR Call(A... args) {
    MarkChanged(kAllParts);
    Seen().Forget();
    if constexpr (kRole<Slot> == Role::kDeletesProgram)
      trial::NoteProgramDeleted(static_cast<uint32_t>(std::get<0>(std::forward_as_tuple(args...))));
    if constexpr (kRole<Slot> == Role::kDeletesTexture) gl_drawn::TexturesDeleted(args...);
    return real(args...);
  }

  static void Install() {
    if (*Slot == nullptr || *Slot == &Call) return;
    real = *Slot;
    *Slot = &Call;
  }
};

}  // namespace

void SetPolicy(Policy policy) { g_policy = policy; }

void SetNoTargetPolicy(NoTargetPolicy policy) { g_no_target_policy = policy; }

bool RefusedForWantOfTarget() { return g_no_target_policy && g_no_target_policy(); }

void WrapEntryPoints() {
  using enum GLCallKind;
  using enum Where;
  using enum GLObjectKind;
  // A draw into the bound framebuffer names it, as one into a named framebuffer names that.
#define KELO_GL_GATED(command, kind) \
  Gated<&glad_##command, kind, kind == kDraw ? kDrawFramebuffer : kNoObject>::Install();
#define KELO_GL_DRAWS(command, where) Gated<&glad_##command, kDraw, where>::Install();
#define KELO_GL_WRITES(command, where) Gated<&glad_##command, kWrite, where>::Install();
#include "core/gl/gl_gated_commands.inc"
#undef KELO_GL_GATED
#undef KELO_GL_DRAWS
#undef KELO_GL_WRITES
#define KELO_GL_VENDOR(command) glad_##command = nullptr;
#include "core/gl/gl_vendor_commands.inc"
#undef KELO_GL_VENDOR
  Making<&glad_glGenTextures, kTexture>::Install();
  Making<&glad_glCreateTextures, kTexture>::Install();
  Making<&glad_glGenBuffers, kBuffer>::Install();
  Making<&glad_glCreateBuffers, kBuffer>::Install();
  Making<&glad_glGenRenderbuffers, kRenderbuffer>::Install();
  Making<&glad_glCreateRenderbuffers, kRenderbuffer>::Install();
  Making<&glad_glGenFramebuffers, kFramebuffer>::Install();
  Making<&glad_glCreateFramebuffers, kFramebuffer>::Install();
  Making<&glad_glCreateProgram, kProgram>::Install();
  Making<&glad_glCreateShaderProgramv, kProgram>::Install();
  Making<&glad_glCreateShader, kShader>::Install();
  Deleting<&glad_glDeleteTextures>::Install();
  Deleting<&glad_glDeleteBuffers>::Install();
  Deleting<&glad_glDeleteRenderbuffers>::Install();
  Deleting<&glad_glDeleteVertexArrays>::Install();
  Deleting<&glad_glDeleteSamplers>::Install();
  Deleting<&glad_glDeleteProgram>::Install();
  if (glad_glDeleteFramebuffers != nullptr && glad_glDeleteFramebuffers != &DeleteFramebuffers) {
    g_delete_framebuffers = glad_glDeleteFramebuffers;
    glad_glDeleteFramebuffers = &DeleteFramebuffers;
  }
}

bool LibraryMadeFramebuffer(uint32_t fbo) { return fbo != 0 && Made().Current().count(fbo) != 0; }

void KeepMadeNames() { ++g_keeping; }

void EndKeepingMadeNames() {
  if (g_keeping > 0 && --g_keeping == 0) Kept().clear();
}

bool MadeWhileKept(GLObject object) {
  const std::vector<GLObject>& kept = Kept();
  return object.name != 0 && std::find(kept.begin(), kept.end(), object) != kept.end();
}

Unguarded::Unguarded() { ++g_unguarded; }
Unguarded::~Unguarded() { --g_unguarded; }

QuietReads::QuietReads() { ++g_quiet; }
QuietReads::~QuietReads() { --g_quiet; }

uint64_t DrawStateSerial() { return g_serial; }

void SawTextureBinding(uint32_t unit, uint32_t target, uint32_t texture, uint32_t sampler) {
  Seen().Saw(unit, target, texture, sampler);
}

void SawActiveTexture(uint32_t unit) { Seen().SawActive(unit); }

uint32_t DrawPartsChangedSince(uint64_t serial) {
  uint32_t parts = 0;
  for (int i = 0; i < kParts; ++i)
    if (g_part_changed[i] > serial) parts |= 1u << i;
  return parts;
}

}  // namespace kelo::gl_gate

#include "core/gl/shader_trial_variants.h"

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/gl/context_seam.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_call_gate.h"
#include "core/gl/gl_stand_in_textures.h"
#include "core/gl/incomplete_samplers.h"
#include "core/gl/shader_trial.h"
#include "core/gl/shader_trial_state.h"
#include "script/script_budget.h"
#include "utils/log.h"

namespace kelo::trial {
namespace {

// Far more states than a program is drawn in; past them the oldest is tried again.
constexpr size_t kMaxDrawnStates = 256;

struct Tried {
  std::vector<std::pair<uint32_t, std::string>> texts;  // each stage's type and text
  ProgramInputs inputs;
  DrawKey last{};  // the state it was last drawn in
  bool last_admitted = false;
  bool last_refused = false;  // in `period`: said once
  uint64_t read_at = 0;       // the gate's serial when `last` was read
  uint64_t period = 0;        // and the budget's period
  bool read = false;
  std::vector<DrawKey> drawn;  // the states the trial drew it in
  IncompleteSamplers incomplete;
};

// Only used on the GL thread under the global mutex, like every GL call of the library.
struct Table {
  uint32_t device_age = 0;
  std::unordered_map<uint32_t, std::unique_ptr<Tried>> programs;
  std::vector<std::pair<uint32_t, std::string>> expected;
  bool expecting = false;
  DrawKey scratch{};
  // The program current, as last asked of GL, until a call may have changed it; and the last found.
  bool current_known = false;
  uint32_t current = 0;
  uint64_t current_period = 0;
  uint32_t found_program = 0;
  Tried* found = nullptr;
  // The program whose stand-ins are bound for the draw going on.
  Tried* replaced = nullptr;
};

Table& All() {
  static Table& table = *new Table;
  if (table.device_age != DeviceAge()) {
    table.programs.clear();  // the old device took its programs with it
    table.found = nullptr;
    table.replaced = nullptr;
    table.current_known = false;
    table.device_age = DeviceAge();
  }
  return table;
}

void Erase(Table& t, uint32_t program) {
  t.programs.erase(program);
  t.found = nullptr;
  t.replaced = nullptr;
}

// The program a draw now draws with.
uint32_t CurrentProgram(Table& t) {
  const uint64_t period = BudgetPeriod();
  if (!t.current_known || t.current_period != period) {
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    t.current = uint32_t(current);
    t.current_period = period;
    t.current_known = true;
  }
  return t.current;
}

Tried* Find(Table& t, uint32_t program) {
  if (t.found && t.found_program == program) return t.found;
  const auto found = t.programs.find(program);
  t.found = found == t.programs.end() ? nullptr : found->second.get();
  t.found_program = program;
  return t.found;
}

// The texts of the shaders attached to a linked program, as GL holds them.
std::vector<std::pair<uint32_t, std::string>> AttachedTexts(uint32_t program) {
  std::vector<std::pair<uint32_t, std::string>> texts;
  GLint attached = 0;
  glGetProgramiv(program, GL_ATTACHED_SHADERS, &attached);
  std::vector<GLuint> shaders(size_t(std::max(attached, 0)));
  GLsizei count = 0;
  if (!shaders.empty()) glGetAttachedShaders(program, GLsizei(shaders.size()), &count, shaders.data());
  for (GLsizei i = 0; i < count; ++i) {
    GLint length = 0, type = 0;
    glGetShaderiv(shaders[size_t(i)], GL_SHADER_SOURCE_LENGTH, &length);
    glGetShaderiv(shaders[size_t(i)], GL_SHADER_TYPE, &type);
    std::string text(size_t(std::max(length, 0)), '\0');
    if (length > 0) glGetShaderSource(shaders[size_t(i)], length, nullptr, text.data());
    text.resize(std::string_view(text.c_str()).size());
    texts.emplace_back(uint32_t(type), std::move(text));
  }
  return texts;
}

// Whether the trial draws the program in the state read last, within what is left of the budget.
bool TriedNow(Tried& p) {
  std::vector<Stage> stages;
  for (const auto& [type, text] : p.texts) stages.push_back({type, text});
  const std::string refusal = DrawTrialRefusal(stages, Describe(p.last, p.inputs));
  if (!refusal.empty()) return false;
  if (p.drawn.size() >= kMaxDrawnStates) p.drawn.erase(p.drawn.begin());
  p.drawn.push_back(p.last);
  return true;
}

}  // namespace

void ExpectLink(std::span<const Stage> stages) {
  Table& t = All();
  t.expected.clear();
  for (const Stage& s : stages) t.expected.emplace_back(s.type, std::string(s.text));
  t.expecting = !stages.empty();
}

void NoteProgramLinked(uint32_t program) {
  Table& t = All();
  // A link of the program current changes what it draws with.
  t.current_known = false;
  if (!t.expecting) {
    Erase(t, program);
    return;
  }
  t.expecting = false;
  GLint linked = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (!linked) {
    Erase(t, program);
    return;
  }
  auto tried = std::make_unique<Tried>();
  // What the link built: its shaders' texts, or (from a binary) those the trial admitted.
  tried->texts = AttachedTexts(program);
  if (tried->texts.empty()) tried->texts = std::move(t.expected);
  tried->inputs = ReadProgramInputs(program);
  {
    // What its draws sample in place of an incomplete texture, made now: never in a frame.
    const gl_gate::QuietReads quiet;
    for (const ProgramInputs::Sampler& sampler : tried->inputs.samplers) MakeStandInTexture(sampler.target, sampler.reads);
  }
  if (!tried->inputs.fits)
    KLOGW(LOG_MODULE_PIPE, "{}: a program reads more textures or attributes than the shader trial draws with: none of "
                           "its draws is made", WorkingItemLabel());
  t.programs[program] = std::move(tried);
  t.found = nullptr;
}

void NoteProgramDeleted(uint32_t program) {
  Table& t = All();
  t.current_known = false;
  if (program != 0) Erase(t, program);
}

void NoteProgramUsed() { All().current_known = false; }

bool AdmitDraw() {
  Table& t = All();
  if (t.programs.empty()) return true;
  const uint32_t current = CurrentProgram(t);
  Tried* const tried = Find(t, current);
  if (!tried) return true;
  Tried& p = *tried;
  if (!p.inputs.fits) return false;
  const uint64_t period = BudgetPeriod();
  // The host may change anything between two calls of the library's.
  const uint32_t parts = !p.read || period != p.period ? kAllParts : gl_gate::DrawPartsChangedSince(p.read_at);
  // Its incomplete textures' stand-ins are bound for the key to read and the draw to sample.
  if (parts & kTexturesPart) p.incomplete.Judge(current, p.inputs);
  p.incomplete.Replace();
  t.replaced = &p;
  if (parts != 0) {
    t.scratch = p.last;
    ReadDrawKey(current, p.inputs, parts, t.scratch);
    p.read_at = gl_gate::DrawStateSerial();
    if (!p.read || !(t.scratch == p.last)) {
      p.last = t.scratch;
      p.last_admitted = std::find(p.drawn.begin(), p.drawn.end(), p.last) != p.drawn.end();
      p.last_refused = false;
    }
    p.read = true;
  }
  if (period != p.period) p.last_refused = false;
  p.period = period;
  if (!p.last_admitted && !p.last_refused) {
    // The trial's time is the work of whom the draw is for, also where no call into scripts runs.
    const ChargedWork work;
    p.last_admitted = TriedNow(p);
    p.last_refused = !p.last_admitted;
  }
  if (!p.last_admitted) DrawEnded();
  return p.last_admitted;
}

void DrawEnded() {
  Table& t = All();
  if (!t.replaced) return;
  t.replaced->incomplete.PutBack();
  t.replaced = nullptr;
}

}  // namespace kelo::trial

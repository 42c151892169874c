#include "modules/global/passes/stopped_part.h"

#include <cctype>
#include <string_view>

#include "core/gl/gl_api.h"
#include "core/kelo_context.h"
#include "core/script_error_log.h"
#include "modules/global/passes/face_chain_targets.h"
#include "modules/global/passes/image_filter_state.h"
#include "modules/global/passes/render_pass_support.h"
#include "modules/webgl/stopped_callback_gl.h"
#include "script/item_script.h"
#include "script/script_budget.h"
#include "script/script_realm.h"

namespace kelo {
namespace {

constexpr char kRawInput[] = "m_texid_raw_input";
constexpr char kExternal[] = "m_texid_raw_input_is_external";
constexpr char kRgba[] = "m_texid_raw_input_is_rgba";

// The items' callbacks open in a frame on this thread.
thread_local int t_open_parts = 0;
// The last outermost callback that ended on this thread: its item's realm, and whether it stopped.
struct ClosedPart {
  uint32_t realm = 0;
  bool stopped = false;
};
thread_local ClosedPart t_last_closed;

// The stages a test counts (testing::PlanStageStop). Frames run under the library's lock, so one
// plan serves every thread; thread-local storage this size would keep the library from loading
// with dlopen, as it reaches its thread-locals by the initial-exec model. The plan looks at no
// budget of its own: its counts are the library's looks.
struct StagePlan {
  uint32_t realm = 0;
  uint64_t stop_at = 0, begun = 0, stopped_at = 0;
  testing::StageLooks stages[512] = {};
};
StagePlan g_stages;

// A stage of the realm's work begins; its number, 0 when none is counted.
uint64_t StageBegins(uint32_t realm, bool chain_draw) {
  StagePlan& plan = g_stages;
  if (plan.realm == 0 || realm != plan.realm) return 0;
  const uint64_t stage = ++plan.begun;
  if (stage < std::size(plan.stages)) plan.stages[stage] = {chain_draw, BudgetLooks(), 0};
  if (stage == plan.stop_at) {
    const RealmBudgetScope scope(g_context.m_jscontext.get(), realm);
    RunOutForWantOfTime();
  }
  return stage;
}

// It ends, stopped or not as its own end judged it.
void StageEnds(uint32_t realm, uint64_t stage, bool stopped) {
  StagePlan& plan = g_stages;
  if (stage == 0 || realm != plan.realm) return;
  if (stage < std::size(plan.stages)) plan.stages[stage].ended = BudgetLooks();
  if (plan.stopped_at == 0 && stopped) plan.stopped_at = stage;
}

}  // namespace

StoppedPartUndone::StoppedPartUndone(const CRawItem* item) : StoppedPartUndone(ItemRealmId(item)) {}

StoppedPartUndone::StoppedPartUndone(uint32_t realm) : realm_(realm) {
  if (realm_ == 0 || !g_context.m_in_frame || !g_context.m_jscontext.get()) return;
  open_ = true;
  if (t_open_parts++ > 0) return;
  Found& found = found_.emplace();
  const DukValue vantelisk = VanteliskObject();
  found.texture = RawInputTexture(vantelisk);
  found.external = ScriptGetInt(vantelisk, kExternal);
  found.rgba = ScriptGetInt(vantelisk, kRgba);
  OpenChainPart(realm_);
  webgl::OpenCallbackGL();
  stage_ = StageBegins(realm_, false);
}

StoppedPartUndone::~StoppedPartUndone() {
  if (!open_) return;
  --t_open_parts;
  if (!found_) return;
  const bool stopped = RealmBudgetSpent(realm_);
  t_last_closed = {realm_, stopped};
  StageEnds(realm_, stage_, stopped);
  webgl::CloseCallbackGL(stopped);
  CloseChainPart(stopped);
  if (!stopped) return;
  // Into every realm: a publication the stop cut short left some realms with the new input and
  // others without it, so no one realm's view tells whether any changed.
  PublishEverywhere(kRawInput, double(found_->texture));
  PublishEverywhere(kExternal, found_->external);
  PublishEverywhere(kRgba, found_->rgba);
}

bool StoppedInItsLastCallback(const CRawItem* item) {
  const uint32_t realm = ItemRealmId(item);
  if (t_open_parts == 0 && realm != 0 && t_last_closed.realm == realm) return t_last_closed.stopped;
  return RealmBudgetSpent(realm);
}

ChainPayer::ChainPayer() {
  duk_context* ctx = g_context.m_jscontext.get();
  // A native of an item's script that draws the chain does it as that item's work.
  by_item_code_ = RunningItemCodeOf(ctx).realm != nullptr;
  if (by_item_code_) return;
  const size_t parts = ChainPartCount();
  if (parts == 0) return;
  realm_ = ChainPartRealm(parts - 1);
  scope_.emplace(ctx, realm_);
  stage_ = StageBegins(realm_, true);
}

bool ChainPayer::Stopped() const {
  stopped_ = by_item_code_ ? ScriptBudgetSpent() : realm_ != 0 && RealmBudgetSpent(realm_);
  return stopped_;
}

ChainPayer::~ChainPayer() { StageEnds(realm_, stage_, stopped_); }

bool TakeBackStoppedParts() {
  bool taken = false;
  for (size_t part = 0; part < ChainPartCount();) {
    const uint32_t realm = ChainPartRealm(part);
    if (!RealmBudgetSpent(realm)) {
      ++part;
      continue;
    }
    // Its item's parts go, those before this one too: the parts left are looked at again.
    TakeBackPartsOf(realm);
    taken = true;
    part = 0;
  }
  return taken;
}

PartTriedAlone::PartTriedAlone(uint32_t realm) : scope_(g_context.m_jscontext.get(), realm) {
  SetChainAsideBut(realm);
  glGetBooleanv(GL_COLOR_WRITEMASK, mask_);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
}

PartTriedAlone::~PartTriedAlone() {
  glColorMask(mask_[0], mask_[1], mask_[2], mask_[3]);
  PutChainBack();
}

uint32_t ChainItemRealm(size_t n) {
  const size_t parts = ChainPartCount();
  for (size_t k = 0; k < parts; ++k) {
    const uint32_t realm = ChainPartRealm(k);
    bool first = true;
    for (size_t j = 0; j < k && first; ++j) first = ChainPartRealm(j) != realm;
    if (!first) continue;
    if (n == 0) return realm;
    --n;
  }
  return 0;
}

void TakeOutFailingPart(const char* who, uint32_t realm, const std::string& why) {
  TakeBackPartsOf(realm);
  if (RealmBudgetSpent(realm)) return;
  // A driver's log ends in line breaks and a terminating zero.
  std::string_view reason = why;
  while (!reason.empty() && (reason.back() == '\0' || std::isspace(static_cast<unsigned char>(reason.back()))))
    reason.remove_suffix(1);
  KLOGE(LOG_MODULE_KELO_GLOBAL,
        "{}: {}: its part of the frame's filter chain does not build, and the chain is drawn without it: {}", who,
        ItemLabel(ItemOfRealm(realm)), reason.empty() ? "its program was refused before" : OneLine(reason));
}

namespace testing {

void PlanStageStop(uint32_t realm, uint64_t stop_at) {
  g_stages = StagePlan{};
  g_stages.realm = realm;
  g_stages.stop_at = stop_at;
}

uint64_t StagesBegun() { return g_stages.begun; }
uint64_t StageOfStop() { return g_stages.stopped_at; }
StageLooks LooksOfStage(uint64_t stage) { return stage < std::size(g_stages.stages) ? g_stages.stages[stage] : StageLooks{}; }

}  // namespace testing

}  // namespace kelo

#include "modules/global/passes/stopped_part.h"

#include "core/kelo_context.h"
#include "core/script_error_log.h"
#include "modules/global/passes/face_chain_targets.h"
#include "modules/global/passes/render_pass_support.h"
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
}

StoppedPartUndone::~StoppedPartUndone() {
  if (!open_) return;
  --t_open_parts;
  if (!found_) return;
  if (!RealmBudgetSpent(realm_)) {
    found_->chain.Keep(realm_);
    return;
  }
  found_->chain.TakeBack();
  TakeBackPartsOf(realm_);
  const DukValue vantelisk = VanteliskObject();
  if (RawInputTexture(vantelisk) == found_->texture && ScriptGetInt(vantelisk, kExternal) == found_->external &&
      ScriptGetInt(vantelisk, kRgba) == found_->rgba)
    return;
  PublishEverywhere(kRawInput, double(found_->texture));
  PublishEverywhere(kExternal, found_->external);
  PublishEverywhere(kRgba, found_->rgba);
}

ChainPayer::ChainPayer() {
  duk_context* ctx = g_context.m_jscontext.get();
  // A native of an item's script that draws the chain does it as that item's work.
  if (RunningItemCodeOf(ctx).realm) return;
  if (const size_t parts = ChainPartCount(); parts > 0) scope_.emplace(ctx, ChainPartRealm(parts - 1));
}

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

}  // namespace kelo

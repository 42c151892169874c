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

}  // namespace

StoppedPartUndone::StoppedPartUndone(const CRawItem* item) : item_(item) {
  const DukValue vantelisk = VanteliskObject();
  texture_ = RawInputTexture(vantelisk);
  external_ = ScriptGetInt(vantelisk, kExternal);
  rgba_ = ScriptGetInt(vantelisk, kRgba);
}

StoppedPartUndone::~StoppedPartUndone() {
  if (!item_) return;
  const uint32_t realm = ItemRealmId(item_);
  if (!RealmBudgetSpent(realm)) {
    chain_.Keep(realm);
    return;
  }
  chain_.TakeBack();
  TakeBackPartsOf(realm);
  const DukValue vantelisk = VanteliskObject();
  if (RawInputTexture(vantelisk) == texture_ && ScriptGetInt(vantelisk, kExternal) == external_ &&
      ScriptGetInt(vantelisk, kRgba) == rgba_)
    return;
  PublishEverywhere(kRawInput, double(texture_));
  PublishEverywhere(kExternal, external_);
  PublishEverywhere(kRgba, rgba_);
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

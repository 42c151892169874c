#include "modules/global/passes/kept_filters.h"

#include <memory>
#include <string>

#include "core/frame/item_frame.h"
#include "core/kelo_context.h"
#include "core/raw_item.h"
#include "modules/webgl/item_gl_ledger.h"

namespace kelo::kept {
namespace {

// The item's record, made on first use with warp targets of its own: two items' masks never share
// a target, within a frame or across its faces.
ItemKeptFilters& RecordOf(const CRawItem* owner) {
  auto& records = g_context.m_item_filters;
  for (const auto& record : records)
    if (record->owner == owner) return *record;
  auto made = std::make_unique<ItemKeptFilters>();
  made->owner = owner;
  const std::string suffix = "_item" + std::to_string(owner->m_handle);
  for (std::string& name : made->bg_seg.rtts) name += suffix;
  for (std::string& name : made->green_screen.rtts) name += suffix;
  made->green_screen.mask_target += suffix;
  records.push_back(std::move(made));
  return *records.back();
}

// The item whose records the caller writes, null for the library's own code.
const CRawItem* KeepingCaller() {
  webgl::NeedKeepingCaller();
  return g_context.ScriptItem();
}

bool SwitchedOn(const BgSegFilterState& segment, const GreenScreenFilterState& green) {
  return segment.strength[0] > 0.5f || segment.strength[1] > 0.5f || green.strength[1] > 0.5f ||
         green.strength[2] > 0.5f;
}

}  // namespace

BgSegFilterState& SegmentFilterOfCaller() {
  const CRawItem* owner = KeepingCaller();
  return owner ? RecordOf(owner).bg_seg : g_context.m_bg_seg_filter;
}

GreenScreenFilterState& GreenScreenFilterOfCaller() {
  const CRawItem* owner = KeepingCaller();
  return owner ? RecordOf(owner).green_screen : g_context.m_green_screen_filter;
}

void ForEachShown(DrawKept draw, void* data) {
  KeloContext& c = g_context;
  draw(data, c.m_bg_seg_filter, c.m_green_screen_filter);
  if (!c.m_in_frame || c.m_item_filters.empty()) return;
  // In a call for an item, only its own; in the library's own stage, every item's of the frame.
  const webgl::GLOwner stage = webgl::WorkingFor();
  for (const auto& entry : CurrentItemFrame().active) {
    if (stage && entry.first != stage) continue;
    // An item has one record at most (RecordOf).
    for (const auto& record : c.m_item_filters) {
      if (record->owner != entry.first) continue;
      draw(data, record->bg_seg, record->green_screen);
      break;
    }
  }
}

bool AnyShownSwitchedOn() {
  bool on = false;
  ForEachShown([&on](BgSegFilterState& segment, GreenScreenFilterState& green) { on = on || SwitchedOn(segment, green); });
  return on;
}

}  // namespace kelo::kept

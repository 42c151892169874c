// Binding items to a target item, to avatar items and to the avatar controller.
#include "script/item_script.h"
#include "script/source_view.h"
#include "core/kelo_context.h"
#include "core/raw_item.h"
#include "core/script_error_log.h"
#include "modules/avt_components/controller/controller_manager.h"
#include "modules/ecs_jsbinding/item_bindings.h"
#include "utils/log.h"

namespace {

// Log texts of one binding operation.
struct BindTexts {
  // Also the name of the script function: BindTarget checks that the target has it, and the
  // operation then calls it.
  const char* callback;
  const char* out_of_range;
  const char* destroyed;
  const char* no_callback;
  const char* bad_source;
};

constexpr BindTexts kBind{"OnBind", "vkBindItems: the target item index is out-of-range",
                          "vkBindItems: the target item is destroyed",
                          "vkBindItems: the target item has no OnBind function",
                          "BindItems: the source item index is out-of-range or destroyed"};
constexpr BindTexts kUnbind{"OnUnbind", "vkUnbindItems: the target item index is out-of-range",
                            "vkUnbindItems: the target item is destroyed",
                            "vkUnbindItems: the target item has no OnUnbind function",
                            "vkUnbindItems: the source item index is out-of-range or destroyed"};
// The last text is empty because this operation takes no source handles and so has none to report.
constexpr BindTexts kUnbindAll{"OnUnbindAll", "vkUnbindAllItems: the target item index is out-of-range",
                               "vkUnbindAllItems: the target item is destroyed",
                               "vkUnbindAllItems: the target item has no OnUnbindAll function", ""};

struct AvatarTexts {
  const char* out_of_range;
  const char* destroyed;
  const char* not_avatar;
  // A format string, unlike the others: its one placeholder takes the position of the rejected
  // item.
  const char* not_item;
};

constexpr AvatarTexts kAvatarBind{"vkAvatarBindItems: the avatar item index is out-of-range",
                                  "vkAvatarBindItems: the avatar item is destroyed",
                                  "vkAvatarBindItems:  not an avatar", "vkAvatarBindItems: {} not an avatar"};
constexpr AvatarTexts kAvatarUnbind{"vkAvatarUnbindItems: the avatar item index is out-of-range",
                                    "vkAvatarUnbindItems: the avatar item is destroyed",
                                    "vkAvatarUnbindItems:  not an avatar", "vkAvatarUnbindItems: {} not an avatar"};

}  // namespace

namespace {

// The target's script object when the target is live and its script has the callback; logs why not.
std::shared_ptr<DukValue> BindTarget(const KeloContext& ctx, int target, const BindTexts& texts) {
  // Slot 0 is never a valid handle. With four slots, handles 1 to 3 pass, while 0 and 4 are
  // refused.
  if (target < 1 || static_cast<size_t>(target) >= ctx.m_items.size()) {
    KLOGE(LOG_MODULE_PIPE, "{}", texts.out_of_range);
    return nullptr;
  }
  std::shared_ptr<CRawItem> item = ctx.m_items[static_cast<size_t>(target)];
  if (!item) {
    KLOGE(LOG_MODULE_PIPE, "{}", texts.destroyed);
    return nullptr;
  }
  std::shared_ptr<DukValue> script = ctx.ScriptOf(item.get());
  // An item without a script object and a script without the callback end in the same log text.
  if (!script || !kelo::ScriptHasProperty(*script, texts.callback)) {
    KLOGE(LOG_MODULE_PIPE, "{}", texts.no_callback);
    return nullptr;
  }
  // Shared ownership keeps the script object alive while the caller runs callbacks on it.
  return script;
}

// The live items among the handles, in order; the others are skipped with a debug line.
template <typename F>
std::vector<std::shared_ptr<CRawItem>> GatherLive(const KeloContext& ctx, const int* items, int count, F&& onSkip) {
  std::vector<std::shared_ptr<CRawItem>> live;
  // This must precede the reserve, where a negative count would turn into a huge size.
  if (!items || count < 1) return live;
  live.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    // ItemAt gives null for a bad handle and for an empty slot alike. Duplicates are kept: handles
    // 3, 9, 3 with slot 9 empty give item 3 twice and one onSkip call.
    std::shared_ptr<CRawItem> item = ctx.ItemAt(items[i]);
    if (item) live.push_back(std::move(item));
    else onSkip();
  }
  return live;
}

}  // namespace

namespace {

// Calls the target's callback once per live source and returns the sum of the results, or 0 when
// the target is refused or a call throws. The sources are gathered before the first callback, so
// what a script does to the item slots does not change the list being walked.
int BindOrUnbind(KeloContext& ctx, int target, const int* items, int count, const BindTexts& texts, bool bind) {
  std::shared_ptr<DukValue> script = BindTarget(ctx, target, texts);
  if (!script) return 0;
  const bool controller = bind && kelo::ScriptHasProperty(*script, "controller_manager");
  auto sources = GatherLive(ctx, items, count, [&] { KLOGD(LOG_MODULE_PIPE, "{}", texts.bad_source); });
  int sum = 0;
  // Held for the whole loop, so the raw owner pointer stays valid whatever the callbacks do to the
  // item slots.
  const std::shared_ptr<CRawItem> target_item = ctx.ItemAt(target);
  CRawItem* const owner = target_item.get();
  // The views are made in the target's realm, because it is the target's script that receives
  // them; a target without a realm uses the main context.
  duk_context* const realm = ctx.ItemScriptContext(owner);
  try {
    for (const auto& source : sources) {
      std::shared_ptr<DukValue> object = ctx.ScriptOf(source.get());
      // A source without a script object still gets its call, starting from a default value.
      DukValue argument = object ? *object : DukValue();
      // Set before the view is made and OnBind runs, so the target's script can already read the
      // mark there.
      if (controller) kelo::ScriptSetBool(argument, "is_controller_resource_bundle", true);
      // The target holds its source through a view of its own (script/source_view.h).
      argument = kelo::SourceViewFor(realm, source->m_handle, argument);
      // The pair reaches each other's entities from OnBind on, and until OnUnbind has run.
      if (bind) kelo::NoteBound(target_item, source);
      sum += kelo::ScriptResultToInt(ctx.callItemMethod(owner, *script, texts.callback, std::move(argument)));
      // Comes after the call, since OnUnbind still works with the view and the pairing. If it
      // throws, both stay in place for this source.
      if (!bind) {
        kelo::DropSourceView(realm, source->m_handle);
        kelo::NoteUnbound(owner, source.get());
      }
    }
  } catch (const std::exception& e) {
    // A throw ends the loop and discards the sum, but earlier calls are not undone: if the second
    // of three sources throws, the first stays bound, the third is never tried and the result is
    // 0.
    kelo::LogScriptError(LOG_MODULE_PIPE, owner, e);
    return 0;
  }
  return sum;
}

}  // namespace

// The texts and the flag must agree: the texts choose the callback, the flag chooses whether the
// pair is noted or dropped.
int KeloContext::BindItems(int target, const int* items, int count) {
  return BindOrUnbind(*this, target, items, count, kBind, true);
}

int KeloContext::UnbindItems(int target, const int* items, int count) {
  return BindOrUnbind(*this, target, items, count, kUnbind, false);
}

// Makes one call without arguments instead of one per source, and returns that call's integer
// result.
int KeloContext::UnbindAllItems(int target) {
  std::shared_ptr<DukValue> script = BindTarget(*this, target, kUnbindAll);
  if (!script) return 0;
  CRawItem* const owner = ItemAt(target).get();
  try {
    const int result = kelo::ScriptResultToInt(callItemMethod(owner, *script, kUnbindAll.callback));
    // Reached only when OnUnbindAll returned normally; after a throw the views and pairings are
    // left as they were.
    kelo::DropSourceViews(ItemScriptContext(owner));
    kelo::NoteUnbound(owner, nullptr);
    return result;
  } catch (const std::exception& e) {
    kelo::LogScriptError(LOG_MODULE_PIPE, ItemAt(target).get(), e);
    return 0;
  }
}

namespace {

// The avatar item, when the handle names a live item of type "av2_avatar"; logs why not.
std::shared_ptr<CRawItem> AvatarTarget(const KeloContext& ctx, int avatar, const AvatarTexts& texts) {
  if (avatar < 1 || static_cast<size_t>(avatar) >= ctx.m_items.size()) {
    KLOGE(LOG_MODULE_PIPE, "{}", texts.out_of_range);
    return nullptr;
  }
  std::shared_ptr<CRawItem> item = ctx.m_items[static_cast<size_t>(avatar)];
  if (!item) {
    KLOGE(LOG_MODULE_PIPE, "{}", texts.destroyed);
    return nullptr;
  }
  // The type is the only further condition. Unlike BindTarget, this does not ask for a script
  // object, so an avatar without one is accepted.
  if (item->m_type != "av2_avatar") {
    KLOGE(LOG_MODULE_PIPE, "{}", texts.not_avatar);
    return nullptr;
  }
  return item;
}

// The "av2_item" records among the in-range handles; positions count in the gathered list.
std::vector<std::shared_ptr<CRawItem>> AcceptAvatarItems(const KeloContext& ctx, const int* items, int count,
                                                         const AvatarTexts& texts) {
  // Keeps empty slots but not out-of-range handles, which decides the logged positions: for
  // handles 4, 900, 7 with 900 past the end, item 7 is at position 1.
  std::vector<std::shared_ptr<CRawItem>> gathered;
  if (items && count > 0) {
    for (int i = 0; i < count; ++i) {
      if (items[i] >= 1 && static_cast<size_t>(items[i]) < ctx.m_items.size())
        gathered.push_back(ctx.m_items[static_cast<size_t>(items[i])]);
    }
  }
  std::vector<std::shared_ptr<CRawItem>> accepted;
  for (size_t p = 0; p < gathered.size(); ++p) {
    // An empty slot is passed over without a log line, yet it still takes up a position.
    if (!gathered[p]) continue;
    if (gathered[p]->m_type == "av2_item") accepted.push_back(gathered[p]);
    else KLOGE(LOG_MODULE_PIPE, fmt::runtime(texts.not_item), p);
  }
  return accepted;
}

// Calls the item's callback with its view of the avatar's script object (script/source_view.h)
// when the item's script has it.
void NotifyAvatarItem(KeloContext& ctx, CRawItem* item, const char* callback, const CRawItem& avatar,
                      const DukValue& object) {
  std::shared_ptr<DukValue> script = ctx.ScriptOf(item);
  // A missing callback is no error here: the item is simply not called, and the caller still binds
  // or unbinds it.
  if (!script || !kelo::ScriptHasProperty(*script, callback)) return;
  duk_context* const realm = ctx.ItemScriptContext(item);
  // Exceptions are left to the caller, which needs them to know at which item to stop.
  ctx.callItemMethod(item, *script, callback, kelo::SourceViewFor(realm, avatar.m_handle, object));
}

}  // namespace

// Returns how many items were added to the avatar's list, not a sum of script results as BindItems
// does.
int KeloContext::AvatarBindItems(int avatar, const int* items, int count) {
  std::shared_ptr<CRawItem> target = AvatarTarget(*this, avatar, kAvatarBind);
  if (!target) return 0;
  auto accepted = AcceptAvatarItems(*this, items, count, kAvatarBind);
  std::shared_ptr<DukValue> avatarScript = ScriptOf(target.get());
  const DukValue avatarObject = avatarScript ? *avatarScript : DukValue();
  int appended = 0;
  try {
    for (const auto& item : accepted) {
      // Called before the item is listed, so an item whose OnBind throws is not added.
      NotifyAvatarItem(*this, item.get(), "OnBind", *target, avatarObject);
      // There is no check for duplicates: a handle given twice is called twice and listed twice.
      target->m_avatar_bound_items.push_back(item);
      ++appended;
    }
  } catch (const std::exception& e) {
    // The count of finished items is also the index of the one in progress: with appended at 2,
    // accepted[2] threw. The two before it stay listed although the result is 0.
    kelo::LogScriptError(LOG_MODULE_PIPE, accepted[static_cast<size_t>(appended)].get(), e);
    return 0;
  }
  return appended;
}

// Walks the avatar's list rather than the handles, so an accepted item that was never bound gets
// no OnUnbind, and one listed twice gets two and counts as 2.
int KeloContext::AvatarUnbindItems(int avatar, const int* items, int count) {
  std::shared_ptr<CRawItem> target = AvatarTarget(*this, avatar, kAvatarUnbind);
  if (!target) return 0;
  auto accepted = AcceptAvatarItems(*this, items, count, kAvatarUnbind);
  std::shared_ptr<DukValue> avatarScript = ScriptOf(target.get());
  const DukValue avatarObject = avatarScript ? *avatarScript : DukValue();
  // Compares the records themselves, not their handles.
  auto isAccepted = [&](const std::shared_ptr<CRawItem>& entry) {
    for (const auto& item : accepted)
      if (item == entry) return true;
    return false;
  };
  // Each entry is looked at once; a failing OnUnbind keeps that entry and those after it.
  auto& list = target->m_avatar_bound_items;
  std::vector<std::shared_ptr<CRawItem>> kept;
  kept.reserve(list.size());
  int removed = 0;
  // Declared outside the try block because the handler needs the position of the entry that
  // failed.
  size_t i = 0;
  try {
    for (; i < list.size(); ++i) {
      if (!isAccepted(list[i])) {
        kept.push_back(list[i]);
        continue;
      }
      NotifyAvatarItem(*this, list[i].get(), "OnUnbind", *target, avatarObject);
      // Each item's realm has its own view of the avatar, found by the avatar's handle; it goes
      // once OnUnbind has returned.
      kelo::DropSourceView(ItemScriptContext(list[i].get()), target->m_handle);
      ++removed;
    }
  } catch (const std::exception& e) {
    kelo::LogScriptError(LOG_MODULE_PIPE, list[i].get(), e);
    // With A, B, C, D listed, A and C to be removed and C throwing, kept holds B and then gains C
    // and D; only A is gone.
    kept.insert(kept.end(), list.begin() + static_cast<std::ptrdiff_t>(i), list.end());
    list = std::move(kept);
    return 0;
  }
  list = std::move(kept);
  return removed;
}

namespace {

// Sums what the controller manager answers for each live item that has a script object; a throw
// ends the loop and gives 0.
template <typename Call>
int ControllerOperation(KeloContext& ctx, const char* operation, const int* items, int count, bool mark, Call&& call) {
  // Returns before the GL state guard below is built, so an empty request does not involve it.
  if (!items || count < 1) return 0;
  auto live = GatherLive(ctx, items, count, [&] {
    KLOGD(LOG_MODULE_PIPE, "{}: the source item index is out-of-range or destroyed", operation);
  });
  int sum = 0;
  // Names the item for the error log; the live list keeps it valid.
  const CRawItem* calling = nullptr;
  // The controller calls into the items' scripts: the host gets its GL state back.
  const GLHostCallState host_gl(!ctx.m_in_frame);
  try {
    for (const auto& item : live) {
      std::shared_ptr<DukValue> script = ctx.ScriptOf(item.get());
      if (!script) continue;
      // Set ahead of the mark and the call, so a throw from either is logged against this item.
      calling = item.get();
      // The mark goes on the item's own script object. Unbinding passes false, which leaves an
      // existing mark untouched rather than clearing it.
      if (mark) kelo::ScriptSetBool(*script, "is_controller_resource_bundle", true);
      sum += call(Controller::ControllerManager::GetInstance(), *script);
    }
  } catch (const std::exception& e) {
    kelo::LogScriptError(LOG_MODULE_PIPE, calling, e);
    return 0;
  }
  return sum;
}

}  // namespace

// The controller handle is passed on unchecked; only the item handles are filtered here.
int KeloContext::BindItemsToController(unsigned int handle, bool instance, const int* items, int count) {
  return ControllerOperation(*this, "BindItemsToController", items, count, true,
                             [&](Controller::ControllerManager& c, DukValue& item) {
                               return c.OnBind(handle, instance, item);
                             });
}

int KeloContext::UnbindItemsFromController(unsigned int handle, bool instance, const int* items, int count) {
  return ControllerOperation(*this, "UnbindItemsFromController", items, count, false,
                             [&](Controller::ControllerManager& c, DukValue& item) {
                               return c.OnUnbind(handle, instance, item);
                             });
}

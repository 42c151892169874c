// Item handles, lite items and item script objects.
#include "common/zip_file.h"
#include "core/backend/opengl/gl_backend.h"
#include "core/gl/gl_state.h"
#include "core/kelo_context.h"
#include "core/raw_item.h"
#include "core/script_error_log.h"
#include "script/own_properties.h"
#include "script/script_budget.h"
#include "script/script_realm.h"
#include "utils/log.h"

void KeloContext::SetCurrentItem(CRawItem* item) {
  m_current_item = item;
  if (item && !item->m_realm) kelo::NoteRealmlessWork(item);
  kelo::SetScriptBudgetRealm(m_jscontext.get(), kelo::ItemRealmId(item), item != nullptr);
  if (kelo::ScriptHeapState* heap = kelo::HeapStateOf(m_jscontext.get()))
    heap->set_current(item ? item->m_realm.get() : nullptr);
}

KeloContext::ScriptCaller KeloContext::CallingScript() const {
  duk_context* ctx = m_jscontext.get();
  kelo::ScriptHeapState* heap = kelo::HeapStateOf(ctx);
  if (!heap) return {m_current_item, false};
  // Outside any script function the library's own idea holds.
  const kelo::ItemCodeRun run = kelo::RunningItemCodeOf(ctx);
  if (!run.realm) return {m_current_item, false};
  const kelo::ScriptRealm* own = heap->RealmOfThread(run.realm);
  if (!own) return {nullptr, true};
  return {static_cast<CRawItem*>(own->owner()), false};
}

void KeloContext::LeaveItemRealm() {
  if (kelo::ScriptHeapState* heap = kelo::HeapStateOf(m_jscontext.get())) heap->set_current(nullptr);
}

duk_context* KeloContext::ItemScriptContext(const CRawItem* item) {
  return item && item->m_realm ? item->m_realm->context() : m_jscontext.get();
}

void KeloContext::switchCurrentItem(CRawItem* item) {
  if (m_in_frame && item) {
    // Whatever GL state the item before set with its gl calls stays with that item.
    if (item != m_gl_state_item) {
      GLHostState::ApplyLibraryDefaults();
      m_gl_state_item = item;
    }
    m_gl_state_dirty = true;
    // The item's own gl calls change GL behind the state cache.
    GLBackend::getInstance().Invalidate();
  }
  SetCurrentItem(item);
}

int KeloContext::AllocRawItemHandle(std::shared_ptr<CRawItem> item) {
  if (m_items.empty()) m_items.emplace_back();
  const size_t n = m_items.size();
  // The last slot is never reused while it is the last one.
  for (size_t i = 1; i + 1 < n; ++i) {
    if (!m_items[i]) {
      m_items[i] = std::move(item);
      return static_cast<int>(i);
    }
  }
  m_items.push_back(std::move(item));
  return static_cast<int>(n);
}

void KeloContext::AddRawLiteItemToUpdateList(std::shared_ptr<CRawLiteItem> item, int key) {
  m_lite_items[key] = std::move(item);
}

std::shared_ptr<CRawLiteItem> KeloContext::GetRawLiteItemFromUpdateList(int key) {
  auto it = m_lite_items.find(key);
  return it == m_lite_items.end() ? nullptr : it->second;
}

std::shared_ptr<CRawItem> KeloContext::ItemAt(int handle) const {
  if (handle < 1 || static_cast<size_t>(handle) >= m_items.size()) return nullptr;
  return m_items[static_cast<size_t>(handle)];
}

std::shared_ptr<DukValue> KeloContext::ScriptOf(const CRawItem* item) const {
  auto it = m_item_scripts.find(item);
  return it == m_item_scripts.end() ? nullptr : it->second;
}

void KeloContext::getActiveItems(int count, const int* handles,
                                 std::vector<std::pair<CRawItem*, DukValue*>>& out) const {
  out.clear();
  if (!handles) return;
  for (int i = 0; i < count; ++i) {
    const int handle = handles[i];
    if (handle < 1 || static_cast<size_t>(handle) >= m_items.size() || !m_items[handle]) continue;
    CRawItem* item = m_items[static_cast<size_t>(handle)].get();
    auto it = m_item_scripts.find(item);
    if (it == m_item_scripts.end() || !it->second) continue;
    out.emplace_back(item, it->second.get());
  }
}

int KeloContext::CreateJSObjectFromRawItem(int handle, bool evaluate, const std::string& name,
                                           std::string* refusal) {
  std::shared_ptr<CRawItem> item = ItemAt(handle);
  if (!item) return 0;
  if (item->m_handle > 0) return item->m_handle;
  if (!evaluate) {
    item->m_handle = handle;
    switchCurrentItem(item.get());
    DukValue object = m_jscontext.New();
    object.push();
    duk_context* ctx = m_jscontext.get();
    // Its own properties: nothing a script put on Object.prototype runs or refuses them.
    duk_push_int(ctx, 0);
    kelo::PublishOwn(ctx, -2, "aitype");
    duk_push_int(ctx, handle);
    kelo::PublishOwn(ctx, -2, "handle");
    duk_push_lstring(ctx, name.data(), name.size());
    kelo::PublishOwn(ctx, -2, "name");
    duk_pop(ctx);
    m_item_scripts[item.get()] = std::make_shared<DukValue>(std::move(object));
    KLOGI(LOG_MODULE_PIPE, "CreateJSObjectFromRawItem: skip eval script for item_handle = {}, item_name = {}", handle,
          name);
    return 1;
  }
  std::vector<unsigned char> script;
  if (item->m_archive) script = item->m_archive->ReadAll("script.js");
  if (script.empty()) {
    KLOGE_CAUSE(refusal, LOG_MODULE_PIPE, "script.js not found");
    return 0;
  }
  return CreateJSObjectFromSource(handle, std::string(script.begin(), script.end()), refusal);
}

int KeloContext::CreateJSObjectFromSource(int handle, const std::string& source, std::string* refusal) {
  std::shared_ptr<CRawItem> item = ItemAt(handle);
  if (!item) return 0;
  if (item->m_handle > 0) return item->m_handle;
  item->m_handle = handle;
  // The item's script and every callback of it run in a realm of the item's own.
  item->m_realm = MakeItemRealm(item.get(), refusal);
  if (!item->m_realm) return 0;
  switchCurrentItem(item.get());
  // The evaluation is a call for the item, its finalizers and its error's reading included.
  const kelo::RealmBudgetScope work(m_jscontext.get(), item->m_realm->id());
  try {
    DukValue object = dukglue_peval<DukValue>(item->m_realm->context(), source.c_str());
    if (!object.is_object()) {
      KLOGE_CAUSE(refusal, LOG_MODULE_PIPE, std::string("debug-- eval error:script.js gives ") + object.type_name() +
                                      ", not an object");
      return 0;
    }
    m_item_scripts[item.get()] = std::make_shared<DukValue>(std::move(object));
  } catch (const DukException& e) {
    // A stop says so as the stop of a frame does; the item is not made, so it has no line of its own.
    if (work.spent()) kelo::StopSaidByCreation(item->m_realm->id());
    const std::string why = work.spent() ? kelo::BudgetStopText() : std::string("debug-- eval error:") + e.what();
    KLOGE_CAUSE(refusal, LOG_MODULE_PIPE, why);
    return 0;
  }
  return handle;
}

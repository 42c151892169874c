#include "script/realm_copy.h"

#include <cstdlib>

#include "script/duk_value.h"
#include "script/dukglue/detail_errors.h"
#include "script/dukglue/native_in_realm.h"
#include "script/engine_access.h"
#include "script/own_properties.h"
#include "script/script_budget.h"
#include "script/script_realm.h"
#include "utils/count_limits.h"

namespace kelo {
namespace {

// Plain data, as a put on a fresh object makes it.
constexpr duk_uint_t kPlainData = DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_SET_WEC;
// Values between two looks at the clock: the copy is native work that no budget stops inside.
constexpr uint32_t kValuesPerBudgetLook = 1024;
// Objects a data read looks at along a prototype chain, as far as the engine's own lookups go.
constexpr int kMaxPrototypeLevels = 10000;

class Copier {
 public:
  // What is refused goes into *refused as well, when it is given.
  Copier(duk_context* ctx, CopyNatives natives, const char** refused)
      : ctx_(ctx), natives_(natives), refused_(refused) {}

  // Pushes the copy of the value at src.
  void Push(duk_idx_t src, int depth) {
    src = duk_normalize_index(ctx_, src);
    Count();
    switch (duk_get_type(ctx_, src)) {
      case DUK_TYPE_UNDEFINED:
      case DUK_TYPE_NULL:
      case DUK_TYPE_BOOLEAN:
      case DUK_TYPE_NUMBER:
      case DUK_TYPE_STRING:
        duk_dup(ctx_, src);
        return;
      case DUK_TYPE_OBJECT:
        break;
      default:
        Refuse("a value that is not data");
    }
    if (depth >= kMaxCopiedDepth) Refuse("a value nested too deep (or holding itself)");
    duk_require_stack(ctx_, 4);
    const int kind = engine::DataKind(ctx_, src);
    if (kind != 2 && dukglue::detail::get_own_pointer(ctx_, src, dukglue::detail::kObjPtr)) {
      if (natives_ == CopyNatives::kKeep && dukglue::detail::push_native_in_realm(ctx_, src)) return;
      Refuse("a native object");
    }
    if (kind == 1) return PushObject(src, depth);
    if (kind == 2) return PushArray(src, depth);
    Refuse(duk_is_function(ctx_, src) ? "a function" : "a value that is not data");
  }

 private:
  [[noreturn]] void Refuse(const char* what) {
    if (refused_) *refused_ = what;
    duk_error(ctx_, DUK_ERR_TYPE_ERROR, "%s cannot cross between items", what);
    std::abort();  // not reached: the engine unwinds
  }

  void Count() {
    if (++values_ > kMaxCopiedValues) Refuse("a value of too many parts");
    if (values_ % kValuesPerBudgetLook == 0 && ScriptBudgetSpent())
      duk_error(ctx_, DUK_ERR_RANGE_ERROR, "%s", kBudgetStopMessage);
  }

  // Replaces the own value PushOwn* left on top with its copy; false when there was none (a
  // deleted entry, a hole, a property that is not enumerable).
  bool CopyFound(int found, int depth) {
    if (found == 0) Refuse("an accessor");
    if (found < 0) return false;
    Push(-1, depth + 1);
    duk_remove(ctx_, -2);
    return true;
  }

  void PushObject(duk_idx_t src, int depth) {
    const duk_int_t slots = engine::OwnEntrySlots(ctx_, src);
    if (slots < 0) return PushObjectByKeys(src, depth);
    engine::PushSizedObject(ctx_, static_cast<duk_uint32_t>(slots));
    const duk_idx_t dst = duk_get_top_index(ctx_);
    for (duk_int_t slot = 0; slot < slots; ++slot) {
      if (CopyFound(engine::PushOwnEntry(ctx_, src, static_cast<duk_uint32_t>(slot)), depth))
        duk_def_prop(ctx_, dst, kPlainData);
    }
  }

  // An object with elements kept apart from its named properties: walked by key.
  void PushObjectByKeys(duk_idx_t src, int depth) {
    const duk_idx_t dst = duk_push_object(ctx_);
    duk_enum(ctx_, src, DUK_ENUM_OWN_PROPERTIES_ONLY);
    while (duk_next(ctx_, -1, 0)) {
      if (CopyFound(engine::PushOwnData(ctx_, src, duk_get_top_index(ctx_)), depth)) {
        duk_def_prop(ctx_, dst, kPlainData);
      } else {
        duk_pop(ctx_);  // the key
      }
    }
    duk_pop(ctx_);
  }

  void PushArray(duk_idx_t src, int depth) {
    const duk_size_t length = duk_get_length(ctx_, src);
    // Every element counts, a hole too: the count is checked before the array is made.
    if (length > kMaxCopiedValues - values_) Refuse("a value of too many parts");
    engine::PushSizedArray(ctx_, static_cast<duk_uint32_t>(length));
    const duk_idx_t dst = duk_get_top_index(ctx_);
    for (duk_uarridx_t i = 0; i < length; ++i) {
      if (CopyFound(engine::PushOwnIndex(ctx_, src, i), depth)) {
        engine::PutFreshIndex(ctx_, dst, i);
      } else {
        Count();  // a hole stays a hole
      }
    }
  }

  duk_context* ctx_;
  CopyNatives natives_;
  const char** refused_;
  uint32_t values_ = 0;
};

}  // namespace

namespace {

void CopyInto(duk_context* ctx, duk_idx_t idx, duk_context* realm, CopyNatives natives, const char** refused) {
  idx = duk_require_normalize_index(ctx, idx);
  if (!duk_is_object(ctx, idx) && !duk_is_buffer(ctx, idx) && !duk_is_lightfunc(ctx, idx) && !duk_is_pointer(ctx, idx))
    return;
  RealmInForceScope in(ctx, realm);
  Copier copier(ctx, natives, refused);
  copier.Push(idx, 0);
  duk_replace(ctx, idx);
}

}  // namespace

void CopyIntoRealm(duk_context* ctx, duk_idx_t idx, duk_context* realm, CopyNatives natives) {
  CopyInto(ctx, idx, realm, natives, nullptr);
}

const DukValue& RealmCopies::For(const DukValue& value, duk_context* realm) {
  if (!value.is_object() || !value.context()) return value;
  duk_context* ctx = ActiveContext(value.context());
  if (!realm) realm = RealmContext(ctx);
  if (realm == RealmOfLibrary(ctx)) return value;  // the library's realm takes its own values
  value.push(ctx);
  void* source = duk_get_heapptr(ctx, -1);
  for (size_t i = 0; i < used_; ++i) {
    const Entry& e = entries_[i];
    if (e.source == source && e.realm == realm) {
      duk_pop(ctx);
      return e.copy;
    }
  }
  // The entry keeps its source alive, so no other value takes its address while the copy stands.
  DukValue pinned = DukValue::take_from_stack(ctx, -1);
  DukValue copy = CopiedIntoRealm(value, realm, CopyNatives::kKeep);
  if (used_ == entries_.size()) entries_.emplace_back();
  Entry& e = entries_[used_++];
  e.source = source;
  e.pinned = std::move(pinned);
  e.realm = realm;
  e.copy = std::move(copy);
  return e.copy;
}

DukValue CopiedIntoRealm(const DukValue& value, duk_context* realm, CopyNatives natives) {
  if (!value.is_object() || !value.context()) return value;
  duk_context* ctx = ActiveContext(value.context());
  value.push(ctx);
  const char* refused = nullptr;
  try {
    dukglue::detail::safe_run(ctx, 1, 1, [realm, natives, &refused](duk_context* c, duk_idx_t first) -> duk_ret_t {
      CopyInto(c, first, realm, natives, &refused);
      return 1;
    });
  } catch (const DukErrorException&) {
    if (refused) throw CopyRefused(refused);
    throw;
  }
  return DukValue::take_from_stack(ctx, -1);
}

void RealmCopies::Clear() {
  for (size_t i = 0; i < used_; ++i) entries_[i] = Entry{};
  used_ = 0;
}

void RealmCopies::DropRealm(duk_context* realm) {
  // Its entries stay in place (references to others stay valid) and match nothing again.
  for (size_t i = 0; i < used_; ++i) {
    Entry& e = entries_[i];
    if (e.realm == realm) e = Entry{};
  }
}

bool PushDataProperty(duk_context* ctx, duk_idx_t obj, const char* name) {
  obj = duk_require_normalize_index(ctx, obj);
  if (!duk_is_object(ctx, obj)) {
    duk_push_undefined(ctx);
    return false;
  }
  duk_require_stack(ctx, 3);
  duk_dup(ctx, obj);
  duk_push_string(ctx, name);
  for (int level = 0; level < kMaxPrototypeLevels; ++level) {
    const int found = engine::PushOwnData(ctx, -2, -1);
    if (found > 0) {
      duk_replace(ctx, -3);
      duk_pop(ctx);
      return true;
    }
    if (found == 0) break;  // an accessor: its getter does not run
    duk_get_prototype(ctx, -2);
    if (!duk_is_object(ctx, -1)) {
      duk_pop(ctx);
      break;
    }
    duk_replace(ctx, -3);
  }
  duk_pop_2(ctx);
  duk_push_undefined(ctx);
  return false;
}

const char* PrimitiveText(duk_context* ctx) {
  if (duk_is_symbol(ctx, -1)) return nullptr;
  constexpr duk_uint_t kText = DUK_TYPE_MASK_STRING | DUK_TYPE_MASK_NUMBER | DUK_TYPE_MASK_BOOLEAN | DUK_TYPE_MASK_NULL;
  if (!duk_check_type_mask(ctx, -1, kText)) return nullptr;
  return duk_to_string(ctx, -1);
}

void PushErrorString(duk_context* ctx, duk_idx_t error, const char* unnamed) {
  error = duk_require_normalize_index(ctx, error);
  duk_require_stack(ctx, 4);
  PushDataProperty(ctx, error, "name");
  const char* name = duk_is_string(ctx, -1) && !duk_is_symbol(ctx, -1) ? duk_get_string(ctx, -1) : unnamed;
  PushDataProperty(ctx, error, "message");
  const char* text = PrimitiveText(ctx);
  const char* message = text ? text : "";
  if (!*name) duk_push_string(ctx, message);
  else if (!*message) duk_push_string(ctx, name);
  else duk_push_sprintf(ctx, "%s: %s", name, message);
  duk_replace(ctx, -3);
  duk_pop(ctx);
}

RealmCopies* RealmCopiesOf(duk_context* ctx) {
  ScriptHeapState* state = HeapStateOf(ctx);
  return state ? &state->copies() : nullptr;
}

const DukValue& RealmCopyOf(const DukValue& value, duk_context* realm) {
  RealmCopies* copies = value.context() ? RealmCopiesOf(value.context()) : nullptr;
  return copies ? copies->For(value, realm) : value;
}

}  // namespace kelo

// The guards of exported functions and script callbacks: no exception leaves them.
//
// The form of a guarded export, which every C API of the library follows:
//
//   KELO_API int vkThingGetCount(int index) {
//     return kelo::GuardedApiCall(LOG_MODULE_KELO_VKAI, __func__, 0, [&] { return Thing().Count(index); });
//   }
//
// The body is a lambda; it may take the function's name (`const char* api`) to name it in its own
// log lines. Every warning and error logged inside it begins with the function's name (or the
// name of the export the host called, when the library calls one of its own). An exception
// leaving it is logged once, as "<function>: <what>", under the module given, and the export
// returns its failure value. LockedApiCall is the same under the global
// mutex, for exports that touch state a frame reads.
#pragma once

#include <cstdint>
#include <exception>
#include <mutex>
#include <string_view>
#include <type_traits>
#include <utility>

#include "core/gl/pending_draws.h"
#include "core/kelo_context.h"
#include "core/script_error_log.h"
#include "modules/global/passes/stopped_part.h"
#include "script/script_budget.h"
#include "utils/log.h"

namespace kelo {

template <typename R, typename F>
R GuardedApiCall(uint64_t module, const char* api, R failure, F&& body) {
  const HostCallName call(api);
  if (call.refused()) return failure;
  // Whatever scripts the call runs share one budget.
  ExportBudgetScope budget;
  try {
    if constexpr (std::is_invocable_v<F&, const char*>) {
      return body(api);
    } else {
      return body();
    }
  } catch (const std::exception& e) {
    KLOGE(module, "{}: {}", api, e.what());
  } catch (...) {
    KLOGE(module, "{}: unknown exception", api);
  }
  return failure;
}

// The form of an export without a result.
template <typename F>
void GuardedApiCall(uint64_t module, const char* api, F&& body) {
  GuardedApiCall(module, api, 0, [&] {
    if constexpr (std::is_invocable_v<F&, const char*>) {
      body(api);
    } else {
      body();
    }
    return 0;
  });
}

template <typename R, typename F>
R LockedApiCall(const char* api, R failure, F&& body) {
  return GuardedApiCall(LOG_MODULE_PIPE, api, failure, [&] {
    std::lock_guard<std::mutex> lock(g_context.GetGMutex());
    // What the library makes outside any item's work is its own again once the call returns.
    struct LibraryRealmAfter {
      ~LibraryRealmAfter() { g_context.LeaveItemRealm(); }
    } library_realm_after;
    return body();
  });
}

template <typename F>
void LockedApiCall(const char* api, F&& body) {
  LockedApiCall(api, 0, [&] {
    body();
    return 0;
  });
}

// Runs one script callback of `item`, or a stretch of the library's reads of its properties and
// calls into it, as that item's work: its time is charged to the item's budget. A script error is
// logged as "<item>: duk error:<what>" under the module given (core/script_error_log.h), and the
// caller goes on. Once the item's budget is spent in the call nothing runs: its part of the call
// has ended. False when it failed or did not run.
//
// A call that fails, or after which the item's budget is spent (its later callbacks, which would
// draw what it set up, do not run), drops what it set on any technique for draws that did not
// come (core/gl/pending_draws.h); in a frame, one in which the item's part stops leaves nothing
// for the passes after it (modules/global/passes/stopped_part.h).
template <typename F>
bool GuardedScriptCall(uint64_t module, const CRawItem* item, F&& call, std::string_view form = "duk error:") {
  const StoppedPartUndone undone(item);
  const RealmBudgetScope budget(g_context.m_jscontext.get(), ItemRealmId(item));
  if (budget.spent()) return false;
  const size_t draws = PendingDrawsMark();
  try {
    call();
    if (budget.spent()) DiscardPendingDrawsSince(draws);
    return true;
  } catch (const std::exception& e) {
    DiscardPendingDrawsSince(draws);
    LogScriptError(module, item, e, form);
    return false;
  }
}

// The same for a callback of the current item, the one the caller made current for it.
template <typename F>
bool GuardedScriptCall(uint64_t module, F&& call) {
  return GuardedScriptCall(module, g_context.m_current_item, std::forward<F>(call));
}

}  // namespace kelo

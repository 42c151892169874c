// How a script error reaches the log: one line that says which item threw, by its handle and the
// name it was made with, so a host with several items can tell which one failed. Inside an
// exported call the line begins with that call's name as well (utils/log.h). An item whose time
// budget runs out in a call is named in one line ("item 1 (spinner): stopped, its 300 ms budget
// spent") once, however many of its callbacks and reads the call then skips or stops.
#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

class CRawItem;

namespace kelo {

// "item <handle> (<name>)", "item <handle>" for an item made without a name, "no item" for null.
std::string ItemLabel(const CRawItem* item);

// What the line of a stop says after the item: "stopped, its <budget> ms budget spent", which ends
// with kBudgetStopEnd: of the items' budget, or of `budget`.
inline constexpr char kBudgetStopEnd[] = " ms budget spent";
std::string BudgetStopText();
std::string BudgetStopText(std::chrono::milliseconds budget);

// A creation whose realm's budget ran out is refused with one line of its own that says so: no
// other line names the stop of that realm, which is gone by the time stops are reported. 0 at
// the start of each creation.
void StopSaidByCreation(uint32_t realm);

// The library works for this item from now on in the running call, and it has no realm of its own
// (a bundle): its work is charged to the library's realm, whose stop in the call is said as this
// item's, in its one line.
void NoteRealmlessWork(const CRawItem* item);

// The number of the item's realm, whose budget its work is charged to; 0 (the library's) for null
// or an item without a realm.
uint32_t ItemRealmId(const CRawItem* item);

// The item whose realm it is (an item being made too); null for the library's and a gone item's.
const CRawItem* ItemOfRealm(uint32_t realm);

// Logs "<item>: <form><what>" at error level, "duk error:" being the usual form (a few callers
// keep their own, such as "duk error "). Without an item the line is "<form><what>". Nothing for
// an item whose budget is spent in the call: its one line says so.
void LogScriptError(uint64_t module, const CRawItem* item, const std::exception& error,
                    std::string_view form = "duk error:");

}  // namespace kelo

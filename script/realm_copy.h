// Values that cross from one realm to another as data. What the library makes once and hands to
// several items, and what one item's script hands another through the library's channels, reaches
// each realm as that realm's own copy, so no item gets an object or a prototype of another realm.
#pragma once

#include <deque>

#include "duktape.h"
#include "script/duk_exception.h"
#include "script/duk_value_decl.h"

namespace kelo {

enum class CopyNatives {
  kRefuse,  // data only: numbers, strings, booleans, and arrays and plain objects of them
  kKeep,    // also the library's natives, as script objects of the receiving realm
};

// A value that cannot cross: what() says what it is ("a function", "an accessor", ...).
class CopyRefused : public DukErrorException {
 public:
  explicit CopyRefused(const char* refused) : DukErrorException(refused) {}
};

// Replaces the value at idx on ctx's stack with its copy made in realm (a realm's thread). A plain
// value stays as it is; an array or a plain object is copied with its own enumerable data
// properties. Anything else (a function, a proxy, an accessor, a buffer, a value nested too deep,
// too many values) is refused with a TypeError on ctx. No script code runs.
void CopyIntoRealm(duk_context* ctx, duk_idx_t idx, duk_context* realm, CopyNatives natives);

// A new copy of a value in realm; a plain value itself. A value that cannot cross comes back as
// CopyRefused, a script error (the budget's stop) as DukErrorException.
DukValue CopiedIntoRealm(const DukValue& value, duk_context* realm, CopyNatives natives = CopyNatives::kKeep);

// Pushes obj[name] as data: the first property of that name along the object's prototype chain,
// when it is a data property; true then. An accessor or no such property pushes undefined and gives
// false. No script code runs (no getter, and no proxy is asked: a proxy's own properties are those
// defined on the proxy itself), so the library may read an object of any item this way.
bool PushDataProperty(duk_context* ctx, duk_idx_t obj, const char* name);

// The value on top as text when it is a primitive that has one (a string, a number, a boolean,
// null), converted in place; null for anything else. No script code runs.
const char* PrimitiveText(duk_context* ctx);

// Pushes the text an error's own toString() gives it, "<name>: <message>", its name and message
// read as data (PushDataProperty): a name that is no string reads as `unnamed`, a message that is
// no primitive as "", and an empty one leaves the other alone. No script code runs.
void PushErrorString(duk_context* ctx, duk_idx_t error, const char* unnamed);

// The copies of values the library made, one per value and realm until they are dropped: what an
// item gets of a value the library hands every item of a frame. Only under the global mutex.
class RealmCopies {
 public:
  // The value as realm (null: the realm in force now) sees it: a plain value itself, an object its
  // copy, made on the first ask (natives kept); the library's own realm takes the value itself.
  // The reference stays valid until the copy is dropped.
  const DukValue& For(const DukValue& value, duk_context* realm = nullptr);
  // Drops every copy (the frame's values go), or those of a realm that goes.
  void Clear();
  void DropRealm(duk_context* realm);

 private:
  struct Entry {
    void* source = nullptr;
    DukValue pinned;  // the source
    duk_context* realm = nullptr;
    DukValue copy;
  };
  // Entries are kept and reused (a deque moves none of them), so a warm frame allocates none.
  std::deque<Entry> entries_;
  size_t used_ = 0;
};

// The heap's copies of the library's values (null without a heap made by the library).
RealmCopies* RealmCopiesOf(duk_context* ctx);
// RealmCopiesOf(value's heap)->For(value, realm); the value itself when it has no heap.
const DukValue& RealmCopyOf(const DukValue& value, duk_context* realm = nullptr);

}  // namespace kelo

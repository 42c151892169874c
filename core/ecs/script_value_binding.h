// What script components need of the script host: holding a script value and calling a
// method on it. The host implements it over DukValue: `value` and `message` arguments point
// at a DukValue, and a held value is a DukValue copy sharing the same script object.
#pragma once

#include <memory>

namespace kelo {

class ScriptValueBinding {
 public:
  virtual ~ScriptValueBinding() = default;

  // A copy of the value at `value` for a record to keep; null when `value` is null.
  virtual std::shared_ptr<void> Hold(const void* value) const = 0;
  virtual bool IsObject(const void* held) const = 0;
  // Own or inherited property of that name on the held object.
  virtual bool HasProperty(const void* held, const char* name) const = 0;
  // held[name](copy of message) with the object as `this`, in protected mode; the result is
  // discarded. A script error is thrown as an exception whose what() is the error's stack text.
  virtual void CallMethod(const void* held, const char* name, const void* message) const = 0;
};

}  // namespace kelo

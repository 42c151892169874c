// Script components over the script host: a record holds a DukValue copy (sharing the script
// object), and a message is a protected method call on it.
#pragma once

#include <memory>

#include "core/ecs/script_value_binding.h"

namespace kelo {

// Stateless; the values it is given carry their own script context. Records holding values
// of a heap must be freed before that heap is destroyed.
class DukScriptValueBinding final : public ScriptValueBinding {
 public:
  std::shared_ptr<void> Hold(const void* value) const override;
  bool IsObject(const void* held) const override;
  // Inherited properties count; a failing look-up (a throwing proxy trap) throws DukErrorException.
  bool HasProperty(const void* held, const char* name) const override;
  void CallMethod(const void* held, const char* name, const void* message) const override;
};

}  // namespace kelo

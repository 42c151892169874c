// The script components' binding over DukValue: held values are DukValue copies sharing the
// script object, and messages are DukValue arguments.
#pragma once

#include "core/ecs/script_value_binding.h"

namespace kelo {

class DukScriptValueBinding final : public ScriptValueBinding {
 public:
  std::shared_ptr<void> Hold(const void* value) const override;
  bool IsObject(const void* held) const override;
  bool HasProperty(const void* held, const char* name) const override;
  void CallMethod(const void* held, const char* name, const void* message) const override;
};

}  // namespace kelo

// A stand-in for script values in the script component tests: a shared object with named
// methods, held the way a DukValue copy shares its script object.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/ecs/script_value_binding.h"

namespace kelo::test {

struct FakeScriptObject {
  using Method = std::function<void(const void* message)>;
  bool isObject = true;
  std::map<std::string, Method> methods;
  std::vector<std::string> received;  // method names, in call order
  bool* destroyedFlag = nullptr;
  ~FakeScriptObject() {
    if (destroyedFlag) *destroyedFlag = true;
  }
};

// What the tests pass as a script value (as they would pass a DukValue*).
using FakeValue = std::shared_ptr<FakeScriptObject>;

class FakeScriptBinding : public ScriptValueBinding {
 public:
  std::shared_ptr<void> Hold(const void* value) const override {
    if (!value) return nullptr;
    return std::make_shared<FakeValue>(*static_cast<const FakeValue*>(value));
  }
  bool IsObject(const void* held) const override { return obj(held) && obj(held)->isObject; }
  bool HasProperty(const void* held, const char* name) const override { return obj(held)->methods.count(name) > 0; }
  void CallMethod(const void* held, const char* name, const void* message) const override {
    FakeScriptObject* o = obj(held);
    o->received.push_back(name);
    auto method = o->methods.at(name);  // a copy: the handler may change the object's methods
    if (method) method(message);
  }

  static FakeScriptObject* obj(const void* held) { return static_cast<const FakeValue*>(held)->get(); }
};

}  // namespace kelo::test

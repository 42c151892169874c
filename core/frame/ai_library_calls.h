// The AI library functions the C API and the frame drivers call directly: the profiler's root
// and stage sections, the serialisation folder and the Hexagon delegate. Everything else goes
// through VkAIWrapper.
#pragma once

namespace kelo {

// A root profiler section named for a render entry; stopped on every way out of the scope.
class RootTimeProfile {
 public:
  explicit RootTimeProfile(const char* name);
  ~RootTimeProfile();
  RootTimeProfile(const RootTimeProfile&) = delete;
  RootTimeProfile& operator=(const RootTimeProfile&) = delete;

 private:
  const char* m_name;
};

// A stage section ("timer_input_process", ...) nested in the current section; stops in reverse
// order of the starts because scopes end that way.
class StackTimeProfile {
 public:
  explicit StackTimeProfile(const char* name);
  ~StackTimeProfile();
  StackTimeProfile(const StackTimeProfile&) = delete;
  StackTimeProfile& operator=(const StackTimeProfile&) = delete;

 private:
  const char* m_name;
};

// The AI library's serialisation folder; a null path is refused (false) without a call.
bool AISetSerializePath(const char* dir);
// Hexagon delegate set-up and teardown; the set-up's result is not used. A null path is refused.
bool AIHexagonInitWithPath(const char* path);
void AIHexagonTearDown();

}  // namespace kelo

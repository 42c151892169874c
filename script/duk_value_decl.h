// DukValue's class definition; include script/duk_value.h, which adds its template members.
// DukValue: a script value held by native code. Plain values are copied; an object is pinned in
// the heap stash's value reference array and shared by all copies through one counter.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "duktape.h"
#include "script/duk_exception.h"
#include "utils/count_limits.h"

namespace dukglue::types {
template <typename T, typename Enable = void>
struct DukType;
}  // namespace dukglue::types

template <typename T>
class NativeTypedArray;

class DukValue {
 public:
  enum Type : uint8_t {
    NONE = 0,
    UNDEFINED = 1,
    NULLREF = 2,
    BOOLEAN = 3,
    NUMBER = 4,
    STRING = 5,
    OBJECT = 6,
    BUFFER = 7,
    POINTER = 8,
    LIGHTFUNC = 9,
  };

  // Handle of the one script heap; copies share the heap. It works on the heap's active thread
  // (script/script_realm.h): the one that runs, or else the realm the library works for.
  class jscontext {
   public:
    jscontext();  // creates a new heap
    explicit jscontext(duk_context* existing) : m_ctx(existing) {}
    ~jscontext() = default;

    void finish();
    duk_context* get() const;
    operator duk_context*() const { return get(); }

    DukValue New() const;
    DukValue NewInt(int value) const;
    DukValue NewArray();
    DukValue operator[](const std::string& name) const;
    DukValue CreateGlobalModule(const std::string& name);
    DukValue Param(int i);

   private:
    duk_context* m_ctx = nullptr;
  };

  // obj[key]: the parent and the key wait on the engine stack until one operation consumes them.
  class PropetyAccess {
   public:
    PropetyAccess(const DukValue& parent, const std::string& key);
    PropetyAccess(const PropetyAccess&) = delete;
    PropetyAccess& operator=(const PropetyAccess&) = delete;
    ~PropetyAccess();

    DukValue as_object() const;
    std::string as_string(std::string def = std::string()) const;
    float as_float(float def = 0.0f) const;
    int as_int(int def = 0) const;
    template <typename T>
    std::vector<T> asVector() const;
    template <typename T>
    std::shared_ptr<T> as_shared_ptr() const;

    // Writes make obj[key] the object's own property: nothing inherited runs or refuses them.
    PropetyAccess& operator=(const std::string& value);
    PropetyAccess& operator=(int (*fn)(DukValue::jscontext));
    template <typename T>
    PropetyAccess& operator=(const NativeTypedArray<T>& array);
    PropetyAccess& operator[](const std::string& key);

   private:
    duk_context* ctx() const { return m_ctx; }
    // Replaces parent and key by the property value (a script error becomes DukErrorException).
    void push_property() const;
    void consume() const;
    // Consumes the access through body(ctx): the stack is back at its base afterwards, also
    // when body throws.
    template <typename Body>
    void consume_with(Body&& body) const;

    const DukValue& m_parent;
    duk_context* m_ctx;  // the thread the access works on
    std::string m_key;
    duk_idx_t m_base;  // stack top before the parent was pushed
    mutable bool m_consumed = false;
  };

  DukValue();
  DukValue(const DukValue& other);
  DukValue(DukValue&& other) noexcept;
  DukValue& operator=(const DukValue& other);
  DukValue& operator=(DukValue&& other) noexcept;
  virtual ~DukValue();

  static DukValue copy_from_stack(duk_context* ctx, duk_idx_t index = -1);
  static DukValue take_from_stack(duk_context* ctx, duk_idx_t index = -1);
  // Onto the active thread's stack, or onto the stack of target, a thread of the same heap.
  void push() const;
  void push(duk_context* target) const;
  void release_ref_count();
  static void push_ref_array(duk_context* ctx);
  static uint32_t stash_ref(duk_context* ctx, duk_idx_t index);

  PropetyAccess operator[](const std::string& key) const { return PropetyAccess(*this, key); }

  template <typename T>
  std::vector<T> asVector() const;
  // The own enumerable properties; more than `most` are refused with a script error.
  template <typename T = DukValue>
  std::map<std::string, T> asMap(uint64_t most = kelo::kMaxScriptArrayLength) const;

  template <typename RetT = DukValue, typename... Ts>
  DukValue CallMethod(const char* name, Ts&&... args) const;

  // The heap's active thread (null for a value with no heap).
  duk_context* context() const;
  Type type() const { return static_cast<Type>(m_type); }
  const char* type_name() const { return type_name(m_type); }
  static const char* type_name(int type);
  bool is_undefined() const { return m_type == UNDEFINED; }
  bool is_object() const { return m_type == OBJECT; }
  bool as_bool() const { return m_type == BOOLEAN && m_pod.boolean; }
  double as_double() const { return m_type == NUMBER ? m_pod.number : 0.0; }
  void* as_pointer() const { return m_type == POINTER || m_type == NULLREF ? m_pod.pointer : nullptr; }
  const std::string& as_string() const { return m_string; }
  // Slot of a pinned object in the value reference array; 0 for other types.
  uint32_t ref_array_index() const { return m_type == OBJECT ? m_pod.ref_array_idx : 0; }
  // Holders sharing the pinned slot (1 while one holder alone has it).
  int ref_count() const { return m_type != OBJECT ? 0 : (m_ref_count ? *m_ref_count : 1); }

 private:
  // What a map's entry holds beside its key and value: a tree node's links and colour.
  template <typename T>
  static constexpr uint64_t kMapEntryBytes = sizeof(typename std::map<std::string, T>::value_type) + 4 * sizeof(void*);
  // The elements of the array at idx, read into out.
  template <typename T>
  static void ReadElements(duk_context* ctx, duk_idx_t array, std::vector<T>& out);

  static void free_ref(duk_context* ctx, uint32_t slot);
  void copy_fields(const DukValue& other);
  void move_fields(DukValue& other) noexcept;

  duk_context* m_context = nullptr;  // the heap's first thread: it lives as long as the heap
  uint8_t m_type = UNDEFINED;
  union {
    bool boolean;
    double number;
    void* pointer;
    uint32_t ref_array_idx;
  } m_pod{};
  std::string m_string;
  mutable int* m_ref_count = nullptr;  // made by the first copy, shared by every holder
};


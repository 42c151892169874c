// How the animation script functions read their arguments and push their results. Each argument
// kind is a small holder read at one position of the call's stack; it lives until the C function
// has returned and hands that function its parameters (one or two). Values that do not fit read
// as neutral ones (0, 0.0, empty text, no address); a float view or list shorter than the layout
// the C function reads gives no address, so the C function refuses it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <tuple>
#include <type_traits>
#include <exception>
#include <utility>
#include <vector>

#include "duktape.h"
#include "script/duk_value.h"

namespace kelo::animator_script {

// Boolean 1 or 0; a number truncated toward zero, saturated to 64 bits (NaN 0), low 32 bits.
unsigned int ReadHandle(duk_context* ctx, duk_idx_t i);
// Boolean 1 or 0; a number truncated toward zero, saturated to 32 bits (NaN 0); else 0.
int ReadInteger(duk_context* ctx, duk_idx_t i);
// Boolean 1.0 or 0.0; a number rounded to the nearest float (beyond the range: infinite); else 0.
float ReadFloat(duk_context* ctx, duk_idx_t i);
// Boolean 1.0 or 0.0; a number unchanged; else 0.
double ReadDouble(duk_context* ctx, duk_idx_t i);

struct Handle {
  Handle(duk_context* ctx, duk_idx_t i) : value(ReadHandle(ctx, i)) {}
  std::tuple<unsigned int> Params() const { return {value}; }
  unsigned int value;
};

struct Integer {
  Integer(duk_context* ctx, duk_idx_t i) : value(ReadInteger(ctx, i)) {}
  std::tuple<int> Params() const { return {value}; }
  int value;
};

struct Float {
  Float(duk_context* ctx, duk_idx_t i) : value(ReadFloat(ctx, i)) {}
  std::tuple<float> Params() const { return {value}; }
  float value;
};

struct Double {
  Double(duk_context* ctx, duk_idx_t i) : value(ReadDouble(ctx, i)) {}
  std::tuple<double> Params() const { return {value}; }
  double value;
};

// A float widened: the C function sees no more precision than a float holds.
struct FloatAsDouble {
  FloatAsDouble(duk_context* ctx, duk_idx_t i) : value(double(ReadFloat(ctx, i))) {}
  std::tuple<double> Params() const { return {value}; }
  double value;
};

// A string's bytes; anything else the empty text.
struct Text {
  Text(duk_context* ctx, duk_idx_t i);
  std::tuple<const char*> Params() const { return {value.c_str()}; }
  std::string value;
};

// The script's own bytes of a buffer object (typed array, array buffer, data view) as 32-bit
// elements, read and written in place; undefined, null and every other value give no address.
// A view whose address is not aligned for its elements goes through an aligned copy, written
// back after the call.
class ElementView {
 public:
  ElementView(duk_context* ctx, duk_idx_t i);
  ~ElementView();
  ElementView(const ElementView&) = delete;
  ElementView& operator=(const ElementView&) = delete;

  // Whole 4-byte elements in the view.
  int Count() const { return count_; }
  // The elements' address (null for none), aligned.
  void* Address();

 private:
  unsigned char* bytes_ = nullptr;
  int count_ = 0;
  std::vector<float> copy_;  // only for a misaligned view
};

// Floats of a fixed layout and no length: a view of fewer than N floats gives no address.
template <int N>
struct Floats {
  Floats(duk_context* ctx, duk_idx_t i) : view(ctx, i) {}
  std::tuple<float*> Params() { return {view.Count() >= N ? static_cast<float*>(view.Address()) : nullptr}; }
  ElementView view;
};

// Floats and their count.
struct FloatsLength {
  FloatsLength(duk_context* ctx, duk_idx_t i) : view(ctx, i) {}
  std::tuple<float*, int> Params() {
    auto* p = static_cast<float*>(view.Address());
    return {p, p ? view.Count() : 0};
  }
  ElementView view;
};

// 32-bit integers and their count (the layer mask's flags).
struct IntsLength {
  IntsLength(duk_context* ctx, duk_idx_t i) : view(ctx, i) {}
  std::tuple<const int*, int> Params() {
    auto* p = static_cast<const int*>(view.Address());
    return {p, p ? view.Count() : 0};
  }
  ElementView view;
};

// A plain array copied into floats (a non-number element raises the float reader's script error);
// anything else, typed arrays included, is an empty list.
std::vector<float> ReadList(duk_context* ctx, duk_idx_t i);

// A list of a fixed layout and no count: fewer than N floats give no address.
template <int N>
struct List {
  List(duk_context* ctx, duk_idx_t i) : values(ReadList(ctx, i)) {}
  std::tuple<const float*> Params() const { return {values.size() >= size_t(N) ? values.data() : nullptr}; }
  std::vector<float> values;
};

struct ListCount {
  ListCount(duk_context* ctx, duk_idx_t i) : values(ReadList(ctx, i)) {}
  std::tuple<const float*, int> Params() const {
    return {values.empty() ? nullptr : values.data(), static_cast<int>(values.size())};
  }
  std::vector<float> values;
};

// A shared float vector of the loaders: its floats and their count; any other value (also an
// object with a native address of another class) gives no address and 0.
struct Vector {
  Vector(duk_context* ctx, duk_idx_t i);
  // No address and 0, for a group whose pair handle is 0.
  Vector() = default;
  std::tuple<const float*, int> Params() const { return {data, count}; }
  const float* data = nullptr;
  int count = 0;
};

// Results: each pushes one value.
struct HandleResult {
  static void Push(duk_context* ctx, unsigned int v) { duk_push_uint(ctx, v); }
};
struct IntegerResult {
  static void Push(duk_context* ctx, int v) { duk_push_int(ctx, v); }
  static void Push(duk_context* ctx, bool v) { duk_push_int(ctx, v ? 1 : 0); }
};
struct NumberResult {
  static void Push(duk_context* ctx, float v) { duk_push_number(ctx, double(v)); }
};

// Runs a function's body, which pushes its result (or returns how many it pushed); a native
// exception it lets out (a value the script host cannot hold, an allocation failure) becomes a
// script error once the body's locals are gone.
template <typename Body>
int Guarded(DukValue::jscontext js, Body&& body) {
  duk_context* ctx = js.get();
  std::string error;
  try {
    if constexpr (std::is_void_v<decltype(body(ctx))>) {
      body(ctx);
      return 1;
    } else {
      return body(ctx);
    }
  } catch (const std::exception& e) {
    error = e.what();
  }
  duk_error(ctx, DUK_ERR_ERROR, "%s", error.c_str());
  return 0;
}

// Reads the kinds at positions first, first + 1, ... in order, each holder living until `call`
// has returned, and calls it with every holder's parameters.
template <typename... Kinds>
struct Reader;

template <>
struct Reader<> {
  template <typename Call, typename... P>
  static auto Run(duk_context*, duk_idx_t, Call&& call, P... params) {
    return call(params...);
  }
};

template <typename Kind, typename... Rest>
struct Reader<Kind, Rest...> {
  template <typename Call, typename... P>
  static auto Run(duk_context* ctx, duk_idx_t i, Call&& call, P... params) {
    Kind held(ctx, i);
    return std::apply([&](auto... mine) { return Reader<Rest...>::Run(ctx, i + 1, call, params..., mine...); },
                      held.Params());
  }
};

// The whole of a plain wrapper: read the kinds, call `Fn` once, push its result by `Result`.
template <auto Fn, typename Result, typename... Kinds>
int Wrap(DukValue::jscontext js) {
  return Guarded(js, [](duk_context* ctx) {
    Result::Push(ctx, Reader<Kinds...>::Run(ctx, 0, [](auto... p) { return Fn(p...); }));
  });
}

}  // namespace kelo::animator_script

// Defines NameWrapper: the C function Name with the result and argument kinds given.
#define KELO_ANIMATOR_WRAP(Name, Result, ...) \
  int Name##Wrapper(DukValue::jscontext js) { \
    return kelo::animator_script::Wrap<&::Name, kelo::animator_script::Result __VA_OPT__(, ) __VA_ARGS__>(js); \
  }

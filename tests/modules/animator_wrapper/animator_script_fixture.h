// A script heap with an empty "Vantelisk" and the animation functions registered on it, an
// optional package as the running item, and the animation registries emptied around each test.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/zip_file.h"
#include "core/api/kelo_animator_api.h"
#include "core/kelo_context.h"
#include "core/raw_item.h"
#include "modules/module_initialisers.h"
#include "script/duk_exception.h"
#include "script/dukglue/public_util.h"
#include "support/zip_writer.h"

namespace kelo::test {

class AnimatorScriptHeap {
 public:
  AnimatorScriptHeap() {
    ResetAnimatorSystem();
    // The engine's typed arrays have no join or fill of their own.
    Eval(
        "var Vantelisk = {}; function join(a) { return Array.prototype.join.call(a, ','); }"
        "function fill(a, v) { for (var i = 0; i < a.length; ++i) a[i] = v; return a; }");
    BindingAnimatorToJS(heap);
  }
  ~AnimatorScriptHeap() {
    g_context.m_current_item = nullptr;
    heap.finish();
    ResetAnimatorSystem();
  }

  DukValue Eval(const std::string& text) { return dukglue_peval<DukValue>(heap.get(), text.c_str()); }
  double Number(const std::string& text) { return Eval(text).as_double(); }
  // The text's value converted as the script's String() converts it.
  std::string String(const std::string& text) {
    DukValue value = Eval(text);
    value.push();
    std::string out = duk_safe_to_string(heap.get(), -1);
    duk_pop(heap.get());
    return out;
  }
  // The message of the script error the text raises ("" when none), after its name: "Name: ...".
  std::string Error(const std::string& text) {
    return Eval("(function(){ try { " + text + "; return ''; } catch (e) { return e.name + ': ' + e.message; } })()")
        .as_string();
  }

  // Makes the entries (name to bytes) the running item's package.
  void UsePackage(const std::map<std::string, std::string>& entries) {
    ZipWriter zip;
    for (const auto& [name, bytes] : entries) zip.Add(name, bytes);
    item = std::make_unique<CRawItem>(
        std::make_shared<CVeraRUD::CZipFile>(std::make_shared<std::vector<unsigned char>>(zip.Finish())));
    g_context.m_current_item = item.get();
  }

  DukValue::jscontext heap;
  std::unique_ptr<CRawItem> item;
};

class AnimatorScriptTest : public ::testing::Test, public AnimatorScriptHeap {};

// Raw little-endian bytes of values.
template <typename T>
std::string RawBytes(const std::vector<T>& values) {
  return std::string(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T));
}

// A chain of n bones b0 -> b1 -> ..., each one unit above its parent.
inline std::string ChainSkeleton(int n) {
  std::string text = "{";
  for (int i = 0; i < n; ++i) {
    if (i) text += ",";
    text += "\"b" + std::to_string(i) + "\":{\"parentname\":\"" + (i ? "b" + std::to_string(i - 1) : std::string()) +
            "\",\"localpos\":[0,1,0],\"localrot\":[0,0,0,1],\"localscale\":[1,1,1]}";
  }
  return text + "}";
}

}  // namespace kelo::test

// Diagnostic functions that exercise the script host: values built natively, typed arrays over
// native memory, JSON reading and whole-entry package reads.
#include <cstring>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/script_entry_reads.h"
#include "modules/global/vantelisk/script_args.h"
#include "modules/global/vantelisk/vantelisk_functions.h"
#include "script/dukglue/types.h"
#include "script/own_properties.h"
#include "utils/count_limits.h"
#include "utils/log.h"
#include "utils/json_read.h"
#include "script/value_reader.h"

namespace args = kelo::script_args;

namespace {

float g_float_arr[3] = {1.1f, 2.123f, 3.3216f};

constexpr size_t kSharedElements = 4194304;  // 16 MiB of floats

int PushOne(duk_context* ctx) {
  duk_push_int(ctx, 1);
  return 1;
}

// The float elements 0 to 2 of a buffer-like argument, or false when it holds fewer than three.
bool FirstThree(duk_context* ctx, duk_idx_t i, float* out, void** data, duk_size_t* bytes) {
  *bytes = 0;
  *data = (i < duk_get_top(ctx)) ? kelo::BufferView(ctx, i, bytes) : nullptr;
  if (!*data || *bytes < 3 * sizeof(float)) return false;
  std::memcpy(out, *data, 3 * sizeof(float));
  return true;
}

}  // namespace

int testShared(DukValue::jscontext ctx) {
  NativeTypedArray<float> array(kSharedElements);
  array[0] = 0.1f;
  array[1] = 0.2f;
  array[2] = 0.3f;
  array[3] = 0.4f;
  dukglue::types::DukType<NativeTypedArray<float>>::push(ctx, array);
  return 1;
}

int testRawInJS(DukValue::jscontext ctx) {
  float v[3];
  void* data = nullptr;
  duk_size_t bytes = 0;
  // Nothing outside the buffer is read or written: a buffer of fewer than three floats is left alone.
  if (FirstThree(ctx, 0, v, &data, &bytes)) {
    v[0] += 1.0f;
    std::memcpy(data, v, sizeof(float));
    KLOG_UNGATED(2, "pf[{},{},{}]", v[0], v[1], v[2]);
  }
  return PushOne(ctx);
}

int testRawInJS2(DukValue::jscontext ctx) {
  float v[3];
  void* data = nullptr;
  duk_size_t bytes = 0;
  if (duk_is_object(ctx, 0) && FirstThree(ctx, 0, v, &data, &bytes))
    KLOG_UNGATED(2, "pf {}[{},{},{}]", bytes / 4, v[0], v[1], v[2]);
  return PushOne(ctx);
}

int testRawPointer(DukValue::jscontext ctx) {
  // A view of the process-wide array with no owner: every call sees the same memory.
  duk_push_external_buffer(ctx);
  duk_config_buffer(ctx, -1, g_float_arr, sizeof(g_float_arr));
  duk_push_buffer_object(ctx, -1, 0, sizeof(g_float_arr), DUK_BUFOBJ_FLOAT32ARRAY);
  duk_remove(ctx, -2);
  return 1;
}

int testVector(DukValue::jscontext ctx) {
  DukValue value = ctx.Param(0);
  KLOG_UNGATED(2, "====>");
  KLOG_UNGATED(2, "testVector:{}\n\n", value.type_name());
  const std::vector<int> elements = value.asVector<int>();
  KLOG_UNGATED(2, "testVector vectorsize:{}\n", elements.size());
  for (int e : elements) KLOG_UNGATED(2, "{}", e);
  static constexpr int kCounts[5] = {1, 2, 3, 4, 5};
  kelo::PushNumberArray(ctx.get(), kCounts, 5);
  return 1;
}

int testDukvalue(DukValue::jscontext ctx) {
  DukValue object = ctx.New();
  DukValue ref = ctx.New();
  ref["xxx"] = std::string("hello world");
  DukValue array = ctx.NewArray();
  object.push();
  const duk_idx_t obj = duk_get_top_index(ctx);
  static constexpr const char* kAxes[3] = {"x", "y", "z"};
  for (int i = 0; i < 3; ++i) {
    duk_push_int(ctx, i + 1);
    kelo::PublishOwn(ctx, obj, kAxes[i]);
  }
  duk_push_string(ctx, "hahaha");
  kelo::PublishOwn(ctx, obj, "name");
  ref.push();
  kelo::PublishOwn(ctx, obj, "ref");
  array.push();
  for (int i = 0; i < 3; ++i) {
    duk_push_int(ctx, 100 + i);
    kelo::DefineOwnIndex(ctx, -2, static_cast<duk_uarridx_t>(i));
  }
  kelo::PublishOwn(ctx, obj, "arr");
  return 1;
}

int TestReadBack(DukValue::jscontext ctx) {
  const std::string text = args::String(ctx, 0);
  try {
    const nlohmann::json doc = kelo::ParseJsonText(text, "testReadBack's text");
    const nlohmann::json& vec = doc.at("vec");
    const std::string name = vec.at(0).at("name").get<std::string>();
    const int age = vec.at(0).at("age").get<int>();
    const std::string comment = vec.at(1).get<std::string>();
    KLOGD(LOG_MODULE_PIPE, "name: {}  age: {}", name, age);
    KLOGD(LOG_MODULE_PIPE, "comment: {}", comment);
  } catch (const nlohmann::json::exception& e) {
    KLOGE(LOG_MODULE_PIPE, "testReadBack: {}", e.what());
  }
  return PushOne(ctx);
}

int testReadBinData(DukValue::jscontext ctx) {
  const std::string name = args::String(ctx, 0);
  std::vector<unsigned char> bytes;
  // One script number a byte: an entry longer than a script array may be is not read, and its
  // data is null (a missing entry's is empty).
  const bool read = kelo::ReadCurrentItemEntryWithin(name, kelo::kMaxScriptArrayLength, "testReadBinData", bytes);

  duk_push_object(ctx);
  const duk_idx_t result = duk_get_top_index(ctx);
  if (read) kelo::PushNumberArray(ctx.get(), bytes.data(), bytes.size());
  else duk_push_null(ctx);
  kelo::PublishOwn(ctx, result, "data");
  duk_push_object(ctx);
  duk_push_int(ctx, 23);
  kelo::PublishOwn(ctx, -2, "age");
  kelo::PublishOwn(ctx, result, "object");
  // The name set last is "hahaha", read back from a third object, not the entry name.
  duk_push_string(ctx, "hahaha");
  kelo::PublishOwn(ctx, result, "name");
  return 1;
}

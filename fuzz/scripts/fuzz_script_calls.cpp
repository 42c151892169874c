// Item scripts calling the registered script functions with bad arguments. The functions are
// found at run time: every callable property, own or inherited, of every global the library
// registered (the globals of a bare heap are the engine's own), so functions added later are
// covered too. The calls run in the item's frame callback or, outside a frame, in its parameter
// callback; then one frame without items runs, which must still work.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/api/frame_formats.h"
#include "core/api/kelo_c_api.h"
#include "core/api/kelo_render_api.h"
#include "core/kelo_context.h"
#include "duktape.h"
#include "fuzz/library_setup.h"
#include "script/script_budget.h"
#include "support/egl_context.h"
#include "support/zip_writer.h"
#include "utils/log.h"

namespace {

constexpr int kSize = 16;
constexpr size_t kMaxCalls = 64;
constexpr int kMaxArguments = 8;

// Argument shapes: numbers at and past every limit, text, arrays, typed arrays, functions and the
// library's own objects in the wrong place.
constexpr const char kShapes[] = R"JS([
  undefined, null, true, false, 0, -0, 1, -1, 2, 3, 4, 7, 16, 255, 256, 1000, 0.5, -0.5, 1.5,
  NaN, Infinity, -Infinity, 2147483647, -2147483648, 2147483648, 4294967295, 4294967296,
  33554432, 9007199254740992, -9007199254740992, 1e308, -1e308, 5e-324,
  0x0DE1, 0x0B71, 0x0BE2, 0x0C11, 0x0B90, 0x8892, 0x8893, 0x88EC, 0x88EB, 0x8D40, 0x8D41, 0x1406, 0x1401,
  0x1908, 0x84C0, 0x8C89, 0x0004, 0x0005,
  '', 'a', 't', 'tex', 'Vantelisk', '__proto__', 'constructor', 'void main(){}',
  'vec4 shader_main(){ return vec4(1.0); }', new Array(300).join('x'),
  [], [1, 2, 3], [0.5, 0.5, 0.5, 0.5], [NaN, Infinity], [[1], [2]], ['a', 'b'],
  {}, {x: 1, y: 2}, {length: 2147483647}, {w: 33554432, h: 1}, {tex: 1, st: [0, 1]},
  (function () { var a = [1]; a.length = 4294967295; return a; })(),
  new Float32Array(0), new Float32Array(16), new Float32Array(3), new Uint8Array(4), new Uint8Array(1024),
  new Uint16Array(6), new Int32Array(3), new Float64Array(2), new ArrayBuffer(16), new ArrayBuffer(0),
  new Float32Array(new ArrayBuffer(64), 60, 1),
  function () { return 1; }, function () { throw new Error('thrown'); }, Object.create(null),
  gl, ngl, Vantelisk, StoryBoard, console
])JS";

// Calls the input describes, each run on its own: a script error of one does not stop the next.
constexpr const char kRunner[] = R"JS(
(function (input, table, shapes, trace) {
  var at = 1, done = 0;
  while (at + 3 <= input.length && done < 64) {
    var entry = table[(input[at] | (input[at + 1] << 8)) % table.length];
    var count = input[at + 2] % 9;
    at += 3;
    var args = [];
    for (var k = 0; k < count && at < input.length; k++) args.push(shapes[input[at++] % shapes.length]);
    if (trace) {
      var shown = [];
      for (var a = 0; a < args.length; a++) { try { shown.push(String(args[a]).slice(0, 40)); } catch (e) { shown.push('?'); } }
      trace(entry[1] + '(' + shown.join(', ') + ')');
    }
    // Through Reflect: the library's plain functions have no prototype, so no apply of their own.
    try {
      if (entry[2]) Reflect.construct(entry[0][entry[1]], args);
      else Reflect.apply(entry[0][entry[1]], entry[0], args);
    } catch (e) {}
    done++;
  }
})
)JS";

// One instance of each library class that a script can make without arguments, and the objects
// ngl hands out.
constexpr const char kInstances[] = R"JS(
(function (names) {
  var out = [ngl.CheckAndCreateTec('__fuzz'), ngl.CheckAndCreateRtt('__fuzz', 8, 8, 0)];
  for (var i = 0; i < names.length; i++) {
    var C = this[names[i]];
    if (typeof C !== 'function') continue;
    try { out.push(new C()); } catch (e) {}
  }
  return out;
})
)JS";

// The item: the calls run in its frame callback (mode 0) or its parameter callback (mode 1).
constexpr const char kItem[] =
    "({ run: function () { __fuzz_run(__fuzz_input, __fuzz_table, __fuzz_shapes,"
    "                                 typeof __fuzz_trace === 'function' ? __fuzz_trace : null); },"
    "   RenderNonFace: function (f) { if (__fuzz_mode == 0) this.run(); },"
    "   SetParam: function (n, v) { if (__fuzz_mode == 1) this.run(); return 1; } })";

// The global names a bare heap has: the engine's, not the library's.
std::set<std::string> EngineGlobals() {
  std::set<std::string> names;
  duk_context* bare = duk_create_heap_default();
  duk_push_global_object(bare);
  duk_enum(bare, -1, DUK_ENUM_OWN_PROPERTIES_ONLY | DUK_ENUM_INCLUDE_NONENUMERABLE);
  while (duk_next(bare, -1, 0)) {
    names.insert(duk_safe_to_string(bare, -1));
    duk_pop(bare);
  }
  duk_destroy_heap(bare);
  return names;
}

// Whether the object at idx is Object.prototype or Function.prototype: the engine's own methods
// are not the library's.
bool EnginePrototype(duk_context* ctx, duk_idx_t idx) {
  idx = duk_normalize_index(ctx, idx);
  bool engine = false;
  for (const char* name : {"Object", "Function"}) {
    duk_get_global_string(ctx, name);
    duk_get_prop_string(ctx, -1, "prototype");
    engine = engine || duk_samevalue(ctx, -1, idx) != 0;
    duk_pop_2(ctx);
  }
  return engine;
}

void AddEntry(duk_context* ctx, duk_idx_t table, duk_uarridx_t& n, duk_idx_t holder, const std::string& name,
              bool construct) {
  duk_push_array(ctx);
  duk_dup(ctx, holder);
  duk_put_prop_index(ctx, -2, 0);
  duk_push_string(ctx, name.c_str());
  duk_put_prop_index(ctx, -2, 1);
  duk_push_boolean(ctx, construct);
  duk_put_prop_index(ctx, -2, 2);
  duk_put_prop_index(ctx, table, n++);
}

// An entry for every callable property of the holder, own or inherited from the library's
// prototypes.
void AddFunctions(duk_context* ctx, duk_idx_t table, duk_idx_t holder, duk_uarridx_t& n) {
  std::set<std::string> seen;
  duk_dup(ctx, holder);
  while (duk_is_object(ctx, -1) && !EnginePrototype(ctx, -1)) {
    duk_enum(ctx, -1, DUK_ENUM_OWN_PROPERTIES_ONLY | DUK_ENUM_INCLUDE_NONENUMERABLE);
    while (duk_next(ctx, -1, 0)) {
      const std::string name = duk_safe_to_string(ctx, -1);
      duk_pop(ctx);
      if (!seen.insert(name).second) continue;
      duk_get_prop_string(ctx, holder, name.c_str());  // the gl constants' native getters run here
      const bool callable = duk_is_callable(ctx, -1) != 0;
      duk_pop(ctx);
      if (callable) AddEntry(ctx, table, n, holder, name, false);
    }
    duk_pop(ctx);  // the enumerator
    duk_get_prototype(ctx, -1);
    duk_remove(ctx, -2);
  }
  duk_pop(ctx);
}

// The table of every registered function, as the global "__fuzz_table".
void BuildTable(duk_context* ctx) {
  const std::set<std::string> engine = EngineGlobals();
  duk_push_array(ctx);
  const duk_idx_t table = duk_get_top_index(ctx);
  duk_uarridx_t n = 0;
  duk_push_global_object(ctx);
  const duk_idx_t global = duk_get_top_index(ctx);
  std::vector<std::string> library;
  duk_enum(ctx, global, DUK_ENUM_OWN_PROPERTIES_ONLY | DUK_ENUM_INCLUDE_NONENUMERABLE);
  while (duk_next(ctx, -1, 0)) {
    std::string name = duk_safe_to_string(ctx, -1);
    duk_pop(ctx);
    if (!engine.count(name) && name.rfind("__fuzz", 0) != 0) library.push_back(std::move(name));
  }
  duk_pop(ctx);
  for (const std::string& name : library) {
    duk_get_prop_string(ctx, global, name.c_str());
    // A constructor is called with new, through the global object.
    if (duk_is_callable(ctx, -1)) AddEntry(ctx, table, n, global, name, true);
    if (duk_is_object(ctx, -1)) AddFunctions(ctx, table, duk_get_top_index(ctx), n);
    duk_pop(ctx);
  }
  // Instances: the methods of each library class, and of the objects ngl hands out.
  duk_push_string(ctx, kInstances);
  duk_push_string(ctx, "instances");
  if (duk_pcompile(ctx, DUK_COMPILE_EVAL) != 0 || duk_pcall(ctx, 0) != 0) std::abort();
  duk_push_array(ctx);
  for (size_t i = 0; i < library.size(); ++i) {
    duk_push_string(ctx, library[i].c_str());
    duk_put_prop_index(ctx, -2, duk_uarridx_t(i));
  }
  if (duk_pcall(ctx, 1) != 0 || !duk_is_array(ctx, -1)) std::abort();
  const duk_idx_t instances = duk_get_top_index(ctx);
  for (duk_uarridx_t i = 0, count = duk_uarridx_t(duk_get_length(ctx, instances)); i < count; ++i) {
    duk_get_prop_index(ctx, instances, i);
    if (duk_is_object(ctx, -1)) AddFunctions(ctx, table, duk_get_top_index(ctx), n);
    duk_pop(ctx);
  }
  duk_pop(ctx);  // instances
  duk_pop(ctx);  // global
  if (n == 0) std::abort();
  duk_put_global_string(ctx, "__fuzz_table");
}

void Eval(duk_context* ctx, const char* name, const char* text) {
  if (duk_peval_string(ctx, text) != 0) {
    std::fprintf(stderr, "fuzz set-up: %s: %s\n", name, duk_safe_to_string(ctx, -1));
    std::abort();
  }
  duk_put_global_string(ctx, name);
}

struct Setup {
  kelo::test::EglContext egl;
  int item = 0;
  std::vector<uint8_t> frame = std::vector<uint8_t>(size_t(kSize) * kSize * 4, 128);

  Setup() {
    kelo::fuzz::SetUpLibrary(egl);
    // Bad arguments may stall a native function; a stalled script is stopped soon.
    kelo::SetScriptTimeBudget(std::chrono::milliseconds(1000));
    duk_context* ctx = g_context.m_jscontext.get();
    Eval(ctx, "__fuzz_shapes", kShapes);
    Eval(ctx, "__fuzz_run", kRunner);
    duk_push_int(ctx, -1);
    duk_put_global_string(ctx, "__fuzz_mode");
    // KELO_FUZZ_TRACE=1 prints each call before it runs, to find the one an input stops in.
    if (std::getenv("KELO_FUZZ_TRACE")) {
      duk_push_c_function(
          ctx,
          [](duk_context* c) -> duk_ret_t {
            std::fprintf(stderr, "call %s\n", duk_safe_to_string(c, 0));
            return 0;
          },
          1);
      duk_put_global_string(ctx, "__fuzz_trace");
    }
    BuildTable(ctx);
    kelo::test::ZipWriter zip;
    zip.Add("script.js", kItem);
    const std::vector<unsigned char> package = zip.Finish();
    item = vkCreateItemFromPackage(package.data(), int(package.size()));
    if (item <= 0) std::abort();
  }

  int Frame(const int* items, int count) {
    std::vector<uint8_t> in = frame, out(frame.size());
    return vkRenderItemsEx(FRAME_FORMAT_RGBA_BUFFER, out.data(), FRAME_FORMAT_RGBA_BUFFER, in.data(), kSize, kSize, 1,
                           const_cast<int*>(items), count);
  }
};

void SetInput(duk_context* ctx, const uint8_t* data, size_t size, int mode) {
  void* bytes = duk_push_fixed_buffer(ctx, size);
  if (size) std::memcpy(bytes, data, size);
  duk_push_buffer_object(ctx, -1, 0, size, DUK_BUFOBJ_UINT8ARRAY);
  duk_put_global_string(ctx, "__fuzz_input");
  duk_pop(ctx);
  duk_push_int(ctx, mode);
  duk_put_global_string(ctx, "__fuzz_mode");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Setup setup;
  if (size == 0) return 0;
  duk_context* ctx = g_context.m_jscontext.get();
  const int mode = data[0] % 2;
  SetInput(ctx, data, std::min(size, size_t(1) + kMaxCalls * (3 + kMaxArguments)), mode);
  if (mode == 0) {
    setup.Frame(&setup.item, 1);
  } else {
    vkItemSetParamd(setup.item, "fuzz", 1.0);
  }
  SetInput(ctx, nullptr, 0, -1);
  // Whatever the calls did, a frame without items still runs.
  if (setup.Frame(nullptr, 0) == 0) std::abort();
  return 0;
}

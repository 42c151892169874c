// The image-beautify functions of "Vantelisk". Each reads its arguments by position with one
// fixed rule (a missing or wrong-typed one becomes 0, 0.0, "" or undefined), runs one operation
// and gives the script one result. The framebuffer and viewport are put back whatever the
// operation did, and an exception from it is logged and becomes a script error.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "duktape.h"
#include "modules/beautify/beautify_body.h"
#include "modules/beautify/beautify_image.h"
#include "modules/beautify/beautify_pass_support.h"
#include "modules/global/passes/image_filter_state.h"
#include "modules/global/vantelisk/script_args.h"
#include "modules/module_initialisers.h"
#include "script/duk_value.h"
#include "script/own_properties.h"
#include "script/script_budget.h"
#include "utils/log.h"
#include "script/value_reader.h"

namespace {

using beautify_body::BeautifyBody;

using kelo::script_args::Saturated;

// Reads one call's arguments straight from the engine stack. Whether a position is present is
// judged by the stack top at the moment of reading, so a value pushed in between would pass for an
// argument.
struct Args {
  duk_context* ctx;
  bool Present(duk_idx_t i) const { return i < duk_get_top(ctx); }
  bool IsBool(duk_idx_t i) const { return Present(i) && duk_is_boolean(ctx, i); }
  bool IsNumber(duk_idx_t i) const { return Present(i) && duk_is_number(ctx, i); }

  int32_t Integer(duk_idx_t i) const { return kelo::script_args::SaturatedInteger(ctx, i); }
  // The low 32 bits of the value truncated to 64 bits, so -1 names the largest value.
  uint32_t Unsigned(duk_idx_t i) const {
    // Booleans need their own test because the engine does not count them as numbers: true gives
    // 1, while a string such as "2" matches neither test and gives 0.
    if (IsBool(i)) return duk_get_boolean(ctx, i) ? 1u : 0u;
    // The signed 64-bit step is needed because converting a negative double straight to an
    // unsigned type is undefined. So -1 becomes 2^64 - 1, whose low half is 4294967295, and
    // 4294967297 keeps only 1.
    return IsNumber(i) ? uint32_t(uint64_t(Saturated<int64_t>(duk_get_number(ctx, i)))) : 0u;
  }
  float Float(duk_idx_t i) const {
    if (IsBool(i)) return duk_get_boolean(ctx, i) ? 1.f : 0.f;
    return IsNumber(i) ? float(duk_get_number(ctx, i)) : 0.f;
  }
  // Through single precision first.
  int32_t FloatInteger(duk_idx_t i) const { return Saturated<int32_t>(double(Float(i))); }
  std::string String(duk_idx_t i) const { return kelo::script_args::String(ctx, i); }
  // The same in storage the filter chain gave back, which the insert gives back again: a warm
  // frame's inserts allocate nothing.
  std::string ChainText(duk_idx_t i) const {
    // The view borrows the engine's characters, and the argument stays on the stack until assign
    // has copied them. A missing argument gives an empty view, so the spare string ends up empty
    // whatever it held.
    const std::string_view text = Present(i) ? kelo::TextView(ctx, i) : std::string_view();
    kelo::ReadCopied(ctx, text.size());
    std::string kept = kelo::SpareText(text.size());
    kept.assign(text);
    return kept;
  }
  DukValue Value(duk_idx_t i) const { return Present(i) ? DukValue::copy_from_stack(ctx, i) : DukValue(); }
};

// Runs the operation with the framebuffer and viewport kept; logs what it throws and passes it on
// to the binding, which raises it as a script error.
template <typename F>
int Run(DukValue::jscontext& js, const char* name, F&& operation) {
  duk_context* ctx = js.get();
  try {
    // Declared inside the try block, so its destructor has put the framebuffer and viewport back
    // before the handler logs and rethrows.
    kelo::beautify::BindingScope binding;
    operation(Args{ctx});
  } catch (const std::exception& e) {
    // A stop of the item's part in the operation is said once, by the stop's own line.
    if (!kelo::ScriptBudgetSpent()) KLOGE(LOG_MODULE_KELO_BEAUTY, "{}: {}", name, e.what());
    // Rethrows the same object with its type intact. An exception not derived from std::exception
    // goes past this handler without a log line.
    throw;
  }
  // The number of script results, not a value. Nothing is pushed here, so the caller has to push
  // the one result after Run returns.
  return 1;
}

template <typename F>
int RunZero(DukValue::jscontext& js, const char* name, F&& operation) {
  const int n = Run(js, name, operation);
  // Pushed after the operation, so that 0 is on the top of the stack, where the engine takes the
  // result from, even if the operation left something there. When the operation throws, this line
  // is not reached.
  duk_push_int(js.get(), 0);
  return n;
}

int ImagePreprocess(DukValue::jscontext js) {
  // __func__ has to stand outside the lambda: here it is "ImagePreprocess" for the log line,
  // inside it would be "operator()".
  return RunZero(js, __func__, [](const Args& a) { BeautifyImage::ImagePreprocess(a.Integer(0), a.Integer(1)); });
}

int ImagePreprocessPingpong(DukValue::jscontext js) {
  return RunZero(js, __func__,
                 [](const Args& a) { BeautifyImage::ImagePreprocessPingpong(a.Integer(0), a.Integer(1)); });
}

int PrepareRemovePouchResource(DukValue::jscontext js) {
  std::vector<uint32_t> textures;
  Run(js, __func__, [&](const Args& a) {
    // Position 0 of the script's arguments is not read; a fixed 0 goes in its place and the values
    // used start at position 1.
    textures = BeautifyImage::PrepareRemovePouchResource(0, a.Integer(1), a.Integer(2), a.String(3), a.String(4),
                                                         a.String(5), a.String(6), a.Float(7), a.Float(8));
  });
  // The array is pushed once Run has returned, with the bindings already restored, which is why
  // textures is declared outside the lambda.
  kelo::PushNumberArray(js.get(), textures.data(), textures.size());
  return 1;
}

// The script supplies three arguments; the closing 0 is fixed here. Only the text at position 1
// goes through the recycled storage.
int InsertImageFilter(DukValue::jscontext js) {
  return RunZero(js, __func__, [](const Args& a) {
    BeautifyImage::InsertImageFilter(a.String(0), a.ChainText(1), a.Value(2), 0);
  });
}

// Position 2 is read as unsigned, so a script's -1 arrives as 4294967295.
int InsertSegmentFilter(DukValue::jscontext js) {
  return RunZero(js, __func__, [](const Args& a) {
    BeautifyImage::InsertSegmentFilter(a.String(0), a.String(1), a.Unsigned(2), a.Value(3));
  });
}

int InsertGreenScreenFilterV2(DukValue::jscontext js) {
  return RunZero(js, __func__, [](const Args& a) {
    BeautifyImage::InsertGreenScreenFilterV2(a.String(0), a.String(1), a.Value(2));
  });
}

int InsertGreenScreenFilterV3(DukValue::jscontext js) {
  return RunZero(js, __func__, [](const Args&) { BeautifyImage::InsertGreenScreenFilterV3(); });
}

// Six texts at 0 to 5, an unsigned number at 6 and a value at 7. Leaving one out in the middle
// shifts the later ones, and a text that lands on 6 reads as 0.
int InsertSegmentFilterV2(DukValue::jscontext js) {
  return RunZero(js, __func__, [](const Args& a) {
    BeautifyImage::InsertSegmentFilterV2(a.String(0), a.String(1), a.String(2), a.String(3), a.String(4),
                                         a.String(5), a.Unsigned(6), a.Value(7));
  });
}

int InsertGreenScreenFilter(DukValue::jscontext js) {
  return RunZero(js, __func__, [](const Args& a) {
    BeautifyImage::InsertGreenScreenFilter(a.String(0), a.String(1), a.String(2), a.String(3), a.String(4),
                                           a.Value(5));
  });
}

int DeleteGreenScreenFilter(DukValue::jscontext js) {
  return RunZero(js, __func__, [](const Args&) { BeautifyImage::DeleteGreenScreenFilter(); });
}

int DeleteSegmentFilter(DukValue::jscontext js) {
  return RunZero(js, __func__, [](const Args&) { BeautifyImage::DeleteSegmentFilter(); });
}

int GetGreenScreenMask(DukValue::jscontext js) {
  uint32_t mask = 0;
  Run(js, __func__, [&](const Args&) { mask = BeautifyImage::GetGreenScreenMask(); });
  // Pushed as unsigned, so a texture name above 2147483647 does not reach the script as a negative
  // number.
  duk_push_uint(js.get(), mask);
  return 1;
}

int InsertNonReplaceImageFilter(DukValue::jscontext js) {
  return RunZero(js, __func__, [](const Args& a) {
    BeautifyImage::InsertNonReplaceImageFilter(a.String(0), a.ChainText(1), a.ChainText(2), a.ChainText(3), a.Value(4),
                                               0);
  });
}

int EyeBrightenPass(DukValue::jscontext js) {
  // Taken before the operation, to be compared in the debug line with the top afterwards: a
  // difference means that the operation left values on the stack or removed some.
  const duk_idx_t top = duk_get_top(js.get());
  return RunZero(js, __func__, [top](const Args& a) {
    // Positions 4 and 5 pass through float, which is exact for whole numbers only up to 16777216;
    // 16777217 arrives as 16777216.
    BeautifyImage::EyeBrightenPass(a.String(0), a.String(1), a.Value(2), a.Value(3), a.FloatInteger(4),
                                   a.FloatInteger(5));
    KLOGD(LOG_MODULE_KELO_BEAUTY, "EyeBrightenPaa top:{} top2:{}", top, duk_get_top(a.ctx));
  });
}

int BeautifyPreprocess(DukValue::jscontext js) {
  return RunZero(js, __func__, [](const Args& a) {
    BeautifyImage::BeautifyPreprocess(a.Integer(0), a.Integer(1), a.String(2), a.Value(3));
  });
}

int BeautifyPreprocessMY(DukValue::jscontext js) {
  // The argument layout: two integers at 0 and 1, shaders at 2 to 9, sets at 10 to 18. Changing
  // kShaders means moving kFirstSet as well, or the two ranges overlap or leave a gap.
  constexpr duk_idx_t kFirstShader = 2, kShaders = 8, kFirstSet = 10, kSets = 9;
  return RunZero(js, __func__, [](const Args& a) {
    std::vector<std::string> shaders;
    // The vector gets eight entries even when the script passes fewer, the absent ones as "", so
    // an entry's index still tells which shader it is: index 7 is position 9.
    for (duk_idx_t i = 0; i < kShaders; ++i) shaders.push_back(a.String(kFirstShader + i));
    std::vector<DukValue> sets;
    for (duk_idx_t i = 0; i < kSets; ++i) sets.push_back(a.Value(kFirstSet + i));
    BeautifyImage::BeautifyPreprocessMY(a.Integer(0), a.Integer(1), shaders, sets);
  });
}

int BeautifyPreprocessEXT(DukValue::jscontext js) {
  return RunZero(js, __func__, [](const Args& a) {
    BeautifyImage::BeautifyPreprocessEXT(a.Integer(0), a.Integer(1), a.String(2), a.String(3), a.Float(4),
                                         a.Float(5));
  });
}

// The script knows this as "RunBodyBeautify", but an error is logged with the C++ name,
// "_interface" included.
int RunBodyBeautify_interface(DukValue::jscontext js) {
  return RunZero(js, __func__,
                 [](const Args& a) { BeautifyBody::RunBodyBeautify(a.String(0), a.String(1), a.Value(2)); });
}

int Update2DBodyBuffer_interface(DukValue::jscontext js) {
  return RunZero(js, __func__, [](const Args& a) {
    BeautifyBody::Update2DBodyBuffer(a.Integer(0), a.Integer(1), a.Float(2), a.Value(3), a.Value(4));
  });
}

// One integer fewer than Update2DBodyBuffer_interface, so the float sits at 1 instead of 2 and the
// only value at 2; the two argument lists are not interchangeable.
int Update2DBodyBuffer_interfaceDebug(DukValue::jscontext js) {
  return RunZero(js, __func__, [](const Args& a) {
    BeautifyBody::Update2DBodyBufferDebug(a.Integer(0), a.Float(1), a.Value(2));
  });
}

// Pairs the property name a script calls with its binding. A new function needs a row in the table
// below to be reachable from scripts.
struct Row {
  const char* name;
  int (*fn)(DukValue::jscontext);
};

// In registration order.
constexpr Row kBeautifyFunctions[] = {
    {"ImagePreprocess", ImagePreprocess},
    {"ImagePreprocessPingpong", ImagePreprocessPingpong},
    {"PrepareRemovePouchResource", PrepareRemovePouchResource},
    {"InsertImageFilter", InsertImageFilter},
    {"InsertSegmentFilter", InsertSegmentFilter},
    {"InsertGreenScreenFilterV2", InsertGreenScreenFilterV2},
    {"InsertGreenScreenFilterV3", InsertGreenScreenFilterV3},
    {"InsertSegmentFilterV2", InsertSegmentFilterV2},
    {"InsertGreenScreenFilter", InsertGreenScreenFilter},
    {"DeleteGreenScreenFilter", DeleteGreenScreenFilter},
    {"DeleteSegmentFilter", DeleteSegmentFilter},
    {"GetGreenScreenMask", GetGreenScreenMask},
    {"InsertNonReplaceImageFilter", InsertNonReplaceImageFilter},
    {"EyeBrightenPass", EyeBrightenPass},
    {"BeautifyPreprocess", BeautifyPreprocess},
    {"BeautifyPreprocessMY", BeautifyPreprocessMY},
    {"BeautifyPreprocessEXT", BeautifyPreprocessEXT},
    {"RunBodyBeautify", RunBodyBeautify_interface},
    {"Update2DBodyBuffer", Update2DBodyBuffer_interface},
    {"Update2DBodyBufferDebug", Update2DBodyBuffer_interfaceDebug},
};

}  // namespace

// Sets one property on the global "Vantelisk" for each row. That object has to exist before this
// runs, because evaluating an undefined name is a script error. Of two rows with the same name the
// later would win.
void bindingBeautifyToJS(DukValue::jscontext& ctx) {
  for (const Row& row : kBeautifyFunctions) {
    DukValue vantelisk = dukglue_peval<DukValue>(ctx.get(), "Vantelisk;");
    vantelisk[row.name] = row.fn;
  }
}

// A benchmark body that runs one script statement `calls` times per iteration inside a script
// loop, so the figures are the cost of the statement as a script pays it.
#pragma once

#include <benchmark/benchmark.h>

#include <string>

#include "script/dukglue/dukglue.h"

namespace kelo::bench {

inline void RunScriptLoop(benchmark::State& state, duk_context* ctx, const std::string& statement, int calls) {
  const std::string text = "(function(){ for (var i = 0; i < " + std::to_string(calls) + "; ++i) { " + statement +
                           " } })";
  DukValue loop = dukglue_peval<DukValue>(ctx, text.c_str());
  loop.push();
  duk_put_global_string(ctx, "benchLoop");
  DukValue global = dukglue_peval<DukValue>(ctx, "this");
  for (auto _ : state) dukglue_pcall_method<DukValue>(ctx, global, "benchLoop");
  state.SetItemsProcessed(state.iterations() * calls);
}

}  // namespace kelo::bench

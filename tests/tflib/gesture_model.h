// Stand-in gesture networks: output 0 holds 1917 x C raw scores, output 1 the 1917 x 4 offsets.
#pragma once

#include <memory>
#include <vector>

#include <nlohmann/json.hpp>
#include <vivazur.h>
#include <vivazur_test.h>

#include "tflib/ssd_output.h"

namespace kelo::test {

// A model whose run finds one class-1 detection on the given priors (all else background).
inline nlohmann::json GestureBundle(int classes, std::vector<int> priors, int short_by = 0) {
  std::vector<float> conf(size_t(ssd::kPriors) * classes, 0.0f);
  for (int p = 0; p < ssd::kPriors; ++p) conf[size_t(p) * classes] = 10.0f;
  for (int p : priors) conf[size_t(p) * classes + 1] = 20.0f;
  conf.resize(conf.size() - size_t(short_by));
  nlohmann::json loc = {{"size", ssd::kPriors * 4}, {"fill", 0}};
  return {{"kind", "tflite"}, {"outputs", {conf, loc}}};
}

struct ModelDeleter {
  void operator()(VKAI_TfliteModel* m) const { VKAI_DeleteTfliteModel(m); }
};
using ModelPtr = std::unique_ptr<VKAI_TfliteModel, ModelDeleter>;

inline ModelPtr NewModel(const nlohmann::json& bundle) {
  std::string s = bundle.dump();
  return ModelPtr(VKAI_NewTfliteModel(s.data(), int(s.size()), 1));
}

}  // namespace kelo::test

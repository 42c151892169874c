#include "modules/avt_components/behaviour/equation_evaluator.h"

#include <nlohmann/json.hpp>

#include "utils/log.h"

namespace Controller {

namespace {

// A number bound as the nearest float (an integer too wide for 32 bits keeps its magnitude rather
// than wrapping); anything else, and a missing element, gives the fallback.
float BoundAt(const nlohmann::json& range, size_t i, float fallback) {
  if (!range.is_array() || i >= range.size() || !range[i].is_number()) return fallback;
  return static_cast<float>(range[i].get<double>());
}

// False, with an error line, when the piece cannot be read; a piece without both keys is
// skipped (true, nothing appended).
bool ReadPiece(const nlohmann::json& element, std::vector<EquationEvaluator::Piece>& pieces) {
  if (!element.is_object()) return true;
  const auto equation = element.find("equation");
  const auto range = element.find("range");
  if (equation == element.end() || range == element.end()) return true;
  if (!equation->is_string()) {
    KLOGE(LOG_MODULE_AVT, "{}: equation is not a string: {}", "New", equation->dump());
    return false;
  }
  if (!range->is_array() && !range->is_null()) {
    KLOGE(LOG_MODULE_AVT, "{}: range is not an array: {}", "New", range->dump());
    return false;
  }
  EquationEvaluator::Piece piece;
  piece.equation = Equation::New(equation->get<std::string>());
  if (!piece.equation) return false;
  piece.range_min = BoundAt(*range, 0, piece.range_min);
  piece.range_max = BoundAt(*range, 1, piece.range_max);
  pieces.push_back(std::move(piece));
  return true;
}

}  // namespace

std::shared_ptr<EquationEvaluator> EquationEvaluator::New(const nlohmann::json& curve) {
  std::shared_ptr<EquationEvaluator> out(new EquationEvaluator());
  if (!curve.is_array() && !curve.is_object()) return out;
  // An object's members iterate in ascending key order.
  for (const nlohmann::json& element : curve)
    if (!ReadPiece(element, out->pieces_)) return nullptr;
  return out;
}

float EquationEvaluator::Run(float x) {
  float sum = 0.0f;
  for (Piece& piece : pieces_)
    if (piece.range_min <= x && x < piece.range_max) sum += piece.equation->Run(x);
  return sum;
}

}  // namespace Controller

// A piecewise curve of equations, such as the weight curve of a face-data transition: each piece
// applies on a half-open input range, overlapping pieces add up, and outside every piece the
// curve is 0.
#pragma once

#include <limits>
#include <memory>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "modules/avt_components/behaviour/equation.h"

namespace Controller {

class EquationEvaluator {
 public:
  struct Piece {
    std::shared_ptr<Equation> equation;                      // never null
    float range_min = std::numeric_limits<float>::lowest();  // inclusive
    float range_max = std::numeric_limits<float>::max();     // exclusive
  };

  // Reads a curve from an array of {"equation": text, "range": [min, max]} objects (or an object
  // whose member values are such pieces, in key order). Elements without both keys are skipped,
  // a missing or non-numeric bound takes its default, and any other JSON value gives a curve
  // without pieces. Null, with an error line, when an equation does not parse or a piece's
  // "equation" is not a string or its "range" neither an array nor null.
  static std::shared_ptr<EquationEvaluator> New(const nlohmann::json& curve);

  // The sum of the pieces whose range holds x; 0 when none does (a NaN x included). Runs the
  // equations in their own storage: allocates nothing, one thread at a time.
  float Run(float x);

  const std::vector<Piece>& pieces() const { return pieces_; }

 private:
  EquationEvaluator() = default;

  std::vector<Piece> pieces_;
};

}  // namespace Controller

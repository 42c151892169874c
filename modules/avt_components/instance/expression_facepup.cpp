/*
 * Copies the facepup values of all groups into the expression vector first, and only then scales
 * each group's entries by a factor taken from its controlling weight.
 */
#include "modules/avt_components/instance/expression_facepup.h"

#include <algorithm>
#include <cmath>

namespace Controller {
namespace {

bool KeyInRange(int key, const std::vector<float>& expression) {
  return key >= 1 && static_cast<size_t>(key) <= expression.size();
}

// The position offset + i of the expression vector, or -1 when it or i is out of range.
long long Target(int offset, int i, const std::vector<float>& expression, const std::vector<float>& facepup) {
  // Widened before adding, so a large offset cannot overflow int.
  const long long target = static_cast<long long>(offset) + i;
  if (i < 0 || static_cast<size_t>(i) >= facepup.size()) return -1;
  if (target < 0 || static_cast<size_t>(target) >= expression.size()) return -1;
  return target;
}

}  // namespace

void ProcessExpressionFacePup(std::vector<float>& expression, std::map<int, std::vector<int>>& groups,
                              std::vector<float>& facepup, int offset, float exponent) {
  for (const auto& [key, positions] : groups) {
    if (!KeyInRange(key, expression)) continue;
    for (const int i : positions) {
      const long long target = Target(offset, i, expression, facepup);
      if (target >= 0) expression[static_cast<size_t>(target)] = facepup[static_cast<size_t>(i)];
    }
  }
  // A separate pass, so a control weight is read after every copy is done, including one that
  // overwrote it.
  for (const auto& [key, positions] : groups) {
    if (!KeyInRange(key, expression)) continue;
    const float control = expression[static_cast<size_t>(key - 1)];
    // A control of 0.45 gives 0.5, which an exponent of 2 turns into 0.25. Negative controls are
    // clamped to a base of 1.
    const float factor = std::pow(std::clamp((0.9f - control) / 0.9f, 0.0f, 1.0f), exponent);
    for (const int i : positions) {
      const long long target = Target(offset, i, expression, facepup);
      if (target >= 0) expression[static_cast<size_t>(target)] *= factor;
    }
  }
}

}  // namespace Controller

// Folds face-shaping (facepup) blendshape weights into an expression weight vector, fading each
// group out as the expression weight that controls it rises.
#pragma once

#include <map>
#include <vector>

namespace Controller {

// For each group (key k: the 1-based position of its controlling expression weight; list:
// positions in `facepup`), in key order: expression[offset + i] = facepup[i]; then every group
// multiplies its entries by pow(clamp((0.9 - expression[k - 1]) / 0.9, 0, 1), exponent). A group
// whose key lies outside the expression vector is skipped, and so is any position outside either
// vector. `facepup` may be `expression` itself.
void ProcessExpressionFacePup(std::vector<float>& expression, std::map<int, std::vector<int>>& groups,
                              std::vector<float>& facepup, int offset, float exponent);

}  // namespace Controller

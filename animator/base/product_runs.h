// Matrix products of a whole pass in one call, so the processor's wider instructions are chosen
// once per pass rather than once per product.
#pragma once

#include <cstddef>

#include <glm/glm.hpp>

namespace animator {

// *out = *a x *b.
struct MatrixProduct {
  glm::mat4 const* a;
  glm::mat4 const* b;
  glm::mat4* out;
};

// Each product in order with multiply's arithmetic, so each result is the same to the bit; a
// product may read what an earlier one wrote, and out may be its own a or b.
void multiply_each(MatrixProduct const* products, size_t n);

}  // namespace animator

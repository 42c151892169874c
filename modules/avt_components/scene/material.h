// The named parameters and render state an avatar renderer hands to a GL program before each
// draw. Empty until the materials come; always held by shared pointer.
#pragma once

class Material {
 public:
  Material() = default;
};

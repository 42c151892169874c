// Checks of the values a host or a script hands to the placement, camera, expression and colour
// setters. Each answers whether the value may be taken; a refused value leaves one warning that
// names the setter and the value, and the setter keeps what it had.
#pragma once

#include <initializer_list>
#include <span>

namespace Controller {

// Every value finite.
bool FiniteValues(const char* setter, std::span<const float> values);
inline bool FiniteValues(const char* setter, std::initializer_list<float> values) {
  return FiniteValues(setter, std::span<const float>(values.begin(), values.size()));
}
// A field of view strictly between 0 and 180 degrees.
bool FieldOfView(const char* setter, float degrees);
// Clip planes with 0 < near < far.
bool ClipPlanes(const char* setter, float near_plane, float far_plane);
// Colour channels from 0 to 255.
bool ColourChannels(const char* setter, int red, int green, int blue);
// Blend weights from 0 to 1 (NaN is outside).
bool UnitWeights(const char* setter, std::span<const float> weights);

}  // namespace Controller

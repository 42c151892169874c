// Checks of the numbers a host or a script hands to the avatar setters. Each answers whether the
// value may be taken; a refused value leaves one warning that names the setter and the value, and
// the setter keeps what it had.
#pragma once

#include <algorithm>
#include <initializer_list>
#include <span>
#include <vector>

namespace Controller {

// Every value finite and at most 1e18 in magnitude, the bound the package readers keep too.
bool UsableNumbers(const char* setter, std::span<const float> values);
inline bool UsableNumbers(const char* setter, std::initializer_list<float> values) {
  return UsableNumbers(setter, std::span<const float>(values.begin(), values.size()));
}
// The first count values of a list, those the setter reads.
inline bool UsableNumbers(const char* setter, const std::vector<float>& values, size_t count) {
  return UsableNumbers(setter, std::span<const float>(values).first(std::min(count, values.size())));
}
// Colour channels from 0 to 255 each.
bool ColourChannels(const char* setter, std::span<const float> channels);
inline bool ColourChannels(const char* setter, std::initializer_list<float> channels) {
  return ColourChannels(setter, std::span<const float>(channels.begin(), channels.size()));
}
// A script's colour: channels as above, or a recolour marker (every channel below 0, usable).
bool ColourOrMarker(const char* setter, std::span<const float> channels);

}  // namespace Controller

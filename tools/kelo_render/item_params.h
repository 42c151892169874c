// The --param and --text values set on the items as a host sets them, and, when no item takes
// one, the reason the items give.
#pragma once

#include <string>
#include <vector>

#include "render_options.h"

// Each parameter on every item; false with one line in error when no item takes one: that the
// parameter takes a number, not an array, or another count of numbers, where an item shows it.
bool SetParams(const std::vector<int>& items, const std::vector<Param>& params, const std::vector<TextParam>& texts,
               std::string& error);

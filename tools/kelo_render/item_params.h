// The --param and --text values set on the items as a host sets them, and, when no item takes
// one, why: the item that refused it with the warning it logged, or the reason the items show.
#pragma once

#include <string>
#include <vector>

#include "render_options.h"

// An item and the package it was made from, by which kelo-render names it.
struct PackageItem {
  int handle = 0;
  std::string path;
};

// Each parameter on every item; false with one line in error when no item takes one: which item
// refused the value and the warning it gave, else that the parameter takes a number, not an
// array, or another count of numbers, where an item shows it, else that no item takes it.
bool SetParams(const std::vector<PackageItem>& items, const std::vector<Param>& params,
               const std::vector<TextParam>& texts, std::string& error);

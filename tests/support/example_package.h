// The example items of examples/items/ as a host gets them: every file of an item's folder in a
// ZIP package.
#pragma once

#include <string>
#include <vector>

namespace kelo::test {

std::vector<unsigned char> ExamplePackage(const std::string& item);

}  // namespace kelo::test

// The example items of examples/items/ as a host gets them: every file of an item's folder in a
// ZIP package.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace kelo::test {

std::vector<unsigned char> ExamplePackage(const std::string& item);
// The same files stored rather than deflated: read with nothing to inflate, for a sweep that
// makes thousands of fresh items of it.
std::vector<unsigned char> StoredExamplePackage(const std::string& item);

// A bundle folder of an example whose make_files.py writes more of its files at pack time: the
// folder copied aside, completed by "make_files.py <bundle> <folder>", changed by `edit` when one
// is given, and archived.
std::vector<unsigned char> MadeExamplePackage(const std::string& example, const std::string& bundle,
                                              const std::function<void(const std::filesystem::path&)>& edit = {});

}  // namespace kelo::test

// The items of the sweep of the ways a host ends: every example, and probes that call what keeps
// something of an item's for later frames (the segmentation filters) or every native the item's
// script finds.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace kelo::test {

struct ExitItem {
  const char* name;
  std::function<std::vector<unsigned char>()> package;
  // The full path draws it (its scene's entities); the avatar's controller, whose host binds its
  // body to an instance of a scene of its own.
  bool full_path = false;
  bool avatar = false;
  std::function<std::vector<unsigned char>()> body = {};
  // Seconds a host under the sanitizers: each state there on one of the contexts, in turn.
  bool slow = false;
};

const std::vector<ExitItem>& ExitItems();
const ExitItem* FindExitItem(const std::string& name);

// Its packages written into a folder as NAME.zip (and NAME_body.zip), once for all the hosts that
// read them (ReadExitPackage), rather than made by each; false when one was not written.
bool WriteExitPackages(const ExitItem& item, const std::string& folder);
std::vector<unsigned char> ReadExitPackage(const std::string& folder, const std::string& file);

// What a probe logs from its Destroy and its finalizers (console.warn): never once the host ends.
inline constexpr char kProbeLine[] = "exit probe:";

}  // namespace kelo::test

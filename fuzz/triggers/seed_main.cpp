// Writes the generated seeds of the trigger-file fuzzer: the trigger.json of the host's box figure
// and of each of its bad bodies whose trigger.json differs from it.
#include <filesystem>
#include <fstream>
#include <string>

#include "fixtures/avatar_host/bad_avatar_packages.h"

int main(int argc, char** argv) {
  if (argc < 2) return 1;
  const std::filesystem::path dir(argv[1]);
  std::filesystem::create_directories(dir);
  const std::string good = kelo::test::BoxFigure().at("trigger.json");
  std::ofstream(dir / "figure", std::ios::binary) << good;
  int n = 0;
  for (const kelo::test::BadPackage& bad : kelo::test::BadAvatarPackages({})) {
    const auto it = bad.files.find("trigger.json");
    if (bad.kind != kelo::test::BundleKind::kBody || it == bad.files.end() || it->second == good) continue;
    std::ofstream(dir / ("bad_figure_" + std::to_string(++n)), std::ios::binary) << it->second;
  }
  return 0;
}

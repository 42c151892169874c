// Writes the seed inputs of the mesh fuzzer from the test package writer.
#include <filesystem>
#include <fstream>
#include <string>

#include "support/mesh_package_writer.h"

namespace {

// Lays a package out as one fuzz input: header text, a zero byte, then the blob. The order must
// match what MeshFuzzOne takes its input to be.
void Write(const std::filesystem::path& dir, const std::string& name, const kelo::test::Package& pkg) {
  std::ofstream out(dir / name, std::ios::binary);
  const std::string header = pkg.HeaderText();
  out.write(header.data(), static_cast<std::streamsize>(header.size()));
  // This byte marks where the header ends. The header is written by its size, so no terminator of
  // its own comes before this one.
  out.put('\0');
  out.write(reinterpret_cast<const char*>(pkg.blob.data()), static_cast<std::streamsize>(pkg.blob.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 1;
  const std::filesystem::path dir(argv[1]);
  std::filesystem::create_directories(dir);
  using kelo::test::HeadSpec;
  using kelo::test::WritePackage;
  Write(dir, "head", WritePackage(HeadSpec(3)));
  Write(dir, "head_one_target", WritePackage(HeadSpec(1)));
  kelo::test::PackageSpec spec = HeadSpec(2);
  spec.feature_pos = {1, 2, 3};
  // The edits below index draw calls 0 and 1, so the spec must hold at least two.
  spec.drawcalls[0].ebo32 = true;
  spec.drawcalls[1].write_vert_count = false;
  spec.drawcalls[1].streams = {{"SKEL0", 4}, {"WEIGHT0", 4}};
  spec.drawcalls[0].extra["combined_normal"] = {{0, 5}, {1, 7}};
  Write(dir, "head_wide_indices", WritePackage(spec));
  kelo::test::PkgDrawCall normals;
  normals.name = std::string("odd");
  normals.vert_count = 5;
  // Two triangles that share vertex 2; the highest index, 4, is the last that fits a vert_count of
  // 5.
  normals.indices = {0, 1, 2, 2, 3, 4};
  normals.targets = {{{0, 3, 3}, {2, 1, 9}}};
  Write(dir, "odd_blocks", WritePackage(kelo::test::MakeSpec({normals}, 1)));
  return 0;
}

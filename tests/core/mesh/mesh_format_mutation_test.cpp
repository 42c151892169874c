// Every reader check, one lying file per row: each is refused with a log line, and no reader
// reads or writes outside its arrays (the sanitizer trees run this table).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "core/mesh/blendshape_eval.h"
#include "core/mesh/bs_bulk_data.h"
#include "core/mesh/mesh_bin_reader.h"
#include "core/mesh/vertex_topology.h"
#include "log_capture.h"
#include "tests/support/mesh_package_writer.h"

namespace kelo {
namespace {

using nlohmann::json;
using test::Package;

// Bit flags naming which reader must refuse the row: kMesh stands for ReadMeshBin, kPackage for
// LoadBlendshapeFromBytes, and kBoth is the two bits together. A row that names one of them also
// demands that the other reader accepts the package.
enum Refused { kMesh = 1, kPackage = 2, kBoth = 3 };

// The name is also turned into the test's name, so it must stay unique once its punctuation is
// replaced by underscores. The mutation edits a freshly written package in place, in the header,
// the blob or both.
struct Mutation {
  const char* name;
  std::function<void(Package&)> mutate;
  int refused_by;
};

// Returns a reference into the header, so assigning through it or erasing from it changes the
// package itself.
json& Face(Package& p) { return p.header["drawcalls"][0]; }
// Draw call 2 is a static one. Its bad fields are refused by the mesh reader alone, as the rows
// using it show.
json& Hair(Package& p) { return p.header["drawcalls"][2]; }

// Overwrites one 4-byte element of a region, found through the byte offset in the region's header
// entry. That entry must still be valid, and the index inside the region, when this runs.
void PokeI32(Package& p, const char* region, size_t index, int32_t value) {
  std::memcpy(p.blob.data() + p.header[region][0].get<size_t>() + 4 * index, &value, 4);
}
void PokeU16(Package& p, const char* region, size_t index, uint16_t value) {
  std::memcpy(p.blob.data() + p.header[region][0].get<size_t>() + 2 * index, &value, 2);
}
// A float at a byte offset of the static array, e.g. a drawcall's "ofs_st" plus 4 per float.
void PokeStaticF32(Package& p, int64_t byte, float value) {
  // The header's region offset makes the array-relative byte absolute within the blob.
  std::memcpy(p.blob.data() + p.header["ofs_vbo_static"][0].get<size_t>() + byte, &value, 4);
}
// Relative to the static array, the form PokeStaticF32 expects; adding 20 reaches the stream's
// sixth float.
int64_t StreamOfs(Package& p, int stream) { return Face(p)["alt_streams"][stream]["ofs"].get<int64_t>(); }
// Lets a row shift a stored bound by one from its real value, whatever the writer chose.
int32_t PeekI32(const Package& p, const char* region, size_t index) {
  int32_t v;
  std::memcpy(&v, p.blob.data() + p.header[region][0].get<size_t>() + 4 * index, 4);
  return v;
}
int BlobSize(const Package& p) { return static_cast<int>(p.blob.size()); }

// Each row breaks a package that is otherwise valid, so a refusal can be traced to that row's
// change. A triple is three int32 values: target, source and count, which is why element 3 * 6 is
// the target of the seventh. Targets are bytes of the stored dynamic array at 12 per vertex, so 12
// * 16 is the first byte after a 16-vertex face: inside the stream but outside the draw call. For
// the negative derived count, the second stream's offset 0 minus the first's 64 gives -64.
const Mutation kMutations[] = {
    // Regions: two int32 entries, inside the blob in 64-bit, whole elements.
    {"region past the blob end", [](Package& p) { p.header["ofs_vbo_dyn"][1] = BlobSize(p) + 2; }, kBoth},
    {"region negative offset", [](Package& p) { p.header["ofs_vbo_static"][0] = -16; }, kBoth},
    {"region length 5e9", [](Package& p) { p.header["ofs_bs_deltas"][1] = 5e9; }, kBoth},
    {"region offset plus length wraps int32", [](Package& p) { p.header["ofs_ebo"] = {2147483000, 2000}; }, kBoth},
    {"region length not whole elements", [](Package& p) { p.header["ofs_bs_add_ranges"][1] = 10; }, kBoth},
    {"region not a list", [](Package& p) { p.header["ofs_ebo"] = "x"; }, kBoth},
    {"region entries not numbers", [](Package& p) { p.header["ofs_vbo_dyn"] = {"a", 0}; }, kBoth},
    {"region NaN-like float", [](Package& p) { p.header["ofs_vbo_dyn"][0] = 1e300; }, kBoth},
    {"region with one entry", [](Package& p) { p.header["ofs_bs_deltas"] = {0}; }, kBoth},
    {"required region missing", [](Package& p) { p.header.erase("ofs_bs_padd_ranges"); }, kBoth},
    {"feature_pos outside the blob", [](Package& p) { p.header["feature_pos"] = {BlobSize(p), 8}; }, kBoth},
    {"static region not whole words", [](Package& p) { p.header["ofs_vbo_static"][1] = p.header["ofs_vbo_static"][1].get<int>() - 2; }, kBoth},
    // Header shapes.
    {"header not an object", [](Package& p) { p.header = json::array({p.header}); }, kBoth},
    {"drawcalls an object", [](Package& p) { p.header["drawcalls"] = {{"a", 1}}; }, kBoth},
    {"drawcalls missing", [](Package& p) { p.header.erase("drawcalls"); }, kMesh},
    // Integers: finite, within int32, counts not negative.
    {"vert_count beyond the blocks", [](Package& p) { Face(p)["vert_count"] = 1000000000; }, kMesh},
    {"vert_count negative", [](Package& p) { Face(p)["vert_count"] = -4; }, kMesh},
    {"vert_count running into the next stream", [](Package& p) { Face(p)["vert_count"] = 20; }, kMesh},
    {"vert_count running into the next drawcall", [](Package& p) { Hair(p)["vert_count"] = 7; }, kMesh},
    {"vert_count 5e9", [](Package& p) { Face(p)["vert_count"] = 5e9; }, kMesh},
    {"triangle count past the indices", [](Package& p) { Face(p)["count"] = 100000; }, kBoth},
    {"triangle count negative", [](Package& p) { Face(p)["count"] = -1; }, kBoth},
    {"triangle count a string", [](Package& p) { Face(p)["count"] = "many"; }, kBoth},
    {"is_dynamic null", [](Package& p) { Face(p)["is_dynamic"] = nullptr; }, kBoth},
    // Blocks inside their arrays.
    {"ofs_PN past the dynamic array", [](Package& p) { Face(p)["ofs_PN"] = 100000; }, kBoth},
    {"ofs_PN negative", [](Package& p) { Face(p)["ofs_PN"] = -12; }, kBoth},
    {"ofs_st past the static array", [](Package& p) { Hair(p)["ofs_st"] = 100000; }, kMesh},
    {"stream past the static array", [](Package& p) { Hair(p)["alt_streams"][0]["ofs"] = 100000; }, kMesh},
    {"stream offset negative", [](Package& p) { Hair(p)["alt_streams"][0]["ofs"] = -4; }, kMesh},
    {"stream without channels", [](Package& p) { Hair(p)["alt_streams"][0].erase("channels"); }, kMesh},
    {"alt_streams not a list", [](Package& p) { Hair(p)["alt_streams"] = 5; }, kMesh},
    {"derived count with channels 0", [](Package& p) { Face(p).erase("vert_count"); Face(p)["alt_streams"][0]["channels"] = 0; }, kMesh},
    {"derived count negative", [](Package& p) { Face(p).erase("vert_count"); Face(p)["alt_streams"][1]["ofs"] = 0; Face(p)["alt_streams"][0]["ofs"] = 64; }, kMesh},
    {"name not a string", [](Package& p) { Face(p)["name"] = 3; }, kMesh},
    // Stream floats: finite, at most 1e18 in magnitude.
    {"UV NaN", [](Package& p) { PokeStaticF32(p, Face(p)["ofs_st"].get<int64_t>() + 4, std::nanf("")); }, kMesh},
    {"skeleton stream infinite", [](Package& p) { PokeStaticF32(p, StreamOfs(p, 0) + 20, INFINITY); }, kMesh},
    {"weight stream 3e38", [](Package& p) { PokeStaticF32(p, StreamOfs(p, 1) + 60, 3e38f); }, kMesh},
    // Indices.
    {"ofs_ebo odd", [](Package& p) { Face(p)["ofs_ebo"] = 1; }, kBoth},
    {"ofs_ebo past the indices", [](Package& p) { Face(p)["ofs_ebo"] = 100000; }, kBoth},
    {"static ofs_ebo past the indices", [](Package& p) { Hair(p)["ofs_ebo"] = 100000; }, kMesh},
    {"index beyond the vertices", [](Package& p) { PokeU16(p, "ofs_ebo", 0, 60000); }, kBoth},
    {"16-bit indices read as 32-bit", [](Package& p) { Face(p)["is_ebo_32bit"] = 1; }, kBoth},
    {"ebo_split past the indices", [](Package& p) { Face(p)["ebo_split"] = {1000}; }, kMesh},
    // Scales: three finite non-zero numbers.
    {"scale zero", [](Package& p) { Face(p)["scales"] = {1, 0, 1}; }, kBoth},
    {"scales too short", [](Package& p) { Face(p)["scales"] = {1, 1}; }, kBoth},
    {"scale beyond float", [](Package& p) { Face(p)["scales"] = {1, 1e39, 1}; }, kBoth},
    {"scales a number", [](Package& p) { Face(p)["scales"] = 2; }, kBoth},
    // Blendshape bounds and triples.
    {"blendshape count past the bounds", [](Package& p) { p.header["blendshape_cnt"] = 2000000000; }, kMesh},
    {"blendshape count 5e9", [](Package& p) { p.header["blendshape_cnt"] = 5e9; }, kMesh},
    {"first bound negative", [](Package& p) { Face(p)["p_bs_padd_ranges"] = -1; }, kBoth},
    {"first bound past the bounds", [](Package& p) { Face(p)["p_bs_padd_ranges"] = 1000; }, kMesh},
    {"bound past the triples", [](Package& p) { PokeI32(p, "ofs_bs_padd_ranges", 1, 3000); }, kBoth},
    {"bounds not a multiple of 3 apart", [](Package& p) { PokeI32(p, "ofs_bs_padd_ranges", 1, PeekI32(p, "ofs_bs_padd_ranges", 1) + 1); }, kBoth},
    {"triple count negative", [](Package& p) { PokeI32(p, "ofs_bs_add_ranges", 2, -6); }, kBoth},
    {"triple source past the deltas", [](Package& p) { PokeI32(p, "ofs_bs_add_ranges", 1, 1 << 20); }, kBoth},
    {"triple source odd", [](Package& p) { PokeI32(p, "ofs_bs_add_ranges", 1, 1); }, kMesh},
    {"triple target past the stream", [](Package& p) { PokeI32(p, "ofs_bs_add_ranges", 0, 1 << 20); }, kBoth},
    {"triple target negative", [](Package& p) { PokeI32(p, "ofs_bs_add_ranges", 0, -2); }, kBoth},
    {"triple before its drawcall", [](Package& p) { PokeI32(p, "ofs_bs_add_ranges", 3 * 6, 0); }, kMesh},
    {"triple past its drawcall", [](Package& p) { PokeI32(p, "ofs_bs_add_ranges", 0, 12 * 16); }, kMesh},
    {"triple count past the stream", [](Package& p) { PokeI32(p, "ofs_bs_add_ranges", 2, 1 << 20); }, kBoth},
    // Normal groups.
    {"combined_normal past the stream", [](Package& p) { Face(p)["combined_normal"] = {{0, 100000}}; }, kPackage},
    {"combined_normal negative", [](Package& p) { Face(p)["combined_normal"] = {{-1}}; }, kPackage},
    {"combined_normal not lists", [](Package& p) { Face(p)["combined_normal"] = {1, 2}; }, kPackage},
};

class ReaderChecks : public ::testing::TestWithParam<Mutation> {};

// Gives the same mutated package to both readers, compares each verdict with the row, and then
// runs the evaluators on whatever was accepted.
TEST_P(ReaderChecks, LyingFileIsRefused) {
  const Mutation& m = GetParam();
  // The package is written anew for each row, so mutations cannot add up.
  Package pkg = test::WritePackage(test::HeadSpec(3));
  if (m.refused_by) m.mutate(pkg);
  test::LogCapture log;
  Mesh mesh;
  std::vector<float> features;
  const bool mesh_ok = ReadMeshBin(pkg.blob, pkg.header, mesh, features);
  CBSBulkData data;
  json header;
  // This reader takes the header as text, so the mutated JSON is serialized and parsed again on
  // the way in, while ReadMeshBin gets the JSON object directly.
  const bool pkg_ok = LoadBlendshapeFromBytes(pkg.blob, pkg.HeaderText(), data, features, header);
  // Comparing for equality catches both directions: a lie that was let through, and a reader that
  // refuses a fault the row does not assign to it.
  EXPECT_EQ(!mesh_ok, (m.refused_by & kMesh) != 0) << m.name;
  EXPECT_EQ(!pkg_ok, (m.refused_by & kPackage) != 0) << m.name;
  if (m.refused_by) {
    EXPECT_TRUE(log.Has("refused")) << log.text();
  }
  if (!mesh_ok) {
    // A refused read must not leave a half-filled mesh that a caller could go on to use.
    EXPECT_TRUE(mesh.primitives.empty() && mesh.vbo_dyn.empty());
  }
  if (!pkg_ok) {
    EXPECT_TRUE(data.vbo_dyn.empty());
  }
  // Whatever was accepted evaluates inside its arrays.
  const std::vector<float> weights = {1.0f, -1.0f, 0.5f};
  // A package refused by one reader may still be accepted by the other. Its evaluator then runs
  // over data that contains the mutation, which is where an out-of-range access would show.
  for (int mode : {0, 1, 2}) {
    if (mesh_ok) {
      EXPECT_TRUE(ComputeBlendShapeNew(&mesh, weights, 3, mode, {}));
    }
    if (pkg_ok) {
      EXPECT_TRUE(ComputeBlendshapeGeometry(&data, &header, weights, 3, mode));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Mutations, ReaderChecks, ::testing::ValuesIn(kMutations),
                         [](const ::testing::TestParamInfo<Mutation>& info) {
                           std::string name = info.param.name;
                           // googletest accepts letters, digits and underscores in parameter
                           // names, so "UV NaN" becomes UV_NaN. The cast to unsigned char is
                           // needed because isalnum is undefined for negative char values.
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// Binary vertex maps: each truncated or lying record stops the reader inside its data.
std::string Record(const std::string& name, std::vector<int32_t> map, int32_t skip, std::vector<int32_t> reverse) {
  // Layout: name length, name, map count, map values, skip count, that many filler bytes, reverse
  // count, reverse values; the numbers are int32 in the machine's byte order. For "eyes" with one
  // map value and no filler, the map count is at byte 8, the skip count at 16 and the reverse
  // count at 20. WithCount is given these offsets, so a change of layout must be carried over to
  // the case table.
  std::string out;
  auto put = [&out](int32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
  put(static_cast<int32_t>(name.size()));
  out += name;
  put(static_cast<int32_t>(map.size()));
  for (int32_t v : map) put(v);
  put(skip);
  // A negative skip is written as a number but adds no filler; cast to size_t unclamped, it would
  // ask for an enormous string.
  out.append(static_cast<size_t>(std::max(skip, 0)), 'x');
  put(static_cast<int32_t>(reverse.size()));
  for (int32_t v : reverse) put(v);
  return out;
}

// The tail is built by a function when the test runs, not when the table is initialized.
struct MapCase {
  const char* name;
  std::function<std::string()> tail;  // appended after one good record for "face"
};

// Takes the record by value, so the lie goes into a copy. The 4 bytes from at must lie inside the
// record.
std::string WithCount(std::string rec, size_t at, int32_t value) {
  std::memcpy(rec.data() + at, &value, 4);
  return rec;
}

// The large counts test the arithmetic as well as the bounds: 1 << 29 values of 4 bytes are 2^31
// bytes, one more than an int32 can hold, so a size computed in 32 bits would turn negative. The
// truncated record keeps its 4-byte length and just "ey" of the name. The last record is well
// formed and differs only in naming a draw call the mesh does not have.
const MapCase kMapCases[] = {
    {"name length negative", [] { return WithCount(Record("eyes", {1}, 0, {}), 0, -5); }},
    {"name length past the end", [] { return WithCount(Record("eyes", {1}, 0, {}), 0, 1 << 30); }},
    {"map count past the end", [] { return WithCount(Record("eyes", {1}, 0, {}), 8, 1 << 29); }},
    {"map count negative", [] { return WithCount(Record("eyes", {1}, 0, {}), 8, -1); }},
    {"skip negative", [] { return WithCount(Record("eyes", {1}, 0, {}), 16, -1); }},
    {"reverse count past the end", [] { return WithCount(Record("eyes", {1}, 0, {2}), 20, 1 << 29); }},
    {"truncated inside the name", [] { return Record("eyes", {1}, 0, {}).substr(0, 6); }},
    {"unknown drawcall", [] { return Record("nobody", {1, 2}, 3, {4}); }},
};

class VertexMapChecks : public ::testing::TestWithParam<MapCase> {};

// A good record for the face comes first and the case's tail after it. The reader must keep what
// it read before the bad part and still report success.
TEST_P(VertexMapChecks, StopsInsideTheData) {
  const Package pkg = test::WritePackage(test::HeadSpec(3));
  Mesh mesh;
  std::vector<float> f;
  ASSERT_TRUE(ReadMeshBin(pkg.blob, pkg.header, mesh, f));
  std::vector<int32_t> map(16);
  // Sixteen vertices share five ids, so each id occurs at least three times and the map is certain
  // to yield normal groups.
  for (int i = 0; i < 16; ++i) map[i] = i % 5;
  // The good record has 2 filler bytes and 2 reverse values, so the reader reaches the tail only
  // by stepping over both correctly.
  const std::string data = Record("face", map, 2, {7, 8}) + GetParam().tail();
  test::LogCapture log;
  EXPECT_TRUE(ReadMeshBinVertexTopologyBinary(mesh, pkg.header, data));
  // The face's map must come through unchanged, whatever the tail holds.
  EXPECT_EQ(mesh.GetMeshPrimitive("face")->topology.begin()->second.vertex_map, map);
  // Damaged records log the map error; the well-formed one for "nobody" logs the missing draw call
  // instead.
  EXPECT_TRUE(log.Has("vertex map error") || log.Has("drawcall nobody not found")) << log.text();
  // The normal groups are still built from the good map after the reader has stopped early.
  EXPECT_FALSE(mesh.share_normal_groups.empty());
}

INSTANTIATE_TEST_SUITE_P(Mutations, VertexMapChecks, ::testing::ValuesIn(kMapCases),
                         [](const ::testing::TestParamInfo<MapCase>& info) {
                           // Same naming rule as for the reader table: "skip negative" becomes
                           // skip_negative, and the names must stay distinct after the
                           // replacement.
                           std::string name = info.param.name;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace
}  // namespace kelo

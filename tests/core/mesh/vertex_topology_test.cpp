#include "core/mesh/vertex_topology.h"

#include <gtest/gtest.h>

#include "core/mesh/mesh_json.h"
#include "log_capture.h"

namespace kelo {
namespace {

using nlohmann::json;

Mesh MeshOf(std::vector<std::pair<std::string, bool>> drawcalls) {
  Mesh m;
  for (const auto& [name, dynamic] : drawcalls) {
    MeshPrimitive& p = m.primitives.emplace_back();
    p.name = name;
    p.is_dynamic = dynamic;
  }
  return m;
}

std::string BinaryRecord(const std::string& name, std::vector<int32_t> map, std::vector<int32_t> reverse) {
  std::string out;
  auto put = [&out](int32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
  put(int32_t(name.size()));
  out += name;
  put(int32_t(map.size()));
  for (int32_t v : map) put(v);
  put(0);
  put(int32_t(reverse.size()));
  for (int32_t v : reverse) put(v);
  return out;
}

TEST(VertexTopology, GroupsKeepOnlyDynamicDrawCalls) {
  Mesh m = MeshOf({{"a", true}, {"b", false}});
  const json header = {{"vertex_groups", {{"body", {{"dc_names", {"a", "b"}}}}}},
                       {"drawcalls", {{{"name", "a"}, {"is_dynamic", 1}}, {{"name", "b"}}}}};
  ASSERT_TRUE(ReadMeshBinVertexTopology(m, header, "a\n0 1 0\n\n\nb\n2 2\n\n\n"));
  EXPECT_EQ(m.vertex_groups.at("body").dc_names, std::vector<std::string>{"a"});
  EXPECT_EQ(m.primitives[0].topology.at("body").vertex_map, (std::vector<int32_t>{0, 1, 0}));
  EXPECT_EQ(m.primitives[1].topology.at("b").vertex_map, (std::vector<int32_t>{2, 2}));
  EXPECT_EQ(m.vertex_groups.at("a").dc_names, std::vector<std::string>{"a"});
  EXPECT_EQ(m.vertex_groups.at("b").dc_names, std::vector<std::string>{"b"});
  // Shared normals of the dynamic primitive only.
  EXPECT_EQ(m.share_normal_groups, (std::vector<std::vector<int32_t>>{{0, 16}}));
}

TEST(VertexTopology, LastGroupInKeyOrderKeysTheMap) {
  Mesh m = MeshOf({{"a", true}});
  const json header = {{"vertex_groups", {{"g2", {{"dc_names", {"a"}}}}, {"g1", {{"dc_names", {"a"}}}}}},
                       {"drawcalls", {{{"name", "a"}, {"is_dynamic", 1}}}}};
  ASSERT_TRUE(ReadMeshBinVertexTopology(m, header, "a\n1\n\n\n"));
  EXPECT_EQ(m.primitives[0].topology.count("g2"), 1u);
}

TEST(VertexTopology, TextRecordsAppendAndStopAtTheFirstNonNumber) {
  Mesh m = MeshOf({{"a", true}});
  const json header = {{"drawcalls", {{{"name", "a"}, {"is_dynamic", 1}}}}};
  ASSERT_TRUE(ReadMeshBinVertexTopology(m, header, "a\n0 1 0 2\nx\ny\na\n0 1 x 2\n\n\nnobody\n5\n\n\n"));
  EXPECT_EQ(m.primitives[0].topology.at("a").vertex_map, (std::vector<int32_t>{0, 1, 0, 2, 0, 1}));
}

TEST(VertexTopology, BinaryRecordsReplace) {
  Mesh m = MeshOf({{"a", true}});
  const json header = {{"drawcalls", {{{"name", "a"}, {"is_dynamic", 1}}}}};
  const std::string one = BinaryRecord("a", {0, 1, 0}, {7, 8});
  EXPECT_EQ(one.size(), 37u);
  ASSERT_TRUE(ReadMeshBinVertexTopologyBinary(m, header, one + BinaryRecord("a", {3, 3}, {})));
  EXPECT_EQ(m.primitives[0].topology.at("a").vertex_map, (std::vector<int32_t>{3, 3}));
  test::LogCapture log;
  ASSERT_TRUE(ReadMeshBinVertexTopologyBinary(m, header, BinaryRecord("zz", {1}, {}) + one));
  EXPECT_TRUE(log.Has("drawcall zz not found"));
  EXPECT_EQ(m.primitives[0].topology.at("a").vertex_map, (std::vector<int32_t>{0, 1, 0}));
}

TEST(VertexTopology, CombinedNormalAddsSplitVertices) {
  Mesh m = MeshOf({{"a", true}});
  const json header = {{"drawcalls", {{{"name", "a"}, {"is_dynamic", 1}, {"combined_normal", {{2, 9}, {0}, {5}, json::array()}}}}}};
  test::LogCapture log;
  ASSERT_TRUE(ReadMeshBinVertexTopology(m, header, "a\n5 6 7\n\n\n"));
  EXPECT_EQ(m.vertex_groups.at("a").split_vertices, (std::vector<int32_t>{7, 5}));
  EXPECT_TRUE(log.Has("outside its map"));
}

TEST(VertexTopology, EmptyMapChangesNothingAndWrongTypesAreRefused) {
  Mesh m = MeshOf({{"a", true}});
  const json header = {{"vertex_groups", {{"g", {{"dc_names", {"a"}}}}}}, {"drawcalls", {{{"name", "a"}}}}};
  ASSERT_TRUE(ReadMeshBinVertexTopology(m, header, ""));
  EXPECT_TRUE(m.vertex_groups.empty());
  EXPECT_FALSE(ReadMeshBinVertexTopology(m, {{"drawcalls", {{{"name", 5}}}}}, "a\n1\n\n\n"));
  EXPECT_FALSE(ReadMeshBinVertexTopology(m, {{"vertex_groups", {{"g", {{"dc_names", 3}}}}}}, "a\n1\n\n\n"));
}

TEST(NewJsonGetVector, OptionalLists) {
  const json obj = {{"empty", json::array()}, {"null", nullptr}, {"obj", json::object()},
                    {"list", {1, 2.5, true}}, {"text", "x"}, {"big", {5e9}}};
  EXPECT_TRUE(NewJsonGetVector<float>(obj, "empty").empty());
  EXPECT_TRUE(NewJsonGetVector<float>(obj, "null").empty());
  EXPECT_TRUE(NewJsonGetVector<float>(obj, "obj").empty());
  EXPECT_TRUE(NewJsonGetVector<float>(obj, "missing").empty());
  EXPECT_TRUE(NewJsonGetVector<float>(json::array({1}), "list").empty());
  EXPECT_EQ(NewJsonGetVector<float>(obj, "list"), (std::vector<float>{1.0f, 2.5f, 1.0f}));
  EXPECT_EQ(NewJsonGetVector<int>(obj, "list"), (std::vector<int>{1, 2, 1}));
  EXPECT_THROW(NewJsonGetVector<float>(obj, "text"), std::exception);
  EXPECT_THROW(NewJsonGetVector<int>(obj, "big"), std::exception);
}

}  // namespace
}  // namespace kelo

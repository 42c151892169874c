/*
 * Builds small mesh packages in memory, runs them through ReadMeshBin and compares the resulting
 * Mesh with values worked out by hand. Dc describes a draw call, MakeSpec and WritePackage turn
 * such descriptions into a blob and a JSON header, and Read loads both into a fresh Loaded. The
 * tests then follow vertices, strides, indices and morph blocks to their places in the mesh's
 * arrays, and check which inputs are refused.
 */
#include "core/mesh/mesh_bin_reader.h"

#include <gtest/gtest.h>

#include <cstring>

#include "log_capture.h"
#include "tests/support/mesh_package_writer.h"

namespace kelo {
namespace {

using test::MakeSpec;
using test::PkgDrawCall;

// The indices form one triangle over vertices 0 to 2, so a draw call made here needs at least 3
// vertices.
PkgDrawCall Dc(const std::string& name, int vertices, bool dynamic = true) {
  PkgDrawCall dc;
  dc.name = name;
  dc.vert_count = vertices;
  dc.dynamic = dynamic;
  dc.indices = {0, 1, 2};
  return dc;
}

struct Loaded {
  Mesh mesh;
  std::vector<float> features;
  bool ok = false;
};

// Starts from an empty mesh on each call, because ReadMeshBin refuses one that already has
// primitives.
Loaded Read(const test::Package& pkg) {
  Loaded out;
  out.ok = ReadMeshBin(pkg.blob, pkg.header, out.mesh, out.features);
  return out;
}

// Reads through memcpy because the array holds bytes and the offset, also in bytes, need not be
// aligned for T. The caller keeps offset + sizeof(T) within the array.
template <class T>
T At(const AlignedVector<uint8_t>& bytes, size_t offset) {
  T v;
  std::memcpy(&v, bytes.data() + offset, sizeof(T));
  return v;
}

TEST(MeshBinReader, DynamicVerticesTakeSixteenBytesAfterEarlierDynamicOnes) {
  const Loaded r = Read(test::WritePackage(MakeSpec({Dc("first", 5), Dc("ten", 10)})));
  ASSERT_TRUE(r.ok);
  const MeshPrimitive& p = r.mesh.primitives[1];
  EXPECT_EQ(p.attribs[0].start, 80u);
  EXPECT_EQ(p.attribs[0].stride, 16u);
  EXPECT_EQ(p.attribs[1].start, 88u);
  // The second draw call starts at byte 80 (5 vertices of 16 bytes) and its vertex 3 lies 48 bytes
  // further; byte 128 is element 64 of the int16 array. Elements 3 and 7 of a record are the pads
  // after position and normal.
  const size_t e = (48 + 80) / 2;
  EXPECT_EQ(r.mesh.vbo_dyn[e + 0], test::PkgPosition(1, 3, 0));
  EXPECT_EQ(r.mesh.vbo_dyn[e + 2], test::PkgPosition(1, 3, 2));
  EXPECT_EQ(r.mesh.vbo_dyn[e + 3], 0);
  EXPECT_EQ(r.mesh.vbo_dyn[e + 4], test::PkgNormal(1, 3, 0));
  EXPECT_EQ(r.mesh.vbo_dyn[e + 7], 0);
  EXPECT_EQ(r.mesh.vbo_dyn.size(), 15u * 8u);
}

TEST(MeshBinReader, StaticStrideSumsTheStaticAttributes) {
  PkgDrawCall tangent = Dc("t", 3, false);
  tangent.streams = {{"dPds", 4}};
  PkgDrawCall boned = Dc("b", 3, false);
  // SKEL0 adds 4 floats and WEIGHT0 adds 2, taking the record from 40 to 64 bytes; the stream
  // named "other" adds nothing to the stride.
  boned.streams = {{"dPds", 4}, {"SKEL0", 4}, {"WEIGHT0", 2}, {"other", 3}};
  const Loaded r = Read(test::WritePackage(MakeSpec({tangent, boned})));
  ASSERT_TRUE(r.ok);
  uint32_t d = 0, s = 0;
  r.mesh.primitives[0].GetVertexStride(d, s);
  EXPECT_EQ(s, 40u);  // position 8, normal 8, tangent 16, uv 8
  r.mesh.primitives[1].GetVertexStride(d, s);
  EXPECT_EQ(s, 40u + 16u + 8u);
  const MeshPrimitive& b = r.mesh.primitives[1];
  EXPECT_EQ(b.attribs[4].offset, 32u);
  EXPECT_EQ(b.attribs[6].offset, 40u);
  EXPECT_EQ(b.attribs[7].format, 25);
  // Three 40-byte records of the first draw call put b at byte 120, and slot 6 begins 40 bytes
  // into b's record, at 160.
  EXPECT_EQ(b.attribs[6].start, 3u * 40u + 40u);
  // Vertex 2 of b: uv at its record's offset 32, first bone index after it.
  const size_t record = b.attribs[0].start + 2 * 64;
  EXPECT_EQ(At<float>(r.mesh.vbo_static, record + 32), 0.5f);
  EXPECT_EQ(At<float>(r.mesh.vbo_static, record + 40), 2.0f + 0.125f);
  EXPECT_EQ(At<int16_t>(r.mesh.vbo_static, record + 8), test::PkgNormal(1, 2, 0));
}

TEST(MeshBinReader, DerivedVertexCountFromTheFirstTwoStreams) {
  PkgDrawCall dc = Dc("d", 75, false);
  dc.write_vert_count = false;
  dc.streams = {{"dPds", 4}, {"SKEL0", 4}};
  const test::Package pkg = test::WritePackage(MakeSpec({dc}));
  const auto& streams = pkg.header["drawcalls"][0]["alt_streams"];
  // With no stored count the reader derives one: 1200 bytes between the two streams, divided by 4
  // channels of 4 bytes, gives 75 vertices.
  ASSERT_EQ(streams[1]["ofs"].get<int>() - streams[0]["ofs"].get<int>(), 1200);
  const Loaded r = Read(pkg);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.mesh.primitives[0].vert_count, 75u);
}

TEST(MeshBinReader, FeaturePositionsOnlyForVersionOne) {
  test::PackageSpec spec = MakeSpec({Dc("a", 3)});
  spec.feature_pos = {1.5f, 2.5f};
  EXPECT_EQ(Read(test::WritePackage(spec)).features, spec.feature_pos);
  spec.version = 1;
  EXPECT_EQ(Read(test::WritePackage(spec)).features, spec.feature_pos);
  spec.version = 2;
  // Version 2 is still a valid package; it loads and just the feature positions stay empty.
  const Loaded r = Read(test::WritePackage(spec));
  EXPECT_TRUE(r.ok);
  EXPECT_TRUE(r.features.empty());
}

TEST(MeshBinReader, DeltaTripleInTheNormalHalfShiftsPastThePad) {
  PkgDrawCall dc = Dc("m", 4);
  dc.targets = {{{0, 3, 3}}};  // d = pn + 6, three normal deltas
  const Loaded r = Read(test::WritePackage(MakeSpec({dc}, 1)));
  ASSERT_TRUE(r.ok);
  const MorphData& m = r.mesh.primitives[0].morph;
  ASSERT_EQ(m.targets.size(), 1u);
  ASSERT_EQ(m.targets[0].blocks.size(), 1u);
  const MorphTargetBlock& b = m.targets[0].blocks[0];
  // A stored vertex has 6 values, a loaded one 8. Stored value 3, the first normal component,
  // moves to value 4 (byte 8), and the block covers the whole vertex: 8 int16 values, 16 bytes of
  // deltas, with zero pads at bytes 6 and 14.
  EXPECT_EQ(b.dst_offset, 0u);
  EXPECT_EQ(b.length, 8u);
  EXPECT_EQ(m.deltas.size(), 16u);
  EXPECT_EQ(m.names, std::vector<std::string>{"1"});
  for (int k = 0; k < 3; ++k) EXPECT_EQ(At<int16_t>(m.deltas, 8 + 2 * k), test::PkgDelta(0, 0, k));
  EXPECT_EQ(At<int16_t>(m.deltas, 6), 0);
  EXPECT_EQ(At<int16_t>(m.deltas, 14), 0);
}

TEST(MeshBinReader, DeltaBlocksFollowTheirDrawCallInTheDynamicStream) {
  PkgDrawCall still = Dc("still", 3, false), a = Dc("a", 4), b = Dc("b", 6);
  b.targets = {{{1, 0, 12}}};  // vertices 1 and 2 of b
  const Loaded r = Read(test::WritePackage(MakeSpec({still, a, b}, 1)));
  ASSERT_TRUE(r.ok);
  const MorphTargetBlock& blk = r.mesh.primitives[2].morph.targets[0].blocks[0];
  // The static draw call takes no room in the dynamic stream, so b begins after a's 4 vertices and
  // its vertex 1 is record 5, at byte 80. The 12 stored values span two vertices and become 16.
  EXPECT_EQ(blk.dst_offset, 16u * (4 + 1));
  EXPECT_EQ(blk.length, 16u);
  EXPECT_TRUE(r.mesh.primitives[1].morph.targets[0].blocks.empty());
  EXPECT_TRUE(r.mesh.primitives[0].morph.targets.empty());
  const auto& d = r.mesh.primitives[2].morph.deltas;
  EXPECT_EQ(At<int16_t>(d, 0), test::PkgDelta(0, 0, 0));
  EXPECT_EQ(At<int16_t>(d, 8), test::PkgDelta(0, 0, 3));
  EXPECT_EQ(At<int16_t>(d, 16), test::PkgDelta(0, 0, 6));
}

TEST(MeshBinReader, DrawCallsNamedAlikeShareTheFirstBounds) {
  PkgDrawCall a = Dc("same", 4), b = Dc("other", 4);
  a.targets = {{{0, 0, 6}}};
  b.targets = {{{1, 0, 6}}};
  // Under different names the same two draw calls load, so the refusal further down comes from the
  // shared name alone.
  ASSERT_TRUE(Read(test::WritePackage(MakeSpec({a, b}, 1))).ok);
  // Named alike, the second takes the first's triples, which lie on the first's vertices.
  b.name = "same";
  test::LogCapture log;
  EXPECT_FALSE(Read(test::WritePackage(MakeSpec({a, b}, 1))).ok);
  EXPECT_TRUE(log.Has("delta range outside its drawcall"));
}

TEST(MeshBinReader, EdgeShapes) {
  {  // no draw calls: the index array as read, empty streams
    test::Package pkg = test::WritePackage(MakeSpec({}));
    // A region is a byte offset and a byte length: 4 bytes are two 16-bit indices. The resize
    // makes the blob long enough to hold them.
    pkg.header["ofs_ebo"] = {0, 4};
    pkg.blob.resize(std::max<size_t>(pkg.blob.size(), 4));
    const Loaded r = Read(pkg);
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.mesh.primitives.empty());
    EXPECT_EQ(r.mesh.ebo.size(), 2u);
    EXPECT_TRUE(r.mesh.vbo_dyn.empty() && r.mesh.vbo_static.empty());
  }
  {  // "alt_streams": [] keeps slots 0, 1 and 4; channels 0 keeps a slot of size 0
    PkgDrawCall dc = Dc("z", 3, false);
    dc.streams = {{"dPds", 0}};
    const Loaded r = Read(test::WritePackage(MakeSpec({Dc("e", 3, false), dc})));
    ASSERT_TRUE(r.ok);
    const MeshPrimitive& e = r.mesh.primitives[0];
    EXPECT_TRUE(e.attribs[0].filled() && e.attribs[1].filled() && e.attribs[4].filled());
    EXPECT_FALSE(e.attribs[2].filled());
    const VertexAttrib& t = r.mesh.primitives[1].attribs[2];
    EXPECT_TRUE(t.filled());
    EXPECT_EQ(t.format, 0);
    uint32_t d = 0, s = 0;
    r.mesh.primitives[1].GetVertexStride(d, s);
    // Position, normal and uv at 8 bytes each; the tangent slot of size 0 adds nothing.
    EXPECT_EQ(s, 24u);
  }
  {  // no deltas: no morph data, whatever the count
    PkgDrawCall dc = Dc("m", 4);
    const Loaded r = Read(test::WritePackage(MakeSpec({dc}, 3)));
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.mesh.primitives[0].morph.targets.empty());
    EXPECT_EQ(r.mesh.blendshape_cnt, 3);
  }
  {  // a draw call without streams is skipped with its log line
    test::Package pkg = test::WritePackage(MakeSpec({Dc("a", 3), Dc("b", 3)}));
    pkg.header["drawcalls"][0].erase("alt_streams");
    test::LogCapture log;
    const Loaded r = Read(pkg);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.mesh.primitives.size(), 1u);
    EXPECT_EQ(r.mesh.primitives[0].name, "b");
    EXPECT_TRUE(log.Has("drawcall don't have attribute streams!"));
  }
}

TEST(MeshBinReader, DrawCallKeysAreStored) {
  PkgDrawCall dc = Dc("k", 4);
  dc.ebo32 = true;
  dc.indices = {0, 1, 2, 1, 3, 2};
  dc.scales = {0.5f, 2.0f, 4.0f};
  dc.extra = {{"ebo_split", {1}}, {"sclera_scale", 0.25}, {"bounding", {1, 2, 3}}, {"blendshapenum", 9}};
  const Loaded r = Read(test::WritePackage(MakeSpec({dc})));
  ASSERT_TRUE(r.ok);
  const MeshPrimitive& p = r.mesh.primitives[0];
  EXPECT_EQ(p.index_count, 6u);
  // The header's split counts triangles while the mesh's counts indices, so 1 becomes 3.
  EXPECT_EQ(p.ebo_split, 3);
  EXPECT_EQ(p.is_ebo_32bit, 1u);
  EXPECT_EQ(p.sclera_scale, 0.25f);
  EXPECT_EQ(p.bounding, (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(p.scales, (std::array<float, 3>{0.5f, 2.0f, 4.0f}));
  // A 32-bit index fills two uint16 elements, so index 4 begins at element 8.
  EXPECT_EQ(r.mesh.ebo[p.ebo_offset / 2 + 8], 3);  // fifth index, low half
}

TEST(MeshBinReader, RefusesAMeshThatAlreadyHasDrawCalls) {
  const test::Package pkg = test::WritePackage(MakeSpec({Dc("a", 3)}));
  Mesh m;
  m.primitives.resize(1);
  std::vector<float> f;
  EXPECT_FALSE(ReadMeshBin(pkg.blob, pkg.header, m, f));
  // The refusal leaves the caller's existing primitive in place.
  EXPECT_EQ(m.primitives.size(), 1u);
}

}  // namespace
}  // namespace kelo

/*
 * Turns the JSON header and binary blob of a mesh into a Mesh, working on local data until the
 * checks have passed. ReadMeshBinOrThrow loads the source arrays, then ReadDrawCall builds a
 * MeshPrimitive per draw call whose slots still hold header offsets. Overlap and float checks
 * follow, then BuildMorphTargets and last Repack, which replaces the header offsets with places in
 * the new streams. Morph building must come before repacking because it measures delta positions
 * from the header offsets. Both draw on one byte budget, and a failed check throws, which
 * ReadMeshBin turns into false.
 */
#include "core/mesh/mesh_bin_reader.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <tuple>

#include "core/mesh/blob_region.h"
#include "core/mesh/mesh_json.h"
#include "core/mesh/package_floats.h"
#include "utils/log.h"

namespace kelo {
namespace {

// Offsets and sizes in the mesh are 32-bit, so 64-bit sums are compared with this before they are
// narrowed.
constexpr uint64_t kMaxU32 = std::numeric_limits<uint32_t>::max();

// Maps a stream name of the header to its attribute slot. Position, normal and UV0 are absent
// because they come from ofs_PN and ofs_st, not from alt_streams.
struct StreamSlot {
  const char* name;
  uint8_t id;
};
constexpr StreamSlot kStreamSlots[] = {
    {"dPds", kAttribTangent},       {"SKEL0", kAttribBoneIndice0}, {"WEIGHT0", kAttribBoneWeight0},
    {"SKEL1", kAttribBoneIndice1}, {"WEIGHT1", kAttribBoneWeight1},
};

// One alt_streams entry: ofs is a byte offset into the static source, channels the number of
// 32-bit floats per vertex.
struct OldAttributeData {
  std::string name;
  int32_t channels = 0;
  int32_t ofs = 0;
};

[[noreturn]] void Refuse(const std::string& why) { throw MeshFormatError(why); }

void Require(bool ok, const char* why) {
  if (!ok) Refuse(why);
}

// Testing the offset first keeps size - offset from wrapping, and no sum is formed that could
// overflow. Offset 8 with 8 bytes in a size of 12 fails because 8 > 4; zero bytes at the very end
// pass.
bool Inside(int64_t offset, int64_t bytes, uint64_t size) {
  return offset >= 0 && bytes >= 0 && static_cast<uint64_t>(offset) <= size &&
         static_cast<uint64_t>(bytes) <= size - static_cast<uint64_t>(offset);
}

// The cast follows the check, so -1 throws instead of becoming 4294967295.
uint32_t NonNegative(int32_t v, const char* what) {
  Require(v >= 0, what);
  return static_cast<uint32_t>(v);
}

// All three fields are required. A channel count outside 1 to 4 still passes here and gets a zero
// stride in ReadDrawCall.
OldAttributeData ReadDescriptor(const nlohmann::json& j) {
  Require(j.is_object(), "stream descriptor is not an object");
  OldAttributeData a;
  auto name = j.find("name");
  Require(name != j.end() && name->is_string(), "stream descriptor without a name");
  a.name = name->get<std::string>();
  Require(j.contains("ofs") && j.contains("channels"), "stream descriptor without ofs or channels");
  a.ofs = IntAt(j["ofs"], "ofs");
  a.channels = IntAt(j["channels"], "channels");
  return a;
}

// The arrays as the blob holds them. add is a list of triples: destination byte, source byte,
// number of 16-bit deltas. padd holds bounds into add, so target k of a draw call owns the entries
// from padd[first + k] up to padd[first + k + 1].
struct Sources {
  AlignedVector<int16_t> dyn;
  AlignedVector<uint32_t> words;  // the static source, as 4-byte words
  AlignedVector<uint16_t> ebo;
  AlignedVector<int16_t> deltas;
  AlignedVector<int32_t> add;
  AlignedVector<int32_t> padd;

  // Header offsets count bytes while the vectors count elements, hence the factors here and below.
  uint64_t DynBytes() const { return dyn.size() * 2; }
  uint64_t StaticBytes() const { return words.size() * 4; }
  const uint8_t* StaticPtr() const { return reinterpret_cast<const uint8_t*>(words.data()); }
};

// A block of a source array that the header names for a draw call; no two may share a byte, so a
// vertex count that runs past its draw call's data into the next block is caught.
struct NamedBlock {
  bool dynamic = false;  // in the dynamic source array, else the static one
  uint64_t begin = 0, end = 0;
  std::string drawcall;
  std::string stream;
  uint32_t floats = 0;  // a vertex, for the float streams; 0 for the 16-bit position/normal block
};

// Reorders the list by array and start. After that, comparing neighbours is enough: if each block
// ends before the next begins, no two blocks of an array can overlap.
void RequireSeparate(std::vector<NamedBlock>& blocks) {
  std::sort(blocks.begin(), blocks.end(), [](const NamedBlock& a, const NamedBlock& b) {
    return std::tie(a.dynamic, a.begin) < std::tie(b.dynamic, b.begin);
  });
  for (size_t i = 1; i < blocks.size(); ++i) {
    const NamedBlock& a = blocks[i - 1];
    const NamedBlock& b = blocks[i];
    if (a.dynamic != b.dynamic || a.end <= b.begin) continue;
    // The longer block gets the blame, the earlier one on a tie. With [0, 1200) and [1000, 1400)
    // the first is reported, since its 1200 bytes outweigh 400.
    const NamedBlock& longer = a.end - a.begin >= b.end - b.begin ? a : b;
    const NamedBlock& other = &longer == &a ? b : a;
    Refuse("drawcall \"" + longer.drawcall + "\": its " + longer.stream + " block runs into the " + other.stream +
           " block of drawcall \"" + other.drawcall + "\": its vertex count does not fit its data");
  }
}

// Every float of a float stream's block holds a usable value.
void RequireUsableFloats(const Sources& src, const NamedBlock& block) {
  // Position/normal blocks carry 0 here and are skipped, as their values are 16-bit integers.
  if (!block.floats) return;
  const uint8_t* at = src.StaticPtr() + block.begin;
  for (uint64_t i = 0; i < (block.end - block.begin) / 4; ++i, at += 4) {
    float value = 0.0f;
    // Copied rather than dereferenced because a stream offset need not be a multiple of 4.
    std::memcpy(&value, at, 4);
    if (!UsablePackageFloat(value))
      Refuse(fmt::format("drawcall \"{}\": vertex {} of its {} stream holds {}, not a finite value of at most {}",
                         block.drawcall, i / block.floats, block.stream, value, kMaxPackageFloat));
  }
}

// elem counts 16-bit elements even for wide indices, which are stored low half first: 4464
// followed by 1 reads as 70000.
uint32_t IndexAt(const AlignedVector<uint16_t>& ebo, uint64_t elem, bool wide) {
  if (!wide) return ebo[elem];
  return static_cast<uint32_t>(ebo[elem]) | (static_cast<uint32_t>(ebo[elem + 1]) << 16);
}

// One draw-call entry as a primitive with header offsets still in its slots; false when it
// has no attribute streams and is skipped.
bool ReadDrawCall(const nlohmann::json& dc, const Sources& src, MeshPrimitive& p, int32_t& padd_index,
                  std::vector<NamedBlock>& blocks) {
  // The name stays a usable map key even when the header gives none, since BuildMorphTargets looks
  // up padd_of by it.
  p.name = "unknow name";
  if (dc.is_object() && dc.contains("name")) {
    Require(dc["name"].is_string(), "drawcall name is not a string");
    p.name = dc["name"].get<std::string>();
  }
  if (!dc.is_object() || !dc.contains("alt_streams")) {
    KLOGE(LOG_MODULE_AVT, "drawcall don't have attribute streams!");
    return false;
  }
  const nlohmann::json& streams = dc["alt_streams"];
  Require(streams.is_array(), "alt_streams is not a list");
  std::vector<OldAttributeData> descriptors;
  for (const auto& s : streams) descriptors.push_back(ReadDescriptor(s));
  const char* slot_names[kAttribSlots] = {};
  for (const OldAttributeData& d : descriptors) {
    // An unknown name fills no slot, though its descriptor still counts for the derived vertex
    // count below. When a name occurs twice, the later entry wins.
    for (const StreamSlot& slot : kStreamSlots) {
      if (d.name != slot.name) continue;
      slot_names[slot.id] = slot.name;
      VertexAttrib& a = p.attribs[slot.id];
      a.id = slot.id;
      a.start = NonNegative(d.ofs, "stream offset is negative");
      // Two channels give stride 8 and format 25. A count outside 1 to 4 gives stride 0, so the
      // slot is filled but Repack copies nothing for it.
      const bool known = d.channels >= 1 && d.channels <= 4;
      a.stride = known ? 4u * static_cast<uint32_t>(d.channels) : 0u;
      a.format = known ? static_cast<uint8_t>(23 + d.channels) : 0;
    }
  }
  const uint32_t ofs_pn = NonNegative(JsonInt(dc, "ofs_PN", 0), "ofs_PN is negative");
  const uint32_t ofs_st = NonNegative(JsonInt(dc, "ofs_st", 0), "ofs_st is negative");
  // Both slots point at one source block of 12-byte vertices: three 16-bit position values, then
  // three for the normal. Stride 8 is the size each takes after repacking, with two bytes of
  // padding, not the distance between source vertices.
  for (uint8_t id : {kAttribPosition, kAttribNormal}) p.attribs[id] = VertexAttrib{id, 0, ofs_pn, 8, 11};
  p.attribs[kAttribUv0] = VertexAttrib{kAttribUv0, 0, ofs_st, 8, 25};

  const int64_t count = JsonInt(dc, "count", 0);
  // The header counts triangles; the product is formed in 64-bit, so it is tested before it could
  // wrap.
  Require(count >= 0 && 3 * count <= static_cast<int64_t>(kMaxU32), "triangle count out of range");
  p.index_count = static_cast<uint32_t>(3 * count);
  p.ebo_offset = NonNegative(JsonInt(dc, "ofs_ebo", 0), "ofs_ebo is negative");
  int64_t vc = JsonInt(dc, "vert_count", 0);
  // Without a count, the gap between the first two streams gives it. Stream 0 at byte 0 with 4
  // channels and stream 1 at byte 1600 yield 1600 / 16 = 100 vertices. A second stream lying far
  // enough before the first gives a negative count, refused below.
  if (vc == 0 && descriptors.size() >= 2) {
    Require(descriptors[0].channels > 0, "derived vertex count needs channels in stream 0");
    vc = (static_cast<int64_t>(descriptors[1].ofs) - descriptors[0].ofs) / (4 * int64_t{descriptors[0].channels});
  }
  Require(vc >= 0, "vertex count is negative");
  p.vert_count = static_cast<uint32_t>(vc);
  (void)JsonInt(dc, "blendshapenum", 0);
  p.bounding = NewJsonGetVector<float>(dc, "bounding");
  p.is_ebo_32bit = JsonInt(dc, "is_ebo_32bit", 0) != 0;
  p.is_dynamic = JsonInt(dc, "is_dynamic", 0) != 0;
  padd_index = JsonInt(dc, "p_bs_padd_ranges", 0);
  if (dc.contains("scales")) {
    const std::vector<float> scales = NewJsonGetVector<float>(dc, "scales");
    Require(scales.size() >= 3, "scales needs three numbers");
    for (int i = 0; i < 3; ++i) {
      Require(scales[i] != 0.0f, "a scale is zero");
      p.scales[i] = scales[i];
    }
  }
  const std::vector<int> split = NewJsonGetVector<int>(dc, "ebo_split");
  // Also given in triangles and kept in indices: 50 becomes 150. A missing, zero or negative split
  // leaves -1.
  if (!split.empty() && split[0] > 0) {
    Require(3 * int64_t{split[0]} <= p.index_count, "ebo_split beyond the index count");
    p.ebo_split = 3 * split[0];
  }
  p.sclera_scale = JsonFloat(dc, "sclera_scale", 1.0f);

  // Every block the repacking copies must lie inside its source array.
  const uint64_t pn_source = p.is_dynamic ? src.DynBytes() : src.StaticBytes();
  // Uses the source size of 12 bytes a vertex, so the loop below leaves out slots 0 and 1, whose
  // stride of 8 would give the wrong extent.
  Require(Inside(ofs_pn, 12 * vc, pn_source), "position/normal block outside its array");
  for (unsigned i = 0; i < kAttribSlots; ++i) {
    const VertexAttrib& a = p.attribs[i];
    if (!a.filled() || i <= kAttribNormal) continue;
    Require(Inside(a.start, int64_t{a.stride} * vc, src.StaticBytes()), "vertex stream outside its array");
  }
  // The blocks the header names, for the overlap test and their floats; a position/normal or UV
  // block at a defaulted offset may hold nothing of the draw call's own.
  const auto named = [&](bool dynamic, uint64_t start, uint32_t stride, const char* stream, uint32_t floats) {
    // Blocks without bytes are left out, because an empty one starting inside another would look
    // like an overlap to RequireSeparate.
    if (stride && vc) blocks.push_back({dynamic, start, start + uint64_t{stride} * vc, p.name, stream, floats});
  };
  if (dc.contains("ofs_PN")) named(p.is_dynamic, ofs_pn, 12, "position/normal", 0);
  if (dc.contains("ofs_st")) named(false, ofs_st, 8, "UV", 2);
  for (unsigned i = 0; i < kAttribSlots; ++i) {
    const VertexAttrib& a = p.attribs[i];
    if (slot_names[i]) named(false, a.start, a.stride, slot_names[i], a.stride / 4);
  }
  const uint32_t width = p.IndexWidth();
  // Makes the division by 2 below exact, so element positions in the 16-bit array match the byte
  // offset.
  Require(p.ebo_offset % width == 0, "ofs_ebo is not a multiple of the index width");
  Require(Inside(p.ebo_offset, int64_t{p.index_count} * width, src.ebo.size() * 2), "indices outside the index array");
  const uint64_t first = p.ebo_offset / 2;
  // Indices count from the draw call's own first vertex. Mesh::PushPrimitive relies on this when
  // it adds a base vertex to them.
  for (uint64_t i = 0; i < p.index_count; ++i)
    Require(IndexAt(src.ebo, first + i * (width / 2), width == 4) < p.vert_count, "index beyond the vertex count");
  return true;
}

// Deltas of one triple, regrouped from 12-byte to 16-byte vertices into the primitive's deltas.
void AddMorphBlock(const Sources& src, MeshPrimitive& p, uint32_t dyn_base, int32_t d, int32_t s, int32_t n,
                   MorphTarget& target, uint64_t& budget) {
  // Still the header offset of the 12-byte source block, since Repack has not run yet.
  const int64_t pn = p.attribs[kAttribPosition].start;
  const int64_t r = int64_t{d} - pn;
  Require(n >= 0 && s >= 0 && s % 2 == 0, "delta range with a negative or odd source");
  Require(Inside(s, 2 * int64_t{n}, src.deltas.size() * 2), "delta range outside the deltas");
  // Keeps v below vert_count, so the subtraction that limits length further down cannot wrap.
  Require(r >= 0 && r % 2 == 0 && r < 12 * int64_t{p.vert_count}, "delta range outside its drawcall");
  AlignedVector<uint8_t>& deltas = p.morph.deltas;
  const uint64_t b0 = deltas.size();
  // Room for the whole source vertices plus a partly covered one at each end. The surplus is cut
  // off again once the real length is known.
  const uint64_t grown = b0 + 16 * uint64_t(n / 6) + 32;
  Require(grown <= kMaxU32 && grown - b0 <= budget, "morph deltas too large");
  deltas.resize(static_cast<size_t>(grown));

  // v is the vertex and w the byte inside its 12-byte source record. Normals start at 6 there but
  // at 8 in the 16-byte record, so r = 20 gives v = 1, w = 8 and o = 10, the normal's second
  // value.
  const int64_t v = r / 12, w = r % 12;
  const int64_t o = w <= 4 ? w : w + 2;
  const uint8_t* from = reinterpret_cast<const uint8_t*>(src.deltas.data()) + s;
  uint64_t remaining = 2 * uint64_t(n);
  uint64_t write = b0 + o;
  // The first piece runs only to the end of the current three-value group, later ones cover a full
  // group. For r = 20 that is 6 - 2 = 4 bytes.
  uint64_t piece = std::min<uint64_t>(remaining, 6 - r % 6);
  while (remaining) {
    Require(write + piece <= deltas.size(), "morph block overruns its deltas");
    std::memcpy(deltas.data() + write, from, piece);
    from += piece;
    remaining -= piece;
    // Steps over the two padding bytes after each group. From 10, a 4-byte piece leads to 16, the
    // start of the next vertex.
    write += piece + 2;
    piece = std::min<uint64_t>(remaining, 6);
  }
  // A block covers whole 16-byte vertices, starting at vertex v even if the first delta lies
  // further in. Deltas past the draw call's last vertex are dropped. With r = 20 and n = 5,
  // writing ends at 24, which rounds up to 32 bytes or 16 values.
  const uint64_t written = write - b0;
  uint64_t length = std::min<uint64_t>(written, 16 * (p.vert_count - uint64_t(v)));
  length = (length + 15) / 16 * 16;
  deltas.resize(static_cast<size_t>(b0 + length));
  budget -= length;
  target.blocks.push_back(MorphTargetBlock{static_cast<uint32_t>(16 * (uint64_t(v) + dyn_base)),
                                           static_cast<uint32_t>(length / 2), static_cast<uint32_t>(b0)});
}

// Fills the targets of the dynamic draw calls. dyn_base counts the vertices of the dynamic draw
// calls before the current one, in the same order in which Repack lays them out, so dst_offset is
// already right for the repacked stream.
void BuildMorphTargets(const Sources& src, const std::map<std::string, int32_t>& padd_of, int32_t cnt,
                       std::vector<MeshPrimitive>& prims, uint64_t& budget) {
  uint64_t dyn_base = 0;  // in vertices
  for (MeshPrimitive& p : prims) {
    if (!p.is_dynamic) continue;
    // A repacked dynamic vertex takes 16 bytes, so this keeps each dst_offset within 32 bits.
    Require(dyn_base + p.vert_count <= kMaxU32 / 16, "dynamic stream too large");
    p.morph.targets.assign(static_cast<size_t>(0), MorphTarget{});
    const int64_t first = padd_of.at(p.name);
    // cnt targets need cnt + 1 bounds, as the end of one is the start of the next.
    Require(first >= 0 && first + cnt + 1 <= static_cast<int64_t>(src.padd.size()),
            "blendshape bounds outside the bound array");
    p.morph.targets.resize(static_cast<size_t>(cnt));
    p.morph.names.resize(static_cast<size_t>(cnt));
    for (int32_t k = 0; k < cnt; ++k) {
      p.morph.names[k] = std::to_string(k + 1);
      const int64_t a = src.padd[first + k], b = src.padd[first + k + 1];
      // Fewer than three entries hold no triple; the target stays in the list without blocks, so
      // later targets keep their number.
      if (b - a < 3) continue;
      Require(a >= 0 && b <= static_cast<int64_t>(src.add.size()) && (b - a) % 3 == 0,
              "blendshape bounds outside the delta ranges");
      for (int64_t j = a; j < b; j += 3)
        AddMorphBlock(src, p, static_cast<uint32_t>(dyn_base), src.add[j], src.add[j + 1], src.add[j + 2],
                      p.morph.targets[k], budget);
    }
    dyn_base += p.vert_count;
  }
}

// Interleaves the separate source blocks into one record per vertex, for each draw call in list
// order. Slots enter with their own size as stride and a header offset as start; they leave with
// the record size and a byte position in the output.
void Repack(const Sources& src, std::vector<MeshPrimitive>& prims, AlignedVector<uint8_t>& out_static,
            AlignedVector<int16_t>& out_dyn, uint64_t& budget) {
  // Sizes are summed in a pass of their own, because the loop below overwrites the strides they
  // are made from.
  uint64_t static_total = 0, dyn_total = 0;
  for (const MeshPrimitive& p : prims) {
    uint64_t s = 0, d = 0;
    for (unsigned i = 0; i < kAttribSlots; ++i) (p.IsDynamicSlot(i) ? d : s) += p.attribs[i].stride;
    static_total += s * p.vert_count;
    dyn_total += d * p.vert_count;
  }
  Require(static_total <= kMaxU32 && dyn_total <= kMaxU32 && static_total + dyn_total <= budget,
          "repacked streams too large");
  budget -= static_total + dyn_total;
  // The zero fill also gives the padding behind positions and normals its value.
  out_static.assign(static_cast<size_t>(static_total), 0);
  out_dyn.assign(static_cast<size_t>(dyn_total / 2), 0);
  uint8_t* const static_out = out_static.data();
  uint8_t* const dyn_out = reinterpret_cast<uint8_t*>(out_dyn.data());
  const uint8_t* const dyn_in = reinterpret_cast<const uint8_t*>(src.dyn.data());

  uint64_t static_base = 0, dyn_base = 0;
  for (MeshPrimitive& p : prims) {
    // Slots follow each other in id order within their stream. A static draw call with dPds of 16
    // bytes gets position at 0, normal at 8, dPds at 16 and UV at 32.
    uint32_t running[2] = {0, 0};  // static, dynamic
    for (unsigned i = 0; i < kAttribSlots; ++i) {
      const int stream = p.IsDynamicSlot(i) ? 1 : 0;
      p.attribs[i].offset = running[stream];
      running[stream] += p.attribs[i].stride;
    }
    // Record sizes are final only after all slots are placed, hence a second loop for the copying.
    const uint32_t strides[2] = {running[0], running[1]};
    const uint64_t bases[2] = {static_base, dyn_base};
    for (unsigned i = 0; i < kAttribSlots; ++i) {
      VertexAttrib& a = p.attribs[i];
      const int stream = p.IsDynamicSlot(i) ? 1 : 0;
      // The normal is skipped because the position step writes it too, 8 bytes further on. That
      // needs both slots in the same stream and next to each other, which IsDynamicSlot and the
      // stride of 8 provide.
      if (a.filled() && i != kAttribNormal && p.vert_count) {
        const uint8_t* in = (stream ? dyn_in : src.StaticPtr()) + a.start;
        uint8_t* out = (stream ? dyn_out : static_out) + bases[stream] + a.offset;
        for (uint32_t v = 0; v < p.vert_count; ++v, out += strides[stream]) {
          if (i == kAttribPosition) {
            std::memcpy(out, in, 6);
            std::memcpy(out + 8, in + 6, 6);
            in += 12;
          } else if (a.stride) {
            std::memcpy(out, in, a.stride);
            in += a.stride;
          }
        }
      }
      // Done only after the slot's copy, which still needs the old start and stride. Empty slots
      // get values as well and are told apart by their id.
      a.start = static_cast<uint32_t>(bases[stream] + a.offset);
      a.stride = strides[stream];
    }
    static_base += uint64_t{strides[0]} * p.vert_count;
    dyn_base += uint64_t{strides[1]} * p.vert_count;
  }
}

}  // namespace

void ReadMeshBinOrThrow(const std::vector<uint8_t>& blob, const nlohmann::json& header, Mesh& mesh,
                        std::vector<float>& feature_pos) {
  Require(mesh.primitives.empty(), "the mesh already holds drawcalls");
  Require(header.is_object(), "header is not an object");
  std::vector<float> features;
  // A header without a version counts as version 1.
  if (header.contains("feature_pos") && JsonInt(header, "version", 1) == 1)
    ReadBlobRegion(blob, header, "feature_pos", ShortRegion::kRefuse, features, true);
  Sources src;
  ReadBlobRegion(blob, header, "ofs_vbo_dyn", ShortRegion::kRefuse, src.dyn, true);
  ReadBlobRegion(blob, header, "ofs_vbo_static", ShortRegion::kRefuse, src.words, true);
  ReadBlobRegion(blob, header, "ofs_ebo", ShortRegion::kRefuse, src.ebo, true);
  const int32_t cnt = JsonInt(header, "blendshape_cnt", -1);

  Require(header.contains("drawcalls"), "missing drawcalls");
  const nlohmann::json& drawcalls = header["drawcalls"];
  // A null list has size 0 and gives a mesh without draw calls.
  Require(drawcalls.is_null() || drawcalls.is_array(), "drawcalls is not a list");
  std::vector<MeshPrimitive> prims;
  std::map<std::string, int32_t> padd_of;
  std::vector<NamedBlock> blocks;
  for (size_t i = 0; i < drawcalls.size(); ++i) {
    MeshPrimitive p;
    int32_t padd_index = 0;
    if (!ReadDrawCall(drawcalls[i], src, p, padd_index, blocks)) continue;
    // Taken before p is moved from. emplace keeps the first entry for a repeated name.
    padd_of.emplace(p.name, padd_index);
    prims.push_back(std::move(p));
  }
  RequireSeparate(blocks);
  // Safe to read only because ReadDrawCall has already checked that each block lies inside its
  // array.
  for (const NamedBlock& block : blocks) RequireUsableFloats(src, block);
  ReadBlobRegion(blob, header, "ofs_bs_deltas", ShortRegion::kRefuse, src.deltas, true);
  ReadBlobRegion(blob, header, "ofs_bs_add_ranges", ShortRegion::kRefuse, src.add, true);
  ReadBlobRegion(blob, header, "ofs_bs_padd_ranges", ShortRegion::kRefuse, src.padd, true);

  uint64_t budget = kMaxMeshBytes;
  if (!src.deltas.empty() && cnt > 0) BuildMorphTargets(src, padd_of, cnt, prims, budget);
  AlignedVector<uint8_t> vbo_static;
  AlignedVector<int16_t> vbo_dyn;
  Repack(src, prims, vbo_static, vbo_dyn, budget);

  // Results are handed over only here, after the last check, so an earlier throw leaves both
  // outputs as they were.
  mesh.primitives = std::move(prims);
  mesh.blendshape_cnt = cnt;
  mesh.ebo = std::move(src.ebo);
  mesh.vbo_static = std::move(vbo_static);
  mesh.vbo_dyn = std::move(vbo_dyn);
  feature_pos = std::move(features);
}

bool ReadMeshBin(const std::vector<uint8_t>& blob, const nlohmann::json& header, Mesh& mesh,
                 std::vector<float>& feature_pos) {
  // Catching std::exception also covers the JSON library's errors and failed allocations.
  try {
    ReadMeshBinOrThrow(blob, header, mesh, feature_pos);
    return true;
  } catch (const std::exception& e) {
    KLOGE(LOG_MODULE_AVT, "ReadMeshBin refused the mesh: {}", e.what());
    return false;
  }
}

}  // namespace kelo

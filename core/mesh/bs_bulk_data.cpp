/*
 * Turns a package's header text and blob into checked arrays and a plan of its dynamic draw calls,
 * and looks after the GL names made from them. LoadBlendshapeFromBytes fills local objects,
 * BuildBlendshapePlan tests offsets, counts and indices against them, and the result moves to the
 * caller once all of it has passed. A failed check throws through Require, and both functions turn
 * the exception into a log line and false. The device age decides whether buffer names are queued
 * for deletion or just dropped.
 */
#include "core/mesh/bs_bulk_data.h"

#include <limits>

#include "core/gl/context_seam.h"
#include "core/gl/gl_script_technique.h"
#include "core/mesh/blob_region.h"
#include "core/mesh/mesh_json.h"
#include "utils/log.h"
#include "utils/json_read.h"

namespace kelo {
namespace {

void Require(bool ok, const char* why) {
  if (!ok) throw MeshFormatError(why);
}

// Every triple and bound of the package's delta ranges stays inside its arrays.
void CheckDeltaRanges(const CBSBulkData& data) {
  const int64_t dyn = static_cast<int64_t>(data.vbo_dyn.size());
  const int64_t deltas = static_cast<int64_t>(data.bs_deltas.size());
  const size_t add = data.bs_add_ranges.size();
  for (size_t t = 0; t + 2 < add; t += 3) {
    // Offsets d and s are bytes into 16-bit arrays, hence the shift, while n counts elements: d =
    // 24 with n = 6 writes elements 12 to 17 and needs a stream of at least 18.
    const int64_t d = data.bs_add_ranges[t], s = data.bs_add_ranges[t + 1], n = data.bs_add_ranges[t + 2];
    Require(d >= 0 && s >= 0 && n >= 0, "delta range with a negative entry");
    Require((d >> 1) + n <= dyn, "delta range writes outside the dynamic stream");
    Require((s >> 1) + n <= deltas, "delta range reads outside the deltas");
  }
  // Bounds index bs_add_ranges itself, so each must fall on the start of a triple or on the end of
  // the last whole one: with 8 entries, 0, 3 and 6 pass.
  const int64_t whole = static_cast<int64_t>(add / 3 * 3);
  for (int32_t bound : data.bs_padd_ranges)
    Require(bound >= 0 && bound <= whole && bound % 3 == 0, "blendshape bound outside the delta ranges");
}

void PlanDrawCall(const nlohmann::json& dc, const CBSBulkData& data, BSDrawCallPlan& p) {
  const int64_t size = static_cast<int64_t>(data.vbo_dyn.size());
  const int32_t ofs_pn = JsonInt(dc, "ofs_PN", 0);
  Require(ofs_pn >= 0 && (ofs_pn >> 1) <= size, "ofs_PN outside the dynamic stream");
  p.start = ofs_pn >> 1;
  p.padd_first = JsonInt(dc, "p_bs_padd_ranges", 0);
  Require(p.padd_first >= 0, "p_bs_padd_ranges is negative");
  // A blendshape needs two neighbouring bounds, so 5 bounds read from padd_first = 2 leave 2
  // blendshapes. The clamp gives 0 when padd_first is at or past the last bound.
  p.blendshapes = static_cast<int32_t>(
      std::max<int64_t>(0, static_cast<int64_t>(data.bs_padd_ranges.size()) - p.padd_first - 1));
  const int32_t count = JsonInt(dc, "count", 0);
  const int32_t ofs_ebo = JsonInt(dc, "ofs_ebo", 0);
  p.ebo_32bit = JsonInt(dc, "is_ebo_32bit", 0) != 0;
  const int64_t width = p.ebo_32bit ? 4 : 2;
  Require(count >= 0 && ofs_ebo >= 0 && ofs_ebo % width == 0, "drawcall indices with a bad count or offset");
  // Compared in 16-bit elements, and in 64 bits so that a large count cannot wrap: ofs_ebo = 12
  // with 2 triangles of 32-bit indices needs 6 + 2 * 3 * 2 = 18 elements.
  Require(ofs_ebo / 2 + int64_t{count} * 3 * (width / 2) <= static_cast<int64_t>(data.ebo.size()),
          "drawcall indices outside the index array");
  p.triangles = static_cast<uint32_t>(count);
  p.ebo_elem = static_cast<uint32_t>(ofs_ebo / 2);
  const std::vector<float> scales = NewJsonGetVector<float>(dc, "scales");
  if (!scales.empty()) {
    Require(scales.size() >= 3, "scales needs three numbers");
    for (int i = 0; i < 3; ++i) {
      Require(scales[i] != 0.0f, "a scale is zero");
      p.scales[i] = scales[i];
    }
  }
  p.combined_normal = NewJsonGetVector<std::vector<int32_t>>(dc, "combined_normal");
  // A vertex takes six elements of the stream, so vertex 3 needs elements 18 to 23 to exist.
  for (const auto& group : p.combined_normal)
    for (int32_t n : group) Require(n >= 0 && 6 * int64_t{n} + 5 < size, "combined_normal vertex outside the stream");
}

// Each dynamic draw call runs to the next one's first vertex, the last to the stream's end.
void PlanRangesAndIndices(const CBSBulkData& data, BSEvalPlan& plan) {
  const int64_t size = static_cast<int64_t>(data.vbo_dyn.size());
  for (size_t i = 0; i < plan.drawcalls.size(); ++i) {
    BSDrawCallPlan& p = plan.drawcalls[i];
    // Relies on draw calls being listed in stream order: starts of 0 and 600 give the first one
    // 100 vertices. If the next start is lower, the count is 0 and any index of this draw call is
    // refused.
    const int64_t next = i + 1 < plan.drawcalls.size() ? plan.drawcalls[i + 1].start : size;
    p.vertex_count = next >= p.start ? static_cast<int32_t>((next - p.start) / 6) : 0;
    const uint32_t step = p.ebo_32bit ? 2 : 1;
    for (uint64_t k = 0; k < uint64_t{p.triangles} * 3; ++k) {
      const uint64_t e = p.ebo_elem + k * step;
      // A 32-bit index is stored low half first. Indices count from the draw call's own first
      // vertex, so they are compared with its vertex count and not with the stream.
      const uint32_t v = p.ebo_32bit ? (data.ebo[e] | (uint32_t{data.ebo[e + 1]} << 16)) : data.ebo[e];
      Require(v < static_cast<uint32_t>(p.vertex_count), "index beyond the drawcall's vertices");
    }
  }
}

}  // namespace

// Names are queued only while their device is current; in a newer context the same number may
// belong to another object.
CBSBulkData::~CBSBulkData() {
  if (device_age == kelo::DeviceAge())
    discard();
  else
    ForgetTechniqueNames();  // their programs died with the old device
}

// Techniques are shared and may outlive this object, so the stale names are cleared inside them.
// The script list is emptied too, so a technique must be registered again to be covered by a later
// device change.
void CBSBulkData::ForgetTechniqueNames() {
  for (auto& [key, technique] : techniques)
    if (technique) technique->ForgetGLNames();
  for (auto& weak : script_techniques)
    if (auto technique = weak.lock()) technique->ForgetGLNames();
  script_techniques.clear();
}

// A zeroed name reads as "not created yet", which is how UploadBlendshapeDynamicVBO knows to make
// a new buffer. Call this before using any name after a device change.
void CBSBulkData::CheckDeviceAge() {
  const uint32_t age = kelo::DeviceAge();
  if (device_age == age) return;
  dynamic_vbo = static_vbo = static_ebo = sorted_ebo = 0;
  ForgetTechniqueNames();
  device_age = age;
}

// Looking up a new name inserts a null pointer, which is filled at once through the reference, so
// callers asking for the same name share one set.
std::shared_ptr<UniformStruct> CBSBulkData::GetUniform(const std::string& name) {
  std::shared_ptr<UniformStruct>& set = uniforms[name];
  if (!set) set = std::make_shared<UniformStruct>();
  return set;
}

void CBSBulkData::discard() {
  for (unsigned* name : {&dynamic_vbo, &static_vbo, &static_ebo, &sorted_ebo}) {
    if (*name) kelo::QueueGLDelete(kelo::GLObjectKind::kBuffer, *name);
    *name = 0;
  }
}

bool BuildBlendshapePlan(const nlohmann::json& header, const CBSBulkData& data, BSEvalPlan& plan) {
  // Starting from an empty plan keeps valid false on every refusal. The header is held as a bare
  // pointer and is not owned.
  plan = BSEvalPlan{};
  plan.header = &header;
  try {
    Require(data.vbo_dyn_float.size() == data.vbo_dyn.size() && data.float_work.size() == data.vbo_dyn.size() &&
                data.dyn_work.size() == data.vbo_dyn.size(),
            "working arrays do not match the dynamic stream");
    CheckDeltaRanges(data);
    if (header.is_object() && header.contains("drawcalls")) {
      const nlohmann::json& drawcalls = header["drawcalls"];
      Require(drawcalls.is_null() || drawcalls.is_array(), "drawcalls is not a list");
      for (const auto& dc : drawcalls) {
        if (!dc.is_object() || JsonInt(dc, "is_dynamic", 0) == 0) continue;
        PlanDrawCall(dc, data, plan.drawcalls.emplace_back());
      }
    }
    // Needs the finished list, because a draw call's vertex count depends on the start of the one
    // after it.
    PlanRangesAndIndices(data, plan);
    plan.valid = true;
    return true;
  } catch (const std::exception& e) {
    plan.drawcalls.clear();
    KLOGE(LOG_MODULE_AVT, "blendshape package refused: {}", e.what());
    return false;
  }
}

bool LoadBlendshapeFromBytes(const std::vector<uint8_t>& blob, const std::string& header_text, CBSBulkData& data,
                             std::vector<float>& feature_pos, nlohmann::json& header) {
  nlohmann::json parsed = kelo::ParseJsonText(header_text, "the blendshape header", false);
  if (parsed.is_discarded()) {
    KLOGE(LOG_MODULE_AVT, "blendshape header is not JSON");
    return false;
  }
  CBSBulkData loaded;
  std::vector<float> features;
  try {
    Require(parsed.is_object(), "header is not an object");
    constexpr ShortRegion kPad = ShortRegion::kReadEmpty;
    ReadBlobRegion(blob, parsed, "ofs_vbo_dyn", kPad, loaded.vbo_dyn, true);
    ReadBlobRegion(blob, parsed, "ofs_bs_deltas", kPad, loaded.bs_deltas, true);
    ReadBlobRegion(blob, parsed, "ofs_bs_add_ranges", kPad, loaded.bs_add_ranges, true);
    ReadBlobRegion(blob, parsed, "ofs_bs_padd_ranges", kPad, loaded.bs_padd_ranges, true);
    ReadBlobRegion(blob, parsed, "ofs_vbo_static", kPad, loaded.vbo_static, true);
    ReadBlobRegion(blob, parsed, "ofs_ebo", kPad, loaded.ebo, true);
    // Feature positions are read for version 1 alone, which a header without a version counts as;
    // otherwise the caller's list ends up empty.
    if (parsed.contains("feature_pos") && JsonInt(parsed, "version", 1) == 1)
      ReadBlobRegion(blob, parsed, "feature_pos", kPad, features, true);
  } catch (const std::exception& e) {
    KLOGE(LOG_MODULE_AVT, "blendshape package refused: {}", e.what());
    return false;
  }
  // The work arrays need the stream's length before the plan is built, since BuildBlendshapePlan
  // refuses mismatched sizes.
  const size_t n = loaded.vbo_dyn.size();
  loaded.vbo_dyn_float.assign(loaded.vbo_dyn.begin(), loaded.vbo_dyn.end());
  loaded.float_work.assign(n, 0.0f);
  loaded.dyn_work.assign(n, 0);
  BSEvalPlan plan;
  if (!BuildBlendshapePlan(parsed, loaded, plan)) return false;
  // The plan was built against the local JSON, which this move empties. It then keeps the address
  // of the caller's header, so that object must stay in place while the plan is used.
  header = std::move(parsed);
  plan.header = &header;  // evaluations given this header reuse the plan
  data.vbo_dyn = std::move(loaded.vbo_dyn);
  data.bs_deltas = std::move(loaded.bs_deltas);
  data.vbo_dyn_float = std::move(loaded.vbo_dyn_float);
  data.bs_add_ranges = std::move(loaded.bs_add_ranges);
  data.bs_padd_ranges = std::move(loaded.bs_padd_ranges);
  data.vbo_static = std::move(loaded.vbo_static);
  data.ebo = std::move(loaded.ebo);
  data.float_work = std::move(loaded.float_work);
  data.dyn_work = std::move(loaded.dyn_work);
  data.plan = std::move(plan);
  feature_pos = std::move(features);
  return true;
}

}  // namespace kelo

#include "modules/global/passes/image_filter_state.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/gl/gl_script_technique.h"
#include "core/kelo_context.h"
#include "modules/global/passes/cpu_warp_params.h"
#include "utils/kept_key.h"
#include "utils/log.h"

void ResetImageFilterShader() {
  kelo::ClearImageFilterChain();
  KLOGD(LOG_MODULE_KELO_GLOBAL, "ResetImageFilterShader");
}

namespace kelo {

namespace {

// Enough for every frame's inserts; beyond it storage is freed as before.
constexpr size_t kMaxSpareNodes = 512;
constexpr size_t kMaxSpareTexts = 64;
// Room kept in a spare node: a 64-character name and a mat4.
constexpr size_t kSpareKeyRoom = 64;
constexpr size_t kSpareValueRoom = 16;

}  // namespace

std::vector<float>& UniformSlot(std::map<std::string, std::vector<float>>& map, const std::string& name) {
  auto found = map.find(name);
  if (found != map.end()) return found->second;
  auto& spare = g_context.m_image_filter.spare_uniform_nodes;
  if (spare.empty()) return map[name];
  // A node whose key already holds the name: assigning it then allocates nothing.
  auto fits = std::find_if(spare.rbegin(), spare.rend(), [&](const auto& n) { return n.key().capacity() >= name.size(); });
  if (fits != spare.rend()) std::swap(*fits, spare.back());
  auto node = std::move(spare.back());
  spare.pop_back();
  node.key().assign(name);
  node.mapped().clear();
  return map.insert(std::move(node)).position->second;
}

std::vector<float>& UniformSlot(std::map<std::string, std::vector<float>>& map, std::string_view name) {
  return UniformSlot(map, KeptKey(name));
}

std::vector<float>& UniformSlot(std::map<std::string, std::vector<float>>& map, const char* name) {
  return UniformSlot(map, std::string_view(name));
}

void RecycleUniforms(std::map<std::string, std::vector<float>>& map) {
  auto& spare = g_context.m_image_filter.spare_uniform_nodes;
  while (!map.empty() && spare.size() < kMaxSpareNodes) {
    spare.push_back(map.extract(map.begin()));
    // Room whatever the node held: a node reused for a longer name or a wider value allocates nothing.
    spare.back().key().reserve(kSpareKeyRoom);
    spare.back().mapped().reserve(kSpareValueRoom);
  }
  map.clear();
}

std::string SpareText(size_t room) {
  auto& spare = g_context.m_image_filter.spare_texts;
  if (spare.empty()) return {};
  // The smallest text that holds room, else the largest: the big storage stays for big texts.
  auto pick = std::min_element(spare.begin(), spare.end(), [room](const std::string& a, const std::string& b) {
    const bool a_fits = a.capacity() >= room, b_fits = b.capacity() >= room;
    if (a_fits != b_fits) return a_fits;
    return a_fits ? a.capacity() < b.capacity() : a.capacity() > b.capacity();
  });
  std::iter_swap(pick, spare.end() - 1);
  std::string text = std::move(spare.back());
  spare.pop_back();
  text.clear();
  return text;
}

void RecycleText(std::string&& text) {
  auto& spare = g_context.m_image_filter.spare_texts;
  // A short text lives inside the string object: there is no storage to keep.
  if (text.capacity() > std::string().capacity() && spare.size() < kMaxSpareTexts) spare.push_back(std::move(text));
}

namespace {
// Where each id of the chain's id text starts and ends; emptied with the text.
std::vector<std::pair<size_t, size_t>> g_filter_id_spans;
}  // namespace

void AppendFilterId(const std::string& id) {
  std::string& ids = g_context.m_image_filter.ids();
  if (ids.empty()) g_filter_id_spans.clear();
  g_filter_id_spans.emplace_back(ids.size(), id.size());
  ids.append(id);
}

bool HasFilterId(const std::string& id) {
  const std::string& ids = g_context.m_image_filter.ids();
  for (const auto& [at, length] : g_filter_id_spans)
    if (length == id.size() && at + length <= ids.size() && ids.compare(at, length, id) == 0) return true;
  return false;
}

void ClearImageFilterChain() {
  ImageFilterState& f = g_context.m_image_filter;
  g_filter_id_spans.clear();
  f.warp_code().clear();
  f.color_code().clear();
  f.ids().clear();
  f.warp_call().clear();
  f.color_calls().clear();
  // Destroying the maps releases the script values' references.
  f.color_uniforms().clear();
  f.warp_uniforms().clear();
  for (auto* maps : {&f.color_uniforms_v2(), &f.warp_uniforms_v2()}) {
    for (auto& map : *maps) RecycleUniforms(map);
    maps->clear();
  }
  f.inserted_count = 0;
  f.face_bounds = FaceBounds{};
}

void ApplyColorFilterUniforms(GLTechnique& t) {
  ImageFilterState& f = g_context.m_image_filter;
  for (const auto& map : f.color_uniforms()) t.SetUniformMap(map);
  for (const auto& map : f.color_uniforms_v2()) t.SetUniformMapV2(map);
}

void ApplyWarpFilterUniforms(GLTechnique& t) {
  ImageFilterState& f = g_context.m_image_filter;
  for (const auto& map : f.warp_uniforms_v2())
    if (!(CpuWarpFlag(map) > 0.5f)) t.SetUniformMapV2(map);
  for (const auto& map : f.warp_uniforms()) t.SetUniformMap(map);
}

}  // namespace kelo

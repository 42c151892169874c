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
auto& g_filter_id_spans = *new std::vector<std::pair<size_t, size_t>>();
// How many times the chain was emptied.
uint64_t g_chain_generation = 0;

// Where an item's part of the chain lies: in each text, each list of maps and the ids.
struct Part {
  uint32_t realm = 0;
  size_t from[5] = {}, to[5] = {};
  size_t maps_from[2] = {}, maps_to[2] = {};
  size_t float_from[2] = {}, float_to[2] = {};
  size_t ids_from = 0, ids_to = 0;
  bool sets_warp_call = false;
  std::string warp_call_before;  // its storage kept from frame to frame
};
// The parts of the chain now (the first `g_part_count`); the entries' storage is kept.
auto& g_parts = *new std::vector<Part>();
size_t g_part_count = 0;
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
  ++g_chain_generation;
  g_part_count = 0;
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

ImageFilterMark::ImageFilterMark() : generation_(g_chain_generation) {
  ImageFilterState& f = g_context.m_image_filter;
  for (size_t i = 0; i < 5; ++i) texts_[i] = f.snippets[i].size();
  maps_[0] = f.color_uniforms().size();
  maps_[1] = f.warp_uniforms().size();
  float_maps_[0] = f.color_uniforms_v2().size();
  float_maps_[1] = f.warp_uniforms_v2().size();
  ids_ = g_filter_id_spans.size();
  inserted_ = f.inserted_count;
  // The one text an insert replaces rather than extends.
  if (!f.warp_call().empty()) {
    warp_call_ = SpareText(f.warp_call().size());
    warp_call_.assign(f.warp_call());
  }
  const FaceBounds& b = f.face_bounds;
  bounds_any_ = b.any;
  bounds_[0] = b.x0;
  bounds_[1] = b.y0;
  bounds_[2] = b.x1;
  bounds_[3] = b.y1;
}

ImageFilterMark::~ImageFilterMark() { RecycleText(std::move(warp_call_)); }

void ImageFilterMark::TakeBack() {
  if (generation_ != g_chain_generation) {
    ClearImageFilterChain();
    return;
  }
  ImageFilterState& f = g_context.m_image_filter;
  for (size_t i = 0; i < 5; ++i)
    if (f.snippets[i].size() > texts_[i]) f.snippets[i].resize(texts_[i]);
  f.warp_call().assign(warp_call_);
  if (f.color_uniforms().size() > maps_[0]) f.color_uniforms().resize(maps_[0]);
  if (f.warp_uniforms().size() > maps_[1]) f.warp_uniforms().resize(maps_[1]);
  for (size_t i = 0; i < 2; ++i) {
    std::vector<ImageFilterState::FloatUniformMap>& maps = i == 0 ? f.color_uniforms_v2() : f.warp_uniforms_v2();
    while (maps.size() > float_maps_[i]) {
      RecycleUniforms(maps.back());
      maps.pop_back();
    }
  }
  if (g_filter_id_spans.size() > ids_) g_filter_id_spans.resize(ids_);
  f.inserted_count = inserted_;
  f.face_bounds = FaceBounds{bounds_any_, bounds_[0], bounds_[1], bounds_[2], bounds_[3]};
}

void ImageFilterMark::Keep(uint32_t realm) const {
  if (generation_ != g_chain_generation) return;  // drawn already: nothing of it is left
  ImageFilterState& f = g_context.m_image_filter;
  const bool sets_warp_call = f.warp_call() != warp_call_;
  bool grew = sets_warp_call || g_filter_id_spans.size() != ids_ || f.color_uniforms().size() != maps_[0] ||
              f.warp_uniforms().size() != maps_[1] || f.color_uniforms_v2().size() != float_maps_[0] ||
              f.warp_uniforms_v2().size() != float_maps_[1];
  for (size_t i = 0; i < 5; ++i) grew = grew || f.snippets[i].size() != texts_[i];
  if (!grew) return;
  if (g_part_count == g_parts.size()) g_parts.emplace_back();
  Part& p = g_parts[g_part_count++];
  p.realm = realm;
  for (size_t i = 0; i < 5; ++i) {
    p.from[i] = texts_[i];
    p.to[i] = f.snippets[i].size();
  }
  p.maps_from[0] = maps_[0];
  p.maps_to[0] = f.color_uniforms().size();
  p.maps_from[1] = maps_[1];
  p.maps_to[1] = f.warp_uniforms().size();
  p.float_from[0] = float_maps_[0];
  p.float_to[0] = f.color_uniforms_v2().size();
  p.float_from[1] = float_maps_[1];
  p.float_to[1] = f.warp_uniforms_v2().size();
  p.ids_from = ids_;
  p.ids_to = g_filter_id_spans.size();
  p.sets_warp_call = sets_warp_call;
  p.warp_call_before.assign(warp_call_);
}

void TakeBackPartsOf(uint32_t realm) {
  ImageFilterState& f = g_context.m_image_filter;
  constexpr size_t kWarpCall = 3;  // replaced by each warp insert, not extended
  for (size_t k = g_part_count; k-- > 0;) {
    Part& p = g_parts[k];
    if (p.realm != realm) continue;
    bool warp_call_set_later = false;
    for (size_t j = k + 1; j < g_part_count; ++j) warp_call_set_later = warp_call_set_later || g_parts[j].sets_warp_call;
    size_t cut[5] = {};
    for (size_t i = 0; i < 5; ++i) {
      if (i == kWarpCall) continue;
      cut[i] = p.to[i] - p.from[i];
      f.snippets[i].erase(p.from[i], cut[i]);
    }
    if (p.sets_warp_call && !warp_call_set_later) f.warp_call().assign(p.warp_call_before);
    auto erase = [](auto& list, size_t from, size_t to) {
      list.erase(list.begin() + std::ptrdiff_t(from), list.begin() + std::ptrdiff_t(to));
    };
    erase(f.color_uniforms(), p.maps_from[0], p.maps_to[0]);
    erase(f.warp_uniforms(), p.maps_from[1], p.maps_to[1]);
    for (size_t i = 0; i < 2; ++i) {
      std::vector<ImageFilterState::FloatUniformMap>& maps = i == 0 ? f.color_uniforms_v2() : f.warp_uniforms_v2();
      for (size_t m = p.float_from[i]; m < p.float_to[i]; ++m) RecycleUniforms(maps[m]);
      erase(maps, p.float_from[i], p.float_to[i]);
    }
    erase(g_filter_id_spans, p.ids_from, p.ids_to);
    for (size_t s = p.ids_from; s < g_filter_id_spans.size(); ++s) g_filter_id_spans[s].first -= cut[0];
    // The parts after it lie as much nearer the start.
    for (size_t j = k + 1; j < g_part_count; ++j) {
      Part& q = g_parts[j];
      for (size_t i = 0; i < 5; ++i) {
        q.from[i] -= cut[i];
        q.to[i] -= cut[i];
      }
      for (size_t i = 0; i < 2; ++i) {
        q.maps_from[i] -= p.maps_to[i] - p.maps_from[i];
        q.maps_to[i] -= p.maps_to[i] - p.maps_from[i];
        q.float_from[i] -= p.float_to[i] - p.float_from[i];
        q.float_to[i] -= p.float_to[i] - p.float_from[i];
      }
      q.ids_from -= p.ids_to - p.ids_from;
      q.ids_to -= p.ids_to - p.ids_from;
    }
    std::rotate(g_parts.begin() + std::ptrdiff_t(k), g_parts.begin() + std::ptrdiff_t(k + 1),
                g_parts.begin() + std::ptrdiff_t(g_part_count));
    --g_part_count;
  }
}

size_t ChainPartCount() { return g_part_count; }

uint32_t ChainPartRealm(size_t part) { return part < g_part_count ? g_parts[part].realm : 0; }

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

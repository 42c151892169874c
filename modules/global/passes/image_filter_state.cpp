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

// What a draw of the chain takes and empties: its texts, maps, ids and parts.
struct ChainContent {
  std::string snippets[5];
  std::vector<ImageFilterState::UniformMap> maps[2];
  std::vector<ImageFilterState::FloatUniformMap> float_maps[2];
  int inserted_count = 0;
  FaceBounds face_bounds;
  // Where each id of the id text starts and ends.
  std::vector<std::pair<size_t, size_t>> id_spans;
  // The parts (the first part_count); the entries' storage is kept.
  std::vector<Part> parts;
  size_t part_count = 0;
};

// The chain's bookkeeping, the context's for the process: never destroyed, as the context is.
struct ChainBook {
  ChainContent live;  // the ids, parts and spans of the chain now; its texts and maps are the context's
  // The chain as a draw took it while an item's callback was open, until the callback ends: a
  // stop there puts it back, so what the other items inserted is drawn by a later pass.
  ChainContent taken;
  bool held = false;
  // The chain set aside while one item's part is tried alone.
  ChainContent aside;
  bool aside_open = false;
  // The callback open now (its part the last of the chain's), and what it found.
  bool open = false;
  uint32_t open_realm = 0;
  FaceBounds open_bounds;
  bool open_mask = false;
  uint32_t open_mask_tex = 0;
  // The items' shares of the chain's room (SetChainShares).
  size_t items = 1;
};

ChainBook& Book() {
  static ChainBook& book = *new ChainBook;
  return book;
}

// The context's chain and the book's ids and parts, whole, swapped with another content.
void SwapLive(ChainContent& other) {
  ImageFilterState& f = g_context.m_image_filter;
  ChainContent& live = Book().live;
  for (size_t i = 0; i < 5; ++i) f.snippets[i].swap(other.snippets[i]);
  for (size_t i = 0; i < 2; ++i) {
    f.uniforms[i].swap(other.maps[i]);
    f.uniforms_v2[i].swap(other.float_maps[i]);
  }
  std::swap(f.inserted_count, other.inserted_count);
  std::swap(f.face_bounds, other.face_bounds);
  live.id_spans.swap(other.id_spans);
  live.parts.swap(other.parts);
  std::swap(live.part_count, other.part_count);
}

// Empties a content kept apart from the chain, keeping its storage.
void Recycle(ChainContent& c) {
  for (std::string& text : c.snippets) text.clear();
  for (auto& maps : c.maps) maps.clear();
  for (auto& maps : c.float_maps) {
    for (auto& map : maps) RecycleUniforms(map);
    maps.clear();
  }
  c.inserted_count = 0;
  c.face_bounds = FaceBounds{};
  c.id_spans.clear();
  c.part_count = 0;
}

// A new part of the realm at the chain's end, open: what is inserted from now on is in it.
void OpenPartAtEnd(uint32_t realm) {
  ChainContent& live = Book().live;
  ImageFilterState& f = g_context.m_image_filter;
  if (live.part_count == live.parts.size()) live.parts.emplace_back();
  Part& p = live.parts[live.part_count++];
  p.realm = realm;
  for (size_t i = 0; i < 5; ++i) p.from[i] = p.to[i] = f.snippets[i].size();
  for (size_t i = 0; i < 2; ++i) {
    p.maps_from[i] = p.maps_to[i] = f.uniforms[i].size();
    p.float_from[i] = p.float_to[i] = f.uniforms_v2[i].size();
  }
  p.ids_from = p.ids_to = live.id_spans.size();
  p.warp_call_before.assign(f.warp_call());
  p.sets_warp_call = false;
}

// The open part reaches to the chain's end: what was inserted since it opened.
void SyncOpenPart() {
  ChainBook& book = Book();
  if (!book.open || book.live.part_count == 0) return;
  ImageFilterState& f = g_context.m_image_filter;
  Part& p = book.live.parts[book.live.part_count - 1];
  for (size_t i = 0; i < 5; ++i) p.to[i] = f.snippets[i].size();
  for (size_t i = 0; i < 2; ++i) {
    p.maps_to[i] = f.uniforms[i].size();
    p.float_to[i] = f.uniforms_v2[i].size();
  }
  p.ids_to = book.live.id_spans.size();
  p.sets_warp_call = f.warp_call() != p.warp_call_before;
}

bool Empty(const Part& p) {
  bool empty = !p.sets_warp_call && p.ids_from == p.ids_to;
  for (size_t i = 0; i < 5; ++i) empty = empty && p.from[i] == p.to[i];
  for (size_t i = 0; i < 2; ++i)
    empty = empty && p.maps_from[i] == p.maps_to[i] && p.float_from[i] == p.float_to[i];
  return empty;
}

// Takes the part out of the chain; the parts after it move up.
void CutPart(size_t k) {
  ImageFilterState& f = g_context.m_image_filter;
  ChainContent& live = Book().live;
  constexpr size_t kWarpCall = 3;  // replaced by each warp insert, not extended
  Part& p = live.parts[k];
  bool warp_call_set_later = false;
  for (size_t j = k + 1; j < live.part_count; ++j) warp_call_set_later = warp_call_set_later || live.parts[j].sets_warp_call;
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
  for (size_t i = 0; i < 2; ++i) {
    erase(f.uniforms[i], p.maps_from[i], p.maps_to[i]);
    for (size_t m = p.float_from[i]; m < p.float_to[i]; ++m) RecycleUniforms(f.uniforms_v2[i][m]);
    erase(f.uniforms_v2[i], p.float_from[i], p.float_to[i]);
  }
  erase(live.id_spans, p.ids_from, p.ids_to);
  for (size_t s = p.ids_from; s < live.id_spans.size(); ++s) live.id_spans[s].first -= cut[0];
  for (size_t j = k + 1; j < live.part_count; ++j) {
    Part& q = live.parts[j];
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
  std::rotate(live.parts.begin() + std::ptrdiff_t(k), live.parts.begin() + std::ptrdiff_t(k + 1),
              live.parts.begin() + std::ptrdiff_t(live.part_count));
  --live.part_count;
}

}  // namespace

void AppendFilterId(const std::string& id) {
  std::string& ids = g_context.m_image_filter.ids();
  auto& spans = Book().live.id_spans;
  if (ids.empty()) spans.clear();
  spans.emplace_back(ids.size(), id.size());
  ids.append(id);
}

namespace {

// Whose the id at `span` is: the item's whose part holds it, or the library's (0) where no part does.
uint32_t IdOwner(size_t span) {
  const ChainContent& live = Book().live;
  for (size_t k = 0; k < live.part_count; ++k)
    if (live.parts[k].ids_from <= span && span < live.parts[k].ids_to) return live.parts[k].realm;
  return 0;
}

}  // namespace

bool HasFilterId(const std::string& id) {
  SyncOpenPart();
  const uint32_t asking = OpenChainPartRealm();
  const std::string& ids = g_context.m_image_filter.ids();
  const auto& spans = Book().live.id_spans;
  for (size_t s = 0; s < spans.size(); ++s) {
    const auto& [at, length] = spans[s];
    if (length == id.size() && at + length <= ids.size() && ids.compare(at, length, id) == 0 && IdOwner(s) == asking)
      return true;
  }
  return false;
}

void ClearImageFilterChain() {
  ChainBook& book = Book();
  ImageFilterState& f = g_context.m_image_filter;
  // A draw inside an item's callback takes the chain: it is kept until the callback ends.
  if (book.open && !book.held) {
    SyncOpenPart();
    Recycle(book.taken);
    SwapLive(book.taken);
    book.held = true;
  }
  book.live.part_count = 0;
  book.live.id_spans.clear();
  for (std::string& text : f.snippets) text.clear();
  // Destroying the maps releases the script values' references.
  f.color_uniforms().clear();
  f.warp_uniforms().clear();
  for (auto* maps : {&f.color_uniforms_v2(), &f.warp_uniforms_v2()}) {
    for (auto& map : *maps) RecycleUniforms(map);
    maps->clear();
  }
  f.inserted_count = 0;
  f.face_bounds = FaceBounds{};
  if (book.open) OpenPartAtEnd(book.open_realm);
}

void OpenChainPart(uint32_t realm) {
  ChainBook& book = Book();
  if (book.open) return;
  const KeloContext& c = g_context;
  book.open = true;
  book.open_realm = realm;
  book.open_bounds = c.m_image_filter.face_bounds;
  book.open_mask = c.m_has_pending_mask_tex;
  book.open_mask_tex = c.m_pending_mask_tex;
  OpenPartAtEnd(realm);
}

void CloseChainPart(bool stopped) {
  ChainBook& book = Book();
  if (!book.open) return;
  SyncOpenPart();
  book.open = false;
  if (!stopped) {
    if (book.held) Recycle(book.taken);
    book.held = false;
    // Nothing inserted: no part.
    if (book.live.part_count > 0 && Empty(book.live.parts[book.live.part_count - 1])) --book.live.part_count;
    return;
  }
  KeloContext& c = g_context;
  // What a draw in it took is the chain again, for the passes after it.
  if (book.held) {
    SwapLive(book.taken);
    Recycle(book.taken);
    book.held = false;
    c.m_has_pending_mask_tex = book.open_mask;
    c.m_pending_mask_tex = book.open_mask_tex;
  }
  TakeBackPartsOf(book.open_realm);
  c.m_image_filter.face_bounds = book.open_bounds;
}

void TakeBackPartsOf(uint32_t realm) {
  ChainBook& book = Book();
  SyncOpenPart();
  const bool reopen = book.open && book.open_realm == realm;
  for (size_t k = book.live.part_count; k-- > 0;)
    if (book.live.parts[k].realm == realm) CutPart(k);
  // Its callback still open: what it inserts from now on is its part still.
  if (reopen) OpenPartAtEnd(realm);
}

size_t ChainPartCount() {
  SyncOpenPart();
  const ChainContent& live = Book().live;
  size_t count = live.part_count;
  // An open part that holds nothing yet is no part.
  if (Book().open && count > 0 && Empty(live.parts[count - 1])) --count;
  return count;
}

uint32_t ChainPartRealm(size_t part) {
  const ChainContent& live = Book().live;
  return part < live.part_count ? live.parts[part].realm : 0;
}

void SetChainAsideBut(uint32_t realm) {
  ChainBook& book = Book();
  const ImageFilterState& f = g_context.m_image_filter;
  SyncOpenPart();
  ChainContent& aside = book.aside;
  Recycle(aside);
  for (size_t i = 0; i < 5; ++i) aside.snippets[i] = f.snippets[i];
  for (size_t i = 0; i < 2; ++i) {
    aside.maps[i] = f.uniforms[i];
    aside.float_maps[i] = f.uniforms_v2[i];
  }
  aside.inserted_count = f.inserted_count;
  aside.face_bounds = f.face_bounds;
  aside.id_spans = book.live.id_spans;
  aside.parts = book.live.parts;
  aside.part_count = book.live.part_count;
  // No part is open while it is tried: the parts left are closed ones.
  book.aside_open = book.open;
  book.open = false;
  for (size_t k = book.live.part_count; k-- > 0;)
    if (book.live.parts[k].realm != realm) CutPart(k);
}

void PutChainBack() {
  ChainBook& book = Book();
  SwapLive(book.aside);
  book.open = book.aside_open;
  Recycle(book.aside);
}

void SetChainShares(size_t items) { Book().items = items > 0 ? items : 1; }

size_t ChainShares() { return Book().items; }

size_t ChainPartBytesOf(uint32_t realm) {
  SyncOpenPart();
  const ChainContent& live = Book().live;
  size_t bytes = 0;
  for (size_t k = 0; k < live.part_count; ++k) {
    const Part& p = live.parts[k];
    if (p.realm != realm) continue;
    for (size_t i = 0; i < 5; ++i) bytes += p.to[i] - p.from[i];
  }
  return bytes;
}

size_t ChainPartUniformsOf(uint32_t realm) {
  SyncOpenPart();
  const ImageFilterState& f = g_context.m_image_filter;
  const ChainContent& live = Book().live;
  size_t count = 0;
  for (size_t k = 0; k < live.part_count; ++k) {
    const Part& p = live.parts[k];
    if (p.realm != realm) continue;
    for (size_t i = 0; i < 2; ++i) {
      for (size_t m = p.maps_from[i]; m < p.maps_to[i]; ++m) count += f.uniforms[i][m].size();
      for (size_t m = p.float_from[i]; m < p.float_to[i]; ++m) count += f.uniforms_v2[i][m].size();
    }
  }
  return count;
}

uint32_t OpenChainPartRealm() { return Book().open ? Book().open_realm : 0; }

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

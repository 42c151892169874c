// The inserts into the frame's image-filter chain: texts and uniform lists only grow between two
// resets; the consumers (the input image pass, the inserted colour filter) splice them into one
// programme, in which each insert's text is its item's own (modules/global/passes/chain_part_text.h).
// Only code the library works for inserts: what an answer or an item not current would insert
// would be drawn in another item's frame.
#include <string>
#include <utility>
#include <vector>

#include "core/gl/gl_script_technique.h"
#include "core/kelo_context.h"
#include "core/script_error_log.h"
#include "modules/beautify/beautify_image.h"
#include "modules/global/passes/chain_part_text.h"
#include "modules/global/passes/cpu_warp_params.h"
#include "modules/global/passes/image_filter_state.h"
#include "modules/global/vantelisk/stack_timer.h"
#include "modules/webgl/item_gl_ledger.h"
#include "script/duk_value.h"
#include "utils/count_limits.h"
#include "utils/kept_key.h"
#include "utils/log.h"

namespace {

using FloatUniformMap = ImageFilterState::FloatUniformMap;
using UniformMap = ImageFilterState::UniformMap;

enum class Kind { kWarp, kColor, kUnknown };

Kind KindOf(const std::string& kind) {
  if (kind == "warp") return Kind::kWarp;
  if (kind == "color") return Kind::kColor;
  return Kind::kUnknown;
}

const std::string& kFaceStrech = kelo::KeptText("faceStrech");
const std::string& kShaderMain = kelo::KeptText("shader_main");

void WarnUnknown(const std::string& kind) { KLOGW(LOG_MODULE_KELO_BEAUTY, "unknown shader type, {}", kind); }

// The chain, for a caller the library works for; a script error naming the native otherwise.
ImageFilterState& Chain() {
  kelo::webgl::NeedKeepingCaller();
  return g_context.m_image_filter;
}

// Text the library's own shader around the chain may take: its caller's shader, tails and
// declarations (the library's and the examples' shaders reach 13.8 KiB).
constexpr size_t kLibraryChainText = 16u << 10;
// The text one uniform of an insert adds to the program, beside its name: its declaration.
constexpr size_t kUniformDeclarationText = 32;

// The text and uniforms the frame's chain holds, which become one program.
size_t ChainText(const ImageFilterState& f) {
  size_t bytes = 0;
  for (const std::string& text : f.snippets) bytes += text.size();
  for (const std::string& text : f.extra) bytes += text.size();
  return bytes;
}

// The declarations of the item's uniforms, at their least.
size_t ChainUniformText(uint32_t realm) { return kelo::ChainPartUniformsOf(realm) * kUniformDeclarationText; }

size_t ChainUniforms(const ImageFilterState& f) {
  size_t count = 0;
  for (const auto& maps : f.uniforms)
    for (const auto& map : maps) count += map.size();
  for (const auto& map : f.inserted) count += map.size();
  for (const auto& maps : f.uniforms_v2)
    for (const auto& map : maps) count += map.size();
  return count;
}

// An insert that would take the chain past the text one shader may have, or the uniforms one
// program may have, could never be built: it is refused with one line, and nothing of it kept.
// Each item of the frame has its share of that room, so one item's inserts never leave another's
// none; the library's own inserts (no item's callback open) have what the items leave.
template <class Map>
bool ChainTakes(const char* who, size_t text, const Map& uniforms) {
  for (const auto& [name, value] : uniforms) text += name.size() + kUniformDeclarationText;
  const ImageFilterState& f = g_context.m_image_filter;
  const uint32_t realm = kelo::OpenChainPartRealm();
  const size_t shares = realm ? kelo::ChainShares() : 1;
  const size_t text_room = (kelo::kMaxShaderTextBytes - kLibraryChainText) / shares;
  const size_t uniform_room = kelo::kMaxProgramUniforms / shares;
  const size_t held_text = (realm ? kelo::ChainPartBytesOf(realm) + ChainUniformText(realm) : ChainText(f)) + text;
  const size_t held_uniforms = (realm ? kelo::ChainPartUniformsOf(realm) : ChainUniforms(f)) + uniforms.size();
  if (held_text <= text_room && held_uniforms <= uniform_room) return true;
  const std::string whose = realm ? kelo::ItemLabel(kelo::ItemOfRealm(realm)) + "'s part of " : std::string();
  KLOGE(LOG_MODULE_KELO_BEAUTY,
        "{}: refused, {}the frame's filter chain would hold {} bytes of text and {} uniforms; at most {} and {} are "
        "allowed",
        who, whose, held_text, held_uniforms, text_room, uniform_room);
  return false;
}

// The call text an insert adds beside its own.
constexpr size_t kCallText = 32;

// The list a map of this value form joins.
std::vector<FloatUniformMap>& Maps(ImageFilterState& f, Kind kind, const FloatUniformMap*) {
  return kind == Kind::kWarp ? f.warp_uniforms_v2() : f.color_uniforms_v2();
}
std::vector<UniformMap>& Maps(ImageFilterState& f, Kind kind, const UniformMap*) {
  return kind == Kind::kWarp ? f.warp_uniforms() : f.color_uniforms();
}

// A warp call replaces the active one; colour calls add up.
void SetCall(ImageFilterState& f, Kind kind, const std::string& entry) {
  if (kind == Kind::kWarp)
    f.warp_call().assign("st=").append(entry).append("(st);\n");
  else
    f.color_calls().append("C=").append(entry).append("(st, C);\n");
}

// Appends an accepted snippet of a known kind: its map, its source, its call.
template <class Map>
void Append(Kind kind, const std::string& source, const std::string& entry, Map&& uniforms) {
  ImageFilterState& f = g_context.m_image_filter;
  Maps(f, kind, &uniforms).push_back(std::forward<Map>(uniforms));
  (kind == Kind::kWarp ? f.warp_code() : f.color_code()).append(source);
  SetCall(f, kind, entry);
}

// The chain draws with it after the call: its textures are checked now.
UniformMap ScriptMap(const DukValue& uniforms) {
  UniformMap map = uniforms.is_undefined() ? UniformMap() : uniforms.asMap<DukValue>(kelo::kMaxProgramUniforms);
  NeedScriptUniformTextures(map);
  return map;
}

// What a refused part's line names it by.
std::string PartOf(uint32_t realm) {
  return realm ? kelo::ItemLabel(kelo::ItemOfRealm(realm)) + "'s part of the frame's filter chain"
               : std::string("the library's part of the frame's filter chain");
}

// An insert whose text or entry cannot be its item's own text in the chain: one line, nothing kept.
void RefusePart(const char* who, uint32_t realm, const std::string& why) {
  KLOGE(LOG_MODULE_KELO_BEAUTY, "{}: refused, {}: {}", who, PartOf(realm), why);
}

// Storage every insert reuses: what the chain will hold of it, and why it was refused.
std::string& Scratch() {
  static std::string& text = *new std::string();
  return text;
}
std::string& Why() {
  static std::string& why = *new std::string();
  return why;
}
std::string& EntryScratch() {
  static std::string& entry = *new std::string();
  return entry;
}
// The renames of a map that comes with no text.
kelo::PartRenames& UnusedRenames() {
  static auto& renames = *new kelo::PartRenames();
  renames.Clear();
  return renames;
}

// The map's names made the insert's own: each key ends in `suffix`, and `renames` gives the name
// its text calls it by the same name. The map takes over its own nodes.
template <class Map>
void NameUniforms(const std::string& kind, const std::string& suffix, Map& map, kelo::PartRenames& renames) {
  Map named;
  while (!map.empty()) {
    auto entry = map.extract(map.begin());
    if (entry.key().empty()) {
      // Such a name cannot be a GLSL identifier.
      KLOGW(LOG_MODULE_KELO_BEAUTY, "uniform with an empty name dropped from a {} snippet", kind);
      continue;
    }
    renames.Add(entry.key(), entry.key(), suffix);
    entry.key().append(suffix);
    named.insert(std::move(entry));
  }
  map.swap(named);
}

// A CPU-warp map's values drive the frame's grid warp, read by their names, and set no uniform.
bool DrivesCpuWarp(const std::string& kind, const FloatUniformMap& map) {
  return kind == "warp" && kelo::CpuWarpFlag(map) > 0.5f;
}
bool DrivesCpuWarp(const std::string&, const UniformMap&) { return false; }

// The names of the uniforms a map of the item's sets: its item's own (kelo::OwnUniformSuffix), so
// that no item's map sets another's uniform or the library's.
template <class Map>
void NameItemUniforms(const std::string& kind, Map& map, kelo::PartRenames& renames) {
  if (!DrivesCpuWarp(kind, map)) NameUniforms(kind, kelo::OwnUniformSuffix(kelo::OpenChainPartRealm()), map, renames);
}

template <class Map>
void RenamingInsert(const std::string& kind, const std::string& source, Map uniforms) {
  ImageFilterState& f = Chain();
  if (!ChainTakes("InsertImageFilter", source.size() + kCallText, uniforms)) return;
  static auto& renames = *new kelo::PartRenames();
  static auto& suffix = *new std::string();  // storage kept between inserts
  const std::string n = std::to_string(static_cast<unsigned>(f.inserted_count));
  suffix.assign("_SHADER").append(n);
  renames.Clear();
  // The numbered map takes over the given map's entries, keys renamed in place.
  NameUniforms(kind, suffix, uniforms, renames);
  renames.Add(kFaceStrech, "faceStrech_", n);
  renames.Add(kShaderMain, "shader_main_", n);
  ++f.inserted_count;  // a refused kind still uses up its number

  const Kind k = KindOf(kind);
  if (k == Kind::kUnknown) {
    WarnUnknown(kind);
    return;
  }
  const uint32_t realm = kelo::OpenChainPartRealm();
  std::string& text = Scratch();
  text.clear();
  if (!kelo::AppendPartText(source, realm, renames, text, Why())) {
    RefusePart("InsertImageFilter", realm, Why());
    return;
  }
  if (!ChainTakes("InsertImageFilter", text.size() + kCallText, uniforms)) return;
  Append(k, text, "shader_main_" + n, std::move(uniforms));
}

// The uniforms as the chain keeps them: a float map as it is, a script value as its properties.
FloatUniformMap TakeMap(FloatUniformMap& uniforms) { return std::move(uniforms); }
UniformMap TakeMap(const DukValue& uniforms) { return ScriptMap(uniforms); }

template <class Uniforms>
void NonReplaceInsert(const std::string& kind, const std::string& source, const std::string& entry,
                      const std::string& key, Uniforms& uniforms) {
  kelo::StackTimer timer("timer_insert_nonreplacefilter");
  Chain();
  auto map = TakeMap(uniforms);
  if (!ChainTakes("InsertNonReplaceImageFilter", source.size() + entry.size() + key.size() + kCallText, map)) return;
  static auto& renames = *new kelo::PartRenames();
  renames.Clear();
  NameItemUniforms(kind, map, renames);
  const uint32_t realm = kelo::OpenChainPartRealm();
  std::string& text = Scratch();
  text.clear();
  std::string& call = EntryScratch();
  if (!kelo::AppendPartText(source, realm, renames, text, Why()) || !kelo::PartEntry(entry, realm, text, call, Why())) {
    RefusePart("InsertNonReplaceImageFilter", realm, Why());
    return;
  }
  if (!ChainTakes("InsertNonReplaceImageFilter", text.size() + call.size() + key.size() + kCallText, map)) return;
  kelo::AppendFilterId(key);  // also for a refused kind
  const Kind k = KindOf(kind);
  if (k == Kind::kUnknown) {
    WarnUnknown(kind);
    return;
  }
  Append(k, text, call, std::move(map));
}

}  // namespace

// The by-value texts of the native inserts give their storage back to the chain once copied in.
void BeautifyImage::InsertImageFilterV2(const std::string& kind, std::string source, FloatUniformMap uniforms, int) {
  RenamingInsert(kind, source, std::move(uniforms));
  kelo::RecycleText(std::move(source));
}

void BeautifyImage::InsertImageFilter(const std::string& kind, std::string source, DukValue uniforms, int) {
  RenamingInsert(kind, source, ScriptMap(uniforms));
  kelo::RecycleText(std::move(source));
}

void BeautifyImage::InsertNonReplaceImageFilterV2(const std::string& kind, std::string source, std::string entry,
                                                  std::string key, FloatUniformMap uniforms, int) {
  NonReplaceInsert(kind, source, entry, key, uniforms);
  for (std::string* text : {&source, &entry, &key}) kelo::RecycleText(std::move(*text));
}

void BeautifyImage::InsertNonReplaceImageFilter(const std::string& kind, std::string source, std::string entry,
                                                std::string key, DukValue uniforms, int) {
  NonReplaceInsert(kind, source, entry, key, uniforms);
  for (std::string* text : {&source, &entry, &key}) kelo::RecycleText(std::move(*text));
}

// The map sets its item's own uniforms: those its item's texts inserted after it name so.
void BeautifyImage::InsertNonReplaceImageFilterUniforms(const std::string& kind, FloatUniformMap uniforms) {
  if (!ChainTakes("InsertNonReplaceImageFilterUniforms", 0, uniforms)) return;
  const Kind k = KindOf(kind);
  if (k == Kind::kUnknown) return;
  NameItemUniforms(kind, uniforms, UnusedRenames());
  Maps(Chain(), k, &uniforms).push_back(std::move(uniforms));
}

void BeautifyImage::EnableImageFilter(const std::string& kind, const std::string&, const std::string& entry,
                                      DukValue uniforms) {
  ImageFilterState& f = Chain();
  UniformMap map = uniforms.is_undefined() ? UniformMap() : uniforms.asMap<DukValue>(kelo::kMaxProgramUniforms);
  if (!ChainTakes("EnableImageFilter", entry.size() + kCallText, map)) return;
  const Kind k = KindOf(kind);
  const uint32_t realm = kelo::OpenChainPartRealm();
  // Only a function of the item's own parts is enabled.
  std::string& call = EntryScratch();
  if (k != Kind::kUnknown && !kelo::PartEntry(entry, realm, {}, call, Why())) {
    RefusePart("EnableImageFilter", realm, Why());
    return;
  }
  if (!uniforms.is_undefined()) {
    NameItemUniforms(kind, map, UnusedRenames());
    f.color_uniforms().push_back(std::move(map));
  }
  if (k == Kind::kUnknown) {
    WarnUnknown(kind);
    return;
  }
  SetCall(f, k, call);
}

void BeautifyImage::InsertImageFilterCheck() {
  ImageFilterState& f = Chain();
  for (UniformMap& map : f.staged_warp_uniforms()) f.warp_uniforms().push_back(std::move(map));
  f.warp_code().append(f.staged_warp_code());
  SetCall(f, Kind::kWarp, f.staged_warp_entry());
  f.staged_warp_uniforms().clear();
  f.staged_warp_code().clear();
  f.staged_warp_entry().clear();
}

void BeautifyImage::InsertStaticImageFilter(const std::string&, const std::string&) {}

void BeautifyImage::ResetImageFilterShader() { kelo::ClearImageFilterChain(); }

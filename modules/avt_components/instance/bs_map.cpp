/*
 * Keeps the layout of a facial weight list, as the sizes of four consecutive groups, with tables
 * that remap its slots, and applies both to weights. ParseBSMap builds a map from JSON, and Update
 * adopts another map unless its source type ranks lower. The constructor and Reset both end in
 * Init, which checks the sizes and rebuilds the total and the stored weights from them. The
 * conversion methods are const and write only to the caller's containers.
 */
#include "modules/avt_components/instance/bs_map.h"

#include <algorithm>
#include <cmath>

#include "core/mesh/mesh_json.h"
#include "modules/avt_components/controller/vector_to_string.h"
#include "modules/avt_components/instance/json_values.h"
#include "utils/log.h"

namespace Controller {

namespace {

using nlohmann::json;

bool IsValidSlot(int slot) { return slot >= 0 && slot <= BSMap::kMaxSlot; }

// A count member's value: false (after the error line) when it is negative or too large.
bool ReadCount(const std::string& key, const json& value, int& count) {
  // The range is checked as a double before narrowing, so a huge integer cannot wrap into a valid
  // count. Fractions are cut: 46.9 counts as 46.
  double n;
  if (value.is_number_unsigned())
    n = double(value.get<uint64_t>());
  else if (value.is_number_integer())
    n = double(value.get<int64_t>());
  else
    n = std::trunc(value.get<double>());
  // Written as a negation so that NaN, which fails both comparisons, is refused too.
  if (!(n >= 0.0 && n <= double(BSMap::kMaxGroupSize))) {
    KLOGE(LOG_MODULE_AVT, "{}: bs_map::Invalid BS num = {}, for name = {}", "ParseBSMap", value.dump(), key);
    return false;
  }
  count = int(n);
  return true;
}

}  // namespace

BSMap::BSMap(BS_MAP_FROM_TYPE from, int basic_facial, int oral_cavity, int tongue, int ext,
             const std::unordered_map<int, int>& sta_map)
    : m_from_type(from),
      m_num_basic_facial_bs(basic_facial),
      m_num_oral_cavity_bs(oral_cavity),
      m_num_tongue_bs(tongue),
      m_num_ext_bs(ext),
      m_sta_map(sta_map) {
  Init();
}

// Makes 67 slots: basic 0 to 45, oral 46 to 56, tongue 57 to 66. The one STA pair moves slot 46 to
// slot 56.
BSMap BSMap::BuiltIn() { return BSMap(BS_MAP_FROM_DEFAULT, 46, 11, 10, 0, {{46, 56}}); }

void BSMap::Init() {
  // The pairs hold pointers, so a bad count is zeroed in the member itself, not clamped to the
  // limit, before the sum below uses it.
  for (auto [count, name] : {std::pair{&m_num_basic_facial_bs, "basic_facial"}, std::pair{&m_num_oral_cavity_bs, "oral_cavity"},
                             std::pair{&m_num_tongue_bs, "tongue"}, std::pair{&m_num_ext_bs, "ext"}}) {
    if (*count < 0 || *count > kMaxGroupSize) {
      KLOGE(LOG_MODULE_AVT, "{}: bs_map::Invalid BS num = {}, for name = {}", "Init", *count, name);
      *count = 0;
    }
  }
  m_num_general_facial_bs = m_num_basic_facial_bs + m_num_oral_cavity_bs + m_num_tongue_bs + m_num_ext_bs;
  m_general_facial_weights.assign(size_t(m_num_general_facial_bs), 0.0f);
  KLOGI(LOG_MODULE_AVT,
        "{}: num_basic_facial_bs = {}, num_oral_cavity_bs = {}, num_tongue_bs = {},  num_ext_bs = {}, "
        "num_general_facial_bs = {}",
        "Init", m_num_basic_facial_bs, m_num_oral_cavity_bs, m_num_tongue_bs, m_num_ext_bs, m_num_general_facial_bs);
}

// Takes over the layout and tables but not the other map's weights: Init restarts them at zero,
// even when a map is reset from itself.
void BSMap::Reset(const BSMap& other) {
  m_from_type = other.m_from_type;
  m_num_basic_facial_bs = other.m_num_basic_facial_bs;
  m_num_oral_cavity_bs = other.m_num_oral_cavity_bs;
  m_num_tongue_bs = other.m_num_tongue_bs;
  m_num_ext_bs = other.m_num_ext_bs;
  if (&other != this) {
    m_sta_map = other.m_sta_map;
    m_bs_uv_map = other.m_bs_uv_map;
    m_uv_dc_name_array = other.m_uv_dc_name_array;
  }
  Init();
}

void BSMap::Update(const BSMap& other) {
  // Equal rank replaces too, so of two maps with the same source type the later one wins.
  if (other.m_from_type >= m_from_type) Reset(other);
}

// Rebuilds the list in place in group order: basic, oral, tongue, ext. With sizes 46, 11, 10, 0
// and three tongue weights, those land in slots 57 to 59, and 60 to 66 become zero.
void BSMap::ToGeneralFacialExpression(std::vector<float>& expression, const std::vector<float>& tongue) const {
  const size_t basic = size_t(m_num_basic_facial_bs), oral = size_t(m_num_oral_cavity_bs);
  const size_t tongue_count = size_t(m_num_tongue_bs);
  expression.reserve(size_t(m_num_general_facial_bs));
  expression.resize(basic);
  // Having been cut to the basic group first, the list grows back with zeros, so input beyond that
  // group never reaches the oral slots.
  expression.resize(basic + oral, 0.0f);
  const size_t taken = std::min(tongue_count, tongue.size());
  expression.insert(expression.end(), tongue.begin(), tongue.begin() + std::ptrdiff_t(taken));
  expression.resize(basic + oral + tongue_count, 0.0f);
  expression.resize(size_t(m_num_general_facial_bs), 0.0f);
}

// Moves weights rather than copying them: the destination is overwritten and the source zeroed. A
// pair whose source lies past the list is skipped, while a valid destination past the end extends
// the list.
void BSMap::ToSTAExpression(std::vector<float>& expression) const {
  for (const auto& [source, destination] : m_sta_map) {
    if (source < 0 || size_t(source) >= expression.size() || !IsValidSlot(destination)) continue;
    if (size_t(destination) >= expression.size()) expression.resize(size_t(destination) + 1, 0.0f);
    expression[size_t(destination)] = expression[size_t(source)];
    expression[size_t(source)] = 0.0f;
  }
}

UVFrameIDs BSMap::ToUVFrameID(const std::vector<float>& weights) const {
  UVFrameIDs out;
  ToUVFrameID(weights, out);
  return out;
}

// Picks for each name the frame of its largest positive weight, or 0 if none is positive. Weights
// {0.2, 0.7} with slot 0 on frame 3 and slot 1 on frame 5 give 5. Existing entries of out are
// updated in place.
void BSMap::ToUVFrameID(const std::vector<float>& weights, UVFrameIDs& out) const {
  if (m_bs_uv_map.empty() || weights.empty()) {
    out.clear();
    return;
  }
  for (const auto& [name, frames] : m_bs_uv_map) {
    float best = 0.0f;
    int frame = -1;
    for (const auto& [bs, uv] : frames) {
      // NaN and weights of 0 or less never win.
      if (bs >= 0 && size_t(bs) < weights.size() && weights[size_t(bs)] > best) best = weights[size_t(bs)], frame = uv;
    }
    const int id = frame >= 0 ? frame : 0;
    auto it = out.find(name);
    if (it != out.end())
      it.value() = id;
    else
      out.emplace(name, id);
  }
  // By now out holds every name of the map, so equal sizes mean there are no stale names to
  // remove.
  if (out.size() != m_bs_uv_map.size()) {  // names left from an earlier map
    for (auto it = out.begin(); it != out.end();) it = m_bs_uv_map.count(it->first) ? std::next(it) : out.erase(it);
  }
}

std::shared_ptr<BSMap> ParseBSMap(const json& bs_map) {
  int counts[4] = {0, 0, 0, 0};
  // The order matches the constructor's count arguments, since a key's position here is its index
  // in counts.
  static const char* const kCountKeys[4] = {"basic_facial", "oral_cavity", "tongue", "ext"};
  std::unordered_map<int, int> sta;
  BSUVMap uv;
  std::vector<std::string> names;
  if (bs_map.is_object()) {
    for (auto it = bs_map.begin(); it != bs_map.end(); ++it) {
      const std::string& key = it.key();
      const json& value = it.value();
      if (value.is_number()) {
        int count = 0;
        if (!ReadCount(key, value, count)) continue;
        const auto* slot = std::find(std::begin(kCountKeys), std::end(kCountKeys), key);
        if (slot == std::end(kCountKeys))
          KLOGE(LOG_MODULE_AVT, "{}: bs_map::Invalid BS name = {}", "ParseBSMap", key);
        else
          counts[slot - std::begin(kCountKeys)] = count;
      } else if (value.is_array()) {
        if (key == "sta_map_array") {
          const std::vector<int> list = kelo::NewJsonGetVector<int>(bs_map, key);
          if (list.empty()) continue;
          // One bad slot or an odd length rejects the whole list, leaving no pairs.
          if (list.size() % 2 != 0 || !std::all_of(list.begin(), list.end(), IsValidSlot)) {
            KLOGE(LOG_MODULE_AVT, "{}: bs_map::Invalid sta_map_array = {}", "ParseBSMap", VectorToString(list));
            continue;
          }
          // The list is flat source, destination pairs: [46, 56] moves 46 to 56. emplace keeps the
          // first pair when a source repeats.
          for (size_t i = 0; i < list.size(); i += 2) sta.emplace(list[i], list[i + 1]);
        } else if (key == "bs_uv_map") {
          uv = ParseBSUVMap(value);
        } else if (key == "uv_dc_name_array") {
          names = value.get<std::vector<std::string>>();
        }
      }
    }
  }
  auto map = std::make_shared<BSMap>(BS_MAP_FROM_DATA, counts[0], counts[1], counts[2], counts[3], sta);
  map->m_bs_uv_map = std::move(uv);
  map->m_uv_dc_name_array = std::move(names);
  return map;
}

BSUVMap ParseBSUVMap(const json& bs_uv_map) {
  BSUVMap result;
  if (!bs_uv_map.is_array()) return result;
  for (const json& element : bs_uv_map) {
    const json* name = JsonMember(element, "dc_name");
    const json* pairs = JsonMember(element, "map");
    // A null "map" skips the element, but any other non-array value makes get_ref below throw the
    // JSON library's type error.
    if (!name || !pairs || pairs->is_null()) continue;
    std::unordered_map<int, int> frames;
    for (const json& pair : pairs->get_ref<const json::array_t&>()) {
      const json* bs = JsonMember(pair, "bs_index");
      const json* uv = JsonMember(pair, "uv_frame_index");
      // Assignment lets the last pair win for a repeated bs_index, and likewise the last element
      // for a repeated dc_name below.
      if (bs && uv) frames[JsonIntOf(*bs, "bs_index")] = JsonIntOf(*uv, "uv_frame_index");
    }
    if (!frames.empty()) result[name->get<std::string>()] = std::move(frames);
  }
  return result;
}

}  // namespace Controller

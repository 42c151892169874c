// An avatar's blendshape index map: the layout of its general facial weight vector (basic facial,
// oral cavity, tongue and extension groups, in that order), the slot moves (source slot to
// destination slot), the blendshape-to-UV-frame map of flip-book draw calls and the draw-call
// names of host-supplied UV frame arrays.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>
#include <tsl/robin_map.h>

namespace Controller {

// Where a map came from; a map only replaces one of an equal or lower source.
enum BS_MAP_FROM_TYPE : int32_t {
  BS_MAP_FROM_DEFAULT = 0,
  BS_MAP_FROM_DATA = 1,
  BS_MAP_FROM_MESH = 2,
};

using BSUVMap = std::unordered_map<std::string, std::unordered_map<int, int>>;
using UVFrameIDs = tsl::robin_map<std::string, int>;

struct BSMap {
  // Group sizes and slots beyond these are refused: bundle numbers never size a vector at will.
  static constexpr int kMaxGroupSize = 1024;
  static constexpr int kMaxSlot = 4 * kMaxGroupSize;

  BSMap(BS_MAP_FROM_TYPE from, int basic_facial, int oral_cavity, int tongue, int ext,
        const std::unordered_map<int, int>& sta_map);
  // The map a scene and an instance state start with: 46 basic facial, 11 oral cavity and 10
  // tongue blendshapes, slot 46 moved to 56.
  static BSMap BuiltIn();

  // Derives the general count and its zero weights from the four group sizes (clamped to
  // 0..kMaxGroupSize, with an error line, so the invariant holds whoever built the map).
  void Init();
  // Takes the other map's source and sizes, and its tables unless it is this map.
  void Reset(const BSMap& other);
  // Reset, when the other map's source is not lower than this one's.
  void Update(const BSMap& other);

  // Lays a tracked expression out as a general facial vector in place: the basic weights, zeros
  // for the oral cavity, the first tongue coefficients, zeros for the extension group.
  void ToGeneralFacialExpression(std::vector<float>& expression, const std::vector<float>& tongue) const;
  // Moves each source slot's weight to its destination slot; the vector grows, never shrinks.
  void ToSTAExpression(std::vector<float>& expression) const;
  // For each draw call of the UV map, the frame of its strongest positive blendshape (0 if none).
  UVFrameIDs ToUVFrameID(const std::vector<float>& weights) const;
  // The same into a map the caller keeps: a warm call with the same draw calls allocates nothing.
  void ToUVFrameID(const std::vector<float>& weights, UVFrameIDs& out) const;

  BSUVMap m_bs_uv_map;
  std::vector<std::string> m_uv_dc_name_array;
  BS_MAP_FROM_TYPE m_from_type = BS_MAP_FROM_DEFAULT;
  int m_num_basic_facial_bs = 0;
  int m_num_oral_cavity_bs = 0;
  int m_num_tongue_bs = 0;
  int m_num_ext_bs = 0;
  int m_num_general_facial_bs = 0;
  std::vector<float> m_general_facial_weights;
  std::unordered_map<int, int> m_sta_map;
};

// A data bundle's "bs_map" object as a map of source BS_MAP_FROM_DATA. Bad counts and slot lists
// are logged and skipped; a value of the wrong JSON type raises the library's type error.
std::shared_ptr<BSMap> ParseBSMap(const nlohmann::json& bs_map);
// A "bs_uv_map" array: draw-call name to (blendshape index to UV frame index).
BSUVMap ParseBSUVMap(const nlohmann::json& bs_uv_map);

}  // namespace Controller

// The small records a data bundle fills and scenes and instances read: palette colours, bone
// transform entries, expression post-processing entries and share-normal groups.
#pragma once

#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

namespace Controller {

// One palette colour: r, g, b on the 0..255 scale.
struct Color {
  float r = 1.0f;
  float g = 1.0f;
  float b = 1.0f;
  float intensity = 1.0f;
  float weight = 1.0f;
};

// Palettes by name ("skin_color", "lip_color", ...); a colour's position is its palette index.
using ColorMap = std::map<std::string, std::vector<Color>>;

struct BoneTransformItem {
  std::unordered_set<std::string> bone_names;
  std::unordered_map<std::string, std::vector<float>> transform_values;
};

struct ExprPostprocess {
  struct BSInfo {
    std::string name;
    int index = 0;
    std::vector<float> range;
    bool enable_max = false;
  };
  std::string name;
  int index = 0;
  std::vector<float> range;
  std::vector<BSInfo> bs_list;
};

struct ShareNormalInfo {
  struct MeshInfo {
    std::string mesh;
    std::vector<int> share_vertex;
    std::vector<int> disable_vertex;
    std::vector<int> hide_vertex;
  };
  std::vector<MeshInfo> mesh_infos;
};

// The readers raise the JSON library's type error (or kelo::MeshFormatError for a number out of
// range) on a value of the wrong kind; the component that reads the bundle decides what survives.

// Fields absent from the object, or a value that is not an object, stay 1.0.
void from_json(const nlohmann::json& j, Color& color);
// One entry; kelo::NewJsonGetVector<ExprPostprocess> reads a list of them.
void from_json(const nlohmann::json& j, ExprPostprocess& entry);
// An entry that is not an object is a record with an empty name and empty lists.
void from_json(const nlohmann::json& j, ShareNormalInfo::MeshInfo& mesh);
// A group is an array of mesh entries; null is an empty group.
void from_json(const nlohmann::json& j, ShareNormalInfo& group);
// `bones` is a ";"-separated bone list (blanks around each name dropped, empty names skipped);
// `transforms` an object of name to number list.
BoneTransformItem MakeBoneTransformItem(const std::string& bones, const nlohmann::json& transforms);

}  // namespace Controller

/*
 * Builds the three kinds of pair, prints them through two JSON libraries, and manages the bone
 * names of a skeleton pair. Each constructor passes its target through Checked and draws one
 * identifier per track; the print methods nest the parent class's output and append those
 * identifiers through PairDump. Bones and the names depend on each other: both MakeIndexNameMap
 * overloads reset the binding that Bones resolves from. A pair may hold a null target, so the
 * methods that reach into one test it first.
 */
#include "animator/animation/pair.h"

#include <array>
#include <utility>

#include "animator/base/bone_map.h"
#include "animator/base/json_value.h"
#include "animator/base/uid.h"
#include "utils/log.h"

namespace animator {
namespace {

// Logs a null target but still returns it, so construction goes on and the pair's member stays
// null. It takes and returns the pointer by value, which lets it sit in a constructor's
// initializer list.
template <typename Target>
std::shared_ptr<Target> Checked(std::shared_ptr<Target> target, const char* kind) {
  if (!target) KLOGE(LOG_MODULE_ANIMATION, "({}) target is NULL, the pair does nothing", kind);
  return target;
}

// A pair kind's members after "Pair": its track indices by name.
struct Index {
  // Must outlive the rapidjson document it is printed into: StringRef keeps the address and copies
  // nothing. The callers pass string literals.
  const char* name;
  uint32_t value;
};

// Nests base under "Pair", then adds the indices in array order. AddMember moves base into the
// result, so base must have been built with this same document's allocator.
template <size_t N>
rapidjson::Value PairDump(rapidjson::Value base, std::array<Index, N> const& indices, rapidjson::Document& document) {
  rapidjson::Value out(rapidjson::kObjectType);
  out.AddMember("Pair", base, document.GetAllocator());
  for (Index const& i : indices)
    out.AddMember(rapidjson::StringRef(i.name), to_value(i.value, document), document.GetAllocator());
  return out;
}

// The default nlohmann object sorts its keys, so here the array's order does not decide the
// printed order.
template <size_t N>
nlohmann::json PairDump(nlohmann::json base, std::array<Index, N> const& indices) {
  nlohmann::json out = nlohmann::json::object();
  out["Pair"] = std::move(base);
  for (Index const& i : indices) out[i.name] = i.value;
  return out;
}

}  // namespace

rapidjson::Value Pair::PrintSelf(rapidjson::Document& document, DetailLevel level) {
  rapidjson::Value out(rapidjson::kObjectType);
  out.AddMember("Base", Base::PrintSelf(document, level), document.GetAllocator());
  out.AddMember("type", to_value(to_string(type), document), document.GetAllocator());
  return out;
}

nlohmann::json Pair::PrintSelf(DetailLevel level) {
  nlohmann::json out = nlohmann::json::object();
  out["Base"] = Base::PrintSelf(level);
  out["type"] = to_string(type);
  return out;
}

// The translate identifier does double duty: the skeleton's pack is looked up under it first, and
// its mask governs rotation and scale too. The name list starts empty.
PairNodeTrees::PairNodeTrees(std::shared_ptr<NodeTrees> tree)
    : Pair(PairType::NodeTrees),
      nodeTrees(Checked(std::move(tree), "PairNodeTrees")),
      index_translate(UID::Generate()),
      index_rotate(UID::Generate()),
      index_scale(UID::Generate()) {}

rapidjson::Value PairNodeTrees::PrintSelf(rapidjson::Document& document, DetailLevel level) {
  rapidjson::Value out = PairDump(Pair::PrintSelf(document, level),
                                  std::array<Index, 3>{{{"index_translate", index_translate},
                                                        {"index_rotate", index_rotate},
                                                        {"index_scale", index_scale}}},
                                  document);
  out.AddMember("index_name_map", to_value(index_name_map, document), document.GetAllocator());
  return out;
}

nlohmann::json PairNodeTrees::PrintSelf(DetailLevel level) {
  nlohmann::json out = PairDump(Pair::PrintSelf(level), std::array<Index, 3>{{{"index_translate", index_translate},
                                                                              {"index_rotate", index_rotate},
                                                                              {"index_scale", index_scale}}});
  nlohmann::json names = nlohmann::json::array();
  // By default nlohmann's dump throws on a string that is not valid UTF-8, so each name goes
  // through valid_utf8 before it is stored.
  for (auto const& name : index_name_map) names.push_back(valid_utf8(name));
  out["index_name_map"] = std::move(names);
  return out;
}

// When names are already present the text is not read at all, even if it describes another map;
// use the overload taking a list to replace them.
void PairNodeTrees::MakeIndexNameMap(char const* boneMapJson) {
  if (index_name_map.empty()) index_name_map = makeIndexNameMap(boneMapJson);
  bones_.Reset();
}

// Replaces any earlier names. Assigning index_name_map directly would skip the reset below.
void PairNodeTrees::MakeIndexNameMap(std::vector<std::string> const& names) {
  index_name_map = names;
  bones_.Reset();
}

std::span<Node* const> PairNodeTrees::Bones() {
  if (!nodeTrees) return {};
  return bones_.Resolve(*nodeTrees, index_name_map);
}

// The emptiness test comes first, so without names the text is never parsed.
bool PairNodeTrees::CheckIndexNameMap(char const* boneMapJson) {
  return !index_name_map.empty() && checkIndexNameMap(boneMapJson, index_name_map);
}

// Without a tree the three lists keep whatever the caller put in them.
void PairNodeTrees::GetLocalOrigin(std::vector<glm::vec3>& translations, std::vector<glm::quat>& rotations,
                                   std::vector<glm::vec3>& scales) {
  if (nodeTrees) nodeTrees->GetLocalOrigin(index_name_map, translations, rotations, scales);
}

// Applying a clip finds the frame by the pair's uid alone; the index drawn here selects the mask.
PairBlendShape::PairBlendShape(std::shared_ptr<BlendShape> target)
    : Pair(PairType::BlendShape),
      blendShape(Checked(std::move(target), "PairBlendShape")),
      index_blendshape(UID::Generate()) {}

rapidjson::Value PairBlendShape::PrintSelf(rapidjson::Document& document, DetailLevel level) {
  // The braces open the std::array, its inner array and the single Index, in that order.
  return PairDump(Pair::PrintSelf(document, level), std::array<Index, 1>{{{"index_blendshape", index_blendshape}}},
                  document);
}

nlohmann::json PairBlendShape::PrintSelf(DetailLevel level) {
  return PairDump(Pair::PrintSelf(level), std::array<Index, 1>{{{"index_blendshape", index_blendshape}}});
}

void PairBlendShape::GetLocalOrigin(std::vector<float>& weights) {
  if (blendShape) blendShape->GetLocalOrigin(weights);
}

// Each track needs its own identifier because a clip's camera units are told apart by it, and each
// is masked separately.
PairCamera::PairCamera(std::shared_ptr<Camera> target)
    : Pair(PairType::Camera),
      camera(Checked(std::move(target), "PairCamera")),
      index_camera_position(UID::Generate()),
      index_lookat_position(UID::Generate()),
      index_camera_up(UID::Generate()),
      index_camera_fov_orthsize(UID::Generate()) {}

rapidjson::Value PairCamera::PrintSelf(rapidjson::Document& document, DetailLevel level) {
  return PairDump(Pair::PrintSelf(document, level),
                  std::array<Index, 4>{{{"index_camera_position", index_camera_position},
                                        {"index_lookat_position", index_lookat_position},
                                        {"index_camera_up", index_camera_up},
                                        {"index_camera_fov_orthsize", index_camera_fov_orthsize}}},
                  document);
}

nlohmann::json PairCamera::PrintSelf(DetailLevel level) {
  return PairDump(Pair::PrintSelf(level), std::array<Index, 4>{{{"index_camera_position", index_camera_position},
                                                                {"index_lookat_position", index_lookat_position},
                                                                {"index_camera_up", index_camera_up},
                                                                {"index_camera_fov_orthsize", index_camera_fov_orthsize}}});
}

// Without a camera the lists stay untouched.
void PairCamera::GetLocalOrigin(std::vector<glm::vec3>& positions, std::vector<glm::vec3>& lookats,
                                std::vector<glm::vec3>& ups, std::vector<float>& fovOrthsizes) {
  if (camera) camera->GetLocalOrigin(positions, lookats, ups, fovOrthsizes);
}

}  // namespace animator

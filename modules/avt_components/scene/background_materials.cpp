// "materials.json" of a background bundle: the pan and rotation of its image and its shape layers.
#include <string>
#include <utility>

#include "core/gl/gl_texture.h"
#include "core/mesh/mesh_json.h"
#include "modules/avt_components/instance/bundle_reads.h"
#include "modules/avt_components/scene/background_component.h"
#include "modules/avt_components/scene/sprite_bundle_reads.h"
#include "utils/log.h"

namespace Controller {

namespace {

using json = nlohmann::json;
using Shape = BackgroundAnimationLayer::Shape;

// ShapeOf compares names exactly and takes the enumerator beside the match, so the order of the
// rows is free. A new row also needs a case in the switch of ReadMaterials, or its layer is stored
// without any geometry.
constexpr std::pair<const char*, Shape> kShapes[] = {{"circle", Shape::kCircle},
                                                     {"box", Shape::kBox},
                                                     {"triangle", Shape::kTriangle},
                                                     {"circle_wire", Shape::kCircleWire},
                                                     {"triangle_wire", Shape::kTriangleWire}};

// A number, or true (1) and false (0); anything else raises the JSON reader's type error.
float Number(const json& object, const char* key, float fallback) {
  // The fallback covers an object without the key and a value that is no object at all. A key that
  // is present but holds null or a string gets no fallback: it raises.
  if (!object.is_object()) return fallback;
  const auto it = object.find(key);
  return it == object.end() ? fallback : it->get<float>();
}

// Works like Number for strings: an absent key gives the fallback, while a key holding a number or
// null raises the reader's type error.
std::string Text(const json& object, const char* key, const char* fallback) {
  if (!object.is_object()) return fallback;
  const auto it = object.find(key);
  return it == object.end() ? fallback : it->get<std::string>();
}

// The first two numbers; a pair of fewer is read as (0, 0), with a warning.
glm::vec2 Pair(const json& object, const char* key) {
  // Numbers after the second are ignored, so [1, 2, 3] reads as (1, 2).
  const std::vector<float> v = kelo::NewJsonGetVector<float>(object, key);
  if (v.size() >= 2) return {v[0], v[1]};
  KLOGW(LOG_MODULE_AVT, "{}: {} holds {} numbers of 2; read as (0, 0)", "BackgroundComponent::ReadMaterials", key,
        v.size());
  return glm::vec2(0.0f);
}

// Elements 0 to 2; an array of fewer raises the JSON reader's range error.
glm::vec3 Triple(const json& object, const char* key) {
  // An absent key gives (1, 1, 1), so a layer without colours starts and ends white.
  if (!object.is_object() || !object.contains(key)) return glm::vec3(1.0f);
  const json& v = object.at(key);
  return {v.at(0).get<float>(), v.at(1).get<float>(), v.at(2).get<float>()};
}

// Both ends of an optional pair, taken only when its start holds numbers.
void OptionalPairs(const json& object, const char* start_key, const char* end_key, glm::vec2& start, glm::vec2& end) {
  // Returning here keeps the values the layer was constructed with, and an end given without a
  // start is ignored. A start of one number, such as [0.5], is not empty: it gets past this test,
  // and Pair then replaces the layer's own value with (0, 0).
  if (kelo::NewJsonGetVector<float>(object, start_key).empty()) return;
  start = Pair(object, start_key);
  end = Pair(object, end_key);
}

// An unknown or empty name gives kNone rather than an error; the layer is still kept, with its
// colours, times and textures.
Shape ShapeOf(const std::string& name) {
  for (const auto& [text, shape] : kShapes)
    if (name == text) return shape;
  return Shape::kNone;
}

}  // namespace

std::shared_ptr<GLTexture> BackgroundComponent::LayerTexture(CRawItem* item, const std::string& name) {
  // Layers that name the same image share one texture through this map. A failed load is not
  // stored, so the next layer with that name tries to load it again.
  if (auto it = textures.find(name); it != textures.end()) return it->second;
  std::shared_ptr<GLTexture> texture = LoadLazyTexture(item, name, false);
  if (!texture) return nullptr;
  textures.emplace(name, texture);
  return texture;
}

void BackgroundComponent::ReadMaterials(CRawItem* item) {
  const json root = RawItemReadJsonNew(item, "materials.json");
  // Leaves each field as it was, unlike an empty object, which sets the pan and rotation to their
  // fallbacks.
  if (root.is_null()) return;
  panner_speed = {Number(root, "panner_speed_x", 0.0f), Number(root, "panner_speed_y", 0.0f)};
  rotate_origin = {Number(root, "rotate_origin_x", 0.5f), Number(root, "rotate_origin_y", 0.5f)};
  rotate_speed = Number(root, "rotate_speed", 0.0f);
  if (!root.is_object() || !root.contains("animation")) return;
  // Set before the emptiness test below, so "animation": [] or null still marks the background as
  // animated, and animation_layers is then left untouched.
  has_animation = true;
  const json& animation = root.at("animation");
  // The type checks matter because empty() on a number or string is false. Such a value, like an
  // object with members, goes on to the next line, which accepts an array only and raises for
  // anything else.
  if (animation.is_null() || ((animation.is_array() || animation.is_object()) && animation.empty())) return;
  // A reference into root, not a copy, so root has to live until the loop is done.
  const json::array_t& elements = animation.get_ref<const json::array_t&>();
  animation_layers.clear();
  animation_layers.reserve(elements.size());

  for (const json& e : elements) {
    BackgroundAnimationLayer layer;
    layer.anim_time = Number(e, "anim_time", 0.00001f);
    layer.col_start = Triple(e, "col_start");
    layer.col_end = Triple(e, "col_end");
    layer.radian_start = Number(e, "radian_start", 0.0f);
    layer.radian_end = Number(e, "radian_end", 0.0f);
    layer.alpha_start = Number(e, "alpha_start", 1.0f);
    layer.alpha_end = Number(e, "alpha_end", 1.0f);
    layer.radius_start = Number(e, "radius_start", 0.0f);
    layer.radius_end = Number(e, "radius_end", 0.0f);
    layer.theta_start = Number(e, "theta_start", 0.0f);
    layer.theta_end = Number(e, "theta_end", 0.0f);
    layer.start_process = Number(e, "start_process", 0.0f);
    // Only the exact text "add" gives 1; any other string blends as 0.
    layer.blend_func = Text(e, "blend_func", "alpha_blend") == "add" ? 1 : 0;
    layer.col_alpha = Number(e, "col_alpha", 1.0f);
    // Switches are read as numbers, so true becomes 1 and turns them on, while 0.5 itself still
    // counts as off.
    layer.use_symmetry = Number(e, "use_symmetry", 0.0f) > 0.5f;
    layer.use_process_sample = Number(e, "use_process_sample", 0.0f) > 0.5f;
    OptionalPairs(e, "uv_delta_start", "uv_delta_end", layer.uv_delta_start, layer.uv_delta_end);
    // Any non-zero value turns this one on: 0.2 is on here but off for the switches tested against
    // 0.5.
    layer.use_binary_animation = Number(e, "use_binary_animation", 0.0f) != 0.0f;
    layer.use_straght_sample = Number(e, "use_straght_sample", 0.0f) > 0.5f;
    layer.uv_sample_theta = Number(e, "uv_sample_theta", 0.0f);
    OptionalPairs(e, "scale_start", "scale_end", layer.scale_start, layer.scale_end);

    if (const std::string name = Text(e, "tex_lookup", ""); !name.empty()) {
      layer.tex_lookup = LayerTexture(item, name);
      // Records that a name was given, even when LayerTexture returned null, so tex_lookup can be
      // empty while this is true.
      layer.has_tex_lookup = true;
      layer.use_lookup_alpha = Number(e, "use_lookup_alpha", 0.0f) > 0.5f;
    }
    if (const std::string name = Text(e, "tex_col", ""); !name.empty()) {
      layer.tex_col = LayerTexture(item, name);
      layer.has_tex_col = true;
    }

    layer.shape = ShapeOf(Text(e, "shape", ""));
    // The shape decides which keys are read. Each Pair warns when its key holds fewer than two
    // numbers, so reading the keys of other shapes would fill the log for valid layers.
    switch (layer.shape) {
      case Shape::kCircle:
      case Shape::kCircleWire:
      case Shape::kBox:
        layer.center_start = Pair(e, "center_start");
        layer.center_end = Pair(e, "center_end");
        if (layer.shape == Shape::kBox) {
          layer.box_len_start = Pair(e, "box_len_start");
          layer.box_len_end = Pair(e, "box_len_end");
        }
        break;
      case Shape::kTriangle:
      case Shape::kTriangleWire:
        // One entry per corner, each holding its start and its end position.
        layer.vertices = {{Pair(e, "pos0_start"), Pair(e, "pos0_end")},
                          {Pair(e, "pos1_start"), Pair(e, "pos1_end")},
                          {Pair(e, "pos2_start"), Pair(e, "pos2_end")}};
        break;
      case Shape::kNone:
        break;
    }
    // The wire shapes read these in addition to the geometry of their filled forms above.
    if (layer.shape == Shape::kCircleWire || layer.shape == Shape::kTriangleWire) {
      layer.wire_delta_start = Pair(e, "wire_delta_start");
      layer.wire_delta_end = Pair(e, "wire_delta_end");
    }
    // Layers keep the order of the array. If a later element raises, those already pushed stay,
    // since the old list was cleared before the loop.
    animation_layers.push_back(std::move(layer));
  }
}

}  // namespace Controller

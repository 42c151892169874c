/*
 * Loads one face detail layer from a bundle and applies it to an instance. The constructor sorts
 * the members of globals.json into textures, number lists and a name group. Bind then lets Update
 * derive the working values from them, marks the instance's state dirty and registers the
 * component; Unbind undoes this. In between, UpdateTextureColorFromGroup can swap the colour
 * texture for one named in the group, which needs the bundle item to be still alive.
 */
#include "modules/avt_components/instance/face_detail_component.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "core/gl/gl_texture.h"
#include "core/raw_item.h"
#include "modules/avt_components/instance/bundle_item.h"
#include "modules/avt_components/instance/bundle_reads.h"
#include "modules/avt_components/instance/float_tracks.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/instance/instance_state.h"
#include "modules/avt_components/instance/json_values.h"
#include "modules/avt_components/instance/saturating_int.h"
#include "modules/avt_components/scene/scene_params.h"
#include "modules/global/vantelisk/vantelisk.h"
#include "script/duk_value.h"
#include "utils/log.h"

namespace Controller {
namespace {

using nlohmann::json;

// No texture has more levels: a side of 2^31 texels would be needed.
constexpr int kMaxMipLevels = 32;
// Edge of the head texture, in the units of the offsets and sizes, when the bundle gives none.
constexpr float kHeadTextureSize = 1024.0f;

// A key shorter than four characters is compared as far as it goes and simply does not match.
bool IsTexMember(const std::string& key) { return key.compare(0, 4, "tex_") == 0; }

// The bundle's number, or kHeadTextureSize (with a warning) where it would divide by zero.
float Divisor(std::map<std::string, std::vector<float>>& params, const char* key) {
  const float value = LookupFromMap(params, key, {kHeadTextureSize})[0];
  // Only zero is replaced; a negative number is passed on as it is.
  if (value != 0.0f) return value;
  KLOGW(LOG_MODULE_AVT, "{}: {} is 0, {} is used", "FaceDetailComponent::Update", key, kHeadTextureSize);
  return kHeadTextureSize;
}

glm::vec3 Vec3(const std::vector<float>& v) { return {v[0], v[1], v[2]}; }

}  // namespace

// Values of an unexpected kind are met in two ways: a texture path that is not a string, or a name
// group holding anything but strings, raises the JSON library's type error, while a boolean or
// null elsewhere is only logged.
FaceDetailComponent::FaceDetailComponent(DukValue& description, bool use_small) {
  m_type = ComponentType::FaceDetail;
  m_uuid = description["UUID"].as_int(0);
  m_name = description["name"].as_string("");
  m_name_enum = GetBundleTemplateType(m_name);
  m_handle = description["handle"].as_int(0);
  const std::shared_ptr<CRawItem> item = BundleItemOf(description);
  // m_item does not keep the bundle item alive, so later users have to lock it and cope with its
  // being gone.
  m_item = item;

  // The highest mipmap level becomes a count by adding one: level 4 gives 5 levels, a negative
  // level gives 1, and 40 is cut to kMaxMipLevels. Without the key m_mipmap_levels keeps its
  // initial value.
  const json globals = RawItemReadJsonNew(item.get(), "globals.json");
  // Read first: it bounds the mipmaps of every texture of the bundle.
  if (const json* levels = JsonMember(globals, "mipmap_max_level"))
    m_mipmap_levels = std::min(SaturatingInt(std::max(0.0f, JsonFloatOf(*levels, "mipmap_max_level")) + 1.0),
                               kMaxMipLevels);
  for (const auto& member : globals.items()) {
    const std::string& key = member.key();
    const json& value = member.value();
    // Already handled above; without this skip the level would also land in m_params.
    if (key == "mipmap_max_level" && globals.is_object()) continue;
    if (IsTexMember(key)) {
      const std::string& path = value.get_ref<const std::string&>();
      Candidate loaded = LoadVariant(item.get(), path, use_small, false);
      // The key then stays out of m_textures, and Update finds nothing to assign for it.
      if (!loaded.texture) continue;  // the loader logs its own line
      if (loaded.small) KLOGI(LOG_MODULE_AVT, "FaceDetailComponent::FaceDetailComponent: load small tex {}", path);
      else KLOGI(LOG_MODULE_AVT, "FaceDetailComponent::FaceDetailComponent: load big tex {}", path);
      loaded.texture->setLazy();
      m_textures[key] = std::move(loaded.texture);
    } else if (key == "name" && value.is_string()) {
      m_resource_name = value.get<std::string>();
    } else if (key == "name_group" && value.is_object()) {
      m_name_group = value.get<std::map<std::string, std::string>>();
    } else if (value.is_number()) {
      // A single number is stored as a list of one, so Update can read scalars and arrays through
      // the same lookup.
      m_params[key] = {JsonFloatOf(value, key.c_str())};
    } else if (value.is_array()) {
      m_params[key] = JsonFloatsOf(value, key.c_str());
    } else if (value.is_boolean() || value.is_null()) {
      KLOGW(LOG_MODULE_AVT, "{}: globals.json is invalid, memeber {}'s type is invalid", "FaceDetailComponent", key);
    }
  }
}

FaceDetailComponent::~FaceDetailComponent() = default;

// Tries the copy under "small/" first when asked to, and falls back to the full path if that does
// not load. The returned path carries the prefix, so the two variants of one texture count as
// different names. The texture may still be null, which the caller has to check.
FaceDetailComponent::Candidate FaceDetailComponent::LoadVariant(CRawItem* item, const std::string& path,
                                                                bool use_small, bool reuse_color) const {
  auto load = [&](const std::string& candidate, int mipmap) {
    // When the wanted path is the one already shown, the current texture is handed back instead of
    // being loaded again.
    if (reuse_color && candidate == m_color_tex_name) return m_color_tex;
    return LoadTextureReal(item, candidate, mipmap, 0, m_mipmap_levels);
  };
  if (use_small) {
    const std::string small = "small/" + path;
    if (std::shared_ptr<GLTexture> texture = load(small, 0)) return {std::move(texture), small, true};
  }
  return {load(path, 1), path, false};
}

// The scene's average colour has to be taken before Update, which uses it when the bundle gives no
// average_color. Division by 255 brings it to 0..1; without a scene the former colour stays.
void FaceDetailComponent::Bind(Instance* instance, const std::shared_ptr<SceneParams>& scene) {
  if (scene) m_scene_avg_color = scene->default_facebeauty_avg_color / 255.0f;
  Update();
  UpdateInstaceState(instance, 1);
  Register(instance, scene);
}

void FaceDetailComponent::Unbind(Instance* instance, const std::shared_ptr<SceneParams>& scene) {
  // The instance's layers are cleared only if UnRegister reports success, so a failed one leaves
  // the instance as it is.
  if (UnRegister(instance, scene)) UpdateInstaceState(instance, 0);
}

// Runs on every Bind and starts again from the bundle's own values, so a colour texture chosen
// from the group earlier gives way to tex_color if the bundle has one.
void FaceDetailComponent::Update() {
  if (const auto it = m_textures.find("tex_mask"); it != m_textures.end()) m_mask_tex = it->second;
  if (const auto it = m_textures.find("tex_color"); it != m_textures.end()) {
    m_color_tex = it->second;
    // This is the member's key and not a file path; it marks the bundle's own texture as current
    // for the comparison in UpdateTextureColorFromGroup.
    m_color_tex_name = "tex_color";
  }
  auto first = [this](const char* key, float fallback) { return LookupFromMap(m_params, key, {fallback})[0]; };
  m_is_beauty = first("is_beauty", 1.0f);
  m_is_eyebrow = first("is_eyebrow", 0.0f);
  m_ignore_eyebrow = first("ignore_eyebrow", 0.0f);
  m_is_pupil = first("is_pupil", 0.0f);
  m_is_eyelash = first("is_eyelash", 0.0f);
  const float total = Divisor(m_params, "total_size");
  // Offsets become fractions of the whole and sizes become scale factors: with a total of 1024, an
  // offset_x of 256 gives 0.25 and a size_x of 512 gives 2.
  m_offset_size = {first("offset_x", 0.0f) / total, first("offset_y", 0.0f) / total,
                   total / Divisor(m_params, "size_x"), total / Divisor(m_params, "size_y")};
  m_texture_blend_weight = {first("blend_weight", 1.0f), first("is_blend_alpha", 0.0f), m_is_beauty,
                            first("alpha_smoothstep", 1.5f)};
  m_color_match_skin = first("color_match_skin", 0.0f) > 0.5f;
  m_blend_color = Vec3(LookupFromMap(m_params, "blend_color", {1.0f, 1.0f, 1.0f}));
  m_average_color =
      Vec3(LookupFromMap(m_params, "average_color", {m_scene_avg_color.x, m_scene_avg_color.y, m_scene_avg_color.z}));
  m_hsv_max = Vec3(LookupFromMap(m_params, "hsv_max", {1.0f, 1.0f, 1.0f}));
  m_color_change_type = SaturatingInt(first("color_change_type", 0.0f));
  m_use_tex_group = first("use_tex_group", 0.0f) > 0.5f;
  KLOGI(LOG_MODULE_AVT,
        "FaceDetailComponent::InitComponent: is_beauty = {}, is_pupil = {}, is_eyebrow = {}, is_eyelash = {}",
        m_is_beauty, m_is_pupil, m_is_eyebrow, m_is_eyelash);
  KLOGI(LOG_MODULE_AVT, "FaceDetailComponent::InitComponent: texture_blend_weight = [{}, {}, {}, {}]",
        m_texture_blend_weight.x, m_texture_blend_weight.y, m_texture_blend_weight.z, m_texture_blend_weight.w);
}

// State 0 drops the textures of the component's layer; any other state only marks the instance
// dirty. A null instance or one without state is ignored.
void FaceDetailComponent::UpdateInstaceState(Instance* instance, int state) {
  if (!instance || !instance->state) return;
  Instance::State& target = *instance->state;
  if (state == 0) {
    // The first layer the component is, in this order.
    if (m_is_pupil > 0.5f) {
      target.pupil_texture.reset();
      target.pupil_mask_texture.reset();
    } else if (m_is_eyebrow > 0.5f) {
      target.eyebrow_layer_texture.reset();
      target.eyebrow_mask_texture.reset();
    } else if (m_is_eyelash > 0.5f) {
      target.eyelash_texture.reset();
      target.eyelash_mask_texture.reset();
    }
  }
  KLOGI(LOG_MODULE_AVT, "FaceDetailComponent::UpdateInstaceState: is_pupil = {}, is_eyebrow = {}, is_eyelash = {}",
        m_is_pupil, m_is_eyebrow, m_is_eyelash);
  // Set for binding and unbinding alike, since both change what the instance has to compose.
  target.composition_dirty = true;
  target.appearance_dirty = true;
}

// Returns true only when the colour texture really changed, so false covers a disabled group, an
// unknown key, a failed load and a texture that is already current.
bool FaceDetailComponent::UpdateTextureColorFromGroup(const std::string& key, bool use_small) {
  if (!m_use_tex_group) return false;
  const auto group = m_name_group.find(key);
  if (group == m_name_group.end()) return false;
  const std::shared_ptr<CRawItem> item = m_item.lock();
  if (!item) {
    KLOGE(LOG_MODULE_AVT, "{}: destory item before unbind, handle = {}", "UpdateTextureColorFromGroup", m_handle);
    return false;
  }
  Candidate candidate = LoadVariant(item.get(), group->second, use_small, true);
  // Asking again for the current path changes nothing, but going from the small to the full
  // variant does, because their paths differ.
  if (!candidate.texture || candidate.path == m_color_tex_name) return false;
  candidate.texture->setLazy();
  m_color_tex = std::move(candidate.texture);
  m_color_tex_name = std::move(candidate.path);
  KLOGI(LOG_MODULE_AVT, "{}: load group tex name = {}", "UpdateTextureColorFromGroup", key);
  return true;
}

// Releases the GL side only; the texture objects and the pointers to them are kept.
void FaceDetailComponent::ReleaseGLResources() {
  KLOGI(LOG_MODULE_AVT, "{}", "ReleaseGLResources");
  for (const auto& [name, texture] : m_textures)
    if (texture) texture->releaseGL();
  // A group texture is held by m_color_tex alone; its GL name must not outlive the context either.
  for (const std::shared_ptr<GLTexture>& texture : {m_color_tex, m_mask_tex})
    if (texture) texture->releaseGL();
}

}  // namespace Controller

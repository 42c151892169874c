#include "modules/avt_components/instance/server_info.h"

#include "core/mesh/mesh_json.h"
#include "modules/avt_components/instance/colours.h"
#include "modules/avt_components/instance/json_values.h"
#include "utils/log.h"

namespace Controller {

namespace {

using nlohmann::json;

void ReadInt(const json& info, const char* key, int& out) {
  const json* v = JsonMember(info, key);
  out = v ? JsonIntOf(*v, key) : 0;
}

// The first N elements of the key's array; `fallback` when the key is absent.
template <int N, typename Vec>
void ReadFloats(const json& info, const char* key, Vec& out, float fallback) {
  const json* v = JsonMember(info, key);
  out = Vec(fallback);
  if (!v) return;
  for (int i = 0; i < N; ++i) out[i] = JsonFloatOf(v->at(size_t(i)), key);
}

void ReadFacePupRuntime(const json& runtime, std::map<int, std::vector<int>>& out) {
  for (const json& entry : runtime) {
    // An entry without its position list says nothing.
    if (!JsonMember(entry, "face_pup_idx")) continue;
    const json* index = JsonMember(entry, "expr_idx");
    out[index ? JsonIntOf(*index, "expr_idx") : -1] = kelo::NewJsonGetVector<int>(entry, "face_pup_idx");
  }
}

void ReadEyeTransforms(const json& transforms, std::vector<float>& out) {
  for (const json& entry : transforms) {
    for (const char* side : {"left", "right"}) {
      // A missing side reads as no offset and unit scale, keeping the four-per-eye layout.
      const json* s = JsonMember(entry, side);
      const json* translate = s ? JsonMember(*s, "translate") : nullptr;
      for (size_t i = 0; i < 3; ++i) out.push_back(translate ? JsonFloatOf(translate->at(i), "translate") : 0.0f);
      const json* scale = s ? JsonMember(*s, "scale") : nullptr;
      out.push_back(scale ? JsonFloatOf(*scale, "scale") : 1.0f);
    }
  }
}

void ReadFacepupKeys(const json& facepup, std::map<std::string, int>& out) {
  if (facepup.is_object()) {
    for (auto it = facepup.begin(); it != facepup.end(); ++it) out[it.key()] = JsonIntOf(it.value(), "facepup");
  } else if (facepup.is_array()) {
    for (size_t i = 0; i < facepup.size(); ++i) out[std::to_string(i)] = JsonIntOf(facepup[i], "facepup");
  }
}

}  // namespace

void InitAVTServerInfo(std::shared_ptr<AVTServerInfo> record, const json& info, const json& facepup) {
  if (!record || info.is_null()) return;
  AVTServerInfo& r = *record;
  ReadInt(info, "gender_given", r.gender_given);
  ReadInt(info, "hair_label", r.hair_label);
  ReadInt(info, "beard_label", r.beard_label);
  ReadInt(info, "has_glasses", r.has_glasses);
  ReadInt(info, "shape_glasses", r.shape_glasses);
  ReadInt(info, "rim_glasses", r.rim_glasses);
  ReadInt(info, "glass_label", r.glass_label);
  ReadInt(info, "has_double_eyelid", r.has_double_eyelid);
  ReadFloats<3>(info, "dst_transfer_color", r.dst_transfer_color, 255.0f);
  ReadFloats<3>(info, "mouth_color", r.mouth_color, 255.0f);
  ReadFloats<3>(info, "hair_color", r.hair_color, 255.0f);
  ReadFloats<4>(info, "brow_area", r.brow_area, 256.0f);
  ReadInt(info, "texture_height", r.texture_height);
  ReadInt(info, "texture_width", r.texture_width);
  const json* eye_uv_scale = JsonMember(info, "eye_uv_scale");
  r.has_eye_uv_scale = eye_uv_scale != nullptr;
  r.eye_uv_scale = eye_uv_scale ? JsonFloatOf(*eye_uv_scale, "eye_uv_scale") : 1.0f;
  ReadInt(info, "non_editable_facepup_bs_cnt", r.non_editable_facepup_bs_cnt);
  r.expr_bs_group = kelo::NewJsonGetVector<int>(info, "expr_bs_group");
  r.face_pup = kelo::NewJsonGetVector<float>(info, "face_pup");
  if (const json* runtime = JsonMember(info, "face_pup_runtime")) ReadFacePupRuntime(*runtime, r.face_pup_runtime);
  if (const json* eyes = JsonMember(info, "eye_transform")) ReadEyeTransforms(*eyes, r.eye_transform);
  if (const json* preset = JsonMember(info, "facepup_preset")) {
    r.bs_range = kelo::NewJsonGetVector<int>(*preset, "bs_range");
    const json* delta = JsonMember(*preset, "delta_bs");
    if (delta && !delta->is_null()) r.delta_bs = delta->get<std::vector<std::string>>();
  }
  ReadFacepupKeys(facepup, r.facepup_keys);
}

void ColorChangeItem::SetRGB(glm::vec3 c) {
  if (c.r < -254.0f && c.g < -254.0f && c.b < -254.0f) {
    mode = 0;
    KLOGI(LOG_MODULE_AVT, "{}({}): use origin texture", "SetRGB", name);
  } else if (c.r < 0.0f && c.g < 0.0f && c.b < 0.0f) {
    mode = 1;
    KLOGI(LOG_MODULE_AVT, "{}({}): use avg color", "SetRGB", name);
  } else {
    mode = 2;
    hsv = RGB2HSV(c);
    rgb = c * (1.0f / 255.0f);
    KLOGI(LOG_MODULE_AVT, "{}({}): color = [{},{},{}], color_hsv = [{},{},{}]", "SetRGB", name, c.r, c.g, c.b, hsv.x,
          hsv.y, hsv.z);
  }
}

}  // namespace Controller

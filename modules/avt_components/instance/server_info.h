// The description that comes with an avatar head ("info.json" and "facepup.json" of its mesh
// bundle), and the named recolour targets of scenes and instances.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <nlohmann/json.hpp>

namespace Controller {

struct AVTServerInfo {
  int gender_given = 0;
  int hair_label = 0;
  int beard_label = 0;
  int has_glasses = 0;
  int shape_glasses = 0;
  int rim_glasses = 0;
  int glass_label = 0;
  int has_double_eyelid = 0;
  glm::vec3 dst_transfer_color{255.0f};
  glm::vec3 mouth_color{255.0f};
  glm::vec3 hair_color{255.0f};
  glm::vec4 brow_area{256.0f};
  int texture_height = 0;
  int texture_width = 0;
  float eye_uv_scale = 1.0f;
  bool has_eye_uv_scale = false;
  int non_editable_facepup_bs_cnt = 0;
  std::vector<int> expr_bs_group;
  // Face-shaping weights; a face-shaping blendshape number n reads face_pup[n - 47].
  std::vector<float> face_pup;
  // Expression index to the face-shaping positions that expression scales.
  std::map<int, std::vector<int>> face_pup_runtime;
  // Four floats per eye: left x, y, z, scale, then right x, y, z, scale, per entry.
  std::vector<float> eye_transform;
  std::vector<int> bs_range;
  std::vector<std::string> delta_bs;
  // Face-shaping name to blendshape number.
  std::map<std::string, int> facepup_keys;
};

// Fills the record from "info.json" and "facepup.json" (null when absent); a null record or a
// null info writes nothing. A value of the wrong kind, or a colour array too short, raises the
// JSON library's error; the members read before it keep their values.
void InitAVTServerInfo(std::shared_ptr<AVTServerInfo> record, const nlohmann::json& info,
                       const nlohmann::json& facepup);

struct ColorChangeItem {
  // 0 keep the texture's own colours, 1 use their average colour, 2 recolour to rgb.
  int mode = 1;
  std::string name;
  glm::vec3 rgb{1.0f};
  glm::vec3 hsv{1.0f};
  float intensity = 1.0f;

  // From a 0..255 colour: all components below -254 keep the texture (mode 0), all below 0 use
  // its average (mode 1), and anything else recolours (mode 2) with rgb and hsv set.
  void SetRGB(glm::vec3 colour);
};

}  // namespace Controller

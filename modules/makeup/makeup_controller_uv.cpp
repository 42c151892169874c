// The makeup package's UV template files and the eye and triangle lists derived from them.
#include <nlohmann/json.hpp>

#include "common/zip_file.h"
#include "core/kelo_context.h"
#include "core/raw_item.h"
#include "modules/makeup/makeup_controller.h"
#include "modules/makeup/makeup_geometry_cxx_api.h"
#include "utils/log.h"

namespace {

using UVMap = MakeUpController::UVMap;
using Json = nlohmann::json;

enum class Read { kRequired, kOptional, kSkip };
struct UVKey {
  const char* name;
  std::vector<float> UVMap::*floats;
  std::vector<int> UVMap::*ints;
  int UVMap::*size;
  Read v2, v1, old;  // per file: uv_v2.json, uv.json, uv_old.json
};
constexpr Read R = Read::kRequired, O = Read::kOptional, S = Read::kSkip;
// In reading order.
const UVKey kKeys[] = {
    {"brow_uv_new", &UVMap::brow_uv_new, nullptr, nullptr, R, R, R},
    {"brow_uv_new_standard", &UVMap::brow_uv_new_standard, nullptr, nullptr, O, S, S},
    {"brow_triangle_new", nullptr, &UVMap::brow_triangle_new, nullptr, R, R, R},
    {"uv_new", &UVMap::uv_new, nullptr, nullptr, R, R, R},
    {"uv_new_standard", &UVMap::uv_new_standard, nullptr, nullptr, O, S, S},
    {"triangle_new", nullptr, &UVMap::triangle_new, nullptr, R, R, R},
    {"triangle_new2", nullptr, &UVMap::triangle_new2, nullptr, R, R, R},
    {"face_uv", &UVMap::face_uv, nullptr, nullptr, R, R, R},
    {"face_uv2", &UVMap::face_uv2, nullptr, nullptr, R, R, R},
    {"face_uv3_extra", &UVMap::face_uv3_extra, nullptr, nullptr, R, R, S},
    {"face_uv_extra_standard", &UVMap::face_uv_extra_standard, nullptr, nullptr, O, S, S},
    {"face_ebo3", nullptr, &UVMap::face_ebo3, nullptr, R, R, R},
    {"face_ebo4_extra", nullptr, &UVMap::face_ebo4_extra, nullptr, R, R, S},
    {"face_interpolate", nullptr, &UVMap::face_interpolate, nullptr, R, R, R},
    {"eye_interpolate", nullptr, &UVMap::eye_interpolate, nullptr, R, R, R},
    {"brow_interpolate", nullptr, &UVMap::brow_interpolate, nullptr, R, R, R},
    {"face_img_width", nullptr, nullptr, &UVMap::face_img_width, R, R, O},
    {"face_img_height", nullptr, nullptr, &UVMap::face_img_height, R, R, O},
    {"face_index", nullptr, &UVMap::face_index, nullptr, R, R, R},
};

struct UVFile {
  const char* name;
  const char* failure;
  Read UVKey::*column;
};
const UVFile kV2{"uv_v2.json", "load uv_v2 json failed!!!", &UVKey::v2};
const UVFile kV1{"uv.json", "load uv json failed!!!", &UVKey::v1};
const UVFile kOld{"uv_old.json", "load uv old json failed!!!", &UVKey::old};

// A JSON number as an int, truncated toward zero and saturated; anything else throws.
int ToInt(const Json& value) {
  const double d = value.get<double>();
  if (!(d == d)) return 0;
  if (d >= 2147483647.0) return 2147483647;
  if (d <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int>(d);
}

// Reads one file into a copy of map and stores it only when every key read: a malformed file
// counts as missing, the record keeping its content.
bool ReadFile(const UVFile& file, UVMap& map) {
  CRawItem* item = g_context.ScriptItem();
  std::vector<unsigned char> bytes;
  if (item && item->m_archive) bytes = item->m_archive->ReadAll(file.name);
  try {
    const Json doc = bytes.empty() ? Json() : Json::parse(bytes.begin(), bytes.end());
    if (doc.is_null() || doc.empty()) {
      KLOGE(LOG_MODULE_KELO_BEAUTY, "{}", file.failure);
      return false;
    }
    UVMap next = map;
    for (const UVKey& key : kKeys) {
      const Read how = key.*file.column;
      if (how == Read::kSkip || (how == Read::kOptional && !doc.contains(key.name))) continue;
      const Json& value = doc.at(key.name);
      if (key.floats) {
        next.*key.floats = value.get<std::vector<float>>();
      } else if (key.size) {
        next.*key.size = ToInt(value);
      } else {
        std::vector<int>& list = next.*key.ints;
        list.clear();
        for (const Json& e : value.get_ref<const Json::array_t&>()) list.push_back(ToInt(e));
      }
    }
    map = std::move(next);
    return true;
  } catch (const std::exception& e) {
    KLOGE(LOG_MODULE_KELO_BEAUTY, "{} {}", file.failure, e.what());
    return false;
  }
}

// A list of point numbers with every entry naming one of points (x, y pairs), or empty (logged).
std::vector<int> Checked(std::vector<int> list, size_t points, const char* what) {
  for (int i : list) {
    if (i < 0 || size_t(i) >= points) {
      KLOGW(LOG_MODULE_KELO_BEAUTY, "makeup uv {}: index {} outside {} points, dropped", what, i, points);
      return {};
    }
  }
  return list;
}

// uv, its midpoints, uv again, the midpoints again: one half per eye.
std::vector<float> BothEyes(const std::vector<float>& uv, const std::vector<int>& pairs) {
  const std::vector<float> mid = calcInterpolatePoints(uv, pairs);
  std::vector<float> out;
  out.reserve(2 * (uv.size() + mid.size()));
  for (int eye = 0; eye < 2; ++eye) {
    out.insert(out.end(), uv.begin(), uv.end());
    out.insert(out.end(), mid.begin(), mid.end());
  }
  return out;
}

// The list, then each entry plus offset.
void Doubled(std::vector<int>& list, int offset) {
  const size_t n = list.size();
  for (size_t i = 0; i < n; ++i) list.push_back(list[i] + offset);
}

}  // namespace

void MakeUpController::LoadUVData() {
  ReadFile(kV2, uv_map_v2);
  // The eye triangles are doubled in place; the file's own list is kept so a reload whose file is
  // missing doubles the same list again, not the doubled one.
  if (ReadFile(kV1, uv_map)) eye_triangles_raw = uv_map.triangle_new;
  ReadFile(kOld, uv_map_old);
  // The old set has no template size of its own: it takes the newer one's unless it gave one.
  if (uv_map_old.face_img_width == 0 && uv_map_old.face_img_height == 0) {
    uv_map_old.face_img_width = uv_map.face_img_width;
    uv_map_old.face_img_height = uv_map.face_img_height;
  }
}

void MakeUpController::BuildDerivedLists() {
  eye_points = BothEyes(uv_map.uv_new, uv_map.eye_interpolate);
  eye_points_v2 = BothEyes(uv_map_v2.uv_new, uv_map_v2.eye_interpolate);
  eye_points_v2_standard = BothEyes(uv_map_v2.uv_new_standard, uv_map_v2.eye_interpolate);
  // Triangles address one eye's points (the raw points and their midpoints).
  uv_map.triangle_new = Checked(eye_triangles_raw, eye_points.size() / 4, "triangle_new");
  Doubled(uv_map.triangle_new, int(eye_points.size() / 4));
  eye_points_old = BothEyes(uv_map_old.uv_new, uv_map_old.eye_interpolate);
  eye_triangles_old = Checked(uv_map_old.triangle_new2, eye_points_old.size() / 4, "triangle_new2");
  Doubled(eye_triangles_old, int(eye_points_old.size() / 4));
}

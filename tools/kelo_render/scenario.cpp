#include "scenario.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <exception>
#include <fstream>
#include <stdexcept>

#include "core/api/kelo_ai_types.h"
#include "core/api/kelo_settings_api.h"
#include "core/api/kelo_package_api.h"
#include "package_sealer.h"

namespace {

using nlohmann::json;

struct Mapping {
  float x0 = 0, y0 = 0, sx = 1, sy = 1;
  float X(float x) const { return (x - x0) * sx; }
  float Y(float y) const { return (y - y0) * sy; }
};

void MapPointList(json& face, const char* key, const Mapping& m, std::vector<float>* keep) {
  auto it = face.find(key);
  if (it == face.end()) return;
  json& list = *it;
  for (size_t i = 0; i + 1 < list.size(); i += 2) {
    list[i] = m.X(list[i].get<float>());
    list[i + 1] = m.Y(list[i + 1].get<float>());
  }
  if (keep) keep->insert(keep->end(), list.begin(), list.end());
}

// mask = A p_picture + t and p_picture = p_input / s + offset: A' = A / s, t' = A offset + t.
void MapMatrix(json& M, const Mapping& m) {
  if (!M.is_array() || M.size() < 6) throw std::runtime_error("a matrix of the scenario has fewer than 6 values");
  const float a = M[0], b = M[1], c = M[2], d = M[3], e = M[4], f = M[5];
  M = {a / m.sx, b / m.sy, a * m.x0 + b * m.y0 + c, d / m.sx, e / m.sy, d * m.x0 + e * m.y0 + f};
}

// The skin mask's matrix and each spot-removal result's, from picture to input pixels.
void MapFrameMatrices(json& frame, const Mapping& m) {
  if (auto it = frame.find("skin_matrix"); it != frame.end()) MapMatrix(*it, m);
  if (auto it = frame.find("delspot"); it != frame.end() && it->is_array())
    for (json& spot : *it)
      if (auto matrix = spot.find("matrix"); matrix != spot.end()) MapMatrix(*matrix, m);
}

void Dot(std::vector<unsigned char>& rgba, int w, int h, float x, float y, const unsigned char (&c)[3], int r) {
  const int cx = static_cast<int>(std::lround(x)), cy = static_cast<int>(std::lround(y));
  for (int py = cy - r; py <= cy + r; ++py)
    for (int px = cx - r; px <= cx + r; ++px) {
      if (px < 0 || py < 0 || px >= w || py >= h) continue;
      unsigned char* p = &rgba[(size_t(py) * w + px) * 4];
      p[0] = c[0], p[1] = c[1], p[2] = c[2], p[3] = 255;
    }
}

}  // namespace

bool MapScenario(const std::string& path, int width, int height, std::string& mapped_json, ScenarioPoints& points,
                 std::string& error, const std::vector<float>& band_override) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot read scenario " + path;
    return false;
  }
  try {
    json doc = json::parse(in);
    if (!band_override.empty()) doc["band"] = band_override;
    Mapping m;
    if (doc.contains("band")) {
      const json& band = doc["band"];
      if (!band.is_array() || band.size() != 4 || band[2].get<float>() <= 0 || band[3].get<float>() <= 0)
        throw std::runtime_error("\"band\" must be [x, y, width, height]");
      m = {band[0].get<float>(), band[1].get<float>(), float(width) / band[2].get<float>(),
           float(height) / band[3].get<float>()};
    }
    for (json& frame : doc.at("frames")) {
      for (json& face : frame["faces"]) {
        MapPointList(face, "landmarks", m, &points.landmarks);
        MapPointList(face, "dense_landmarks", m, &points.dense);
        MapPointList(face, "landmarks_extra", m, &points.extra);
        MapPointList(face, "rect", m, nullptr);
      }
      MapFrameMatrices(frame, m);
    }
    doc.erase("band");
    doc.erase("about");
    mapped_json = doc.dump();
  } catch (const std::exception& e) {
    error = "scenario " + path + ": " + e.what();
    return false;
  }
  return true;
}

bool LoadScenarioAsHost(const std::string& mapped_json, std::string& error) {
  namespace kp = kelo::pack;
  try {
    const kp::Bytes box = kp::NewSecretKey();
    kp::Bytes secret, root;
    kp::NewSigningKey(secret, root);
    const kp::Bytes model(mapped_json.begin(), mapped_json.end());
    const kp::Bytes sealed = kp::SealEnvelope(kp::SignArchive(model, kp::Signer{secret, {}}, false), box, false);
    if (vkSetPackageKeys(box.data(), int(box.size()), root.data(), int(root.size()), nullptr, 0) != 1) {
      error = "vkSetPackageKeys refused the run's keys";
      return false;
    }
    if (vkLoadAIModelFromPackage(sealed.data(), int(sealed.size()), static_cast<int>(VKAITYPE_FACEPROCESSOR)) != 1) {
      error = "vkLoadAIModelFromPackage refused the scenario (see the log above)";
      return false;
    }
  } catch (const std::exception& e) {
    error = std::string("sealing the scenario failed: ") + e.what();
    return false;
  }
  return true;
}

void DrawPoints(const ScenarioPoints& points, int width, int height, std::vector<unsigned char>& rgba) {
  static const unsigned char kCyan[3] = {0, 255, 255}, kRed[3] = {255, 0, 0}, kYellow[3] = {255, 255, 0};
  const int r = std::max(1, width / 640);
  const auto draw = [&](const std::vector<float>& list, const unsigned char (&c)[3], int radius) {
    for (size_t i = 0; i + 1 < list.size(); i += 2) Dot(rgba, width, height, list[i], list[i + 1], c, radius);
  };
  draw(points.dense, kCyan, r);
  draw(points.extra, kYellow, r);
  draw(points.landmarks, kRed, r);
}

/*
 * Moves a scenario's coordinates from source-picture pixels to the pixels of a target picture.
 * MapScenario derives one Mapping from the band, applies it to the faces' points, which it also
 * collects for the caller, and its inverse to the frames' matrices. The helpers throw on bad data,
 * and MapScenario turns that into its error text. ParsePictureSize stands apart and shares no
 * state with it.
 */
#include "scenario_fit.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdlib>
#include <exception>
#include <stdexcept>

#include "file_read.h"

namespace {

using nlohmann::json;

// The defaults leave coordinates unchanged, as for a scenario without a band. Band [100, 50, 400,
// 200] in an 800x600 picture gives sx 2 and sy 3, so (150, 70) becomes (100, 60).
struct Mapping {
  float x0 = 0, y0 = 0, sx = 1, sy = 1;
  float X(float x) const { return (x - x0) * sx; }
  float Y(float y) const { return (y - y0) * sy; }
};

// Rewrites the x, y pairs in place and appends them to `keep`, so faces and frames accumulate in
// document order. A missing key is skipped.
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
  // With sx 2, x0 100 and the row (1, 0, 0), the new row is (0.5, 0, 100): input x 100 gives 150,
  // its source x.
  M = {a / m.sx, b / m.sy, a * m.x0 + b * m.y0 + c, d / m.sx, e / m.sy, d * m.x0 + e * m.y0 + f};
}

// The skin mask's matrix and each spot-removal result's, from picture to input pixels.
void MapFrameMatrices(json& frame, const Mapping& m) {
  if (auto it = frame.find("skin_matrix"); it != frame.end()) MapMatrix(*it, m);
  if (auto it = frame.find("delspot"); it != frame.end() && it->is_array())
    for (json& spot : *it)
      if (auto matrix = spot.find("matrix"); matrix != spot.end()) MapMatrix(*matrix, m);
}

}  // namespace

bool MapScenario(const std::string& path, int width, int height, std::string& mapped_json, ScenarioPoints& points,
                 std::string& error, const std::vector<float>& band_override) {
  std::vector<unsigned char> text;
  std::string reason;
  if (!ReadWholeFile(path, text, reason)) {
    error = "cannot read scenario " + path + ": " + reason;
    return false;
  }
  try {
    json doc = json::parse(text.begin(), text.end());
    if (!band_override.empty()) doc["band"] = band_override;
    Mapping m;
    if (doc.contains("band")) {
      const json& band = doc["band"];
      // Width and height are divisors below, so zero and negative values stop here, for an
      // override too.
      if (!band.is_array() || band.size() != 4 || band[2].get<float>() <= 0 || band[3].get<float>() <= 0)
        throw std::runtime_error("\"band\" must be [x, y, width, height]");
      m = {band[0].get<float>(), band[1].get<float>(), float(width) / band[2].get<float>(),
           float(height) / band[3].get<float>()};
    }
    // A missing "frames" throws, while a frame without "faces" gets a null there and the loop runs
    // zero times.
    for (json& frame : doc.at("frames")) {
      for (json& face : frame["faces"]) {
        MapPointList(face, "landmarks", m, &points.landmarks);
        MapPointList(face, "dense_landmarks", m, &points.dense);
        MapPointList(face, "landmarks_extra", m, &points.extra);
        MapPointList(face, "rect", m, nullptr);
      }
      MapFrameMatrices(frame, m);
    }
    // The coordinates are now in target pixels; a band left in would apply again if the result
    // were mapped once more.
    doc.erase("band");
    doc.erase("about");
    mapped_json = doc.dump();
  } catch (const std::exception& e) {
    error = "scenario " + path + ": " + e.what();
    return false;
  }
  return true;
}

bool ParsePictureSize(const std::string& text, int& width, int& height) {
  const size_t x = text.find('x');
  if (x == std::string::npos) return false;
  long sides[2] = {0, 0};
  const std::string parts[2] = {text.substr(0, x), text.substr(x + 1)};
  for (int i = 0; i < 2; ++i) {
    const std::string& part = parts[i];
    // Digits only: strtol alone would take a sign or leading spaces.
    if (part.empty() || part.find_first_not_of("0123456789") != std::string::npos) return false;
    // strtol reports overflow through errno but does not clear it on success, so an old ERANGE
    // would reject a good number.
    errno = 0;
    sides[i] = std::strtol(part.c_str(), nullptr, 10);
    if (errno == ERANGE || sides[i] < 1 || sides[i] > kLargestPictureSide) return false;
  }
  width = static_cast<int>(sides[0]);
  height = static_cast<int>(sides[1]);
  return true;
}

/*
 * Loads a scenario as the face model and draws its points over an image. The loader signs the
 * JSON, seals it with keys made in the same call, and hands the library first the keys and then
 * the envelope.
 */
#include "scenario.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "core/api/kelo_ai_types.h"
#include "core/api/kelo_settings_api.h"
#include "core/api/kelo_package_api.h"
#include "package_sealer.h"

namespace {

// Fills a square of side 2r+1 around the rounded point, opaque and clipped pixel by pixel, so
// points at or beyond the edge are fine. rgba must hold w*h*4 bytes.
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

bool LoadScenarioAsHost(const std::string& mapped_json, std::string& error) {
  namespace kp = kelo::pack;
  try {
    const kp::Bytes box = kp::NewSecretKey();
    kp::Bytes secret, root;
    kp::NewSigningKey(secret, root);
    const kp::Bytes model(mapped_json.begin(), mapped_json.end());
    const kp::Bytes sealed = kp::SealEnvelope(kp::SignArchive(model, kp::Signer{secret, {}}, false), box, false);
    // The box key and the public root must match those used for sealing; the signing secret is not
    // passed on.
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
  // A width of 1920 gives radius 3, and anything below 1280 gives 1.
  const int r = std::max(1, width / 640);
  const auto draw = [&](const std::vector<float>& list, const unsigned char (&c)[3], int radius) {
    // Lists are x,y pairs; an odd last value is ignored.
    for (size_t i = 0; i + 1 < list.size(); i += 2) Dot(rgba, width, height, list[i], list[i + 1], c, radius);
  };
  // Later lists cover earlier ones, so landmarks stay on top.
  draw(points.dense, kCyan, r);
  draw(points.extra, kYellow, r);
  draw(points.landmarks, kRed, r);
}

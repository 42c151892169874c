/*
 * Looks up float lists by key and blends values, either between neighbouring entries of a looping
 * track or between two given values. Both map overloads share one template, and both samplers take
 * wrapped indices from one helper, which they call only after ruling out an empty track.
 */
#include "modules/avt_components/instance/float_tracks.h"

namespace Controller {
namespace {

template <class Table>
std::vector<float> LookupWithFallback(Table& table, const std::string& key, std::vector<float> fallback) {
  const auto it = table.find(key);
  if (it == table.end()) return fallback;
  std::vector<float> out = it->second;
  // Only the missing tail comes from the fallback: a stored {5} with fallback {1, 2, 3} gives {5,
  // 2, 3}. The top-up is made on a copy, so the table keeps its shorter list.
  if (out.size() < fallback.size()) out.insert(out.end(), fallback.begin() + out.size(), fallback.end());
  return out;
}

// The two neighbouring entries of a looping track of n > 0 entries.
struct TrackPair {
  size_t first;
  size_t second;
};

TrackPair Neighbours(int frame, size_t n) {
  const long long count = static_cast<long long>(n);
  // The remainder of a negative frame is negative, so count is added before the second remainder:
  // frame -1 of 4 entries gives -1, then 3, and the pair (3, 0). A single entry is its own
  // neighbour.
  const long long i0 = ((static_cast<long long>(frame) % count) + count) % count;
  return {static_cast<size_t>(i0), static_cast<size_t>((i0 + 1) % count)};
}

}  // namespace

std::vector<float> LookupFromMap(std::map<std::string, std::vector<float>>& table, std::string key,
                                 std::vector<float> fallback) {
  return LookupWithFallback(table, key, std::move(fallback));
}

std::vector<float> LookupFromMap(std::unordered_map<std::string, std::vector<float>>& table, std::string key,
                                 std::vector<float> fallback) {
  return LookupWithFallback(table, key, std::move(fallback));
}

glm::vec3 LinearFilterSample(const std::vector<glm::vec3>& track, int frame, float weight, glm::vec3 fallback) {
  if (track.empty()) return fallback;
  const TrackPair p = Neighbours(frame, track.size());
  return (1.0f - weight) * track[p.first] + weight * track[p.second];
}

float LinearFilterSample(const std::vector<float>& track, int frame, float weight, float fallback) {
  if (track.empty()) return fallback;
  const TrackPair p = Neighbours(frame, track.size());
  // Blends in double and narrows once at the end, while the vec3 overload stays in float.
  const double w = weight;
  return static_cast<float>((1.0 - w) * track[p.first] + w * track[p.second]);
}

float MixFloat(float a, float b, float t) { return (1.0f - t) * a + t * b; }
glm::vec3 MixVec3(glm::vec3 a, glm::vec3 b, float t) { return (1.0f - t) * a + t * b; }
glm::vec4 MixVec4(glm::vec4 a, glm::vec4 b, float t) { return (1.0f - t) * a + t * b; }

}  // namespace Controller

// The process-wide table of colour transfers: pairs of a source and a target colour (0..255) with
// the hue, saturation and lightness shift that recolours one into the other. Data bundles preload
// it from their "hue_saturation.json"; their records are their item's, found only for the avatars
// those bundles configure, and go with the item; the searches' results are the library's, found
// for every avatar. Records are appended, and the first record of a pair is the one that counts:
// the asker's own first, then the library's. Read and written on the host's calling thread under
// the context's mutex; it has no lock of its own.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include <glm/vec3.hpp>
#include <nlohmann/json.hpp>

namespace Controller {

struct HueSaturationRecord {
  std::array<uint32_t, 3> source{0, 0, 0};
  std::array<uint32_t, 3> target{0, 0, 0};
  // Hue as a fraction of a turn, saturation and lightness as fractions.
  std::array<float, 3> shift{0.0f, 0.0f, 0.0f};
  // The item whose bundle gave it; null for the library's own.
  const void* owner = nullptr;
};

// One pass of the colour search: the grid steps it used (hue in degrees, saturation and lightness
// in percent) and the candidates it evaluated.
struct HueSaturationPass {
  std::array<int, 3> steps{0, 0, 0};
  int64_t evaluations = 0;
};

// The outcome of a narrowing grid search for the shift from one colour to another.
struct HueSaturationSearch {
  std::array<int, 3> best{0, 0, 0};  // degrees, percent, percent
  glm::vec3 colour{0.0f};           // the best candidate, 0..1
  float distance = 0.0f;            // its squared Lab distance to the target
  std::vector<HueSaturationPass> passes;
};

class ColorManager {
 public:
  static ColorManager& Inst();

  // The records of the value's "hue_saturation_params" array, appended in array order; nothing
  // for a value that is not an object or has no such array.
  static std::vector<HueSaturationRecord> ReadHusSaturationParams(const nlohmann::json& content);
  void LoadHusSaturationParams(const nlohmann::json& content);
  // Appends records read beforehand, so a bundle that fails to load later appends nothing, as the
  // records of `owner` (the bundle's item; null: the library's).
  void AppendHusSaturationRecords(const std::vector<HueSaturationRecord>& records, const void* owner = nullptr);
  // The item goes, and with it the records its bundles gave.
  void ForgetRecordsOf(const void* owner);

  const std::vector<HueSaturationRecord>& Records() const { return m_records; }

  // The shift that recolours `source` into `target` (both 0..255) for an avatar configured by the
  // items `readers` (its data bundles): the first record of the pair of those items, else the
  // library's first, else (0, 0, 0) for colours already close, else the best point of a narrowing
  // grid search, which is appended to the table as the library's. Another item's records are not
  // found.
  glm::vec3 GetHueSaturationParam(glm::vec3 source, glm::vec3 target, std::span<const void* const> readers = {});
  // The coarse-to-fine search alone: passes of the hue, saturation and lightness grid, each
  // around the previous best with a finer step, until every step is 1.
  static HueSaturationSearch SearchHueSaturation(glm::vec3 source, glm::vec3 target);
  // The target's hue and saturation with the lightness shift from the source to it; the table is
  // not used.
  static glm::vec3 GetHueSaturationShadingParam(glm::vec3 source, glm::vec3 target);

  ColorManager(const ColorManager&) = delete;
  ColorManager& operator=(const ColorManager&) = delete;

 private:
  ColorManager() = default;

  std::vector<HueSaturationRecord> m_records;
};

}  // namespace Controller

// uv_anim.bin files made by our own writer, and flip-book configs as mesh packages give them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "modules/avt_components/behaviour/uv_anim_data.h"
#include "tests/modules/avt_components/bundles/light_fixtures.h"

namespace Controller::test {

using UVClips = std::vector<std::pair<std::string, std::vector<int32_t>>>;

// The "UVAnim" header of the clips, each with an "IndexArray" channel of its ids.
inline nlohmann::json UVAnimHeader(kelo::test::LightBinWriter& w, double fps, int frames, const UVClips& clips) {
  nlohmann::json array = nlohmann::json::array();
  for (const auto& [name, ids] : clips) array.push_back({{"Name", name}, {"IndexArray", w.Ints(ids)}});
  return {{"SourceFile", "fixture"}, {"UVAnim", {{"Fps", fps}, {"FrameNum", frames}, {"Array", array}}}};
}

inline std::vector<uint8_t> UVAnimBin(double fps, int frames, const UVClips& clips) {
  kelo::test::LightBinWriter w("ANUV");
  const nlohmann::json header = UVAnimHeader(w, fps, frames, clips);
  return w.Finish(header);
}

inline UVAnimData Decoded(double fps, int frames, const UVClips& clips, uint64_t layer = 0) {
  UVAnimData data;
  if (!Deserialize(UVAnimBin(fps, frames, clips), data)) ADD_FAILURE() << "fixture refused";
  data.layer_hash_code = layer;
  return data;
}

// A flip-book of `frames` cells on a rows x columns sheet.
inline UVConfig Sheet(int32_t type, int32_t frames, float fps, int32_t rows, int32_t columns) {
  UVConfig c;
  c.uv_anim_type = type;
  c.uv_anim_frame_num = frames;
  c.uv_anim_fps_rate = fps;
  c.uv_anim_row = rows;
  c.uv_anim_column = columns;
  c.row_scale = 1.0f / float(rows);
  c.column_scale = 1.0f / float(columns);
  return c;
}

}  // namespace Controller::test

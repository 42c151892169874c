// Item scenes of 1,000 entities: reading scene.json into records, and building the entities on
// the context, read against a bare JSON parse of the same document.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/alloc_counter.h"
#include "common/zip_file.h"
#include "core/item_create.h"
#include "core/kelo_context.h"
#include "core/raw_item.h"
#include "core/scene_parser.h"
#include "tests/support/zip_writer.h"

namespace {

// Sets both the size of the generated scene and the divisor of the per-entity figures, so the two
// stay in step.
constexpr int kEntities = 1000;

// Every entity: a transform, a two-frame sprite, a box collider and a clip shared by all;
// with scripts, also a script component with settings.
std::vector<unsigned char> SceneText(bool scripts) {
  std::string s = R"({"scene": [)";
  for (int i = 0; i < kEntities; ++i) {
    const std::string n = std::to_string(i);
    if (i) s += ",";
    // Entity 7 is named "e7" and has 7 at index 12 of its localtrans, so names and transforms
    // differ while the rest repeats. The raw string closes anim_list and its component but leaves
    // the components array open for the optional script.
    s += R"({"name": "e)" + n + R"(", "components": [
      {"type": "transform", "localtrans": [1,0,0,0, 0,1,0,0, 0,0,1,0, )" + n + R"(,0,0,1]},
      {"type": "sprite", "fps": 12, "sort_layer": 1, "order_layer": 2, "texture_frames": [
        {"v": [-8,-8,8,8], "vt": [0,0,0.5,1], "bigtexidx": 0}, {"v": [-8,-8,8,8], "vt": [0.5,0,1,1], "bigtexidx": 1}]},
      {"type": "collidershape2d", "shapetype": "aabb", "v": [-4,-4,4,4]},
      {"type": "anim_curves", "anim_list": [
        {"md5": "wave", "json_path": "wave.json", "bin_path": "wave.bin", "active": true, "blend_ratio": 1}]})";
    if (scripts)
      s += R"(, {"type": "script", "path": "e.js", "script_type": "js", "properties": {"id": )" + n + "}}";
    // Closes the components array and the entity, with or without the script component.
    s += "]}";
  }
  s += "]}";
  return {s.begin(), s.end()};
}

std::shared_ptr<CRawItem> SceneItem() {
  // Twelve floats are 48 bytes, just what the two sections describe: 4 frames of 4 bytes from
  // offset 0, then 4 frames of 8 bytes from offset 16, ending at 48.
  std::vector<float> frames(12, 0.5f);
  std::string bin(frames.size() * sizeof(float), '\0');
  std::memcpy(bin.data(), frames.data(), bin.size());
  kelo::test::ZipWriter zip;
  zip.Add("wave.json", R"({"md5": "wave", "total_frame_num": 4, "fps": 20, "section_desc": [
      {"section_type": 1, "offset": 0, "frame_unit_size": 4, "frame_num": 4},
      {"section_type": 2, "offset": 16, "frame_unit_size": 8, "frame_num": 4}]})");
  // The entry names must match json_path, bin_path and the script path written by SceneText.
  zip.Add("wave.bin", bin);
  zip.Add("e.js", "({ OnAwake: function () {} })");
  return std::make_shared<CRawItem>(
      std::make_shared<CVeraRUD::CZipFile>(std::make_shared<std::vector<unsigned char>>(zip.Finish())));
}

// Seconds of CPU per entity (shown with a unit prefix, "u" for microseconds).
void PerEntity(benchmark::State& state) {
  // The inverted rate is time divided by entities: 200 iterations in 0.4 s of CPU give 0.4 /
  // 200,000 s, or 2 microseconds.
  state.counters["per_entity"] = benchmark::Counter(double(state.iterations()) * kEntities,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_JsonParseScene1000(benchmark::State& state) {
  const std::vector<unsigned char> text = SceneText(false);
  // The parsed document is a temporary, so freeing it is part of the measured time.
  for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(text.begin(), text.end()));
  PerEntity(state);
}
BENCHMARK(BM_JsonParseScene1000)->Unit(benchmark::kMillisecond);

void BM_ReadSceneDescription1000(benchmark::State& state) {
  const std::vector<unsigned char> text = SceneText(false);
  // Kept across iterations, so any storage it retains is there for the next pass; growth in the
  // first pass is still counted.
  kelo::SceneDescription scene;
  std::string error;
  const long before = kelo::bench::CppAllocations();
  for (auto _ : state) {
    kelo::ReadSceneDescription(text, scene, error);
    benchmark::DoNotOptimize(scene.entities.data());
  }
  state.counters["allocs_per_entity"] =
      double(kelo::bench::CppAllocations() - before) / double(state.iterations()) / kEntities;
  PerEntity(state);
}
BENCHMARK(BM_ReadSceneDescription1000)->Unit(benchmark::kMillisecond);

// The whole reader on the context; the entities are removed again outside the timing.
void ParseSceneOnContext(benchmark::State& state, bool scripts) {
  const std::vector<unsigned char> text = SceneText(scripts);
  // Made once, outside the timing; every pass parses into this same item.
  const int handle = kelo::CreateItemLocked(SceneItem(), {}, "({})");
  for (auto _ : state) {
    if (!g_context.ParseScene(handle, text)) state.SkipWithError("scene not parsed");
    state.PauseTiming();
    // A reference, so that clear() below empties the context's own list and not a copy.
    std::vector<kelo::Entity>& entities = g_context.m_scene_entities[handle];
    // UnloadScene must not change this vector, or the loop would go on with invalid iterators.
    for (kelo::Entity e : entities) g_context.UnloadScene(e);
    // Without this, entities already unloaded would stay listed under the handle for the next
    // pass.
    entities.clear();
    state.ResumeTiming();
  }
  PerEntity(state);
  // Comes after the loop because each ParseScene call needs the handle.
  g_context.DestroyAllItems();
}

void BM_ParseScene1000(benchmark::State& state) { ParseSceneOnContext(state, false); }
BENCHMARK(BM_ParseScene1000)->Unit(benchmark::kMillisecond);

void BM_ParseScene1000WithScripts(benchmark::State& state) { ParseSceneOnContext(state, true); }
BENCHMARK(BM_ParseScene1000WithScripts)->Unit(benchmark::kMillisecond);

}  // namespace

// Binding a configuration data bundle to the current scene (its files read from the package, the
// component built, the scene configured) against parsing the same JSON texts and decoding the
// same PNGs straight from memory. The bundle holds about 200 KB of JSON over seven files and four
// 256 x 256 images, stored uncompressed so both sides start from the same bytes.
#include <benchmark/benchmark.h>

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/controller_session.h"
#include "support/zip_writer.h"

namespace {

using nlohmann::json;
using Files = std::vector<std::pair<std::string, std::string>>;

// Builds one fixed set of files and uses it in two ways: packed into an item that is bound to the
// scene on each iteration, or fed straight to the JSON parser and the PNG decoder. Both benchmarks
// call BundleFiles, whose constant seeds and counts give the same contents each time, and both
// report json_kb through JsonBytes. The bind case needs its ControllerSession alive for the whole
// loop, while the raw case needs no controller.
constexpr int kImageSide = 256;

// A noisy gradient, so the PNG is not one long run.
std::string Image(uint32_t seed) {
  std::vector<uint8_t> px(static_cast<size_t>(kImageSide) * kImageSide * 4);
  uint32_t state = seed;
  for (size_t i = 0; i < px.size(); i += 4) {
    // Unsigned arithmetic wraps by definition, so a given seed yields the same picture on each
    // run.
    state = state * 1664525u + 1013904223u;
    // i advances by 4 bytes, so i / 4 is the pixel number: pixel 257 lies at x 1, y 1. Coordinates
    // end at 255 and just fit a byte; a larger kImageSide would wrap them.
    const auto x = static_cast<uint8_t>((i / 4) % kImageSide), y = static_cast<uint8_t>((i / 4) / kImageSide);
    px[i] = x;
    px[i + 1] = y;
    // Keeps five bits, so the noise stays within 0 to 31.
    px[i + 2] = static_cast<uint8_t>((state >> 24) & 0x1F);
    px[i + 3] = 255;
  }
  std::string out;
  // The lambda captures nothing, as the C callback requires, and reaches the output string through
  // ctx. The last argument is the row stride in bytes.
  stbi_write_png_to_func(
      [](void* ctx, void* data, int size) { static_cast<std::string*>(ctx)->append(static_cast<char*>(data), size); },
      &out, kImageSide, kImageSide, 4, px.data(), kImageSide * 4);
  return out;
}

Files BundleFiles() {
  json data = {{"shadow_map_size", 2048}, {"skeleton_capacity_size", 80.0}, {"num_basic_facial_bs", 47},
               {"render_order", {"body", "cloth", "hair", "hat"}}, {"color_keys", {"bench_a_color", "bench_b_color"}}};
  for (int i = 0; i < 60; ++i) data["value_" + std::to_string(i)] = 0.5 + i;
  json groups = json::array();
  for (int g = 0; g < 8; ++g) {
    json entry = {{"mesh", "mesh_" + std::to_string(g)}, {"share_vertex", json::array()}};
    // Each group takes every third index from its own offset: group 2 holds 2, 5, 8 and so on.
    // Eight groups of 2400 make 19200 indices.
    for (int v = 0; v < 2400; ++v) entry["share_vertex"].push_back(v * 3 + g);
    // The explicit array call makes each group an array holding one object, so share_normal is an
    // array of arrays.
    groups.push_back(json::array({entry}));
  }
  data["share_normal"] = groups;
  // A null json value becomes an object on its first operator[] and an array on its first
  // push_back, so the palettes need no set-up. This gives 20 palettes of 40 colours.
  json colors;
  for (int p = 0; p < 20; ++p)
    for (int c = 0; c < 40; ++c)
      colors["palette_" + std::to_string(p)].push_back(
          {{"r", 10.5 + c}, {"g", 20.25 + p}, {"b", 30.0}, {"intensity", 0.5}, {"weight", 1.0}});
  // Keys join two neighbouring bones, as in "Bone_0; Bone_1"; 60 meshes with 6 keys each give 360
  // transforms.
  json transforms;
  for (int m = 0; m < 60; ++m)
    for (int e = 0; e < 6; ++e)
      transforms["mesh_" + std::to_string(m)]["Bone_" + std::to_string(e) + "; Bone_" + std::to_string(e + 1)] = {
          {"translate", {0.1, 0.2, 0.3}}, {"rotate", {0.0, 0.0, 0.0, 1.0}}, {"scale", {1.0, 1.0, 1.0}}};
  // Three nested levels, 8 by 12 by 16, give 1536 numbers.
  json deformation;
  for (int r = 0; r < 8; ++r)
    for (int g = 0; g < 12; ++g)
      for (int v = 0; v < 16; ++v)
        deformation["res_" + std::to_string(r)]["group_" + std::to_string(g)]["value_" + std::to_string(v)] = 0.25 * v;
  json expressions;
  for (int e = 0; e < 40; ++e)
    expressions["expression_postprocess"].push_back(
        {{"name", "expr_" + std::to_string(e)}, {"index", e}, {"range", {0.0, 1.0}},
         {"bs_list", {{{"name", "bs_" + std::to_string(e)}, {"index", e + 1}, {"range", {0.0, 0.5}},
                       {"enable_max", true}}}}});
  Files files{{"builtin_info.json", R"({"name": "data"})"},
              {"data.json", data.dump()},
              {"color.json", colors.dump()},
              {"bone_transform_map.json", transforms.dump()},
              {"deformation_config.json", deformation.dump()},
              {"expression_postprocess.json", expressions.dump()},
              {"sharetextures.json", R"({"lut": "a.png", "spmap": "b.png", "ramp": "c.png", "detail": "d.png"})"}};
  uint32_t seed = 1;
  // Seeds run from 1 to 4, so the four images differ. The files sit under textures/, while
  // sharetextures.json gives the bare names.
  for (const char* name : {"a.png", "b.png", "c.png", "d.png"}) files.push_back({std::string("textures/") + name, Image(seed++)});
  return files;
}

size_t JsonBytes(const Files& files) {
  size_t bytes = 0;
  // The length test comes first because size() - 5 would wrap around on a shorter name.
  for (const auto& [name, content] : files)
    if (name.size() > 5 && name.compare(name.size() - 5, 5, ".json") == 0) bytes += content.size();
  return bytes;
}

void BM_AvatarDataBundleBind(benchmark::State& state) {
  kelo::bench::ControllerSession session;
  if (!session.ok()) {
    state.SkipWithError("no controller");
    return;
  }
  const Files files = BundleFiles();
  kelo::test::ZipWriter zip;
  for (const auto& [name, content] : files) zip.Add(name, content, {kelo::test::ZipWriter::Method::kStored});
  int item = kelo::test::CreateItem(zip.Finish());
  const int scene = static_cast<int>(session.scene().handle);
  // The same item is bound again each time with no unbind between, so a repeated bind must also
  // return 1.
  for (auto _ : state)
    if (vkBindItemsToScene(scene, &item, 1) != 1) state.SkipWithError("the bundle was not bound");
  state.counters["json_kb"] = static_cast<double>(JsonBytes(files)) / 1024.0;
}
BENCHMARK(BM_AvatarDataBundleBind)->Unit(benchmark::kMillisecond);

// Baseline: the same JSON texts parsed and the same PNGs decoded to RGBA, from memory.
void BM_AvatarDataBundleRawParseAndDecode(benchmark::State& state) {
  const Files files = BundleFiles();
  for (auto _ : state) {
    for (const auto& [name, content] : files) {
      if (name.compare(name.size() - 4, 4, ".png") == 0) {
        int w = 0, h = 0, channels = 0;
        // The final 4 asks for RGBA output whatever channel count the file has.
        stbi_uc* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(content.data()),
                                                static_cast<int>(content.size()), &w, &h, &channels, 4);
        benchmark::DoNotOptimize(pixels);
        stbi_image_free(pixels);
      } else {
        json parsed = json::parse(content);
        benchmark::DoNotOptimize(parsed);
      }
    }
  }
  state.counters["json_kb"] = static_cast<double>(JsonBytes(files)) / 1024.0;
}
BENCHMARK(BM_AvatarDataBundleRawParseAndDecode)->Unit(benchmark::kMillisecond);

}  // namespace

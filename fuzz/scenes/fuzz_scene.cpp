// Scene documents through the reader alone, then, when no entity script could name fuzzed
// text as its source, through item creation on the context: entities, components, clips,
// the awake step, bundle activation and the texture look-up, and destruction.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/zip_file.h"
#include "core/item_create.h"
#include "core/kelo_context.h"
#include "core/raw_item.h"
#include "core/scene_parser.h"
#include "fuzz/input_parts.h"
#include "tests/support/zip_writer.h"
#include "utils/log.h"
#include "utils/str_tool.h"

namespace {

constexpr const char* kEntityScript =
    "({ OnAwake: function () { this.seen = JSON.parse(this.properties); this.id = this.gameObject; } })";

bool ScriptsAreSafe(const kelo::SceneDescription& scene) {
  for (const kelo::SceneEntity& e : scene.entities) {
    for (const kelo::SceneComponent& c : e.components) {
      const auto* script = std::get_if<kelo::SceneScript>(&c);
      if (!script) continue;
      // Only the fixed script or an entry that does not exist: fuzzed text could loop forever.
      std::string path = script->path;
      StrTool::ToLower(path);
      if (path == "scene.json" || path == "clip.json" || path == "clip.bin") return false;
      // Every settings text must be JSON again.
      if (nlohmann::json::parse(script->properties, nullptr, false).is_discarded()) std::abort();
    }
  }
  return true;
}

void RunItem(const std::vector<unsigned char>& scene, const std::vector<unsigned char>& clip,
             const std::vector<unsigned char>& frames) {
  kelo::test::ZipWriter zip;
  zip.Add("scene.json", scene, {kelo::test::ZipWriter::Method::kStored, false});
  zip.Add("clip.json", clip, {kelo::test::ZipWriter::Method::kStored, false});
  zip.Add("clip.bin", frames, {kelo::test::ZipWriter::Method::kStored, false});
  zip.Add("s.js", kEntityScript);
  auto item = std::make_shared<CRawItem>(
      std::make_shared<CVeraRUD::CZipFile>(std::make_shared<std::vector<unsigned char>>(zip.Finish())));
  item->m_big_textures.resize(2);
  const int handle = kelo::CreateItemLocked(item, {}, "({})");
  if (handle > 0) {
    const int list[] = {handle, handle + 1};
    g_context.ActivateBundles(2, list, kelo::ECS_STATE_BUNDLE);
    auto it = g_context.m_scene_entities.find(handle);
    if (it != g_context.m_scene_entities.end()) {
      for (kelo::Entity e : it->second) {
        for (uint16_t index : {0, 1, 2, 65535}) {
          if (g_context.getTextureForEnity(e, index)) std::abort();  // every entry is empty
        }
      }
    }
    g_context.DeactivateBundles(2, list, kelo::ECS_STATE_BUNDLE);
  }
  g_context.DestroyAllItems();
  if (!g_context.m_entity_handles.empty()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    kelo::Log::Instance()->SetLogLevel(6);
    return true;
  }();
  (void)quiet;
  const uint8_t* at = data;
  const uint8_t* end = data + size;
  const std::vector<unsigned char> scene = kelo::fuzz::NextPart<std::vector<unsigned char>>(at, end);
  const std::vector<unsigned char> clip = kelo::fuzz::NextPart<std::vector<unsigned char>>(at, end);
  const std::vector<unsigned char> frames(at, end);

  std::string error;
  kelo::ReadAnimCurvesClip(clip, frames, error);
  kelo::SceneDescription description;
  if (kelo::ReadSceneDescription(scene, description, error) == kelo::SceneReadStatus::kOk &&
      !ScriptsAreSafe(description))
    return 0;
  RunItem(scene, clip, frames);
  return 0;
}

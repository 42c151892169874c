// A warm frame of the avatar behaviour example at 1280x720 through vkRender: the controller with
// every bundle of the example bound (the arm with its trigger file and flip-books, the hat and
// "B12", the wave clip with its UV frames, the camera clip, the transitions and the face's
// blendshape map) and its stand-in face; against the same avatar with no animation, trigger,
// transition or UV bundles: the arm without its trigger file and flip-book settings, the hat and
// "B12", with the same face.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench_gl.h"
#include "core/api/kelo_avatar_api.h"
#include "core/api/kelo_c_api.h"
#include "core/api/kelo_render_api.h"
#include "core/kelo_context.h"
#include "modules/avt_components/controller/controller_manager.h"
#include "modules/avt_components/scene/scene_params.h"
#include "render_frames.h"
#include "support/example_package.h"
#include "tools/kelo_render/scenario.h"
#include "utils/log.h"

namespace {

namespace fs = std::filesystem;

int Create(const std::vector<unsigned char>& package) {
  return vkCreateItemFromPackage(package.data(), int(package.size()));
}

int Bundle(const std::string& name) { return Create(kelo::test::MadeExamplePackage("avatar_behaviour", name)); }

// The arm as a plain mesh: no trigger file, and its flip-books drawn as still images.
int PlainBody() {
  return Create(kelo::test::MadeExamplePackage("avatar_behaviour", "body", [](const fs::path& folder) {
    fs::remove(folder / "trigger.json");
    fs::remove_all(folder / "raise");
    std::ifstream in(folder / "materials.json");
    nlohmann::json materials = nlohmann::json::parse(in);
    for (auto& [name, settings] : materials.items())
      for (const char* key : {"uv_anim_frame_num", "uv_anim_row", "uv_anim_column", "uv_anim_fps_rate", "uv_anim_type"})
        settings.erase(key);
    std::ofstream(folder / "materials.json") << materials.dump();
  }));
}

void RenderBehaviour(benchmark::State& state, bool whole) {
  if (!kelo::bench::EnsureGLContext() || vkSetup(nullptr, 0, nullptr) != 1) {
    state.SkipWithError("no GL context or no set-up");
    return;
  }
  const int level = kelo::Log::Instance()->GetLogLevel();
  kelo::Log::Instance()->SetLogLevel(4);
  std::ifstream in(std::string(KELO_EXAMPLES_DIR) + "/../scenarios/avatar_behaviour.json");
  std::stringstream scenario;
  scenario << in.rdbuf();
  std::string error;
  const int controller = Bundle("controller");
  Controller::ControllerManager& manager = Controller::ControllerManager::GetInstance();
  if (!LoadScenarioAsHost(scenario.str(), error) || controller <= 0 || !manager.m_current_scene) {
    state.SkipWithError("no face model or no controller");
  } else {
    std::vector<int> bundles;
    if (whole) {
      for (const char* name : {"data", "face_map", "body", "b12", "hat", "wave", "camera"}) bundles.push_back(Bundle(name));
    } else {
      bundles = {PlainBody(), Bundle("b12"), Bundle("hat")};
    }
    const int scene = int(manager.m_current_scene->handle);
    if (vkBindItemsToScene(scene, bundles.data(), int(bundles.size())) != int(bundles.size()))
      state.SkipWithError("a bundle was not bound");
    else
      kelo::bench::TimeRenderFrames(state, vkRender, {controller});
    for (int bundle : bundles) vkDestroyItem(bundle);
  }
  g_context.DestroyAllItems();
  manager.Destroy();
  kelo::Log::Instance()->SetLogLevel(level);
}

void BM_AvatarBehaviourWholeExample(benchmark::State& state) { RenderBehaviour(state, true); }
void BM_AvatarBehaviourSameAvatarWithoutBehaviour(benchmark::State& state) { RenderBehaviour(state, false); }
BENCHMARK(BM_AvatarBehaviourWholeExample)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AvatarBehaviourSameAvatarWithoutBehaviour)->Unit(benchmark::kMicrosecond);

}  // namespace

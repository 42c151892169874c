/*
 * Builds, draws and tears down the avatar example for benchmarks. Example folders are zipped to
 * bytes, the bytes become item handles, and the handles are bound to a newly created scene holding
 * one instance. MakeAvatarScene comes first, RenderAvatarFrame draws the controller handle it
 * returned, and EndAvatarScene takes that handle and the bundles back.
 */
#include "avatar_example_scene.h"

#include "core/api/frame_formats.h"
#include "core/api/kelo_avatar_api.h"
#include "core/api/kelo_c_api.h"
#include "core/api/kelo_render_api.h"
#include "modules/avt_components/controller/controller_manager.h"
#include "support/zip_writer.h"
#include "utils/log.h"

namespace kelo::bench {
namespace {

namespace fs = std::filesystem;

int Item(const std::vector<unsigned char>& package) {
  return package.empty() ? 0 : vkCreateItemFromPackage(package.data(), static_cast<int>(package.size()));
}

}  // namespace

std::vector<unsigned char> AvatarBundle(const std::string& bundle, void (*edit)(const fs::path&, void*),
                                        void* context) {
  const fs::path example = fs::path(KELO_EXAMPLES_DIR) / "avatar";
  // Only these two go through make_files.py; for other bundles edit is not called.
  if (bundle != "body" && bundle != "background") return kelo::test::ZipFolder(example / bundle);
  return kelo::test::ZipFolderCompletedBy(example / bundle, example / "make_files.py", bundle,
                                          [&](const fs::path& folder) {
                                            if (edit) edit(folder, context);
                                          });
}

int MakeAvatarScene(std::vector<int>& bundles) {
  const int controller = Item(AvatarBundle("controller"));
  // Handles are appended without clearing, so the vector must come in empty: the bind below passes
  // all of it and accepts only a result of 3.
  for (const char* name : {"body", "background", "light"}) bundles.push_back(Item(AvatarBundle(name)));
  const int scene = vkCreateScene();
  if (controller <= 0 || scene <= 0 || vkSetCurrentScene(scene) != 1 || vkCreateInstance(scene) <= 0) return 0;
  if (vkBindItemsToScene(scene, bundles.data(), static_cast<int>(bundles.size())) != 3) return 0;
  vkEnableShadow(scene, 1);
  return controller;
}

void EndAvatarScene(int controller, const std::vector<int>& bundles) {
  std::vector<unsigned char> in = AvatarInputImage(), out(in.size());
  vkDestroyItem(controller);
  for (int bundle : bundles) vkDestroyItem(bundle);
  RenderAvatarFrame(out, in, 1, nullptr, 0);  // carries the destructions out
  Controller::ControllerManager::GetInstance().Destroy();
}

int RenderAvatarFrame(std::vector<unsigned char>& out, std::vector<unsigned char>& in, int frame_id, int* items,
                      int n) {
  return vkRenderItemsEx2(FRAME_FORMAT_RGBA_BUFFER, out.data(), FRAME_FORMAT_RGBA_BUFFER, in.data(), kAvatarWidth,
                          kAvatarHeight, frame_id, items, n, 0x1F0, nullptr);
}

std::vector<unsigned char> AvatarInputImage() {
  std::vector<unsigned char> in(size_t(kAvatarWidth) * kAvatarHeight * 4);
  // The low byte of i * 13 repeats every 256 bytes and a row is 5120 = 20 * 256, so rows would be
  // identical without i >> 12. Byte 4096 becomes 1 where byte 0 is 0.
  for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<unsigned char>(i * 13 + (i >> 12));
  return in;
}

// The old level is read before 3 is set, so nested objects unwind correctly.
QuietLog::QuietLog() : level_(kelo::Log::Instance()->GetLogLevel()) { kelo::Log::Instance()->SetLogLevel(3); }
QuietLog::~QuietLog() { kelo::Log::Instance()->SetLogLevel(level_); }

}  // namespace kelo::bench

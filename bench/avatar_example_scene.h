// The avatar example as its benchmarks draw it: its controller item with the body, background
// and light bundles bound into a scene of the controller, shadows on, rendered at 1280x720 from
// an RGBA buffer into an RGBA buffer.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kelo::bench {

constexpr int kAvatarWidth = 1280, kAvatarHeight = 720;

// A bundle folder of the avatar example as a package, completed by its make_files.py where it
// makes files; `edit` sees the completed folder before it is packed.
std::vector<unsigned char> AvatarBundle(const std::string& bundle,
                                        void (*edit)(const std::filesystem::path&, void*) = nullptr,
                                        void* context = nullptr);

// The controller item with the example's bundles bound into a current scene of its own; 0 when a
// package or the binding was refused. `bundles` receives the bound bundles' items.
int MakeAvatarScene(std::vector<int>& bundles);

// Destroys the items, carries the destruction out with one more frame and drops the controller.
void EndAvatarScene(int controller, const std::vector<int>& bundles);

// One frame of the items (the controller's) at 1280x720; the result of vkRenderItemsEx2.
int RenderAvatarFrame(std::vector<unsigned char>& out, std::vector<unsigned char>& in, int frame_id, int* items, int n);

// The input buffer the avatar benchmarks feed: varied bytes.
std::vector<unsigned char> AvatarInputImage();

// Log level 3 for the benchmark's life.
class QuietLog {
 public:
  QuietLog();
  ~QuietLog();
  QuietLog(const QuietLog&) = delete;
  QuietLog& operator=(const QuietLog&) = delete;

 private:
  int level_;
};

}  // namespace kelo::bench

// kelo-render: a small host. It makes a headless EGL context, sets the library up, turns item
// packages into items, renders one input image through them and writes the result as PNG.
// Physics and the full path's scene entities step by frames, not by the wall clock: every frame
// is 1/30 s later than the one before, so a picture is the same on any machine. A stand-in AI
// scenario (--scenario) reaches the library as a sealed model under keys made for the run, as a
// host would load one. Each item has the library's time budget in each call, or --item-budget's. Bundles (--bundle) are items bound to an instance in a scene of the
// controller item the positional packages hold: the host makes the scene and the instance and
// binds them through the avatar C API. An argument it cannot use exits with 2; a file it cannot
// read or write (with the system's reason; the output's folder is checked before the first frame),
// a package, frame or parameter the library refuses, a colour that no draw call of the instance
// takes in any frame, and an item whose part of any frame was not drawn as its look (its script
// failed, its budget was spent or the library refused it a program: once every frame is rendered,
// with why and the number of frames), with 1; each with one line on stderr.
#include <stb/stb_image.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/api/frame_formats.h"
#include "core/api/kelo_avatar_api.h"
#include "core/api/kelo_c_api.h"
#include "core/api/kelo_physics_api.h"
#include "core/api/kelo_render_api.h"
#include "core/api/kelo_settings_api.h"
#include "headless_gl.h"
#include "host_files.h"
#include "item_params.h"
#include "library_log.h"
#include "render_options.h"
#include "scenario.h"
#include "stdout_capture.h"

namespace {

constexpr uint64_t kFrameMicroseconds = 33333;
constexpr int kDefaultFlags = 0x1F0;  // the stages vkRenderItemsEx runs
uint64_t g_frame = 0;
uint64_t FrameClock() { return g_frame * kFrameMicroseconds; }

int Fail(const std::string& message) {
  std::fprintf(stderr, "kelo-render: %s\n", message.c_str());
  return 1;
}

// Items from packages, in order; false with a message at the first one refused.
bool CreateItems(const std::vector<std::string>& paths, std::vector<int>& handles, std::string& error) {
  for (const auto& path : paths) {
    std::vector<unsigned char> package;
    std::string reason;
    if (!ReadWholeFile(path, package, reason)) {
      error = "cannot read item package " + path + ": " + reason;
      return false;
    }
    StdoutCapture capture;
    capture.Start();
    const int handle = vkCreateItemFromPackage(package.data(), static_cast<int>(package.size()));
    CallLog log("vkCreateItemFromPackage");
    capture.Stop(&log);
    if (handle <= 0) {
      // A creation stopped for want of time is said as a frame's stop is.
      const std::string& stop = log.creation_stop();
      error = stop.empty() ? "item package refused: " + path + " (see the log above)"
                           : "item package " + path + ": " + stop + " in its creation (see the log above)";
      return false;
    }
    std::printf("item %d from %s\n", handle, path.c_str());
    handles.push_back(handle);
  }
  return true;
}

// A scene of the controller, made current, with an instance of the host's, and the bundles bound
// to that instance: its own kinds (meshes, animations, face details) to it, the scene's kinds
// (background, light, camera, data) to its scene. The scene's default instance, made with the
// scene, stays empty; then the instance's colours. False with a message when there is no
// controller, a bundle is not taken or a colour is refused.
bool BindBundles(const std::vector<int>& bundles, const Options& opt, int& instance, std::string& error) {
  const int scene = vkCreateScene();
  if (scene <= 0 || vkSetCurrentScene(scene) != 1) {
    error = "no avatar scene: the packages hold no controller item";
    return false;
  }
  instance = vkCreateInstance(scene);
  if (instance <= 0) {
    error = "no avatar instance in the scene";
    return false;
  }
  const int bound = vkBindItemsToInstance(instance, bundles.data(), static_cast<int>(bundles.size()));
  std::printf("scene %d, instance %d: %d of %zu bundles bound\n", scene, instance, bound, bundles.size());
  if (opt.bloom && (vkEnableBloom(scene, 1) != 1 || vkSetBloomParamters(scene, opt.bloom_threshold, opt.bloom_intensity) != 1)) {
    error = "the scene refused its bloom";
    return false;
  }
  if (bound != static_cast<int>(bundles.size())) {
    error = "a bundle was not bound (see the log above)";
    return false;
  }
  for (const InstanceColour& c : opt.colours) {
    if (vkSetInstanceColor(instance, c.name.c_str(), c.rgb[0], c.rgb[1], c.rgb[2]) != 1) {
      error = "the instance refused the colour " + c.name;
      return false;
    }
  }
  return true;
}

// What a frame call takes, for every path alike.
struct FrameArgs {
  unsigned char* out;
  unsigned char* in;
  int width, height, frame;
  int* items;
  int count;
  VKSplitViewInfo* split;
};

// A --path: the call it renders with, as the library names it in its log.
struct RenderPath {
  const char* name;
  const char* call;
  int (*render)(const FrameArgs&);
};

const RenderPath kPaths[] = {
    {"item", "vkRenderItemsEx",
     [](const FrameArgs& a) {
       return vkRenderItemsEx(FRAME_FORMAT_RGBA_BUFFER, a.out, FRAME_FORMAT_RGBA_BUFFER, a.in, a.width, a.height,
                              a.frame, a.items, a.count);
     }},
    {"full", "vkRender",
     [](const FrameArgs& a) {
       return vkRender(FRAME_FORMAT_RGBA_BUFFER, a.out, FRAME_FORMAT_RGBA_BUFFER, a.in, a.width, a.height, a.frame,
                       a.items, a.count, kDefaultFlags, nullptr);
     }},
    {"bundles", "vkRenderBundles",
     [](const FrameArgs& a) {
       return vkRenderBundles(FRAME_FORMAT_RGBA_BUFFER, a.out, FRAME_FORMAT_RGBA_BUFFER, a.in, a.width, a.height,
                              a.frame, a.items, a.count);
     }},
    {"split", "vkRenderBundlesSplitView",
     [](const FrameArgs& a) {
       return vkRenderBundlesSplitView(FRAME_FORMAT_RGBA_BUFFER, a.out, FRAME_FORMAT_RGBA_BUFFER, a.in, a.width,
                                       a.height, a.frame, a.items, a.count, kDefaultFlags, nullptr, a.split);
     }},
};

// The options allow only the paths of the table.
const RenderPath& PathNamed(const std::string& name) {
  for (const RenderPath& path : kPaths)
    if (name == path.name) return path;
  return kPaths[0];
}

// The frames in which an item's part was not drawn, and why in the first of them.
struct Failed {
  std::string why;
  int frames = 0;
};

// "item 2 (boom.zip): its script failed in 3 of 3 frames", each item whose part of a frame was not
// drawn, by its package.
std::string ItemFailureLine(const std::vector<PackageItem>& items, const std::map<int, Failed>& failed, int frames) {
  std::string line;
  for (const auto& [handle, f] : failed) {
    std::string package;
    for (const PackageItem& item : items)
      if (item.handle == handle) package = " (" + item.path + ")";
    if (!line.empty()) line += "; ";
    line += "item " + std::to_string(handle) + package + ": " + f.why + " in " + std::to_string(f.frames) + " of " +
            std::to_string(frames) + (frames == 1 ? " frame" : " frames");
  }
  return line + " (see the log above)";
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  std::string error;
  if (!ParseOptions(argc, argv, opt, error)) {
    std::fprintf(stderr, "kelo-render: %s (kelo-render --help)\n", error.c_str());
    return 2;
  }
  if (opt.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }

  std::string reason;
  if (!OutputWritable(opt.output, reason)) return Fail("cannot write " + opt.output + ": " + reason);
  std::vector<unsigned char> image;
  if (!ReadWholeFile(opt.input, image, reason)) return Fail("cannot read input image " + opt.input + ": " + reason);
  int width = 0, height = 0, channels = 0;
  unsigned char* decoded =
      stbi_load_from_memory(image.data(), static_cast<int>(image.size()), &width, &height, &channels, 4);
  if (!decoded) return Fail("cannot read input image " + opt.input + ": " + stbi_failure_reason());
  std::vector<unsigned char> input(decoded, decoded + static_cast<size_t>(width) * height * 4);
  stbi_image_free(decoded);

  vkSetPhysicsClock(FrameClock);
  vkSetFrameClock(FrameClock);
  if (opt.item_budget_ms > 0) vkSetItemTimeBudget(opt.item_budget_ms);
  HeadlessGL gl;
  if (!gl.Create(opt.gl)) return Fail("no headless GL context: " + gl.error());
  if (!vkSetup(nullptr, 0, nullptr)) return Fail("vkSetup failed");

  ScenarioPoints points;
  if (!opt.scenario.empty()) {
    std::string mapped, error;
    if (!MapScenario(opt.scenario, width, height, mapped, points, error) || !LoadScenarioAsHost(mapped, error))
      return Fail(error);
    std::printf("scenario %s: %zu landmarks\n", opt.scenario.c_str(), points.landmarks.size() / 2);
  }

  std::vector<int> items, bundles;
  int instance = 0;
  if (!CreateItems(opt.items, items, error) || !CreateItems(opt.bundles, bundles, error)) return Fail(error);
  if (!bundles.empty() && !BindBundles(bundles, opt, instance, error)) return Fail(error);
  // After binding, so a controller item's parameters reach the scene just made current.
  std::vector<PackageItem> named;
  for (size_t i = 0; i < items.size(); ++i) named.push_back({items[i], opt.items[i]});
  if (!SetParams(named, opt.params, opt.text_params, error)) return Fail(error);

  // Split view: the frame and the input side by side, in an output twice as wide.
  const int out_width = opt.path == "split" ? 2 * width : width;
  std::vector<unsigned char> second = input;
  VKSplitViewInfo split{};
  split.image = second.data();
  split.imageFormat = FRAME_FORMAT_RGBA_BUFFER;
  split.outWidth = out_width;
  split.outHeight = height;
  split.viewRatio = 0.5f;
  split.cropPosition = 0.5f;
  std::vector<unsigned char> output(static_cast<size_t>(out_width) * height * 4);
  FrameArgs frame_args{output.data(), input.data(), width, height, 0, items.data(), static_cast<int>(items.size()),
                       &split};
  const RenderPath& path = PathNamed(opt.path);
  std::vector<PackageItem> rendered_items = named;
  for (size_t i = 0; i < bundles.size(); ++i) rendered_items.push_back({bundles[i], opt.bundles[i]});
  std::map<int, Failed> failed;  // by handle
  for (int frame = 0; frame < opt.frames; ++frame) {
    g_frame = static_cast<uint64_t>(frame);
    frame_args.frame = frame;
    const auto start = std::chrono::steady_clock::now();
    // The library reports a script error and a colour of the instance that reaches no draw call
    // (the host's, set before the first frame, or one a script or a trigger sets later) only in
    // its log, and the frame goes on.
    StdoutCapture capture;
    capture.Start();
    const int rendered = path.render(frame_args);
    CallLog log(path.call, instance);
    capture.Stop(&log);
    const std::string& unreached = log.unreached_colours();
    for (const ItemFailure& f : log.failures()) {
      Failed& item = failed[f.handle];
      if (item.frames++ == 0) item.why = f.why;
    }
    const int gl_error = vkCheckGLError();
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("frame %d: %.2f ms\n", frame, ms);
    // Into a buffer every render call gives the texture it drew into; 0 is a refused frame.
    if (rendered == 0) return Fail("frame " + std::to_string(frame) + " was refused (see the log above)");
    if (gl_error != 0) return Fail("GL error " + std::to_string(gl_error) + " in frame " + std::to_string(frame));
    if (!unreached.empty())
      return Fail("no draw call of the instance takes the colour " + unreached + ": no material of its bundles names it");
  }
  if (!failed.empty()) return Fail(ItemFailureLine(rendered_items, failed, opt.frames));

  if (opt.show_landmarks) DrawPoints(points, width, height, output);
  // Its items destroyed (each Destroy runs) with the context current, as a host ends.
  vkDestroyAllItems();
  vkDestroyLibData();
  if (!WritePng(opt.output, out_width, height, output, reason))
    return Fail("cannot write " + opt.output + ": " + reason);
  std::printf("wrote %s (%dx%d)\n", opt.output.c_str(), out_width, height);
  return 0;
}

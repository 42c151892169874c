// kelo-render: a small host. It makes a headless EGL context, sets the library up, turns item
// packages into items, renders one input image through them and writes the result as PNG.
// Physics and the full path's scene entities step by frames, not by the wall clock: every frame
// is 1/30 s later than the one before, so a picture is the same on any machine. A stand-in AI
// scenario (--scenario) reaches the library as a sealed model under keys made for the run, as a
// host would load one. Bundles (--bundle) are items bound into a scene of the controller item the
// positional packages hold: the host makes the scene and its instance and binds them through the
// avatar C API.
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/api/frame_formats.h"
#include "core/api/kelo_avatar_api.h"
#include "core/api/kelo_c_api.h"
#include "core/api/kelo_physics_api.h"
#include "core/api/kelo_render_api.h"
#include "headless_gl.h"
#include "scenario.h"

namespace {

struct Param {
  std::string name;
  double value = 0;
};

struct Options {
  std::string input;
  std::string output = "kelo-render.png";
  int frames = 3;
  std::string scenario;
  bool show_landmarks = false;
  HeadlessGL::Variant gl = HeadlessGL::Variant::Compat33;
  std::vector<Param> params;
  // vkRenderItemsEx, vkRender, vkRenderBundles, or vkRenderBundlesSplitView with the frame on the
  // left and the input on the right, each half the input's size filled at the centre.
  std::string path = "item";
  std::vector<std::string> items;
  std::vector<std::string> bundles;
  // Bloom of the bundles' scene: threshold and intensity, when given.
  bool bloom = false;
  float bloom_threshold = 0, bloom_intensity = 0;
};

int Usage() {
  std::fprintf(stderr,
               "usage: kelo-render --input IMAGE [--output OUT.png] [--frames N] [--scenario FILE [--show-landmarks]]\n"
               "                   [--param NAME=NUMBER]... [--gl compat|core|2.1]\n"
               "                   [--path item|full|bundles|split] [--bundle PACKAGE]... [--bloom THRESHOLD:INTENSITY]\n"
               "                   ITEM_PACKAGE...\n");
  return 2;
}

bool ParseParam(const std::string& text, Param& p) {
  const size_t eq = text.find('=');
  if (eq == 0 || eq == std::string::npos) return false;
  char* end = nullptr;
  p.name = text.substr(0, eq);
  p.value = std::strtod(text.c_str() + eq + 1, &end);
  return end && *end == '\0' && end != text.c_str() + eq + 1;
}

bool ParseArgs(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    std::string n;
    if (a == "--input") {
      if (!value(o.input)) return false;
    } else if (a == "--output") {
      if (!value(o.output)) return false;
    } else if (a == "--path") {
      if (!value(o.path) || (o.path != "item" && o.path != "full" && o.path != "bundles" && o.path != "split"))
        return false;
    } else if (a == "--frames") {
      if (!value(n)) return false;
      o.frames = std::atoi(n.c_str());
      if (o.frames < 1) return false;
    } else if (a == "--scenario") {
      if (!value(o.scenario)) return false;
    } else if (a == "--bloom") {
      char* end = nullptr;
      if (!value(n)) return false;
      o.bloom = true;
      o.bloom_threshold = std::strtof(n.c_str(), &end);
      if (end == n.c_str() || *end != ':') return false;
      const char* intensity = end + 1;
      o.bloom_intensity = std::strtof(intensity, &end);
      if (end == intensity || *end != '\0') return false;
    } else if (a == "--bundle") {
      if (!value(n)) return false;
      o.bundles.push_back(n);
    } else if (a == "--show-landmarks") {
      o.show_landmarks = true;
    } else if (a == "--param") {
      Param p;
      if (!value(n) || !ParseParam(n, p)) return false;
      o.params.push_back(p);
    } else if (a == "--gl") {
      if (!value(n) || (n != "core" && n != "compat" && n != "2.1")) return false;
      using V = HeadlessGL::Variant;
      o.gl = n == "core" ? V::Core33 : n == "2.1" ? V::GL21 : V::Compat33;
    } else if (!a.empty() && a[0] == '-') {
      return false;
    } else {
      o.items.push_back(a);
    }
  }
  return !o.input.empty() && (o.bundles.empty() || !o.items.empty()) && (!o.bloom || !o.bundles.empty()) && (!o.show_landmarks || (!o.scenario.empty() && o.path != "split"));
}

bool ReadFile(const std::string& path, std::vector<unsigned char>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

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
    if (!ReadFile(path, package)) {
      error = "cannot read item package " + path;
      return false;
    }
    const int handle = vkCreateItemFromPackage(package.data(), static_cast<int>(package.size()));
    if (handle <= 0) {
      error = "item package refused: " + path + " (see the log above)";
      return false;
    }
    std::printf("item %d from %s\n", handle, path.c_str());
    handles.push_back(handle);
  }
  return true;
}

// A scene of the controller, made current, with one instance, and the bundles bound to it: the
// instance's own kinds (meshes, animations, data) go to its current instance, the rest to the
// scene. False with a message when there is no controller or a bundle is not taken.
bool BindBundles(const std::vector<int>& bundles, const Options& opt, std::string& error) {
  const int scene = vkCreateScene();
  if (scene <= 0 || vkSetCurrentScene(scene) != 1) {
    error = "no avatar scene: the packages hold no controller item";
    return false;
  }
  const int instance = vkCreateInstance(scene);
  if (instance <= 0) {
    error = "no avatar instance in the scene";
    return false;
  }
  const int bound = vkBindItemsToScene(scene, bundles.data(), static_cast<int>(bundles.size()));
  std::printf("scene %d, instance %d: %d of %zu bundles bound\n", scene, instance, bound, bundles.size());
  if (opt.bloom && (vkEnableBloom(scene, 1) != 1 || vkSetBloomParamters(scene, opt.bloom_threshold, opt.bloom_intensity) != 1)) {
    error = "the scene refused its bloom";
    return false;
  }
  if (bound != static_cast<int>(bundles.size())) {
    error = "a bundle was not bound (see the log above)";
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  if (!ParseArgs(argc, argv, opt)) return Usage();

  int width = 0, height = 0, channels = 0;
  unsigned char* decoded = stbi_load(opt.input.c_str(), &width, &height, &channels, 4);
  if (!decoded) return Fail("cannot read input image " + opt.input + ": " + stbi_failure_reason());
  std::vector<unsigned char> input(decoded, decoded + static_cast<size_t>(width) * height * 4);
  stbi_image_free(decoded);

  vkSetPhysicsClock(FrameClock);
  vkSetFrameClock(FrameClock);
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
  std::string error;
  if (!CreateItems(opt.items, items, error) || !CreateItems(opt.bundles, bundles, error)) return Fail(error);
  if (!bundles.empty() && !BindBundles(bundles, opt, error)) return Fail(error);
  // After binding, so a controller item's parameters reach the scene just made current.
  for (int item : items)
    for (const Param& p : opt.params) vkItemSetParamd(item, p.name.c_str(), p.value);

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
  const int n = static_cast<int>(items.size());
  for (int frame = 0; frame < opt.frames; ++frame) {
    g_frame = static_cast<uint64_t>(frame);
    const auto start = std::chrono::steady_clock::now();
    unsigned char* in = input.data();
    unsigned char* out = output.data();
    if (opt.path == "full")
      vkRender(FRAME_FORMAT_RGBA_BUFFER, out, FRAME_FORMAT_RGBA_BUFFER, in, width, height, frame, items.data(), n,
               kDefaultFlags, nullptr);
    else if (opt.path == "bundles")
      vkRenderBundles(FRAME_FORMAT_RGBA_BUFFER, out, FRAME_FORMAT_RGBA_BUFFER, in, width, height, frame, items.data(), n);
    else if (opt.path == "split")
      vkRenderBundlesSplitView(FRAME_FORMAT_RGBA_BUFFER, out, FRAME_FORMAT_RGBA_BUFFER, in, width, height, frame,
                               items.data(), n, kDefaultFlags, nullptr, &split);
    else
      vkRenderItemsEx(FRAME_FORMAT_RGBA_BUFFER, out, FRAME_FORMAT_RGBA_BUFFER, in, width, height, frame, items.data(),
                      n);
    const int gl_error = vkCheckGLError();
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("frame %d: %.2f ms\n", frame, ms);
    if (gl_error != 0) return Fail("GL error " + std::to_string(gl_error) + " in frame " + std::to_string(frame));
  }

  if (opt.show_landmarks) DrawPoints(points, width, height, output);
  for (int item : bundles) vkDestroyItem(item);
  for (int item : items) vkDestroyItem(item);
  vkDestroyLibData();
  if (!stbi_write_png(opt.output.c_str(), out_width, height, 4, output.data(), out_width * 4))
    return Fail("cannot write " + opt.output);
  std::printf("wrote %s (%dx%d)\n", opt.output.c_str(), out_width, height);
  return 0;
}

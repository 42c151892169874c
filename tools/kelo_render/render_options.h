// kelo-render's command line: what to render, how, and through which packages.
#pragma once

#include <string>
#include <vector>

#include "headless_gl.h"

// A number parameter: one value (vkItemSetParamd) or the array form, several (vkItemSetParamdv);
// text is the values as given.
struct Param {
  std::string name, text;
  std::vector<double> values;
};

// A parameter whose value is a text (vkItemSetParams).
struct TextParam {
  std::string name, value;
};

// A colour of the bundles' instance (vkSetInstanceColor), 0 to 255 a channel.
struct InstanceColour {
  std::string name;
  int rgb[3] = {};
};

struct Options {
  std::string input;
  std::string output = "kelo-render.png";
  int frames = 3;
  std::string scenario;
  bool show_landmarks = false;
  HeadlessGL::Variant gl = HeadlessGL::Variant::Compat33;
  std::vector<Param> params;
  std::vector<TextParam> text_params;
  // vkRenderItemsEx, vkRender, vkRenderBundles, or vkRenderBundlesSplitView with the frame on the
  // left and the input on the right, each half the input's size filled at the centre.
  std::string path = "item";
  std::vector<std::string> items;
  std::vector<std::string> bundles;
  std::vector<InstanceColour> colours;
  // Bloom of the bundles' scene: threshold and intensity, when given.
  bool bloom = false;
  float bloom_threshold = 0, bloom_intensity = 0;
  // Each item's time in each call, in milliseconds (vkSetItemTimeBudget); 0 leaves the library's.
  int item_budget_ms = 0;
  bool help = false;
};

extern const char kUsage[];

// The options of argv; false with one line in error naming the argument at fault.
bool ParseOptions(int argc, char** argv, Options& options, std::string& error);

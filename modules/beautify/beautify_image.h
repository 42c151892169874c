// The image-beautify pass library. Only the call that runs the inserted colour filters into a
// named target is here so far; the inserts and the beauty passes join it.
#pragma once

#include <map>
#include <string>
#include <vector>

class BeautifyImage {
 public:
  // Creates or resizes targetName at width x height (RGBA8), binds it and draws texture through
  // shaderMain and the inserted colour filters (RenderInsertedColorFilter). Sizes below 1 draw
  // nothing.
  static void RenderInsertedColorFilters(int width, int height, const std::string& shaderMain,
                                         std::map<std::string, std::vector<float>> uniforms,
                                         const std::string& targetName, int, unsigned int texture);
};

// A lite item: a package loaded without a script, whose images were decoded when it was made.
#pragma once

#include <map>
#include <memory>
#include <string>

class GLTexture;

class CRawLiteItem {
 public:
  // Lower-case package file name -> preloaded texture.
  std::map<std::string, std::shared_ptr<GLTexture>> m_preparsed_images;
};

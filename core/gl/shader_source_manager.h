// A registry of named GLSL sources with optional feature switches. Each item has its own, made
// when its controller registers its mesh shaders and gone with the item: its names are found only
// for the programs that item builds, never for another item's or the library's.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct ShaderFeature {
  std::string name;
  int32_t value = 0;  // below 2: a bare define; 2 or more: defined as this number
};

class ShaderSourceItem {
 public:
  explicit ShaderSourceItem(const std::string& text);

  void createFromStr(const std::string& text);
  // The stored text with one define per feature, after its #version line when it has one.
  std::string GetSource(const std::vector<ShaderFeature>& features) const;

  std::string source;
  std::vector<std::string> featureNames;
  std::string sha1;
};

class GLTechniqueBase;

class ShaderSourceManager {
 public:
  // The declared name ("#define SHADER_NAME ..."), or empty when the text has none; the refusal
  // then names `id` (the file the text came from) as its shader id.
  std::string AddShaderSource(const std::string& text, const std::string& id = std::string());
  std::string getShaderSourceCode(const std::string& name, const std::vector<ShaderFeature>& features,
                                  const std::string& header = std::string()) const;
  // Partial mode: the first registered name (in byte order) that occurs inside `asked`.
  bool CheckHasShaderSource(const std::string& asked, std::string& found, bool partial) const;
  std::string getShaderSourceCodeHash(const std::string& asked) const;
  // The item CheckHasShaderSource's partial mode finds, or null; copies nothing.
  const ShaderSourceItem* FindPartial(const std::string& asked) const;
  // The registered item of exactly this name, or null.
  const ShaderSourceItem* Find(const std::string& name) const;
  // A program's stage expanded from the registry: false when no registered name occurs in it, else
  // `code` is the source CheckHasShaderSource's partial mode finds, with one define for each
  // feature it declares that a uniform switches on. `first(name, switchOnly)` gives the first value
  // of the program's uniform of that name (with switchOnly, only of a feature switch), 0 when none:
  // "SF_" + the feature, then the feature itself, each on above 0.5.
  template <class FirstValue>
  bool Expand(const std::string& stage, FirstValue first, std::string& code) const {
    const ShaderSourceItem* item = FindPartial(stage);
    if (!item) return false;
    std::vector<ShaderFeature> features;
    for (const std::string& feature : item->featureNames) {
      for (const float value : {first("SF_" + feature, true), first(feature, false)})
        if (value > 0.5f) features.push_back({feature, static_cast<int32_t>(value)});
    }
    code = item->GetSource(features);
    return true;
  }

 private:
  std::map<std::string, std::unique_ptr<ShaderSourceItem>> items;
};

namespace kelo {

// The registry of the item (a CRawItem), made on its first use and gone with the item's
// namespace; null for no item (the library registers nothing).
std::shared_ptr<ShaderSourceManager> ItemShaderSources(const void* item);
// The registry a technique's build expands its stages from: the item's whose namespace holds the
// technique while the library works for that item; null for the library's techniques, those of
// another item and those no namespace holds.
const ShaderSourceManager* ShaderSourcesOfTechnique(const GLTechniqueBase& technique);

}  // namespace kelo

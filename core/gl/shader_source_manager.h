// Process-wide registry of named GLSL sources with optional feature switches.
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

class ShaderSourceManager {
 public:
  static ShaderSourceManager& getInstance();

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

 private:
  ShaderSourceManager() = default;

  std::map<std::string, std::unique_ptr<ShaderSourceItem>> items;
};

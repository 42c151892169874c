/*
 * Registers GLSL texts under the name each declares and gives them back with feature defines
 * added. AddShaderSource takes the name from the text and stores an item, whose constructor hashes
 * the text and strips its feature lines into a list. Lookups are either exact or by a registered
 * name occurring inside the asked text; the source getter uses the first way, the hash getter the
 * second.
 */
#include "core/gl/shader_source_manager.h"

#include "core/gl/gl_shader_prelude.h"
#include "utils/log.h"
#include "utils/sha1.h"

namespace {

constexpr const char kNameMark[] = "#define SHADER_NAME ";
constexpr const char kFeatureMark[] = "#pragma shader_feature ";

size_t LineEndOf(const std::string& text, size_t from) {
  size_t end = text.find_first_of("\r\n", from);
  return end == std::string::npos ? text.size() : end;
}

}  // namespace

ShaderSourceItem::ShaderSourceItem(const std::string& text) {
  // The hash is of the text as given, before the feature lines are cut out, so a change to those
  // lines alone changes it too.
  sha1 = Algorithm::SHA1Digest(text);
  createFromStr(text);
}

void ShaderSourceItem::createFromStr(const std::string& text) {
  source = text;
  const size_t mark = sizeof(kFeatureMark) - 1;
  // Each pass removes one marked line, so searching again from the start ends once none is left.
  for (size_t at = source.find(kFeatureMark); at != std::string::npos; at = source.find(kFeatureMark)) {
    size_t nameStart = at + mark;
    featureNames.push_back(source.substr(nameStart, LineEndOf(source, nameStart) - nameStart));
    size_t nl = source.find('\n', nameStart);
    // The newline goes with the line: for "FOG" with the mark at 10, the newline is at 36 and 27
    // characters are erased. A last line without one is erased to the end of the text.
    source.erase(at, nl == std::string::npos ? std::string::npos : nl + 1 - at);
  }
}

std::string ShaderSourceItem::GetSource(const std::vector<ShaderFeature>& features) const {
  if (features.empty()) return source;
  std::string defines;
  for (const ShaderFeature& f : features) {
    defines.append("#define ").append(f.name);
    // FOG with value 1 gives "#define FOG", LIGHTS with value 3 gives "#define LIGHTS 3".
    if (f.value >= 2) defines.append(" ").append(std::to_string(f.value));
    defines.append("\n");
  }
  return kelo::InsertAfterVersionLine(source, defines);
}

std::string ShaderSourceManager::AddShaderSource(const std::string& text, const std::string& id) {
  const size_t mark = sizeof(kNameMark) - 1;
  size_t at = text.find(kNameMark);
  if (at == std::string::npos) {
    KLOG_UNGATED(4, "ERROR: shader must have #define SHADER_NAME! shader id : {}  \n source: {}", id, text);
    return std::string();
  }
  size_t nameStart = at + mark;
  std::string name = text.substr(nameStart, LineEndOf(text, nameStart) - nameStart);
  // The first text under a name stays; a second one is dropped with a warning, yet its name is
  // still returned.
  if (items.count(name) == 0)
    items.emplace(name, std::make_unique<ShaderSourceItem>(text));
  else
    KLOG_UNGATED(3, "WARNING: shader source can't be created repeatly ! ");
  return name;
}

std::string ShaderSourceManager::getShaderSourceCode(const std::string& name,
                                                     const std::vector<ShaderFeature>& features,
                                                     const std::string&) const {
  const ShaderSourceItem* item = Find(name);
  return item ? item->GetSource(features) : std::string();
}

bool ShaderSourceManager::CheckHasShaderSource(const std::string& asked, std::string& found, bool partial) const {
  // The map runs in byte order, so with "blur" and "blur_fast" registered, asking for
  // "blur_fast.fs" finds "blur", not the longer name. `found` is left alone when nothing matches.
  for (const auto& [name, item] : items) {
    bool match = partial ? asked.find(name) != std::string::npos : asked == name;
    if (match) {
      found = name;
      return true;
    }
  }
  return false;
}

// This must keep the order and test of CheckHasShaderSource's partial mode, or the two would name
// different items for one text.
const ShaderSourceItem* ShaderSourceManager::FindPartial(const std::string& asked) const {
  for (const auto& [name, item] : items)
    if (asked.find(name) != std::string::npos) return item.get();
  return nullptr;
}

std::string ShaderSourceManager::getShaderSourceCodeHash(const std::string& asked) const {
  const ShaderSourceItem* item = FindPartial(asked);
  return item ? item->sha1 : std::string();
}

const ShaderSourceItem* ShaderSourceManager::Find(const std::string& name) const {
  auto it = items.find(name);
  return it == items.end() ? nullptr : it->second.get();
}

/*
 * Puts a #version line and compatibility defines in front of GLSL text. Choose picks directives
 * and declarations from the stage, the layout and the context profile, and ShaderPrelude joins
 * them. ApplyShaderPrelude uses that choice only for a text without its own #version line, since
 * GLSL wants that line ahead of everything but comments and blanks.
 */
#include "core/gl/gl_shader_prelude.h"

#include "core/gl/gl_api.h"
#include "core/gl/gl_capabilities.h"
#include "utils/kept_key.h"

namespace kelo {

namespace {

// GLSL 1.20 knows no precision qualifiers; ES-style texts keep compiling without them.
const std::string& kLegacyDirectives =
    kelo::KeptText("#version 120\n#define lowp\n#define mediump\n#define highp\n#define precision\n");

// Must stay above the core directives: they are built from it during static initialisation, which
// runs in order of definition within a file.
const std::string& kCoreTextureDefines = kelo::KeptText(
    "#define texture2D texture\n#define textureCube texture\n"
    "#define texture2DLod textureLod\n#define textureCubeLod textureLod\n");

const std::string& kCoreVertexDirectives =
    kelo::KeptText("#version 330\n#define attribute in\n#define varying out\n" + kCoreTextureDefines);
const std::string& kCoreFragmentDirectives = kelo::KeptText("#version 330\n#define varying in\n" + kCoreTextureDefines +
                                                            "#define gl_FragColor kelo_FragColor\n");
const std::string& kCoreFragmentDeclarations = kelo::KeptText("out vec4 kelo_FragColor;\n");
const std::string& kGL3Directives = kelo::KeptText("#version 330\n");

struct Prelude {
  const std::string* directives;
  const std::string* declarations;  // may be null
};

Prelude Choose(uint32_t stage, GLSLLayout layout) {
  static const std::string& empty = kelo::KeptText("");
  if (layout == GLSLLayout::GL3) return {&kGL3Directives, &empty};
  if (!IS_CORE_PROFILE) return {&kLegacyDirectives, &empty};
  if (stage == GL_FRAGMENT_SHADER) return {&kCoreFragmentDirectives, &kCoreFragmentDeclarations};
  return {&kCoreVertexDirectives, &empty};
}

bool LineStartsWith(const std::string& text, size_t pos, const char* word) {
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
  return text.compare(pos, std::char_traits<char>::length(word), word) == 0;
}

// Returns the position past the newline, so the line loops below always advance: "a\nb" gives 2
// from 0, then 3, the size, which ends them.
size_t LineEnd(const std::string& text, size_t pos) {
  size_t nl = text.find('\n', pos);
  return nl == std::string::npos ? text.size() : nl + 1;
}

}  // namespace

std::string ShaderPrelude(uint32_t stage, GLSLLayout layout) {
  Prelude p = Choose(stage, layout);
  return *p.directives + *p.declarations;
}

std::string ApplyShaderPrelude(const std::string& text, uint32_t stage, GLSLLayout layout) {
  for (size_t pos = 0; pos < text.size(); pos = LineEnd(text, pos)) {
    if (!LineStartsWith(text, pos, "#version")) continue;
    size_t end = LineEnd(text, pos);
    std::string line = text.substr(pos, end - pos);
    // A #version line that ended the text may have no newline; without one, the text moved behind
    // it would join that line.
    if (line.back() != '\n') line += '\n';
    return line + text.substr(0, pos) + text.substr(end);
  }
  Prelude p = Choose(stage, layout);
  // Declarations may not precede #extension directives: they go after the leading ones.
  size_t after = 0;
  for (size_t pos = 0; pos < text.size(); pos = LineEnd(text, pos)) {
    if (LineStartsWith(text, pos, "#extension")) after = LineEnd(text, pos);
  }
  return *p.directives + text.substr(0, after) + *p.declarations + text.substr(after);
}

std::string InsertAfterVersionLine(const std::string& text, const std::string& lines) {
  size_t at = 0;
  // Only a #version that is the first thing after blanks counts; otherwise at stays 0 and the
  // lines go to the very front.
  if (size_t pos = text.find_first_not_of(" \t\r\n"); pos != std::string::npos && text.compare(pos, 8, "#version") == 0)
    at = LineEnd(text, pos);
  std::string out = text;
  // "#version 330" without a newline gives at 12, the full size, so a newline is added before
  // lines.
  if (at == out.size() && at > 0 && out.back() != '\n') return out + "\n" + lines;
  return out.insert(at, lines);
}

}  // namespace kelo

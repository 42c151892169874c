// Shader text as the driver's preprocessor cuts it into tokens: names (keywords among them),
// numbers and punctuators, comments read as white space. The reader of core/gl/shader_text_reader.h
// and the chain's part texts (modules/global/passes/chain_part_text.h) read text through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kelo {

// What the readings tell apart: brackets and separators shape expressions, every other
// punctuator is an operator (a character GLSL has no use for among them, one a token).
enum class ShaderTokenKind : uint8_t {
  kName,
  kNumber,
  kOpen,
  kClose,
  kComma,
  kSemicolon,
  kHash,
  kPaste,
  kOperator,
  kEnd
};

struct ShaderToken {
  std::string_view text;
  ShaderTokenKind kind = ShaderTokenKind::kEnd;
  bool brace = false;    // an open or close that is { or }
  bool paren = false;    // an open or close that is ( or )
  bool newline = false;  // the first token of a line of the text
  bool space = false;    // white space before it
};

class ShaderLexer {
 public:
  explicit ShaderLexer(std::string_view text) : text_(text) {}

  // The next token; kEnd at the text's end.
  ShaderToken Next();
  // Where the text is read to.
  size_t Offset() const { return pos_; }

 private:
  void SkipSpace(ShaderToken& t);
  void ReadNumber();

  std::string_view text_;
  size_t pos_ = 0;
  bool at_line_start_ = true;
};

bool IsShaderNameStart(char c);
bool IsShaderNamePart(char c);
// The driver's preprocessor ends a line at either character.
bool IsShaderLineEnd(char c);

}  // namespace kelo

/*
 * Cuts GLSL text into tokens in one forward pass, each a view into the caller's text, which must
 * outlive them. Next lets SkipSpace pass over white space and comments, then chooses the token's
 * kind by its first character. The read position and the line-start flag carry over from one call
 * to the next, so tokens come in text order.
 */
#include "core/gl/shader_text_lexer.h"

namespace kelo {
namespace {

using Kind = ShaderTokenKind;

// The punctuators of more than one character, longest first.
constexpr std::string_view kLongPunctuators[] = {"<<=", ">>=", "++", "--", "<<", ">>", "<=", ">=", "==", "!=", "&&",
                                                 "||",  "^^",  "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "##"};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

Kind PunctuatorKind(std::string_view p, bool& brace, bool& paren) {
  brace = p == "{" || p == "}";
  paren = p == "(" || p == ")";
  if (p == "(" || p == "[" || p == "{") return Kind::kOpen;
  if (p == ")" || p == "]" || p == "}") return Kind::kClose;
  if (p == ",") return Kind::kComma;
  if (p == ";") return Kind::kSemicolon;
  if (p == "#") return Kind::kHash;
  if (p == "##") return Kind::kPaste;
  return Kind::kOperator;
}

}  // namespace

bool IsShaderNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsShaderNamePart(char c) { return IsShaderNameStart(c) || IsDigit(c); }
bool IsShaderLineEnd(char c) { return c == '\n' || c == '\r'; }

ShaderToken ShaderLexer::Next() {
  ShaderToken t;
  t.newline = at_line_start_;
  SkipSpace(t);
  at_line_start_ = false;
  // At the end the token keeps its default kEnd and empty text, and so does every later call's;
  // newline and space may still be set by what was skipped.
  if (pos_ >= text_.size()) return t;
  const size_t start = pos_;
  const char c = text_[pos_];
  if (IsShaderNameStart(c)) {
    while (pos_ < text_.size() && IsShaderNamePart(text_[pos_])) ++pos_;
    t.kind = Kind::kName;
  } else if (IsDigit(c) || (c == '.' && pos_ + 1 < text_.size() && IsDigit(text_[pos_ + 1]))) {
    ReadNumber();
    t.kind = Kind::kNumber;
  } else {
    size_t length = 1;
    // The first match wins, so the table's order matters: were << tried before <<=, the latter
    // would be split in two.
    for (std::string_view p : kLongPunctuators)
      if (text_.substr(pos_, p.size()) == p) {
        length = p.size();
        break;
      }
    pos_ += length;
    t.kind = PunctuatorKind(text_.substr(start, length), t.brace, t.paren);
  }
  t.text = text_.substr(start, pos_ - start);
  return t;
}

void ShaderLexer::SkipSpace(ShaderToken& t) {
  while (pos_ < text_.size()) {
    const char c = text_[pos_];
    if (IsShaderLineEnd(c)) {
      at_line_start_ = true;
      t.newline = true;
      ++pos_;
    } else if (c == ' ' || c == '\t' || c == '\f' || c == '\v') {
      ++pos_;
    } else if (text_.compare(pos_, 2, "//") == 0) {
      while (pos_ < text_.size() && !IsShaderLineEnd(text_[pos_])) ++pos_;
    } else if (text_.compare(pos_, 2, "/*") == 0) {
      // A line end inside the comment does not set newline, so a # after it is first on its line
      // only if the comment was. An unclosed comment takes the rest of the text.
      const size_t end = text_.find("*/", pos_ + 2);
      pos_ = end == std::string_view::npos ? text_.size() : end + 2;
    } else {
      return;
    }
    t.space = true;
  }
}

void ShaderLexer::ReadNumber() {
  const size_t start = pos_;
  const bool hex = text_.compare(pos_, 2, "0x") == 0 || text_.compare(pos_, 2, "0X") == 0;
  while (pos_ < text_.size()) {
    const char c = text_[pos_];
    // A sign belongs to the number only right after an exponent's e: 1e-5 is one token, but 0x1e-5
    // gives 0x1e, - and 5.
    const bool sign =
        (c == '+' || c == '-') && !hex && pos_ > start && (text_[pos_ - 1] == 'e' || text_[pos_ - 1] == 'E');
    if (!IsShaderNamePart(c) && c != '.' && !sign) break;
    ++pos_;
  }
}

}  // namespace kelo

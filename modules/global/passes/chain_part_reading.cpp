#include "modules/global/passes/chain_part_reading.h"

#include <algorithm>
#include <unordered_map>

#include "core/gl/glsl_names.h"
#include "core/gl/shader_text_lexer.h"
#include "core/gl/shader_text_preprocess.h"
#include "core/gl/shader_text_reader.h"

namespace kelo {
namespace {

using Kind = ShaderTokenKind;

uint64_t g_parts_read = 0;

constexpr char kOutsideFacesPreamble[] = "#define OUTSIDE_FACES\n";

// Names the library makes of parts' names (kChainOwnPrefix, kChainOwnUniformMark, and the renaming
// inserts' numbered names): a part that spells one would reach another part's.
constexpr std::string_view kNumberedPrefixes[] = {"shader_main_", "faceStrech_"};
constexpr std::string_view kNumberedSuffix = "_SHADER";

bool Digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A name ending in `mark` and a number (an item's mark may begin with 'r').
bool EndsMarked(std::string_view name, std::string_view mark, bool realm_mark) {
  const size_t at = name.rfind(mark);
  if (at == std::string_view::npos) return false;
  std::string_view number = name.substr(at + mark.size());
  if (realm_mark && !number.empty() && number[0] == 'r') number.remove_prefix(1);
  return Digits(number);
}

bool LibraryMadeName(std::string_view name) {
  if (name.substr(0, kChainOwnPrefix.size()) == kChainOwnPrefix) return true;
  for (std::string_view prefix : kNumberedPrefixes)
    if (name.substr(0, prefix.size()) == prefix && Digits(name.substr(prefix.size()))) return true;
  return EndsMarked(name, kNumberedSuffix, false) || EndsMarked(name, kChainOwnUniformMark, true);
}

// GLSL's operators and separators; any other character outside a comment has no use in it.
constexpr std::string_view kOperators[] = {
    "+",  "-",  "*",  "/",  "%",  "<",  ">",  "=",  "!",  "~",  "&",  "|",  "^",  "?",  ":",  ".",  "<<=", ">>=", "++",
    "--", "<<", ">>", "<=", ">=", "==", "!=", "&&", "||", "^^", "+=", "-=", "*=", "/=", "%=", "&=", "|=",  "^="};

bool GlslOperator(std::string_view text) {
  return std::find(std::begin(kOperators), std::end(kOperators), text) != std::end(kOperators);
}

bool Is(const ShaderToken& t, std::string_view text) { return t.text == text; }

// The top level of a part's tokens: each bracket's partner, the names its declarations declare,
// and the names no rename may change (a field after '.', a structure's member, a layout's words).
class TopLevel {
 public:
  TopLevel(const std::vector<ShaderToken>& tokens, int version)
      : t_(tokens), version_(version), partner_(tokens.size(), 0), keep_(tokens.size(), 0) {}

  bool Read(std::string& why) {
    if (!Pair(why)) return false;
    MarkKept();
    for (size_t i = 0; i < t_.size();) {
      if (!Statement(i, why)) return false;
    }
    for (std::string_view name : declared_) {
      if (name.substr(0, 3) == "gl_") {
        why = "it declares " + std::string(name) + ", a name GLSL keeps for its own";
        return false;
      }
      if (IsGlslBuiltinFunction(name, version_)) {
        why = "it declares " + std::string(name) + ", the name of a GLSL built-in function";
        return false;
      }
    }
    return true;
  }

  bool Kept(size_t i) const { return keep_[i] != 0; }
  bool Declared(std::string_view name) const {
    return std::find(declared_.begin(), declared_.end(), name) != declared_.end();
  }
  bool Name(size_t i) const {
    return i < t_.size() && t_[i].kind == Kind::kName && !IsGlslKeyword(t_[i].text, version_);
  }

 private:
  bool Opens(size_t i) const { return t_[i].kind == Kind::kOpen; }

  // Every bracket's partner; brackets that do not pair are refused.
  bool Pair(std::string& why) {
    std::vector<size_t> open;
    for (size_t i = 0; i < t_.size(); ++i) {
      if (t_[i].kind == Kind::kOpen) open.push_back(i);
      if (t_[i].kind != Kind::kClose) continue;
      static constexpr std::string_view kPairs[] = {"()", "[]", "{}"};
      const bool pairs = !open.empty() && std::any_of(std::begin(kPairs), std::end(kPairs), [&](std::string_view p) {
        return t_[open.back()].text[0] == p[0] && t_[i].text[0] == p[1];
      });
      if (!pairs) {
        why = "its brackets do not pair";
        return false;
      }
      partner_[open.back()] = i;
      partner_[i] = open.back();
      open.pop_back();
    }
    if (!open.empty()) why = "its brackets do not pair";
    return open.empty();
  }

  void MarkKept() {
    for (size_t i = 0; i < t_.size(); ++i) {
      if (i > 0 && Is(t_[i - 1], ".") && t_[i].kind == Kind::kName) keep_[i] = 1;
      if (Is(t_[i], "layout") && i + 1 < t_.size() && Is(t_[i + 1], "("))
        for (size_t k = i + 1; k <= partner_[i + 1]; ++k) keep_[k] = 1;
      if (!Is(t_[i], "struct")) continue;
      size_t k = i + 1;
      if (Name(k)) ++k;
      if (k < t_.size() && Is(t_[k], "{")) Members(k + 1, partner_[k]);
    }
  }

  // The declarators of the declarations in [from, to), a structure's body: its members' names.
  void Members(size_t from, size_t to) {
    size_t member = SIZE_MAX;
    bool first_segment = true;
    for (size_t k = from; k < to; ++k) {
      if (Opens(k)) {
        if (Is(t_[k], "{")) break;  // a structure within: marked where it begins
        k = partner_[k];
        continue;
      }
      if (t_[k].kind == Kind::kSemicolon || t_[k].kind == Kind::kComma) {
        if (member != SIZE_MAX) keep_[member] = 1;
        member = SIZE_MAX;
        first_segment = t_[k].kind == Kind::kSemicolon;
        continue;
      }
      if (Name(k) && (first_segment || member == SIZE_MAX)) member = k;
    }
  }

  // One declaration from `i` to its end, `i` then past it: the names it declares noted.
  bool Statement(size_t& i, std::string& why) {
    if (t_[i].kind == Kind::kSemicolon) {
      ++i;
      return true;
    }
    if (Is(t_[i], "precision")) {
      while (i < t_.size() && t_[i].kind != Kind::kSemicolon) ++i;
      if (i == t_.size()) return EndsInside(why);
      ++i;
      return true;
    }
    size_t declarator = SIZE_MAX;
    bool first_segment = true, initialiser = false;
    for (size_t k = i; k < t_.size(); ++k) {
      const ShaderToken& tok = t_[k];
      if (tok.kind == Kind::kSemicolon || tok.kind == Kind::kComma) {
        if (declarator != SIZE_MAX) declared_.push_back(t_[declarator].text);
        declarator = SIZE_MAX;
        initialiser = false;
        first_segment = false;
        if (tok.kind == Kind::kSemicolon) {
          i = k + 1;
          return true;
        }
        continue;
      }
      if (Is(tok, "=")) initialiser = true;
      if (Is(tok, "struct")) {
        size_t body = k + 1;
        if (Name(body)) declared_.push_back(t_[body++].text);
        if (body < t_.size() && Is(t_[body], "{")) k = partner_[body];
        continue;
      }
      if (Is(tok, "(")) {
        // A function: a name, then its parameters, before any initialiser.
        if (!initialiser && first_segment && k > i && Name(k - 1) && !Is(t_[k - 1], "layout") && declarator == k - 1) {
          declared_.push_back(t_[k - 1].text);
          const size_t after = partner_[k] + 1;
          if (after < t_.size() && Is(t_[after], "{")) {
            i = partner_[after] + 1;
            return true;
          }
          declarator = SIZE_MAX;
          k = partner_[k];
          continue;
        }
        k = partner_[k];
        continue;
      }
      if (Is(tok, "{")) {
        if (!initialiser) {
          why = "it declares a block of the program's interface";
          return false;
        }
        k = partner_[k];
        continue;
      }
      if (Opens(k)) {
        k = partner_[k];
        continue;
      }
      if (!initialiser && Name(k) && (first_segment || declarator == SIZE_MAX)) declarator = k;
    }
    return EndsInside(why);
  }

  static bool EndsInside(std::string& why) {
    why = "its text ends inside a declaration";
    return false;
  }

  const std::vector<ShaderToken>& t_;
  const int version_;
  std::vector<size_t> partner_;
  std::vector<uint8_t> keep_;
  std::vector<std::string_view> declared_;
};

// The tokens of preprocessed text, refused where one would reach the text after the part.
bool Tokens(std::string_view text, std::vector<ShaderToken>& out, std::string& why) {
  ShaderLexer lexer(text);
  for (ShaderToken t = lexer.Next(); t.kind != Kind::kEnd; t = lexer.Next()) {
    if (t.kind == Kind::kHash || t.kind == Kind::kPaste) {
      const ShaderToken directive = lexer.Next();
      why = t.newline && directive.kind == Kind::kName && !directive.newline
                ? "it holds #" + std::string(directive.text) + ", which would change the text after it"
                : "it holds a # outside a directive";
      return false;
    }
    if (t.kind == Kind::kName && LibraryMadeName(t.text)) {
      why = "it names " + std::string(t.text) + ", a name the library makes of other parts' names";
      return false;
    }
    out.push_back(t);
  }
  return true;
}

// Whether two tokens written together would read as other tokens: names and numbers run on, and
// punctuators make longer ones (or comments).
bool Join(const ShaderToken& a, const ShaderToken& b) {
  const auto word = [](const ShaderToken& t) { return t.kind == Kind::kName || t.kind == Kind::kNumber; };
  const auto punctuator = [&](const ShaderToken& t) { return !word(t); };
  return (word(a) && (word(b) || Is(b, "."))) ||
         (punctuator(a) && punctuator(b) && !a.brace && !a.paren && !b.brace && !b.paren &&
          a.kind != Kind::kSemicolon && a.kind != Kind::kComma) ||
         (Is(a, ".") && b.kind == Kind::kNumber);
}

// The tokens as the chain holds them: a line end where the preprocessor's text has one, a space
// where it has one or the two would read as other tokens, a line end after the last; each name a
// rename may change a slot.
bool ReadVariant(std::string_view preprocessed, int version, ChainPartVariant& v, std::string& why) {
  std::vector<ShaderToken> tokens;
  if (!Tokens(preprocessed, tokens, why)) return false;
  TopLevel top(tokens, version);
  if (!top.Read(why)) return false;
  std::unordered_map<std::string_view, uint32_t> numbers;
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (i > 0 && tokens[i].newline) v.text += '\n';
    else if (i > 0 && (tokens[i].space || Join(tokens[i - 1], tokens[i]))) v.text += ' ';
    if (top.Name(i) && !top.Kept(i)) {
      const auto it = numbers.try_emplace(tokens[i].text, uint32_t(numbers.size())).first;
      v.slots.push_back({uint32_t(v.text.size()), uint32_t(tokens[i].text.size()), it->second});
    }
    v.text.append(tokens[i].text);
  }
  v.text += '\n';
  v.names.resize(numbers.size());
  for (const ChainPartVariant::Slot& s : v.slots) {
    const std::string_view name(v.text.data() + s.at, s.length);
    const bool declared = top.Declared(name);
    v.names[s.name] = {name, declared,
                       !declared && !IsGlslBuiltinFunction(name, version) && name.substr(0, 3) != "gl_"};
  }
  return true;
}

bool NamesOutsideFaces(std::string_view joined) {
  ShaderLexer lexer(joined);
  for (ShaderToken t = lexer.Next(); t.kind != Kind::kEnd; t = lexer.Next())
    if (t.kind == Kind::kName && t.text == kChainOutsideFaces) return true;
  return false;
}

// A character GLSL has no use for, outside a comment: the preprocessor hands it on as a token of
// its own making, which would read as GLSL.
bool OnlyGlslCharacters(std::string_view joined, std::string& why) {
  ShaderLexer lexer(joined);
  for (ShaderToken t = lexer.Next(); t.kind != Kind::kEnd; t = lexer.Next())
    if (t.kind == Kind::kOperator && !GlslOperator(t.text)) {
      why = "it holds '" + std::string(t.text) + "', which GLSL has no use for";
      return false;
    }
  return true;
}

// The variants of a part's text, or why it is refused.
void Read(std::string_view source, int version, ChainPartReading& r) {
  const std::string joined = JoinContinuedLines(source);
  const ShaderTextReading bounded = ReadShaderText(joined);
  if (!bounded.refusal.empty()) {
    r.refusal = bounded.refusal;
    return;
  }
  r.count = NamesOutsideFaces(joined) ? 2 : 1;
  for (size_t i = 0; i < r.count; ++i) {
    const ShaderPreprocessing pre = PreprocessShaderText(joined, version, i == 0 ? "" : kOutsideFacesPreamble);
    if (!pre.ok) {
      r.refusal = "it does not preprocess: " + pre.error;
      return;
    }
    if (i == 0 && !OnlyGlslCharacters(joined, r.refusal)) return;
    if (!ReadVariant(pre.text, version, r.variants[i], r.refusal)) return;
  }
}

}  // namespace

// Bounded, preprocessed alone (with the library's defines too where it tests them), refused or
// read into its variants.
void ReadChainPart(std::string_view source, int version, ChainPartReading& r) {
  ++g_parts_read;
  Read(source, version, r);
  if (!r.refusal.empty()) {
    r.count = 0;
    for (ChainPartVariant& v : r.variants) v = ChainPartVariant{};
  }
  r.bytes = source.size() + r.refusal.size();
  for (const ChainPartVariant& v : r.variants)
    r.bytes += v.text.size() + v.slots.size() * sizeof(ChainPartVariant::Slot) +
               v.names.size() * sizeof(ChainPartVariant::Name);
}

namespace testing {
uint64_t ChainPartsRead() { return g_parts_read; }
}  // namespace testing

}  // namespace kelo

#include "core/gl/shader_text_reader.h"

#include <fmt/format.h>

#include <algorithm>
#include <deque>
#include <limits>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/gl/shader_text_lexer.h"
#include "utils/count_limits.h"

namespace kelo {
namespace {

using Kind = ShaderTokenKind;

// A token, and for a name its interned number.
struct Token : ShaderToken {
  uint32_t name = 0;
};

// Names by number, so that macros are found without comparing text.
class Names {
 public:
  uint32_t Of(std::string_view text) {
    auto [it, added] = numbers_.try_emplace(text, uint32_t(numbers_.size()));
    return it->second;
  }
  // A name made by pasting two tokens: kept here, since no text holds it.
  std::string_view Keep(std::string text) { return made_.emplace_back(std::move(text)); }

 private:
  std::unordered_map<std::string_view, uint32_t> numbers_;
  std::deque<std::string> made_;
};

// The text's tokens, comments read as white space, names numbered.
class Lexer {
 public:
  Lexer(std::string_view text, Names& names) : lexer_(text), names_(names) {}

  Token Next() {
    Token t{lexer_.Next()};
    if (t.kind == Kind::kName) t.name = names_.Of(t.text);
    return t;
  }

 private:
  ShaderLexer lexer_;
  Names& names_;
};

using TokenList = std::vector<Token>;

struct Macro {
  bool function = false;
  std::vector<uint32_t> parameters;
  std::shared_ptr<const TokenList> body;
};

// The tokens expanding one text's macros may make in all: each the compiler gets may have taken a
// few that were expanded again.
constexpr uint64_t kExpansionWork = uint64_t{4} * kMaxShaderTokens;

// A context that is no macro's body: an argument, or a directive line, being expanded.
constexpr uint32_t kNoMacro = std::numeric_limits<uint32_t>::max();

// Refusals end the reading.
struct Refused {
  std::string why;
};

Refused TooManyTokens() { return Refused{fmt::format("its macros expand to more than {} tokens", kMaxShaderTokens)}; }

// The tokens the compiler would get: the text's with its directives taken out and its macros
// expanded, the lines of #if, #elif and #line too. Macros expand as glslang's preprocessor expands
// them, which makes at least what the driver's makes: a call's arguments are expanded before they
// are put in its body, and the body is read again with them, where only the macros whose bodies
// are still being read stay as they are; a name left so in an argument is expanded again in the
// body (the driver leaves it), so a macro naming itself in arguments within arguments doubles
// with each. Every branch of a conditional is read, and a macro defined again under a conditional
// keeps all its bodies, expanded one after another: the check cannot know which the driver takes,
// so it counts all of them. Calls within arguments are followed with a stack of their own, not by
// recursion.
class Expander {
 public:
  Expander(std::string_view text, Names& names)
      : lexer_(text, names), names_(names), defined_(names.Of("defined")) {}

  Token Next() {
    for (;;) {
      Token t = Raw();
      if (t.kind == Kind::kEnd) {
        if (!InArgument()) return t;
        NextArgument();
        continue;
      }
      if (t.kind == Kind::kName && !Busy(t.name) && macros_.count(t.name) && Expand(t)) continue;
      if (!InArgument()) return t;
      Collect(t);
    }
  }

  // Tokens the expanded directive lines gave.
  uint64_t DirectiveTokens() const { return directive_tokens_; }

 private:
  struct Context {
    std::shared_ptr<const TokenList> tokens;
    size_t next = 0;
    uint32_t macro = kNoMacro;
  };
  // A call whose arguments are being expanded, one after another, before its body is.
  struct Call {
    uint32_t name;
    std::vector<Macro> bodies;  // a copy: a directive read among the arguments may change the macro
    std::vector<TokenList> arguments, expanded;
    TokenList call;  // the argument list as read, for the bodies that take none
    size_t argument;  // the one being expanded
    size_t floor;     // the floor it ends at
  };

  bool Busy(uint32_t name) const { return name < busy_.size() && busy_[name]; }
  void SetBusy(uint32_t name, bool busy) {
    if (name >= busy_.size()) busy_.resize(name + 1, 0);
    busy_[name] = busy;
  }

  // The next token before expansion: of the innermost expansion, else of the text. An argument or
  // a directive line being expanded ends at its own end (a kEnd token): what follows is not read.
  Token Raw() {
    if (has_back_) {
      has_back_ = false;
      return back_;
    }
    while (!contexts_.empty()) {
      Context& c = contexts_.back();
      if (c.next < c.tokens->size()) return (*c.tokens)[c.next++];
      if (!floors_.empty() && contexts_.size() == floors_.back()) return Token{};
      Pop();
    }
    Token t = lexer_.Next();
    while (t.kind == Kind::kHash && t.newline) t = Directive();
    return t;
  }

  void Pop() {
    if (contexts_.back().macro != kNoMacro) SetBusy(contexts_.back().macro, false);
    contexts_.pop_back();
  }

  void Push(std::shared_ptr<const TokenList> tokens, uint32_t macro) {
    if (contexts_.size() >= kMaxShaderExpressionDepth)
      throw Refused{fmt::format("its macros expand within one another more than {} deep", kMaxShaderExpressionDepth)};
    contexts_.push_back({std::move(tokens), 0, macro});
    if (macro != kNoMacro) SetBusy(macro, true);
  }

  // What is read now is an argument of the innermost call: its floor is the innermost.
  bool InArgument() const { return !calls_.empty() && calls_.back().floor == floors_.size(); }

  // Reads the directive whose '#' was just read; returns the first token after it.
  Token Directive() {
    Token t = lexer_.Next();
    std::vector<Token> line;
    while (t.kind != Kind::kEnd && !t.newline) {
      line.push_back(t);
      t = lexer_.Next();
    }
    if (!line.empty() && line[0].kind == Kind::kName) {
      const std::string_view word = line[0].text;
      if (word == "define" && line.size() > 1 && line[1].kind == Kind::kName) Define(line);
      if (word == "undef" && line.size() > 1 && line[1].kind == Kind::kName && conditionals_ == 0)
        macros_.erase(line[1].name);
      if (word == "if" || word == "elif" || word == "line") ExpandLine(line);
      if (word == "if" || word == "ifdef" || word == "ifndef") ++conditionals_;
      if (word == "endif" && conditionals_ > 0) --conditionals_;
    }
    return t;
  }

  // Expands what follows the directive's word, as the driver does before it evaluates the line;
  // the name after `defined` is read as it is.
  void ExpandLine(const std::vector<Token>& line) {
    if (line.size() < 2) return;
    auto rest = std::make_shared<TokenList>(line.begin() + 1, line.end());
    Materialized(rest->size());
    const size_t depth = contexts_.size();
    const size_t calls = calls_.size();
    Push(std::move(rest), kNoMacro);
    floors_.push_back(contexts_.size());
    for (Token t = Next(); t.kind != Kind::kEnd; t = Next()) {
      Counted();
      if (t.kind != Kind::kName || t.name != defined_) continue;
      Token operand = Raw();
      if (operand.kind == Kind::kEnd) break;
      Counted();
      if (!(operand.paren && operand.kind == Kind::kOpen)) continue;
      for (int i = 0; i < 2 && Raw().kind != Kind::kEnd; ++i) Counted();
    }
    while (contexts_.size() > depth) Pop();
    floors_.pop_back();
    calls_.resize(calls);
    has_back_ = false;
  }

  void Counted() {
    if (++directive_tokens_ > kMaxShaderTokens)
      throw TooManyTokens();
  }

  void Define(const std::vector<Token>& line) {
    Macro macro;
    size_t at = 2;
    if (line.size() > 2 && line[2].paren && line[2].kind == Kind::kOpen && !line[2].space) {
      macro.function = true;
      for (at = 3; at < line.size() && !(line[at].paren && line[at].kind == Kind::kClose); ++at)
        if (line[at].kind == Kind::kName) macro.parameters.push_back(line[at].name);
      ++at;
    }
    auto body = std::make_shared<TokenList>();
    for (; at < line.size(); ++at) body->push_back(line[at]);
    macro.body = std::move(body);
    std::vector<Macro>& bodies = macros_[line[1].name];
    if (conditionals_ == 0 && !defined_in_conditional_[line[1].name]) bodies.clear();
    if (conditionals_ > 0) defined_in_conditional_[line[1].name] = true;
    bodies.push_back(std::move(macro));
  }

  // Begins expanding the macro name just read; false when it names a function-like macro without
  // arguments, which is then a plain name.
  bool Expand(const Token& name) {
    Call c{name.name, macros_.at(name.name), {}, {}, {}, 0, 0};
    const auto takes_arguments = [](const Macro& m) { return m.function; };
    if (std::any_of(c.bodies.begin(), c.bodies.end(), takes_arguments)) {
      Token open = Raw();
      if (open.paren && open.kind == Kind::kOpen) {
        if (!ReadArguments(open, c.arguments, c.call)) {
          // A call the line or the argument ends in is none: what it read is read again after.
          Push(std::make_shared<TokenList>(c.call), kNoMacro);
          return false;
        }
      } else {
        back_ = open;
        has_back_ = true;
        if (std::all_of(c.bodies.begin(), c.bodies.end(), takes_arguments)) return false;
      }
    }
    if (calls_.size() >= kMaxShaderExpressionDepth)
      throw Refused{fmt::format("its macros expand within one another more than {} deep", kMaxShaderExpressionDepth)};
    c.expanded.resize(c.arguments.size());
    calls_.push_back(std::move(c));
    StartArgument(0);
    return true;
  }

  void StartArgument(size_t i) {
    Call& c = calls_.back();
    if (i == c.arguments.size()) {
      Complete();
      return;
    }
    c.argument = i;
    Push(std::make_shared<TokenList>(c.arguments[i]), kNoMacro);
    floors_.push_back(contexts_.size());
    c.floor = floors_.size();
  }

  void Collect(const Token& t) {
    Materialized(1);
    Call& c = calls_.back();
    c.expanded[c.argument].push_back(t);
  }

  void NextArgument() {
    Pop();
    floors_.pop_back();
    StartArgument(calls_.back().argument + 1);
  }

  // The call's arguments are expanded: its bodies, with them in place, are read next.
  void Complete() {
    Call c = std::move(calls_.back());
    calls_.pop_back();
    auto out = std::make_shared<TokenList>();
    for (const Macro& m : c.bodies) {
      if (m.function && c.call.empty()) continue;
      Substitute(m, c, *out);
      if (!m.function) out->insert(out->end(), c.call.begin(), c.call.end());
    }
    // What was read after the name comes after its expansion; the end of an argument or a line
    // is read again there.
    if (has_back_ && (back_.kind == Kind::kEnd || !out->empty())) {
      if (back_.kind != Kind::kEnd) out->push_back(back_);
      has_back_ = false;
    }
    Materialized(out->size());
    Push(std::move(out), c.name);
  }

  // Every token an expansion makes is counted, whether the compiler gets it or it is expanded
  // again: that is the work the preprocessors do.
  void Materialized(size_t count) {
    materialized_ += count;
    if (materialized_ > kExpansionWork)
      throw Refused{fmt::format("expanding its macros makes more than {} tokens", kExpansionWork)};
  }

  // Reads a call's arguments, raw; false when the text, the line or the argument being expanded
  // ends first.
  bool ReadArguments(const Token& open, std::vector<TokenList>& arguments, TokenList& call) {
    call.push_back(open);
    arguments.emplace_back();
    int depth = 0;
    for (;;) {
      Token t = Raw();
      if (t.kind == Kind::kEnd) return false;
      t.newline = false;
      call.push_back(t);
      Materialized(1);
      if (t.kind == Kind::kOpen && t.paren) ++depth;
      if (t.kind == Kind::kClose && t.paren && depth-- == 0) return true;
      if (t.kind == Kind::kComma && depth == 0) {
        arguments.emplace_back();
        continue;
      }
      arguments.back().push_back(t);
    }
  }

  static int ParameterOf(const Macro& m, const Token& t) {
    if (t.kind != Kind::kName) return -1;
    for (size_t i = 0; i < m.parameters.size(); ++i)
      if (m.parameters[i] == t.name) return int(i);
    return -1;
  }

  // The body with each parameter replaced by its argument, expanded, or as written where it is
  // pasted to a neighbour.
  void Substitute(const Macro& m, const Call& c, TokenList& out) {
    const TokenList& body = *m.body;
    const auto argument = [&](int p, bool raw) -> const TokenList& {
      const std::vector<TokenList>& from = raw ? c.arguments : c.expanded;
      return size_t(p) < from.size() ? from[size_t(p)] : empty_;
    };
    for (size_t i = 0; i < body.size(); ++i) {
      if (body[i].kind == Kind::kPaste && !out.empty() && i + 1 < body.size()) {
        // The last token so far and the first of what follows become one, read again.
        const int p = ParameterOf(m, body[i + 1]);
        const TokenList* next = p >= 0 ? &argument(p, true) : nullptr;
        const Token right = next ? (next->empty() ? Token{} : next->front()) : body[i + 1];
        out.back() = Pasted(out.back(), right);
        if (next) out.insert(out.end(), next->begin() + std::min<size_t>(1, next->size()), next->end());
        ++i;
        continue;
      }
      const int p = ParameterOf(m, body[i]);
      if (p < 0) {
        out.push_back(body[i]);
        continue;
      }
      const bool pasted = i + 1 < body.size() && body[i + 1].kind == Kind::kPaste;
      const TokenList& a = argument(p, pasted);
      Materialized(a.size());
      out.insert(out.end(), a.begin(), a.end());
    }
  }

  Token Pasted(const Token& left, const Token& right) {
    Token t = left;
    t.text = names_.Keep(std::string(left.text) + std::string(right.text));
    if (!t.text.empty() && IsShaderNameStart(t.text[0])) {
      t.kind = Kind::kName;
      t.name = names_.Of(t.text);
    }
    return t;
  }

  Lexer lexer_;
  Names& names_;
  const uint32_t defined_;
  std::unordered_map<uint32_t, std::vector<Macro>> macros_;
  std::unordered_map<uint32_t, bool> defined_in_conditional_;
  std::vector<uint8_t> busy_;  // by name: its body is being read
  std::vector<Context> contexts_;
  std::vector<size_t> floors_;  // the depths of contexts_ an argument or a line being expanded ends at
  std::vector<Call> calls_;     // the calls whose arguments are being expanded, innermost last
  Token back_;
  bool has_back_ = false;
  int conditionals_ = 0;
  uint64_t materialized_ = 0;
  uint64_t directive_tokens_ = 0;
  const TokenList empty_;
};

// The levels of the expression trees and statements the compiler builds from the expanded
// tokens, found as an operator-precedence parser would build them (one node a level: an
// operator, a call, an index, a field, a block, a control statement, an `else` link), before any
// constant is folded: the driver recurses over a sum of constants as over any other. Nothing here
// recurses: the check runs on the stack it guards.
class Shape {
 public:
  explicit Shape(Names& names)
      : controls_{names.Of("if"), names.Of("for"), names.Of("while"), names.Of("do"), names.Of("switch")},
        else_(names.Of("else")) {
    frames_.emplace_back();
  }

  void Feed(const Token& t) {
    ++tokens_;
    switch (t.kind) {
      case Kind::kName:
      case Kind::kNumber: Operand(t); break;
      case Kind::kOpen: Open(t); break;
      case Kind::kClose: Close(t); break;
      case Kind::kComma: Finish(Top(), false); break;
      case Kind::kSemicolon: Finish(Top(), true); break;
      case Kind::kEnd: break;
      default: Operator(t); break;
    }
    previous_ = t;
  }

  uint32_t Depth() {
    while (open_ > 0) Close(Token{});
    return Finish(Top(), true);
  }

  uint64_t Tokens() const { return tokens_; }

 private:
  struct Pending {
    uint8_t precedence = 0;
    bool unary = false;
  };
  // One bracket: the expression being read in it, the deepest it read to its end, and the
  // control statements the statement being read is within.
  struct Frame {
    std::vector<uint32_t> operands;  // the levels of each subtree read
    std::vector<Pending> operators;
    uint32_t best = 0;
    uint32_t controls = 0;
    uint32_t chained = 0;  // the controls the last statement ended within: an `else` goes on there
    bool applied = false;  // a call's arguments or an index, applied to `base`
    uint32_t base = 0;
  };

  // Unary operators bind tightest; assignments and the conditional operator group to the right.
  static constexpr uint8_t kUnary = 14;
  static constexpr uint8_t kRightGrouping = 2;

  static uint8_t Precedence(std::string_view op) {
    struct Row {
      std::string_view op;
      uint8_t precedence;
    };
    static constexpr Row kRows[] = {
        {"*", 13},  {"/", 13},  {"%", 13},  {"+", 12}, {"-", 12}, {"<<", 11}, {">>", 11}, {"<", 10},  {">", 10},
        {"<=", 10}, {">=", 10}, {"==", 9},  {"!=", 9}, {"&", 8},  {"^", 7},   {"|", 6},   {"&&", 5},  {"^^", 4},
        {"||", 3},  {"?", 2},   {":", 2},
    };
    for (const Row& r : kRows)
      if (r.op == op) return r.precedence;
    return 1;  // assignments, and what the compiler refuses
  }

  Frame& Top() { return frames_[open_]; }

  static void Check(uint32_t levels) {
    if (levels > kMaxShaderExpressionDepth) throw Refused{ShaderDepthRefusal()};
  }

  bool AfterOperand() const {
    const Kind k = previous_.kind;
    return k == Kind::kName || k == Kind::kNumber || (k == Kind::kClose && !previous_.brace) ||
           (k == Kind::kOperator && (previous_.text == "++" || previous_.text == "--") && postfix_);
  }

  void Operand(const Token& t) {
    Frame& f = Top();
    if (previous_.kind == Kind::kOperator && previous_.text == "." && !f.operands.empty()) {
      Check(++f.operands.back());  // a field of what came before
      return;
    }
    if (AfterOperand()) Finish(f, false);  // a declaration's type and name, a keyword: apart
    if (t.kind == Kind::kName && t.name == else_) f.controls = std::max(f.controls, f.chained);
    if (t.kind == Kind::kName &&
        std::find(std::begin(controls_), std::end(controls_), t.name) != std::end(controls_))
      Check(++f.controls);
    f.operands.push_back(1);
  }

  void Operator(const Token& t) {
    Frame& f = Top();
    const bool after = AfterOperand();
    postfix_ = false;
    if (t.text == ".") return;  // the field that follows is counted with it
    if ((t.text == "++" || t.text == "--") && after && !f.operands.empty()) {
      Check(++f.operands.back());
      postfix_ = true;
      return;
    }
    const Pending op = after ? Pending{Precedence(t.text), false} : Pending{kUnary, true};
    // A prefix operator has nothing on its left to take; a binary one takes what binds tighter.
    const bool right = op.precedence <= kRightGrouping;
    while (!op.unary && !f.operators.empty() &&
           (f.operators.back().unary || f.operators.back().precedence > op.precedence ||
            (f.operators.back().precedence == op.precedence && !right)))
      Reduce(f);
    f.operators.push_back(op);
    // Each operator waiting for its right-hand side is one level above it.
    Check(uint32_t(f.operators.size()));
  }

  void Reduce(Frame& f) {
    const Pending op = f.operators.back();
    f.operators.pop_back();
    uint32_t levels = 0;
    for (int n = op.unary ? 1 : 2; n > 0 && !f.operands.empty(); --n) {
      levels = std::max(levels, f.operands.back());
      f.operands.pop_back();
    }
    f.operands.push_back(levels + 1);
    Check(levels + 1);
  }

  // Ends the expression being read: what it reached, within the control statements it is in,
  // goes to the frame's deepest.
  uint32_t Finish(Frame& f, bool statement) {
    while (!f.operators.empty()) Reduce(f);
    uint32_t levels = 0;
    for (uint32_t o : f.operands) levels = std::max(levels, o);
    f.operands.clear();
    f.best = std::max(f.best, levels + f.controls);
    Check(f.best);
    if (statement) EndStatement(f);
    return f.best;
  }

  static void EndStatement(Frame& f) {
    f.chained = f.controls;
    f.controls = 0;
  }

  void Open(const Token& t) {
    const bool applied = !t.brace && AfterOperand();
    Frame& outer = Top();
    uint32_t base = 0;
    if (applied && !outer.operands.empty()) {
      base = outer.operands.back();
      outer.operands.pop_back();
    }
    if (t.brace) Finish(outer, false);
    Check(uint32_t(++open_));
    if (open_ == frames_.size()) frames_.emplace_back();
    Frame& inner = Top();
    inner.operands.clear();
    inner.operators.clear();
    inner.best = inner.controls = inner.chained = 0;
    inner.applied = applied;
    inner.base = base;
  }

  void Close(const Token& t) {
    if (open_ == 0) {
      Operator(t);  // unbalanced: the compiler refuses it
      return;
    }
    Frame& inner = Top();
    const uint32_t value = Finish(inner, true);
    const uint32_t levels = inner.applied ? std::max(inner.base, value) + 1 : value;
    --open_;
    Frame& outer = Top();
    if (t.brace) {
      // A block is a statement of the frame around it, one level deeper.
      outer.best = std::max(outer.best, levels + 1 + outer.controls);
      Check(outer.best);
      EndStatement(outer);
    } else {
      outer.operands.push_back(levels);
      Check(levels);
    }
  }

  const uint32_t controls_[5];
  const uint32_t else_;
  std::vector<Frame> frames_;  // frames_[0] is the file; frames above open_ are kept for reuse
  size_t open_ = 0;            // the brackets open
  bool postfix_ = false;       // the last ++ or -- was a postfix one
  Token previous_;
  uint64_t tokens_ = 0;
};

}  // namespace

std::string JoinContinuedLines(std::string_view text) {
  std::string joined;
  joined.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && IsShaderLineEnd(text[i + 1])) {
      // A line end of two characters is one.
      const bool pair = i + 2 < text.size() && IsShaderLineEnd(text[i + 2]) && text[i + 2] != text[i + 1];
      i += pair ? 2 : 1;
      continue;
    }
    joined += text[i];
  }
  return joined;
}

std::string ShaderDepthRefusal() {
  return fmt::format("its expressions or statements nest more than {} levels deep", kMaxShaderExpressionDepth);
}

ShaderTextReading ReadShaderText(std::string_view joined) {
  ShaderTextReading r;
  Names names;
  Shape shape(names);
  try {
    Expander expander(joined, names);
    const auto tokens = [&] { return shape.Tokens() + expander.DirectiveTokens(); };
    const auto bounded = [&] {
      if (tokens() > kMaxShaderTokens)
        throw TooManyTokens();
    };
    for (Token t = expander.Next(); t.kind != Kind::kEnd; t = expander.Next()) {
      shape.Feed(t);
      bounded();
    }
    bounded();
    r.depth = shape.Depth();
    r.tokens = tokens();
  } catch (const Refused& refused) {
    r.refusal = refused.why;
  }
  return r;
}

}  // namespace kelo

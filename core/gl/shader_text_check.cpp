#include "core/gl/shader_text_check.h"

#include <fmt/format.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

#include "utils/count_limits.h"
#include "utils/log.h"

namespace kelo {
namespace {

// What the reading tells apart: brackets and separators shape expressions, every other
// punctuator is an operator, and the compiler cares little what a name or a number says.
enum class Kind : uint8_t { kName, kNumber, kOpen, kClose, kComma, kSemicolon, kHash, kPaste, kOperator, kEnd };

struct Token {
  std::string_view text;
  Kind kind = Kind::kEnd;
  bool brace = false;        // an open or close that is { or }
  bool paren = false;        // an open or close that is ( or )
  bool newline = false;      // the first token of a line of the text
  bool space = false;        // white space before it
  uint32_t name = 0;         // kName: its interned number
  uint32_t level = 0;        // the expansions below it that may not expand it again (Expander)
};

// The punctuators of more than one character, longest first.
constexpr std::string_view kLongPunctuators[] = {"<<=", ">>=", "++", "--", "<<", ">>", "<=", ">=", "==", "!=",
                                                 "&&",  "||",  "^^", "+=", "-=", "*=", "/=", "%=", "&=", "|=",
                                                 "^=",  "##"};

bool IsNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsNamePart(char c) { return IsNameStart(c) || IsDigit(c); }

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

// Names by number, so that macros and functions are found without comparing text.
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

// The text's tokens, comments and escaped line ends read as white space.
class Lexer {
 public:
  Lexer(std::string_view text, Names& names) : text_(text), names_(names) {}

  Token Next() {
    Token t;
    t.newline = at_line_start_;
    SkipSpace(t);
    at_line_start_ = false;
    if (pos_ >= text_.size()) return t;
    const size_t start = pos_;
    const char c = text_[pos_];
    if (IsNameStart(c)) {
      while (pos_ < text_.size() && IsNamePart(text_[pos_])) ++pos_;
      t.kind = Kind::kName;
    } else if (IsDigit(c) || (c == '.' && pos_ + 1 < text_.size() && IsDigit(text_[pos_ + 1]))) {
      ReadNumber();
      t.kind = Kind::kNumber;
    } else {
      size_t length = 1;
      for (std::string_view p : kLongPunctuators)
        if (text_.substr(pos_, p.size()) == p) {
          length = p.size();
          break;
        }
      pos_ += length;
      t.kind = PunctuatorKind(text_.substr(start, length), t.brace, t.paren);
    }
    t.text = text_.substr(start, pos_ - start);
    if (t.kind == Kind::kName) t.name = names_.Of(t.text);
    return t;
  }

 private:
  void SkipSpace(Token& t) {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == '\n') {
        at_line_start_ = true;
        t.newline = true;
        ++pos_;
      } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
        ++pos_;
      } else if (c == '\\' && Escapes(pos_ + 1)) {
        pos_ = EscapeEnd(pos_ + 1);
      } else if (text_.compare(pos_, 2, "//") == 0) {
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
      } else if (text_.compare(pos_, 2, "/*") == 0) {
        const size_t end = text_.find("*/", pos_ + 2);
        pos_ = end == std::string_view::npos ? text_.size() : end + 2;
      } else {
        return;
      }
      t.space = true;
    }
  }
  bool Escapes(size_t at) const {
    return at < text_.size() && (text_[at] == '\n' || (text_[at] == '\r' && at + 1 < text_.size() && text_[at + 1] == '\n'));
  }
  size_t EscapeEnd(size_t at) const { return at + (text_[at] == '\r' ? 2 : 1); }
  void ReadNumber() {
    const bool hex = text_.compare(pos_, 2, "0x") == 0 || text_.compare(pos_, 2, "0X") == 0;
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      const char before = text_[pos_ - 1];
      const bool sign = (c == '+' || c == '-') && !hex && (before == 'e' || before == 'E');
      if (!IsNamePart(c) && c != '.' && !sign) break;
      ++pos_;
    }
  }

  std::string_view text_;
  Names& names_;
  size_t pos_ = 0;
  bool at_line_start_ = true;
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

// Refusals end the reading.
struct Refused {
  std::string why;
};

// The tokens the compiler would get: the text's with its directives taken out and its macros
// expanded. Every branch of a conditional is read, and a macro defined again under a conditional
// keeps all its bodies, expanded one after another: the check cannot know which the driver takes,
// so it counts all of them.
class Expander {
 public:
  Expander(std::string_view text, Names& names) : lexer_(text, names), names_(names) {}

  Token Next() {
    for (;;) {
      Token t = Raw();
      if (t.kind != Kind::kName || Disabled(t)) return t;
      auto it = macros_.find(t.name);
      if (it == macros_.end()) return t;
      // A copy: a directive read among the arguments may change the macro.
      const std::vector<Macro> bodies = it->second;
      if (!Expand(t, bodies)) return t;
    }
  }

 private:
  struct Context {
    std::shared_ptr<const TokenList> tokens;
    size_t next = 0;
    uint32_t macro = 0;
  };

  // The next token before expansion: of the innermost expansion, else of the text.
  Token Raw() {
    if (has_back_) {
      has_back_ = false;
      return back_;
    }
    while (!contexts_.empty()) {
      Context& c = contexts_.back();
      if (c.next < c.tokens->size()) return (*c.tokens)[c.next++];
      contexts_.pop_back();
    }
    Token t = lexer_.Next();
    while (t.kind == Kind::kHash && t.newline) t = Directive();
    return t;
  }

  // A name of a macro whose expansion below it is still being read is left as it is.
  bool Disabled(const Token& t) const {
    const uint32_t below = std::min<uint32_t>(t.level, uint32_t(contexts_.size()));
    for (uint32_t i = 0; i < below; ++i)
      if (contexts_[i].macro == t.name) return true;
    return false;
  }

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
      if (word == "if" || word == "ifdef" || word == "ifndef") ++conditionals_;
      if (word == "endif" && conditionals_ > 0) --conditionals_;
    }
    return t;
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

  // Replaces the macro name just read by its expansion; false when it names a function-like
  // macro without arguments, which is then a plain name.
  bool Expand(const Token& name, const std::vector<Macro>& bodies) {
    const auto takes_arguments = [](const Macro& m) { return m.function; };
    std::vector<TokenList> arguments;
    TokenList call;  // the argument list as read, for the bodies that take none
    if (std::any_of(bodies.begin(), bodies.end(), takes_arguments)) {
      Token open = Raw();
      if (open.paren && open.kind == Kind::kOpen) {
        ReadArguments(open, arguments, call);
      } else {
        back_ = open;
        has_back_ = true;
        if (std::all_of(bodies.begin(), bodies.end(), takes_arguments)) return false;
      }
    }
    if (contexts_.size() >= kMaxShaderExpressionDepth)
      throw Refused{fmt::format("its macros expand within one another more than {} deep", kMaxShaderExpressionDepth)};
    const uint32_t level = uint32_t(contexts_.size());
    auto out = std::make_shared<TokenList>();
    for (const Macro& m : bodies) {
      if (m.function && call.empty()) continue;
      Substitute(m, arguments, level, *out);
      if (!m.function)
        for (const Token& t : call) out->push_back(ArgumentToken(t, level));
    }
    // What was read after the name comes after its expansion.
    if (has_back_ && !out->empty()) {
      out->push_back(ArgumentToken(back_, level));
      has_back_ = false;
    }
    Materialized(out->size());
    if (!out->empty()) contexts_.push_back({std::move(out), 0, name.name});
    return true;
  }

  // Every token an expansion makes is counted, whether the compiler gets it or it is expanded
  // again: that is the work the driver's preprocessor does.
  void Materialized(size_t count) {
    materialized_ += count;
    if (materialized_ > kExpansionWork)
      throw Refused{fmt::format("expanding its macros makes more than {} tokens", kExpansionWork)};
  }

  // A body token of the expansion about to be pushed at `level`: that expansion's macro, and those
  // below it, may not expand it.
  static Token Below(Token t, uint32_t level) {
    t.level = level + 1;
    t.newline = false;
    return t;
  }
  // An argument keeps what its own place allowed, as far as the expansions it was read in are
  // still there.
  static Token ArgumentToken(Token t, uint32_t level) {
    t.level = std::min(t.level, level);
    t.newline = false;
    return t;
  }

  void ReadArguments(const Token& open, std::vector<TokenList>& arguments, TokenList& call) {
    call.push_back(open);
    arguments.emplace_back();
    int depth = 0;
    for (;;) {
      Token t = Raw();
      if (t.kind == Kind::kEnd) return;
      call.push_back(t);
      Materialized(1);
      if (t.kind == Kind::kOpen && t.paren) ++depth;
      if (t.kind == Kind::kClose && t.paren && depth-- == 0) return;
      if (t.kind == Kind::kComma && depth == 0) {
        arguments.emplace_back();
        continue;
      }
      arguments.back().push_back(t);
    }
  }

  const TokenList* ArgumentOf(const Macro& m, const Token& t, const std::vector<TokenList>& arguments) const {
    if (t.kind != Kind::kName) return nullptr;
    for (size_t i = 0; i < m.parameters.size(); ++i)
      if (m.parameters[i] == t.name) return i < arguments.size() ? &arguments[i] : &empty_;
    return nullptr;
  }

  void Substitute(const Macro& m, const std::vector<TokenList>& arguments, uint32_t level, TokenList& out) {
    const TokenList& body = *m.body;
    for (size_t i = 0; i < body.size(); ++i) {
      if (body[i].kind == Kind::kPaste && !out.empty() && i + 1 < body.size()) {
        // The last token so far and the first of what follows become one, read again.
        const TokenList* next = ArgumentOf(m, body[i + 1], arguments);
        Token right = next ? (next->empty() ? Token{} : next->front()) : body[i + 1];
        Token& left = out.back();
        left = Pasted(left, right, level);
        if (next)
          for (size_t k = 1; k < next->size(); ++k) out.push_back(ArgumentToken((*next)[k], level));
        ++i;
        continue;
      }
      if (const TokenList* argument = ArgumentOf(m, body[i], arguments)) {
        Materialized(argument->size());
        for (const Token& t : *argument) out.push_back(ArgumentToken(t, level));
      } else {
        out.push_back(Below(body[i], level));
      }
    }
  }

  Token Pasted(const Token& left, const Token& right, uint32_t level) {
    Token t = left;
    t.text = names_.Keep(std::string(left.text) + std::string(right.text));
    if (!t.text.empty() && IsNameStart(t.text[0])) {
      t.kind = Kind::kName;
      t.name = names_.Of(t.text);
    }
    t.level = level + 1;
    return t;
  }

  Lexer lexer_;
  Names& names_;
  std::unordered_map<uint32_t, std::vector<Macro>> macros_;
  std::unordered_map<uint32_t, bool> defined_in_conditional_;
  std::vector<Context> contexts_;
  Token back_;
  bool has_back_ = false;
  int conditionals_ = 0;
  uint64_t materialized_ = 0;
  const TokenList empty_;
};

// The levels of the expression trees the compiler builds from the expanded tokens, found as an
// operator-precedence parser would build them (one node a level: an operator, a call, an index, a
// field), and what each function would be once inlined. Nothing here recurses: the check runs on
// the stack it guards.
class Shape {
 public:
  explicit Shape(Names& names)
      : controls_{names.Of("if"), names.Of("for"), names.Of("while"), names.Of("do"), names.Of("switch")} {
    frames_.emplace_back();
  }

  void Feed(const Token& t) {
    ++tokens_;
    if (function_ && open_ >= 1) ++functions_[function_ - 1].own;
    // Only the open brace right after a parameter list begins a function's body.
    const uint32_t header = header_;
    header_ = 0;
    switch (t.kind) {
      case Kind::kName:
      case Kind::kNumber: Operand(t); break;
      case Kind::kOpen: Open(t, header); break;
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

  // The largest function with what it calls inlined (a call to itself, which the compiler
  // refuses, counts nothing more).
  uint64_t Inlined() const {
    std::unordered_map<uint32_t, std::vector<size_t>> by_name;
    for (size_t i = 0; i < functions_.size(); ++i) by_name[functions_[i].name].push_back(i);
    std::unordered_map<uint32_t, uint64_t> cost;
    std::unordered_map<uint32_t, bool> open;
    uint64_t largest = 0;
    for (const auto& [name, definitions] : by_name) largest = std::max(largest, CostOf(name, by_name, cost, open));
    return largest;
  }

  [[noreturn]] static void Deep() {
    throw Refused{fmt::format("its expressions nest or chain more than {} levels deep", kMaxShaderExpressionDepth)};
  }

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
    bool applied = false;  // a call's arguments or an index, applied to `base`
    uint32_t base = 0;
  };
  struct Function {
    uint32_t name;
    uint64_t own = 0;
    std::vector<uint32_t> calls;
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
    if (levels > kMaxShaderExpressionDepth) Deep();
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
    if (statement) f.controls = 0;
    return f.best;
  }

  void Open(const Token& t, uint32_t header) {
    const bool applied = !t.brace && AfterOperand();
    if (open_ == 0) {
      if (t.brace && header != 0) {
        functions_.push_back({header, 0, {}});
        function_ = functions_.size();
      }
      candidate_ = t.paren && previous_.kind == Kind::kName ? previous_.name : 0;
    } else if (function_ && t.paren && previous_.kind == Kind::kName) {
      functions_[function_ - 1].calls.push_back(previous_.name);
    }
    Frame& outer = Top();
    uint32_t base = 0;
    if (applied && !outer.operands.empty()) {
      base = outer.operands.back();
      outer.operands.pop_back();
    }
    if (t.brace) Finish(outer, false);
    if (++open_ > kMaxShaderExpressionDepth) Deep();
    if (open_ == frames_.size()) frames_.emplace_back();
    Frame& inner = Top();
    inner.operands.clear();
    inner.operators.clear();
    inner.best = inner.controls = 0;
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
      outer.controls = 0;
    } else {
      outer.operands.push_back(levels);
      Check(levels);
    }
    if (open_ == 0) {
      if (t.paren) header_ = candidate_;
      candidate_ = 0;
      function_ = 0;
    }
  }

  uint64_t CostOf(uint32_t root, const std::unordered_map<uint32_t, std::vector<size_t>>& by_name,
                  std::unordered_map<uint32_t, uint64_t>& cost, std::unordered_map<uint32_t, bool>& open) const {
    // Depth first without recursion: a long chain of calls must not use the stack it guards.
    struct Step {
      uint32_t name;
      size_t definition = 0, call = 0;
      uint64_t best = 0, sum = 0;
      bool started = false;
    };
    if (auto known = cost.find(root); known != cost.end()) return known->second;
    std::vector<Step> stack{{root}};
    open[root] = true;
    while (!stack.empty()) {
      Step& s = stack.back();
      const std::vector<size_t>& definitions = by_name.at(s.name);
      if (s.definition == definitions.size()) {
        cost[s.name] = s.best;
        open[s.name] = false;
        const uint64_t done = s.best;
        stack.pop_back();
        if (!stack.empty()) stack.back().sum = Add(stack.back().sum, done);
        continue;
      }
      const Function& f = functions_[definitions[s.definition]];
      if (!s.started) {
        s.started = true;
        s.sum = f.own;
      }
      if (s.call == f.calls.size()) {
        s.best = std::max(s.best, s.sum);
        s.started = false;
        s.call = 0;
        ++s.definition;
        continue;
      }
      const uint32_t callee = f.calls[s.call++];
      if (!by_name.count(callee) || open[callee]) continue;
      if (auto known = cost.find(callee); known != cost.end()) {
        s.sum = Add(s.sum, known->second);
        continue;
      }
      open[callee] = true;
      stack.push_back({callee});
    }
    return cost[root];
  }
  static uint64_t Add(uint64_t a, uint64_t b) { return std::min<uint64_t>(a + b, uint64_t{kMaxShaderTokens} + 1); }

  const uint32_t controls_[5];
  std::vector<Frame> frames_;  // frames_[0] is the file; frames above open_ are kept for reuse
  size_t open_ = 0;            // the brackets open
  std::vector<Function> functions_;
  size_t function_ = 0;     // the function whose body is being read, from 1
  uint32_t candidate_ = 0;  // the name before the file level's open parenthesis
  uint32_t header_ = 0;     // the name whose parameter list just closed
  bool postfix_ = false;    // the last ++ or -- was a postfix one
  Token previous_;
  uint64_t tokens_ = 0;
};

}  // namespace

ShaderTextMeasure MeasureShaderText(std::string_view text) {
  ShaderTextMeasure m;
  m.bytes = text.size();
  if (text.size() > kMaxShaderTextBytes) {
    m.refusal = fmt::format("the text is {} bytes, at most {} are allowed", text.size(), kMaxShaderTextBytes);
    return m;
  }
  Names names;
  Shape shape(names);
  try {
    Expander expander(text, names);
    for (Token t = expander.Next(); t.kind != Kind::kEnd; t = expander.Next()) {
      shape.Feed(t);
      if (shape.Tokens() > kMaxShaderTokens)
        throw Refused{fmt::format("its macros expand to more than {} tokens", kMaxShaderTokens)};
    }
    m.depth = shape.Depth();
    m.tokens = std::max(shape.Tokens(), shape.Inlined());
    if (m.tokens > kMaxShaderTokens)
      m.refusal = fmt::format("its functions inlined make more than {} tokens", kMaxShaderTokens);
  } catch (const Refused& r) {
    m.refusal = r.why;
  }
  return m;
}

ShaderTextMeasure NeedShaderText(const char* call, std::string_view text) {
  ShaderTextMeasure m = MeasureShaderText(text);
  if (!m.refusal.empty()) throw ShaderTextError(fmt::format("{}: the shader text is refused: {}", call, m.refusal));
  return m;
}

bool ShaderTextAllowed(const char* who, std::string_view text) {
  const ShaderTextMeasure m = MeasureShaderText(text);
  if (m.refusal.empty()) return true;
  KLOGE(LOG_MODULE_PIPE, "{}: the shader text is refused: {}; nothing compiled", who, m.refusal);
  return false;
}

uint64_t CompiledShaderBytes(uint64_t tokens) { return kCompiledShaderBytes + tokens * kCompiledShaderBytesPerToken; }
uint64_t LinkedProgramBytes(uint64_t tokens) { return kLinkedProgramBytes + tokens * kLinkedProgramBytesPerToken; }

}  // namespace kelo

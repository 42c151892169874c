/*
 * Turns an equation text into a flat list of steps and runs that list over a value array. Parsing
 * rewrites the text: the leftmost innermost call is read, becomes a step or a folded number, and
 * its place is taken by the name of its result or by that number, until no call is left. Results
 * are numbered on from the inputs, so a later call reads an earlier result just as it reads an
 * input. Evaluation is one forward pass over storage the equation owns.
 */
#include "modules/avt_components/behaviour/equation.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <string_view>

#include <fmt/format.h>

#include "utils/log.h"

namespace Controller {

namespace EquationEvaluatorOp {

float Exp(float a) { return std::exp(a); }
float Sin(float a) { return std::sin(a); }
float Asin(float a) { return std::asin(a); }
float Cos(float a) { return std::cos(a); }
float Acos(float a) { return std::acos(a); }
float Tan(float a) { return std::tan(a); }
float Atan(float a) { return std::atan(a); }

float Add(float a, float b) { return a + b; }
float Minus(float a, float b) { return a - b; }
float Multiply(float a, float b) { return a * b; }
float Divide(float a, float b) { return a / b; }
float Pow(float a, float b) { return std::pow(a, b); }
float Min(float a, float b) { return b < a ? b : a; }
float Max(float a, float b) { return b > a ? b : a; }

void Split(std::vector<std::string>& out, const std::string& text, const std::string& delimiters) {
  size_t pos = delimiters.empty() ? std::string::npos : text.find_first_of(delimiters);
  if (pos == std::string::npos) {
    out.push_back(text);
    return;
  }
  size_t start = 0;
  for (;;) {
    out.push_back(text.substr(start, pos - start));
    if (pos + 1 == text.size()) return;
    // Skipping the whole run of delimiters here is what keeps "a, b", split at comma and space,
    // from giving an empty token between its two names.
    start = text.find_first_not_of(delimiters, pos + 1);
    if (start == std::string::npos) return;
    pos = text.find_first_of(delimiters, start);
    if (pos == std::string::npos) {
      out.push_back(text.substr(start));
      return;
    }
  }
}

}  // namespace EquationEvaluatorOp

namespace {

namespace op = EquationEvaluatorOp;
using UnaryFn = float (*)(float);
using BinaryFn = float (*)(float, float);

struct UnaryRow {
  std::string_view name;
  UnaryFn fn;
};
struct BinaryRow {
  std::string_view name;
  BinaryFn fn;
};

constexpr UnaryRow kUnaryTable[] = {{"exp", op::Exp},   {"sin", op::Sin}, {"asin", op::Asin}, {"cos", op::Cos},
                                    {"acos", op::Acos}, {"tan", op::Tan}, {"atan", op::Atan}};
constexpr BinaryRow kBinaryTable[] = {{"add", op::Add},       {"minus", op::Minus}, {"multiply", op::Multiply},
                                      {"divide", op::Divide}, {"pow", op::Pow},     {"min", op::Min},
                                      {"max", op::Max}};

template <typename Row, size_t N>
const Row* Find(const Row (&table)[N], const std::string& name) {
  auto it = std::find_if(std::begin(table), std::end(table), [&](const Row& r) { return r.name == name; });
  return it == std::end(table) ? nullptr : it;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsNameChar(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDigit(c) || c == '_'; }

// Distinct variable names: an x not preceded by a name character, with the digits after it.
// Names are compared as text, so x and x0 count twice.
int32_t CountInputs(const std::string& text) {
  std::set<std::string> names;
  for (size_t i = 0; i < text.size(); ++i) {
    // The look back keeps the x inside "exp" and "max" from counting as an input.
    if (text[i] != 'x' || (i > 0 && IsNameChar(text[i - 1]))) continue;
    size_t end = i + 1;
    while (end < text.size() && IsDigit(text[end])) ++end;
    names.insert(text.substr(i, end - i));
  }
  return static_cast<int32_t>(names.size());
}

// The leftmost innermost call: name characters, "(", at least one character without "(", and
// the first ")" after that character.
struct Call {
  size_t begin;  // first character of the name
  size_t open;
  size_t close;
};

std::optional<Call> FindCall(const std::string& text) {
  for (size_t open = text.find('('); open != std::string::npos; open = text.find('(', open + 1)) {
    if (open == 0 || !IsNameChar(text[open - 1])) continue;
    if (open + 1 >= text.size() || text[open + 1] == '(') continue;
    const size_t close = text.find_first_of("()", open + 2);
    // Another "(" first means a nested call, which must be resolved before this one: in
    // add(x0,sin(x1)) the add is passed over and sin is returned.
    if (close == std::string::npos || text[close] == '(') continue;
    size_t begin = open;
    while (begin > 0 && IsNameChar(text[begin - 1])) --begin;
    return Call{begin, open, close};
  }
  return std::nullopt;
}

struct Operand {
  bool variable = false;
  int32_t index = 0;
  float number = 0.0f;
};

// A variable reads the value at the index after its x (0 without digits); it must be an input or
// a result made before the step, below `available`.
bool ReadOperand(const std::string& arg, int32_t available, Operand& out) {
  if (arg.empty() || arg[0] != 'x') {
    out.number = static_cast<float>(std::strtod(arg.c_str(), nullptr));  // IEEE: beyond the range, infinite
    return true;
  }
  out.variable = true;
  // strtol sets errno on overflow but does not clear it on success, so a value left by an earlier
  // call would refuse a valid operand.
  errno = 0;
  const long index = std::strtol(arg.c_str() + 1, nullptr, 10);
  if (errno == ERANGE || index < 0 || index >= available) {
    KLOGE(LOG_MODULE_AVT, "{}: operand {} out of range, {} values before it", "New", arg, available);
    return false;
  }
  out.index = static_cast<int32_t>(index);
  return true;
}

std::string FormatFixed(float value) {
  char buffer[64];  // the widest float in "%f" takes 47 characters
  std::snprintf(buffer, sizeof buffer, "%f", static_cast<double>(value));
  return buffer;
}

}  // namespace

std::shared_ptr<Equation> Equation::New(std::string text) {
  std::erase_if(text, [](char c) { return c == ' ' || c == '\t'; });
  std::shared_ptr<Equation> eq(new Equation());
  eq->text_ = text;
  // Counted before the loop rewrites the text: the result names put in there, such as x2, look
  // like inputs and would be counted too.
  eq->params_count_ = CountInputs(text);

  std::vector<std::string> args;
  std::vector<Operand> operands;
  // For add(x0,multiply(x1,2)) there are two inputs. The multiply goes first: a unary step on
  // value 1 with the 2 bound in, its result in slot 2, and the text becomes add(x0,x2). The add is
  // then a binary step on values 0 and 2 with its result in slot 3, and the text ends as x3.
  // Inputs 1 and 3 give 6 in slot 2 and 7 in slot 3. Each round removes one pair of parentheses,
  // so the loop ends.
  while (const std::optional<Call> call = FindCall(text)) {
    const std::string name = text.substr(call->begin, call->open - call->begin);
    args.clear();
    op::Split(args, text.substr(call->open + 1, call->close - call->open - 1), ", ");

    const UnaryRow* unary = Find(kUnaryTable, name);
    const BinaryRow* binary = unary ? nullptr : Find(kBinaryTable, name);
    if (unary && args.size() != 1) {
      KLOGE(LOG_MODULE_AVT, "{}: params count not match to 1", "New");
      return nullptr;
    }
    if (binary && args.size() != 2) {
      KLOGE(LOG_MODULE_AVT, "{}: params count not match to 2", "New");
      return nullptr;
    }
    if (!unary && !binary) {
      KLOGE(LOG_MODULE_AVT, "{}: function not match {}", "New", name);
      return nullptr;
    }

    // Step k writes slot params_count_ + k, the same numbering Evaluate follows. A folded call
    // adds no step and so uses up no slot.
    const int32_t result_index = eq->params_count_ + static_cast<int32_t>(eq->step_order_.size());
    operands.assign(args.size(), Operand{});
    for (size_t i = 0; i < args.size(); ++i)
      if (!ReadOperand(args[i], result_index, operands[i])) return nullptr;

    std::optional<float> folded;  // a call on numbers only makes no step
    if (unary) {
      const Operand& a = operands[0];
      if (a.variable) {
        eq->unary_steps_.emplace_back(unary->fn, a.index);
        eq->step_order_.push_back(0);
      } else {
        folded = unary->fn(a.number);
      }
    } else {
      const Operand& a = operands[0];
      const Operand& b = operands[1];
      const BinaryFn fn = binary->fn;
      if (a.variable && b.variable) {
        eq->binary_steps_.emplace_back(fn, a.index, b.index);
        eq->step_order_.push_back(1);
      } else if (a.variable) {
        const float c = b.number;
        eq->unary_steps_.emplace_back([fn, c](float v) { return fn(v, c); }, a.index);
        eq->step_order_.push_back(0);
      } else if (b.variable) {
        const float c = a.number;
        // The constant stays on its own side, since minus, divide and pow depend on the order:
        // minus(5,x0) computes 5 - x0, while the branch above computes x0 - 5 for minus(x0,5).
        eq->unary_steps_.emplace_back([fn, c](float v) { return fn(c, v); }, b.index);
        eq->step_order_.push_back(0);
      } else {
        folded = fn(a.number, b.number);
      }
    }
    // A folded value goes back through text, so an enclosing call sees its six decimals only:
    // divide(1,3) is read on as 0.333333.
    const std::string replacement = folded ? FormatFixed(*folded) : fmt::format("x{}", result_index);
    text.replace(call->begin, call->close + 1 - call->begin, replacement);
  }

  eq->values_.assign(static_cast<size_t>(eq->params_count_) + eq->step_order_.size(), 0.0f);
  return eq;
}

bool Equation::CountMismatch(size_t given) const {
  if (given == static_cast<size_t>(params_count_)) return false;
  std::printf("params count not match, in: %zu, need: %d\n", given, params_count_);
  std::fflush(stdout);
  return true;
}

float Equation::Run(float x) {
  // Also guards the write below, as the value list of a text without inputs is empty.
  if (CountMismatch(1)) return 0.0f;
  values_[0] = x;
  return Evaluate(x);
}

float Equation::Run(const std::vector<float>& values) {
  if (CountMismatch(values.size())) return 0.0f;
  if (values.empty()) return 0.0f;  // no inputs, so no steps and no last value
  std::copy(values.begin(), values.end(), values_.begin());
  return Evaluate(values.back());
}

float Equation::Evaluate(float last_input) {
  // A text without calls, such as plain x0, gives back its input.
  if (step_order_.empty()) return last_input;
  size_t unary = 0, binary = 0, next = static_cast<size_t>(params_count_);
  // The two step lists each have their own cursor and step_order_ interleaves them. Operands lie
  // below the slot being written, so whatever a former run left in the result slots is overwritten
  // before it is read.
  for (const int32_t kind : step_order_) {
    if (kind == 0) {
      const auto& [fn, a] = unary_steps_[unary++];
      values_[next++] = fn(values_[static_cast<size_t>(a)]);
    } else {
      const auto& [fn, a, b] = binary_steps_[binary++];
      values_[next++] = fn(values_[static_cast<size_t>(a)], values_[static_cast<size_t>(b)]);
    }
  }
  return values_[next - 1];
}

}  // namespace Controller

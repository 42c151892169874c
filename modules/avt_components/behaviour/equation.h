// Equation texts of avatar packages: nested calls of fourteen float functions over inputs x0, x1,
// ..., parsed once into a list of steps and evaluated without looking at the text again.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace Controller {

namespace EquationEvaluatorOp {

float Exp(float a);
float Sin(float a);
float Asin(float a);
float Cos(float a);
float Acos(float a);
float Tan(float a);
float Atan(float a);

float Add(float a, float b);
float Minus(float a, float b);
float Multiply(float a, float b);
float Divide(float a, float b);
float Pow(float a, float b);
// b when b < a (b > a for Max), otherwise a: a NaN operand yields a.
float Min(float a, float b);
float Max(float a, float b);

// Appends the tokens of `text` to `out` (not cleared): runs of delimiters separate tokens, a
// leading delimiter gives an empty first token, a trailing one adds nothing. A text without any
// delimiter, or an empty delimiter set, gives the whole text as one token.
void Split(std::vector<std::string>& out, const std::string& text, const std::string& delimiters);

}  // namespace EquationEvaluatorOp

// One parsed equation. Steps run in `step_order` (0: next unary step, 1: next binary step); each
// appends its result to the value list after the inputs, and operands index that list. Every
// operand index is checked while parsing, so evaluation never reads outside the list.
class Equation {
 public:
  using UnaryStep = std::pair<std::function<float(float)>, int32_t>;
  using BinaryStep = std::tuple<std::function<float(float, float)>, int32_t, int32_t>;

  // Null when a call names an unknown function, has the wrong number of arguments, or reads a
  // value that is not there yet (a negative index, or an input or result not made before it);
  // each logs an error line. Calls on numbers only are folded into their value with six
  // decimals. Text outside any call is ignored.
  static std::shared_ptr<Equation> New(std::string text);

  // The value at one input. Evaluates into the equation's own storage, so a call allocates
  // nothing, and an equation must not be run from two threads at once.
  float Run(float x);
  // The value at `params_count()` inputs; a different count prints a line on standard output and
  // gives 0.
  float Run(const std::vector<float>& values);

  const std::string& text() const { return text_; }
  const std::vector<UnaryStep>& unary_steps() const { return unary_steps_; }
  const std::vector<BinaryStep>& binary_steps() const { return binary_steps_; }
  int32_t params_count() const { return params_count_; }
  const std::vector<int32_t>& step_order() const { return step_order_; }

 private:
  Equation() = default;
  bool CountMismatch(size_t given) const;
  // Runs the steps over the inputs already in `values_`; `last_input` is the result without steps.
  float Evaluate(float last_input);

  std::string text_;
  std::vector<UnaryStep> unary_steps_;
  std::vector<BinaryStep> binary_steps_;
  int32_t params_count_ = 0;
  std::vector<int32_t> step_order_;
  std::vector<float> values_;  // inputs then step results, sized once by New
};

}  // namespace Controller

#include "core/gl/shader_text_tree.h"

#include <glslang/MachineIndependent/localintermediate.h>
#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/gl/gl_api.h"
#include "core/gl/glslang_run.h"
#include "core/gl/shader_text_cost.h"

namespace kelo {
namespace {

// What a text without a #version line is on a desktop context.
constexpr int kDefaultVersion = 110;

// Every error glslang can go on from leaves the rest of the tree built; the limits of ES 1.00's
// appendix, and what it refuses that drivers accept, are no errors here.
constexpr EShMessages kMessages =
    EShMessages(EShMsgSuppressWarnings | EShMsgRelaxedErrors | EShMsgCascadingErrors);

// Larger than any bound, small enough that sums of it do not wrap.
constexpr uint64_t kHuge = uint64_t{1} << 60;

uint64_t Add(uint64_t a, uint64_t b) { return std::min(a + b, kHuge); }
uint64_t Times(uint64_t a, uint64_t b) { return a == 0 || b <= kHuge / a ? a * b : kHuge; }

// What one component of a call of a built-in function costs the driver's compile, in quarters of
// a millisecond on llvmpipe (bench/shader_driver_cost_bench.cpp), for those it expands into
// polynomials, range reductions, bit loops or per-component sequences; every other built-in
// costs no more than a node (fma, interpolateAt*, dFdx, a double's arithmetic). A call that
// gives nothing (umulExtended) counts by its first argument's components. atan of two arguments
// is a call with arguments, atan of one is not. Of a double's, ldexp costs about three times a
// float's, frexp and roundEven a few quarters where a float's is one or none.
struct BuiltinWeight {
  glslang::TOperator op;
  bool arguments;
  uint64_t weight;
  uint64_t of_double;  // where a double's differs
};
constexpr BuiltinWeight kBuiltinWeights[] = {
    {glslang::EOpExp, false, 1, 0},
    {glslang::EOpExp2, false, 1, 0},
    {glslang::EOpAsin, false, 2, 0},
    {glslang::EOpAcos, false, 2, 0},
    {glslang::EOpLog, false, 3, 0},
    {glslang::EOpLog2, false, 3, 0},
    {glslang::EOpSinh, false, 3, 0},
    {glslang::EOpCosh, false, 3, 0},
    {glslang::EOpTanh, false, 3, 0},
    {glslang::EOpAcosh, false, 3, 0},
    {glslang::EOpAtanh, false, 3, 0},
    {glslang::EOpAsinh, false, 4, 0},
    {glslang::EOpSin, false, 4, 0},
    {glslang::EOpCos, false, 4, 0},
    {glslang::EOpAtan, false, 4, 0},
    {glslang::EOpPow, true, 4, 0},
    {glslang::EOpTan, false, 7, 0},
    {glslang::EOpAtan, true, 10, 0},
    // A vec4 ldexp 4.3 ms, a dvec4's 13.7 ms; a bitCount of an ivec4 2.2 ms, findMSB 2.0 ms;
    // textureGather 1.3 ms, with four offsets 2.7 ms; packUnorm4x8 2.4 ms, packHalf2x16 4.0 ms.
    {glslang::EOpLdexp, true, 5, 14},
    {glslang::EOpFrexp, true, 1, 3},
    {glslang::EOpRoundEven, false, 0, 3},
    {glslang::EOpBitCount, false, 3, 0},
    {glslang::EOpFindMSB, false, 2, 0},
    {glslang::EOpFindLSB, false, 2, 0},
    {glslang::EOpBitfieldExtract, true, 2, 0},
    {glslang::EOpBitfieldInsert, true, 1, 0},
    {glslang::EOpBitFieldReverse, false, 3, 0},
    {glslang::EOpAddCarry, true, 2, 0},
    {glslang::EOpSubBorrow, true, 2, 0},
    {glslang::EOpUMulExtended, true, 3, 0},
    {glslang::EOpIMulExtended, true, 3, 0},
    {glslang::EOpTextureGather, true, 2, 0},
    {glslang::EOpTextureGatherOffset, true, 2, 0},
    {glslang::EOpTextureGatherOffsets, true, 3, 0},
    {glslang::EOpPackUnorm4x8, false, 10, 0},
    {glslang::EOpPackSnorm4x8, false, 9, 0},
    {glslang::EOpPackUnorm2x16, false, 2, 0},
    {glslang::EOpPackSnorm2x16, false, 3, 0},
    {glslang::EOpPackHalf2x16, false, 16, 0},
    {glslang::EOpUnpackUnorm4x8, false, 1, 0},
    {glslang::EOpUnpackSnorm4x8, false, 2, 0},
    {glslang::EOpUnpackUnorm2x16, false, 1, 0},
    {glslang::EOpUnpackSnorm2x16, false, 1, 0},
    {glslang::EOpUnpackHalf2x16, false, 3, 0},
    {glslang::EOpFwidth, false, 3, 0},
};

uint64_t BuiltinWeightOf(glslang::TOperator op, bool arguments, bool of_double) {
  for (const BuiltinWeight& w : kBuiltinWeights)
    if (w.op == op && w.arguments == arguments) return of_double && w.of_double != 0 ? w.of_double : w.weight;
  return 0;
}

// What an integer quotient or remainder costs, a component, in the same quarters: the driver
// guards each against a zero divisor and lowers it to a long sequence (an ivec4's quotient or
// remainder 16 ms, an int's 2 ms; 400 ivec4 quotients 27 s and 190 MB), where a float's costs a
// node; by a constant, a multiply and shifts (an ivec4's 2.5 ms).
constexpr glslang::TOperator kIntegerDivisions[] = {glslang::EOpDiv, glslang::EOpDivAssign, glslang::EOpMod,
                                                    glslang::EOpModAssign};
constexpr uint64_t kIntegerDivisionWeight = 17;
constexpr uint64_t kIntegerDivisionByConstantWeight = 3;

// What a read of a cube texture costs, in the same quarters, whatever it gives: the driver picks
// the face and its coordinates for each and, once a cube texture is bound, filters it (a vec4's
// read 2.6 ms with none bound, of a cube array 3.2 ms, a shadow's with gradients 2.3 ms, 8.7 ms
// with one bound; 1,016 reads took 4.9 s and 120 MB with none).
constexpr uint64_t kCubeTextureReadWeight = 35;

// What a matrix operation costs the driver's compile, in the same quarters of a millisecond, by
// what it multiplies: a product of matrices by each multiply of its rows by columns, a tenth each
// (a mat4 times a mat4 1.2 to 1.6 ms, a mat3's 0.4 ms); component-wise products, outer products,
// transposes and determinants by their components; an inverse by a table of its measured cost (a
// mat4's 15 ms). Component-wise arithmetic on matrices costs the driver a scalar operation a
// component, where a vector's is one operation: a sum of two mat4, a matrix times or over a
// scalar or a matrix, a negation or an increment 0.1 to 0.22 ms, a difference 0.33 to 0.42 ms and
// a comparison 0.35 ms, so each counts by its components. A matrix times a vector costs no more
// than a node (0.05 ms a mat4's).
struct MatrixWeight {
  glslang::TOperator op;
  uint64_t per;         // multiplies (of the matrix result or operand) for one quarter
  uint64_t by_size[5];  // or by the matrix's columns, where per is 0
};
constexpr MatrixWeight kMatrixWeights[] = {
    {glslang::EOpMatrixTimesMatrix, 10, {}},       {glslang::EOpMatrixTimesMatrixAssign, 10, {}},
    {glslang::EOpMul, 16, {}},                     {glslang::EOpOuterProduct, 8, {}},
    {glslang::EOpTranspose, 5, {}},                {glslang::EOpDeterminant, 5, {}},
    {glslang::EOpMatrixInverse, 0, {0, 0, 2, 11, 60}},
    {glslang::EOpAdd, 16, {}},                     {glslang::EOpAddAssign, 16, {}},
    {glslang::EOpSub, 8, {}},                      {glslang::EOpSubAssign, 8, {}},
    {glslang::EOpMatrixTimesScalar, 16, {}},       {glslang::EOpMatrixTimesScalarAssign, 16, {}},
    {glslang::EOpDiv, 16, {}},                     {glslang::EOpDivAssign, 16, {}},
    {glslang::EOpNegative, 16, {}},                {glslang::EOpPostIncrement, 16, {}},
    {glslang::EOpPostDecrement, 16, {}},           {glslang::EOpPreIncrement, 16, {}},
    {glslang::EOpPreDecrement, 16, {}},            {glslang::EOpEqual, 8, {}},
    {glslang::EOpNotEqual, 8, {}},
};

// Of double matrices, products cost the driver five times a float matrix's (a dmat4 times a dmat4
// 9.3 ms) and a matrix times a vector more than a node (a dmat4's 1.1 ms): quarters for each
// `multiplies` of them.
struct DoubleMatrixWeight {
  glslang::TOperator op;
  uint64_t quarters;
  uint64_t multiplies;
};
constexpr DoubleMatrixWeight kDoubleMatrixWeights[] = {
    {glslang::EOpMatrixTimesMatrix, 3, 5},
    {glslang::EOpMatrixTimesMatrixAssign, 3, 5},
    {glslang::EOpMatrixTimesVector, 1, 3},
};

// `matrix` is the result, or the operand of an operation that gives a scalar or a vector; `inner`
// what a product of matrices sums over, 1 for the others.
uint64_t MatrixWeightOf(glslang::TOperator op, const glslang::TType& matrix, uint64_t inner) {
  if (!matrix.isMatrix() || matrix.isArray()) return 0;
  if (matrix.getBasicType() == glslang::EbtDouble)
    for (const DoubleMatrixWeight& w : kDoubleMatrixWeights)
      if (w.op == op)
        return (uint64_t(matrix.getMatrixCols()) * matrix.getMatrixRows() * inner * w.quarters + w.multiplies - 1) / w.multiplies;
  for (const MatrixWeight& w : kMatrixWeights) {
    if (w.op != op) continue;
    const uint64_t cols = std::min<uint64_t>(matrix.getMatrixCols(), 4);
    if (w.per == 0) return w.by_size[cols];
    const uint64_t multiplies = uint64_t(matrix.getMatrixCols()) * matrix.getMatrixRows() * inner;
    return (multiplies + w.per - 1) / w.per;
  }
  return 0;
}

// What comparing or assigning a whole array or structure costs the driver's compile, in the same
// quarters, by the components it holds: a comparison grows with their square (of two uniform
// float[64] 0.1 s, of float[256] 4.3 s, of float[1024] 58 s and 180 MB), a copy with their count
// (16 copies of a float[1024] 0.1 to 0.3 s).
struct WholeWeight {
  glslang::TOperator op;
  bool squared;
  uint64_t per;  // components, or their square, for one quarter
};
constexpr WholeWeight kWholeWeights[] = {
    {glslang::EOpEqual, true, 4},
    {glslang::EOpNotEqual, true, 4},
    {glslang::EOpAssign, false, 16},
};

// The matrix built-ins the driver gives a desktop text from an earlier version than glslang does:
// `determinant` from 1.20 and `inverse` from 1.40, where glslang knows both from 1.50. Such a
// text is measured again with their prototypes declared, and a call of a function of that name
// the text does not define is the built-in.
struct EarlierBuiltin {
  const char* name;
  bool gives_matrix;  // a matrix of its argument's size, else a float
  int version;        // the first the driver gives it in
  glslang::TOperator op;
};
constexpr EarlierBuiltin kEarlierBuiltins[] = {
    {"determinant", false, 120, glslang::EOpDeterminant},
    {"inverse", true, 140, glslang::EOpMatrixInverse},
};
constexpr int kGlslangKnowsEarlierBuiltins = 150;

// Their prototypes for a text of `version` that names one of them (or may paste one together from
// tokens); empty where it can call none.
std::string EarlierBuiltinPrototypes(int version, std::string_view text) {
  const bool pastes = text.find("##") != std::string_view::npos;
  std::string out;
  for (const EarlierBuiltin& b : kEarlierBuiltins) {
    if (version < b.version || (!pastes && text.find(b.name) == std::string_view::npos)) continue;
    for (const char* size : {"2", "3", "4"})
      out += (b.gives_matrix ? std::string("mat") + size : "float") + " " + b.name + "(mat" + size + ");\n";
  }
  return out;
}

// The operator of a call of a function glslang's tree names `mangled` ("inverse(mf44;"), where it
// is one of those built-ins; EOpNull otherwise.
glslang::TOperator EarlierBuiltinOf(const glslang::TString& mangled) {
  for (const EarlierBuiltin& b : kEarlierBuiltins) {
    const size_t n = std::char_traits<char>::length(b.name);
    if (mangled.size() > n && mangled.compare(0, n, b.name) == 0 && mangled[n] == '(') return b.op;
  }
  return glslang::EOpNull;
}

// The extensions whose built-ins the driver gives a desktop text of any version it names them in,
// where glslang gives them only from 4.00 (bitCount, ldexp, umulExtended ... of GL_ARB_gpu_shader5):
// a text that names one is measured again as a 4.00 compatibility text, its own version aside.
constexpr std::string_view kExtensionsGlslangLacks[] = {"GL_ARB_gpu_shader5"};
constexpr int kGlslangKnowsExtensionBuiltins = 400;

bool NamesExtensionGlslangLacks(std::string_view text) {
  return std::any_of(std::begin(kExtensionsGlslangLacks), std::end(kExtensionsGlslangLacks),
                     [&](std::string_view e) { return text.find(e) != std::string_view::npos; });
}

// Components a value of the type holds, every array element and member counted, and how deep its
// structures nest (the driver's compiler recurses over them too); structures within structures
// are summed without recursion, each once.
class Components {
 public:
  uint32_t Deepest() const { return deepest_; }

  uint64_t Of(const glslang::TType& type) {
    uint64_t one = 1;
    if (type.isStruct())
      one = OfList(type.getStruct());
    else if (type.isMatrix())
      one = uint64_t(type.getMatrixCols()) * uint64_t(type.getMatrixRows());
    else
      one = uint64_t(std::max(type.getVectorSize(), 1));
    return Times(Elements(type), one);
  }

 private:
  static uint64_t Elements(const glslang::TType& type) {
    if (!type.isArray()) return 1;
    const glslang::TArraySizes& sizes = *type.getArraySizes();
    uint64_t n = 1;
    for (int i = 0; i < sizes.getNumDims(); ++i) {
      const int size = sizes.getDimSize(i);
      // An array sized by its use holds what its largest index asks for.
      n = Times(n, uint64_t(size == glslang::UnsizedArraySize && i == 0 ? sizes.getImplicitSize() : std::max(size, 1)));
    }
    return n;
  }

  uint64_t OfList(const glslang::TTypeList* list) {
    if (!list) return 1;
    if (const auto known = lists_.find(list); known != lists_.end()) return known->second.components;
    struct Step {
      const glslang::TTypeList* list;
      size_t member;
      uint64_t sum;
      uint32_t depth;
    };
    std::vector<Step> steps{{list, 0, 0, 1}};
    while (!steps.empty()) {
      Step& s = steps.back();
      if (s.member == s.list->size()) {
        lists_[s.list] = {s.sum, s.depth};
        deepest_ = std::max(deepest_, s.depth);
        steps.pop_back();
        continue;
      }
      const glslang::TType& member = *(*s.list)[s.member].type;
      if (member.isStruct() && member.getStruct()) {
        const auto known = lists_.find(member.getStruct());
        if (known == lists_.end()) {
          steps.push_back({member.getStruct(), 0, 0, 1});  // this member again once it is known
          continue;
        }
        s.sum = Add(s.sum, Times(Elements(member), known->second.components));
        s.depth = std::max(s.depth, known->second.depth + 1);
      } else {
        s.sum = Add(s.sum, Of(member));
      }
      ++s.member;
    }
    return lists_[list].components;
  }

  struct Known {
    uint64_t components;
    uint32_t depth;
  };
  std::unordered_map<const glslang::TTypeList*, Known> lists_;
  uint32_t deepest_ = 0;
};

// The tree walked with a stack of its own: its depth, what its variables hold, and each function's
// nodes and calls.
class Walk {
 public:
  explicit Walk(ShaderTree& out) : out_(out) {}

  void Run(TIntermNode* root) {
    if (root) steps_.push_back({root, 1, kNoFunction, 1, 0});
    while (!steps_.empty()) {
      const Step s = steps_.back();
      steps_.pop_back();
      out_.depth = std::max(out_.depth, s.depth);
      out_.loops = std::max(out_.loops, s.loops);
      Own(s.function).nodes = Add(Own(s.function).nodes, s.repeats);
      Visit(s);
    }
    out_.depth = std::max(out_.depth, components_.Deepest());
    for (const Earlier& e : earlier_)
      if (by_name_.find(std::string(e.call->getName())) == by_name_.end()) Matrix(e.op, *e.argument, 1, e.at);
    const Cost largest = Inlined();
    out_.inlined = largest.nodes;
    out_.indexed = Add(largest.indexed, global_.indexed);
    out_.builtins = Add(largest.builtins, global_.builtins);
    out_.reads = Add(largest.reads, global_.reads);
  }

 private:
  static constexpr size_t kNoFunction = ~size_t{0};
  struct Step {
    TIntermNode* node;
    uint32_t depth;
    size_t function;
    uint64_t repeats;  // how often the loops around it may be unrolled
    uint32_t loops;    // loops around it
  };
  // What the driver compiles of a function or a call, its calls and loops unrolled.
  struct Cost {
    uint64_t nodes = 0;
    uint64_t indexed = 0;
    uint64_t builtins = 0;
    uint64_t reads = 0;
  };
  struct Call {
    std::string name;
    uint64_t repeats;
  };
  struct Function : Cost {
    std::vector<Call> calls;
  };
  // A call of a function named as a built-in glslang does not know at the text's version
  // (kEarlierBuiltins): the built-in, unless the text defines the function.
  struct Earlier {
    const glslang::TIntermAggregate* call;
    glslang::TOperator op;
    const glslang::TType* argument;
    Step at;
  };

  Cost& Own(size_t function) { return function == kNoFunction ? global_ : functions_[function]; }

  void Push(TIntermNode* child, const Step& parent, size_t function, uint64_t repeats = 1, uint32_t loops = 0) {
    if (child) steps_.push_back({child, parent.depth + 1, function, Times(parent.repeats, repeats), parent.loops + loops});
  }

  static bool Constant(glslang::TIntermTyped* node, long long& value) {
    const glslang::TIntermConstantUnion* c = node ? node->getAsConstantUnion() : nullptr;
    if (!c || c->getConstArray().size() != 1) return false;
    const glslang::TConstUnion& u = c->getConstArray()[0];
    switch (u.getType()) {
      case glslang::EbtInt: value = u.getIConst(); return true;
      case glslang::EbtUint: value = u.getUConst(); return true;
      case glslang::EbtFloat:
      case glslang::EbtDouble: value = (long long)u.getDConst(); return true;
      default: return false;
    }
  }

  // How often the driver may unroll a loop: its count where `for (i = a; i < b; i += c)` (or
  // <=, >, >=, ++, --, -=) counts it from constants, the unrolling limit otherwise. `before` is
  // the statement before the loop, where its counter is set.
  static uint64_t Repeats(glslang::TIntermLoop* loop, TIntermNode* before) {
    glslang::TIntermBinary* test = loop->getTest() ? loop->getTest()->getAsBinaryNode() : nullptr;
    glslang::TIntermSymbol* counter = test ? test->getLeft()->getAsSymbolNode() : nullptr;
    long long end = 0, start = 0, step = 0;
    if (!counter || !Constant(test->getRight(), end) || !before) return kShaderUnrollLimit;
    // The counter's initialiser: the statement itself or the last of its declarations.
    TIntermNode* init = before;
    if (glslang::TIntermAggregate* a = before->getAsAggregate(); a && !a->getSequence().empty()) init = a->getSequence().back();
    glslang::TIntermBinary* set = init ? init->getAsBinaryNode() : nullptr;
    if (!set || set->getOp() != glslang::EOpAssign || !set->getLeft()->getAsSymbolNode() ||
        set->getLeft()->getAsSymbolNode()->getId() != counter->getId() || !Constant(set->getRight(), start))
      return kShaderUnrollLimit;
    glslang::TIntermTyped* terminal = loop->getTerminal();
    if (glslang::TIntermUnary* u = terminal ? terminal->getAsUnaryNode() : nullptr) {
      const glslang::TOperator op = u->getOp();
      step = op == glslang::EOpPostIncrement || op == glslang::EOpPreIncrement   ? 1
             : op == glslang::EOpPostDecrement || op == glslang::EOpPreDecrement ? -1
                                                                                 : 0;
    } else if (glslang::TIntermBinary* b = terminal ? terminal->getAsBinaryNode() : nullptr) {
      long long by = 0;
      if (Constant(b->getRight(), by)) step = b->getOp() == glslang::EOpAddAssign ? by : b->getOp() == glslang::EOpSubAssign ? -by : 0;
    }
    long long span = 0;
    switch (test->getOp()) {
      case glslang::EOpLessThan: span = end - start; break;
      case glslang::EOpLessThanEqual: span = end - start + 1; break;
      case glslang::EOpGreaterThan: span = start - end; break;
      case glslang::EOpGreaterThanEqual: span = start - end + 1; break;
      default: return kShaderUnrollLimit;
    }
    const long long by = test->getOp() == glslang::EOpLessThan || test->getOp() == glslang::EOpLessThanEqual ? step : -step;
    if (by <= 0) return kShaderUnrollLimit;
    const long long count = span <= 0 ? 1 : (span + by - 1) / by;
    return uint64_t(std::clamp<long long>(count, kShaderLoopLeast, kShaderUnrollLimit));
  }

  // A read or write at a computed index into a variable of the shader's own.
  void Indexed(const glslang::TType& type, const Step& s) {
    const glslang::TStorageQualifier q = type.getQualifier().storage;
    if (q == glslang::EvqUniform || q == glslang::EvqBuffer) return;
    const uint64_t components = components_.Of(type);
    out_.indexed_variable = std::max(out_.indexed_variable, components);
    Own(s.function).indexed = Add(Own(s.function).indexed, Times(components, s.repeats));
  }

  // A call of a built-in function the driver expands expensively, for each component it gives,
  // or that its first argument holds where it gives nothing.
  void Builtin(glslang::TOperator op, bool arguments, const glslang::TType& result, const glslang::TType* first,
               const Step& s) {
    const glslang::TType& type = result.getBasicType() == glslang::EbtVoid && first ? *first : result;
    const uint64_t weight = BuiltinWeightOf(op, arguments, type.getBasicType() == glslang::EbtDouble);
    if (weight == 0) return;
    Own(s.function).builtins = Add(Own(s.function).builtins, Times(Times(weight, components_.Of(type)), s.repeats));
  }

  // A read of a texture, once; of a cube texture, with its weight too.
  void Read(const glslang::TIntermAggregate& call, const glslang::TIntermTyped* first, const Step& s) {
    if (!call.isSampling() || !first || first->getType().getBasicType() != glslang::EbtSampler) return;
    Own(s.function).reads = Add(Own(s.function).reads, s.repeats);
    if (first->getType().getSampler().dim == glslang::EsdCube)
      Own(s.function).builtins = Add(Own(s.function).builtins, Times(kCubeTextureReadWeight, s.repeats));
  }

  // An integer quotient or remainder, for each component it gives.
  void IntegerDivision(const glslang::TIntermBinary& b, const Step& s) {
    const glslang::TType& type = b.getType();
    if (!type.isIntegerDomain() ||
        std::find(std::begin(kIntegerDivisions), std::end(kIntegerDivisions), b.getOp()) == std::end(kIntegerDivisions))
      return;
    const uint64_t weight = b.getRight()->getAsConstantUnion() ? kIntegerDivisionByConstantWeight : kIntegerDivisionWeight;
    Own(s.function).builtins = Add(Own(s.function).builtins, Times(Times(weight, components_.Of(type)), s.repeats));
  }

  // A comparison or an assignment of a whole array or structure, once.
  void Whole(glslang::TOperator op, const glslang::TType& type, const Step& s) {
    if (!type.isArray() && !type.isStruct()) return;
    for (const WholeWeight& w : kWholeWeights) {
      if (w.op != op) continue;
      const uint64_t components = components_.Of(type);
      const uint64_t units = w.squared ? Times(components, components) : components;
      Own(s.function).builtins = Add(Own(s.function).builtins, Times((units + w.per - 1) / w.per, s.repeats));
    }
  }

  // A matrix operation, once.
  void Matrix(glslang::TOperator op, const glslang::TType& matrix, uint64_t inner, const Step& s) {
    const uint64_t weight = MatrixWeightOf(op, matrix, inner);
    if (weight == 0) return;
    Own(s.function).builtins = Add(Own(s.function).builtins, Times(weight, s.repeats));
  }

  void Visit(const Step& s) {
    TIntermNode* n = s.node;
    size_t function = s.function;
    if (glslang::TIntermAggregate* a = n->getAsAggregate()) {
      glslang::TIntermTyped* first = a->getSequence().empty() || !a->getSequence()[0] ? nullptr : a->getSequence()[0]->getAsTyped();
      Builtin(a->getOp(), true, a->getType(), first ? &first->getType() : nullptr, s);
      Read(*a, first, s);
      Matrix(a->getOp(), a->getType(), 1, s);
      if (a->getOp() == glslang::EOpFunction) {
        function = functions_.size();
        by_name_[std::string(a->getName())] = function;
        functions_.emplace_back();
        Hold(a->getType());  // what it returns
      } else if (a->getOp() == glslang::EOpFunctionCall && a->isUserDefined()) {
        if (function != kNoFunction) functions_[function].calls.push_back({std::string(a->getName()), s.repeats});
        const glslang::TOperator earlier = EarlierBuiltinOf(a->getName());
        if (earlier != glslang::EOpNull && first) earlier_.push_back({a, earlier, &first->getType(), s});
      }
      TIntermNode* before = nullptr;
      for (TIntermNode* child : a->getSequence()) {
        if (glslang::TIntermLoop* l = child ? child->getAsLoopNode() : nullptr) repeats_[l] = Repeats(l, before);
        Push(child, s, function);
        before = child;
      }
    } else if (glslang::TIntermBinary* b = n->getAsBinaryNode()) {
      if (b->getOp() == glslang::EOpIndexIndirect) Indexed(b->getLeft()->getType(), s);
      const bool product = b->getOp() == glslang::EOpMatrixTimesMatrix || b->getOp() == glslang::EOpMatrixTimesMatrixAssign;
      // A comparison's matrix is its operand's, a sum's or a product's its result's.
      const glslang::TType& matrix = b->getType().isMatrix() ? b->getType() : b->getLeft()->getType();
      Matrix(b->getOp(), matrix, product ? b->getLeft()->getType().getMatrixCols() : 1, s);
      Whole(b->getOp(), b->getLeft()->getType(), s);
      IntegerDivision(*b, s);
      Push(b->getLeft(), s, function);
      Push(b->getRight(), s, function);
    } else if (glslang::TIntermUnary* u = n->getAsUnaryNode()) {
      Builtin(u->getOp(), false, u->getType(), nullptr, s);
      Matrix(u->getOp(), u->getOperand()->getType(), 1, s);
      Push(u->getOperand(), s, function);
    } else if (glslang::TIntermSelection* c = n->getAsSelectionNode()) {
      Push(c->getCondition(), s, function);
      Push(c->getTrueBlock(), s, function);
      Push(c->getFalseBlock(), s, function);
    } else if (glslang::TIntermLoop* l = n->getAsLoopNode()) {
      const auto counted = repeats_.find(l);
      const uint64_t repeats = counted == repeats_.end() ? kShaderUnrollLimit : counted->second;
      Push(l->getTest(), s, function, repeats, 1);
      Push(l->getBody(), s, function, repeats, 1);
      Push(l->getTerminal(), s, function, repeats, 1);
    } else if (glslang::TIntermBranch* j = n->getAsBranchNode()) {
      Push(j->getExpression(), s, function);
    } else if (glslang::TIntermSwitch* w = n->getAsSwitchNode()) {
      Push(w->getCondition(), s, function);
      Push(w->getBody(), s, function);
    } else if (glslang::TIntermMethod* m = n->getAsMethodNode()) {
      Push(m->getObject(), s, function);
    } else if (glslang::TIntermSymbol* v = n->getAsSymbolNode()) {
      // The built-in variables (gl_ names) are the driver's, sized by its own limits.
      if (symbols_.insert(v->getId()).second && v->getName().compare(0, 3, "gl_") != 0) Hold(v->getType());
    }
  }

  // Arrays and structures: every other variable is a few components, bounded by the tokens that
  // declare it.
  void Hold(const glslang::TType& type) {
    if (!type.isArray() && !type.isStruct()) return;
    const glslang::TStorageQualifier q = type.getQualifier().storage;
    uint64_t& into = q == glslang::EvqUniform || q == glslang::EvqBuffer ? out_.uniforms : out_.variables;
    into = Add(into, components_.Of(type));
  }

  // The largest function with what it calls inlined, depth first without recursion; a call of a
  // function being inlined (which the compiler refuses) adds nothing more.
  static Cost Sum(const Cost& a, const Cost& b, uint64_t times) {
    return {Add(a.nodes, Times(b.nodes, times)), Add(a.indexed, Times(b.indexed, times)), Add(a.builtins, Times(b.builtins, times)),
            Add(a.reads, Times(b.reads, times))};
  }

  Cost Inlined() const {
    std::vector<Cost> cost(functions_.size());
    std::vector<uint8_t> state(functions_.size(), 0);  // 0 not seen, 1 open, 2 done
    struct Open {
      size_t function;
      size_t call;
    };
    std::vector<Open> open;
    const auto start = [&](size_t function) {
      state[function] = 1;
      cost[function] = functions_[function];
      open.push_back({function, 0});
    };
    Cost largest;
    for (size_t root = 0; root < functions_.size(); ++root) {
      if (state[root] == 0) start(root);
      while (!open.empty()) {
        Open& o = open.back();
        const Function& f = functions_[o.function];
        if (o.call == f.calls.size()) {
          state[o.function] = 2;
          const Cost done = cost[o.function];
          open.pop_back();
          if (!open.empty()) {
            Open& caller = open.back();
            cost[caller.function] = Sum(cost[caller.function], done, functions_[caller.function].calls[caller.call - 1].repeats);
          }
          continue;
        }
        const Call& call = f.calls[o.call++];
        const auto callee = by_name_.find(call.name);
        if (callee == by_name_.end() || state[callee->second] == 1) continue;
        if (state[callee->second] == 2) {
          cost[o.function] = Sum(cost[o.function], cost[callee->second], call.repeats);
          continue;
        }
        start(callee->second);
      }
      largest.nodes = std::max(largest.nodes, cost[root].nodes);
      largest.indexed = std::max(largest.indexed, cost[root].indexed);
      largest.builtins = std::max(largest.builtins, cost[root].builtins);
      largest.reads = std::max(largest.reads, cost[root].reads);
    }
    return largest;
  }

  ShaderTree& out_;
  std::vector<Step> steps_;
  std::vector<Function> functions_;
  std::unordered_map<std::string, size_t> by_name_;
  std::unordered_set<long long> symbols_;
  std::unordered_map<const glslang::TIntermLoop*, uint64_t> repeats_;
  std::vector<Earlier> earlier_;
  Cost global_;  // what lies outside every function: initialisers of globals
  Components components_;
};

struct Job {
  std::string_view text;
  EShLanguage language;
  ShaderTree result;
};

// The text parsed with `preamble` before it (which leaves its #version line its first), or as a
// text of `forced` where one is given, and measured; its version and profile in `version` and
// `profile`.
ShaderTree Parse(const Job& job, const std::string& preamble, int& version, EProfile& profile, int forced = 0) {
  glslang::TShader shader(job.language);
  const char* text = job.text.data();
  const int length = int(job.text.size());
  shader.setStringsWithLengths(&text, &length, 1);
  if (!preamble.empty()) shader.setPreamble(preamble.c_str());
  ShaderTree out;
  out.read = forced != 0 ? shader.parse(&GlslangResources(), forced, ECompatibilityProfile, true, false, kMessages)
                         : shader.parse(&GlslangResources(), kDefaultVersion, ENoProfile, false, false, kMessages);
  if (glslang::TIntermediate* tree = shader.getIntermediate()) {
    Walk(out).Run(tree->getTreeRoot());
    version = tree->getVersion();
    profile = tree->getProfile();
  }
  out.ran = true;
  return out;
}

// The larger of each measure of `again` into `out`; what `again` read is what was read.
void Larger(ShaderTree& out, const ShaderTree& again) {
  out.read = again.read;
  out.depth = std::max(out.depth, again.depth);
  out.inlined = std::max(out.inlined, again.inlined);
  out.loops = std::max(out.loops, again.loops);
  out.indexed_variable = std::max(out.indexed_variable, again.indexed_variable);
  out.indexed = std::max(out.indexed, again.indexed);
  out.builtins = std::max(out.builtins, again.builtins);
  out.reads = std::max(out.reads, again.reads);
  out.variables = std::max(out.variables, again.variables);
  out.uniforms = std::max(out.uniforms, again.uniforms);
}

void Measure(Job& job) {
  if (!GlslangStarted()) return;
  int version = kDefaultVersion;
  EProfile profile = ENoProfile;
  ShaderTree& out = job.result;
  out = Parse(job, "", version, profile);
  // What glslang could not read may call the built-ins it knows from a later version than the
  // driver: measured again with them declared, the larger of each measure counts.
  if (out.read || profile == EEsProfile) return;
  if (version < kGlslangKnowsExtensionBuiltins && NamesExtensionGlslangLacks(job.text)) {
    int forced_version = version;
    EProfile forced_profile = profile;
    Larger(out, Parse(job, "", forced_version, forced_profile, kGlslangKnowsExtensionBuiltins));
  }
  if (version >= kGlslangKnowsEarlierBuiltins) return;
  const std::string prototypes = EarlierBuiltinPrototypes(version, job.text);
  if (prototypes.empty()) return;
  const bool read = out.read;
  Larger(out, Parse(job, prototypes, version, profile));
  out.read = out.read || read;
}

void* RunJob(void* job) {
  try {
    Measure(*static_cast<Job*>(job));
  } catch (...) {
    static_cast<Job*>(job)->result = ShaderTree{};
  }
  return nullptr;
}

}  // namespace

ShaderTree MeasureShaderTree(std::string_view joined, uint32_t stage) {
  Job job{joined, stage == GL_VERTEX_SHADER ? EShLangVertex : EShLangFragment, {}};
  if (!RunOnGlslangStack(RunJob, &job)) return {};
  return job.result;
}

}  // namespace kelo

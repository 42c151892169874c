// A program of bytes for the object model's fuzz target, written out as the script it makes: each
// byte chooses a step (make an object, an array, a Proxy whose traps are functions or accessors, an
// accessor, a key object, a finalizer, a comparator or a replacer, each with an action fixed when
// it is made; run an operation of the object model; collect; reach the other item), and the bytes
// after it the step's operands. The script runs in the first item with `other` (its view of the
// second's script object) and `pool` (its values); a step that runs part of the program in the
// other item hands it that part's script. A step's operands are the bytes after it, whatever its
// code does when it runs (an operation that throws part way takes no fewer), so the script is the
// program's alone. The operations are written into the script as their code, so a script kept in
// the corpus does what it did whatever the operations table becomes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "fuzz/object_model/object_model_program.h"

namespace kelo::fuzz {

// Each item's side of a program: whether it reaches the other (each is bound to the other), and
// what the script has done in it so far.
struct ProgramSide {
  bool reaches_other = true;
  int steps = 0;
  int depth = 0;  // parts of the program running in it
};

class ObjectModelScript {
 public:
  static constexpr int kMaxSteps = 400;  // in each item
  static constexpr int kMaxDepth = 3;
  static constexpr int kTraps = 13;
  static constexpr int kShapeBits = 24;

  // `operations`: the code of each operation, in the table's order.
  explicit ObjectModelScript(std::span<const std::string_view> operations) : operations_(operations) {}

  // The script of a program run in the first item (`first`), `second` being the other's side.
  std::string Of(std::string_view program, ProgramSide first, ProgramSide second) const {
    std::string script = std::string("var PRELUDE = ") + Quoted(kReplayPrelude) + ";\n";
    script += "new Function('other', 'pool', PRELUDE)(" + std::string(first.reaches_other ? "other" : "null") +
              ", pool);\n";
    // The other's values are reached through its own prelude, as it reaches this item.
    script += "if (other) other.script(" + Quoted(second.reaches_other ? "" : "other = null;\n") + " + PRELUDE);\n";
    script += "var R = replay;\nR.depth++;\ntry {\n";
    ++first.depth;
    script += Part(program, first, second) + "} finally { R.depth--; }\nreturn 'ran ' + R.steps;\n";
    return script;
  }

 private:
  class Reader {
   public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}
    int Byte() { return at_ < bytes_.size() ? uint8_t(bytes_[at_++]) : -1; }
    int Index() {
      const int b = Byte();
      return b < 0 ? 0 : b;
    }
    // The next `n` bytes, where they are, without reading them.
    std::string_view Next(size_t n) const { return bytes_.substr(std::min(at_, bytes_.size()), n); }
    void Skip(size_t n) { at_ += n; }

   private:
    std::string_view bytes_;
    size_t at_ = 0;
  };

  static std::string Quoted(std::string_view text) {
    std::string out = "'";
    for (const char c : text) {
      if (c == '\'' || c == '\\') out += '\\';
      if (c == '\n') {
        out += "\\n";
        continue;
      }
      out += c;
    }
    return out + "'";
  }

  static std::string N(int n) { return std::to_string(n); }

  // An action: what it does, on which of the pool's values, fixed now.
  std::string Action(Reader& in) const {
    const int what = in.Index(), i = in.Index(), j = in.Index();
    const std::string code = what % 12 == 7 ? Quoted(operations_[size_t(j) % operations_.size()]) : "null";
    return "R.action(" + N(what) + ", " + N(i) + ", " + N(j) + ", " + code + ")";
  }

  std::string Target(Reader& in) const {
    const int b = in.Index();
    if (b % 3 == 0) return "R.objectAt(" + N(in.Index()) + ")";
    return b % 3 == 1 ? "{ K: 'on the target', a: [" + N(b) + "] }" : "function () { return 'called'; }";
  }

  // A handler: for each trap, none, a function, or an accessor that gives a function or nothing.
  std::string Handler(Reader& in) const {
    const int shapes = in.Index() | (in.Index() << 8) | (in.Index() << 16);
    std::string traps;
    for (int t = 0; t < kTraps; ++t) {
      const int shape = (shapes >> (t * 2 % kShapeBits)) & 3;
      if (shape == 0) continue;
      traps += (traps.empty() ? "" : ", ") + std::string("[") + N(t) + ", " + N(shape) + ", " + Action(in) + "]";
    }
    return "R.handler([" + traps + "])";
  }

  // One step's statement, or empty for a step that does nothing.
  std::string Step(int b, Reader& in, ProgramSide& self, ProgramSide& peer) const {
    switch (b % 24) {
      case 0: return "R.push({ K: " + N(in.Index()) + ", a: {} });";
      case 1: {
        const int k = in.Index();
        return "R.push([" + N(k) + ", {}, R.valueAt(" + N(in.Index()) + ")]);";
      }
      case 2:
        return "var proto = R.valueAt(" + N(in.Index()) + "); R.push(Object.create(R.isObject(proto) ? proto : null));";
      case 3: {
        const std::string target = Target(in);
        return "R.push(new Proxy(" + target + ", " + Handler(in) + "));";
      }
      case 4:
        return "var F = function () { this.made = true; }; F.prototype = R.objectAt(" + N(in.Index()) +
               "); R.push(F);";
      case 5: {
        const int o = in.Index();
        const int p = in.Index();
        const std::string proto = p % 4 ? "R.objectAt(" + N(in.Index()) + ")" : "null";
        return "Object.setPrototypeOf(R.objectAt(" + N(o) + "), " + proto + ");";
      }
      case 6: {
        const std::string action = Action(in);
        const int o = in.Index();
        return "var getter = " + action + "; Object.defineProperty(R.objectAt(" + N(o) + "), R.keyAt(" +
               N(in.Index()) + "), { get: getter, set: getter, configurable: true, enumerable: true });";
      }
      case 7: {
        const int o = in.Index(), k = in.Index();
        return "R.objectAt(" + N(o) + ")[R.keyAt(" + N(k) + ")] = R.valueAt(" + N(in.Index()) + ");";
      }
      case 8:
      case 9:
      case 10: {
        const int op = in.Index(), o = in.Index(), k = in.Index();
        return "R.push(R.op(" + Quoted(operations_[size_t(op) % operations_.size()]) + ")(R.valueAt(" + N(o) +
               "), R.keyAt(" + N(k) + "), R.objectAt(" + N(in.Index()) + ")));";
      }
      case 11: return "Duktape.gc();";
      case 12: return "R.pool[R.slot(" + N(in.Index()) + ")] = null;";
      case 13: {
        const int o = in.Index();
        return "Duktape.fin(R.objectAt(" + N(o) + "), " + Action(in) + ");";
      }
      case 14:
        if (!self.reaches_other) return {};
        return "var theirs = R.other.pool; R.push(theirs[" + N(in.Index()) + " % Math.max(1, theirs.length)]);";
      case 15: {
        if (!self.reaches_other || self.depth >= kMaxDepth) return {};
        const size_t n = size_t(in.Index() % 64);
        const std::string_view part = in.Next(n);
        const int x = in.Index();
        in.Skip(n);
        ++peer.depth;
        const std::string script = "var R = replay;\nreturn function (x) {\nR.push(x);\nR.depth++;\ntry {\n" +
                                   Part(part, peer, self) + "} finally { R.depth--; }\nreturn R.pool.length;\n};\n";
        --peer.depth;
        return "R.other.script(" + Quoted(script) + ")(R.valueAt(" + N(x) + "));";
      }
      case 16: {
        const std::string action = Action(in);
        return "Array.prototype.sort.call(R.objectAt(" + N(in.Index()) + "), R.comparator(" + action + "));";
      }
      case 17: {
        const std::string action = Action(in);
        return "R.push(JSON.stringify(R.valueAt(" + N(in.Index()) + "), R.replacer(" + action + ")));";
      }
      case 18: return "R.key(" + Action(in) + ");";
      case 19: return "var junk = []; for (var n = 0; n < 500; n++) junk.push([n]); junk = null;";
      case 20: {
        const int o = in.Index();
        return "R.push(Function.prototype.bind.call(R.objectAt(" + N(o) + "), R.objectAt(" + N(in.Index()) + ")));";
      }
      case 21: {
        const int o = in.Index();
        return "R.push(Object.keys(R.objectAt(" + N(o) + ")).concat(Reflect.ownKeys(R.objectAt(" + N(in.Index()) +
               "))));";
      }
      default: {  // 22, 23: an object whose chain holds a Proxy at depth 1 to 3 that nothing else holds
        const std::string target = Target(in);
        const std::string handler = Handler(in);
        return "var level = new Proxy(" + target + ", " + handler + "); for (var d = " + N(in.Index() % 3) +
               "; d >= 0; d--) level = Object.create(level); R.push(level);";
      }
    }
  }

  // The steps of a part of the program, run in `self`, each counted and each in a try of its own.
  std::string Part(std::string_view program, ProgramSide& self, ProgramSide& peer) const {
    Reader in(program);
    std::string out;
    for (int b; (b = in.Byte()) >= 0;) {
      ++self.steps;
      out += "R.steps = " + N(self.steps) + "; try { " + Step(b, in, self, peer) + " } catch (e) {}\n";
      if (self.steps >= kMaxSteps) break;
    }
    return out;
  }

  std::span<const std::string_view> operations_;
};

}  // namespace kelo::fuzz

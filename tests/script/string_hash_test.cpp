// The engine's string hash reads every byte under a key of the heap's own: strings that differ only
// in bytes a sampling hash skips spread over the string table and property tables, interning them
// takes as long as interning any others, and strings, keys and JSON behave as they always did.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "tests/script/script_fixture.h"

namespace kelo {
namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t kLength = 64;
constexpr int kCount = 30000;

// 64 bytes of 'a' with i spelled in base 26 at the given four bytes.
std::string Spelled(int i, const std::array<size_t, 4>& at) {
  std::string s(kLength, 'a');
  for (size_t p : at) {
    s[p] = static_cast<char>('a' + i % 26);
    i /= 26;
  }
  return s;
}
// A hash that reads only every third byte of a string this long (63, 60, ..., 3), as the engine's
// former one did, cannot tell any two of these apart; comparing two of them reads them nearly whole.
std::string Crafted(int i) { return Spelled(i, {55, 56, 61, 62}); }
// The same, spelled in bytes that hash reads.
std::string Plain(int i) { return Spelled(i, {54, 57, 60, 63}); }

// The head of the engine's string record, up to the byte length. The byte length and the array
// index beside the hash show the record is read where it lies.
struct EngineString {
  uint32_t flags;
  uint32_t refcount;
  void* next;
  uint32_t hash;
  uint32_t array_index;
  uint32_t byte_length;
};
constexpr uint32_t kNoArrayIndex = 0xffffffffu;

uint32_t HashOf(duk_context* ctx, const std::string& s) {
  duk_push_lstring(ctx, s.data(), s.size());
  const auto* record = static_cast<const EngineString*>(duk_get_heapptr(ctx, -1));
  EXPECT_EQ(record->byte_length, s.size());
  EXPECT_EQ(record->array_index, kNoArrayIndex);
  const uint32_t hash = record->hash;
  duk_pop(ctx);
  return hash;
}

TEST(StringHash, EachHeapHashesUnderAKeyOfItsOwn) {
  DukValue::jscontext one;
  DukValue::jscontext other;
  int same = 0;
  for (int i = 0; i < 16; ++i) {
    const std::string s = Plain(i);
    const uint32_t hash = HashOf(one, s);
    EXPECT_EQ(HashOf(one, s), hash) << "the key holds for the heap's life";
    if (HashOf(other, s) == hash) ++same;
  }
  EXPECT_EQ(same, 0);
  other.finish();
  one.finish();
}

class StringHashTest : public kelo::test::ScriptTest {};

TEST_F(StringHashTest, CraftedStringsSpreadOverTheTable) {
  std::set<uint32_t> hashes;
  std::set<uint32_t> low_bits;
  for (int i = 0; i < kCount; ++i) {
    const uint32_t hash = HashOf(ctx, Crafted(i));
    hashes.insert(hash);
    low_bits.insert(hash & 1023u);
  }
  // A 32-bit hash of 30,000 strings collides about once in ten runs.
  EXPECT_GE(hashes.size(), static_cast<size_t>(kCount - 5));
  EXPECT_EQ(low_bits.size(), 1024u);
}

// Interns the strings into a fresh heap, kept alive in an array.
Clock::duration InternTime(const std::vector<std::string>& texts) {
  DukValue::jscontext heap;
  duk_push_array(heap);
  const auto start = Clock::now();
  for (size_t i = 0; i < texts.size(); ++i) {
    duk_push_lstring(heap, texts[i].data(), texts[i].size());
    duk_put_prop_index(heap, -2, static_cast<duk_uarridx_t>(i));
  }
  const Clock::duration took = Clock::now() - start;
  heap.finish();
  return took;
}

// Strings made to share a hash would make each interning walk all the others before it: many
// times slower, where a busy machine's load moves the plain run's time by less. The two are
// timed in turn, the best of five each, so a moment's load weighs on both alike.
TEST(StringHash, InterningCraftedStringsTakesAsLongAsAnyOthers) {
  std::vector<std::string> crafted;
  std::vector<std::string> plain;
  for (int i = 0; i < kCount; ++i) {
    crafted.push_back(Crafted(i));
    plain.push_back(Plain(i));
  }
  constexpr int kRuns = 5;
  Clock::duration plain_time = Clock::duration::max(), crafted_time = Clock::duration::max();
  for (int run = 0; run < kRuns; ++run) {
    plain_time = std::min(plain_time, InternTime(plain));
    crafted_time = std::min(crafted_time, InternTime(crafted));
  }
  EXPECT_LT(crafted_time, 3 * plain_time + std::chrono::milliseconds(10))
      << "crafted " << std::chrono::duration<double, std::milli>(crafted_time).count() << " ms, plain "
      << std::chrono::duration<double, std::milli>(plain_time).count() << " ms";
}

// Each case runs with the global `crafted`, 2,000 crafted strings, and gives its answers joined.
TEST_F(StringHashTest, StringsKeysAndJsonBehaveAsBefore) {
  duk_push_global_object(ctx);
  duk_push_array(ctx);
  for (int i = 0; i < 2000; ++i) {
    const std::string s = Crafted(i);
    duk_push_lstring(ctx, s.data(), s.size());
    duk_put_prop_index(ctx, -2, static_cast<duk_uarridx_t>(i));
  }
  duk_put_prop_string(ctx, -2, "crafted");
  duk_pop(ctx);

  struct Case {
    const char* name;
    const char* script;
    const char* expected;
  };
  const Case cases[] = {
      {"identity and order",
       "var a = crafted[1], b = crafted[2], c = a.slice(0, 40) + a.slice(40);"
       " return [a === b, a === c, a < b, b < a, a.length, crafted.indexOf(c)].join();",
       "false,true,true,false,64,1"},
      {"property lookup, in and delete",
       "var o = {}, bad = 0; crafted.forEach(function (k, i) { o[k] = i; });"
       " crafted.forEach(function (k, i) { if (o[k] !== i || !(k in o) || !o.hasOwnProperty(k)) bad++; });"
       " delete o[crafted[7]]; o[crafted[9]] = 'nine';"
       " return [bad, Object.keys(o).length, crafted[7] in o, o[crafted[7]], o[crafted[8]], o[crafted[9]],"
       " o[crafted[7].slice(0, 63) + 'b']].join();",
       "0,1999,false,,8,nine,"},
      {"keys in insertion order",
       "var o = {}; for (var i = 99; i >= 0; i--) o[crafted[i]] = i;"
       " var k = Object.keys(o), f = []; for (var p in o) f.push(o[p]);"
       " return [o[k[0]], o[k[1]], o[k[99]], f[0], f[99], k.length].join();",
       "99,98,0,99,0,100"},
      {"JSON round trips",
       "var t = JSON.stringify(crafted), back = JSON.parse(t), o = {};"
       " crafted.forEach(function (k, i) { o[k] = i; }); var u = JSON.stringify(o), p = JSON.parse(u);"
       " return [JSON.stringify(back) === t, back[5] === crafted[5], JSON.stringify(p) === u, p[crafted[3]],"
       " Object.keys(p)[1999] === crafted[1999]].join();",
       "true,true,true,3,true"},
      {"empty, index, long and non-ASCII keys",
       "var o = {}, a = [], l = 'x'.repeat(1e5); o[''] = 'e'; o['7'] = 'i'; o['4294967295'] = 'n';"
       " a['3'] = 'x'; o[l + 'a'] = 'l'; o['\\u00e9t\\u00e9'] = 'u'; o['\\ud83d\\ude00'] = 's';"
       " return [o[''], o[7], o['4294967295'], a.length, a[3], o['x'.repeat(1e5) + 'a'], o[l + 'b'],"
       " o['\\u00e9' + 't\\u00e9'], o['\\ud83d' + '\\ude00'], Object.keys(o).join('|').length].join();",
       "e,i,n,4,x,l,,u,s,100022"},
      {"symbols",
       "var s = Symbol('k'), o = {}; o[s] = 1; o['k'] = 2;"
       " return [Symbol('k') === s, Symbol.for('k') === Symbol.for('k'), Symbol.keyFor(Symbol.for('k')), o[s], o.k,"
       " Object.keys(o).length].join();",
       "false,true,k,1,2,1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Run(c.script), c.expected);
  }
}

// Printable text that differs from byte to byte, for strings cut from it and joined again.
std::string VariedText(size_t length) {
  std::string text(length, ' ');
  uint32_t x = 12345;
  for (char& c : text) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(' ' + (x >> 16) % 95);
  }
  return text;
}

void SetGlobalString(duk_context* ctx, const char* name, const std::string& value) {
  duk_push_global_object(ctx);
  duk_push_lstring(ctx, value.data(), value.size());
  duk_put_prop_string(ctx, -2, name);
  duk_pop(ctx);
}

// A long string's hash goes on from the state kept with the string it starts with: whatever joins
// them, a string made by joining strings is the string its bytes make whole (strict equality of
// strings is identity of interned strings), for first parts short and long, ending inside a
// block or on its edge, and for each later part's length.
TEST_F(StringHashTest, JoinedStringsAreTheStringsTheirBytesMake) {
  const std::string text = VariedText(6000);
  SetGlobalString(ctx, "text", text);
  SetGlobalString(ctx, "twice", text + text);
  struct Case {
    const char* name;
    const char* join;  // the body of a function of a (text up to p) and b (the next q bytes)
  };
  const Case cases[] = {
      {"a + b", "return a + b"},
      {"concat", "return a.concat(b)"},
      {"concat of three", "return a.concat(b.slice(0, b.length >> 1), b.slice(b.length >> 1))"},
      {"join", "return [a, b].join('')"},
      {"join with a separator", "return b ? [a, b.slice(1)].join(b[0]) : a"},
      {"appended in pieces of 16",
       "var s = a; for (var i = 0; i < b.length; i += 16) s += b.slice(i, i + 16); return s"},
      {"appended to a joined string",
       "var s = a.concat(b.slice(0, b.length >> 1)); s += b.slice(b.length >> 1); return s"},
  };
  // The lengths p + q whose joined string is not the one cut whole from the text.
  const std::string wrong_lengths =
      "; }, wrong = [];"
      " [1, 200, 255, 256, 257, 511, 512, 513, 1500].forEach(function (p) {"
      "  [0, 1, 16, 255, 256, 257, 700].forEach(function (q) {"
      "   var whole = text.slice(0, p + q);"
      "   if (join(text.slice(0, p), text.slice(p, p + q)) !== whole) wrong.push(p + '+' + q); }); });"
      " return wrong.join(' ') || 'none';";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Run(std::string("var join = function (a, b) { ") + c.join + wrong_lengths), "none");
  }
  // An array of more elements than one step joins: each step goes on from the string joined so far.
  EXPECT_EQ(Run("var parts = text.split(''); parts.push(text); return parts.join('') === twice;"), "true");
}

// Long strings made by appending, that differ in one early byte only, spread over the table as
// strings made whole do.
TEST_F(StringHashTest, AppendedStringsDifferingEarlyDoNotShareAHash) {
  constexpr int kStrings = 2000;
  SetGlobalString(ctx, "tail", VariedText(640));
  duk_eval_string(
      ctx,
      "(function (n) { var made = [];"
      " for (var i = 0; i < n; i++) {"
      "  var s = 'x'.repeat(5) + String.fromCharCode(97 + i % 26, 97 + (i / 26 | 0) % 26, 97 + (i / 676 | 0))"
      "   + 'y'.repeat(300);"
      "  for (var j = 0; j < tail.length; j += 32) s += tail.slice(j, j + 32);"
      "  made.push(s); }"
      " return made; })");
  duk_push_int(ctx, kStrings);
  duk_call(ctx, 1);
  std::set<uint32_t> hashes;
  for (int i = 0; i < kStrings; ++i) {
    duk_get_prop_index(ctx, -1, static_cast<duk_uarridx_t>(i));
    hashes.insert(static_cast<const EngineString*>(duk_get_heapptr(ctx, -1))->hash);
    duk_pop(ctx);
  }
  duk_pop(ctx);
  EXPECT_GE(hashes.size(), static_cast<size_t>(kStrings - 2));
}

}  // namespace
}  // namespace kelo

// Packages for the item-creation tests: plain archives, sealed envelopes under test keys,
// images, and the bad packages every creation must refuse.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/api/kelo_c_api.h"
#include "core/kelo_context.h"
#include "core/api/kelo_package_api.h"
#include "package_sealer.h"
#include "support/item_packages.h"
#include "support/vkai_test_support.h"

namespace kelo::test {

using Blob = std::vector<unsigned char>;

// One set of keys for the whole process: the static in Get is filled on first use, so envelopes
// sealed at different times open under the same keys.
struct TestKeys {
  Blob box, secret, root;
  static const TestKeys& Get() {
    static const TestKeys keys = [] {
      TestKeys k;
      k.box = pack::NewSecretKey();
      pack::NewSigningKey(k.secret, k.root);
      return k;
    }();
    return keys;
  }
  // The library receives the box key and the public half of the signing pair; the signing secret
  // stays with the tests.
  static void Set() {
    const TestKeys& k = Get();
    vkSetPackageKeys(k.box.data(), int(k.box.size()), k.root.data(), int(k.root.size()), nullptr, 0);
  }
  static void Clear() { vkSetPackageKeys(nullptr, 0, nullptr, 0, nullptr, 0); }
};

// Signs first and seals the signed archive afterwards, so a reader must open the envelope before
// it can check the signature. Passing secret replaces the test signing key but keeps the box key,
// which gives an envelope that opens and then fails verification.
inline Blob Envelope(const Blob& archive, bool marked = false, const Blob* secret = nullptr) {
  const TestKeys& k = TestKeys::Get();
  return pack::SealEnvelope(pack::SignArchive(archive, pack::Signer{secret ? *secret : k.secret, {}}, marked), k.box,
                            marked);
}

inline std::string Png(int w, int h, uint32_t rgba) { return SolidImage(w, h, rgba); }

inline std::string Text(const Blob& b) { return std::string(b.begin(), b.end()); }

// Stands for "pass the real size". It lies far from 0 and -1, which cases below pass as sizes in
// their own right.
inline constexpr int kWholeSize = -0x7fffffff;

// A package the library must refuse, with a line its refusal logs.
struct BadPackage {
  // The cases fill these fields by position, so their order matters and new ones belong at the end
  // with a default.
  const char* what;
  Blob bytes;
  const char* line;
  bool null_data = false;
  int size = kWholeSize;  // the size passed, or all the bytes
  bool clear_keys = false;
};

inline std::vector<BadPackage> BadPackages() {
  const std::string script = "({ RenderNonFace: function() {} })";
  const Blob good = PlainPackage({{"script.js", script}});
  // A ZIP keeps its directory at the end, so the first half has the right opening bytes but no
  // usable list of entries.
  Blob truncated(good.begin(), good.begin() + good.size() / 2);
  // Starts with the signature of a ZIP entry and goes on with a fixed byte pattern, so each run
  // tests the same garbage.
  Blob garbage = {'P', 'K', 3, 4};
  for (int i = 0; i < 200; ++i) garbage.push_back(static_cast<unsigned char>(i * 7));
  Blob flipped = Envelope(good);
  // One changed bit in the middle is enough to keep the envelope from opening.
  flipped[flipped.size() / 2] ^= 0x01;
  Blob foreign_secret, foreign_public;
  // A valid key pair that the library is never told about.
  pack::NewSigningKey(foreign_secret, foreign_public);
  // The expected text is matched by log.Has, so it need only be part of what is logged. Several
  // causes share one message: a syntax error, a thrown error and a script that evaluates to 42 are
  // all reported as eval errors.
  return {
      {"null pointer", good, "Decrypt exception:package data is null", true},
      {"size 0", good, "Error: -1: package of 0 bytes is too short: not a ZIP archive", false, 0},
      {"negative size", good, "Decrypt exception:package size -1 is negative", false, -1},
      {"4-byte PK header", Blob{'P', 'K', 3, 4},
       "Error: -1: package of 4 bytes is too short: fewer than the 32 bytes of an envelope\n"},
      {"envelope under 32 bytes", Blob(31, 0xF3), "Error: -1: package of 31 bytes is too short: not a ZIP archive"},
      {"truncated archive", truncated, ": script.js not found"},
      {"PK garbage", garbage, ": script.js not found"},
      {"no script.js", PlainPackage({{"scene.json", "{\"scene\": []}"}}), ": script.js not found"},
      {"syntax error", PlainPackage({{"script.js", "({ Render: function( })"}}), "debug-- eval error:"},
      {"throwing script", PlainPackage({{"script.js", "throw new Error('no item')"}}), "debug-- eval error:"},
      {"script value not an object", PlainPackage({{"script.js", "42"}}), "debug-- eval error:"},
      {"malformed scene.json", PlainPackage({{"script.js", script}, {"scene.json", "{\"scene\": ["}}),
       "vkCreateItemFromPackage std::exception:"},
      {"preload_image a string", PlainPackage({{"script.js", script}, {"loadconfig.json", "{\"preload_image\": \"x\"}"}}),
       "preload image exception:"},
      {"bigtex description without bigtexs", PlainPackage({{"script.js", script}, {"2d_bigtex_desc.json", "{}"}}),
       "preload image exception:"},
      {"envelope with a flipped byte", flipped,
       "Error: -2: package is neither a ZIP archive nor an envelope that opens under the package keys\n"},
      // An unmarked envelope reads as any other bytes: no keys are named, since none could be known to open it.
      {"envelope with no keys set", Envelope(good),
       "Error: -2: package is neither a ZIP archive nor an envelope that opens under the package keys\n",
       false, kWholeSize, true},
      {"envelope signed by an unknown key", Envelope(good, false, &foreign_secret),
       "VerifySignature Error: 0: package signature does not verify\n"},
  };
}

// In the null case the true size is still passed, so the refusal must come from the pointer and
// not from a size of 0.
inline int Create(const BadPackage& p) {
  const int size = p.size == kWholeSize ? int(p.bytes.size()) : p.size;
  return vkCreateItemFromPackage(p.null_data ? nullptr : p.bytes.data(), size);
}

// Every "timer_" start of the trace has its stop, and no stop comes without its start.
inline ::testing::AssertionResult TimersBalanced(const std::vector<Call>& trace = ReadTrace()) {
  // Counts the running timers by their recorded arguments, so a timer may be started again before
  // it stops. Start, start, stop leaves 1 and fails at the end.
  std::map<std::string, int> open;
  for (const Call& c : trace) {
    // The trace keeps the quotes around string arguments, hence the leading quote. rfind from
    // position 0 tests the prefix only.
    if (c.args.rfind("\"timer_", 0) != 0) continue;
    if (c.name == "VKAI_StackTimeProfileStart") ++open[c.args];
    // A stop with no earlier start creates the entry at 0 and takes it to -1, which fails at once.
    // Checking only the final totals would miss a stop that comes before its start.
    if (c.name == "VKAI_StackTimeProfileStop" && --open[c.args] < 0)
      return ::testing::AssertionFailure() << "stop without start: " << c.args;
  }
  for (const auto& [name, count] : open)
    if (count != 0) return ::testing::AssertionFailure() << name << " left running " << count;
  return ::testing::AssertionSuccess();
}

inline int LiveItems() {
  int n = 0;
  // A destroyed item leaves an empty slot in the list, so the list's size would count too many.
  for (const auto& item : g_context.m_items) n += item ? 1 : 0;
  return n;
}

}  // namespace kelo::test

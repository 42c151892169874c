// Every entry point the GL loader exposes is sorted by the gate: gated with what it does (a draw,
// a change of state, a write into an object's contents, found by its arguments), passing unasked
// for a reason (a read into the caller's memory, names made or deleted, a wait or flush), or a
// vendor's, cleared after each load. A loader that brings a command nobody sorted fails here,
// naming it, before any caller could write through it around the gate.
#include <fstream>
#include <regex>
#include <set>
#include <string>

#include <gtest/gtest.h>

namespace {

std::set<std::string> LoaderEntryPoints() {
  std::ifstream header(KELO_GL_LOADER_HEADER);
  const std::regex declared(R"(^GLAD_API_CALL PFN\w+PROC glad_(gl\w+);)");
  std::set<std::string> names;
  std::smatch m;
  for (std::string line; std::getline(header, line);)
    if (std::regex_search(line, m, declared)) names.insert(m[1]);
  return names;
}

struct Sorted {
  std::multiset<std::string> names;
  std::set<std::string> draws, vendors;
  void Add(const char* name) { names.insert(name); }
  void AddDraw(const char* name) {
    Add(name);
    draws.insert(name);
  }
  void AddGated(const char* name, const std::string& kind) { kind == "kDraw" ? AddDraw(name) : Add(name); }
};

Sorted SortedByTheGate() {
  Sorted sorted;
#define KELO_GL_GATED(command, kind) sorted.AddGated(#command, #kind);
#define KELO_GL_DRAWS(command, where) sorted.AddDraw(#command);
#define KELO_GL_WRITES(command, where) sorted.Add(#command);
#include "core/gl/gl_gated_commands.inc"
#undef KELO_GL_GATED
#undef KELO_GL_DRAWS
#undef KELO_GL_WRITES
#define KELO_GL_UNGATED(command, why) sorted.Add(#command);
#include "core/gl/gl_ungated_commands.inc"
#undef KELO_GL_UNGATED
#define KELO_GL_VENDOR(command) \
  sorted.Add(#command);          \
  sorted.vendors.insert(#command);
#include "core/gl/gl_vendor_commands.inc"
#undef KELO_GL_VENDOR
  return sorted;
}

TEST(GLEntryPointsSorted, EveryEntryPointOfTheLoaderIsSortedOnce) {
  const std::set<std::string> exposed = LoaderEntryPoints();
  ASSERT_GT(exposed.size(), 1000u) << "the loader's header was not read: " << KELO_GL_LOADER_HEADER;
  const Sorted sorted = SortedByTheGate();
  std::string unsorted, twice, unknown;
  for (const std::string& name : exposed)
    if (sorted.names.count(name) == 0) unsorted += " " + name;
  for (const std::string& name : sorted.names) {
    if (sorted.names.count(name) > 1 && twice.find(" " + name + " ") == std::string::npos) twice += " " + name + " ";
    if (exposed.count(name) == 0) unknown += " " + name;
  }
  EXPECT_EQ(unsorted, "") << "entry points the gate has not sorted";
  EXPECT_EQ(twice, "") << "entry points sorted twice";
  EXPECT_EQ(unknown, "") << "sorted names the loader does not have";
}

// Every command that writes a framebuffer's pixels by its name (a draw, a clear or a blit of one,
// bound or named, or its invalidation) is sorted as a draw, so the gate checks where it lands.
TEST(GLEntryPointsSorted, EveryCommandThatWritesPixelsIsADraw) {
  const std::regex pixels(
      R"(gl((Multi)?Draw(Arrays|Elements|RangeElements|TransformFeedback|Pixels)\w*|Clear|ClearBuffer(fi|fv|iv|uiv)|)"
      R"(ClearNamedFramebuffer\w*|Blit\w*|Invalidate(Sub)?(Named)?Framebuffer\w*|CopyPixels|Accum|Bitmap))");
  const Sorted sorted = SortedByTheGate();
  std::string not_draws;
  size_t matched = 0;
  for (const std::string& name : sorted.names) {
    if (sorted.vendors.count(name) != 0 || !std::regex_match(name, pixels)) continue;  // cleared, not called
    ++matched;
    if (sorted.draws.count(name) == 0) not_draws += " " + name;
  }
  EXPECT_GT(matched, 40u) << "the rule matched too few commands to be the rule";
  EXPECT_EQ(not_draws, "") << "commands that write pixels, not sorted as draws";
}

// The sort's own rules: nothing that writes, by its name, passes unasked, and nothing without a
// vendor suffix is cleared.
TEST(GLEntryPointsSorted, UngatedOnesOnlyReadMakeNamesOrWait) {
  const std::regex reads(R"(gl(Get|Is|Check|AreTexturesResident)\w*)");
  const std::regex names(R"(gl(Gen|Create|Delete)\w*)");
  const std::set<std::string> waits = {"glClientWaitSync", "glDeleteSync", "glFenceSync", "glFinish", "glFlush",
                                       "glWaitSync"};
  enum Why { kReads, kNames, kSync };
  std::string wrong;
  auto check = [&](const char* command, Why why) {
    const std::string name = command;
    const bool fits = why == kReads ? std::regex_match(name, reads)
                      : why == kNames ? std::regex_match(name, names)
                                      : waits.count(name) == 1;
    if (!fits) wrong += " " + name;
  };
#define KELO_GL_UNGATED(command, why) check(#command, why);
#include "core/gl/gl_ungated_commands.inc"
#undef KELO_GL_UNGATED
  EXPECT_EQ(wrong, "");

  const std::regex vendor(R"(gl\w*?(ARB|EXT|OES|NV|NVX|AMD|APPLE|ATI|INTEL|KHR|MESA|SGI|SGIS|SGIX|SUN|SUNX|IBM|HP|3DFX|)"
                          R"(GREMEDY|OML|PGI|WIN|INGR|IMG|QCOM|ANGLE|ARM|DMP|FJ|VIV|OVR|MESAX|S3|REND|HUAWEI|EXTX))");
  std::string core;
#define KELO_GL_VENDOR(command) \
  if (!std::regex_match(std::string(#command), vendor)) core += " " #command;
#include "core/gl/gl_vendor_commands.inc"
#undef KELO_GL_VENDOR
  EXPECT_EQ(core, "");
}

}  // namespace

#include "tests/exits/exit_items.h"

#include <fstream>
#include <iterator>

#include "support/every_native_item.h"
#include "support/example_package.h"
#include "support/item_packages.h"

namespace kelo::test {
namespace {

// A probe whose frame calls `call` (what it throws is caught), with a Destroy and a finalizer that
// say they ran.
std::vector<unsigned char> Probe(const std::string& call) {
  return PlainPackage({{"script.js", std::string(R"JS(
var kept = {};
Duktape.fin(kept, function () { console.warn('exit probe: a finalizer ran'); });
({
  kept: kept,
  RenderNonFace: function (f) { try { )JS") + call + R"JS(; } catch (e) {} },
  Destroy: function () { console.warn('exit probe: Destroy ran'); }
}))JS"}});
}

// Names the library and the examples hold, which the natives are also given. Every second native
// (every tenth in the sanitizer tree), as each host ends a way of its own.
constexpr char kNames[] =
    R"(["main", "gl_Position", "shader_main", "vert_default", "frag_body", "frag_default", "g_rtt_context9",
        "face_editor", "g_rtt_context", "bg_warp_rtt1", "green_warp_rtt1"])";

#if defined(__SANITIZE_ADDRESS__)
constexpr int kNativeStride = 10;
#else
constexpr int kNativeStride = 2;
#endif

std::function<std::vector<unsigned char>()> Example(const char* name) {
  return [name] { return ExamplePackage(name); };
}

}  // namespace

const std::vector<ExitItem>& ExitItems() {
  // Never destroyed: a host's frames read it while another thread's exit runs the exit handlers.
  static const std::vector<ExitItem>& items = *new const std::vector<ExitItem>{
      {"beauty", Example("beauty")},
      {"makeup", Example("makeup")},
      {"face_edit", Example("face_edit")},
      {"invert", Example("invert")},
      {"color_filter", Example("color_filter")},
      {"animated_tint", Example("animated_tint")},
      {"physics_drop", Example("physics_drop")},
      {"sprite_scene", Example("sprite_scene"), true},
      {"avatar_minimal", [] { return MadeExamplePackage("avatar_minimal", "controller"); }, false, true,
       [] { return MadeExamplePackage("avatar_minimal", "body"); }},
      {"segment_filter", [] { return Probe("Vantelisk.InsertSegmentFilter()"); }},
      {"segment_filter_v2", [] { return Probe("Vantelisk.InsertSegmentFilterV2()"); }},
      {"every_native", [] { return PlainPackage(EveryNativePackage(kNames, kNativeStride)); }, false, false, {}, true},
  };
  return items;
}

bool WriteExitPackages(const ExitItem& item, const std::string& folder) {
  const auto write = [&](const std::string& file, const std::vector<unsigned char>& bytes) {
    std::ofstream out(folder + "/" + file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out) && !bytes.empty();
  };
  return write(std::string(item.name) + ".zip", item.package()) &&
         (!item.body || write(std::string(item.name) + "_body.zip", item.body()));
}

std::vector<unsigned char> ReadExitPackage(const std::string& folder, const std::string& file) {
  std::ifstream in(folder + "/" + file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

const ExitItem* FindExitItem(const std::string& name) {
  for (const ExitItem& item : ExitItems())
    if (name == item.name) return &item;
  return nullptr;
}

}  // namespace kelo::test

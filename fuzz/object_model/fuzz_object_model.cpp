// The object model under code that changes what the engine is walking, on a headless EGL context:
// two items, each bound to the other, run the script of a program of the input's bytes
// (object_model_script.h), or, for an input that starts with "//js\n", the script after it (a kept
// finding is the script its program made), in the first item with `other`, the view of the second's
// script object. Then both go, and a frame without items still runs. The verdict is the
// sanitizers'. Where KELO_FUZZ_SCRIPT_OUT names a file, each input's script is written there, as
// an input of the script form, before it runs.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/api/frame_formats.h"
#include "core/api/kelo_c_api.h"
#include "core/api/kelo_render_api.h"
#include "fuzz/library_setup.h"
#include "fuzz/object_model/object_model_program.h"
#include "fuzz/object_model/object_model_script.h"
#include "script/engine_object_model.h"
#include "script/script_budget.h"
#include "support/egl_context.h"
#include "support/zip_writer.h"

namespace {

constexpr int kSize = 8;
// Longer programs add nothing one of this many bytes cannot do.
constexpr size_t kMaxProgram = 4096;
// Scripts a program makes stay far below this.
constexpr size_t kMaxScript = size_t(4) << 20;
constexpr char kScriptPrefix[] = "//js\n";

std::vector<unsigned char> Package() {
  kelo::test::ZipWriter zip;
  zip.Add("script.js", kelo::fuzz::kObjectModelProgram);
  return zip.Finish();
}

// The operations' code, in the table's order.
constexpr auto kOperations = [] {
  std::array<std::string_view, std::size(kelo::engine::kObjectModelOperations)> codes{};
  for (size_t i = 0; i < codes.size(); ++i) codes[i] = kelo::engine::kObjectModelOperations[i].code;
  return codes;
}();

// The script the input runs.
std::string ScriptOf(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  if (input.starts_with(kScriptPrefix)) return std::string(input.substr(sizeof kScriptPrefix - 1, kMaxScript));
  return kelo::fuzz::ObjectModelScript(kOperations).Of(input.substr(0, kMaxProgram), {}, {});
}

std::string Hex(const uint8_t* data, size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(size * 2);
  for (size_t i = 0; i < size; ++i) {
    out += kDigits[data[i] >> 4];
    out += kDigits[data[i] & 15];
  }
  return out;
}

struct Setup {
  kelo::test::EglContext egl;
  std::vector<unsigned char> package = Package();
  std::vector<uint8_t> frame = std::vector<uint8_t>(size_t(kSize) * kSize * 4, 128);

  Setup() {
    kelo::fuzz::SetUpLibrary(egl);
    // A program that makes the engine do much is stopped soon.
    kelo::SetScriptTimeBudget(std::chrono::milliseconds(250));
  }

  int Item() { return vkCreateItemFromPackage(package.data(), int(package.size())); }

  int Frame() {
    std::vector<uint8_t> in = frame, out(frame.size());
    return vkRenderItemsEx(FRAME_FORMAT_RGBA_BUFFER, out.data(), FRAME_FORMAT_RGBA_BUFFER, in.data(), kSize, kSize, 1,
                           nullptr, 0);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Setup setup;
  if (size == 0) return 0;
  int source = setup.Item(), target = setup.Item();
  if (source <= 0 || target <= 0) std::abort();
  // Each is bound to the other: each reaches the other's objects through its view.
  if (vkBindItems(target, &source, 1) != 1 || vkBindItems(source, &target, 1) != 1) std::abort();
  const std::string script = ScriptOf(data, size);
  if (const char* out = std::getenv("KELO_FUZZ_SCRIPT_OUT"))
    std::ofstream(out, std::ios::binary | std::ios::trunc) << kScriptPrefix << script;
  const std::string name = "script:" + Hex(reinterpret_cast<const uint8_t*>(script.data()), script.size());
  char answer[64];
  const int length = vkItemGetParams(target, name.c_str(), answer, int(sizeof(answer)));
  // KELO_FUZZ_TRACE=1 prints what each input's program answered.
  if (std::getenv("KELO_FUZZ_TRACE"))
    std::fprintf(stderr, "answer: %.*s\n", std::max(0, std::min(length, int(sizeof(answer)))), answer);
  vkDestroyItem(target);
  vkDestroyItem(source);
  // Whatever the programs did, a frame without items still runs.
  if (setup.Frame() == 0) std::abort();
  return 0;
}

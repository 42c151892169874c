// The object model under code that changes what the engine is walking, on a headless EGL context:
// two items, each bound to the other, run a program of the input's bytes
// (object_model_program.h), or, for an input that starts with "//js\n", the script after it, which
// runs in the first item with `other`, the view of the second's script object. Then both go, and a
// frame without items still runs. The verdict is the sanitizers'.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/api/frame_formats.h"
#include "core/api/kelo_c_api.h"
#include "core/api/kelo_render_api.h"
#include "fuzz/library_setup.h"
#include "fuzz/object_model/object_model_program.h"
#include "script/engine_object_model.h"
#include "script/script_budget.h"
#include "support/egl_context.h"
#include "support/zip_writer.h"

namespace {

constexpr int kSize = 8;
// Longer inputs add nothing a program of this many bytes cannot do.
constexpr size_t kMaxInput = 4096;
constexpr char kScriptPrefix[] = "//js\n";

std::string ScriptString(const char* text) {
  std::string out = "'";
  for (const char* c = text; *c; ++c) {
    if (*c == '\'' || *c == '\\') out += '\\';
    out += *c;
  }
  return out + "'";
}

std::vector<unsigned char> Package() {
  std::string script = "var OPS = [";
  for (const kelo::engine::ObjectModelOperation& op : kelo::engine::kObjectModelOperations)
    script += "[" + ScriptString(op.name) + ", " + ScriptString(op.code) + "],\n";
  script += "];\n";
  script += kelo::fuzz::kObjectModelProgram;
  kelo::test::ZipWriter zip;
  zip.Add("script.js", script);
  return zip.Finish();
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
  const size_t prefix = sizeof(kScriptPrefix) - 1;
  const bool script = size >= prefix && std::string(reinterpret_cast<const char*>(data), prefix) == kScriptPrefix;
  const std::string name = script ? "script:" + Hex(data + prefix, std::min(size, kMaxInput) - prefix)
                                  : "bytes:" + Hex(data, std::min(size, kMaxInput));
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

// Item data files through the library code that reads them. The input's first byte chooses the
// file, the rest is its content:
//   0: the makeup item's uv.json (with the example makeup item's other UV files), read by the
//      makeup controller and handed to the makeup renderer as its mesh data;
//   1: an animation description, then (after a zero byte, when there is one) its frames entry,
//      read by the animation loaders of an item script.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "common/zip_file.h"
#include "core/api/kelo_c_api.h"
#include "core/kelo_context.h"
#include "core/raw_item.h"
#include "fuzz/input_parts.h"
#include "fuzz/library_setup.h"
#include "modules/makeup/makeup_controller.h"
#include "modules/makeup/makeup_filter.h"
#include "support/egl_context.h"
#include "support/zip_writer.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes ExampleFile(const char* name) {
  std::ifstream in(std::string(KELO_EXAMPLES_DIR) + "/items/makeup/" + name, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "fuzz set-up: no example file %s\n", name);
    std::abort();
  }
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

using Files = std::vector<std::pair<std::string, Bytes>>;

Bytes Package(const Files& files) {
  kelo::test::ZipWriter zip;
  for (const auto& [name, bytes] : files) zip.Add(name, bytes, {kelo::test::ZipWriter::Method::kStored, false});
  return zip.Finish();
}

// The controller's load, then the data hand-over of a second-generation layout, as the makeup
// filter makes it on its first face.
void MakeupUV(const Bytes& uv) {
  static const Bytes v2 = ExampleFile("uv_v2.json"), old = ExampleFile("uv_old.json");
  auto item = std::make_shared<CRawItem>(std::make_shared<CVeraRUD::CZipFile>(
      std::make_shared<Bytes>(Package({{"uv.json", uv}, {"uv_v2.json", v2}, {"uv_old.json", old}}))));
  g_context.m_current_item = item.get();
  {
    MakeUpController controller;
    controller.LoadResource(DukValue(), DukValue());
    controller.uv_map.face_uv2 = controller.uv_map.face_uv3_extra;
    controller.uv_map.face_ebo3 = controller.uv_map.face_ebo4_extra;
    kelo::makeup::CMakeupFilterRenderer().DataInit(controller, true, {0, 0, 0, 1, 1, 1, 1, 0}, {0, 1, 2, 0, 2, 3});
  }
  g_context.m_current_item = nullptr;
}

constexpr const char kAnimationScript[] =
    "({ SetParam: function (n, v) {"
    "  try { Vantelisk.LoadAnimationToMemory('anim.json', 'frames.bin'); } catch (e) {}"
    "  try { Vantelisk.LoadAnimationData('anim.json', 0, 'frames.bin'); } catch (e) {}"
    "  try { Vantelisk.LoadAnimationDataForAnimator('anim.json', 'frames.bin'); } catch (e) {}"
    "  return 1; } })";

void Animation(const uint8_t* at, const uint8_t* end) {
  const bool has_frames = std::find(at, end, uint8_t{0}) != end;
  const Bytes description = kelo::fuzz::NextPart<Bytes>(at, end);
  Files files = {{"script.js", Bytes(kAnimationScript, kAnimationScript + sizeof kAnimationScript - 1)},
                 {"anim.json", description}};
  if (has_frames) files.emplace_back("frames.bin", Bytes(at, end));
  const Bytes package = Package(files);
  const int item = vkCreateItemFromPackage(package.data(), int(package.size()));
  if (item <= 0) std::abort();
  vkItemSetParamd(item, "load", 1.0);
  vkDestroyItem(item);
}

struct Setup {
  kelo::test::EglContext egl;
  Setup() { kelo::fuzz::SetUpLibrary(egl); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Setup setup;
  if (size == 0) return 0;
  const uint8_t* end = data + size;
  switch (data[0] % 2) {
    case 0:
      MakeupUV(Bytes(data + 1, end));
      break;
    default:
      Animation(data + 1, end);
      break;
  }
  return 0;
}

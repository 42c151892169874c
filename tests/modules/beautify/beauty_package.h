// The beauty item package: the source tree under tests/fixtures/beauty/ plus the images made here,
// made into items on g_context the way hosts make them, and the native controllers behind them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/item_create.h"
#include "core/item_factory.h"
#include "core/kelo_context.h"
#include "core/raw_item.h"
#include "modules/beautify/beautification_controller.h"
#include "script/dukglue/detail_errors.h"
#include "script/item_script.h"
#include "support/item_packages.h"
#include "tests/core/scene_package.h"

namespace kelo::test {

// Every image the package names: the fixed mask, curve and lookup images and the filter images
// of filter_config.json ("filters/missing_*.png" stay absent), each its own colour.
inline const std::vector<std::string>& BeautyImageNames() {
  static const std::vector<std::string> names = {
      "face_mask.png",      "face_mask_v2.png",   "face_mask_ertou.png",          "face_mask_standard.png",
      "face_mask_v2_standard.png", "face_mask_ertou_standard.png", "black.png", "white.jpg",
      "lut2.png",           "curve1.png",         "eye_curve.jpg",                "threed_curve.jpg",
      "threed_mask.png",    "threed_mask_standard.png", "delspot_mask.png",     "filters/origin.png",
      "filters/whiten.png", "filters/mitao3.png"};
  return names;
}

inline ScenePackage BeautyPackage() {
  ScenePackage package = ScenePackage::FromDirectory(std::filesystem::path(KELO_FIXTURES_DIR) / "beauty");
  uint32_t colour = 0xFF102030u;
  for (const std::string& name : BeautyImageNames()) {
    const bool jpeg = name.size() > 4 && name.compare(name.size() - 4, 4, ".jpg") == 0;
    package.Set(name, SolidImage(4, 4, colour, jpeg));
    colour += 0x00080C10u;
  }
  return package;
}

// An item of the package: images preloaded (unless its loadconfig.json says not), then the locked
// creation step with its script.js, or with `source` in its place. 0 when not made.
inline int MakeBeautyItem(const ScenePackage& package, std::optional<std::string> source = std::nullopt) {
  auto item = std::make_shared<CRawItem>(package.Archive());
  PreloadImages(*item, true);
  return source ? CreateItemLocked(item, {}, *source) : CreateItemLocked(item, {});
}

inline DukValue& ItemScript(int handle) { return *g_context.ScriptOf(g_context.ItemAt(handle).get()); }

// The native controller of a script object made by `new BeautificationController()`; null for
// any other value.
inline BeautificationController* NativeController(const DukValue& object) {
  duk_context* ctx = g_context.m_jscontext.get();
  object.push();
  void* native = duk_is_object(ctx, -1) ? dukglue::detail::get_own_pointer(ctx, -1, dukglue::detail::kObjPtr) : nullptr;
  duk_pop(ctx);
  return static_cast<BeautificationController*>(native);
}

// The controller an item's script keeps as "controller", and what its LoadResource returned.
inline BeautificationController* ItemController(int handle) {
  return NativeController(ScriptGetValue(ItemScript(handle), "controller"));
}
inline int ItemLoaded(int handle) { return ScriptGetInt(ItemScript(handle), "loaded"); }

// A script that sets warp_mask_v to 1 before its controller loads.
inline constexpr const char kLoadAfterWarpMaskScript[] =
    "(function () { var c = new BeautificationController(); c.SetParamD('warp_mask_v', 1);"
    " return { controller: c, loaded: c.LoadResource(),"
    " SetParam: function (key, value) { return c.SetParamD(key, value); } }; })()";

}  // namespace kelo::test

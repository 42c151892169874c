// The beauty item package: the source tree under tests/fixtures/beauty/ plus the images made here,
// made into items on g_context the way hosts make them, and the native controllers behind them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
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
#include "tests/modules/beautify/beauty_fixture_package.h"
#include "script/dukglue/detail_errors.h"
#include "script/item_script.h"
#include "support/item_packages.h"
#include "tests/core/scene_package.h"

namespace kelo::test {

// A lookup table in the layout the package's colour shaders read: raw x col tiles of dim x dim
// texels, red along x and green along y in a tile, blue by tile (col to a row); texel (r, g, b),
// each in 0..dim-1, holds f of the three levels as fractions of 1, as a PNG.
template <class F>
std::string LookupTableImage(int raw, int col, int dim, F f) {
  const int w = col * dim, h = raw * dim;
  std::vector<uint8_t> px(size_t(w) * size_t(h) * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const float d = float(dim - 1);
      const std::array<float, 3> c = f(float(x % dim) / d, float(y % dim) / d, float((y / dim) * col + x / dim) / d);
      uint8_t* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
      for (int k = 0; k < 3; ++k) p[k] = uint8_t(std::lround(std::clamp(c[size_t(k)], 0.f, 1.f) * 255.f));
      p[3] = 255;
    }
  std::string out;
  auto append = [](void* ctx, void* data, int size) {
    static_cast<std::string*>(ctx)->append(static_cast<const char*>(data), static_cast<size_t>(size));
  };
  stbi_write_png_to_func(append, &out, w, h, 4, px.data(), w * 4);
  return out;
}

// The package with colour filters for the frame passes: the combined table and the reddening one
// (identities), the whitening and clarity layouts (clarity's differs, so the chain shows whose
// numbers a snippet got; it reads the combined table wrongly and is not drawn), type-0 lookup
// tables that keep or invert colours, a type-1 one that inverts in 4 x 4 tiles of 16 levels at
// half strength, one of type 2, one without image.
inline ScenePackage BeautyTablesPackage() {
  ScenePackage package = BeautyPackage();
  using Rgb = std::array<float, 3>;
  const auto keep = [](float r, float g, float b) { return Rgb{r, g, b}; };
  const auto invert = [](float r, float g, float b) { return Rgb{1.f - r, 1.f - g, 1.f - b}; };
  package.Set("filters/identity.png", LookupTableImage(8, 8, 64, keep));
  package.Set("filters/invert.png", LookupTableImage(8, 8, 64, invert));
  package.Set("filters/invert_16.png", LookupTableImage(4, 4, 16, invert));
  package.Set("filter_config.json", R"({
    "origin": {"path": "filters/identity.png"},
    "white_sharpen_red": {"path": "filters/identity.png"},
    "red": {"path": "filters/identity.png"},
    "whiten": {"path": "filters/identity.png", "type": 1},
    "qingxi_pos": {"path": "filters/identity.png", "type": 1, "filter_raw": 4, "filter_col": 16, "filter_dim": 32},
    "identity": {"path": "filters/identity.png"},
    "invert": {"path": "filters/invert.png"},
    "custom_invert": {"path": "filters/invert_16.png", "type": 1, "filter_raw": 4, "filter_col": 4,
                      "filter_dim": 16, "filter_scale": 0.5},
    "typo": {"path": "filters/identity.png", "type": 2},
    "no_image": {"path": "filters/none.png", "type": 0}
  })");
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

// A per-face stage as a test switches it on: its name, the AI results it needs beyond the face,
// and its parameters over the defaults.
struct BeautyStage {
  const char* name;
  uint64_t ai;
  std::function<void(BeautificationController::BeautificationParam&)> set;
};

// The item's controller with only the stage's parameters set, full-size targets and no face-shape
// warp (whose snippet the fixture package lacks); null when the item has none.
inline BeautificationController* StageController(int item, const BeautyStage& stage) {
  BeautificationController* ctl = ItemController(item);
  if (!ctl) return nullptr;
  ctl->params = BeautificationController::BeautificationParam{};
  stage.set(ctl->params);
  ctl->params.lower_quality = 0.f;
  ctl->params.face_shape_level = 0.f;
  return ctl;
}

// A script that sets warp_mask_v to 1 before its controller loads.
inline constexpr const char kLoadAfterWarpMaskScript[] =
    "(function () { var c = new BeautificationController(); c.SetParamD('warp_mask_v', 1);"
    " return { controller: c, loaded: c.LoadResource(),"
    " SetParam: function (key, value) { return c.SetParamD(key, value); } }; })()";

}  // namespace kelo::test

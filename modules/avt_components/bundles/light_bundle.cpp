/*
 * Fills a light bundle from an item's package: first the animation in light.bin, then the
 * parameters, lighting coefficients and textures in light.json. Both constructors end in
 * ReadPackage, which lets errors from malformed content escape. Create is the entry that turns
 * those exceptions into a logged null.
 */
#include "modules/avt_components/bundles/light_bundle.h"

#include <exception>

#include "common/zip_file.h"
#include "core/gl/gl_texture.h"
#include "core/kelo_context.h"
#include "core/raw_item.h"
#include "core/script_error_log.h"
#include "modules/avt_components/bundles/scene_lights.h"
#include "modules/avt_components/instance/bundle_reads.h"
#include "modules/avt_components/instance/json_values.h"
#include "modules/global/vantelisk/vantelisk.h"
#include "script/duk_value.h"
#include "utils/log.h"

namespace Controller {
namespace {

using nlohmann::json;

constexpr char kName[] = "LightBundle";
constexpr int kNoMipmap = 0;
constexpr int kWrapClampToEdge = 0, kWrapRepeat = 1;
constexpr int kAllMipLevels = -1;

// A texture light.json names under `key`; one the package cannot give leaves the slot to its
// default (the scene's environment map, no mask, no look-up table), with a warning.
std::shared_ptr<GLTexture> LoadLazyTexture(CRawItem* item, const char* key, const std::string& name, int wrap) {
  std::shared_ptr<GLTexture> texture = LoadTextureReal(item, name, kNoMipmap, wrap, kAllMipLevels);
  if (texture) texture->setLazy();
  else if (!name.empty())
    KLOGW(LOG_MODULE_AVT, "{}: load {} tex failed: light.json names \"{}\", which the package does not hold as an image; "
          "the slot keeps its default", kName, key, name);
  return texture;
}

}  // namespace

LightBundle::LightBundle(DukValue& bundle) {
  // This has to run first, because the item lookup below uses the handle it fills in.
  InitBaseBundle(bundle);
  // The shared pointer keeps the item alive for the whole read.
  const std::shared_ptr<CRawItem> item = g_context.ItemAt(handle);
  if (!item) {
    KLOGW(LOG_MODULE_AVT, "{}: no item of handle {}, the light package is empty", kName, handle);
    return;
  }
  ReadPackage(item.get());
}

// No script description is read on this path, so the handle, name, template type and component
// kind keep their defaults.
LightBundle::LightBundle(CRawItem* item) {
  if (item) ReadPackage(item);
}

std::shared_ptr<LightBundle> LightBundle::Create(DukValue& bundle) {
  try {
    return std::make_shared<LightBundle>(bundle);
  } catch (const std::exception& e) {
    // The bundle's constructor threw, so no object is left to ask; the handle is read again from
    // the description to label the item in the log.
    const std::shared_ptr<CRawItem> item = g_context.ItemAt(bundle["handle"].as_int(0));
    KLOGE(LOG_MODULE_AVT, "{}: light package of {} refused: {}", kName, kelo::ItemLabel(item.get()), e.what());
    return nullptr;
  }
}

void LightBundle::ReadPackage(CRawItem* item) {
  std::vector<unsigned char> animation;
  // Without an archive the buffer stays empty, which Deserialize rejects as shorter than the fixed
  // header.
  if (item->m_archive) item->m_archive->ReadAll("light.bin", animation);
  Deserialize(animation, lightAnimation);  // a package without a valid one has no animation

  const json doc = RawItemReadJsonNew(item, "light.json");
  // The animation read above is kept even when there is no usable light.json.
  if (!doc.is_object()) return;
  // The loop below meets "name" again and also stores it among the string parameters.
  if (const json* declared = JsonMember(doc, "name")) declaredName = declared->get<std::string>();
  for (const auto& [key, value] : doc.items()) {
    if (key == "ibl") {
      if (!value.is_object()) continue;
      if (const json* coefficients = JsonMember(value, "sh")) {
        if (!ReadShCoefficients(*coefficients, sh)) KLOGW(LOG_MODULE_AVT, "{}: ibl::sh is invalid", kName);
      }
      if (const json* specular = JsonMember(value, "ibl_specular")) {
        ibl_specular = LoadLazyTexture(item, "ibl_specular", specular->get<std::string>(), kWrapRepeat);
      }
    } else if (key == "tex_mask") {
      // A value that is not a string throws here, which refuses the whole package, whereas a
      // texture that fails to load only costs its slot.
      tex_mask = LoadLazyTexture(item, "tex_mask", value.get<std::string>(), kWrapClampToEdge);
    } else if (key == "tex_lut") {
      tex_lut = LoadLazyTexture(item, "tex_lut", value.get<std::string>(), kWrapClampToEdge);
    } else if (value.is_number_float()) {
      // This test has to come before the is_number branch, which is true for floats too. So 0.5 is
      // stored as a one-element list, while 2 falls through to the warning.
      floatParams[key] = {JsonFloatOf(value, key.c_str())};
    } else if (value.is_array()) {
      floatParams[key] = JsonFloatsOf(value, key.c_str());
    } else if (value.is_string()) {
      // Booleans, nulls and objects under other keys match no branch and are dropped silently.
      stringParams[key] = value.get<std::string>();
    } else if (value.is_number()) {
      // Only numbers written with a fraction or an exponent are parameters.
      KLOGW(LOG_MODULE_AVT, "{}: {} = {} is a whole number and is not taken", kName, key, value.dump());
    }
  }
}

}  // namespace Controller

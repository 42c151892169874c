// Textures from host pixels handed to item scripts.
#include <cstring>
#include <limits>

#include "core/gl/gl_texture.h"
#include "script/item_script.h"
#include "core/kelo_context.h"
#include "core/script_error_log.h"
#include "core/raw_item.h"
#include "modules/webgl/made_for_items.h"
#include "utils/log.h"

namespace {

// width × height × 4 in 64 bits; -1 for a non-positive side or a count beyond int32.
int64_t PixelBytes(int width, int height) {
  if (width <= 0 || height <= 0) return -1;
  const int64_t bytes = static_cast<int64_t>(width) * height * 4;
  // The limit is 2147483647 bytes: 16384 by 16384 gives 1073741824 and passes, while 32768 by
  // 16384 gives 2147483648, one too many, and returns -1.
  return bytes > std::numeric_limits<int32_t>::max() ? -1 : bytes;
}

// The common entry check of the create and delete calls: null when the handle has no item, the
// item has no script object or the script has no GetParam. Both callers then return 0.
std::shared_ptr<DukValue> TextureTarget(const KeloContext& ctx, int handle) {
  std::shared_ptr<CRawItem> item = ctx.ItemAt(handle);
  if (!item) return nullptr;
  std::shared_ptr<DukValue> script = ctx.ScriptOf(item.get());
  if (!script || !script->is_object() || !kelo::ScriptHasProperty(*script, "GetParam")) return nullptr;
  return script;
}

// The native texture a script value stands for, when it was pushed as a shared GLTexture.
std::shared_ptr<GLTexture> HeldTexture(const DukValue& value) {
  if (!value.is_object()) return nullptr;
  // The value is pushed on its own context and popped again, so the stack is left as it was; the
  // returned pointer holds its own share of the texture.
  duk_context* c = value.context();
  value.push();
  std::shared_ptr<GLTexture> texture = dukglue::detail::read_shared_object<GLTexture>(c, -1);
  duk_pop(c);
  return texture;
}

}  // namespace

// Asks the script's GetParam for the texture now under the name, refreshes it or makes a new one,
// and hands the result to SetParam. The return value is SetParam's own nonzero result; 0 stands
// for every failure.
int KeloContext::CreateTexForItem(int handle, const char* name, const char* pixels, int width, int height) {
  CRawItem* const item = ItemAt(handle).get();
  std::shared_ptr<DukValue> script = TextureTarget(*this, handle);
  if (!script || !name) return 0;
  const int64_t bytes = PixelBytes(width, height);
  if (bytes < 0 || !pixels) {
    KLOGE(LOG_MODULE_PIPE, "vkCreateTexForItem: invalid image {}x{}", width, height);
    return 0;
  }
  try {
    const std::string key(name);
    std::shared_ptr<GLTexture> texture = HeldTexture(callItemMethod(item, *script, "GetParam", key));
    // Only a texture of exactly the same size is updated in place. With another size, or with none
    // held, a new texture is made.
    const bool refresh = texture && texture->getWidth() == width && texture->getHeight() == height;
    if (texture && !refresh) texture->setLazy();
    // The pixels are copied, so the host's buffer need only last for this call. The array deleter
    // is named because a shared_ptr<uint8_t> would otherwise release the array with plain delete.
    std::shared_ptr<uint8_t> buffer(new uint8_t[static_cast<size_t>(bytes)], std::default_delete<uint8_t[]>());
    std::memcpy(buffer.get(), pixels, static_cast<size_t>(bytes));
    if (refresh) {
      KLOGD(LOG_MODULE_PIPE, "vkCreateTexForItem update tex!");
      texture->updateTex(buffer);
    } else {
      KLOGD(LOG_MODULE_PIPE, "vkCreateTexForItem create new tex!");
      texture = std::make_shared<GLTexture>(key, buffer, width, height, 0, 0, 0, 4);
      texture->setLazy();
      // The host hands it to this item alone.
      kelo::webgl::TextureMadeFor(*texture, item, 0, "vkCreateTexForItem");
    }
    if (kelo::ScriptHasProperty(*script, "SetParam")) {
      const int result =
          kelo::ScriptResultToInt(callItemMethod(item, *script, "SetParam", key, std::move(texture)));
      // A result of 0 counts as a refusal and falls through to the error line at the end, as does
      // a script without SetParam.
      if (result != 0) return result;
    }
  } catch (const std::exception& e) {
    kelo::LogScriptError(LOG_MODULE_PIPE, item, e);
    return 0;
  }
  KLOGE(LOG_MODULE_PIPE, "vkCreateTexForItem set param error!");
  return 0;
}

// Replaces the named texture with the number 0 through SetParam. A name that holds no texture
// returns 0 without calling SetParam or logging.
int KeloContext::DeleteTexForItem(int handle, const char* name) {
  CRawItem* const item = ItemAt(handle).get();
  std::shared_ptr<DukValue> script = TextureTarget(*this, handle);
  if (!script || !name) return 0;
  try {
    const std::string key(name);
    std::shared_ptr<GLTexture> texture = HeldTexture(callItemMethod(item, *script, "GetParam", key));
    if (!texture) return 0;
    texture->setLazy();
    // Dropped before SetParam runs, so this function's own reference does not keep the texture
    // alive while the script lets go of it.
    texture.reset();
    if (kelo::ScriptHasProperty(*script, "SetParam")) {
      const int result = kelo::ScriptResultToInt(callItemMethod(item, *script, "SetParam", key, 0));
      if (result != 0) return result;
    }
  } catch (const std::exception& e) {
    kelo::LogScriptError(LOG_MODULE_PIPE, item, e);
    return 0;
  }
  KLOGE(LOG_MODULE_PIPE, "vkDeleteTexForItem set param error!");
  return 0;
}

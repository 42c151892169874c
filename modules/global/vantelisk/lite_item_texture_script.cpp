// LoadTextureFromLiteItem: a preloaded image of a lite item handed to a script as a texture.
#include <memory>
#include <mutex>
#include <string>

#include "core/gl/gl_texture.h"
#include "core/kelo_context.h"
#include "core/raw_lite_item.h"
#include "modules/global/blendshape/avatar_script_helpers.h"
#include "modules/global/blendshape/blendshape_script_args.h"
#include "modules/webgl/made_for_items.h"
#include "utils/log.h"
#include "utils/str_tool.h"

namespace kelo {

// The return value is the number of results on the script stack: 0 makes the call evaluate to
// undefined, 1 returns the texture pushed last.
int LoadTextureFromLiteItem(DukValue::jscontext js) {
  using namespace script_args;
  duk_context* ctx = js.get();
  // Fixes the stack at four slots: missing arguments become undefined and extra ones are dropped,
  // so indices 0 to 3 can be read below.
  duk_set_top(ctx, 4);
  const int handle = Int(ctx, 0);
  const std::string fname = String(ctx, 1);
  const int mipmap = Int(ctx, 2, 1);
  const int wrap = Int(ctx, 3, 0);
  std::shared_ptr<CRawLiteItem> item;
  {
    // The lock covers only the list lookup. The shared_ptr copy keeps the item alive after the
    // unlock, even if the list drops it meanwhile.
    std::lock_guard<std::mutex> lock(g_context.GetGMutexRawLiteItemsUpdate());
    item = g_context.GetRawLiteItemFromUpdateList(handle);
  }
  if (!item) {
    KLOGW(LOG_MODULE_AVT, "LoadTextureFromLiteItem: the target item is nullptr, handle = {}", handle);
    return 0;
  }
  if (fname.empty()) {
    KLOGW(LOG_MODULE_AVT, "LoadTextureFromLiteItem: fname = {}", fname);
    return 0;
  }
  // The lookup uses a lower-cased copy, so "Face.PNG" searches for "face.png", while the log keeps
  // the script's spelling.
  std::string key = fname;
  StrTool::ToLower(key);
  auto it = item->m_preparsed_images.find(key);
  if (it == item->m_preparsed_images.end() || !it->second) {
    KLOGW(LOG_MODULE_AVT, "LoadTextureFromLiteItem: m_preparsed_images has no {}", fname);
    return 0;
  }
  // Both settings go onto the shared texture itself, so the latest call decides them for every
  // holder.
  it->second->setMipmap(mipmap);
  it->second->setWrapMode(wrap);
  // The items that take it share it; the lite item keeps its own share.
  webgl::TextureMadeFor(*it->second, webgl::CurrentOwner(), 0, "Vantelisk.LoadTextureFromLiteItem");
  dukglue::detail::push_shared_object(ctx, it->second);
  return 1;
}

}  // namespace kelo

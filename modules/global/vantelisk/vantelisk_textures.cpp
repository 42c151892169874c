// Package textures of the current item and their GL names. Only the item's own archive is read.
#include <exception>

#include "common/zip_file.h"
#include "core/gl/gl_texture.h"
#include "core/gl/script_gl_checks.h"
#include "core/kelo_context.h"
#include "core/raw_item.h"
#include "modules/global/vantelisk/script_args.h"
#include "modules/global/vantelisk/vantelisk.h"
#include "modules/global/vantelisk/vantelisk_functions.h"
#include "modules/webgl/made_for_items.h"
#include "script/dukglue/detail_method.h"
#include "script/dukglue/types.h"
#include "utils/log.h"
#include "utils/str_tool.h"

// Tries the item's table first, then its archive. Null means an empty name, no item, no archive or
// an exception, which is logged and goes no further.
std::shared_ptr<GLTexture> LoadTextureReal(CRawItem* item, const std::string& name, int mipmap, int wrap_mode,
                                           int mip_levels) {
  if (name.empty() || !item) return {};
  try {
    std::string lowered = name;
    // Only the table look-up uses lower case: "Face.PNG" finds an entry "face.png", while the
    // archive is asked for the name as the script wrote it.
    StrTool::ToLower(lowered);
    auto it = item->m_preload_textures.find(lowered);
    if (it != item->m_preload_textures.end() && it->second) {
      // The table's texture is shared, so the new mipmap and wrap settings show for everyone
      // holding it, and the last caller's win. mip_levels has no effect on this path.
      it->second->setMipmap(mipmap);
      it->second->setWrapMode(wrap_mode);
      return it->second;
    }
    if (!item->m_archive) return {};
    // A texture of its own for each call, not entered in the item's table.
    return GLTexture::New(item->m_archive, name, wrap_mode, mipmap, imgTool::LOAD_QUALITY_FULL, mip_levels);
  } catch (const std::exception& e) {
    KLOGD(LOG_MODULE_PIPE, "LoadTextureReal exception: {}", e.what());
    return {};
  }
}

int LoadTexture(DukValue::jscontext ctx) {
  const std::string name = kelo::script_args::String(ctx, 0);
  const int mipmap = kelo::script_args::Integer(ctx, 1, 1);
  const int wrap = kelo::script_args::Integer(ctx, 2, 0);
  std::shared_ptr<GLTexture> texture = LoadTextureReal(g_context.ScriptItem(), name, mipmap, wrap, -1);
  if (!texture) return 0;
  // Runs before the push, while the script has no object for the texture yet, and for a texture
  // from the item's table as well as a new one.
  kelo::webgl::TextureMadeFor(*texture, kelo::webgl::CurrentOwner(), 0, "Vantelisk.LoadTexture");
  dukglue::types::DukType<std::shared_ptr<GLTexture>>::push(ctx, texture);
  return 1;
}

// Accepts objects holding a shared pointer and those holding a plain native pointer; anything else
// gives null. The result is borrowed, so use it only while the script value stays reachable.
GLTexture* ScriptGLTexture(duk_context* ctx, duk_idx_t index) {
  if (!duk_is_object(ctx, index)) return nullptr;
  if (std::shared_ptr<GLTexture> shared = dukglue::detail::read_shared_object<GLTexture>(ctx, index))
    return shared.get();  // the script object keeps it alive for this call
  void* native = dukglue::detail::get_own_pointer(ctx, index, dukglue::detail::kObjPtr);
  const dukglue::detail::TypeInfo* cls = dukglue::detail::class_of(ctx, index);
  // Objects of other script classes may carry a native pointer too; without the class check the
  // cast below would treat their memory as a GLTexture.
  if (!native || !cls || !cls->can_cast_to(dukglue::detail::TypeInfo(typeid(GLTexture)))) return nullptr;
  return static_cast<GLTexture*>(native);
}

uint32_t ScriptTextureArgument(duk_context* ctx, duk_idx_t index, const char* call) {
  if (GLTexture* texture = ScriptGLTexture(ctx, index)) return texture->GetTexture(0, false);
  const int32_t number = kelo::script_args::Integer(ctx, index, 0);
  // Zero and negative numbers become name 0, so -5 cannot wrap round to a huge unsigned name. Name
  // 0 goes through the check below like any other; a texture object has already returned above
  // without it.
  const uint32_t name = number > 0 ? uint32_t(number) : 0u;
  kelo::NeedScriptTexture(name, call);
  return name;
}

int GetTextureID(DukValue::jscontext ctx) {
  GLTexture* texture = (duk_get_top(ctx) > 0) ? ScriptGLTexture(ctx, 0) : nullptr;
  duk_push_uint(ctx, texture ? texture->GetTexture(0, false) : 0u);
  return 1;
}

// Package textures of the current item and their GL names.
//
// Seam: the GL layer's GLTexture (lazy package textures, its script class) is not on this branch
// yet. Until it lands no texture can be made: LoadTextureReal gives none, "LoadTexture" gives
// undefined and "GetTextureId" 0. The algorithms to put here then: the item's own texture of the
// lower-cased name (mipmap and wrap mode set on it) or GLTexture::New from the item's archive,
// any exception logged as "LoadTextureReal exception: {}"; the texture pushed as a shared
// object; "GetTextureId" reading a GLTexture object's native texture (class-checked, 0 for any
// other value) and returning GetTexture(0, false).
#include "core/kelo_context.h"
#include "modules/global/script_args.h"
#include "modules/global/vantelisk.h"
#include "modules/global/vantelisk_functions.h"

std::shared_ptr<GLTexture> LoadTextureReal(CRawItem*, const std::string&, int, int, int) { return {}; }

int LoadTexture(DukValue::jscontext ctx) {
  const std::string name = kelo::script_args::String(ctx, 0);
  const int mipmap = kelo::script_args::Integer(ctx, 1, 1);
  const int wrap = kelo::script_args::Integer(ctx, 2, 0);
  // Undefined while no texture can be made; a texture becomes a GLTexture object once it can.
  LoadTextureReal(g_context.m_current_item, name, mipmap, wrap, -1);
  return 0;
}

int GetTextureID(DukValue::jscontext ctx) {
  duk_push_uint(ctx, 0);
  return 1;
}

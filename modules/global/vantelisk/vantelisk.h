// The script globals "Vantelisk" and "StoryBoard": native objects without fields whose every
// function is an own property of the script object, bound by plain assignment.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>

#include "duktape.h"
#include "script/duk_value.h"

class CRawItem;
class GLTexture;

class Vantelisk {
 public:
  // Installs the functions of the global object, in registration order.
  void bindingFunctions(const DukValue::jscontext& ctx);
};

class StoryBoard {
 public:
  void bindingFunctions(const DukValue::jscontext& ctx);
};

// The one instance of each, behind the globals.
extern Vantelisk f;
extern StoryBoard stb;

// The global module: "Vantelisk" and "StoryBoard", then the other subsystems' binding functions.
int Global_module_init(void* context);
int Global_module_destory();

// A texture of the item: the item's own texture of that (lower-cased) name, or a new one from its
// package; empty for none. Also the avatar components' way to load bundle textures.
std::shared_ptr<GLTexture> LoadTextureReal(CRawItem* item, const std::string& name, int mipmap, int wrap_mode,
                                           int mip_levels);

// The GL-convention projection for native callers, with the frame's view and relative codes.
std::vector<float> CreateProjectionMatrix_FOV_GLReal(float fov, int width, int height, float n, float f,
                                                     int override_code);
// The same into a matrix, for per-frame callers: it makes no list.
void CreateProjectionMatrix_FOV_GLReal(float fov, int width, int height, float n, float f, int override_code,
                                       glm::mat4& out);

// The texture behind a script object: a shared GLTexture, or a native one whose class is
// GLTexture (or below it); null for any other value.
GLTexture* ScriptGLTexture(duk_context* ctx, duk_idx_t index);
// The GL name behind a texture argument: a texture object's frame 0 (made now), or a number above
// 0 naming a texture the calling item may sample (a script error naming `call` for another);
// 0 for anything else.
uint32_t ScriptTextureArgument(duk_context* ctx, duk_idx_t index, const char* call);

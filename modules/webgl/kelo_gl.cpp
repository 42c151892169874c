// The ngl object's module and its buffer functions. A name that already has an entry costs one
// table look-up and no GL call. Sizes are checked against the data a script hands in: GL never
// reads past the end of a script's buffer, and an item writes only buffers it made by name. A
// buffer an item makes by name is in its own namespace (modules/webgl/ngl_namespaces.h), counts
// against its limits and goes with it.
#include "modules/webgl/kelo_gl.h"

#include <string>
#include <unordered_map>

#include "core/gl/gl_api.h"
#include "core/gl/gl_buffer.h"
#include "core/kelo_context.h"
#include "modules/global/vantelisk/script_args.h"
#include "modules/webgl/ngl_namespaces.h"
#include "modules/webgl/webgl_checks.h"
#include "modules/webgl/webgl_reach.h"
#include "script/dukglue/dukglue.h"
#include "utils/count_limits.h"
#include "utils/log.h"

namespace args = kelo::script_args;

KeloGL ngl;

namespace {

// undefined or null: no data; a buffer or buffer object: its bytes; anything else: no data.
struct Data {
  const void* data = nullptr;
  duk_size_t bytes = 0;
};

Data ReadData(duk_context* ctx, duk_idx_t i) {
  Data d;
  if (i >= duk_get_top(ctx) || duk_is_null_or_undefined(ctx, i)) return d;
  d.data = duk_get_buffer_data(ctx, i, &d.bytes);
  if (!d.data) d.bytes = 0;
  return d;
}

uint32_t Low32(duk_context* ctx, duk_idx_t i) { return static_cast<uint32_t>(args::Integer64(ctx, i, 0)); }

// size bytes are read from data; no data is allowed only where GL then reads nothing, or makes a
// store of a size within the limit.
void CheckSize(const char* fn, const Data& data, uint32_t size, bool nullAllocates) {
  if (!data.data && nullAllocates && size > kelo::kMaxScriptBufferBytes) {
    const std::string message = std::string(fn) + ": a buffer of " + std::to_string(size) +
                                " bytes is above the limit of " + std::to_string(kelo::kMaxScriptBufferBytes);
    KLOGE(LOG_MODULE_KELO_RENDER, "{}", message);
    throw kelo::webgl::WebGLError(message);
  }
  if (!data.data && (nullAllocates || size == 0)) return;
  if (size > data.bytes)
    throw kelo::webgl::WebGLError(std::string(fn) + ": " + std::to_string(size) + " bytes stated, the data holds " +
                                  std::to_string(data.bytes));
}

using CreateFn = uint32_t (*)(const void*, uint32_t, int32_t);

// The buffer under name: the item's own, else the library's (read-only), else one made in the
// caller's namespace from the data.
int CheckAndCreate(DukValue::jscontext& ctx, const char* fn, kelo::webgl::NamedKind kind, CreateFn create) {
  const std::string name = args::String(ctx, 0);
  const kelo::webgl::GLOwner owner = kelo::webgl::CurrentOwner();
  uint32_t buffer = kelo::webgl::FindBuffer(owner, kind, name).value;
  if (buffer == 0) {
    const Data data = ReadData(ctx, 1);
    const uint32_t size = Low32(ctx, 2);
    const int32_t usage = args::Integer(ctx, 3, 0);
    CheckSize(fn, data, size, true);
    KELO_NEED_GL(glGenBuffers);
    kelo::webgl::ChargeNamed(owner, kind, name, size, fn);
    buffer = create(data.data, size, usage);
    // The table keeps it: scripts may write it, not delete it.
    if (buffer != 0) kelo::webgl::NamespaceOf(owner).Buffers(kind)[name] = buffer;
    else kelo::webgl::UnchargeNamed(owner, kind, name);
  }
  duk_push_uint(ctx, buffer);
  return 1;
}

using UpdateFn = void (*)(uint32_t, uint32_t, uint32_t, const void*);

int Update(DukValue::jscontext& ctx, const char* fn, UpdateFn update) {
  const uint32_t buffer = Low32(ctx, 0);
  const uint32_t offset = Low32(ctx, 1);
  const uint32_t size = Low32(ctx, 2);
  const Data data = ReadData(ctx, 3);
  kelo::webgl::NeedOwn(kelo::webgl::ScriptGLKind::kBuffer, buffer, fn);
  CheckSize(fn, data, size, false);
  KELO_NEED_GL(glBufferSubData);
  update(buffer, offset, size, data.data);
  duk_push_int(ctx, 0);
  return 1;
}

}  // namespace

int CheckAndCreateVBO(DukValue::jscontext ctx) {
  return CheckAndCreate(ctx, "ngl.CheckAndCreateVBO", kelo::webgl::NamedKind::kVertexBuffer,
                        GLBuffer::createArrayBuffer);
}

int CheckAndCreateEBO(DukValue::jscontext ctx) {
  return CheckAndCreate(ctx, "ngl.CheckAndCreateEBO", kelo::webgl::NamedKind::kIndexBuffer,
                        GLBuffer::createIndexBuffer);
}

int UpdateVBO(DukValue::jscontext ctx) { return Update(ctx, "ngl.UpdateVBO", GLBuffer::updateArrayBuffer); }

int UpdateEBO(DukValue::jscontext ctx) { return Update(ctx, "ngl.UpdateEBO", GLBuffer::updateIndexBuffer); }

int MakeSmallVBO(DukValue::jscontext ctx) {
  const std::vector<float> values = args::Floats(ctx, 0);
  KELO_NEED_GL(glBufferSubData);
  duk_push_uint(ctx, GLBuffer::MakeSmallVBO(values));
  return 1;
}

int QueryFBO(DukValue::jscontext ctx) {
  GLint fbo = 0;
  if (glad_glGetIntegerv) glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fbo);
  duk_push_int(ctx, fbo);
  return 1;
}

int KeloGL_module_init(void* context) {
  auto& handle = *static_cast<DukValue::jscontext*>(context);
  dukglue_register_global(handle.get(), &ngl, "ngl");
  DukValue object = handle["ngl"];
  object["CheckAndCreateRtt"] = CheckAndCreateRtt;
  object["CheckAndCreateTec"] = CheckAndCreateTec;
  object["CheckAndCreateVBO"] = CheckAndCreateVBO;
  object["CheckAndCreateEBO"] = CheckAndCreateEBO;
  object["UpdateVBO"] = UpdateVBO;
  object["UpdateEBO"] = UpdateEBO;
  object["MakeSmallVBO"] = MakeSmallVBO;
  object["QueryRtt"] = QueryRtt;
  object["QueryTec"] = QueryTec;
  object["QueryFBO"] = QueryFBO;
  return 1;
}

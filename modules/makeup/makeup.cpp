#include "modules/makeup/makeup.h"

#include <initializer_list>
#include <memory>
#include <utility>

#include "core/gl/gl_api.h"
#include "core/gl/gl_buffer.h"
#include "core/gl/gl_capabilities.h"
#include "core/kelo_context.h"
#include "modules/makeup/lip_mask_api.h"
#include "script/item_script.h"
#include "utils/log.h"

namespace {

// The record whose finalizer drops the brow-warp value: it hangs on the object of the item that
// stored the value (or on the heap stash), so it is finalized when that object is collected or
// when the heap is destroyed, while the heap can still take the released reference.
constexpr const char kOwnerKey[] = DUK_HIDDEN_SYMBOL("makeup_brow_warp_owner");
constexpr const char kGenerationKey[] = DUK_HIDDEN_SYMBOL("generation");

// False once the renderer is destroyed at exit, so a late finalizer does not bring it back.
bool g_renderer_alive = false;

}  // namespace

CMakeup* CMakeup::Instance() {
  static CMakeup renderer;
  return &renderer;
}

CMakeup::CMakeup() { g_renderer_alive = true; }

// No GL call: at exit no context need be current, so the GL names are forgotten. The brow-warp
// value is already dropped when its heap went; otherwise its heap is still there to take it.
CMakeup::~CMakeup() { g_renderer_alive = false; }

void CMakeup::OnDeviceLost() {
  for (GLRenderTarget** target : {&m_lipMaskRtt1, &m_lipMaskRtt2, &m_lipMaskRtt3, &m_lipMaskRtt4,
                                  &m_lipGlossMaskRtt1, &m_lipGlossMaskRtt2, &m_lipOriginRtt, &m_lipBluredRtt,
                                  &m_lipHighPassRtt, &m_lipGlossDeltaRtt, &m_frameRtt})
    *target = nullptr;
  uint32_t* const buffers[] = {&m_layerVertexBuffer, &m_layerVertexBuffer2, &m_layerIndexBuffer,
                               &m_lipMaskVertexBuffer, &m_lipGlossQuadBuffer};
  if (!IS_SAFE_RELEASE)
    for (uint32_t* name : buffers) GLBuffer::destoryBuffer(*name);
  for (uint32_t* name : buffers) *name = 0;
  LipMaskRelease();
}

void CMakeup::StoreBrowWarpData(DukValue value) {
  const uint32_t generation = ++m_browWarpGeneration;
  m_browWarpData = std::move(value);
  if (!m_browWarpData.is_object() || !m_browWarpData.context()) return;

  duk_context* ctx = m_browWarpData.context();
  duk_push_object(ctx);
  duk_push_uint(ctx, generation);
  duk_put_prop_literal(ctx, -2, kGenerationKey);
  duk_push_c_function(ctx, &CMakeup::OnBrowWarpOwnerGone, 2);
  duk_set_finalizer(ctx, -2);
  DukValue record = DukValue::take_from_stack(ctx, -1);

  // A record replaced here is finalized with an old generation and drops nothing.
  CRawItem* const caller = g_context.ScriptItem();
  const std::shared_ptr<DukValue> script = caller ? g_context.ScriptOf(caller) : nullptr;
  if (script && script->is_object() && script->context() == ctx) {
    try {
      kelo::ScriptSetValue(*script, kOwnerKey, record);
      return;
    } catch (const DukException& e) {
      KLOGW(LOG_MODULE_KELO_MAKEUP, "brow warp data kept by the heap: {}", e.what());
    }
  }
  duk_push_heap_stash(ctx);
  record.push();
  duk_put_prop_literal(ctx, -2, kOwnerKey);
  duk_pop(ctx);
}

duk_ret_t CMakeup::OnBrowWarpOwnerGone(duk_context* ctx) {
  duk_get_prop_literal(ctx, 0, kGenerationKey);
  const uint32_t generation = static_cast<uint32_t>(duk_get_uint(ctx, -1));
  duk_pop(ctx);
  if (!g_renderer_alive) return 0;
  CMakeup& renderer = *Instance();
  if (renderer.m_browWarpGeneration != generation || !renderer.m_browWarpData.is_object()) return 0;
  KLOGD(LOG_MODULE_KELO_MAKEUP, "brow warp data dropped with its owner");
  renderer.m_browWarpData = DukValue();
  return 0;
}

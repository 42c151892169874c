#include "modules/makeup/makeup.h"

#include <initializer_list>
#include <memory>
#include <unordered_map>
#include <utility>

#include "core/gl/gl_api.h"
#include "core/gl/gl_buffer.h"
#include "core/gl/gl_capabilities.h"
#include "core/kelo_context.h"
#include "modules/makeup/lip_mask_api.h"
#include "modules/webgl/ngl_namespaces.h"
#include "script/item_script.h"
#include "utils/log.h"

namespace {

// The record whose finalizer drops the brow-warp value: it hangs on the object of the item that
// stored the value (or on the heap stash), so it is finalized when that object is collected or
// when the heap is destroyed, while the heap can still take the released reference.
constexpr const char kOwnerKey[] = DUK_HIDDEN_SYMBOL("makeup_brow_warp_owner");
constexpr const char kGenerationKey[] = DUK_HIDDEN_SYMBOL("generation");

// The data holding each stored brow-warp value, by the generation its record names (no two values
// share one). Never destroyed, so a finalizer at exit finds it.
std::unordered_map<uint32_t, MakeupData*>& BrowWarpHolders() {
  static auto* holders = new std::unordered_map<uint32_t, MakeupData*>();
  return *holders;
}
uint32_t g_last_generation = 0;

}  // namespace

CMakeup* CMakeup::Instance() {
  // Made on first use and never destroyed: exit handlers leave what it holds alone.
  static CMakeup& renderer = *new CMakeup;
  return &renderer;
}

CMakeup::CMakeup() = default;

// No GL call: at exit no context need be current, so the GL names are forgotten.
CMakeup::~CMakeup() = default;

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

MakeupData& CMakeup::Data() { return kelo::webgl::KeptFor<MakeupData>(kelo::webgl::CurrentOwner()); }

MakeupData::~MakeupData() { BrowWarpHolders().erase(m_browWarpGeneration); }

void MakeupData::StoreBrowWarpData(DukValue value) {
  BrowWarpHolders().erase(m_browWarpGeneration);
  const uint32_t generation = m_browWarpGeneration = ++g_last_generation;
  m_browWarpData = std::move(value);
  if (!m_browWarpData.is_object() || !m_browWarpData.context()) return;
  BrowWarpHolders()[generation] = this;

  duk_context* ctx = m_browWarpData.context();
  duk_push_object(ctx);
  duk_push_uint(ctx, generation);
  duk_put_prop_literal(ctx, -2, kGenerationKey);
  duk_push_c_function(ctx, &MakeupData::OnBrowWarpOwnerGone, 2);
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

duk_ret_t MakeupData::OnBrowWarpOwnerGone(duk_context* ctx) {
  duk_get_prop_literal(ctx, 0, kGenerationKey);
  const uint32_t generation = static_cast<uint32_t>(duk_get_uint(ctx, -1));
  duk_pop(ctx);
  const auto held = BrowWarpHolders().find(generation);
  if (held == BrowWarpHolders().end()) return 0;
  MakeupData& data = *held->second;
  BrowWarpHolders().erase(held);
  KLOGD(LOG_MODULE_KELO_MAKEUP, "brow warp data dropped with its owner");
  data.m_browWarpData = DukValue();
  return 0;
}

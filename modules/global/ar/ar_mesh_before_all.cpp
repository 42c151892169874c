#include "modules/global/ar/ar_mesh_before_all.h"

#include <cstdint>
#include <exception>
#include <string>

#include "core/api/api_guard.h"
#include "core/frame/frame_flags.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_render_target.h"
#include "script/item_script.h"
#include "script/realm_copy.h"
#include "core/kelo_context.h"
#include "script/script_budget.h"
#include "core/script_error_log.h"
#include "modules/global/passes/face_chain_targets.h"
#include "modules/global/passes/input_image_pass.h"
#include "modules/global/passes/item_script_passes.h"
#include "modules/global/passes/render_pass_support.h"
#include "utils/kept_key.h"
#include "utils/log.h"

namespace {

// Made once: a warm frame's draw of the input makes no text.
const std::string& kPassThrough = kelo::KeptText("vec4 shader_main(sampler2D tex,vec2 st){return texture2D(tex,st);}");

// An item whose budget is spent is as though it were not listed: it asks for no pass.
bool AnyItemHas(ActiveItems& items, const char* name) {
  bool found = false;
  for (auto& [item, script] : items) {
    g_context.switchCurrentItem(item);
    const bool stopped = kelo::RealmBudgetSpent(kelo::ItemRealmId(item));
    found = (!stopped && script && kelo::ScriptHasProperty(*script, name)) || found;
  }
  return found;
}

void CallItems(void* itemFaceMasks, ActiveItems& items, const kelo::PassKeys& passKeys,
               std::vector<DukValue>& faceParams) {
  const auto* masks = static_cast<const uint32_t*>(itemFaceMasks);
  for (size_t i = 0; i < faceParams.size(); ++i) {
    DukValue& face = faceParams[i];
    try {
      kelo::PublishToItems("m_face_param", face, items);
    } catch (const std::exception& e) {
      kelo::LogScriptError(LOG_MODULE_KELO_GLOBAL, nullptr, e);
    }
    const uint32_t identifier = masks ? uint32_t(g_context.GetFaceIdentifier(int(i))) : 0u;
    for (const kelo::PassKey& key : passKeys) {
      DukValue* script = kelo::PassItem(key, items, masks, identifier);
      if (!script) continue;
      kelo::GuardedScriptCall(LOG_MODULE_KELO_GLOBAL, items[size_t(key.item)].first, [&] {
        const DukValue& own = kelo::RealmCopyOf(face);
        kelo::ScriptSetString(own, "pass", *key.key);
        if (kelo::ScriptHasProperty(*script, "RenderARMesh")) script->CallMethod("RenderARMesh", own);
      });
    }
  }
}

}  // namespace

void RenderARMeshBeforeAll(void* itemFaceMasks, const kelo::PassKeys& passKeys, int width, int height,
                           ActiveItems& activeItems, std::vector<DukValue>& faceParams) {
  kelo::ChainTargets slots;
  // Missing targets are reported only once an item wants to draw, after the presence scan.
  kelo::FaceChainTargets(int(faceParams.size()), slots);
  // The list keeps its storage across frames; the targets are let go after the call.
  // Made on first use and never destroyed: exit handlers leave what it holds alone.
  static std::vector<std::shared_ptr<GLRenderTarget>>& chain = *new std::vector<std::shared_ptr<GLRenderTarget>>;
  chain.assign(slots.begin(), slots.end());
  RenderARmeshBeforeFaceWarp(chain, itemFaceMasks, activeItems, passKeys, faceParams, width, height);
  chain.clear();
}

void RenderARmeshBeforeFaceWarp(const std::vector<std::shared_ptr<GLRenderTarget>>& chainTargets, void* itemFaceMasks,
                                ActiveItems& activeItems, const kelo::PassKeys& passKeys,
                                std::vector<DukValue>& faceParams, int width, int height) {
  if (!AnyItemHas(activeItems, "RenderARMesh")) return;
  if (chainTargets.size() < 2 || !chainTargets[0] || !chainTargets[1]) {
    KLOGE(LOG_MODULE_KELO_GLOBAL, "RenderARmeshBeforeFaceWarp: g_rtt_context and g_rtt_context3 are not both made "
          "and readable, AR meshes not drawn");
    return;
  }
  KeloContext& c = g_context;
  GLRenderTarget& target = *chainTargets[0];
  if (target.getTex() == 0) {
    KLOGE(LOG_MODULE_KELO_GLOBAL, "RenderARmeshBeforeFaceWarp: {} is multisampled and cannot hand the image on, AR "
          "meshes not drawn", target.GetName());
    return;
  }
  const DukValue vantelisk = kelo::VanteliskObject();

  // The input may be this target's own image: it is drawn from a copy in the other slot (or the
  // internal input target when that one cannot be read), never onto itself.
  if (kelo::RawInputTexture(vantelisk) == target.getTex()) {
    std::shared_ptr<GLRenderTarget> copy =
        chainTargets[1]->getTex() != 0 ? chainTargets[1] : c.SetInternalInputContext(width, height);
    if (!copy) return;
    copy->bind();
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    c.CopyTex(target.getTex(), 0, 0, 0);
    kelo::PointRawInputAt(vantelisk, copy->getTex());
  }

  target.bind();
  glViewport(0, 0, width, height);
  glClearColor(0.f, 0.f, 0.f, 0.f);
  glClearDepth(1.0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  const DukValue none;
  RenderInputImage(kPassThrough, none, none, float(c.m_host_viewport[2]), float(c.m_host_viewport[3]), 0.f, 1, 0);

  if (kelo::RenderPassesOn(c.m_frame_flags)) CallItems(itemFaceMasks, activeItems, passKeys, faceParams);
  kelo::PointRawInputAt(vantelisk, target.getTex());
}

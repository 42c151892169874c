// The library's one shared shadow-map target for item scripts: a square colour and depth
// target, cleared at most once per frame, drawn into through RenderBlendshapeComponent_new.
#pragma once

#include "script/duk_value.h"

namespace kelo {

inline constexpr const char kShadowMapTarget[] = "g_rtt_context8";

// Create-or-resize at the context's shadow-map size, then the frame's first clear.
void InitShadowMap_Impl();
// The frame's first clear of an existing target; never creates it.
void ClearShadowMap_Impl();

int RenderShadowMap(DukValue::jscontext ctx);
int GetShadowMap(DukValue::jscontext ctx);
int GetShadowMapSize(DukValue::jscontext ctx);
int SetShadowMapSize(DukValue::jscontext ctx);
int InitShadowMap(DukValue::jscontext ctx);
int ClearShadowMap(DukValue::jscontext ctx);

void BindingShadowMapFuntionsTOJS(DukValue::jscontext& ctx);

}  // namespace kelo

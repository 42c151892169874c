// Script functions of "Vantelisk" that draw a face's AR mesh over the current render target:
// RenderAR(texture, shader, uniforms, face, withNormals, fillThirdStrip, keepGLState), its scaled
// GL-convention form RenderARV2, RenderARWithLight(vs, fs, uniforms, -, keepGLState, face) and the
// placeholder RenderARV3. Each returns 1; a face of undefined or null is "Vantelisk.m_face_param".
#pragma once

#include "script/duk_value.h"

int RenderAR(DukValue::jscontext ctx);
int RenderARWithLight(DukValue::jscontext ctx);
int RenderARV2(DukValue::jscontext ctx);
int RenderARV3(DukValue::jscontext ctx);

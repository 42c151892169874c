// The script global "ngl": the context's named render targets, techniques and vertex and index
// buffers, shared by scripts and the native passes, plus in-place buffer updates, the GL layer's
// shared small vertex buffer and the bound framebuffer.
#pragma once

#include "script/duk_value.h"

class KeloGL {};

extern KeloGL ngl;

int KeloGL_module_init(void* context);

// The ten functions, each pushing one result.
int CheckAndCreateRtt(DukValue::jscontext ctx);
int CheckAndCreateTec(DukValue::jscontext ctx);
int CheckAndCreateVBO(DukValue::jscontext ctx);
int CheckAndCreateEBO(DukValue::jscontext ctx);
int UpdateVBO(DukValue::jscontext ctx);
int UpdateEBO(DukValue::jscontext ctx);
int MakeSmallVBO(DukValue::jscontext ctx);
int QueryRtt(DukValue::jscontext ctx);
int QueryTec(DukValue::jscontext ctx);
int QueryFBO(DukValue::jscontext ctx);

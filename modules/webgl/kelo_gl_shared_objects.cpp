// The ngl functions over the context's render-target registry and technique table.
//
// Seam: the GL layer's GLRenderTarget (with KeloContext::CheckAndCreateRTT and QueryRtt) and
// its script-facing GLTechnique are not on this branch yet. Until they land these four give
// undefined and create nothing. Then: CheckAndCreateRtt(name, width, height, depth) calls
// CheckAndCreateRTT with flags 2 for depth > 0 (else 0), samples 0, no multisample extension and
// GL_RGBA8, and pushes the target as a shared GLRenderTarget; CheckAndCreateTec(name) returns the
// technique in m_techniques or stores a new empty one; QueryRtt and QueryTec push what is there.
#include "modules/webgl/kelo_gl.h"

int CheckAndCreateRtt(DukValue::jscontext) { return 0; }
int CheckAndCreateTec(DukValue::jscontext) { return 0; }
int QueryRtt(DukValue::jscontext) { return 0; }
int QueryTec(DukValue::jscontext) { return 0; }

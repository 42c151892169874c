// Video filters: items that filter the whole frame in place at fixed points of the frame. The
// frame driver calls runVideoFilters with mask 1 before the items' render pass and with mask 14
// after it; an item's "VideoFilters" then calls the script function "RunVideoFilters".
#pragma once

#include <string>
#include <string_view>

#include "modules/global/passes/render_pass_support.h"

class GLTexture;
class GLTechnique;

// The calling item's own technique of a kind of filter (a video filter's, a body mask's) for its
// name and fragment text, and the library's copy of a filtered frame back into its target.
GLTechnique& FilterTechniqueOf(const char* kind, const std::string& name, std::string_view fragmentShader);
GLTechnique& FilterCopyTechnique();

// Calls "VideoFilters" of the items whose "FilterType" matches the mask, with an object
// holding "w" and "h"; a "FilterType" 4 item (the last one met) runs after all others.
void runVideoFilters(ActiveItems& activeItems, int w, int h, int filterTypeMask);

// Whether a runVideoFilters call with the mask calls this item's "VideoFilters" (items before it
// that stop the call aside).
bool CallsVideoFilters(const ActiveItems::value_type& entry, int filterTypeMask);

// Draws the current render target through the named technique (made from fragmentShader on
// first use) into "g_rtt_context4" and copies the result back. 0 without a current target or
// with a uniforms value that is not an object; else the copy draw's result.
int RunVideoFiltersImpl(const std::string& techniqueName, const char* fragmentShader,
                        GLTexture* lookupTexture, DukValue uniforms);

// Script function "RunVideoFilters"(name, fragmentShader, lookupTexture, uniforms).
int RunVideoFilters(DukValue::jscontext ctx);

// Blendshape packages for item scripts: loading, CPU evaluation, drawing and the expression
// post-processing data, each put on the Vantelisk global object by its registration function.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "script/duk_value.h"

class CRawItem;
class GLTechnique;

namespace CVeraRUD {
class CZipFile;
}

namespace kelo {

class CBSBulkData;

// Loading.
bool LoadBlendshapeHelper(std::shared_ptr<CVeraRUD::CZipFile> archive, std::string blob_name,
                          const std::string& header_text, CBSBulkData& data, std::vector<float>& feature_pos,
                          nlohmann::json& header);
// From the archive of the item whose script runs. False (logged) for a package that does not load.
bool LoadBlendshapeReal(std::shared_ptr<CBSBulkData>& data_out, std::shared_ptr<nlohmann::json>& header_out,
                        std::vector<float>& feature_pos, std::string& header_text_out,
                        std::shared_ptr<CVeraRUD::CZipFile> archive, const std::string& header_name,
                        const std::string& blob_name);
int LoadBlendshape(DukValue::jscontext ctx);
int ComputeBlendshape(DukValue::jscontext ctx);

// Drawing.
int RenderBlendshapeComponent(DukValue::jscontext ctx);
int RenderBlendshapeComponent_new(DukValue::jscontext ctx);
bool RenderBlendshapeComponent_new_Helper(CBSBulkData& data, const nlohmann::json& header, const std::string& name,
                                          const nlohmann::json& drawcall, int count, const std::string& vs,
                                          const std::string& fs, const std::string& hash, int bgra, bool use_oit,
                                          bool custom_gl_states,
                                          std::map<std::string, std::shared_ptr<GLTechnique>>& techniques,
                                          int winding);

// Expression post-processing (MeshEXTData).
int PreprocessBlendshape(DukValue::jscontext ctx);
int UpdateBlendshapeExpression(DukValue::jscontext ctx);
int ProcessBlendshapeExpressionForCloseEye(DukValue::jscontext ctx);
int ComputeBoneOffsetForEye(DukValue::jscontext ctx);

// Registration, once per script context.
void BindingLoadBlendshapeTOJS(DukValue::jscontext& ctx);
void BindingComputeBlendshapeTOJS(DukValue::jscontext& ctx);
void BindingRenderBlendshapeComponentTOJS(DukValue::jscontext& ctx);
// The four MeshEXTData functions; the avatar helper table registers them too.
void BindingMeshEXTDataTOJS(DukValue::jscontext& ctx);
// All of the above, in that order, then the shadow-map functions: the module initialisation of the script host calls it.
void BlendshapeScriptModuleInit(DukValue::jscontext& ctx);

}  // namespace kelo

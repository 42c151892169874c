// LoadBlendshape and the script side of ComputeBlendshapeGeometry.
#include "common/zip_file.h"
#include "core/kelo_context.h"
#include "core/raw_item.h"
#include "core/mesh/blendshape_eval.h"
#include "core/mesh/bs_bulk_data.h"
#include "core/mesh/mesh_ext_data.h"
#include "core/script_entry_reads.h"
#include "modules/global/blendshape/blendshape_script.h"
#include "modules/global/blendshape/blendshape_script_args.h"
#include "modules/global/passes/shadow_map_script.h"
#include "script/engine_builtins.h"
#include "script/script_arrays.h"
#include "utils/count_limits.h"
#include "utils/log.h"
#include "vivazur.h"

namespace kelo {
namespace {

using namespace script_args;

constexpr const char kLoadTimer[] = "timer_load_blendshape";

// The timer stops on every path out, a failed load included.
struct ProfileScope {
  // Keeps the pointer, not a copy, so the name must outlive the scope; start and stop have to
  // receive the same name.
  explicit ProfileScope(const char* name) : name(name) { VKAI_StackTimeProfileStart(name); }
  ~ProfileScope() { VKAI_StackTimeProfileStop(name); }
  const char* name;
};

// Logged, then raised in the calling script.
int Fail(duk_context* ctx, const std::string& message) {
  // Does not leave the calling function by itself: callers must return its -1 at once, with the
  // error object still on the stack top.
  KLOGE(LOG_MODULE_AVT, "{}", message);
  duk_push_error_object(ctx, DUK_ERR_ERROR, "%s", message.c_str());
  return -1;
}

}  // namespace

bool LoadBlendshapeHelper(std::shared_ptr<CVeraRUD::CZipFile> archive, std::string blob_name,
                          const std::string& header_text, CBSBulkData& data, std::vector<float>& feature_pos,
                          nlohmann::json& header) {
  std::vector<uint8_t> blob;
  // With no archive the blob stays empty, and LoadBlendshapeFromBytes alone decides whether the
  // load succeeded.
  if (archive) archive->ReadAll(std::move(blob_name), blob);
  return LoadBlendshapeFromBytes(blob, header_text, data, feature_pos, header);
}

bool LoadBlendshapeReal(std::shared_ptr<CBSBulkData>& data_out, std::shared_ptr<nlohmann::json>& header_out,
                        std::vector<float>& feature_pos, std::string& header_text_out,
                        std::shared_ptr<CVeraRUD::CZipFile> archive, const std::string& header_name,
                        const std::string& blob_name) {
  // The header is read before the blob because decoding the blob needs its text. That text is also
  // handed back, since LoadBlendshape parses it a second time into a script object.
  std::vector<uint8_t> bytes;
  if (archive) archive->ReadAll(header_name, bytes);
  header_text_out.assign(bytes.begin(), bytes.end());
  // Both outputs are replaced before anything is decoded, so after a failure they are non-null;
  // only the return value tells whether they are usable.
  header_out = std::make_shared<nlohmann::json>();
  data_out = std::make_shared<CBSBulkData>();
  return LoadBlendshapeHelper(std::move(archive), blob_name, header_text_out, *data_out, feature_pos, *header_out);
}

// Builds the package object that ComputeBlendshape later takes as its first argument: the parsed
// header as a plain script object, with the native bulk data and native header attached to it.
// Nothing is attached until the load, the feature limit and the parse have all succeeded.
int LoadBlendshape(DukValue::jscontext js) {
  duk_context* ctx = js.get();
  ProfileScope timer(kLoadTimer);
  const std::string header_name = String(ctx, 0), blob_name = String(ctx, 1);
  std::shared_ptr<CBSBulkData> data;
  std::shared_ptr<nlohmann::json> header;
  std::vector<float> features;
  std::string text;
  CRawItem* item = g_context.ScriptItem();
  if (!item || !item->m_archive) return Fail(ctx, "LoadBlendshape: no item is running");
  // The header becomes a script object through the engine's JSON parser, so it is no longer than
  // an engine string; the feature values become one script array.
  if (!EntryWithin(item->m_archive.get(), header_name, kMaxEngineStringBytes, "LoadBlendshape"))
    duk_error(ctx, DUK_ERR_RANGE_ERROR, "LoadBlendshape: the header %s is too long", header_name.c_str());
  if (!LoadBlendshapeReal(data, header, features, text, item->m_archive, header_name, blob_name)) {
    return Fail(ctx, "LoadBlendshape: " + header_name + " / " + blob_name + " did not load");
  }
  if (features.size() > kMaxScriptArrayLength) {
    return Fail(ctx, "LoadBlendshape: " + std::to_string(features.size()) + " feature values of " + blob_name +
                         " are above the limit of " + std::to_string(kMaxScriptArrayLength));
  }
  if (kelo::PushParsedJson(ctx, text.data(), text.size()) != DUK_EXEC_SUCCESS || !duk_is_object(ctx, -1)) {
    return Fail(ctx, "LoadBlendshape: the header " + header_name + " is not a JSON object");
  }
  // A fixed index is needed because the pushes below would shift what -1 refers to.
  const duk_idx_t result = duk_normalize_index(ctx, -1);
  // Packages without feature values get no feature_pos_data from here, rather than an empty array.
  if (!features.empty()) {
    PushNumberArray(ctx, features.data(), features.size());
    PublishOwn(ctx, result, "feature_pos_data");
  }
  // Stored after the parse, so they replace header keys of the same names. ComputeBlendshape finds
  // its input under exactly these two keys.
  PutShared(ctx, result, "data", data);
  PutShared(ctx, result, "CJson", header);
  return 1;
}

// Takes package, parameter object, weight count and mode. Weights come from the package's
// mesh_ext_data if that property exists, otherwise from the parameter object's "expression". The
// script gets 1 whether or not anything was computed.
int ComputeBlendshape(DukValue::jscontext js) {
  duk_context* ctx = js.get();
  duk_set_top(ctx, 4);
  const int count = (duk_is_boolean(ctx, 2) || duk_is_number(ctx, 2)) ? Int(ctx, 2) : 46;
  const int mode = Int(ctx, 3);
  auto data = PropShared<CBSBulkData>(ctx, 0, "data");
  auto header = PropShared<nlohmann::json>(ctx, 0, "CJson");
  std::shared_ptr<MeshEXTData> ext;
  // Presence is tested apart from type: a mesh_ext_data that holds something else still blocks the
  // "expression" fallback, leaving the weight list empty.
  const bool has_ext = duk_is_object(ctx, 0) && duk_has_prop_string(ctx, 0, "mesh_ext_data");
  if (has_ext) ext = PropShared<MeshEXTData>(ctx, 0, "mesh_ext_data");
  std::vector<float> expression;
  const std::vector<float>* weights = &expression;
  bool consume_close_eye = false;
  if (ext) {
    // The close-eye weights serve one call only: the flag selects them here and is cleared after
    // the evaluation, so the next call uses m_expression unless the flag is set again.
    consume_close_eye = ext->m_close_eye_processed;
    weights = consume_close_eye ? &ext->m_expression_close_eye : &ext->m_expression;
  } else if (!has_ext && PushProp(ctx, 1, "expression")) {
    // Only a true array is accepted; other values leave the weights empty. Missing, undefined or
    // null elements become 0.
    if (duk_is_array(ctx, -1)) {
      const duk_idx_t arr = duk_normalize_index(ctx, -1);
      expression.resize(kelo::ScriptArrayLength(ctx, arr));
      for (size_t i = 0; i < expression.size(); ++i) expression[i] = float(IndexNumber(ctx, arr, duk_uarridx_t(i)));
    }
    duk_pop(ctx);
  }
  // The count never exceeds the weights at hand: with the default 46, a list of 52 gives 46 and a
  // list of 30 gives 30.
  const int n = std::min<int64_t>(count, int64_t(weights->size()));
  if (data && header) ComputeBlendshapeGeometry(data.get(), header.get(), *weights, n, mode);
  if (consume_close_eye) ext->m_close_eye_processed = false;
  duk_push_int(ctx, 1);
  return 1;
}

void BindingLoadBlendshapeTOJS(DukValue::jscontext& js) {
  DukValue vantelisk = js["Vantelisk"];
  vantelisk["LoadBlendshape"] = &LoadBlendshape;
}

void BindingComputeBlendshapeTOJS(DukValue::jscontext& js) {
  DukValue vantelisk = js["Vantelisk"];
  // The script-side name differs from the C++ one: scripts call ComputeBlendshapeGeometry and
  // reach ComputeBlendshape, not the native evaluator of that name.
  vantelisk["ComputeBlendshapeGeometry"] = &ComputeBlendshape;
}

void BlendshapeScriptModuleInit(DukValue::jscontext& js) {
  BindingLoadBlendshapeTOJS(js);
  BindingComputeBlendshapeTOJS(js);
  BindingRenderBlendshapeComponentTOJS(js);
  BindingMeshEXTDataTOJS(js);
  BindingShadowMapFuntionsTOJS(js);
}

}  // namespace kelo

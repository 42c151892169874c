/*
 * Loads the data shared by the avatar system from one controller bundle, all within the
 * constructor. A Reader fetches the JSON and text entries and remembers the last path, which the
 * constructor puts into the error it throws when a step fails. Two static tables drive the shader
 * and rigging reads through pointers to members, so their row order is the reading order. The
 * shader registry must exist before the shader pass, and the platform defines go in only after the
 * texts are loaded. Textures named by the share list and by the lighting document are loaded while
 * those documents are walked.
 */
#include "modules/avt_components/params/controller_global_params.h"

#include <exception>
#include <stdexcept>
#include <string_view>

#include "core/gl/gl_program_new.h"
#include "core/gl/gl_shader_prelude.h"
#include "core/gl/gl_texture.h"
#include "core/gl/shader_source_manager.h"
#include "core/kelo_context.h"
#include "core/raw_item.h"
#include "core/mesh/mesh_json.h"
#include "modules/avt_components/bundles/scene_lights.h"
#include "modules/avt_components/instance/avatar_math.h"
#include "modules/avt_components/instance/bundle_reads.h"
#include "modules/avt_components/instance/component.h"
#include "modules/avt_components/instance/json_values.h"
#include "modules/avt_components/scene/post_processor.h"
#include "modules/global/vantelisk/vantelisk.h"
#include "utils/log.h"
#include "utils/version.h"
#include "utils/json_read.h"

namespace Controller {

namespace {

using nlohmann::json;

constexpr char kName[] = "ControllerGlobalParams";
constexpr float kPi = 3.1415927f;
constexpr int kNoMipmap = 0, kMipmap = 1;
constexpr int kWrapRepeat = 0, kWrapClamp = 1;
constexpr int kAllMipLevels = -1;

// Platforms on which some sources get defines in front.
enum class Platforms { None, Compatible, Desktop };

// Compares the platform name of this build with a fixed list. Platforms::None falls to the default
// case, so rows without a platform never get defines. On win64 Desktop matches but Compatible does
// not: the background texts get their defines while frag_texture_composition stays as read.
bool IsPlatform(Platforms platforms) {
  static constexpr std::string_view kCompatible[] = {"linux", "linux64", "mac"};
  static constexpr std::string_view kDesktop[] = {"win32", "win64", "linux", "linux64", "mac"};
  // Generic because the two arrays have three and five entries and so are of different types.
  auto in = [](const auto& names) {
    for (std::string_view name : names)
      if (kelo::Platform::ARCH == name) return true;
    return false;
  };
  switch (platforms) {
    case Platforms::Compatible: return in(kCompatible);
    case Platforms::Desktop: return in(kDesktop);
    default: return false;
  }
}

// One row of the shader table. The pointer to member lets a single loop fill any of the string
// members, so a new shader needs a member and a row but no code of its own.
struct ShaderFile {
  const char* path;
  std::string ControllerGlobalParams::*member;
  bool registered;  // the member holds the registered name, else the text
  Platforms platforms = Platforms::None;
  // Used only when IsPlatform accepts the row's platforms.
  const char* defines = "";
};

using P = ControllerGlobalParams;
// Each block ends in a newline, so the shader text that follows it starts on a line of its own.
constexpr char kPc[] = "#define PC_PLATFORM\n";
constexpr char kCompatible[] = "#define USE_GL_COMPATIBLE\n";
constexpr char kPcCompatible[] = "#define PC_PLATFORM\n#define USE_GL_COMPATIBLE\n";

// In reading order.
const ShaderFile kShaderFiles[] = {
    {"complete_shader/vert_default.glsl", &P::vert_default, true},
    {"complete_shader/frag_default.glsl", &P::frag_default, true},
    {"complete_shader/frag_eye.glsl", &P::frag_eye, true},
    {"complete_shader/frag_head.glsl", &P::frag_head, true},
    {"complete_shader/frag_body.glsl", &P::frag_body, true},
    {"complete_shader/frag_hair.glsl", &P::frag_hair, true},
    {"complete_shader/frag_facepup.glsl", &P::frag_facepup, true},
    {"complete_shader/frag_cartoon.glsl", &P::frag_cartoon, true},
    {"complete_shader/vertex_texture_composition.glsl", &P::vertex_texture_composition, false},
    {"complete_shader/frag_texture_composition.glsl", &P::frag_texture_composition, false, Platforms::Compatible,
     kCompatible},
    {"complete_shader/vs_outline.glsl", &P::vs_outline, false},
    {"complete_shader/fs_outline.glsl", &P::fs_outline, false},
    {"complete_shader/background_vs.glsl", &P::background_vs, false, Platforms::Desktop, kPc},
    {"complete_shader/background_fs.glsl", &P::background_fs, false, Platforms::Desktop, kPc},
    {"complete_shader/background3d_vs.glsl", &P::background3d_vs, false, Platforms::Desktop, kPcCompatible},
    {"complete_shader/background3d_fs.glsl", &P::background3d_fs, false, Platforms::Desktop, kPcCompatible},
    {"complete_shader/background_animation_fs.glsl", &P::background_animation_fs, false, Platforms::Desktop, kPc},
    {"complete_shader/sprite9_vs.glsl", &P::sprite9_vs, false, Platforms::Desktop, kPc},
    {"complete_shader/sprite9_fs.glsl", &P::sprite9_fs, false, Platforms::Desktop, kPc},
    {"complete_shader/screen_fs.glsl", &P::screen_fs, false},
    {"complete_shader/outline_fs.glsl", &P::outline_fs, false},
    {"complete_shader/render_shadow.glsl", &P::render_shadow, false},
    {"complete_shader/frag_tone.glsl", &P::frag_tone, false},
    {"complete_shader/frag_dof.glsl", &P::frag_dof, false},
    {"complete_shader/quad_vs.glsl", &P::quad_vs, false},
    {"complete_shader/quad_fs.glsl", &P::quad_fs, false},
    {"complete_shader/threshold_fs.glsl", &P::threshold_fs, false},
    {"complete_shader/dual_kawase_blur_vs.glsl", &P::dual_kawase_blur_vs, false},
    {"complete_shader/dual_kawase_blur_fs.glsl", &P::dual_kawase_blur_fs, false},
    {"complete_shader/frag_gaussian_blur.glsl", &P::frag_gaussian_blur, false},
    {"complete_shader/cartoon_bloom_1_vs.glsl", &P::cartoon_bloom_1_vs, false},
    {"complete_shader/cartoon_bloom_1_fs.glsl", &P::cartoon_bloom_1_fs, false},
    {"complete_shader/cartoon_bloom_2_fs.glsl", &P::cartoon_bloom_2_fs, false},
    {"complete_shader/cartoon_bloom_3_fs.glsl", &P::cartoon_bloom_3_fs, false},
    {"complete_shader/cartoon_bloom_4_fs.glsl", &P::cartoon_bloom_4_fs, false},
    {"complete_shader/cartoon_bloom_5_fs.glsl", &P::cartoon_bloom_5_fs, false},
    {"complete_shader/cartoon_bloom_6_fs.glsl", &P::cartoon_bloom_6_fs, false},
    {"complete_shader/cartoon_bloom_7_fs.glsl", &P::cartoon_bloom_7_fs, false},
    {"complete_shader/cartoon_bloom_8_fs.glsl", &P::cartoon_bloom_8_fs, false},
    {"complete_shader/cartoon_bloom_9_fs.glsl", &P::cartoon_bloom_9_fs, false},
    {"complete_shader/cartoon_bloom_10_fs.glsl", &P::cartoon_bloom_10_fs, false},
    {"complete_shader/cartoon_bloom_2_vs.glsl", &P::cartoon_bloom_2_vs, false},
};

// The rigging files, in reading order; "rigging/config.json" decides whether the others count.
const std::pair<const char*, std::vector<char> RiggingRetargeterBuffer::*> kRiggingFiles[] = {
    {"rigging/config.json", &RiggingRetargeterBuffer::config},
    {"rigging/internal_bonemap_A.json", &RiggingRetargeterBuffer::internal_bonemap},
    {"rigging/internal_retarget_config.json", &RiggingRetargeterBuffer::internal_retarget_config},
    {"rigging/default_target_retarget_config.json", &RiggingRetargeterBuffer::default_target_retarget_config},
    {"rigging/default_target_mirror_info.json", &RiggingRetargeterBuffer::default_target_mirror_info},
    {"rigging/default_target_twist_info.json", &RiggingRetargeterBuffer::default_target_twist_info},
    {"rigging/default_target_twohands_gestures.json", &RiggingRetargeterBuffer::default_target_twohands_gestures},
};

// Exact match on the texture's name, not its path. Every other shared texture gets mipmaps and
// repeat wrapping.
bool IsSpecularEnvironment(const std::string& name) {
  return name == "ibl_cube_specular" || name == "ibl_cube_specular_gles2";
}

}  // namespace

// Every bundle read goes through here, so a failure names the file it came from.
class ControllerGlobalParams::Reader {
 public:
  explicit Reader(CRawItem* item) : item(item) {}

  // The path is stored before the read and stays until the next one, so it names the file both
  // when the read throws and when the caller later fails to convert the document.
  json Json(const char* path) {
    file = path;
    return RawItemReadJsonNew(item, path);
  }
  std::string Text(const char* path) {
    file = path;
    return RawItemReadString(item, path);
  }

  CRawItem* const item;
  // Not owned. Callers pass literals or entries of the static tables, which outlive the reader; a
  // temporary string's c_str() would dangle by the time the error is built.
  const char* file = "";
};

std::string AddShaderSourceReal(CRawItem* item, ShaderSourceManager& registry, const std::string& path) {
  // A missing file or one without its name line is named by its path, so the author finds it.
  return registry.AddShaderSource(RawItemReadString(item, path), path);
}

// Any std::exception in the body ends the construction, so no half-filled object reaches the
// creator. The steps after the shader registry mostly stand alone, but each one that goes through
// the reader also changes the file an error would name.
ControllerGlobalParams::ControllerGlobalParams(CRawItem* item) {
  Reader reader(item);
  try {
    // A live item's own registry; a bundle read for no item of the context has one of its own.
    const bool live = item && g_context.ItemAt(item->m_handle).get() == item;
    // Must be set before ReadShaderSources, which dereferences it. In the live case the pointer is
    // shared with the item, so sources registered here are visible through the item too.
    shader_sources = live ? kelo::ItemShaderSources(item) : std::make_shared<ShaderSourceManager>();
    version = "no_version";
    // The fallback stays when there is no version member. A version that is not a string makes get
    // throw, which fails the whole construction.
    if (const json doc = reader.Json("version.json"); JsonMember(doc, "version"))
      version = doc.at("version").get<std::string>();
    KLOGI(LOG_MODULE_AVT, "{}: controller version = {}", kName, version);

    ReadShaderSources(reader);
    post_processor = std::make_shared<PostProcessor>();
    ObjectRootOf(reader.Json("bone_group.json"), "bone_group.json").get_to(bone_group);
    nan_materials = reader.Json("materials/nan_materials.json");
    nv_materials = reader.Json("materials/nv_materials.json");
    ReadShareTextures(item, reader.Json("sharetextures.json"));
    ReadLighting(item, reader.Json("globals.json"));
    expr_postprocess_sets["default"] =
        kelo::NewJsonGetVector<ExprPostprocess>(reader.Json("expression_postprocess.json"), "expression_postprocess");
    ReadTriggers(reader.Json("trigger_config.json"));
    // An entry that reads as empty leaves material_params empty. Malformed JSON inside the text
    // throws, and the error names default_param.txt because that was the last path read.
    if (const std::string text = reader.Text("materials/default_param.txt"); !text.empty())
      LoadMaterialParams(material_params, text);
    InitFaceProcessorResult(default_face_result, 1, 8.6f, 0.0f, 0.0f, -20.0f);
    ReadRigging(reader);
  } catch (const std::exception& e) {
    // The creator logs this one line; it names the file.
    throw std::runtime_error(fmt::format("{}: {} of the controller bundle is invalid: {}", kName, reader.file, e.what()));
  }
}

ControllerGlobalParams::~ControllerGlobalParams() = default;

// Runs in two passes over the same table: first every member gets its registered name or its text,
// then the platform rows are rewritten in place. Rows with registered set must keep
// Platforms::None, since their member holds a name and the defines would be inserted into that
// name instead of the source. On linux64, for example, background3d_vs gains both define lines and
// quad_vs none.
void ControllerGlobalParams::ReadShaderSources(Reader& reader) {
  for (const ShaderFile& file : kShaderFiles)
    this->*file.member =
        file.registered ? AddShaderSourceReal(reader.item, *shader_sources, file.path) : reader.Text(file.path);
  // Defines go after a text's #version line, so the versioned texts compile on core contexts.
  for (const ShaderFile& file : kShaderFiles)
    if (IsPlatform(file.platforms)) this->*file.member = kelo::InsertAfterVersionLine(this->*file.member, file.defines);
}

// A null document adds nothing. A root that is no object, or a path that is no string, throws from
// the conversion before the first texture is loaded.
void ControllerGlobalParams::ReadShareTextures(CRawItem* item, const json& doc) {
  if (doc.is_null()) return;
  for (const auto& [name, path] : doc.get<std::map<std::string, std::string>>()) {
    // The specular cubes take the same arguments as ibl_specular in ReadLighting: no mipmaps
    // requested and clamped edges.
    share_textures[name] = IsSpecularEnvironment(name)
                               ? LoadTextureReal(item, path, kNoMipmap, kWrapClamp, kAllMipLevels)
                               : LoadTextureReal(item, path, kMipmap, kWrapRepeat, kAllMipLevels);
  }
}

// The lights object is made before the null test, so scene_lights is set even when the document is
// null; it then keeps the defaults of SceneLights.
void ControllerGlobalParams::ReadLighting(CRawItem* item, const json& doc) {
  scene_lights = MakeGLReleasable<SceneLights>();
  if (doc.is_null()) return;
  for (size_t i = 0; i < 2; ++i) {
    // Light 1 reads keys such as "L1_R", "L1_yaw" and "L1_intensity". Without its keys a light is
    // white with intensity 1, yaw 0 and pitch 0.
    const std::string prefix = "L" + std::to_string(i) + "_";
    auto number = [&](const char* key, float fallback) { return JsonFloatOr(doc, (prefix + key).c_str(), fallback); };
    Light& light = scene_lights->lights[i];
    light.color = CreateColor(number("R", 1.0f), number("G", 1.0f), number("B", 1.0f), number("intensity", 1.0f));
    // Has to come before the position, which is derived from the direction this sets.
    SetYawPitchBasis(light, number("yaw", 0.0f), number("pitch", 0.0f));
    // With w = 0 the vector is a direction and not a point: it points from the scene back towards
    // the light, and translations do not move it.
    light.position = glm::vec4(-light.direction, 0.0f);
    // Only light 0 casts a shadow.
    light.cast_shadow = i == 0;
  }
  scene_lights->env_intensity = JsonFloatOr(doc, "env_intensity", 1.0f);
  // Degrees in the document, radians in memory: 90 becomes 90 / 180 * 3.1415927, about 1.5708.
  scene_lights->env_rotation = JsonFloatOr(doc, "env_rotate", 0.0f) / 180.0f * kPi;

  const json* ibl = JsonMember(doc, "ibl");
  // Leaving here keeps the lights and environment values already stored; only the coefficients and
  // the specular texture are skipped.
  if (!ibl || !ibl->is_object()) return;
  if (const json* sh = JsonMember(*ibl, "sh")) {
    // Bad coefficients only cause a warning and the texture is still tried, whereas an
    // ibl_specular value that is not a string throws and fails the construction.
    if (!ReadShCoefficients(*sh, scene_lights->sh)) KLOGW(LOG_MODULE_AVT, "{}: ibl::sh is invalid", kName);
  }
  if (const json* path = JsonMember(*ibl, "ibl_specular")) {
    scene_lights->ibl_specular = LoadTextureReal(item, path->get<std::string>(), kNoMipmap, kWrapClamp, kAllMipLevels);
    if (scene_lights->ibl_specular) scene_lights->ibl_specular->setLazy();
    else KLOGW(LOG_MODULE_AVT, "{}: load ibl_specular tex failed", kName);
  }
}

// A root that is no object is passed over without an error. Entries are appended in document order
// and equal names are kept as separate entries.
void ControllerGlobalParams::ReadTriggers(const json& doc) {
  if (!doc.is_object()) return;
  for (const json& e : JsonArrayOrNone(doc, "init_triggers"))
    init_triggers.push_back({JsonStringOr(e, "name"), JsonFloatOr(e, "duration", 0.0f)});
  for (const json& e : JsonArrayOrNone(doc, "color_triggers")) {
    std::string name = JsonStringOr(e, "name");
    color_triggers.emplace_back(name, kelo::NewJsonGetVector<float>(e, "color_val"));
  }
}

// The config row must stay first in the table: when it is empty the function returns before the
// other files are read. An empty file further down leaves just its own buffer empty and the loop
// goes on.
void ControllerGlobalParams::ReadRigging(Reader& reader) {
  for (const auto& [path, member] : kRiggingFiles) {
    std::string bytes = reader.Text(path);
    // The rigging library parses them: a text too deep for any reader is left out here.
    if (!kelo::NestingWithinLimit(bytes, path)) bytes.clear();
    // A config that was cleared for nesting too deep counts as empty here too, so it switches off
    // all the rigging files just as an empty one does.
    if (member == &RiggingRetargeterBuffer::config && bytes.empty()) return;
    (rigging_retargeter_buffer.*member).assign(bytes.begin(), bytes.end());
  }
}

}  // namespace Controller

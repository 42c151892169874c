// Everything of the controller bundle the whole avatar system shares: its version, the avatar
// shader sources, bone grouping, material documents, shared textures, default lights, expression
// post-processing, triggers, default material parameters, default face result and rigging files,
// plus the program cache of the avatar materials. The controller builds one from its bundle and
// hands the shared pointer to scenes, instances, components and the render step.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "modules/avt_components/controller/face_processor_result.h"
#include "modules/avt_components/instance/data_records.h"
#include "modules/avt_components/instance/gl_releasable.h"
#include "modules/avt_components/params/bone_group.h"
#include "modules/avt_components/params/bundle_records.h"
#include "modules/avt_components/params/controller_constants.h"
#include "modules/avt_components/params/rigging_retargeter_buffer.h"

class CRawItem;
class GLProgramNew;
class GLTexture;
class Material;
class ShaderSourceManager;

namespace Controller {

class BackgroundRenderer;
class Component;
class PostProcessor;
class SceneLights;
class Sprite9Renderer;

// Programs of the avatar materials are named this prefix and their variant digest, by the
// preparation and the mesh draw alike, so equal variants share one program.
inline constexpr char kTechniquePrefix[] = "m_tech";

// "RENDERQUEUE_<queue>_\n" + defines + vs + "\n" + fs: what identifies a program variant.
std::string ProgramPassText(int32_t queue, const std::string& defines, const std::string& vs, const std::string& fs);
// The same text into `out`, reusing its storage.
void ProgramPassText(std::string& out, int32_t queue, const std::string& defines, const std::string& vs,
                     const std::string& fs);
// The pass text with the registered sources' hashes, so a changed source under the same name
// makes another variant.
std::string ProgramVariantKey(const ShaderSourceManager& registry, const std::string& pass_text, const std::string& vs,
                              const std::string& fs);
// The same key into `out`, reusing its storage.
void ProgramVariantKey(std::string& out, const ShaderSourceManager& registry, const std::string& pass_text,
                       const std::string& vs, const std::string& fs);
// SHA-1 of vs + fs + variant key, 40 lower-case hexadecimal digits: the program's name after
// kTechniquePrefix and its binary file's name before ".bin".
std::string ProgramVariantDigest(const std::string& vs, const std::string& fs, const std::string& variant_key);

// Reads the item's entry and registers it with `registry`; the name it was registered under, or
// "" (logged by the registry) when the text declares none.
std::string AddShaderSourceReal(CRawItem* item, ShaderSourceManager& registry, const std::string& path);

class ControllerGlobalParams : public GLReleasable {
 public:
  ~ControllerGlobalParams() override;

  // Releases the GL objects the global data holds; it stays usable, and programs are built anew.
  void ReleaseGLResources() override;

  // Parses "//@mparam <name> {json}" lines into params. Malformed JSON raises the JSON library's
  // error; the lines before it are kept.
  static void LoadMaterialParams(std::map<std::string, MaterialParamItem>& params, const std::string& text);

  // Finds or builds the program of one material variant in one render queue. True when it was
  // cached or built from its sources; with binaries on, the binary file's verdict: false when
  // <binary_directory><digest>.bin was missing or refused and has been written anew. A build that
  // fails, or no material, is false.
  bool CreateGLTechnique(const std::string& vs, const std::string& fs, const std::string& defines, int32_t unused,
                         std::shared_ptr<Material> material, Constants::RENDERQUEUE queue, bool use_binary,
                         const std::string& binary_directory);

  std::string version;

  // The controller item's shader sources: the mesh shaders registered under their names, which
  // only the material programs (CreateGLTechnique) expand and key by. They are the item's (its
  // techniques find them too) and go with it; without an item, the data's own.
  std::shared_ptr<ShaderSourceManager> shader_sources;
  // Registered names of the material shaders.
  std::string vert_default;
  std::string frag_default;
  std::string frag_eye;
  std::string frag_head;
  std::string frag_body;
  std::string frag_hair;
  std::string frag_facepup;
  std::string frag_cartoon;
  // Texts, with their platform defines after any #version line.
  std::string vertex_texture_composition;
  std::string frag_texture_composition;
  std::string vs_outline;
  std::string fs_outline;
  std::string background_vs;
  std::string background_fs;
  std::string background3d_vs;
  std::string background3d_fs;
  std::string background_animation_fs;
  std::string sprite9_vs;
  std::string sprite9_fs;
  std::string screen_fs;
  std::string outline_fs;
  std::string render_shadow;
  std::string frag_tone;
  std::string frag_dof;
  std::string quad_vs;
  std::string quad_fs;
  std::string threshold_fs;
  std::string dual_kawase_blur_vs;
  std::string dual_kawase_blur_fs;
  std::string frag_gaussian_blur;
  std::string cartoon_bloom_1_vs;
  std::string cartoon_bloom_1_fs;
  std::string cartoon_bloom_2_fs;
  std::string cartoon_bloom_3_fs;
  std::string cartoon_bloom_4_fs;
  std::string cartoon_bloom_5_fs;
  std::string cartoon_bloom_6_fs;
  std::string cartoon_bloom_7_fs;
  std::string cartoon_bloom_8_fs;
  std::string cartoon_bloom_9_fs;
  std::string cartoon_bloom_10_fs;
  std::string cartoon_bloom_2_vs;

  std::shared_ptr<PostProcessor> post_processor;
  // Made by the render step on first use from the background and nine-slice sources.
  std::shared_ptr<BackgroundRenderer> background_renderer;
  std::shared_ptr<Sprite9Renderer> sprite9_renderer;
  // Programs by kTechniquePrefix + variant digest, shared with the mesh draw.
  std::map<std::string, std::shared_ptr<GLProgramNew>> tech_map;
  std::map<std::string, std::shared_ptr<GLTexture>> share_textures;
  BoneGroup bone_group;
  std::shared_ptr<SceneLights> scene_lights;
  std::map<std::string, std::vector<ExprPostprocess>> expr_postprocess_sets;
  nlohmann::json nan_materials;
  nlohmann::json nv_materials;
  // Bundle components by bundle handle, filled by bind and unbind.
  std::map<int32_t, std::shared_ptr<Component>> allComponentList;
  std::vector<InitTriggerItem> init_triggers;
  std::vector<ColorTriggerItem> color_triggers;
  std::map<std::string, MaterialParamItem> material_params;
  // Used as given, with no separator added: "<directory><digest>.bin".
  std::string program_binary_directory;
  bool use_program_binary = false;
  FaceProcessorResult default_face_result{};
  RiggingRetargeterBuffer rigging_retargeter_buffer;

 protected:
  // Reads every file of the bundle once. A present file that is not valid JSON, a root or a value
  // of the wrong kind, raises to the creator an error whose text names the file, for it to log.
  explicit ControllerGlobalParams(CRawItem* item);

 private:
  class Reader;

  void ReadShaderSources(Reader& reader);
  void ReadShareTextures(CRawItem* item, const nlohmann::json& doc);
  void ReadLighting(CRawItem* item, const nlohmann::json& doc);
  void ReadTriggers(const nlohmann::json& doc);
  void ReadRigging(Reader& reader);
};

}  // namespace Controller

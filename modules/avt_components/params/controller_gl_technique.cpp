// Programs of the avatar materials, one per shader pair, define block and render queue, and the
// GL release of what the global data holds.
#include <charconv>

#include <glm/vec4.hpp>

#include "core/gl/gl_program_new.h"
#include "core/gl/gl_texture.h"
#include "core/gl/shader_source_manager.h"
#include "modules/avt_components/params/controller_global_params.h"
#include "modules/avt_components/scene/material.h"
#include "modules/avt_components/scene/post_processor.h"
#include "utils/log.h"
#include "utils/sha1.h"

namespace Controller {

namespace {

// The queue switches a program is built with; the last two are never selected here.
struct QueueSwitch {
  int32_t queue;  // 0: none
  const char* name;
};
const QueueSwitch kQueueSwitches[] = {
    {Constants::RENDERQUEUE_TRANSPARENT, "SF_renderqueue_transparent"},
    {Constants::RENDERQUEUE_OPAQUE, "SF_renderqueue_opaque"},
    {Constants::RENDERQUEUE_SHADOW, "SF_renderqueue_shadow"},
    {Constants::RENDERQUEUE_DEPTHONLY, "SF_renderqueue_depthonly"},
    {0, "SF_renderqueue_backfacing"},
    {0, "SF_renderqueue_custom_depth_to_alpha"},
};

constexpr glm::vec4 kOff(0.0f);
constexpr glm::vec4 kOn(1.0f, 0.0f, 0.0f, 0.0f);

}  // namespace

std::string ProgramPassText(int32_t queue, const std::string& defines, const std::string& vs, const std::string& fs) {
  std::string text;
  ProgramPassText(text, queue, defines, vs, fs);
  return text;
}

void ProgramPassText(std::string& out, int32_t queue, const std::string& defines, const std::string& vs,
                     const std::string& fs) {
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof(digits), queue).ptr;
  out.assign("RENDERQUEUE_").append(digits, end).append("_\n").append(defines).append(vs).append("\n").append(fs);
}

std::string ProgramVariantKey(const ShaderSourceManager& registry, const std::string& pass_text, const std::string& vs,
                              const std::string& fs) {
  std::string key;
  ProgramVariantKey(key, registry, pass_text, vs, fs);
  return key;
}

void ProgramVariantKey(std::string& out, const ShaderSourceManager& registry, const std::string& pass_text,
                       const std::string& vs, const std::string& fs) {
  const ShaderSourceItem* vertex = registry.FindPartial(vs);
  const ShaderSourceItem* fragment = registry.FindPartial(fs);
  out.assign(pass_text).append("\n");
  if (vertex) out.append(vertex->sha1);
  out.append("_");
  if (fragment) out.append(fragment->sha1);
}

std::string ProgramVariantDigest(const std::string& vs, const std::string& fs, const std::string& variant_key) {
  return Algorithm::SHA1Digest(vs + fs + variant_key);
}

bool ControllerGlobalParams::CreateGLTechnique(const std::string& vs, const std::string& fs, const std::string& defines,
                                               int32_t /*unused*/, std::shared_ptr<Material> material,
                                               Constants::RENDERQUEUE queue, bool use_binary,
                                               const std::string& binary_directory) {
  const std::string digest =
      ProgramVariantDigest(vs, fs, ProgramVariantKey(*shader_sources, ProgramPassText(queue, defines, vs, fs), vs, fs));
  const std::string key = kTechniquePrefix + digest;
  if (tech_map.count(key)) return true;
  if (!material) {
    KLOGE(LOG_MODULE_AVT, "{}: no material for the program of {} and {}", "CreateGLTechnique", vs, fs);
    return false;
  }

  auto program = std::make_shared<GLProgramNew>();
  program->SetVertexShader(vs);
  program->SetFragmentShader(fs);
  program->SetShaderSources(shader_sources);
  tech_map[key] = program;

  for (const QueueSwitch& s : kQueueSwitches) material->m_defines.insert_or_assign(s.name, kOff);
  for (const QueueSwitch& s : kQueueSwitches)
    if (s.queue != 0 && s.queue == queue) material->m_defines.insert_or_assign(s.name, kOn);
  material->updateProgramDefines(*program);

  // A program built from its sources is a success also when its binary file was written anew.
  const bool result = program->Build(use_binary, binary_directory + digest + ".bin");
  // Refused for want of time: built again at the next call with a whole budget.
  if (program->refusedForNow) tech_map.erase(key);
  material->updateProgram(*program);
  return result;
}

void ControllerGlobalParams::ReleaseGLResources() {
  KLOGI(LOG_MODULE_AVT, "{}", "ReleaseGLResources");
  if (post_processor) post_processor->Destroy();
  // The background and nine-slice renderers stay: the registry releases them in place.
  for (const auto& [name, texture] : share_textures)
    if (texture) texture->releaseGL();
  tech_map.clear();
}

}  // namespace Controller

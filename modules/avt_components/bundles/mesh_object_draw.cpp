// The last step of a mesh object's draw: the program of the draw call's variant, shared through
// the controller's cache under the same name the controller's preparation gives it, and the draw.
#include <map>
#include <memory>
#include <string>

#include "core/backend/opengl/gl_backend.h"
#include "core/gl/gl_program_new.h"
#include "core/mesh/mesh.h"
#include "core/mesh/mesh_gpu.h"
#include "modules/avt_components/bundles/mesh_component_object.h"
#include "modules/avt_components/params/controller_global_params.h"
#include "modules/avt_components/scene/material.h"
#include "utils/kept_key.h"
#include "utils/log.h"

namespace Controller {

namespace {

const std::string& NameOr(const std::map<std::string, std::string>& names, const std::string& key) {
  static const std::string& kEmpty = kelo::KeptText("");
  auto it = names.find(key);
  return it == names.end() ? kEmpty : it->second;
}

}  // namespace

void MeshComponentObject::RenderBlendshape(const std::string& drawCallName, const kelo::MeshPrimitive& drawCall,
                                           int indexCount, const std::string& passText,
                                           const std::shared_ptr<ShaderSourceManager>& sources,
                                           std::map<std::string, std::shared_ptr<GLProgramNew>>& programCache,
                                           bool enableProgramBinary, const std::string& programBinaryDirectory) {
  auto found = m_materials.find(drawCallName);
  if (found == m_materials.end() || !found->second || !m_draw_mesh) return;
  Material& material = *found->second;
  m_draw_mesh->CheckDeviceAge();

  std::map<std::string, std::string>& hashes = m_shader_hash_cache[drawCallName];
  const std::string& vs = NameOr(m_vertex_shader_names, drawCallName);
  const std::string& fs = NameOr(m_fragment_shader_names, drawCallName);
  if (!sources) return;
  ProgramVariantKey(m_draw_variant_key, *sources, passText, vs, fs);
  const std::string& key = m_draw_variant_key;

  m_draw_hash_key.assign("shader_hash_").append(key);
  std::string& digest = hashes[m_draw_hash_key];
  std::string& name = m_draw_program_name;
  name.assign(kTechniquePrefix).append(digest);
  auto cached = digest.empty() ? programCache.end() : programCache.find(name);
  if (cached == programCache.end()) {
    digest = ProgramVariantDigest(vs, fs, key);
    name.assign(kTechniquePrefix).append(digest);
    cached = programCache.find(name);
  }

  std::shared_ptr<GLProgramNew> program;
  if (cached != programCache.end()) {
    program = cached->second;
  } else {
    KLOGI(LOG_MODULE_AVT, "{}: dc_name = {}, create new gl program, pass = {}", "RenderBlendshape", drawCallName,
          kelo::OneLine(key));
    program = std::make_shared<GLProgramNew>();
    program->SetVertexShader(vs);
    program->SetFragmentShader(fs);
    program->SetShaderSources(sources);
    programCache[name] = program;
    material.updateProgramDefines(*program);
    if (!program->Build(enableProgramBinary, programBinaryDirectory + digest + ".bin")) {
      // Kept under its name so it is not rebuilt every frame, unless refused for want of time,
      // which the item's stop says; its draws are skipped.
      if (program->refusedForNow)
        programCache.erase(name);
      else
        KLOGE(LOG_MODULE_AVT, "{}: program {} of {} failed to build, its draws are skipped", "RenderBlendshape", name,
              drawCallName);
    }
  }
  if (!program || program->program == 0) return;

  // A queue that writes no colour (the shadow maps, the depth-only passes) keeps only the depth
  // the vertex stage gives: its fragment shading would be thrown away.
  const RenderTargetBlend& writes = GLBackend::getInstance().blendState.targets[0];
  if (!writes.writeRed && !writes.writeGreen && !writes.writeBlue && !writes.writeAlpha)
    if (const std::shared_ptr<GLProgramNew>& depth_only = program->DepthOnly()) program = depth_only;
  material.updateProgram(*program);
  RenderMeshGPU(*m_draw_mesh, drawCall, indexCount, program);
}

}  // namespace Controller

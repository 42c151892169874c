/*
 * Turns a bundle's settings and images into a textured layer and draws it with the shared
 * renderer. The bundle constructor sorts the members of globals.json into textures and parameters,
 * and UpdateParams turns those into size, offset, slice and flags. Render makes the material and
 * geometry if they are absent, then goes through _render to _renderStatic for the draw call. A
 * zero m_vbo is the sign that geometry has to be built, so a parameter change or a release only
 * queues the old objects and zeroes the handles.
 */
#include "modules/avt_components/scene/nine_slice_sprite_component.h"

#include <cstdint>

#include "core/backend/opengl/gl_backend.h"
#include "core/gl/context_seam.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_program_new.h"
#include "core/gl/gl_texture.h"
#include "core/mesh/mesh_json.h"
#include "core/raw_item.h"
#include "modules/avt_components/controller/controller_manager.h"
#include "modules/avt_components/instance/bundle_item.h"
#include "modules/avt_components/instance/bundle_reads.h"
#include "modules/avt_components/instance/json_values.h"
#include "modules/avt_components/scene/material.h"
#include "modules/avt_components/scene/nine_slice_sprite_renderer.h"
#include "modules/global/vantelisk/vantelisk.h"
#include "script/duk_value.h"
#include "utils/log.h"

namespace Controller {

namespace {

constexpr int kNoMipmap = 0;
constexpr int kMipmap = 1;
constexpr int kWrapClamp = 0;
constexpr int kAllMipLevels = -1;
constexpr char kTexturePrefix[] = "tex_";
constexpr char kSmallFolder[] = "small/";

// Through the state cache, so later passes see what GL has.
void SetCulling(bool on) {
  constexpr uint8_t kCullNone = 0, kCullBack = 2;
  GLBackend& backend = GLBackend::getInstance();
  const uint8_t mode = on ? kCullBack : kCullNone;
  // Nothing is sent when the cache already holds this mode, so cullMode has to change together
  // with SetRasterStateSlow.
  if (backend.rasterState.cullMode == mode) return;
  backend.rasterState.cullMode = mode;
  backend.SetRasterStateSlow();
}

// The prefix has to stand at the very start: tex_live is a texture, while size_x_tex_live is a
// parameter.
bool IsTextureMember(const std::string& name) { return name.rfind(kTexturePrefix, 0) == 0; }

}  // namespace

Sprite9Component::Sprite9Component(DukValue& description, bool use_low_resolution_tex) {
  InitComponentID(description);
  m_type = ComponentType::Background;
  const std::shared_ptr<CRawItem> item = BundleItemOf(description);
  if (item) m_package = item->m_archive;

  const nlohmann::json globals = RawItemReadJsonNew(item.get(), "globals.json");
  const nlohmann::json* name = JsonMember(globals, "name");
  m_resource_name = name && name->is_string() ? name->get<std::string>() : "unknown";
  if (globals.is_object()) {
    // An object's members come in name order.
    for (const auto& [member, value] : globals.items()) {
      if (IsTextureMember(member)) {
        LoadTextures(item.get(), member, value.get<std::string>(), use_low_resolution_tex);
      } else if (value.is_number_float()) {
        // Takes only numbers the JSON holds as floating point: 1.0 becomes a one-element
        // parameter, while an integer 1 ends in the warning below and sets nothing.
        SetParam(member, {value.get<float>()});
      } else if (value.is_array()) {
        SetParam(member, kelo::NewJsonGetVector<float>(globals, member));
      } else if (!value.is_string()) {
        KLOGW(LOG_MODULE_AVT,
              "BackgroundComponent::BackgroundComponent: globals.json is invalid, memeber {} type is invalid", member);
      }
    }
  }
  ReadMaterials(item.get());
  // Runs last because it reads the parameters and textures gathered above.
  UpdateParams();
}

Sprite9Component::Sprite9Component(CRawItem* item, const std::string& texture_name, bool foreground, bool,
                                   const std::string&, const std::vector<float>&) {
  m_type = ComponentType::Background;
  m_uuid = static_cast<int32_t>(ControllerManager::GetUUID());
  InitComponentName("background");
  if (item) m_package = item->m_archive;
  if (std::shared_ptr<GLTexture> texture = LoadTextureReal(item, texture_name, kMipmap, kWrapClamp, kAllMipLevels)) {
    texture->setLazy();
    m_tex_map[texture_name] = std::move(texture);
  }
  m_foreground = foreground;
}

Sprite9Component::~Sprite9Component() { ReleaseVBO(); }

void Sprite9Component::LoadTextures(CRawItem* item, const std::string& member, const std::string& file,
                                    bool use_small) {
  std::shared_ptr<GLTexture> texture;
  // With use_small set, the small image is tried first and without mipmaps; if it does not load,
  // the full image is loaded with them. When neither loads, m_tex_map is left unchanged.
  if (use_small && (texture = LoadTextureReal(item, kSmallFolder + file, kNoMipmap, kWrapClamp, kAllMipLevels))) {
    KLOGI(LOG_MODULE_AVT, "BackgroundComponent::BackgroundComponent: load small tex {}", file);
  } else if ((texture = LoadTextureReal(item, file, kMipmap, kWrapClamp, kAllMipLevels))) {
    KLOGI(LOG_MODULE_AVT, "BackgroundComponent::BackgroundComponent: load big tex {}", file);
  } else {
    return;
  }
  texture->setLazy();
  m_tex_map[member] = std::move(texture);
}

void Sprite9Component::ReadMaterials(CRawItem* item) { RawItemReadJsonNew(item, "materials.json"); }

void Sprite9Component::UpdateParams() {
  m_size = {GetParam("size_x_tex_live", {1.0f})[0], GetParam("size_y_tex_live", {1.0f})[0]};
  m_offset = {GetParam("offset_x_tex_live", {0.0f})[0], GetParam("offset_y_tex_live", {0.0f})[0]};
  // The two thresholds differ: a value of 0.3 sets the mask flag but not the foreground flag.
  m_foreground = GetParam("is_foreground", {0.0f})[0] > 0.5f;
  m_mask = GetParam("is_mask", {0.0f})[0] > 0.0f;
  m_slice = GetParam("src_slice", {0.0f, 0.0f, 0.0f, 0.0f});
  // Without a tex_live entry the earlier live texture stays.
  if (auto it = m_tex_map.find("tex_live"); it != m_tex_map.end()) m_live_tex = it->second;
  // Size, offset and slice are baked into the vertices, so the old geometry has to go.
  ReleaseVBO();
}

void Sprite9Component::ReleaseVBO() {
  if (m_vbo != 0) kelo::QueueGLDelete(kelo::GLObjectKind::kBuffer, m_vbo);
  if (m_vao != 0) kelo::QueueGLDelete(kelo::GLObjectKind::kVertexArray, m_vao);
  m_vbo = 0;
  m_vao = 0;
}

void Sprite9Component::ReleaseGLResources() {
  KLOGI(LOG_MODULE_AVT, "{}", "ReleaseGLResources");
  // The map keeps its texture objects and m_live_tex stays set; only their GL side is released.
  for (auto& [name, texture] : m_tex_map)
    if (texture) texture->releaseGL();
  ReleaseVBO();
  m_material.reset();
}

void Sprite9Component::Render(SceneParams* scene, SpriteRenderer* renderer, double time) {
  auto* nine = dynamic_cast<Sprite9Renderer*>(renderer);
  if (!scene || !nine) return;
  if (!m_material) m_material = std::make_shared<Material>();
  if (m_vbo == 0 && m_live_tex) BuildGeometry(*nine);
  SetCulling(false);
  _render(scene, nine, time);
  // Back-face culling is set afterwards, whatever mode was in force before the call.
  SetCulling(true);
}

void Sprite9Component::BuildGeometry(Sprite9Renderer& renderer) {
  m_vbo = renderer.GenerateVBO(m_size, m_offset, m_slice, static_cast<float>(m_live_tex->getWidth()),
                               static_cast<float>(m_live_tex->getHeight()));
  // With no buffer m_vao also stays 0, so _renderStatic skips the draw and the next Render tries
  // again.
  if (m_vbo == 0) return;
  glGenVertexArrays(1, &m_vao);
  glBindVertexArray(m_vao);
  // The buffer must be bound before glVertexAttribPointer, because that call stores the current
  // array buffer in the bound vertex array.
  glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
  const VertexAttribute& first = renderer.m_attributes[0];
  // The index in m_attributes is the shader location. GenerateVBO has just filled entries 0 and 4:
  // positions from byte 0, texture coordinates from byte 288 (36 vertices of 8 bytes), both with
  // stride 8.
  for (GLuint location = 0; location < renderer.m_attributes.size(); ++location) {
    const VertexAttribute& a = renderer.m_attributes[location];
    if (a.semantic == VertexAttribute::kNone) continue;
    // A normal sits after the two position floats of the same vertex.
    const uintptr_t offset = a.semantic == VertexAttribute::kNormal ? first.offset + 8u : a.offset;
    glVertexAttribPointer(location, VertexAttribute::Components(a.format), VertexAttribute::GLType(a.format), GL_FALSE,
                          static_cast<GLsizei>(a.stride), reinterpret_cast<const void*>(offset));
    glEnableVertexAttribArray(location);
  }
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void Sprite9Component::_render(SceneParams* scene, Sprite9Renderer* renderer, double) {
  if (!m_material || !renderer) return;
  // Recorded for whoever applies the material; the blending in force is the calling pass's.
  m_material->applyBlendRecipe(Material::BlendRecipe::kAlphaBlend);
  _renderStatic(scene, renderer);
}

void Sprite9Component::_renderStatic(SceneParams*, Sprite9Renderer* renderer) {
  // Without geometry the vertex array 0 would be drawn from.
  if (!m_live_tex || m_vao == 0 || !m_material) return;
  Material& material = *m_material;
  material.m_textures["tex_color"] = m_live_tex->GetTexture(0, false);
  material.m_vec4_params["is_mask"] = m_mask ? glm::vec4(1.0f, 0.0f, 0.0f, 0.0f) : glm::vec4(0.0f);
  // The maps above were written directly, so without this a program with uniform blocks would keep
  // the old is_mask value.
  material.m_dirty = true;
  GLProgramNew& program = *renderer->Program();
  // The program belongs to the renderer, so the first layer to draw with it builds it. The
  // switches must be declared before CreateProgram to have a say in the build.
  if (program.program == 0) {
    material.updateProgramDefines(program);
    program.CreateProgram();
  }
  material.updateProgram(program);
  program.SetVAO(m_vao);
  program.DrawElements(renderer->IndexBuffer(), GL_UNSIGNED_SHORT, GL_TRIANGLES, Sprite9Renderer::kIndexCount, nullptr);
  program.SetVAO(0);
}

}  // namespace Controller

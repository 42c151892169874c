// The parameter set every avatar renderer hands to a GL program before it draws: shader
// switches, vec4 and float-array uniforms, textures, uniform buffers and the render state the mesh
// renderer applies. Always held by std::shared_ptr.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>
#include <tsl/robin_map.h>

class GLProgramNew;
class GLTexture;

// Name-keyed maps that a name text can look up without making a std::string, so a draw that
// only rewrites existing entries allocates nothing.
struct MaterialNameHash {
  using is_transparent = void;
  size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};
template <class T>
using MaterialNameMap = tsl::robin_map<std::string, T, MaterialNameHash, std::equal_to<>>;

// Writes `value` under `name`, making the key only when the entry is new.
template <class T, class V>
void AssignByName(MaterialNameMap<T>& map, std::string_view name, V&& value) {
  auto it = map.find(name);
  if (it != map.end()) it.value() = std::forward<V>(value);
  else map.emplace(std::string(name), std::forward<V>(value));
}

class Material {
 public:
  // The fixed blend states of word 0, each with the blend mode of its number.
  enum class BlendRecipe : uint8_t {
    kAlphaBlend = 1,      // source alpha over one minus source alpha
    kAdditiveTinted = 2,  // source alpha plus the constant colour
    kAlphaMask = 3,       // blending off, the fragment shader discards
  };

  Material() = default;
  // Queues the material's own block buffers for deletion on the GL thread; no GL call.
  ~Material();
  Material(const Material&) = delete;
  Material& operator=(const Material&) = delete;

  // Declares every switch on a program not yet built, so its build picks the features they name.
  void updateProgramDefines(GLProgramNew& program);
  // Per draw, once the program exists: a program with "block_vs" or "block_fs" reads them from the
  // material's own buffers, refilled only while m_dirty is set; any other program takes the vec4
  // and array uniforms on every call. Then the textures and the named buffers.
  void updateProgram(GLProgramNew& program);
  // A 4x4 matrix as 16 column-major floats, replacing any array of that name.
  void setParameter(const std::string& name, glm::mat4 value);
  // Sets m_blend_mode and word 0 of the recipe; the write mask and bit 1 of word 0 stay.
  void applyBlendRecipe(BlendRecipe recipe);

  bool m_dirty = true;
  uint8_t m_blend_mode = 0;  // 0 opaque, 1 alpha-blended, 2 additive tinted, 3 alpha-masked
  uint8_t m_cull_mode = 2;   // 2 back faces, 1 front faces, 0 none
  std::array<uint32_t, 8> m_blend_states = {0xF1717600u, 0xF4717600u, 0xF4717600u, 0xF4717600u,
                                            0xF4717600u, 0xF4717600u, 0xF4717600u, 0xF4717600u};
  bool m_use_lighting = true;
  bool m_outline = false;
  bool m_cast_shadow = true;
  bool m_depth_to_alpha_mask_in_ar_mode = false;
  bool m_transparency_in_ar_mode = false;
  bool m_enable_depth_write = false;
  MaterialNameMap<uint32_t> m_textures;
  MaterialNameMap<glm::vec4> m_defines;
  MaterialNameMap<glm::vec4> m_vec4_params;
  tsl::robin_map<std::string, std::vector<float>> m_array_params;
  glm::vec4 m_blend_color{0.0f};
  MaterialNameMap<uint32_t> m_uniform_buffers;
  std::vector<uint8_t> m_block_vs_data;
  std::vector<uint8_t> m_block_fs_data;
  uint32_t m_block_vs_buffer = 0;
  uint32_t m_block_fs_buffer = 0;
  // The mesh object's own base colour (an eyebrow's), kept alive while set, so its uniform update
  // can put it back in "tex_base_color".
  std::shared_ptr<GLTexture> baseTexture;
  // The mesh object's uniform update has not run for this material yet.
  bool needsUniformUpdate = true;

 private:
  struct OwnBlock {
    const std::string& name;
    std::vector<uint8_t>& image;
    uint32_t& buffer;
  };
  std::array<OwnBlock, 2> OwnBlocks();
  void UploadParameters(GLProgramNew& program) const;
};

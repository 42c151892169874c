// GL program built from two stage texts, normally names of registered shader sources expanded
// with the features its "SF_" switches turn on. After linking, the GL is asked for the program's
// attributes, uniform blocks and samplers; declared values reach the GL only through those
// blocks and samplers when the program draws.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

class ShaderSourceManager;

class GLProgramNew {
 public:
  enum UniformType : uint8_t {
    kFloat = 0,
    kVec2 = 1,
    kVec3 = 2,
    kVec4 = 3,
    kInt = 4,
    kIVec2 = 5,
    kIVec3 = 6,
    kIVec4 = 7,
    kUInt = 8,
    kUVec2 = 9,
    kUVec3 = 10,
    kUVec4 = 11,
    kMat2 = 12,
    kMat3 = 13,
    kMat4 = 14,
    kMat3x4 = 15,
    kSampler2D = 16,
    kSampler3D = 17,
    kSamplerCube = 18,
    kSampler2DArray = 19,
    kSampler2DShadow = 20,
    kFeature = 21,  // never in GLSL; selects registry features
  };

  struct AttributeInfo {
    std::string name;
    int32_t location = -1;
    uint8_t type = 0;  // 16 + 4 * kind (int 0, uint 1, float 2) + components - 1
  };

  struct UniformBufferInfo {
    std::string name;
    uint32_t blockIndex = 0;
    uint32_t bindingPoint = 0;
    uint32_t size = 0;
    uint32_t buffer = 0;          // owned
    uint32_t externalBuffer = 0;  // handed in by SetUniformBuffer, not owned
  };

  struct UniformInfo {
    std::string name;
    uint8_t type = 0;
    uint32_t offset = 0;
    uint32_t byteSize = 0;  // tight size of all elements
    int32_t count = 0;
    uint8_t blockIndex = 0;
    // Where the block puts each run of floats: one run per array element or matrix column.
    uint32_t runFloats = 0;
    uint32_t runStride = 0;
    uint32_t runs = 0;
  };

  struct SamplerInfo {
    std::string name;
    int32_t location = -1;
    uint8_t type = 0;
    int32_t unit = 0;
  };

  struct UniformItem {
    std::string name;
    uint8_t type = 0;
    std::vector<float> values;  // length fixed by the first declaration
  };

  static constexpr size_t kMaxAttributes = 16;
  static constexpr size_t kMaxBlocks = 8;

  GLProgramNew() = default;
  ~GLProgramNew();
  GLProgramNew(const GLProgramNew&) = delete;
  GLProgramNew& operator=(const GLProgramNew&) = delete;

  void SetVertexShader(const std::string& text);
  void SetFragmentShader(const std::string& text);
  void SetExtensions(const std::string& text);

  void DeclareUniform(const std::string& name, UniformType type, const float* data, int32_t count, int32_t capacity);
  void SetFloat(const std::string& name, float v);
  void SetFloat2(const std::string& name, const glm::vec2& v);
  void SetFloat3(const std::string& name, const glm::vec3& v);
  void SetFloat4(const std::string& name, const glm::vec4& v);
  void SetFloat4Array(const std::string& name, const float* v, int32_t count, int32_t capacity);
  void SetMatrix(const std::string& name, const std::vector<float>& v);
  void SetUniform(const std::string& name, float v) { SetFloat(name, v); }
  void SetUniform(const std::string& name, const glm::vec2& v) { SetFloat2(name, v); }
  void SetUniform(const std::string& name, const glm::vec3& v) { SetFloat3(name, v); }
  void SetUniform(const std::string& name, const glm::vec4& v) { SetFloat4(name, v); }
  void SetUniform(const std::string& name, const std::vector<float>& v) { SetMatrix(name, v); }

  // The registry its stages are expanded from when it is built (ShaderSourceManager::Expand):
  // the avatar materials' programs are given their item's; a program given none, or whose item is
  // gone, uses its stage texts as written. Ignored while `program` is nonzero.
  void SetShaderSources(std::weak_ptr<const ShaderSourceManager> registry);
  bool GetShaderCodeFromShaderSourceManager(const std::string& stage, std::string& code, const std::string& prelude);
  bool CreateProgram() { return CreateProgram({}, 0); }
  bool CreateProgram(const std::vector<uint8_t>& binary, uint32_t format);

  // Program binary cache: the file is <cache directory>/<key>.bin, key a 40-digit SHA-1.
  bool CreateBinaryProgram(const std::string& key);
  void WriteProgramBinaryToFile(std::string key);
  // The same at a path the host chose: true when the program existed or loaded from the file;
  // else it is built from its sources, the file written anew, and false.
  bool CreateBinaryProgramAtPath(const std::string& path);
  // Builds the program through the binary file at `path` when `use_binary`, else from its
  // sources. True when a program exists afterwards: one built from its sources counts, also when
  // its binary file had to be written anew.
  bool Build(bool use_binary, const std::string& path);
  void WriteProgramBinaryToPath(const std::string& path);

  void clearUniform();
  static bool ClearGLResource() { return true; }

  // Per draw.
  void SetTexture(const std::string& sampler, uint32_t texture);
  void SetUniformBuffer(const std::string& block, int32_t buffer);
  void updateUniformBuffer(const std::string& block, std::vector<uint8_t>& bytes) const;
  void SetInstanceCount(uint32_t count) { instanceCount = count; }
  void SetVAO(uint32_t vao);
  bool DrawElements(uint32_t indexBuffer, uint32_t indexType, uint32_t mode, int32_t count, const void* indices);
  // For draws whose colour writes are all masked off: this program's vertex stage with a fragment
  // stage that writes nothing (its colour would be undefined anywhere else), made on first use and
  // kept with this program; null when this program's fragment stage may discard or write depth
  // (what such a draw writes then depends on it), or cannot be had.
  const std::shared_ptr<GLProgramNew>& DepthOnly();

  std::vector<uint8_t> vertexCode;
  std::vector<uint8_t> fragmentCode;
  uint8_t compiledStages = 0;
  std::array<AttributeInfo, kMaxAttributes> attributes;
  std::array<UniformBufferInfo, kMaxBlocks> uniformBuffers;
  std::vector<std::vector<uint8_t>> blockStaging;
  std::vector<UniformInfo> blockUniforms;
  std::vector<SamplerInfo> samplers;
  std::map<std::string, UniformItem> uniforms;
  std::unordered_map<std::string, uint32_t> textures;
  std::string vertexShader;
  std::string fragmentShader;
  std::string extensions;
  uint32_t instanceCount = 1;
  bool fromBinary = false;
  // Its last build was refused for want of its caller's time: a cache keeping it builds it again
  // at the next call with a whole budget.
  bool refusedForNow = false;
  uint32_t program = 0;
  std::shared_ptr<GLProgramNew> depthOnly;
  bool depthOnlyTried = false;

 private:
  std::weak_ptr<const ShaderSourceManager> shaderSources_;

  std::string StagePrelude(bool fragment) const;
  // Its texts pass the shader check and its program the shader trial; one line says why not.
  bool TextsAdmitted() const;
  bool CompileAndLink();
  void Introspect();
  void ReadAttributes();
  void ReadUniformBlocks();
  void ReadSamplers();
  void StageBlocks();
  void BindTextures() const;
};

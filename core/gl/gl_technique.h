// Shader technique: a vertex and a fragment body plus declarations collected from its
// setters, assembled into one program at the first draw, with named uniforms kept on it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "core/gl/gl_shader_prelude.h"
#include "script/value_reader.h"

class GLBuffer;
class ShaderSourceManager;

enum UnifromType : int32_t {
  UNIFORM_FLOAT = 0,
  UNIFORM_VEC2 = 1,
  UNIFORM_VEC3 = 2,
  UNIFORM_VEC4 = 3,
  UNIFORM_FLOAT_ARRAY = 4,
  UNIFORM_VEC2_ARRAY = 5,
  UNIFORM_VEC3_ARRAY = 6,
  UNIFORM_VEC4_ARRAY = 7,
  UNIFORM_MAT4 = 10,
  UNIFORM_FEATURE = 11,
};

// Where a uniform sits in one uniform block.
struct TBlockOffset {
  int32_t blockIndex = 0;
  int32_t offset = 0;
  int32_t arrayStride = 0;  // bytes between array elements in the block; 0 when not an array
};

struct TUniformItem {
  std::string name;
  UnifromType type = UNIFORM_FLOAT;
  std::shared_ptr<float[]> data;  // count floats; copies of the item share it
  int32_t count = 0;
  bool inBlock = false;
  bool active = false;  // set since the last draw
  // What it held at the last draw, kept while values set since wait for the next one, and whether
  // it was declared since: a pass that ends before its draw puts it back (DiscardPendingDraw).
  std::shared_ptr<float[]> drawn;
  bool declaredSinceDraw = false;
  int32_t location = -1;
  std::map<int32_t, TBlockOffset> blockOffsets;

  std::string GetShaderStr(bool inBlockFlag) const;
};

struct TDeclItem {
  std::string decl;
  std::string declGLES3;
  std::string name;
  std::function<void(int32_t)> apply;
  // A texture's declaration: the GL target and texture its sampler is bound to (0 for any other).
  uint32_t textureTarget = 0;
  uint32_t texture = 0;
};

struct TUniformBuffer {
  uint32_t blockIndex = 0;
  uint32_t buffer = 0;
  int32_t size = 0;
  uint32_t bindingPoint = 0;
  std::unique_ptr<uint8_t[]> data;
};

struct TDataHolder {
  uint32_t shortIndices = 0;
  uint32_t count = 0;
  const void* data = nullptr;
};

class GLTechniqueBase;

// While it lives, the texts the library sets on a technique whose texts were the library's own
// keep them so (GLTechniqueBase::MarkLibraryText): the quad's vertex shader and varyings a draw sets.
class LibraryTextScope {
 public:
  explicit LibraryTextScope(GLTechniqueBase& technique);
  ~LibraryTextScope();
  LibraryTextScope(const LibraryTextScope&) = delete;
  LibraryTextScope& operator=(const LibraryTextScope&) = delete;

 private:
  GLTechniqueBase& technique_;
  bool library_;
};

class GLTechniqueBase {
 public:
  GLTechniqueBase() = default;
  ~GLTechniqueBase();
  GLTechniqueBase(const GLTechniqueBase&) = delete;
  GLTechniqueBase& operator=(const GLTechniqueBase&) = delete;

  static bool ClearGLResource();
  void clearUniform();

  // Declarations and shader texts.
  void Declare(const std::string& decl, const std::string& name, std::function<void(int32_t)> apply);
  void DeclareWithGLES3(const std::string& decl, const std::string& declGLES3, const std::string& name,
                        std::function<void(int32_t)> apply);
  void DeclareUniform(const std::string& name, UnifromType type, const float* values, int32_t n, bool useBlock,
                      int32_t capacity);
  void SetExtensions(const std::string& text);
  void SetVertexShader(const std::string& text);
  void SetFragmentShader(const std::string& text);
  void SetVarying(const std::string& text);
  // The registry its build expands its stages from, in place of its item's (a technique no item
  // holds, the library's included, has none otherwise).
  void SetShaderSources(std::weak_ptr<const ShaderSourceManager> registry) { shaderSources_ = std::move(registry); }
  // A stage expanded from that registry (ShaderSourceManager::Expand) with the features this
  // technique's uniforms switch on; false, `code` left alone, without one or a name of it.
  bool GetShaderCodeFromShaderSourceManager(const std::string& stage, std::string& code, const std::string& header);
  bool createProgram(const std::vector<uint8_t>& binary, uint32_t binaryFormat);
  // Program binary cache: the file is <cache directory>/<key>.bin, key a 40-digit SHA-1.
  bool CreateBinaryProgram(const std::string& key);
  void WriteProgramBinaryToFile(std::string key);

  // Uniform values and textures; recorded now, sent at the next draw.
  void SetFloat(const std::string& name, float v);
  void SetFloat2(const std::string& name, const glm::vec2& v);
  void SetFloat3(const std::string& name, const glm::vec3& v);
  void SetFloat4(const std::string& name, const glm::vec4& v);
  void SetUniform(const std::string& name, float v) { SetFloat(name, v); }
  void SetUniform(const std::string& name, const glm::vec2& v) { SetFloat2(name, v); }
  void SetUniform(const std::string& name, const glm::vec3& v) { SetFloat3(name, v); }
  void SetUniform(const std::string& name, const glm::vec4& v) { SetFloat4(name, v); }
  void SetUniform(const std::string& name, const std::vector<float>& v) { SetMatrix(name, v); }
  void SetFloatArray(const std::string& name, const std::vector<float>& v);
  void SetFloat2Array(const std::string& name, const std::vector<float>& v);
  void SetFloat3Array(const std::string& name, const std::vector<float>& v);
  void SetFloat4Array(const std::string& name, const std::vector<float>& v);
  void SetFloatArray(const std::string& name, const float* values, int32_t n);  // a vec4 array
  void SetMatrix(const std::string& name, const std::vector<float>& v);
  void SetTexture(const std::string& name, const std::string& samplerType, uint32_t target, uint32_t texture);
  void SetTexture2D(const std::string& name, uint32_t texture);
  void SetTextureCube(const std::string& name, uint32_t texture);
  void SetTextureOES(const std::string& name, uint32_t texture);
  void SetUniformMapV2(const std::map<std::string, std::vector<float>>& values);
  void setUniforms();
  void InActiveAllUniforms();
  static uint32_t GetBindingPoint();
  static void RecycleBindingPoint(uint32_t point);
  static bool IsSupportCubemapLod() { return true; }

  // Vertex streams, index data and drawing.
  uint32_t CreateProgram();
  void SetVertexPointer(const std::string& name, int32_t size, int32_t type, int32_t normalized, int32_t stride,
                        const void* pointer);
  void SetVertexPointerWithBuffer(uint32_t buffer, const std::string& name, int32_t size, int32_t type,
                                  int32_t normalized, int32_t stride, const void* pointer);
  void SwitchVBO(uint32_t buffer);
  void SetIndexBuffer(uint32_t buffer, const void* offset, int32_t type);
  void SetIndexBuffer(uint32_t buffer, const TDataHolder& holder);
  void SetIndexArray(const uint16_t* indices, uint32_t count);
  void SetIndexArray(const uint32_t* indices, uint32_t count);
  void createESIndexBuffer(uint32_t mode, int32_t vertexCount);
  void SetInstanceCount(int32_t count) { instanceCount = count < 0 ? 0u : static_cast<uint32_t>(count); }
  bool Draw(uint32_t vertexBuffer, uint32_t mode, int32_t count);
  bool DrawBuffer(GLBuffer* buffer, uint32_t mode, int32_t count);
  bool DrawScreenQuad(bool setVertexShader);
  bool DrawScreenQuadQuick(uint32_t texture);
  // Drops the declarations and index data pending for the next draw, without drawing.
  void DiscardPendingDraw();

  // Declarations pending for the next draw.
  size_t PendingDeclCount() const { return pendingCount_; }
  const TDeclItem& PendingDecl(size_t i) const { return decls[i]; }

  uint32_t program = 0;
  std::string precision = "mediump";
  std::map<std::string, int32_t> locations;
  bool createFailed = false;
  // Its last build was refused (its text by the shader check, or its program for room or by the
  // shader trial), not failed.
  bool buildRefused = false;
  // Why the shader trial refused its program (core/gl/shader_trial.h); empty when it did not.
  std::string buildRefusal;

  // The texts it holds now are the library's own: while they stay as they are, its program is not
  // built in the shader trial first. A text that changes since, by whatever code, is tried.
  void MarkLibraryText();
  bool HoldsLibraryText() const;
  std::map<std::string, TUniformItem> uniforms;
  std::vector<std::unique_ptr<TUniformBuffer>> uniformBuffers;
  std::string vertexShader;
  std::string fragmentShader;
  std::string varyings;
  std::string varyingsGLES3;
  std::string extensions;
  uint32_t attributeCount = 0;
  uint32_t nextAttributeLocation = 0;
  uint32_t nextTextureUnit = 0;
  uint32_t indexType = 0x500;
  uint32_t indexBuffer = 0;
  TDataHolder indexData;
  uint32_t instanceCount = 1;
  bool fromBinary = false;
  // Its owner is charged for its program by name (modules/webgl/ngl_namespaces.h): its build charges
  // nothing more.
  bool chargedByName = false;
  // What its uniforms keep, counted against the item whose script set them until they are cleared
  // or the technique goes: the entry and name of each, its values and the copy a draw keeps aside.
  kelo::HeldCopy scriptUniforms;
  static uint64_t KeptUniformBytes(size_t nameBytes, uint64_t floats, bool drawn);
  uint64_t KeptUniformsBytes() const;

  static uint32_t g_screen_quad_vbo;
  static std::map<uint32_t, int32_t>& binding_point_used_map;

 private:
  struct AttribSpec {
    uint32_t buffer;  // 0: the pointer is taken in whatever GL_ARRAY_BUFFER the draw has bound
    bool withBuffer;
    int32_t size, type, normalized, stride;
    const void* pointer;
  };

  TDeclItem& NextDecl();
  // Entered among the techniques with something set for their next draw (core/gl/pending_draws.h),
  // and left once it is drawn or dropped.
  void NotePending();
  void ForgetPending();
  // A draw of a technique whose build failed: what was declared for it goes; false.
  bool DropFailedDraw();
  void AddAttribute(const AttribSpec& attrib, const std::string& name);
  void ApplyAttribute(size_t slot, int32_t location);
  void BindTexture(uint32_t target, uint32_t texture, int32_t location);
  void DeclareValues(const std::string& name, UnifromType type, const float* values, int32_t n);
  void AssembleStages(bool vertexFromRegistry, bool fragmentFromRegistry, std::string& vs, std::string& fs);
  void BindAttributes(uint32_t prog);
  void ReadUniformBlocks();
  void ResetPerDraw();
  int32_t StreamVertexCount(int32_t count) const;

  std::weak_ptr<const ShaderSourceManager> shaderSources_;
  std::vector<TDeclItem> decls;  // the first pendingCount_ items are pending; the rest are kept for reuse
  size_t pendingCount_ = 0;
  size_t pendingSlot_ = SIZE_MAX;  // its place among the techniques with something pending
  std::vector<AttribSpec> attribSpecs_;  // slot per pending attribute declaration
  size_t attribCount_ = 0;
  uint32_t boundArrayBuffer_ = 0;  // GL_ARRAY_BUFFER while the draw runs its declarations
  int32_t streamVertices_ = 0;     // vertices a core-profile draw streams from client arrays
  std::vector<std::string> varyingDecls_;  // 'vec2 st' forms, for the GL 3 stage inputs/outputs
  std::unique_ptr<uint8_t[]> quadIndices_;  // createESIndexBuffer's list, kept for the draw
  // Its vertex, fragment, extension and varying texts when they were marked as the library's.
  std::optional<std::array<std::string, 4>> libraryText_;
  kelo::GLSLLayout layout_ = kelo::GLSLLayout::Legacy;
};

// What the avatar scene's particle effects share: their program, named GL buffers that keep a
// CPU copy of what they hold, the one-time lazy creation of both, the GL state a particle draw
// runs under, and the small interpolation and vector helpers the effects animate with. Everything
// runs on the GL thread inside the avatar frame; GL names are queued for deletion, never deleted
// on the spot.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "core/backend/opengl/gl_backend.h"

class CRawItem;
class GLProgram;

namespace Controller {

enum class BufferType : int32_t { ArrayBuffer = 0, IndexBuffer = 1 };
enum class BufferDataType : int32_t { Float = 0, UnsignedByte = 1, UnsignedShort = 2, Short = 3 };

// Bytes per element of a data type.
int32_t BufferElementSize(BufferDataType type);

// One named GL buffer and the CPU copy it is uploaded from.
struct BufferStruct {
  BufferStruct() = default;
  // Queues the GL buffer for deletion.
  ~BufferStruct();
  BufferStruct(const BufferStruct&) = delete;
  BufferStruct& operator=(const BufferStruct&) = delete;

  uint32_t buffer_id = 0;
  std::vector<uint8_t> data;
  int32_t usage = 0;
  int32_t count = 0;
  uint32_t target = 0;
  BufferDataType data_type = BufferDataType::Float;
};

class ParticleSystem {
 public:
  using Buffers = std::map<std::string, std::shared_ptr<BufferStruct>>;

  ParticleSystem(const ParticleSystem&) = delete;
  ParticleSystem& operator=(const ParticleSystem&) = delete;

  // Runs CreateGLResouces on the first call only.
  virtual void Initilize();
  virtual void CreateGLResouces() = 0;

  // Makes the GL buffer from count elements at data (copied; the caller keeps its array) and
  // files it under name, replacing (and queueing for deletion) one filed there before.
  void createBuffer(const std::string& name, BufferType type, const void* data, BufferDataType dataType, int count,
                    int usage);
  void releaseBuffer(const std::string& name);
  // Uploads the whole CPU copy again; a name not filed does nothing.
  void updateBufferToGL(const std::string& name);
  // Copies the buffer's size of bytes from data into the CPU copy, then uploads it.
  void updateBufferToGLWithData(const std::string& name, const void* data);
  // A new program from the two texts; false when it did not build (its GL name is then 0).
  bool CreateShader(const std::string& vertexSource, const std::string& fragmentSource);

  static float lerp(float a, float b, float t);
  static float smoothstepFacter(float t);
  // Up from 0 to 1 at t = 0.6, then down to 0.7 at t = 1.
  static float CircleSizeCurveFactor(float t);
  static float InvSqrt(float x);
  static float dotVectors(const std::vector<float>& a, const std::vector<float>& b);
  static std::vector<float> crossVectors(const std::vector<float>& a, const std::vector<float>& b);
  // Unit length; zero stays zero.
  static std::vector<float> normalize(const std::vector<float>& v);
  // The same on glm vectors, for the per-frame paths that make no heap copies.
  static glm::vec3 crossVectors(const glm::vec3& a, const glm::vec3& b);
  static glm::vec3 normalize(const glm::vec3& v);
  static void Mul(float s, std::vector<float>& v);
  // The axis-angle rotation (unit axis, radians), row r column c at 4r + c, no translation.
  static std::vector<float> rotate(float angle, const std::vector<float>& axis);
  static void rotate(float angle, const glm::vec3& axis, float (&out)[16]);

  // The controller package the effects read their shaders from; null without a controller.
  static std::shared_ptr<CRawItem> ControllerPackage();
  // "#define PC_PLATFORM\n" first on the desktop platform tags.
  static std::string FragmentWithPlatform(std::string fragment);

  bool m_initialized = false;
  std::shared_ptr<GLProgram> m_program;
  Buffers m_buffers;
  std::string m_fragment_source;
  std::string m_vertex_source;

 protected:
  ParticleSystem() = default;
  ~ParticleSystem();

  uint32_t ProgramName() const;
  const BufferStruct* Buffer(const std::string& name) const;
  // A core profile draws only through a vertex array: the effect keeps one of its own, bound
  // for its draws while the scope lives, and the one bound before is put back.
  class VertexArrayScope {
   public:
    explicit VertexArrayScope(ParticleSystem& owner);
    ~VertexArrayScope();
    VertexArrayScope(const VertexArrayScope&) = delete;
    VertexArrayScope& operator=(const VertexArrayScope&) = delete;

   private:
    int32_t m_previous = 0;
    bool m_bound = false;
  };
  // Blending by source alpha, depth test LESS without depth writes, no culling, set through the
  // GL state cache; the cached states found are put back when the scope ends.
  class DrawStateScope {
   public:
    DrawStateScope();
    ~DrawStateScope();
    DrawStateScope(const DrawStateScope&) = delete;
    DrawStateScope& operator=(const DrawStateScope&) = delete;

   private:
    RasterState m_raster;
    BlendState m_blend;
    DepthStencilState m_depth;
  };
  // Points an enabled attribute at the named buffer; a location of -1 or a missing buffer
  // does nothing.
  static void Attribute(int32_t location, const BufferStruct* buffer, int components, uint32_t type);
  static void DisableAttribute(int32_t location);

 private:
  uint32_t m_vao = 0;
};

}  // namespace Controller

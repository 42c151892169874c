/*
 * Holds the GL side of a particle effect: a program, buffers filed by name with a byte copy beside
 * each, and a vertex array made when first needed. Initilize has the derived CreateGLResouces fill
 * these in once, through CreateShader and createBuffer. A draw then opens the two scopes, points
 * attributes at filed buffers, and lets the scopes put back what they found. The vector helpers at
 * the end keep no state and read three elements without checking a vector's length.
 */
#include "modules/avt_components/scene/particle_system.h"

#include <array>
#include <cmath>
#include <cstring>

#include "core/gl/context_seam.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_buffer.h"
#include "core/gl/gl_capabilities.h"
#include "core/gl/gl_shader.h"
#include "core/gl/gl_shader_prelude.h"
#include "core/kelo_context.h"
#include "modules/avt_components/controller/controller_manager.h"
#include "utils/version.h"

namespace Controller {

namespace {

// Indexed by BufferDataType, so the order must follow the enum: Float 4, UnsignedByte 1,
// UnsignedShort 2, Short 2.
constexpr std::array<int32_t, 4> kElementSizes{4, 1, 2, 2};
constexpr std::array<const char*, 5> kDesktopPlatforms{"win64", "win32", "linux", "linux64", "mac"};
constexpr char kPlatformDefine[] = "#define PC_PLATFORM\n";

}  // namespace

int32_t BufferElementSize(BufferDataType type) {
  const auto index = static_cast<size_t>(type);
  return index < kElementSizes.size() ? kElementSizes[index] : 0;
}

BufferStruct::~BufferStruct() {
  if (buffer_id != 0) kelo::QueueGLDelete(kelo::GLObjectKind::kBuffer, buffer_id);
  buffer_id = 0;
}

ParticleSystem::~ParticleSystem() {
  if (m_vao != 0) kelo::QueueGLDelete(kelo::GLObjectKind::kVertexArray, m_vao);
}

void ParticleSystem::Initilize() {
  if (m_initialized) return;
  CreateGLResouces();
  // Set whether or not CreateGLResouces could load its shaders, so a failed load is not tried
  // again on later calls.
  m_initialized = true;
}

// A negative count or unknown data type returns before m_buffers is touched, so a buffer already
// under that name survives. Otherwise 18 floats, for example, make 72 bytes, and the new record
// takes the name; the old one queues its GL buffer once its last owner lets go.
void ParticleSystem::createBuffer(const std::string& name, BufferType type, const void* data, BufferDataType dataType,
                                  int count, int usage) {
  while (glGetError() != GL_NO_ERROR) {
  }
  const int32_t size = BufferElementSize(dataType);
  if (count < 0 || size == 0) return;
  const uint32_t bytes = static_cast<uint32_t>(size) * static_cast<uint32_t>(count);
  auto record = std::make_shared<BufferStruct>();
  if (type == BufferType::ArrayBuffer) {
    record->buffer_id = GLBuffer::createArrayBuffer(data, bytes, usage);
    record->target = GL_ARRAY_BUFFER;
  } else {
    record->buffer_id = GLBuffer::createIndexBuffer(data, bytes, usage);
    record->target = GL_ELEMENT_ARRAY_BUFFER;
  }
  record->count = count;
  record->data_type = dataType;
  record->usage = usage;
  const auto* first = static_cast<const uint8_t*>(data);
  // Null data still gives a zeroed copy of the full size, which updateBufferToGLWithData can fill
  // later.
  if (first) record->data.assign(first, first + bytes);
  else record->data.assign(bytes, 0);
  m_buffers[name] = std::move(record);
}

void ParticleSystem::releaseBuffer(const std::string& name) { m_buffers.erase(name); }

// glBufferData replaces the whole store, with the usage given at creation. The target is left with
// nothing bound, so a caller relying on an earlier binding has to bind again.
void ParticleSystem::updateBufferToGL(const std::string& name) {
  auto it = m_buffers.find(name);
  if (it == m_buffers.end() || !it->second) return;
  const BufferStruct& b = *it->second;
  glBindBuffer(b.target, b.buffer_id);
  glBufferData(b.target, static_cast<GLsizeiptr>(b.data.size()), b.data.data(), static_cast<GLenum>(b.usage));
  glBindBuffer(b.target, 0);
}

void ParticleSystem::updateBufferToGLWithData(const std::string& name, const void* data) {
  auto it = m_buffers.find(name);
  if (it == m_buffers.end() || !it->second || !data) return;
  // No length is passed: data must hold at least as many bytes as the copy, 48 for a buffer of 12
  // floats.
  std::memcpy(it->second->data.data(), data, it->second->data.size());
  updateBufferToGL(name);
}

bool ParticleSystem::CreateShader(const std::string& vertexSource, const std::string& fragmentSource) {
  // The former program is let go before the build, so after a failure ProgramName gives 0 and not
  // an older program.
  m_program = std::make_shared<GLProgram>();
  // Texts without a version line get the context's, so one package text builds everywhere.
  m_program->Create(kelo::ApplyShaderPrelude(vertexSource, GL_VERTEX_SHADER, kelo::GLSLLayout::Legacy),
                    kelo::ApplyShaderPrelude(fragmentSource, GL_FRAGMENT_SHADER, kelo::GLSLLayout::Legacy));
  return m_program->program != 0;
}

uint32_t ParticleSystem::ProgramName() const { return m_program ? m_program->program : 0u; }

const BufferStruct* ParticleSystem::Buffer(const std::string& name) const {
  auto it = m_buffers.find(name);
  return it == m_buffers.end() ? nullptr : it->second.get();
}

std::shared_ptr<CRawItem> ParticleSystem::ControllerPackage() {
  const uint32_t handle = ControllerManager::GetInstance().m_controller_handle;
  // Zero means no controller; a handle above INT32_MAX would not fit the int that ItemAt is given.
  if (handle == 0 || handle > static_cast<uint32_t>(INT32_MAX)) return nullptr;
  return g_context.ItemAt(static_cast<int>(handle));
}

std::string ParticleSystem::FragmentWithPlatform(std::string fragment) {
  for (const char* tag : kDesktopPlatforms)
    if (kelo::Platform::ARCH == tag) return kPlatformDefine + fragment;
  return fragment;
}

ParticleSystem::VertexArrayScope::VertexArrayScope(ParticleSystem& owner) {
  // Without a core profile m_bound stays false, so the destructor leaves the vertex array binding
  // alone.
  if (!kelo::IS_CORE_PROFILE) return;
  if (owner.m_vao == 0) glGenVertexArrays(1, &owner.m_vao);
  glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &m_previous);
  glBindVertexArray(owner.m_vao);
  m_bound = true;
}

ParticleSystem::VertexArrayScope::~VertexArrayScope() {
  if (m_bound) glBindVertexArray(static_cast<GLuint>(m_previous));
}

ParticleSystem::DrawStateScope::DrawStateScope() {
  GLBackend& backend = GLBackend::getInstance();
  m_raster = backend.rasterState;
  m_blend = backend.blendState;
  m_depth = backend.depthStencilState;

  // Working on copies keeps the fields not set below, such as the blend targets after the first,
  // as they were found. The members hold the untouched originals for the destructor.
  RasterState raster = m_raster;
  raster.cullMode = 0;
  BlendState blend = m_blend;
  RenderTargetBlend& t = blend.targets[0];
  t.blendEnable = 1;
  t.colorOp = t.alphaOp = Kelo::kAdd;
  t.srcColor = t.srcAlpha = Kelo::kSrcAlpha;
  t.dstColor = t.dstAlpha = Kelo::kOneMinusSrcAlpha;
  DepthStencilState depth = m_depth;
  depth.depthTestEnable = 1;
  depth.depthWriteEnable = 0;
  depth.depthFunc = kLess;
  PushIfChanged(backend.rasterState, raster, &GLBackend::SetRasterStateSlow);
  PushIfChanged(backend.blendState, blend, &GLBackend::SetBlendStateSlow);
  PushIfChanged(backend.depthStencilState, depth, &GLBackend::SetDepthStencilStateSlow);
}

ParticleSystem::DrawStateScope::~DrawStateScope() {
  GLBackend& backend = GLBackend::getInstance();
  PushIfChanged(backend.rasterState, m_raster, &GLBackend::SetRasterStateSlow);
  PushIfChanged(backend.blendState, m_blend, &GLBackend::SetBlendStateSlow);
  PushIfChanged(backend.depthStencilState, m_depth, &GLBackend::SetDepthStencilStateSlow);
}

void ParticleSystem::Attribute(int32_t location, const BufferStruct* buffer, int components, uint32_t type) {
  if (location < 0 || !buffer) return;
  // glVertexAttribPointer records the buffer bound at that moment, so the bind has to come first.
  // Stride 0 means tightly packed values, and the null pointer is offset 0 in that buffer.
  glBindBuffer(GL_ARRAY_BUFFER, buffer->buffer_id);
  glVertexAttribPointer(static_cast<GLuint>(location), components, type, GL_FALSE, 0, nullptr);
  glEnableVertexAttribArray(static_cast<GLuint>(location));
}

void ParticleSystem::DisableAttribute(int32_t location) {
  if (location >= 0) glDisableVertexAttribArray(static_cast<GLuint>(location));
}

float ParticleSystem::lerp(float a, float b, float t) { return (1.0f - t) * a + b * t; }

float ParticleSystem::smoothstepFacter(float t) {
  // This is 3t^2 - 2t^3 without clamping, so t should lie within 0 to 1; 0.5 gives 0.75 - 0.25 =
  // 0.5.
  const float t2 = t * t;
  return 3.0f * t2 - (t2 + t2) * t;
}

float ParticleSystem::CircleSizeCurveFactor(float t) {
  const double td = t;
  if (td < 0.6) return static_cast<float>(td / 0.6);
  // The branches meet at 0.6, where 0.4 * 0.75 + 0.7 is 1; at t = 0.8 the result is 0.85.
  const float rest = 1.0f - t;
  return static_cast<float>(static_cast<double>(rest) * 0.7500000000000001 + 0.7);
}

float ParticleSystem::InvSqrt(float x) { return 1.0f / std::sqrt(x); }

float ParticleSystem::dotVectors(const std::vector<float>& a, const std::vector<float>& b) {
  return (a[0] * b[0] + a[1] * b[1]) + a[2] * b[2];
}

glm::vec3 ParticleSystem::crossVectors(const glm::vec3& a, const glm::vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

glm::vec3 ParticleSystem::normalize(const glm::vec3& v) {
  // A zero vector would otherwise divide by zero. (3, 0, 4) gives a sum of 25, a factor of 0.2 and
  // the result (0.6, 0, 0.8).
  if (v[0] == 0.0f && v[1] == 0.0f && v[2] == 0.0f) return glm::vec3(0.0f);
  const double x = v[0], y = v[1], z = v[2];
  const float sum = static_cast<float>(z * z + (y * y + x * x));
  const float s = 1.0f / std::sqrt(sum);
  return {v[0] * s, v[1] * s, v[2] * s};
}

std::vector<float> ParticleSystem::crossVectors(const std::vector<float>& a, const std::vector<float>& b) {
  const glm::vec3 c = crossVectors(glm::vec3(a[0], a[1], a[2]), glm::vec3(b[0], b[1], b[2]));
  return {c.x, c.y, c.z};
}

std::vector<float> ParticleSystem::normalize(const std::vector<float>& v) {
  const glm::vec3 n = normalize(glm::vec3(v[0], v[1], v[2]));
  return {n.x, n.y, n.z};
}

void ParticleSystem::Mul(float s, std::vector<float>& v) {
  v[0] *= s;
  v[1] *= s;
  v[2] *= s;
}

// A zero axis leaves cos(angle) on the first three diagonal entries. A quarter turn about z puts
// -1 at index 1 and 1 at index 4; glm stores columns first, so it reads the same 16 floats as the
// transpose, which turns the other way.
void ParticleSystem::rotate(float angle, const glm::vec3& axis, float (&out)[16]) {
  const float x = axis[0], y = axis[1], z = axis[2];
  const float s = std::sin(angle), c = std::cos(angle), C = 1.0f - c;
  const float m[16] = {C * x * x + c,     C * x * y - s * z, C * x * z + s * y, 0.0f,  //
                       C * x * y + s * z, C * y * y + c,     C * y * z - s * x, 0.0f,  //
                       C * x * z - s * y, C * y * z + s * x, C * z * z + c,     0.0f,  //
                       0.0f,              0.0f,              0.0f,              1.0f};
  std::memcpy(out, m, sizeof m);
}

std::vector<float> ParticleSystem::rotate(float angle, const std::vector<float>& axis) {
  float m[16];
  rotate(angle, glm::vec3(axis[0], axis[1], axis[2]), m);
  return std::vector<float>(m, m + 16);
}

}  // namespace Controller

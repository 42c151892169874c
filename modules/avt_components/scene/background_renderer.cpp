/*
 * Builds and keeps the GL programs, vertex buffers and vertex arrays that backgrounds are drawn
 * with. The constructor stores the shader sources and vertex layouts, then EnsureGLResources makes
 * the fixed programs and the quad and cube geometry. Programs for animated layers are made on
 * demand, one per combination of shape and switches, and cached by a text key. ReleaseGLResources
 * queues the GL names for deletion and clears them, which is what lets EnsureGLResources build
 * everything again later; the stored sources survive for that purpose.
 */
#include "modules/avt_components/scene/background_renderer.h"

#include <memory>

#include "core/gl/context_seam.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_buffer.h"
#include "core/gl/gl_program_new.h"
#include "core/gl/gl_shader_prelude.h"
#include "core/gl/gl_texture.h"

namespace Controller {

namespace {

// Four corners of two floats, listed in order round the square. MakeGeometry creates no index
// buffer for them, so a draw depends on this order.
constexpr float kQuad[8] = {-1.0f, -1.0f, 1.0f, -1.0f, 1.0f, 1.0f, -1.0f, 1.0f};

// Six faces of four corners, three floats each: 6 * 4 * 3 = 72. Faces share no corners, and
// kCubeIndices depends on the order within each face.
constexpr float kCube[72] = {
    -0.5f, 0.5f,  0.5f,  -0.5f, -0.5f, 0.5f,  0.5f,  -0.5f, 0.5f,  0.5f,  0.5f,  0.5f,   // front
    -0.5f, 0.5f,  -0.5f, -0.5f, -0.5f, -0.5f, 0.5f,  -0.5f, -0.5f, 0.5f,  0.5f,  -0.5f,  // back
    -0.5f, 0.5f,  -0.5f, -0.5f, -0.5f, -0.5f, -0.5f, 0.5f,  0.5f,  -0.5f, -0.5f, 0.5f,   // left
    0.5f,  0.5f,  0.5f,  0.5f,  -0.5f, 0.5f,  0.5f,  -0.5f, -0.5f, 0.5f,  0.5f,  -0.5f,  // right
    -0.5f, 0.5f,  -0.5f, -0.5f, 0.5f,  0.5f,  0.5f,  0.5f,  0.5f,  0.5f,  0.5f,  -0.5f,  // top
    -0.5f, -0.5f, 0.5f,  0.5f,  -0.5f, 0.5f,  -0.5f, -0.5f, -0.5f, 0.5f,  -0.5f, -0.5f,  // bottom
};

// Two triangles per face, where face k uses corners 4k to 4k + 3. The left and bottom faces list
// their corners in zigzag order, so their last two indices are swapped: 8, 9, 11 and 8, 11, 10,
// where the front face has 0, 1, 2 and 0, 2, 3.
constexpr uint16_t kCubeIndices[BackgroundRenderer::kCubeIndexCount] = {
    0,  1,  2,  0,  2,  3,  4,  5,  6,  4,  6,  7,  8,  9,  11, 8,  11, 10,
    12, 13, 14, 12, 14, 15, 16, 17, 18, 16, 18, 19, 20, 22, 23, 20, 23, 21};

// Index 0 is the circle; a shape outside the table adds no define.
constexpr const char* kShapeDefines[] = {"#define BA_SHAPE_CIRCLE\n", "#define BA_SHAPE_BOX\n",
                                         "#define BA_SHAPE_TRIANGLE\n", "#define BA_SHAPE_CIRCLE_WIRE\n",
                                         "#define BA_SHAPE_TRIANGLE_WIRE\n"};
// In parameter order.
constexpr const char* kSwitchDefines[] = {"#define BA_USE_LOOK_UP_TEX\n",     "#define BA_USE_COL_TEX\n",
                                          "#define BA_USE_SYMMETRY\n",        "#define BA_USE_LOOKUP_ALPHA\n",
                                          "#define BA_USE_PROCESS_SAMPLE\n",  "#define BA_USE_BINARY_PROCESS\n",
                                          "#define BA_USE_STRAGHT_SAMPLE\n"};

std::shared_ptr<GLProgramNew> NewProgram(const std::string& vertex, const std::string& fragment) {
  auto program = std::make_shared<GLProgramNew>();
  program->SetVertexShader(vertex);
  program->SetFragmentShader(fragment);
  return program;
}

// Generates a vertex array that reads the layout from buffer.
uint32_t MakeVertexArray(const std::array<VertexAttribute, 16>& attributes, uint32_t buffer) {
  uint32_t vao = 0;
  glGenVertexArrays(1, &vao);
  // Bound before the layout is set, because the attribute pointers and enables are recorded in the
  // bound vertex array. The index buffer binding is part of that state too and is not set here, so
  // a cube draw has to bind cubeIBO after cubeVAO.
  glBindVertexArray(vao);
  SetUpVertexLayout(attributes, buffer);
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  return vao;
}

// Clearing the name makes a second release queue nothing, and makes the zero test in
// EnsureGLResources succeed again.
void Queue(kelo::GLObjectKind kind, uint32_t& name) {
  if (name != 0) kelo::QueueGLDelete(kind, name);
  name = 0;
}

}  // namespace

// The position in the array is the attribute location in the shader; a kNone entry leaves its
// location untouched.
void SetUpVertexLayout(const std::array<VertexAttribute, 16>& attributes, uint32_t buffer) {
  for (GLuint location = 0; location < attributes.size(); ++location) {
    const VertexAttribute& a = attributes[location];
    if (a.semantic == VertexAttribute::kNone) continue;
    // glVertexAttribPointer captures the buffer bound at the time of the call, so the binding has
    // to come first. The offset it takes is in bytes within that buffer, passed as a pointer.
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glVertexAttribPointer(location, VertexAttribute::Components(a.format), VertexAttribute::GLType(a.format), GL_FALSE,
                          static_cast<GLsizei>(a.stride), reinterpret_cast<const void*>(uintptr_t{a.offset}));
    glEnableVertexAttribArray(location);
  }
}

BackgroundRenderer::BackgroundRenderer(const std::string& vertexSource, const std::string& fragmentSource,
                                       const std::string& vertexSource3D, const std::string& fragmentSource3D,
                                       const std::string& animationFragmentSource)
    : vertexShaderSource(vertexSource),
      animationFragmentSource(animationFragmentSource),
      m_fragment_source(fragmentSource),
      m_vertex_source_3d(vertexSource3D),
      m_fragment_source_3d(fragmentSource3D) {
  // Both layouts have to be filled before EnsureGLResources, as MakeGeometry bakes them into the
  // vertex arrays. Positions are tightly packed: 8 bytes a corner for the quad and 12 for the
  // cube.
  quadAttributes[0] = {VertexAttribute::kPosition, 0, 2 * sizeof(float), VertexAttribute::kFloat2};
  cubeAttributes[0] = {VertexAttribute::kPosition, 0, 3 * sizeof(float), VertexAttribute::kFloat3};
  EnsureGLResources();
}

BackgroundRenderer::~BackgroundRenderer() { ReleaseGLResources(); }

void BackgroundRenderer::MakePrograms() {
  programs["default"] = NewProgram(vertexShaderSource, m_fragment_source);
  // The define goes after a "#version" line, which must stay first.
  programs["USE_POSTPROCESSING"] =
      NewProgram(vertexShaderSource, kelo::InsertAfterVersionLine(m_fragment_source, "#define USE_POSTPROCESSING\n"));
  // Made last, and EnsureGLResources tests this one alone as the sign that all the fixed programs
  // exist.
  program3D = NewProgram(m_vertex_source_3d, m_fragment_source_3d);
}

void BackgroundRenderer::MakeGeometry() {
  quadVBO = GLBuffer::createArrayBuffer(kQuad, sizeof kQuad, GL_STATIC_DRAW);
  quadVAO = MakeVertexArray(quadAttributes, quadVBO);
  cubeVBO = GLBuffer::createArrayBuffer(kCube, sizeof kCube, GL_STATIC_DRAW);
  cubeIBO = GLBuffer::createIndexBuffer(kCubeIndices, sizeof kCubeIndices, GL_STATIC_DRAW);
  cubeVAO = MakeVertexArray(cubeAttributes, cubeVBO);
}

// Can be called repeatedly: each half is skipped while its marker is set. quadVBO stands for all
// the geometry, so the buffers and vertex arrays have to be made and released together.
void BackgroundRenderer::EnsureGLResources() {
  if (!program3D) MakePrograms();
  if (quadVBO == 0) MakeGeometry();
}

void BackgroundRenderer::ReleaseGLResources() {
  Queue(kelo::GLObjectKind::kBuffer, quadVBO);
  Queue(kelo::GLObjectKind::kBuffer, cubeVBO);
  Queue(kelo::GLObjectKind::kBuffer, cubeIBO);
  Queue(kelo::GLObjectKind::kVertexArray, quadVAO);
  Queue(kelo::GLObjectKind::kVertexArray, cubeVAO);
  // EnsureGLResources does not bring these back; CheckAndGetAnimShapeProgram remakes each at its
  // next request.
  animShapePrograms.clear();
  programs.clear();
  program3D.reset();
  // Its pixels went to GL at the upload: a new one is made on the next use.
  if (m_white) m_white->releaseGL();
  m_white.reset();
}

// The reference returned points into animShapePrograms, so it must not be held across
// ReleaseGLResources, which clears that map.
const std::shared_ptr<GLProgramNew>& BackgroundRenderer::CheckAndGetAnimShapeProgram(
    BackgroundAnimationLayer::Shape shape, bool useLookUpTex, bool useColTex, bool useSymmetry, bool useLookupAlpha,
    bool useProcessSample, bool useBinaryProcess, bool useStraightSample) {
  const bool switches[] = {useLookUpTex,     useColTex,        useSymmetry,      useLookupAlpha,
                           useProcessSample, useBinaryProcess, useStraightSample};
  m_key.clear();
  // The key is the shape's number followed by one mark per switch, in parameter order. Shape 1
  // with only useColTex on gives "1_0_1_0_0_0_0_0".
  m_key += std::to_string(static_cast<int32_t>(shape));
  for (bool on : switches) m_key += on ? "_1" : "_0";
  if (auto it = animShapePrograms.find(m_key); it != animShapePrograms.end()) return it->second;

  std::string fragment = animationFragmentSource;
  const int32_t index = static_cast<int32_t>(shape);
  // The enumerator's value is used as the index, so kShapeDefines has to follow the order of
  // Shape. Unlike USE_POSTPROCESSING, these defines go in front of the whole source.
  if (index >= 0 && index < static_cast<int32_t>(std::size(kShapeDefines))) fragment.insert(0, kShapeDefines[index]);
  for (size_t i = 0; i < std::size(switches); ++i)
    if (switches[i]) fragment.insert(0, kSwitchDefines[i]);
  return animShapePrograms.emplace(m_key, NewProgram(vertexShaderSource, fragment)).first->second;
}

uint32_t BackgroundRenderer::WhiteTexture() {
  if (!m_white) {
    // One RGBA texel of four bytes. The array deleter is needed because a shared_ptr to uint8_t
    // would otherwise free the new[] block with plain delete.
    std::shared_ptr<uint8_t> texel(new uint8_t[4]{255, 255, 255, 255}, std::default_delete<uint8_t[]>());
    m_white = std::make_shared<GLTexture>("background_white", texel, 1, 1, 0, 0, 0, 4);
    m_white->setLazy();
  }
  return m_white->GetTexture(0, false);
}

}  // namespace Controller

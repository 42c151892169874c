/*
 * Supplies what a pass needs for one quad draw: a target from ClearedPassTarget, a technique from
 * PassProgram::Get, and DrawPassQuad to put them together. The buffer id from FaceBoxQuad, or 0,
 * selects the area drawn. Buffers live in g_context under fixed names and are shared, so a face
 * box has to be drawn before the next one is filled.
 */
#include "modules/beautify/face_box_passes.h"

#include "core/gl/gl_api.h"
#include "core/gl/gl_buffer.h"
#include "core/gl/gl_render_target.h"
#include "core/gl/gl_script_technique.h"
#include "core/kelo_context.h"
#include "modules/beautify/beautify_pass_support.h"
#include "modules/beautify/beauty_warp_buffers.h"
#include "utils/kept_key.h"
#include "utils/log.h"

namespace kelo::beautify {

namespace {

const std::string& kQuadAttribute = kelo::KeptText("P_quad");
const std::string& kIndicesName = kelo::KeptText("g_pouch_fold_ebo");
constexpr uint16_t kQuadTriangles[6] = {0, 1, 2, 2, 3, 0};
constexpr size_t kBoxFloats = 8;

uint32_t QuadTriangleIndices() {
  uint32_t& ebo = g_context.m_ebos[kIndicesName];
  if (ebo == 0) ebo = GLBuffer::createIndexBuffer(kQuadTriangles, sizeof(kQuadTriangles), GL_STATIC_DRAW);
  return ebo;
}

}  // namespace

std::shared_ptr<GLRenderTarget> ClearedPassTarget(const std::string& name, int width, int height) {
  // The old size must be read first, since WorkingTarget may make or resize the target under this
  // name.
  const std::shared_ptr<GLRenderTarget> before = ColourTarget(name);
  const bool fresh = !before || before->width != width || before->height != height;
  std::shared_ptr<GLRenderTarget> target = WorkingTarget(name, width, height);
  if (target && fresh) {
    GLfloat colour[4] = {0.f, 0.f, 0.f, 0.f};
    // The clear colour is global GL state, so it is saved and put back after the clear. The target
    // itself stays bound.
    glGetFloatv(GL_COLOR_CLEAR_VALUE, colour);
    target->bindonly();
    glClearColor(0.f, 0.f, 0.f, 0.f);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(colour[0], colour[1], colour[2], colour[3]);
  }
  return target;
}

uint32_t FaceBoxQuad(const std::vector<float>& box) {
  if (box.size() < kBoxFloats) {
    KLOGW(LOG_MODULE_KELO_BEAUTY, "face box of {} values, {} needed", box.size(), kBoxFloats);
    return 0;
  }
  return kelo::beautywarp::FillNamedBuffer(g_context.m_vbos, "g_beauty_vbo_v2", GL_ARRAY_BUFFER, box.data(),
                                           kBoxFloats * sizeof(float), GL_STATIC_DRAW);
}

bool DrawPassQuad(GLTechnique& t, GLRenderTarget& target, int width, int height, uint32_t faceBox) {
  target.bind();
  glViewport(0, 0, width, height);
  t.SetVertexPointer(kQuadAttribute, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  // 0 means the whole target, so a caller whose box FaceBoxQuad refused must not pass that 0 on if
  // it wants a box-sized draw.
  if (faceBox == 0) return t.Draw(BeautyQuad(), GL_TRIANGLE_FAN, 4);
  t.SetIndexBuffer(QuadTriangleIndices(), nullptr, GL_UNSIGNED_SHORT);
  return t.Draw(faceBox, GL_TRIANGLES, 6);
}

GLTechnique& PassProgram::Get(const char* role, const std::string* key, const std::string& vertex,
                              const std::string& fragment, std::initializer_list<const char*> varyings) {
  // Only the two texts are compared, not role or key, so one PassProgram object has to be used
  // with the same role and key throughout.
  if (name_.empty() || vertex != vertex_ || fragment != fragment_) {
    vertex_ = vertex;
    fragment_ = fragment;
    name_ = PassTechniqueName(role, key, vertex, fragment);
  }
  bool created = false;
  std::shared_ptr<GLTechnique>& slot = TechniqueNamed(name_, PassInput(key, vertex, fragment), &created);
  // Shaders and varyings are set just once, when the slot is new; a technique found under the name
  // is returned as it is.
  if (created) {
    slot->SetFragmentShader(fragment);
    slot->SetVertexShader(vertex);
    for (const char* v : varyings) slot->SetVarying(v);
  }
  return *slot;
}

}  // namespace kelo::beautify

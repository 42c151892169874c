/*
 * Supplies the GL groundwork under the makeup draws: a working frame, vertex storage, and guards
 * on shader texts and indices. PrepareWorkingFrame obtains its two targets through
 * FrameSizedTarget and hands back the texture to sample, while NamedBuffer or EnsureBuffer gives a
 * buffer name that UploadGrowing then fills. Frame size and orientation come from g_context. The
 * current target is tracked in GLRenderTarget::CurRtt beside GL's own framebuffer binding, so the
 * two have to change together.
 */
#include "modules/makeup/makeup_pass_gl.h"

#include <glm/glm.hpp>

#include "core/gl/gl_api.h"
#include "core/gl/gl_buffer.h"
#include "core/gl/gl_render_target.h"
#include "core/gl/gl_script_technique.h"
#include "core/gl/gl_technique_by_text.h"
#include "core/kelo_context.h"
#include "modules/global/passes/face_chain_targets.h"
#include "modules/global/passes/input_image_pass.h"
#include "modules/global/passes/render_pass_support.h"
#include "modules/webgl/ngl_namespaces.h"
#include "script/item_script.h"
#include "utils/hmath.h"
#include "utils/kept_key.h"
#include "utils/log.h"

namespace kelo::makeup {

const std::string& kContext5 = kelo::KeptText("g_rtt_context5");
const std::string& kContext9 = kelo::KeptText("g_rtt_context9");

namespace {
const std::string& kPassThrough = kelo::KeptText("vec4 shader_main(sampler2D tex,vec2 st){return texture2D(tex,st);}");
}  // namespace

void LayerStateOff() {
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
}

bool ShadersGiven(const char* who, const std::string& vertexShader, const std::string& fragmentShader,
                  const std::string* varying) {
  if (!vertexShader.empty() && !fragmentShader.empty() && (!varying || !varying->empty())) return true;
  KLOGE(LOG_MODULE_KELO_MAKEUP, "{}: {}", who, "invalid shader\n");
  return false;
}

// Passing null for third keys on two texts; a pointer to an empty string still makes a three-text
// key.
GLTechnique& KeyedTechnique(const char* kind, const std::string& first, const std::string& second,
                            const std::string* third) {
  return third ? webgl::CallerTechniqueOfTexts(kind, {first, second, *third})
               : webgl::CallerTechniqueOfTexts(kind, {first, second});
}

// Any buffer may be bound to GL_ARRAY_BUFFER, so one path serves vertex and index buffers and
// leaves no vertex-array state changed.
void UploadGrowing(uint32_t buffer, const void* data, size_t bytes) {
  if (buffer == 0) return;
  GLint bound = 0;
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  GLint size = 0;
  glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
  if (size < 0 || size_t(size) < bytes) {
    KLOGD(LOG_MODULE_KELO_MAKEUP, "makeup buffer {} grows from {} to {} bytes", buffer, size, bytes);
    // Allocating with null data drops the old contents but keeps the buffer's name, so vertex
    // arrays that refer to it stay valid. A 400-byte buffer given 600 bytes is reallocated; given
    // 200 it keeps its storage, and bytes 200 to 399 stay as they were.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(bytes), nullptr, GL_DYNAMIC_DRAW);
  }
  if (bytes > 0) glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), data);
  glBindBuffer(GL_ARRAY_BUFFER, GLuint(bound));
}

uint32_t NamedBuffer(std::unordered_map<std::string, uint32_t>& registry, const std::string& key,
                        const void* data, size_t bytes) {
  // operator[] inserts 0 for a new key, which reads as not made yet. For a known key data and
  // bytes are ignored, which is why the caller has to upload afterwards.
  uint32_t& name = registry[key];
  if (name == 0) name = GLBuffer::createArrayBuffer(data, uint32_t(bytes), GL_DYNAMIC_DRAW);
  return name;
}

uint32_t EnsureBuffer(uint32_t& name, size_t capacity) {
  if (name == 0) name = GLBuffer::createArrayBuffer(nullptr, uint32_t(capacity), GL_DYNAMIC_DRAW);
  return name;
}

int FrameWidth() { return g_context.g_image_w; }
int FrameHeight() { return g_context.g_image_h; }

void SetFrameOrientation(GLTechnique& technique, const std::string& uniform) {
  const ARInfo info =
      HMath::getARInfo(FrameWidth(), FrameHeight(), g_context.m_ar_rotation + g_context.m_ar_flags, false);
  technique.SetUniform(uniform, glm::vec4(info.rotation[0], info.rotation[1], info.rotation[2], info.rotation[3]));
}

std::shared_ptr<GLRenderTarget> FrameSizedTarget(const std::string& name) {
  if (FrameWidth() <= 0 || FrameHeight() <= 0) {
    KLOGE(LOG_MODULE_KELO_MAKEUP, "{}: frame size {}x{} is not a size", name, FrameWidth(), FrameHeight());
    return nullptr;
  }
  auto target = g_context.CheckAndCreateRTT(name, FrameWidth(), FrameHeight(), 0, 0, false, GL_RGBA8);
  if (target && target->getFBO() == 0) return nullptr;
  return target;
}

bool PrepareWorkingFrame(WorkingFrame& frame, const float clearColour[4], const char* who) {
  const DukValue vantelisk = VanteliskObject();
  const uint32_t named = RawInputTexture(vantelisk);
  frame.scratch = FrameSizedTarget(kContext5);
  frame.work = FrameSizedTarget(kContext9);
  frame.rendered = false;
  if (!frame.scratch || !frame.work) {
    KLOGE(LOG_MODULE_KELO_MAKEUP, "{}: no working targets; nothing drawn", who);
    return false;
  }
  GLRenderTarget* current = GLRenderTarget::CurRtt;
  GLRenderTarget& work = *frame.work;
  if (current && current->getFBO() == work.getFBO()) {
    // The working target is already being drawn into, so nothing is bound, cleared or published on
    // this path.
    frame.source = named != 0 ? named : work.getTex();
    return true;
  }
  work.bind();
  frame.source = work.getTex();
  // Globals that already name the working target: it holds the frame, and drawing the input
  // into it would sample the texture being written.
  if (named == work.getTex()) return true;
  KLOGD(LOG_MODULE_KELO_MAKEUP, "renderinput into context9");
  glViewport(0, 0, FrameWidth(), FrameHeight());
  glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
  glClear(GL_COLOR_BUFFER_BIT);
  if (duk_context* ctx = g_context.m_jscontext.get()) {
    duk_push_object(ctx);
    const DukValue none = DukValue::take_from_stack(ctx, -1);
    RenderInputImage(kPassThrough, none, none, float(FrameWidth()), float(FrameHeight()), 0.0f, -1, 0);
  }
  work.bind();
  // The globals change only after the input is drawn. From then on they name the working texture,
  // so a later call that finds them unchanged does not draw the input again.
  PublishEverywhere("m_texid_raw_input", double(work.getTex()));
  PublishEverywhere("m_texid_raw_input_is_external", 0);
  PublishEverywhere("m_texid_raw_input_is_rgba", 1);
  frame.rendered = true;
  return true;
}

BindingSave::BindingSave() : current_(GLRenderTarget::CurRtt) {
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer_);
  glGetIntegerv(GL_VIEWPORT, viewport_);
}

BindingSave::~BindingSave() {
  glBindFramebuffer(GL_FRAMEBUFFER, GLuint(framebuffer_));
  // Set directly rather than through bind(), to match the framebuffer restored above. The pointer
  // is not owned, so the target of entry has to outlive this object.
  GLRenderTarget::CurRtt = current_;
  glViewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
}

bool IndicesInside(const std::vector<int>& indices, size_t vertexCount, const char* who) {
  for (int index : indices) {
    // With 4 vertices the indices 0 to 3 pass and 4 fails; an empty index list passes.
    if (index < 0 || size_t(index) >= vertexCount) {
      KLOGE(LOG_MODULE_KELO_MAKEUP, "{}: triangle index {} is outside the {} vertices; layer skipped", who, index,
            vertexCount);
      return false;
    }
  }
  return true;
}

void WarpEdgeList(const std::vector<int>& indices, std::vector<int>& edges) {
  edges.clear();
  // A trailing partial triangle is dropped: 7 indices give two triangles and 12 edge indices.
  // Triangle 0 1 2 becomes 0 1 0 2 1 2, and an edge shared by two triangles is listed twice.
  for (size_t t = 0; t + 3 <= indices.size(); t += 3) {
    const int a = indices[t], b = indices[t + 1], c = indices[t + 2];
    edges.insert(edges.end(), {a, b, a, c, b, c});
  }
}

}  // namespace kelo::makeup

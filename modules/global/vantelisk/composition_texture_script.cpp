#include "modules/global/vantelisk/composition_texture_script.h"

#include <memory>
#include <string>
#include <unordered_map>

#include "core/gl/context_seam.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_buffer.h"
#include "core/gl/gl_capabilities.h"
#include "core/gl/gl_script_technique.h"
#include "core/gl/gl_technique_by_text.h"
#include "core/gl/gl_texture.h"
#include "core/gl/gl_texture_size.h"
#include "core/gl/script_gl_checks.h"
#include "core/kelo_context.h"
#include "modules/global/blendshape/blendshape_script_args.h"
#include "modules/webgl/made_for_items.h"
#include "modules/webgl/ngl_namespaces.h"
#include "modules/webgl/script_gl_names.h"
#include "modules/webgl/webgl_reach.h"
#include "utils/log.h"

namespace kelo {
namespace {

using namespace script_args;

constexpr char kInitCall[] = "Vantelisk.InitCompositionTexture";
constexpr char kRenderCall[] = "Vantelisk.RenderCompositionTexture";
constexpr char kReleaseCall[] = "Vantelisk.ReleaseCompositionTexture";

// Framebuffers this module made, with the device age they were made in: a script can only
// have those deleted, never a name of the host or of another module. Each keeps its texture,
// whose storage GL keeps while it is attached, and with it the texture's charge.
struct MadeFramebuffers {
  std::unordered_map<uint32_t, std::shared_ptr<GLTexture>> names;
  int device_age = 0;

  void Refresh() {
    if (device_age == g_context.m_device_age) return;
    names.clear();  // the old context took them with it
    device_age = g_context.m_device_age;
  }
};

MadeFramebuffers& Made() {
  // Made on first use and never destroyed: exit handlers leave what it holds alone.
  static MadeFramebuffers& made = *new MadeFramebuffers;
  made.Refresh();
  return made;
}

// An item's framebuffer that the gl checks forgot (deleted with the item): GL may give the name to
// anyone now.
void ForgetMadeFramebuffer(uint32_t fbo) { Made().names.erase(fbo); }

// The storage of a composition texture of that size; 0 for a size no texture takes.
uint64_t CompositionBytes(int width, int height) {
  const int most = MaxTextureSize();
  if (width <= 0 || height <= 0 || width > most || height > most) return 0;
  return uint64_t(width) * uint64_t(height) * 4;
}

uint32_t TargetFBO(duk_context* ctx, duk_idx_t target) {
  if (!PushProp(ctx, target, "FBO")) return 0;
  const uint32_t fbo = Missing(ctx, -1) ? 0 : duk_to_uint32(ctx, -1);
  duk_pop(ctx);
  return fbo;
}

void PutNumber(duk_context* ctx, duk_idx_t obj, const char* key, double value) {
  duk_push_number(ctx, value);
  DefineOwn(ctx, obj, key);
}

uint32_t ScreenQuad() {
  static constexpr float kUnitQuad[8] = {0.f, 0.f, 1.f, 0.f, 1.f, 1.f, 0.f, 1.f};
  auto it = g_context.m_vbos.find("g_screen_quad_vbo");
  if (it == g_context.m_vbos.end())
    it = g_context.m_vbos
             .emplace("g_screen_quad_vbo", GLBuffer::createArrayBuffer(kUnitQuad, sizeof(kUnitQuad), GL_STATIC_DRAW))
             .first;
  return it->second;
}

// The technique built from these two texts: what it is built from is both, each one's length
// first, so that no other pair reads the same.
std::shared_ptr<GLTechnique> CompositionTechnique(const std::string& hint, const std::string& vs, const std::string& fs,
                                                  std::string& digest) {
  const std::string input = std::to_string(vs.size()).append(":").append(vs).append(fs);
  std::string key;
  // The calling item's own, as every technique built from its texts.
  TechniqueTable& table = webgl::CallerNamespace().techniques;
  auto found = FindTechniqueBuiltFrom(table, key, "m_tech_rgba_", input, hint, digest);
  if (found == table.end()) {
    auto technique = std::make_shared<GLTechnique>();
    technique->releaseCallback = KeloContext::NonGLThreadDeleteTexture;
    technique->SetVertexShader(vs);
    technique->SetFragmentShader(fs);
    found = table.insert_or_assign(key, std::move(technique)).first;
    NoteTechniqueBuiltFrom(found, input);
    KLOGD(LOG_MODULE_AVT, "create composition technique");
  }
  return found->second;
}

int Return(duk_context* ctx, int value) {
  duk_push_int(ctx, value);
  return 1;
}

}  // namespace

void InitCompositionTextureReal(const std::string& name, int width, int height, std::shared_ptr<GLTexture>& texture,
                                uint32_t& fbo) {
  if (!TextureSizeFits("InitCompositionTexture", width, height)) {
    KLOGE(LOG_MODULE_AVT, "InitCompositionTexture: {} x {} is not a texture size", width, height);
    texture.reset();
    fbo = 0;
    return;
  }
  GLint previous = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
  const size_t bytes = size_t(width) * size_t(height) * 4;
  std::shared_ptr<uint8_t> pixels(new uint8_t[bytes](), std::default_delete<uint8_t[]>());
  auto made = std::make_shared<GLTexture>("Composition_" + name, pixels, width, height, 0, 0, 0, 4);
  made->setLazy();
  const GLuint tex = made->GetTexture(0, false);

  GLuint framebuffer = 0;
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
  const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  Made().names[framebuffer] = made;
  texture = std::move(made);
  fbo = framebuffer;
  if (status != GL_FRAMEBUFFER_COMPLETE) KLOGE(LOG_MODULE_AVT, "Framebuffer not complete\n");
  glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
}

bool DeleteCompositionFramebuffer(uint32_t fbo) {
  if (fbo == 0 || Made().names.erase(fbo) == 0) return false;
  if (!IS_SAFE_RELEASE) glDeleteFramebuffers(1, &fbo);
  return true;
}

void QueueCompositionFramebufferDelete(uint32_t fbo) {
  if (fbo == 0 || Made().names.erase(fbo) == 0) return;
  if (!IS_SAFE_RELEASE) QueueGLDelete(GLObjectKind::kFramebuffer, fbo);
}

int InitCompositionTexture(DukValue::jscontext js) {
  duk_context* ctx = js.get();
  duk_set_top(ctx, 4);
  std::shared_ptr<GLTexture> texture;
  uint32_t fbo = 0;
  const int width = Int(ctx, 1), height = Int(ctx, 2);
  const webgl::GLOwner owner = webgl::CurrentOwner();
  // The framebuffer, the texture and its storage, before anything is made.
  const uint64_t bytes = CompositionBytes(width, height);
  webgl::NeedRoom(owner, kInitCall, 2, bytes);
  InitCompositionTextureReal(String(ctx, 0), width, height, texture, fbo);
  // The item's own: only it draws into it or releases it, and it goes with the item. Only it
  // samples the texture, whose storage counts against it while the texture lives.
  webgl::NoteScriptName(webgl::ScriptGLKind::kFramebuffer, fbo, false, ForgetMadeFramebuffer);
  if (texture) webgl::TextureMadeFor(*texture, owner, bytes, kInitCall);
  if (duk_is_object(ctx, 3)) {
    if (texture)
      PutShared(ctx, 3, "texture", texture);
    else
      PutNumber(ctx, 3, "texture", 0);
    PutNumber(ctx, 3, "FBO", fbo);
  }
  return Return(ctx, 1);
}

int RenderCompositionTexture(DukValue::jscontext js) {
  duk_context* ctx = js.get();
  duk_set_top(ctx, 6);
  const std::string vs = String(ctx, 0), fs = String(ctx, 1);
  const int width = Int(ctx, 3), height = Int(ctx, 4);
  if (width < 0 || height < 0) {
    KLOGE(LOG_MODULE_AVT, "RenderCompositionTexture: {} x {} is not a viewport", width, height);
    return Return(ctx, 1);
  }
  const uint32_t fbo = TargetFBO(ctx, 5);
  NeedScriptFramebuffer(fbo, kRenderCall);
  auto texture = PropShared<GLTexture>(ctx, 5, "texture");
  // Without a texture handle the pass draws but binds no texture.
  const GLuint tex = texture ? texture->getTex() : 0;

  GLint saved_fbo = 0, saved_viewport[4] = {};
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &saved_fbo);
  glGetIntegerv(GL_VIEWPORT, saved_viewport);

  // The digest a script's options hold is only a hint; the library's own goes there where none is.
  std::string digest;
  const std::string hint = OwnPropString(ctx, 5, "shader_hash");
  std::shared_ptr<GLTechnique> technique = CompositionTechnique(hint, vs, fs, digest);
  if (hint.empty() && duk_is_object(ctx, 5)) {
    duk_push_lstring(ctx, digest.data(), digest.size());
    DefineOwn(ctx, 5, "shader_hash");
  }
  // Read before GL is touched: a texture the item may not sample refuses the call.
  if (duk_is_object(ctx, 2)) technique->SetUniformJS(DukValue::copy_from_stack(ctx, 2));

  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  if (tex) glBindTexture(GL_TEXTURE_2D, tex);
  glViewport(0, 0, width, height);
  glClearColor(1.f, 1.f, 1.f, 1.f);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  const uint32_t quad = ScreenQuad();
  technique->SetVertexPointer("P", 2, GL_FLOAT, 0, 0, nullptr);
  technique->Draw(quad, GL_TRIANGLE_FAN, 4);

  if (tex) glBindTexture(GL_TEXTURE_2D, tex);
  glBindFramebuffer(GL_FRAMEBUFFER, GLuint(saved_fbo));
  glViewport(saved_viewport[0], saved_viewport[1], saved_viewport[2], saved_viewport[3]);
  return Return(ctx, 1);
}

int ReleaseCompositionTexture(DukValue::jscontext js) {
  duk_context* ctx = js.get();
  duk_set_top(ctx, 4);
  const uint32_t fbo = TargetFBO(ctx, 3);
  webgl::NeedOwn(webgl::ScriptGLKind::kFramebuffer, fbo, kReleaseCall, true);
  if (fbo != 0 && DeleteCompositionFramebuffer(fbo)) {
    webgl::ForgetScriptName(webgl::ScriptGLKind::kFramebuffer, fbo);
  } else if (fbo != 0) {
    KLOGW(LOG_MODULE_AVT, "ReleaseCompositionTexture: framebuffer {} is not a composition framebuffer", fbo);
  }
  if (duk_is_object(ctx, 3)) {
    PutNumber(ctx, 3, "texture", 0);
    PutNumber(ctx, 3, "FBO", 0);
  }
  return Return(ctx, 1);
}

}  // namespace kelo

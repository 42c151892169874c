// One technique over the whole of a named target (with or without a 4 x 4 "model" matrix), and
// the spot-removal face mask drawn with it. Techniques are kept by the caller's key and a digest
// of both texts, so another text under the same key gets a programme of its own.
#include <memory>
#include <string>
#include <vector>

#include "core/gl/gl_api.h"
#include "core/gl/gl_buffer.h"
#include "core/gl/gl_render_target.h"
#include "core/gl/gl_script_technique.h"
#include "core/gl/gl_texture.h"
#include "core/kelo_context.h"
#include "modules/beautify/beautify_image.h"
#include "modules/beautify/beautify_pass_support.h"
#include "modules/vkai_wrapper/vkai_wrapper.h"
#include "utils/kept_key.h"
#include "utils/log.h"

namespace {

using namespace kelo::beautify;
using FloatUniformMap = BeautifyImage::FloatUniformMap;

// The key of the shared quad buffer in g_context.m_vbos. The kept strings below name attributes
// and uniforms, so each must match the spelling in the shader texts.
const std::string& kQuadName = kelo::KeptText("fbo_PreciousBeautyRender");
const std::string& kQuadAttribute = kelo::KeptText("Pquad");
const std::string& kModel = kelo::KeptText("model");
const std::string& kTexPrefix = kelo::KeptText("tex_");
// Four x, y corners in the order (0,0), (1,0), (1,1), (0,1). Drawn as a triangle fan they give two
// triangles that cover the unit square, and another order would leave part of it undrawn.
constexpr float kUnitQuad[8] = {0.f, 0.f, 1.f, 0.f, 1.f, 1.f, 0.f, 1.f};
constexpr int kNearestFlag = 16;
constexpr char kRole[] = "precious_";

// What differs between the two public entry points. Both fill it by position, so a field added or
// moved here must be matched in each braced list.
struct DrawOptions {
  const char* who;
  bool rebuild;
  bool bind_only;
  unsigned int flags;
  int format;
  const std::vector<float>* model;  // null: no "model" uniform
};

// The reference creates a zero entry on first use, and zero means "not made yet". The buffer is
// therefore uploaded once and made again only if its entry goes back to 0.
uint32_t QuadBuffer() {
  uint32_t& vbo = g_context.m_vbos[kQuadName];
  if (vbo == 0) vbo = GLBuffer::createArrayBuffer(kUnitQuad, sizeof(kUnitQuad), GL_STATIC_DRAW);
  return vbo;
}

// Returns true only when the quad was drawn. Only maps[0] is read, and the checks on the texts,
// the maps and the size come before the target is created, so a refused call makes no target.
bool Draw(int width, int height, const std::vector<std::string>& shaders, const std::string& key,
          const std::vector<FloatUniformMap>& maps, const std::string& name, const DrawOptions& o) {
  if (shaders.size() < 2 || maps.empty()) {
    KLOGE(LOG_MODULE_KELO_BEAUTY, "{}: {} shader texts and {} uniform maps, 2 and 1 needed", o.who, shaders.size(),
          maps.size());
    return false;
  }
  if (!SizeAllowed(o.who, width, height)) return false;
  std::shared_ptr<GLRenderTarget> target =
      g_context.CheckAndCreateRTT(name, width, height, o.flags, 0, false, o.format);
  if (!target || target->getFBO() == 0 || target->getTex() == 0) {
    KLOGE(LOG_MODULE_KELO_BEAUTY, "{}: target {} at {}x{} not made", o.who, name, width, height);
    return false;
  }
  // A texture of the map that is the target's own is read from a copy, made before the target
  // is bound (the copy binds its own scratch target).
  const FloatUniformMap& map = maps[0];
  // Points at the map's own key, so it stays valid while the map is unchanged. It stays null when
  // no input is the target's texture, and then no copy is made.
  const std::string* aliased = nullptr;
  uint32_t copy = 0;
  // Texture names travel as floats, so 0.5 is added before the cast: a value of 7.0 becomes 7.5
  // and then 7, which is compared with the target's texture. The empty test must come first
  // because values[0] is read after it.
  for (const auto& [uniform, values] : map)
    if (!values.empty() && uniform.compare(0, kTexPrefix.size(), kTexPrefix) == 0 &&
        uint32_t(values[0] + 0.5f) == target->getTex()) {
      aliased = &uniform;
      copy = UnaliasedInput(target->getTex(), *target);
      break;
    }
  DisableBlendAndDepth();
  const uint32_t quad = QuadBuffer();
  glViewport(0, 0, width, height);
  if (o.bind_only)
    target->bindonly();
  else
    target->bind();
  const std::string& techniqueName = PassTechniqueName(kRole, &key, shaders[0], shaders[1]);
  // Dropping the kept entry before the lookup makes a rebuild start from the texts again instead
  // of reusing the kept programme.
  if (o.rebuild) g_context.m_techniques.erase(techniqueName);
  bool created = false;
  std::shared_ptr<GLTechnique> t = TechniqueNamed(techniqueName, PassInput(&key, shaders[0], shaders[1]), &created);
  // Only a technique made by this lookup needs its texts. The name depends on both texts, so a
  // kept technique already holds the same ones.
  if (created) {
    t->SetFragmentShader(shaders[1]);
    t->SetVertexShader(shaders[0]);
  }
  // Read before the draw, so it tells of a failure from an earlier call and not of one in this
  // draw; the report below is given that difference.
  const bool known = t->createFailed;
  t->SetUniformMapV2(map);
  // Must follow SetUniformMapV2, which sets this uniform to the target's own texture. In the other
  // order the copy would be replaced and the pass would sample what it draws into.
  if (aliased) t->SetTexture2D(*aliased, copy);
  if (o.model) t->SetUniform(kModel, *o.model);
  t->SetVertexPointer(kQuadAttribute, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  if (t->Draw(quad, GL_TRIANGLE_FAN, 4)) return true;
  ReportFailedDraw(o.who, known);
  return false;
}

}  // namespace

bool BeautifyImage::PreciousBeautyRender(int width, int height, const std::vector<std::string>& shaders,
                                         const std::string& key, const std::vector<FloatUniformMap>& maps,
                                         const std::string& target, bool rebuild, bool bindOnly, bool halfFloat,
                                         bool nearest, int flags) {
  KLOGD(LOG_MODULE_KELO_BEAUTY, "{} shader_hash:{} fbo:{}", "PreciousBeautyRender", key, target);
  // Both sources of flags are merged bit by bit: nearest with flags 2 gives 16 | 2 = 18, and
  // without nearest the caller's flags pass through unchanged.
  const unsigned int allFlags = unsigned(nearest ? kNearestFlag : 0) | unsigned(flags);
  return Draw(width, height, shaders, key, maps, target,
              {"PreciousBeautyRender", rebuild, bindOnly, allFlags, halfFloat ? GL_RGBA16F : GL_RGBA8, nullptr});
}

// Always draws to an RGBA8 target that is bound only, and never rebuilds the technique. The matrix
// is passed on by pointer, which is enough because Draw uses it before returning.
bool BeautifyImage::PreciousBeautyRenderModel(int width, int height, const std::vector<std::string>& shaders,
                                              const std::string& key, const std::vector<FloatUniformMap>& maps,
                                              const std::string& target, const std::vector<float>& model,
                                              int flags) {
  KLOGD(LOG_MODULE_KELO_BEAUTY, "{}", "PreciousBeautyRenderModel");
  if (model.size() != 16) {
    KLOGE(LOG_MODULE_KELO_BEAUTY, "PreciousBeautyRenderModel: {} matrix values, 16 needed", model.size());
    return false;
  }
  return Draw(width, height, shaders, key, maps, target,
              {"PreciousBeautyRenderModel", false, true, unsigned(flags), GL_RGBA8, &model});
}

// Draws the mask for one face into the named target and returns its texture, or 0 when the sizes,
// the AI result, the target size or the draw fails. Only elements 2 and 3 of sizes are read, hence
// the minimum of four.
uint32_t BeautifyImage::BeautifyPreprocessDelSpotFaceMask(int, int, int face, float, float scale,
                                                          const std::vector<int>& sizes, const std::string& vertex,
                                                          const std::string& fragment, const std::string& key,
                                                          const std::string& target) {
  static constexpr char kWho[] = "BeautifyPreprocessDelSpotFaceMask";
  if (sizes.size() < 4) {
    KLOGW(LOG_MODULE_KELO_BEAUTY, "{}: {} sizes, 4 needed", kWho, sizes.size());
    return 0;
  }
  VkAIWrapper& ai = VkAIWrapper::Instance();
  std::shared_ptr<GLTexture> input = ai.GetFaceprocessorDelSpotInputMaskTexId(face);
  std::shared_ptr<GLTexture> output = ai.GetFaceprocessorDelSpotOutputMaskTexId(face);
  const std::vector<float> matrix = ai.GetFaceprocessorDelSpotMaskMatrix(face);
  if (!input || !output || matrix.size() < 6 || input->getWidth() <= 0 || input->getHeight() <= 0) {
    KLOGW(LOG_MODULE_KELO_BEAUTY, "{}: no spot-removal result for face {}", kWho, face);
    return 0;
  }
  // The target takes the scaled size, while in_wh below keeps the unscaled one: sizes of 720 and
  // 1280 with scale 0.5 ask for 360 x 640 and still pass 720 and 1280 to the shader.
  const int width = TruncatedSize(double(float(sizes[2]) * scale));
  const int height = TruncatedSize(double(float(sizes[3]) * scale));
  if (!SizeAllowed(kWho, width, height)) return 0;
  // Opened after the early refusals, and closed by its destructor on both returns that follow the
  // draw.
  BindingScope binding;
  std::vector<float> model;
  AffineToModelMatrix(matrix.data(), model);
  // The map holds nothing but floats, so the texture names are converted too; a float holds whole
  // numbers exactly up to 2^24. Note that out_wh carries the size of the input mask, not that of
  // the target.
  const std::vector<FloatUniformMap> maps{{{"tex_in", {float(input->GetTexture(0, false))}},
                                           {"tex_out", {float(output->GetTexture(0, false))}},
                                           {"out_wh", {float(input->getWidth()), float(input->getHeight())}},
                                           {"in_wh", {float(sizes[2]), float(sizes[3])}}}};
  if (!PreciousBeautyRenderModel(width, height, {vertex, fragment}, key, maps, target, model, 0)) return 0;
  // The render call reports only success, so the texture has to be looked up by the target's name
  // afterwards.
  std::shared_ptr<GLRenderTarget> drawn = ColourTarget(target);
  return drawn ? drawn->getTex() : 0;
}

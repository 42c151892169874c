/*
 * Loads the current item's warp shaders, template pictures and mesh arrays, and manages the pair
 * of render targets that the warp passes alternate between. LoadResource fills the maps and
 * arrays, checking counts and indices before it stores them. CreateWarpRtts pairs the bound target
 * with a scratch one, and after the passes CopyResultBack uses rtt_counter to decide whether the
 * result still has to return to the first. The counter is not reset by either, so ClearRttCounter
 * has to be called for a new run. PreciousBeautyRender draws one quad into whatever target is
 * bound.
 */
#include "modules/beautify/beauty_warp.h"

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/zip_file.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_buffer.h"
#include "core/gl/gl_render_target.h"
#include "core/gl/gl_script_technique.h"
#include "core/gl/gl_texture.h"
#include "core/kelo_context.h"
#include "core/raw_item.h"
#include "modules/beautify/beautify_pass_support.h"
#include "modules/beautify/beauty_warp_buffers.h"
#include "modules/beautify/beauty_warp_geometry.h"
#include "modules/global/vantelisk/vantelisk.h"
#include "utils/log.h"
#include "utils/json_read.h"

namespace {

struct FileToKey {
  const char* file;
  const char* key;
};
constexpr FileToKey kShaders[] = {
    {"image_mouth_warp_fs.glsl", "image_mouth_warp_fs"},   {"image_eye_warp_fs.glsl", "image_eye_warp_fs"},
    {"image_eye_and_mouth_fs.glsl", "image_eye_and_mouth_fs"}, {"image_brow_warp_fs.glsl", "image_brow_warp_fs"},
    {"image_brow_and_eye_fs.glsl", "image_brow_and_eye_fs"}, {"image_brow_space_warp_fs.glsl", "image_brow_space_warp_fs"},
    {"image_block_vs.glsl", "image_block_vs"},             {"image_mask_fs_2.glsl", "image_mask_fs_2"},
    {"image_face_thinning_fs.glsl", "image_face_thinning_fs"},
};
// The key need not match the file name: "mouth_template_gs.png" is kept as "mouth_warp". Renaming
// a file in the package therefore changes only the left column.
constexpr FileToKey kTemplates[] = {
    {"mouth_template_gs.png", "mouth_warp"}, {"eye_template.png", "eye_warp"},
    {"meimao_space.png", "meimao_space"},    {"meimao_space_fu.png", "meimao_space_fu"},
    {"meimao_hight.png", "meimao_hight"},    {"eye_height_fu.png", "eye_height_fu"},
    {"lip_thick.png", "lip_thick"},          {"lip_thick_fu.png", "lip_thick_fu"},
    {"brow_thick.png", "brow_thick"},        {"eye_lid.png", "eye_lid"},
};
constexpr char kWarpFile[] = "face_warp.json";
constexpr char kPingPong[] = "warp_context_1";
constexpr char kQuadVbo[] = "fbo_PreciousBeautyRender";
// Corners in order around the square, as GL_TRIANGLE_FAN needs: the triangles are corners 0, 1, 2
// and 0, 2, 3.
constexpr float kQuad[8] = {0.f, 0.f, 1.f, 0.f, 1.f, 1.f, 0.f, 1.f};
constexpr size_t kMeshFloats = 2 * size_t(kelo::beautywarp::kMaskMeshVertices);
constexpr double kMaxIndex = 65535.0;

// Without a current item or its archive the result is empty rather than an error, so callers have
// to cope with zero bytes.
std::vector<unsigned char> ReadCurrentItemFile(const std::string& file) {
  CRawItem* item = g_context.ScriptItem();
  if (!item || !item->m_archive) return {};
  return item->m_archive->ReadAll(file);
}

// Throws when the key is missing or an element is not a number, so optional arrays are tested with
// contains first.
std::vector<float> Floats(const nlohmann::json& doc, const char* key) {
  return doc.at(key).get<std::vector<float>>();
}

// Whole numbers from 0 to below limit (and within 16 bits); anything else is refused.
std::vector<uint16_t> Indices(const nlohmann::json& doc, const char* key, size_t limit) {
  // Read as doubles so that bad values are still visible: read directly as uint16_t, 65537 would
  // turn into 1 and 1.5 into 1 without notice.
  const std::vector<double> values = doc.at(key).get<std::vector<double>>();
  std::vector<uint16_t> out;
  out.reserve(values.size());
  for (double v : values) {
    // The range is tested before size_t(v), since converting a negative double to an unsigned type
    // is undefined. With a limit of 283, 282 passes while 283, -1 and 1.5 are refused.
    if (!(v >= 0.0 && v <= kMaxIndex && v == std::floor(v)) || size_t(v) >= limit)
      throw std::invalid_argument(std::string(key) + ": index " + std::to_string(v) + " outside the mesh of " +
                                  std::to_string(limit) + " vertices");
    out.push_back(uint16_t(v));
  }
  return out;
}

// Counts floats, not pairs, and wants the exact number: a mesh of 283 vertices needs 566.
void NeedPairs(const std::vector<float>& uv, const char* key, size_t floats) {
  if (uv.size() != floats)
    throw std::invalid_argument(std::string(key) + ": " + std::to_string(uv.size()) + " values, " +
                                std::to_string(floats) + " wanted");
}

}  // namespace

int BeautyWarp::LoadResource() {
  LoadResourceShaders();
  LoadResourceTextures();
  const std::vector<unsigned char> bytes = ReadCurrentItemFile(kWarpFile);
  const nlohmann::json doc = kelo::ParseJsonText(kelo::TextOf(bytes), kWarpFile);
  if (!doc.is_object()) throw std::invalid_argument("the top level is not an object");
  // Worked on as a local and moved into the member only after the count check, so a refused array
  // leaves the previous face_uv in place.
  std::vector<float> uv = Floats(doc, "face_uv");
  NeedPairs(uv, "face_uv", kMeshFloats);
  kelo::beautywarp::ClampSecondCoordinates(uv);
  face_uv = std::move(uv);
  face_ebo = Indices(doc, "face_ebo", kelo::beautywarp::kMaskMeshVertices);
  for (auto [key, member] : {std::pair{"face_uv_standard_bz", &face_uv_standard_bz},
                             std::pair{"face_uv_standard_zz", &face_uv_standard_zz},
                             std::pair{"brow_uv_standard", &brow_uv_standard}}) {
    // An absent optional array is no error; the member keeps what it held, which may come from an
    // earlier load.
    if (!doc.contains(key)) continue;
    std::vector<float> v = Floats(doc, key);
    NeedPairs(v, key, kMeshFloats);
    *member = std::move(v);
  }
  if (doc.contains("face_uv_eye_standard_bz")) {
    std::vector<float> v = Floats(doc, "face_uv_eye_standard_bz");
    // For 109 vertices at least 218 floats are needed; 219 is refused because the last pair would
    // be incomplete.
    if (v.size() % 2 != 0 || v.size() < 2 * size_t(kelo::beautywarp::kEyeV2BaseVertices))
      throw std::invalid_argument("face_uv_eye_standard_bz: " + std::to_string(v.size()) +
                                  " values, whole pairs for at least 109 vertices wanted");
    face_uv_eye_standard_bz = std::move(v);
  }
  // Has to follow the block above, whose array sets the limit: 218 floats allow indices up to 108.
  // If that array is empty the limit is 0 and any index throws.
  if (doc.contains("face_uv_eye"))
    face_uv_eye = Indices(doc, "face_uv_eye", face_uv_eye_standard_bz.size() / 2);
  return 0;
}

int BeautyWarp::LoadResourceShaders() {
  // The returned bool is dropped, so a shader that could not be read does not stop the load; its
  // key then holds an empty text.
  for (const FileToKey& row : kShaders) LoadShaderFromCurrentItem(row.file, row.key);
  return 0;
}

int BeautyWarp::LoadResourceTextures() {
  for (const FileToKey& row : kTemplates) LoadTextureFromCurrentItem(row.file, row.key, false, 0);
  return 0;
}

bool BeautyWarp::LoadShaderFromCurrentItem(const std::string& file, const std::string& key) {
  const std::vector<unsigned char> bytes = ReadCurrentItemFile(file);
  // The entry is created or overwritten even when the file gives no bytes, so a failed reload
  // loses the earlier text. LoadTextureFromCurrentItem differs: it keeps the earlier texture.
  std::string& text = shader_map[key];
  text.assign(bytes.begin(), bytes.end());
  return !text.empty();
}

bool BeautyWarp::LoadTextureFromCurrentItem(const std::string& file, const std::string& key, bool mipmap,
                                            int wrapMode) {
  std::shared_ptr<GLTexture> texture = LoadTextureReal(g_context.ScriptItem(), file, mipmap ? 1 : 0, wrapMode, -1);
  if (!texture) return false;
  texture_map[key] = std::move(texture);
  return true;
}

void BeautyWarp::CreateWarpRtts(int width, int height) {
  KLOGD(LOG_MODULE_KELO_BEAUTY, "BeautificationController::CreateWarpRtts begin");
  // Emptied first, so that every early way out leaves no pair, which CopyResultBack recognises by
  // the size.
  warp_rtts.clear();
  origin_rtt = GLRenderTarget::CurRtt;
  if (origin_rtt) {
    g_context.CheckAndCreateRTT(kPingPong, width, height, 0, 0, false, GL_RGBA8);
    // Looked up again because the creation may have failed. Slot 0 is the origin and slot 1 the
    // scratch target; both are plain pointers that own nothing, so the pair must not outlive its
    // targets.
    auto it = g_context.m_rtts.find(kPingPong);
    if (it != g_context.m_rtts.end() && it->second) {
      warp_rtts.push_back(origin_rtt);
      warp_rtts.push_back(it->second.get());
    }
  }
  KLOGD(LOG_MODULE_KELO_BEAUTY, "BeautificationController::CreateWarpRtts end");
}

void BeautyWarp::CopyResultBack() {
  KLOGD(LOG_MODULE_KELO_BEAUTY, "BeautificationController::CopyResultBack begin {}", rtt_counter);
  // After an even count, 0 included, the result is already in the origin; after 1 or 3 it is in
  // slot 1. The size test also guards origin_rtt, as two entries exist only when it is not null.
  if (rtt_counter % 2 == 0 || warp_rtts.size() != 2) return;
  origin_rtt->bind();
  glViewport(0, 0, origin_rtt->width, origin_rtt->height);
  g_context.CopyTex(warp_rtts[1]->getTex(), 0, 0, 0);
  KLOGD(LOG_MODULE_KELO_BEAUTY, "BeautificationController::CopyResultBack end {}", rtt_counter);
}

void BeautyWarp::PreciousBeautyRender(int width, int height, const std::vector<std::string>& shaders,
                                      const std::string& techniqueName,
                                      const std::vector<FloatUniformMap>& uniformMaps) {
  // Both texts are indexed below; with fewer the call returns before it touches any GL state.
  if (shaders.size() < 2) return;
  kelo::beautify::DisableBlendAndDepth();
  const uint32_t vbo = kelo::beautywarp::FillNamedBuffer(g_context.m_vbos, kQuadVbo, GL_ARRAY_BUFFER, kQuad,
                                                         sizeof kQuad, GL_STATIC_DRAW);
  glViewport(0, 0, width, height);
  // Keyed by the sources too: another item's shaders under the same pass name get their own.
  GLTechnique& t = kelo::beautify::PassTechnique(techniqueName.c_str(), nullptr, shaders[0], shaders[1]);
  if (!uniformMaps.empty()) t.SetUniformMapV2(uniformMaps[0]);
  // With a buffer bound, the null pointer means offset 0 in it: two tightly packed floats for each
  // corner.
  t.SetVertexPointer("Pquad", 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  t.Draw(vbo, GL_TRIANGLE_FAN, 4);
}

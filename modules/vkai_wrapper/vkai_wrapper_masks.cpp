// Image-like face results and the cached segmentation textures: hair and head masks, the skin
// mask, spot removal, the face-mask V2 placeholders and the per-frame mask uploads.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "modules/vkai_wrapper/vkai_output_space.h"
#include "modules/vkai_wrapper/vkai_script_values.h"
#include "modules/vkai_wrapper/vkai_types.h"
#include "modules/vkai_wrapper/vkai_wrapper.h"
#include "utils/log.h"

using namespace kelo::ai;

namespace {
// The skin mask's copy out of the pipeline, kept so that a warm frame reuses its storage.
VkAISkinMaskResult& KeptSkinMask() {
  static auto& kept = *new VkAISkinMaskResult();
  return kept;
}
}  // namespace

const float* VkAIWrapper::FaceProcessorGetResultHairMask(std::vector<float>& out, int face, int* width,
                                                         int* height) {
  VKAI_FaceProcessorResult* r = m_pipeline.GetFaceProcessResult();
  if (!r) {
    KLOGE(LOG_MODULE_KELO_VKAI, "FaceProcessorGetResultHairMask failed");
    return nullptr;
  }
  return VKAI_FaceProcessorGetResultHairMaskWarp(out, r, face, width, height);
}

const float* VkAIWrapper::FaceProcessorGetResultHeadMask(std::vector<float>& out, int face, int* width,
                                                         int* height) {
  VKAI_FaceProcessorResult* r = m_pipeline.GetFaceProcessResult();
  if (!r) {
    KLOGE(LOG_MODULE_KELO_VKAI, "FaceProcessorGetResultHeadMask failed");
    return nullptr;
  }
  return VKAI_FaceProcessorGetResultHeadMaskWarp(out, r, face, width, height);
}

std::shared_ptr<VkAIWrapper::GLTexture> VkAIWrapper::GetFaceprocessorSkinSegMaskTexId() {
  if (!(m_frame_context.ai_type & uint64_t(kelo::VKAITYPE_FACEPROCESSOR_SKINSEGMENT))) {
    KLOGE(LOG_MODULE_KELO_VKAI, "not open VKAITYPE_FACEPROCESSOR_SKINSEGMENT");
    return nullptr;
  }
  VkAISkinMaskResult& skin = KeptSkinMask();
  if (!m_pipeline.GetSkinMaskResult(skin) || skin.width <= 0 || skin.height <= 0 ||
      skin.mask.size() < size_t(skin.width) * size_t(skin.height))
    return nullptr;
  static auto& kept = *new std::shared_ptr<unsigned char>();
  static size_t keptCount = 0;
  auto& pixels = MaskToGreyRGBA(skin.mask.data(), size_t(skin.width) * size_t(skin.height), kept, keptCount);
  // The texture of the last call is refilled while no caller still holds it, so a warm frame
  // makes no texture.
  std::shared_ptr<GLTexture>& tex = m_skin_mask_tex;
  if (tex && tex.use_count() == 1 && tex->getWidth() == skin.width && tex->getHeight() == skin.height)
    tex->updateTex(pixels);
  else
    tex = std::make_shared<GLTexture>("skinMask", pixels, skin.width, skin.height, 0, 0, 0, 4);
  tex->GetTexture(0, false);
  return tex;
}

bool VkAIWrapper::GetFaceprocessorSkinSegMaskMatrix(std::vector<float>& out) {
  out.clear();
  if (!(m_frame_context.ai_type & uint64_t(kelo::VKAITYPE_FACEPROCESSOR_SKINSEGMENT))) return false;
  VkAISkinMaskResult& skin = KeptSkinMask();
  if (!m_pipeline.GetSkinMaskResult(skin)) return false;
  out.assign(skin.matrix.begin(), skin.matrix.end());
  return !out.empty();
}

std::vector<float> VkAIWrapper::GetFaceprocessorSkinSegMaskMatrix() {
  std::vector<float> out;
  GetFaceprocessorSkinSegMaskMatrix(out);
  return out;
}

// ---- Occlusion masks ---------------------------------------------------------------------------
std::shared_ptr<VkAIWrapper::GLTexture> VkAIWrapper::OcclusionMaskTexture(int face, bool mouth) {
  VKAI_FaceProcessorResult* r = m_pipeline.GetFaceProcessResult();
  if (!r) {
    KLOGE(LOG_MODULE_KELO_VKAI, "no face processor result");
    return nullptr;
  }
  int w = 0, h = 0;
  const float* matrix = nullptr;
  const float* mask = VKAI_FaceProcessorGetOcclusionMaskFromResult(r, face, mouth ? 1 : 0, &w, &h, &matrix);
  if (!mask || w <= 0 || h <= 0) return nullptr;
  KeptPixels& kept = (mouth ? m_mouth_mask_pixels : m_face_mask_pixels)[face];
  auto& pixels = MaskToGreyRGBA(mask, size_t(w) * size_t(h), kept.pixels, kept.count);
  // One texture per face index, refilled while no caller still holds it.
  std::shared_ptr<GLTexture>& tex = (mouth ? m_mouth_mask_texs : m_face_mask_texs)[face];
  if (tex && tex.use_count() == 1 && tex->getWidth() == w && tex->getHeight() == h) {
    tex->updateTex(pixels);
  } else {
    const std::string name = (mouth ? "mouthMask" : "faceMask") + std::to_string(face);
    tex = std::make_shared<GLTexture>(name, pixels, w, h, 0, 0, 0, 4);
  }
  tex->GetTexture(0, false);
  return tex;
}

bool VkAIWrapper::GetFaceprocessorOcclusionMaskMatrix(int face, bool mouth, std::vector<float>& out) {
  out.clear();
  VKAI_FaceProcessorResult* r = m_pipeline.GetFaceProcessResult();
  if (!r) {
    KLOGE(LOG_MODULE_KELO_VKAI, "no face processor result");
    return false;
  }
  const float* m = nullptr;
  if (!VKAI_FaceProcessorGetOcclusionMaskFromResult(r, face, mouth ? 1 : 0, nullptr, nullptr, &m) || !m) return false;
  const double det = double(m[0]) * m[4] - double(m[1]) * m[3];
  if (det == 0.0 || !std::isfinite(det)) return false;  // no inverse: the mask cannot be placed
  out.assign(m, m + 6);
  const double a = m[0], b = m[1], c = m[2], d = m[3], e = m[4], f = m[5];
  for (double v : {e / det, -b / det, (b * f - c * e) / det, -d / det, a / det, (c * d - a * f) / det})
    out.push_back(float(v));
  return true;
}

std::shared_ptr<VkAIWrapper::GLTexture> VkAIWrapper::GetFaceprocessorFaceMaskTexId(int face) {
  return OcclusionMaskTexture(face, false);
}
std::vector<float> VkAIWrapper::GetFaceprocessorFaceMaskMatrix(int face) {
  std::vector<float> out;
  GetFaceprocessorOcclusionMaskMatrix(face, false, out);
  return out;
}
std::shared_ptr<VkAIWrapper::GLTexture> VkAIWrapper::GetFaceprocessorMouthMaskTexId(int face) {
  return OcclusionMaskTexture(face, true);
}
std::vector<float> VkAIWrapper::GetFaceprocessorMouthMaskMatrix(int face) {
  std::vector<float> out;
  GetFaceprocessorOcclusionMaskMatrix(face, true, out);
  return out;
}

// Spot-removal images are read through the pipeline's handle, which stays valid only while the
// processor is loaded: the read happens under the processing mutex via a locked getter.
std::shared_ptr<VkAIWrapper::GLTexture> VkAIWrapper::DelSpotTexture(int faceId, bool output) {
  if (!(m_frame_context.ai_type & uint64_t(kelo::VKAITYPE_FACEPROCESSOR_DELSPOT))) return nullptr;
  int w = 0, h = 0, c = 0, format = 0;
  std::vector<uint8_t>& bytes = m_delspot_bytes;
  const bool loaded = m_pipeline.FaceProcessorCopyDelSpotImage(faceId - 1, output, &w, &h, &c, &format, bytes);
  if (!loaded) {
    KLOGE(LOG_MODULE_KELO_VKAI, "no face processor");
    return nullptr;
  }
  if (bytes.empty()) {
    if (output)
      KLOGW(LOG_MODULE_KELO_VKAI, "VKAI_FaceProcessorGetDelSpotOutputImage return null face id:{}", faceId - 1);
    else
      KLOGW(LOG_MODULE_KELO_VKAI, "VKAI_FaceProcessorGetDelSpotInputImage return null face id:{}", faceId - 1);
    return nullptr;
  }
  if (c != 4 && c != 3) {
    KLOGE(LOG_MODULE_KELO_VKAI, "spot removal image with {} channels refused", c);
    return nullptr;
  }
  // The face's texture and pixels of the last frame are refilled; new ones only for a new face or size.
  const size_t slot = 2 * size_t(std::max(0, faceId - 1)) + (output ? 1 : 0);
  if (m_delspot_texs.size() <= slot) m_delspot_texs.resize(slot + 1);
  DelSpotSlot& kept = m_delspot_texs[slot];
  const size_t size = size_t(w) * size_t(h) * 4;
  if (!kept.pixels || kept.size != size) {
    kept.pixels.reset(new unsigned char[size], std::default_delete<unsigned char[]>());
    kept.size = size;
  }
  std::shared_ptr<unsigned char>& pixels = kept.pixels;
  for (size_t i = 0; i < size_t(w) * size_t(h); ++i) {
    std::memcpy(pixels.get() + 4 * i, bytes.data() + size_t(c) * i, size_t(c));
    if (c == 3) pixels.get()[4 * i + 3] = 255;
  }
  std::shared_ptr<GLTexture>& tex = kept.tex;
  if (tex && tex->getWidth() == w && tex->getHeight() == h)
    tex->updateTex(pixels);
  else
    tex = std::make_shared<GLTexture>(output ? "DelOutput" : "DelInput", pixels, w, h, 0, 0, 0, 4);
  tex->GetTexture(0, false);
  return tex;
}

std::shared_ptr<VkAIWrapper::GLTexture> VkAIWrapper::GetFaceprocessorDelSpotInputMaskTexId(int faceId) {
  return DelSpotTexture(faceId, false);
}

std::shared_ptr<VkAIWrapper::GLTexture> VkAIWrapper::GetFaceprocessorDelSpotOutputMaskTexId(int faceId) {
  return DelSpotTexture(faceId, true);
}

bool VkAIWrapper::GetFaceprocessorDelSpotMaskMatrix(int faceId, std::vector<float>& out) {
  out.clear();
  if (!(m_frame_context.ai_type & uint64_t(kelo::VKAITYPE_FACEPROCESSOR_DELSPOT))) return false;
  if (!m_pipeline.FaceProcessorCopyDelSpotMatrix(faceId - 1, out)) {
    KLOGE(LOG_MODULE_KELO_VKAI, "no face processor");
    return false;
  }
  if (out.empty())
    KLOGW(LOG_MODULE_KELO_VKAI, "VKAI_FaceProcessorGetDelSpotMatrix return null face id:{}", faceId - 1);
  return !out.empty();
}

std::vector<float> VkAIWrapper::GetFaceprocessorDelSpotMaskMatrix(int faceId) {
  std::vector<float> out;
  GetFaceprocessorDelSpotMaskMatrix(faceId, out);
  return out;
}

std::vector<float> VkAIWrapper::GetFaceprocessorDelSpotMaskRect(int) {
  if ((m_frame_context.ai_type & uint64_t(kelo::VKAITYPE_FACEPROCESSOR_DELSPOT)) && !m_pipeline.IsFaceProcessCreate())
    KLOGE(LOG_MODULE_KELO_VKAI, "no face processor");
  return {};
}

std::vector<float> VkAIWrapper::GetFaceprocessorFaceMaskV2Vertices(int) { return {}; }
std::vector<int> VkAIWrapper::GetFaceprocessorFaceMaskV2Triangles() { return {}; }
std::vector<float> VkAIWrapper::GetFaceprocessorFaceMaskV2TexCoords() { return {}; }

DukValue VkAIWrapper::GetFaceprocessorFaceMaskV2Rect(DukValue::jscontext ctx) {
  DukValue object = ctx.New();
  Put(object, "length", 0);
  return object;
}

// ---- Cached per-frame mask textures ----------------------------------------------------------
unsigned VkAIWrapper::UploadCachedMask(std::shared_ptr<GLTexture>& tex, int32_t& uploaded, const char* name,
                                       const float* mask, int width, int height) {
  const VkAIBufferMatrix& m = m_frame_context.buf_mat;
  const bool turned = m.enabled && (m.rotation_mode & 1);
  const int tw = turned ? height : width, th = turned ? width : height;
  auto pixels = MaskToGreyRGBA(mask, size_t(width) * size_t(height));
  if (tex && tex->getWidth() == tw && tex->getHeight() == th) {
    tex->updateTex(pixels);
  } else {
    tex = std::make_shared<GLTexture>(name, pixels, tw, th, 0, 0, 0, 4);
  }
  uploaded = 1;
  return tex->GetTexture(0, false);
}

#define KELO_SEGMENTER_TEXTURE(Method, segmenter, tex, ready, uploaded, name, missing)                          \
  unsigned VkAIWrapper::Method() {                                                                              \
    if (m_status.uploaded && tex) return tex->GetTexture(0, false);                                             \
    if (!segmenter) {                                                                                           \
      KLOGE(LOG_MODULE_KELO_VKAI, missing);                                                                     \
      return 0;                                                                                                 \
    }                                                                                                           \
    if (!m_status.ready) return 0;                                                                              \
    int w = 0, h = 0;                                                                                           \
    const float* mask = VKAI_BackgroundSegmenterGetResultMaskWarp(m_scratch, segmenter, &w, &h);                \
    if (!mask) return 0;                                                                                        \
    return UploadCachedMask(tex, m_status.uploaded, name, mask, w, h);                                          \
  }

KELO_SEGMENTER_TEXTURE(GetHairSegmentationTexId, m_hair_segmenter, m_hair_seg_tex, hair_result_ready, hair_uploaded,
                       "VkAIHairSegmentation", "Please load Hair Segmentation AI Bundle")
KELO_SEGMENTER_TEXTURE(GetBackgroundSegmentationTexId, m_bg_segmenter, m_bg_seg_tex, bg_result_ready, bg_uploaded,
                       "VkAIBackgroundSegmentation", "Please load Background Segmentation AI Bundle")
KELO_SEGMENTER_TEXTURE(GetBackgroundSegmentationGreenTexId, m_green_segmenter, m_green_seg_tex, green_result_ready,
                       green_uploaded, "VkAIBackgroundSegmentationGreen",
                       "Please load Background Segmentation Green AI Bundle")
#undef KELO_SEGMENTER_TEXTURE

unsigned VkAIWrapper::GetFaceprocessorHairSegmentationTexId() {
  if (m_status.fp_hair_uploaded && m_fp_hair_seg_tex) return m_fp_hair_seg_tex->GetTexture(0, false);
  int w = 0, h = 0;
  const float* mask = m_pipeline.GetFaceProcessResult() ? FaceProcessorGetResultHairMask(m_scratch, 0, &w, &h) : nullptr;
  if (!mask) {
    KLOGE(LOG_MODULE_KELO_VKAI, "GetFaceprocessorHairSegmentationTexId failed");
    return 0;
  }
  return UploadCachedMask(m_fp_hair_seg_tex, m_status.fp_hair_uploaded, "VkAIFaceprocessorHairSegmentation", mask, w,
                          h);
}

unsigned VkAIWrapper::GetFaceprocessorHeadSegmentationTexId() {
  if (m_status.head_uploaded && m_head_seg_tex) return m_head_seg_tex->GetTexture(0, false);
  int w = 0, h = 0;
  const float* mask = m_pipeline.GetFaceProcessResult() ? FaceProcessorGetResultHeadMask(m_scratch, 0, &w, &h) : nullptr;
  if (!mask) {
    KLOGE(LOG_MODULE_KELO_VKAI, "GetFaceprocessorHeadSegmentationTexId failed");
    return 0;
  }
  return UploadCachedMask(m_head_seg_tex, m_status.head_uploaded, "VkAIFaceprocessorHeadSegmentation", mask, w, h);
}

// The feature warps of eyes, mouth and brows that a beauty controller drives. A controller owns
// one; it is made empty, with no GL objects. Its render targets, buffers and techniques live in
// the context under fixed names; it keeps only its package resources, the mask rectangles and the
// frame's ping-pong pair.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class GLRenderTarget;
class GLTexture;

class BeautyWarp {
 public:
  using FloatUniformMap = std::map<std::string, std::vector<float>>;

  // Loads the warp shaders, the displacement templates and "face_warp.json" of the current item.
  // Returns 0; a missing, malformed or inconsistent "face_warp.json" throws (std::exception),
  // with the arrays read so far kept.
  int LoadResource();
  int LoadResourceShaders();
  int LoadResourceTextures();
  bool LoadShaderFromCurrentItem(const std::string& file, const std::string& key);
  bool LoadTextureFromCurrentItem(const std::string& file, const std::string& key, bool mipmap, int wrapMode);

  void SetWarpMaskV(float v) { warp_mask_v = v; }
  void ClearRttCounter() { rtt_counter = 0; }
  // The bound target becomes the origin of the ping-pong pair with "warp_context_1" (width x
  // height); without a bound target the pair stays empty and the passes draw nothing.
  void CreateWarpRtts(int width, int height);
  // After an odd number of passes copies "warp_context_1" into the origin, which is bound after.
  void CopyResultBack();
  // One full-frame quad into the bound target: shaders[0] vertex, shaders[1] fragment body; only
  // the first map is applied.
  void PreciousBeautyRender(int width, int height, const std::vector<std::string>& shaders,
                            const std::string& techniqueName, const std::vector<FloatUniformMap>& uniformMaps);

  // The feature warps: each draws its masks and one pass when its intensity is not negligible.
  // Landmarks in frame pixels (at least 75 points), width and height the frame's.
  void MouthWarp(const std::vector<float>& landmarks, float width, float height, float intensity);
  void EyeWarp(const std::vector<float>& landmarks, float width, float height, float intensity);
  void BrowSpace(const std::vector<float>& landmarks, float width, float height, float intensity);
  void BrowUp(const std::vector<float>& landmarks, float width, float height, float intensity);
  void EyePosAndMouth(const std::vector<float>& landmarks, float width, float height, float eyeHeight,
                      float lipThick);
  void BrowAndEyeLid(const std::vector<float>& landmarks, float width, float height, float browThick, float eyeLid);

  // Displacement masks into "g_warp_rtt_context" + the mode's suffix at scale x the frame; the
  // bound target and viewport are kept. Nothing is drawn for a short landmark list or a missing
  // template; template coordinates that do not match the mesh leave the mask neutral.
  void GenerateMouthWarpMask(const std::vector<float>& landmarks, float width, float height, float intensity,
                             float scale, int maskMode);
  void GenerateEyeWarpMask(const std::vector<float>& landmarks, float width, float height, float intensity,
                           float scale, int maskMode);
  void GenerateEyeWarpMaskV2(const std::vector<float>& landmarks, float width, float height, float intensity,
                             float scale, int maskMode);
  void GenerateBrowMask(const std::vector<float>& landmarks, float width, float height, float intensity, float scale,
                        int maskMode);
  void GenerateFaceThinningMask(const std::vector<float>& landmarks, float width, float height, float intensity,
                                float scale);

  int rtt_counter = 0;
  GLRenderTarget* origin_rtt = nullptr;
  std::vector<GLRenderTarget*> warp_rtts;
  std::unordered_map<std::string, std::string> shader_map;
  std::unordered_map<std::string, std::shared_ptr<GLTexture>> texture_map;
  std::vector<float> mouth_box, eye_box, face_thinning_box, brow_box;
  std::vector<float> face_uv;
  std::vector<float> face_uv_standard_bz;
  std::vector<float> face_uv_standard_zz;
  std::vector<float> face_uv_eye_standard_bz;
  std::vector<float> brow_uv_standard;
  std::vector<uint16_t> face_ebo;
  std::vector<uint16_t> face_uv_eye;
  float warp_mask_v = 0.f;

 private:
  // One mask draw: the mesh positions with their template coordinates, the index list and the
  // named objects of the generator.
  struct MaskDraw {
    const char* vbo;
    const char* ebo;
    const char* technique;
    const std::string* vertex;
    const std::string* fragment;
    const char* template_key;
    const std::string* target;
    float clear[4];
    bool thinning = false;  // the face-thinning mask's blur uniforms too
  };
  void DrawMask(const MaskDraw& d, const std::vector<float>& positions, const std::vector<float>& uv,
                const std::vector<uint16_t>& indices, float width, float height, float scale, std::vector<float>& box);
  // The 283-vertex mask mesh over the landmarks; null for a short list or no frame.
  const std::vector<float>* MaskMesh(const std::vector<float>& landmarks, float width, float height, bool brow);
  // The frame of every inner pass; false when nothing was drawn.
  bool DrawPass(const char* technique, const char* fragmentKey, const char* mask, const char* mask2,
                const char* mask2Uniform, bool maskRequired, float width, float height);
  bool Normalize(const std::vector<float>& landmarks, float width, float height);
  float FlipSign() const;

  void MouthWarpInner(const std::vector<float>& landmarks, float width, float height, float intensity);
  void EyeWarpInner(const std::vector<float>& landmarks, float width, float height, float intensity);
  void BrowSpaceInner(const std::vector<float>& landmarks, float width, float height, float intensity);
  void BrowUpInner(const std::vector<float>& landmarks, float width, float height, float intensity);
  void EyePosAndMouthInner(const std::vector<float>& landmarks, float width, float height, float eyeHeight, float lipThick);
  void BrowAndEyeLidInner(const std::vector<float>& landmarks, float width, float height, float browThick, float eyeLid);
  void EyeMask(const std::vector<float>& landmarks, float width, float height, float intensity, int maskMode);

  // Storage refilled on every call.
  std::vector<float> points_, mesh_, vertex_data_, eye_uv_, extra_, anchors_out_, arc_out_;
  std::vector<uint16_t> indices_;
  struct MeshCache {
    std::vector<float> points, mesh;
  };
  MeshCache mesh_cache_[2];  // the standard and the brow mesh, with the points they were built for
  std::vector<FloatUniformMap> pass_maps_{1};
  std::vector<std::string> pass_shaders_{2};
};

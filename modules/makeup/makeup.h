// The makeup renderer: the library's one object holding the GL names its passes create lazily and
// borrowed render targets of the context; each item's mesh data, shader texts and brow-warp data
// are that item's own (MakeupData). Its operations run on the GL thread and take no lock.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "modules/makeup/makeup_data.h"
#include "script/duk_value.h"

class GLRenderTarget;
class GLTexture;
struct uniform_native;

// What the lip masks keep for one item between calls: its lip mesh and crop texts (LipMaskInit)
// and the box of its latest mask.
struct LipMaskState {
  std::vector<int> ebo;
  std::vector<float> uv, uvStandard;
  std::vector<float> aabb = std::vector<float>(4, 0.0f);
  std::string fragmentShader, vertexShader;
};

class CMakeup {
 public:
  // The one renderer, built on first use; no GL call and no script call at process exit.
  static CMakeup* Instance();

  CMakeup(const CMakeup&) = delete;
  CMakeup& operator=(const CMakeup&) = delete;

  // ---- Mesh data set-up (makeup_mesh_data.cpp) ----
  // Every list the set-up reads points from is checked first: a list too short for the points it
  // must give (the eye range, brow points 13 to 16, one brow of 17 points) refuses the whole call
  // with a log line and changes nothing. Face coordinates of fewer than 76 points only leave the
  // face template points empty.
  void MakeupDataInit_Native(std::vector<float> quadVertices, std::vector<int> quadIndices, int useLandmarkIndexMap,
                             std::vector<int> landmarkIndexMap, std::vector<int> faceIndex, int faceImgWidth,
                             int faceImgHeight, std::vector<float> faceUv, std::vector<float> faceUv2,
                             std::vector<int> faceEbo, std::vector<float> eyeUv, std::vector<int> eyeEbo,
                             int eyeImgWidth, int eyeImgHeight, std::vector<int> eyeInterpolate,
                             const std::string& lipVertexShader, const std::string& lipFragmentShader,
                             const std::string& faceVertexShader, const std::string& faceFragmentShader,
                             const std::string& eyeVertexShader, const std::string& eyeFragmentShader,
                             const std::string& browVertexShader, const std::string& browFragmentShader,
                             std::vector<float> browUv, std::vector<int> browEbo, int browImgWidth, int browImgHeight,
                             DukValue browWarpData, std::vector<int> browWarpEbo, std::vector<int> browInterpolate,
                             const std::string& browWarpVertexShader, const std::string& browWarpVertexShader2,
                             const std::string& browWarpFragmentShader, int eyeRangeSelect);
  // Script arrays in place of the vectors; every array is converted before anything is stored, so
  // an element that is neither a number nor a boolean raises the script error with no field changed.
  void MakeupDataInit(DukValue quadVertices, DukValue quadIndices, int useLandmarkIndexMap, DukValue landmarkIndexMap,
                      DukValue faceIndex, int faceImgWidth, int faceImgHeight, DukValue faceUv, DukValue faceUv2,
                      DukValue faceEbo, DukValue eyeUv, DukValue eyeEbo, int eyeImgWidth, int eyeImgHeight,
                      DukValue eyeInterpolate, const std::string& lipVertexShader,
                      const std::string& lipFragmentShader, const std::string& faceVertexShader,
                      const std::string& faceFragmentShader, const std::string& eyeVertexShader,
                      const std::string& eyeFragmentShader, const std::string& browVertexShader,
                      const std::string& browFragmentShader, DukValue browUv, DukValue browEbo, int browImgWidth,
                      int browImgHeight, DukValue browWarpData, DukValue browWarpEbo, DukValue browInterpolate,
                      const std::string& browWarpVertexShader, const std::string& browWarpVertexShader2,
                      const std::string& browWarpFragmentShader, int eyeRangeSelect);
  // The first-generation script form with the eye template points 16 to 41.
  void MakeupDataInit2(DukValue quadVertices, DukValue quadIndices, int useLandmarkIndexMap, DukValue landmarkIndexMap,
                       DukValue faceIndex, int faceImgWidth, int faceImgHeight, DukValue faceUv, DukValue faceUv2,
                       DukValue faceEbo, DukValue eyeUv, DukValue eyeEbo, int eyeImgWidth, int eyeImgHeight,
                       DukValue eyeInterpolate, const std::string& lipVertexShader,
                       const std::string& lipFragmentShader, const std::string& faceVertexShader,
                       const std::string& faceFragmentShader, const std::string& eyeVertexShader,
                       const std::string& eyeFragmentShader, const std::string& browVertexShader,
                       const std::string& browFragmentShader, DukValue browUv, DukValue browEbo, int browImgWidth,
                       int browImgHeight, DukValue browWarpData, DukValue browWarpEbo, DukValue browInterpolate,
                       const std::string& browWarpVertexShader, const std::string& browWarpVertexShader2,
                       const std::string& browWarpFragmentShader);
  // Second generation: also the standard and second coordinate sets and the second-generation
  // shader texts.
  void MakeupDataInit2_Native(
      std::vector<float> quadVertices, std::vector<int> quadIndices, int useLandmarkIndexMap,
      std::vector<int> landmarkIndexMap, std::vector<int> faceIndex, int faceImgWidth, int faceImgHeight,
      std::vector<float> faceUv, std::vector<float> faceUv2, std::vector<float> faceUvExtraStandard,
      std::vector<int> faceEbo, std::vector<float> eyeUv, std::vector<float> eyeUv2, std::vector<float> eyeUvStandard,
      std::vector<int> eyeEbo, int eyeImgWidth, int eyeImgHeight, std::vector<int> eyeInterpolate,
      const std::string& lipVertexShader, const std::string& lipFragmentShader,
      const std::string& lipFragmentShaderNew, const std::string& faceVertexShader,
      const std::string& faceFragmentShader, const std::string& eyeVertexShader, const std::string& eyeFragmentShader,
      const std::string& browVertexShader, const std::string& browFragmentShader, std::vector<float> browUv,
      std::vector<float> browUv2, std::vector<float> browUvStandard, std::vector<int> browEbo, int browImgWidth,
      int browImgHeight, DukValue browWarpData, std::vector<int> browWarpEbo, std::vector<int> browInterpolate,
      const std::string& browWarpVertexShader, const std::string& browWarpVertexShader2,
      const std::string& browWarpFragmentShader, const std::string& vertexShaderV3,
      const std::string& eyeFragmentShaderV2, const std::string& browFragmentShaderV2,
      const std::string& occlusionFragmentShader);

  // ---- Layer geometry from landmarks (makeup_layer_geometry.cpp) ----
  // Whether the face's points (through the index map when useIndexMap is set) are a mirror image
  // of the layout the templates are drawn for, as the points of a mirrored picture that keep their
  // names are; the transform the results are mapped by turns the templates as well and is counted
  // out. Templates are then placed with the other handedness. False for fewer than 75 points.
  bool MirroredFace(const std::vector<float>& landmarks, bool useIndexMap) const;
  // How the transform the results are mapped by (the plain one when plainTransform is set) turns
  // a picture: positive where it keeps the handedness, negative where it mirrors.
  float TransformTurning(bool plainTransform) const;
  // The placement direction (or side) for this face's handedness.
  int Handed(int direction, const std::vector<float>& landmarks, bool useIndexMap) const {
    return MirroredFace(landmarks, useIndexMap) ? -direction : direction;
  }
  // The layer's landmark points (entry + blockOffset + 75, through the index map when useIndexMap
  // is set), its template points placed by the anchor similarity, then the midpoints of
  // midpointPairs; with setCentroid, point 44 becomes the centroid of the landmark points. An
  // index outside its array, or anchors that coincide, give an empty result with a log line.
  std::vector<float> CalcPointsWithIndex(const std::vector<int>& indices, const std::vector<float>& landmarks,
                                         int anchorA, int anchorB, const std::vector<float>& anchorUVs,
                                         const std::vector<float>& templatePoints,
                                         const std::vector<int>& midpointPairs, int setCentroid, int side, float scale,
                                         int blockOffset, int width, int height, int useIndexMap);
  // The same into out (empty on a refusal) on kept working lists, so a warm frame allocates nothing.
  void CalcPointsWithIndex(const std::vector<int>& indices, const std::vector<float>& landmarks, int anchorA,
                           int anchorB, const std::vector<float>& anchorUVs, const std::vector<float>& templatePoints,
                           const std::vector<int>& midpointPairs, int setCentroid, int side, float scale,
                           int blockOffset, int width, int height, int useIndexMap, std::vector<float>& out);
  // As above, each template point placed from its own reference point (referenceIndices) through
  // CalcPosWithAngle; no centroid, no midpoints.
  std::vector<float> CalcPointsWithIndexNew(std::vector<int> indices, std::vector<int> referenceIndices,
                                            std::vector<float> landmarks, int anchorA, int anchorB,
                                            std::vector<float> anchorUVs, std::vector<float> templatePoints, int side,
                                            float reservedScale, int blockOffset, int width, int height,
                                            int useIndexMap, float scale);
  void CalcPointsWithIndexNew(const std::vector<int>& indices, const std::vector<int>& referenceIndices,
                              const std::vector<float>& landmarks, int anchorA, int anchorB,
                              const std::vector<float>& anchorUVs, const std::vector<float>& templatePoints, int side,
                              float reservedScale, int blockOffset, int width, int height, int useIndexMap,
                              float scale, std::vector<float>& out);

  // ---- Face-region masks (makeup_face_masks.cpp) ----
  // The frame-normalised rectangle (x0, y0, x1, y1) of the last mask mesh's positions, which holds
  // every mask texel its triangles cover; false before any mesh was built.
  bool LastMaskBounds(float bounds[4]) const;
  // The rectangle of the mask DrawFaceMaskV2 draws from these arguments, found without drawing;
  // false where it would draw none.
  bool FaceMaskBounds(const std::vector<float>& landmarks, const std::vector<float>& templatePoints,
                      const std::vector<float>& templateUV, const std::vector<float>& standardUV,
                      const std::vector<unsigned short>& indices, float frameWidth, float frameHeight,
                      float templateWidth, float templateHeight, float useStandardUV, float bounds[4]);
  // The face mask into "face_mask_rtt" (and, with secondPass, a full-target pass over it into
  // "face_mask_rtt2"); the texture of the last target drawn, or 0 when the input is refused or a
  // program does not build. The caller's framebuffer, current target, viewport, blending and
  // culling come back; the depth test is left off.
  unsigned int DrawFaceMaskV2(const std::vector<float>& landmarks, const std::vector<float>& templatePoints,
                              const std::vector<float>& templateUV, const std::vector<float>& standardUV,
                              const std::vector<unsigned short>& indices, float frameWidth, float frameHeight,
                              float templateWidth, float templateHeight, int maskWidth, int maskHeight,
                              float ignoredMirror, const std::string& fragmentShader, const std::string& vertexShader,
                              const std::string& secondPassShader,
                              const std::vector<std::map<std::string, std::vector<float>>>& uniformMaps,
                              int reserved, bool secondPass, float useStandardUV, int clearMode, bool plainTransform);
  // The same mask into the target rttName, with the face's first two extra landmarks and the
  // triangles around them when the AI wrapper has them.
  unsigned int DrawFaceMaskV2ForRttName(const std::vector<float>& landmarks, const std::vector<float>& templatePoints,
                                        const std::vector<float>& templateUV, const std::vector<float>& standardUV,
                                        const std::vector<unsigned short>& indices, float frameWidth,
                                        float frameHeight, float templateWidth, float templateHeight, int maskWidth,
                                        int maskHeight, float ignoredMirror, const std::string& fragmentShader,
                                        const std::string& vertexShader, const std::string& secondPassShader,
                                        const std::vector<std::map<std::string, std::vector<float>>>& uniformMaps,
                                        const std::string& rttName, float useStandardUV, int clearMode);

  // ---- Face mask from script values (makeup_face_mask_script.cpp) ----
  // The doubled left/right face mesh into "face_mask_rtt"; 0 when the uniform object is undefined
  // or the input is refused. A program that does not build is logged and the target, cleared to
  // opaque black, is still returned.
  unsigned int DrawFaceMask(DukValue landmarks, DukValue templatePoints, DukValue templateUV, DukValue indices,
                            float maskWidth, float maskHeight, float templateWidth, float templateHeight,
                            float mirror, const std::string& fragmentShader, const std::string& vertexShader,
                            DukValue uniforms, int reserved = 0);

  // ---- Working targets and layer passes (makeup_working_targets.cpp, makeup_layer_pass.cpp) ----
  // Both working targets at the frame size; unless "g_rtt_context9" is current, the frame's input
  // drawn into it and the script's raw-input globals pointed at it; then a copy of the frame in
  // "g_rtt_context5", which stays bound. m_frameRtt names "g_rtt_context9" afterwards. Returns 0.
  int CheckRttAndRenderInput();
  // One layer: positions (x, y), then as many texture coordinates, drawn with the item's shaders
  // from one of "g_rtt_context5" and m_frameRtt into the other; "occu_pass" and "copy_pass" draw
  // into "fbo_occu_pass" (half the frame size) or "fbo_copy_pass" and give the binding back.
  // Buffers under bufferName grow to the data; an index outside the vertices skips the layer.
  void MakeupFilterPassKELO_Native(const std::string& vertexShader, const std::string& fragmentShader,
                                   const std::map<std::string, uniform_native>& uniforms,
                                   const std::vector<float>& vertices, const std::vector<int>& indices, int reserved,
                                   const std::string& bufferName, const std::vector<float>& reservedValues);
  // Positions of three values (the third the shaders' side weight), with the side intensities.
  void MakeupFilterPassKELO_NativeWithLeftAndRight(const std::string& vertexShader, const std::string& fragmentShader,
                                                   std::map<std::string, uniform_native> uniforms,
                                                   std::vector<float> vertices, std::vector<int> indices,
                                                   int reserved, const std::string& bufferName, float leftIntensity,
                                                   float rightIntensity, std::vector<float> reservedValues);
  // The eyelash forms: the whole source copied into the destination first, then the mesh.
  void MakeupFilterPassKELO_NativeEyelash(const std::string& vertexShader, const std::string& fragmentShader,
                                          std::map<std::string, uniform_native> uniforms, std::vector<float> vertices,
                                          std::vector<int> indices, int reserved, const std::string& bufferName,
                                          std::vector<float> reservedValues);
  void MakeupFilterPassKELO_NativeWithLeftAndRightEyelash(const std::string& vertexShader,
                                                          const std::string& fragmentShader,
                                                          std::map<std::string, uniform_native> uniforms,
                                                          std::vector<float> vertices, std::vector<int> indices,
                                                          int reserved, const std::string& bufferName,
                                                          float leftIntensity, float rightIntensity,
                                                          std::vector<float> reservedValues);

  // ---- Script passes (makeup_script_passes.cpp) ----
  // The script-value layer: mode 0 copies the frame under the mesh (enlarged border quads, or
  // extraData of the same length) into "g_rtt_context5" and draws the layer over the working
  // target reading it; other modes blend the layer by its alpha.
  void MakeupFilterPassKELO(const std::string& vertexShader, const std::string& fragmentShader, DukValue uniforms,
                            std::vector<float> vertices, std::vector<int> indices, int passMode,
                            std::vector<float> extraData);
  // The scripts' filter pass into "g_rtt_context9": the mesh from objects of arrays (arrayInput 0)
  // or flat arrays; blend 0 replaces the region by its filtered copy, otherwise blends.
  void MakeupFilterPass(const std::string& varying, const std::string& vertexShader, DukValue vertexUniforms,
                        const std::string& fragmentShader, DukValue fragmentUniforms, DukValue positions,
                        DukValue texCoords, DukValue triangles, int arrayInput, int blend);
  void MakeupFilterPass_Native(const std::string& varying, const std::string& vertexShader,
                               std::map<std::string, uniform_native> vertexUniforms, const std::string& fragmentShader,
                               std::map<std::string, uniform_native> fragmentUniforms, std::vector<float> positions,
                               std::vector<float> texCoords, std::vector<int> triangles, int blend);

  // ---- Brow warp (makeup_brow_warp.cpp) ----
  // vertices: N points, then N more, in a width x height space; drawn from the current target into
  // "facechange_rtt" and back. drawMode 0 triangles, otherwise the triangles' edges.
  void MakeupWarpKELO_Native(int width, int height, const std::string& firstVertexShader,
                             const std::string& firstFragmentShader, const std::string& secondVertexShader,
                             const std::string& secondFragmentShader, std::map<std::string, uniform_native> uniforms,
                             std::vector<float> vertices, int drawMode, std::vector<int> indices);
  // The script form through "g_rtt_context5", from the frame in "g_rtt_context9"; an empty
  // triangle list is replaced by the Delaunay triangulation of the first half's points.
  void MakeupWarpKELO(int width, int height, const std::string& firstVertexShader, const std::string& fragmentShader,
                      const std::string& secondVertexShader, DukValue uniformsValue, std::vector<float> vertices,
                      int drawMode, std::vector<int> indices);

  // ---- First-generation pipeline (makeup_pipeline.cpp) ----
  // Lip, face, eye and brow layers (each when its uniforms are given), then the brow warp when
  // browWarp is above 0.5.
  void MakeupPipeline_Native(std::vector<float> landmarks, int width, int height,
                             std::map<std::string, uniform_native> lipUniforms, std::vector<float> lipPoints,
                             std::map<std::string, uniform_native> faceUniforms,
                             std::map<std::string, uniform_native> eyeUniforms,
                             std::map<std::string, uniform_native> browUniforms, float browWarp,
                             const std::string& browLengthKey, const std::string& browAngleKey,
                             std::vector<float> lipExtraPoints);
  void MakeupPipeline(std::vector<float> landmarks, int width, int height, DukValue lipUniforms, DukValue lipPoints,
                      DukValue faceUniforms, DukValue eyeUniforms, DukValue browUniforms, float browWarp,
                      const std::string& browLengthKey, const std::string& browAngleKey, DukValue lipExtraPoints);

  // ---- Second-generation pipeline (makeup_pipeline2*.cpp) ----
  // One face's layered makeup from the current makeup target: lip, face, eye shadow and lashes,
  // brow, the mouth-occlusion mix and the brow warp, each when its uniforms are given; the result
  // published as the frame's raw input texture. Fewer than 239 landmarks or a frame of no size
  // draw nothing; a layer whose data does not fit is skipped with a log line.
  void MakeupPipeline2_Native(const std::vector<float>& landmarks, const std::vector<float>& landmarksOrigin, int w,
                              int h, int wDd, int hDd, const std::map<std::string, uniform_native>& lipUniforms,
                              const std::vector<float>& lipQuad,
                              const std::map<std::string, uniform_native>& faceUniforms,
                              const std::map<std::string, uniform_native>& eyeUniforms,
                              const std::map<std::string, uniform_native>& browUniforms, float browWarp,
                              const std::string& browLensKey, const std::string& browAnglesKey,
                              const std::vector<float>& lipQuadAlt, float useBrowV2, float useEyeV2, float lipNew,
                              float browMaskV, float eyeMaskV, float lipMaskV, float faceMaskV,
                              const std::vector<float>& ignoredValues, bool ignoredFlag, float leftEyeScore,
                              float rightEyeScore, float leftBrowScore, float rightBrowScore,
                              const std::map<std::string, uniform_native>& occlusionUniforms,
                              const std::vector<float>& faceExtraPoints);
  // The script-driven form: first-generation meshes, every layer into "g_rtt_context9"; a layer
  // whose script value is undefined is left out.
  void MakeupPipeline2(std::vector<float> landmarks, int w, int h, DukValue lipUniforms, DukValue lipQuad,
                       DukValue faceUniforms, DukValue eyeUniforms, DukValue browUniforms, float browWarp,
                       const std::string& browLensKey, const std::string& browAnglesKey, DukValue lipQuadAlt,
                       std::vector<float> faceExtraPoints);
  // Coloured pupils: both eye meshes and a band to the face outline, from the current makeup
  // target into the other with the item's pupil shaders. Returns 1.
  int DrawEyePupil(const std::vector<float>& landmarks, int width, int height, const std::string& fragmentShader,
                   const std::string& vertexShader, const std::map<std::string, uniform_native>& uniforms,
                   float eyeMaskVersion);
  // The side of the square CPU lip mask, 128.
  int LipMaskGetSize_Native();

  // ---- Eye mask (makeup_eye_mask.cpp) ----
  // Both eye regions into "eye_mask_rtt" (width x height) with the script's shaders; its texture.
  // The caller's framebuffer, current target and viewport come back.
  unsigned int DrawEyeMask(DukValue landmarks, int width, int height, const std::string& fragmentShader,
                           const std::string& vertexShader, DukValue uniforms);

  // ---- Lip masks (makeup_lip_masks.cpp) ----
  // Every mask refuses, with a log line and a result of 0, input its passes cannot draw: a landmark
  // list short of the layout, extra points other than eight floats, a missing mask texture, lip
  // coordinates other than two per vertex, a lip index outside the vertices, a value that is not
  // finite or a size of 0 or less. The caller's framebuffer, current target and viewport come back.
  // The lip mesh and the crop pass's shader texts of the makeup item.
  void LipMaskInit(const std::vector<int>& indices, const std::vector<float>& uv,
                   const std::vector<float>& uvStandard, const std::string& vertexShader,
                   const std::string& fragmentShader);
  // The lip crop through the CPU segmenter into m_lipMaskTexture; the native twin swaps the extra
  // points of a mirrored input and, for lip type 6, returns the crop target's texture.
  unsigned int LipMaskGetTexture2(const std::vector<float>& landmarks, unsigned int inputTexture, int width,
                                  int height, int secondPass, const std::vector<float>& extraPoints, GLTexture* mask,
                                  GLTexture* secondMask, int lipType, int layout);
  unsigned int LipMaskGetTexture2_Native(const std::vector<float>& landmarks, unsigned int inputTexture, int width,
                                         int height, int secondPass, const std::vector<float>& extraPoints,
                                         GLTexture* mask, GLTexture* secondMask, int lipType, int layout);
  // The segmenter's colours over the alpha of the mask crop, in "g_lip_mask_rtt_context4".
  unsigned int LipMaskGetTexture2_Native2(const std::vector<float>& landmarks, unsigned int inputTexture, int width,
                                          int height, int secondMask, const std::vector<float>& extraPoints,
                                          GLTexture* maskTexture, GLTexture* secondMaskTexture,
                                          GLTexture* highlightTexture, int lipType, int layout, float useStandardUV);
  // The blurred lip polygon (landmarks 46 to 63 with no triangle list, else entries counted from
  // landmark 145) through the segmenter into m_lipMaskTexture; the blur texts define shader_main.
  unsigned int LipMaskGetTextureOld(const std::vector<float>& landmarks, unsigned int inputTexture, int width,
                                    int height, const std::string& blurH, const std::string& blurV, DukValue uniforms,
                                    int reserved, const std::vector<int>& triangles);
  unsigned int LipMaskGetTextureOld_Native(const std::vector<float>& landmarks, unsigned int inputTexture, int width,
                                           int height, const std::string& blurH, const std::string& blurV,
                                           const std::map<std::string, uniform_native>& uniforms, int reserved,
                                           const std::vector<int>& triangles);
  // The gloss delta of the gloss lip style, in "g_lip_gloss_delta_rtt".
  unsigned int LipGlossMaskGetTexture(const std::vector<float>& landmarks, int width, int height,
                                      unsigned int inputTexture, const std::string& glossVertexShader,
                                      const std::string& glossShapeShader, const std::string& mergeShader,
                                      const std::string& lipImageShader, const std::string& blurShader,
                                      const std::string& highPassShader, const std::string& finalShader,
                                      const std::vector<float>& extraPoints,
                                      GLTexture* glossTexture, int layout, float yaw, float highlightStrength,
                                      float useStandardUV);
  // The occlusion mask dilated and blurred at its own size, in "g_lip_occumask_rtt1".
  unsigned int LipOccuMaskProcess_Native(unsigned int texture, int width, int height);

  // The GL context is gone: every borrowed target is forgotten, the GL names are deleted unless
  // the context is released safely, every name becomes 0 so the next pass creates its objects
  // again, and the CPU lip segmenter's context is freed. Mesh data and shader texts stay.
  void OnDeviceLost();

  // A copy of the lip box of the caller's latest lip-mask pass: four values, zeros before any.
  std::vector<float> LipMaskGetAABB() const { return Lips().aabb; }
  const std::vector<float>& LipMaskBounds() const { return Lips().aabb; }
  // The lip state of the item the library works for, its own (the library's for its realm): what
  // one item's calls set never shows in another's masks.
  static LipMaskState& Lips();

  // Borrowed render targets of the context, fetched by name by the lip passes (not owned).
  GLRenderTarget* m_lipMaskRtt1 = nullptr;
  GLRenderTarget* m_lipMaskRtt2 = nullptr;
  GLRenderTarget* m_lipMaskRtt3 = nullptr;
  GLRenderTarget* m_lipMaskRtt4 = nullptr;
  GLRenderTarget* m_lipGlossMaskRtt1 = nullptr;
  GLRenderTarget* m_lipGlossMaskRtt2 = nullptr;
  GLRenderTarget* m_lipOriginRtt = nullptr;
  GLRenderTarget* m_lipBluredRtt = nullptr;
  GLRenderTarget* m_lipHighPassRtt = nullptr;
  GLRenderTarget* m_lipGlossDeltaRtt = nullptr;

  // GL names the passes create on first use; 0 while none is held.
  uint32_t m_layerVertexBuffer = 0;
  uint32_t m_layerVertexBuffer2 = 0;
  uint32_t m_layerIndexBuffer = 0;
  uint32_t m_lipMaskVertexBuffer = 0;
  uint32_t m_lipGlossQuadBuffer = 0;

  // The frame's working target of the second-generation pipeline (not owned).
  GLRenderTarget* m_frameRtt = nullptr;

  // The mesh data and shader texts of the item the library works for (MakeupData): what one
  // item's set-up stores is drawn only by its own pipelines.
  static MakeupData& Data();

 private:
  CMakeup();
  ~CMakeup();

  struct MeshData;  // the arguments of one set-up, both generations
  void StoreMeshData(MeshData& data);
  // The vertex data and triangle list of a face-region mask into m_maskScratch; the vertex count,
  // or 0 (logged) when the input is refused.
  size_t BuildMaskMesh(const std::vector<float>& landmarks, const std::vector<float>& templatePoints,
                       const std::vector<float>& templateUV, const std::vector<float>& standardUV,
                       const std::vector<unsigned short>& indices, float frameWidth, float frameHeight,
                       float templateWidth, float templateHeight, float useStandardUV, bool plainTransform,
                       bool extraLandmarks, const char* who);

  // Working storage of the face masks, kept so a warm frame allocates nothing.
  struct MaskScratch {
    std::vector<float> anchors, anchorsOut, transformed, placed, pixels, vertices;
    std::vector<unsigned short> indices;
    size_t vertex_count = 0;  // of the last mesh built
  } m_maskScratch;
};

// One template point placed from its reference point: the angle between point - pointRef and the
// template axis is turned onto the image axis and the length scaled by |image axis| / |template
// axis| * scale, from imageRef. side (negated when invertSide is not 0) above 0 keeps the
// template's handedness, otherwise mirrors it. A point on its reference point, or an axis of no
// length, gives imageRef; an argument of fewer than two values gives an empty result.
std::vector<float> CalcPosWithAngle(const std::vector<float>& point, const std::vector<float>& pointRef,
                                    const std::vector<float>& axisFrom, const std::vector<float>& axisTo,
                                    const std::vector<float>& imageAxisFrom, const std::vector<float>& imageAxisTo,
                                    const std::vector<float>& imageRef, int reservedInt, int side, int invertSide,
                                    float scale);

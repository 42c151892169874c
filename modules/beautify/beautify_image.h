// The image-beautify pass library: the inserts into the frame's image-filter chain
// (KeloContext::m_image_filter), the skin-smoothing routes that publish the beautified frame, and
// the preprocess passes that run the input image pass early and make its result the raw input.
// Every pass runs on the render thread inside a frame. Sizes outside 1..GL_MAX_TEXTURE_SIZE are
// refused with a log line: such a call draws and publishes nothing.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class DukValue;

class BeautifyImage {
 public:
  using FloatUniformMap = std::map<std::string, std::vector<float>>;

  // Chain inserts; kind is "color" or "warp", anything else is refused with a warning. The int
  // arguments are not used.
  // Renaming inserts: the snippet's "shader_main", "faceStrech" and uniform names get the
  // counter's number, so one snippet may go in several times a frame.
  static void InsertImageFilterV2(const std::string& kind, std::string source, FloatUniformMap uniforms, int);
  static void InsertImageFilter(const std::string& kind, std::string source, DukValue uniforms, int);
  // Inserts taken as they are: the caller's entry name, and a key that joins the filter key text.
  static void InsertNonReplaceImageFilterV2(const std::string& kind, std::string source, std::string entry,
                                            std::string key, FloatUniformMap uniforms, int);
  static void InsertNonReplaceImageFilter(const std::string& kind, std::string source, std::string entry,
                                          std::string key, DukValue uniforms, int);
  static void InsertNonReplaceImageFilterUniforms(const std::string& kind, FloatUniformMap uniforms);
  // Calls an entry already in the chain; a uniforms object goes to the colour maps whatever the kind.
  static void EnableImageFilter(const std::string& kind, const std::string&, const std::string& entry,
                                DukValue uniforms);
  // Commits the staged warp snippet; with none staged the warp call becomes the identity.
  static void InsertImageFilterCheck();
  static void InsertStaticImageFilter(const std::string& kind, const std::string& source);
  // Creates or resizes targetName at width x height (RGBA8), binds it and draws texture through
  // shaderMain and the inserted colour filters (RenderInsertedColorFilter), which empties the chain.
  static void RenderInsertedColorFilters(int width, int height, const std::string& shaderMain,
                                         std::map<std::string, std::vector<float>> uniforms,
                                         const std::string& targetName, int flags, unsigned int texture);
  // Empties the chain as the frame's reset does, without its log line.
  static void ResetImageFilterShader();

  // Skin smoothing by one filter draw of the raw input into "g_blur_context1", at the frame size
  // times "blur_input_scale" (1.0 when absent); publishes it as the beautified frame.
  static void BeautifyPreprocessV2(int width, int height, const std::string& shader, FloatUniformMap uniforms);
  static void BeautifyPreprocess(int width, int height, const std::string& shader, DukValue uniforms);
  // Two draws: the raw input into "g_blur_context1", that into "g_blur_context2", the result.
  static void BeautifyPreprocessEXT(int width, int height, const std::string& first, const std::string& second,
                                    float blurInputScale, float imageRatioToStdSize);

  // Blur-difference smoothing. Generate: mean, difference and the twice-blurred difference at the
  // working size ("g_beauty_context1..4"); shaders blur vs/fs, difference vs/fs; five sets, the
  // third also giving "w_small"/"h_small". Merge: input, mean and difference into "g_rtt_context2",
  // published as the beautified frame; shaders merge vs/fs, one set.
  static void BeautifyPreprocessMYV2GenerateBlurDiff(int width, int height, const std::vector<std::string>& shaders,
                                                     const std::vector<FloatUniformMap>& sets);
  static void BeautifyPreprocessMYV2MergeBlurWithDiff(int width, int height, const std::vector<std::string>& shaders,
                                                      const std::vector<FloatUniformMap>& sets);
  // Both in one call with script-value sets: six shaders (the merge pair last), six sets.
  static void BeautifyPreprocessMY(int width, int height, const std::vector<std::string>& shaders,
                                   const std::vector<DukValue>& sets);

  // Surface-blur smoothing; sources are vertex and fragment body, maps 0 (every draw), 1 (the
  // working-size override), 2 and 3 (the first and second draw of the two-draw passes).
  static void BeautifyPreprocessSurfaceBlurGeneratePreBlur(int width, int height,
                                                           const std::vector<std::string>& sources,
                                                           const std::string& key,
                                                           const std::vector<FloatUniformMap>& maps);
  // Brightens the raw input into "g_rtt_context2", which becomes the raw input.
  static void BeautifyPreprocessSurfaceBlurGeneratePreEnlighten(int width, int height,
                                                                const std::vector<std::string>& sources,
                                                                std::string key,
                                                                const std::vector<FloatUniformMap>& maps);
  static void BeautifyPreprocessSurfaceBlurGenerateBlur(int width, int height, const std::vector<std::string>& sources,
                                                        const std::vector<FloatUniformMap>& maps);
  // The raw input with "g_beauty_context1/2" into "g_rtt_context2", published as the beautified frame.
  static void BeautifyPreprocessSurfaceBlurMergeWithMask(int width, int height,
                                                         const std::vector<std::string>& sources,
                                                         const std::vector<FloatUniformMap>& maps);

  // One technique (made from shaders[0], the vertex text, and shaders[1] under key and a digest of
  // both) over the whole of the named target at width x height: the first map, a unit quad on
  // "Pquad", blending and depth test off. A texture of the map that is the target's own is read
  // from a copy. True when it drew; the target stays bound and the viewport set.
  static bool PreciousBeautyRender(int width, int height, const std::vector<std::string>& shaders,
                                   const std::string& key, const std::vector<FloatUniformMap>& maps,
                                   const std::string& target, bool rebuild, bool bindOnly, bool halfFloat,
                                   bool nearest, int flags);
  // The same with the 4 x 4 "model" matrix (16 values), always bound without becoming current.
  static bool PreciousBeautyRenderModel(int width, int height, const std::vector<std::string>& shaders,
                                        const std::string& key, const std::vector<FloatUniformMap>& maps,
                                        const std::string& target, const std::vector<float>& model, int flags);
  // The AI spot-removal images of face (1-based) through the matrix into target, of sizes[2] and
  // sizes[3] times scale; its texture, 0 when the face has no spot data or the draw failed.
  static uint32_t BeautifyPreprocessDelSpotFaceMask(int, int, int face, float, float scale,
                                                    const std::vector<int>& sizes, const std::string& vertex,
                                                    const std::string& fragment, const std::string& key,
                                                    const std::string& target);

  // The skin mask: the AI mask (maskTex, maskW x maskH, placed by the first six values of
  // maskMatrix) eroded and blurred at half size and composed into outRtt; its texture, 0 when
  // refused or a draw failed. The merge and box-filter texts are not used.
  static uint32_t BeautifyPreprocessBlurSkinSeg(int maskW, int maskH, int frameW, int frameH,
                                                const std::string& gaussVS, const std::string& gaussFS,
                                                std::vector<float>& maskMatrix, const std::string& gaussName,
                                                const std::string& mergeVS, const std::string& mergeFS,
                                                const std::string& mergeName, const std::string& chooseVS,
                                                const std::string& chooseFS, const std::string& chooseName,
                                                const std::string& erodeVS, const std::string& erodeFS,
                                                const std::string& erodeName, const std::string& boxVS,
                                                const std::string& boxFS, const std::string& boxName, int maskTex,
                                                const std::string& outRtt);
  // The current mask smoothed against the kept one into "rtt_skin_smooth" (whatever the last
  // argument); its texture, 0 when refused or a draw failed.
  static uint32_t BeautifyPreprocessSkinSegSmooth(int maskW, int maskH, int frameW, int frameH,
                                                  const std::string& smoothVS, const std::string& smoothFS,
                                                  const std::string& smoothName, const std::string& gaussVS,
                                                  const std::string& gaussFS, const std::string& gaussName,
                                                  const std::string& diffVS, const std::string& diffFS,
                                                  const std::string& diffName, int curMaskTex, int lastMaskTex,
                                                  const std::string& outRtt);
  // mask copied at half the mask size into "rtt_skin_last_mask", the kept mask of the next
  // frame's smoothing (vertex writes the varying "texc"); its texture, 0 when the copy failed.
  static uint32_t KeepSkinMask(int maskW, int maskH, const std::string& vertex, uint32_t mask);

  // source's effect entry(st, C) over the two eye boxes (eight values, frame pixels) grown to 1.2
  // times in the current target, then the boxes grown to 1.1 times copied from it into the target
  // of the raw input. False when nothing was drawn ("input_rtt nullptr" without that target).
  static bool EyeBrightenPassV2(const std::string& source, const std::string& entry, const FloatUniformMap& uniforms,
                                const std::vector<float>& boxes, int w, int h);
  // The script form: a script object of uniforms (undefined for none), the boxes as an array;
  // one mesh grown to 1.1 times serves both draws.
  static bool EyeBrightenPass(const std::string& source, const std::string& entry, const DukValue& uniforms,
                              const DukValue& boxes, int w, int h);

  // Eye-bag and fold removal inputs from the current target's colour texture (the int and the
  // version-2 scale fragment text are not used). Version 1: {half-size copy "g_scale_context",
  // its blur "g_blur_context4"} by the two steps. Version 2: {"g_blur_context_combine_v2"}, four
  // blur levels of the face box (8 floats) at width x height times scale, the mask as "tex_mask",
  // merged at twice that size. Zeros without a current target, for a refused size or box, or
  // when a pass did not draw.
  static std::vector<uint32_t> PrepareRemovePouchResource(int, int width, int height, const std::string& scaleVS,
                                                          const std::string& scaleFS, const std::string& blurVS,
                                                          const std::string& blurFS, float stepX, float stepY);
  static std::vector<uint32_t> PrepareRemovePouchResourceV2(int, int width, int height, const std::string& scaleVS,
                                                            const std::string& scaleFS, const std::string& blurVS,
                                                            const std::string& blurFS, const std::string& combineFS,
                                                            int maskTexture, float faceSize,
                                                            std::vector<float>& faceBox, float scale);
  // The mask blurred over the face box at width x height times scale into
  // "g_blur_context_threed_y" with a radius following the face size; the intermediate
  // "g_blur_context_threed_x" leaves the named targets. Its texture, 0 when refused or not drawn.
  static uint32_t PrepareThreeDMask(int width, int height, const std::string& vertex, const std::string& fragment,
                                    int maskTexture, float faceSize, std::vector<float>& faceBox, float scale);
  // The kernel radius r of PrepareThreeDMask.
  static float ThreeDMaskRadius(float faceSize, float scale);
  // The whole mask (width x height) blurred by twice the steps into "g_blur_context_mask_blur2";
  // its texture, 0 when refused or not drawn.
  static uint32_t blurFaceMask(int width, int height, const std::string& vertex, const std::string& fragment,
                               float stepX, float stepY, unsigned int maskTexture);

  // Background filters recorded for the frame's segmentation pass; uniforms replace the record's
  // map whole (undefined or a non-object empties it).
  static void InsertSegmentFilter(std::string warpFS, std::string visualizeFS, uint32_t mask, DukValue uniforms);
  static void InsertSegmentFilterV2(std::string warpFS, std::string visualizeFS, std::string blurVS,
                                    std::string blurFS, std::string erodeVS, std::string erodeFS, uint32_t mask,
                                    DukValue uniforms);
  static void DeleteSegmentFilter();
  // Records the green-screen filter and draws its mask at once at "w_scale" x "h_scale" of the
  // uniforms; the mask becomes the record's only when the draws succeeded.
  static void InsertGreenScreenFilterV2(std::string vs, std::string fs, DukValue uniforms);
  static void InsertGreenScreenFilterV3();
  static void InsertGreenScreenFilter(std::string text1, std::string text2, std::string text3, std::string text4,
                                      std::string text5, DukValue uniforms);
  static void DeleteGreenScreenFilter();
  // The latest green-screen mask: the warp target written last when one is ready, else the
  // inserted mask. Switches the frame's mask warp off until the filter is inserted again.
  static uint32_t GetGreenScreenMask();

  // The input image pass into "g_rtt_context3" (brought to width x height with "g_rtt_context2"),
  // whose texture becomes the raw input; the chain is consumed.
  static void ImagePreprocess(int width, int height);
  // The input image pass into the bound target, copied into the other of "g_rtt_context" and
  // "g_rtt_context3", which becomes the raw input; marks the frame's input as drawn.
  static void ImagePreprocessPingpong(int width, int height);
};

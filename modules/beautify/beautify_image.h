// The image-beautify pass library: the inserts into the frame's image-filter chain
// (KeloContext::m_image_filter), the skin-smoothing routes that publish the beautified frame, and
// the preprocess passes that run the input image pass early and make its result the raw input.
// Every pass runs on the render thread inside a frame. Sizes outside 1..GL_MAX_TEXTURE_SIZE are
// refused with a log line: such a call draws and publishes nothing.
#pragma once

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

  // The input image pass into "g_rtt_context3" (brought to width x height with "g_rtt_context2"),
  // whose texture becomes the raw input; the chain is consumed.
  static void ImagePreprocess(int width, int height);
  // The input image pass into the bound target, copied into the other of "g_rtt_context" and
  // "g_rtt_context3", which becomes the raw input; marks the frame's input as drawn.
  static void ImagePreprocessPingpong(int width, int height);
};

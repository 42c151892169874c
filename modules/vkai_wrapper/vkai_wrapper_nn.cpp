// Small networks of item scripts: configuration files, the background segmenter, CNN input
// sampling and the gesture detector. Every buffer a script hands in is length-checked, and
// objects the wrapper did not make are refused.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "modules/vkai_wrapper/vkai_output_space.h"
#include "modules/vkai_wrapper/vkai_script_values.h"
#include "modules/vkai_wrapper/vkai_wrapper.h"
#include "script/dukglue/types.h"
#include "script/engine_builtins.h"
#include "tflib/ssd_output.h"
#include "tflib/tf_multi_thread.h"
#include "utils/count_limits.h"
#include "utils/log.h"

using namespace kelo::ai;

namespace {

// The floats of one typed array the wrapper makes (the CNN input, the segmenter's mask), and of a
// detector's input, which a script hands in as such an array.
constexpr size_t kMaxInputFloats = kelo::kMaxEngineBufferBytes / sizeof(float);

// Gives 0 when the options are not an object or the key holds no number, so the loaders below see
// a missing size as 0.
int OptionInt(const DukValue& options, const char* key) {
  if (!options.is_object()) return 0;
  return options[key].as_int(0);
}

float OptionFloat(const DukValue& options, const char* key) {
  if (!options.is_object()) return 0.0f;
  return options[key].as_float(0.0f);
}

std::string OptionString(const DukValue& options, const char* key) {
  if (!options.is_object()) return std::string();
  return options[key].as_string();
}

// The "image_data" or "output_data" Float32Array of an object.
bool FloatsOf(const DukValue& holder, const char* key, const float** data, size_t* count) {
  *data = nullptr;
  *count = 0;
  // Both outputs are already cleared, so a caller that logs the count after a refusal prints 0
  // rather than a stale number.
  if (!holder.is_object()) return false;
  DukValue array = holder[key].as_object();
  // The pointer leads into the script's own array, not to a copy: NNExtractSSDInput writes through
  // it and returns the same object. The holder must therefore stay alive while the data is in use.
  return ArgFloat32Array(array, data, count);
}

// Copies the floats into a new typed array, so the caller may reuse its source buffer straight
// away. Too many floats give an empty array under the same key, not a truncated one, and the
// script still finds the property.
DukValue ObjectWithFloats(DukValue::jscontext ctx, const char* key, const float* values, size_t count) {
  DukValue object = ctx.New();
  if (count > kMaxInputFloats) {
    KLOGE(LOG_MODULE_KELO_VKAI, "{} of {} floats is above the limit of {}; it is made empty", key, count,
          kMaxInputFloats);
    count = 0;
  }
  NativeTypedArray<float> array(count);
  // A count of 0 may come with a null pointer, as from a refused NNExtractInput or a missing mask,
  // so the copy is skipped.
  if (count) std::copy(values, values + count, array.data());
  object[key] = array;
  return object;
}

}  // namespace

// Reads a JSON file from the item's package and returns the parsed value. An argument that is not
// a string becomes an empty file name, and a failed read is logged before the parser runs on
// whatever bytes there are.
DukValue VkAIWrapper::NNLoadConfig(DukValue::jscontext ctx) {
  DukValue name = ctx.Param(0);
  std::string file = name.type() == DukValue::STRING ? name.as_string() : std::string();
  std::vector<uint8_t> bytes;
  if (!m_frame_context.read_package_file || !m_frame_context.read_package_file(file, bytes))
    KLOGE(LOG_MODULE_KELO_VKAI, "NNLoadConfig: no file \"{}\" in the item's package", file);
  const duk_int_t rc = kelo::PushParsedJson(ctx, reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // A parse failure reaches the script as an exception built from the error on the stack. Only
  // after a success is the top of the stack the parsed value that the next line takes.
  if (rc != DUK_EXEC_SUCCESS) throw DukErrorException(ctx, rc, true);
  return DukValue::take_from_stack(ctx, -1);
}

// The argument is ignored. The script receives 0, and the returned 1 tells Duktape that one value
// was pushed.
int VkAIWrapper::NNSetDebugLevel(DukValue::jscontext ctx) {
  duk_push_int(ctx, 0);
  return 1;
}

int VkAIWrapper::VKAI_VLogSetLevelWrapper(DukValue::jscontext ctx) {
  VKAI_VLogSetLevel(ArgInt(ctx.Param(0)));
  duk_push_int(ctx, 0);
  return 1;
}

int VkAIWrapper::NNLoadBackgroundSegmenter(DukValue::jscontext ctx) {
  DukValue options = ctx.Param(0);
  const std::string model = OptionString(options, "model_name");
  const int height = OptionInt(options, "image_height");
  const int width = OptionInt(options, "image_width");
  const int channels = OptionInt(options, "image_channels");
  std::string config = OptionString(options, "json_string");
  // The literal text NULL, not a null value, asks for a configuration built from the separate
  // options. Any other text goes to the segmenter unchanged.
  if (config == "NULL") {
    char tail[96];
    std::snprintf(tail, sizeof tail, "\"upper_threshold\":%.6f,\"lower_threshold\":%.6f}",
                  double(OptionFloat(options, "upper_threshold")), double(OptionFloat(options, "lower_threshold")));
    // The text is built in three parts: the brace, the integer keys each with a trailing comma,
    // then the tail with both thresholds and the closing brace. With image_height 256 and an
    // upper_threshold of 0.8 it starts {"image_height":256, and ends with
    // "upper_threshold":0.800000 and the lower one. Options left out are written as 0.
    config.assign(1, '{');
    for (const char* key : {"image_height", "image_width", "image_channels", "blur_kernel", "minfilter_kernel",
                            "remove_hole", "use_thresholds"})
      config.append("\"").append(key).append("\":").append(std::to_string(OptionInt(options, key))).append(",");
    config += tail;
  }
  std::vector<uint8_t> bytes;
  VKAI_BackgroundSegmenter* segmenter = nullptr;
  if (m_frame_context.read_package_file && m_frame_context.read_package_file(model, bytes))
    segmenter = VKAI_NewBackgroundSegmenterV1(bytes.data(), int(bytes.size()), config.c_str());
  // Reached with null when the file cannot be read as well as when the library rejects the model.
  // The script gets null in both cases.
  if (!segmenter) {
    KLOGE(LOG_MODULE_KELO_VKAI, "NNLoadBackgroundSegmenter: model \"{}\" refused", model);
    duk_push_null(ctx);
    return 1;
  }
  // The sizes from the options travel with the segmenter, because NNBackgroundSegmenterInference
  // computes the frame length it needs from them and not from the script's later arguments.
  auto holder = std::make_shared<VKAI_BackgroundSegmenterWrapper>(segmenter, height, width, channels);
  dukglue::types::DukType<std::shared_ptr<VKAI_BackgroundSegmenterWrapper>>::push(ctx, holder);
  return 1;
}

// Runs one frame through a segmenter made by NNLoadBackgroundSegmenter and returns its mask as
// "output_data". A refused call returns an object without that key, while a missing mask gives the
// key with an empty array.
DukValue VkAIWrapper::NNBackgroundSegmenterInference(DukValue::jscontext ctx) {
  DukValue target = ctx.Param(0);
  std::shared_ptr<VKAI_BackgroundSegmenterWrapper> holder;
  if (target.is_object()) {
    // The shared object is read from a stack slot, so the value is pushed first and popped
    // afterwards to leave the stack as it was.
    target.push();
    holder = dukglue::detail::read_shared_object<VKAI_BackgroundSegmenterWrapper>(ctx, -1);
    duk_pop(ctx);
  }
  const float* data = nullptr;
  size_t count = 0;
  const bool have_frame = FloatsOf(ctx.Param(1), "image_data", &data, &count);
  // Negative sizes are raised to 0 before the conversion, since a negative int would turn into a
  // huge size_t. The need then becomes 0 and the frame is refused. A 256 x 144 frame with 3
  // channels needs 110592 floats.
  const size_t need = holder ? size_t(std::max(holder->width(), 0)) * size_t(std::max(holder->height(), 0)) *
                                   size_t(std::max(holder->channels(), 0))
                             : 0;
  if (!holder || !holder->get() || !have_frame || need == 0 || count < need) {
    KLOGE(LOG_MODULE_KELO_VKAI, "NNBackgroundSegmenterInference: refused ({} of {} floats)", count, need);
    return ctx.New();
  }
  // A third argument of 1 resets the segmenter, and this has to happen before the frame is run so
  // that the frame itself starts from the reset state.
  if (ArgInt(ctx.Param(2)) == 1) VKAI_BackgroundSegmenterReset(holder->get());
  m_segment_bytes.resize(need);
  // Adding a half before the cast rounds to the nearest byte, and the clamp catches values outside
  // the range: 127.6 becomes 128, 300 becomes 255 and -3 becomes 0.
  for (size_t i = 0; i < need; ++i) m_segment_bytes[i] = uint8_t(std::clamp(int(data[i] + 0.5f), 0, 255));
  VKAI_BackgroundSegmenterInferenceV1(holder->get(), m_segment_bytes.data(), holder->width(), holder->height(),
                                      holder->channels());
  int w = 0, h = 0;
  const float* mask = VKAI_BackgroundSegmenterGetResultMaskWarp(m_scratch, holder->get(), &w, &h);
  return ObjectWithFloats(ctx, "output_data", mask, mask ? size_t(w) * size_t(h) : 0);
}

// Turns a mask object into a grey texture and returns the GL texture name, or 0 when refused. The
// height comes before the width in the arguments.
DukValue VkAIWrapper::NNUploadBackgroundSegmenterResult(DukValue::jscontext ctx) {
  const float* data = nullptr;
  size_t count = 0;
  const bool ok = FloatsOf(ctx.Param(0), "output_data", &data, &count);
  const int height = ArgInt(ctx.Param(1)), width = ArgInt(ctx.Param(2));
  if (!ok || width <= 0 || height <= 0 || count < size_t(width) * size_t(height)) {
    KLOGE(LOG_MODULE_KELO_VKAI, "NNUploadBackgroundSegmenterResult: {} floats for {} x {}", count, width, height);
    return ctx.NewInt(0);
  }
  auto pixels = MaskToGreyRGBA(data, size_t(width) * size_t(height));
  // A mask of the same size is written into the existing texture. A change of size makes a new
  // one, so a script should use the name returned by the latest call and not keep an earlier one.
  if (m_bg_seg_tex && m_bg_seg_tex->getWidth() == width && m_bg_seg_tex->getHeight() == height)
    m_bg_seg_tex->updateTex(pixels);
  else
    m_bg_seg_tex = std::make_shared<GLTexture>("VkAIBackgroundSegmentation", pixels, width, height, 0, 0, 0, 4);
  m_status.bg_uploaded = 1;
  duk_push_uint(ctx, m_bg_seg_tex->GetTexture(0, false));
  return DukValue::take_from_stack(ctx, -1);
}

// Samples the frame's detector image into a new "image_data" array through a matrix of at least 6
// floats. The arguments run height, width, channels, matrix, whereas the sampler takes width
// before height. A refusal still returns the key, with an empty array.
DukValue VkAIWrapper::NNExtractInput(DukValue::jscontext ctx) {
  const int height = ArgInt(ctx.Param(0)), width = ArgInt(ctx.Param(1)), channels = ArgInt(ctx.Param(2));
  const float* matrix = nullptr;
  size_t matrix_count = 0;
  const TDetectorInputImage& image = m_frame_context.detector_input;
  const size_t n = size_t(std::max(height, 0)) * size_t(std::max(width, 0)) * size_t(std::max(channels, 0));
  if (!ArgFloat32Array(ctx.Param(3), &matrix, &matrix_count) || matrix_count < 6 || n == 0 || n > kMaxInputFloats ||
      image.width <= 0 || image.height <= 0 || !image.packed.data) {
    KLOGE(LOG_MODULE_KELO_VKAI, "NNExtractInput: refused {} x {} x {}", height, width, channels);
    return ObjectWithFloats(ctx, "image_data", nullptr, 0);
  }
  m_scratch.assign(n, 0.0f);
  extract_cnn_input_kelo(m_scratch.data(), width, height, channels, &image, matrix);
  // A sample of 0.5 becomes 127.5. This is the 0 to 255 scale that the segmenter rounds to bytes,
  // and NNExtractSSDInput subtracts its constants on it too.
  for (float& v : m_scratch) v *= 255.0f;
  return ObjectWithFloats(ctx, "image_data", m_scratch.data(), n);
}

// Runs NNExtractInput on the same script arguments, then reorders and shifts the pixels in place.
// With fewer than 3 channels the plain samples are returned.
DukValue VkAIWrapper::NNExtractSSDInput(DukValue::jscontext ctx) {
  DukValue object = NNExtractInput(ctx);
  const float* data = nullptr;
  size_t count = 0;
  const int channels = ArgInt(ctx.Param(2));
  if (!FloatsOf(object, "image_data", &data, &count) || channels < 3) return object;
  float* px = const_cast<float*>(data);  // the array this call made
  for (size_t i = 0; i + 3 <= count; i += size_t(channels)) {
    // All three values are read before any is written, because the first and third change places.
    // A pixel of 200, 150, 100 becomes -4, 33, 77, and a fourth channel is left as it was.
    const float r = px[i], g = px[i + 1], b = px[i + 2];
    px[i] = b - 104.0f;
    px[i + 1] = g - 117.0f;
    px[i + 2] = r - 123.0f;
  }
  return object;
}

DukValue VkAIWrapper::NNLoadGestureDetector(DukValue::jscontext ctx) {
  DukValue options = ctx.Param(0);
  const std::string model_name = OptionString(options, "model_name");
  auto detector = std::make_shared<CTFGestureDetector>();
  detector->image_height = OptionInt(options, "image_height");
  detector->image_width = OptionInt(options, "image_width");
  detector->image_channels = OptionInt(options, "image_channels");
  detector->num_classes = OptionInt(options, "num_classes");
  // Scripts have to pass this exact spelling. Under any other key the value reads as 0 and the
  // detector runs synchronously.
  detector->async_detect = OptionInt(options, "async_dectect");
  const int threads = OptionInt(options, "model_threads");
  DukValue result = ctx.New();
  const int64_t input = int64_t(detector->image_height) * detector->image_width * detector->image_channels;
  std::vector<uint8_t> bytes;
  if (m_frame_context.read_package_file && m_frame_context.read_package_file(model_name, bytes))
    detector->model = VKAI_NewTfliteModel(bytes.data(), int(bytes.size()), threads);
  // Every refusal returns the object without the "0" key and leaves m_gesture_detector as it was,
  // so a detector loaded earlier keeps working.
  if (!detector->model || detector->num_classes < 1 || input <= 0 || input > int64_t(kMaxInputFloats)) {
    KLOGE(LOG_MODULE_KELO_VKAI, "NNLoadGestureDetector: model \"{}\" refused", model_name);
    return result;
  }
  if (detector->async_detect) {
    detector->worker = tfCreatMultiThread(int(input), kGestureFloats, detector->model, detector->num_classes);
    if (!detector->worker) {
      KLOGE(LOG_MODULE_KELO_VKAI, "NNLoadGestureDetector: worker not started");
      return result;
    }
  }
  m_gesture_result.assign(kGestureFloats, 0.0f);
  // The counter gives each accepted detector a new id. NNGestureDetectorInference compares it, so
  // an object from an earlier load no longer matches once another has replaced it.
  detector->id = std::to_string(++m_gesture_detectors_made);
  m_gesture_detector = detector;  // a new load replaces the old detector and stops its worker
  result["0"] = detector->id;
  return result;
}

DukValue VkAIWrapper::NNGestureDetectorInference(DukValue::jscontext ctx) {
  DukValue target = ctx.Param(0);
  const std::string id = target.is_object() ? target["0"].as_string() : std::string();
  // This copy keeps the detector and its worker alive until the call returns, even if the member
  // is replaced meanwhile.
  const std::shared_ptr<CTFGestureDetector> detector = m_gesture_detector;
  const float* data = nullptr;
  size_t count = 0;
  const bool have_frame = FloatsOf(ctx.Param(1), "image_data", &data, &count);
  const size_t need = detector ? size_t(detector->image_height) * size_t(detector->image_width) *
                                     size_t(detector->image_channels)
                               : 0;
  m_gesture_result.resize(kGestureFloats);
  if (!detector || id != detector->id || !have_frame || count < need) {
    KLOGE(LOG_MODULE_KELO_VKAI, "NNGestureDetectorInference: refused ({} of {} floats)", count, need);
    // A refused call reports zeros under the usual indexes, not the gestures of an earlier frame.
    std::fill(m_gesture_result.begin(), m_gesture_result.end(), 0.0f);
  } else if (!detector->worker) {
    tfCaffeGestureDetectorInference(detector->model, data, int(need), detector->num_classes, 0,
                                    m_gesture_result.data());
  } else {
    detector->worker->threadSetInput(data, int(need));
    // The worker is started only when it is idle and the switch value is 0. Setting the value to 1
    // keeps later calls from starting it again for as long as it stays 1; they still hand over
    // their input and fetch the output.
    if (!tfThreadIsActive(detector->worker) && m_flite_switch_thread_value == 0) {
      tfThreadActive(detector->worker);
      m_flite_switch_thread_value = 1;
    }
    tfThreadGetOutput(detector->worker, m_gesture_result.data());
  }
  DukValue object = ctx.New();
  PutIndexed(object, m_gesture_result.data(), m_gesture_result.size());
  return object;
}

// The small networks item scripts load: gesture detector, background segmenter, CNN input.
#include "tests/modules/vkai_wrapper/wrapper_fixture.h"
#include "tests/tflib/gesture_model.h"
#include "tflib/tf_multi_thread.h"

namespace {

using namespace kelo;
using namespace kelo::test;

// Adds two model files to the fixture's file table, where the script loaders find them by name.
class WrapperNNTest : public WrapperTest {
 protected:
  void SetUp() override {
    WrapperTest::SetUp();
    files["gesture.tflite"] = Bytes(GestureBundle(2, {540}));
    nlohmann::json seg = {{"kind", "segmenter"},
                          {"frames", {{{"segment", {{"width", 2}, {"height", 1}, {"data", {0.25, 1.0}}}}}}}};
    files["seg.tflite"] = Bytes(seg);
  }
  // Leaves two script globals for the tests: det, the detector, and frame, an image of 2 x 2 x 3 =
  // 12 floats that fits it exactly.
  void Load(int async) {
    Eval("var det = Vantelisk.NNLoadGestureDetector({model_name: 'gesture.tflite', image_height: 2, image_width: 2, "
         "image_channels: 3, num_classes: 2, async_dectect: " +
         std::to_string(async) + "});");
    Eval("var frame = {image_data: new Float32Array(12)};");
  }
};

TEST_F(WrapperNNTest, SynchronousGestureDetectionGivesSeventyFloats) {
  Load(0);
  // The script object carries its detector as a string under the key '0', not as a number.
  ASSERT_EQ(Eval("typeof det['0']").as_string(), "string");
  Eval("var r = Vantelisk.NNGestureDetectorInference(det, frame);");
  EXPECT_EQ(Number("r.length"), 70);
  EXPECT_EQ(Number("r[1]"), 1);
  // The value was a 32-bit float before it became a script number, so it is not exactly 0.4.
  EXPECT_NEAR(Number("r[3]"), 0.4, 1e-5);
  EXPECT_EQ(Number("r[7]"), 0);
}

// An unknown detector, a frame one float short, a plain array in place of a Float32Array, and a
// frame that is no object. Each still gives an array of 70 with r[1] at 0, so a script can index
// the result without checking first.
TEST_F(WrapperNNTest, ForeignDetectorsAndShortFramesAreRefused) {
  Load(0);
  for (const char* call : {"Vantelisk.NNGestureDetectorInference({'0': '999'}, frame)",
                           "Vantelisk.NNGestureDetectorInference(det, {image_data: new Float32Array(11)})",
                           "Vantelisk.NNGestureDetectorInference(det, {image_data: [1, 2, 3]})",
                           "Vantelisk.NNGestureDetectorInference(det, 5)"}) {
    Eval(std::string("var r = ") + call + ";");
    EXPECT_EQ(Number("r.length"), 70) << call;
    EXPECT_EQ(Number("r[1]"), 0) << call;
  }
  EXPECT_EQ(Json("Vantelisk.NNLoadGestureDetector({model_name: 'missing'})"), "{}");
}

TEST_F(WrapperNNTest, AsynchronousDetectionActivatesOncePerFrame) {
  Watchdog dog;
  Load(1);
  // With the async option set, loading already creates the worker thread.
  ASSERT_NE(w.GestureDetector()->worker, nullptr);
  // The first call wakes the worker and raises the switch value, which then blocks further
  // activations.
  Eval("var r = Vantelisk.NNGestureDetectorInference(det, frame);");
  EXPECT_EQ(w.GetFliteSwitchThreadValue(), 1);
  // Until the frame driver clears the flag no second activation happens.
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // Waits for the worker to finish, for at most five seconds. Otherwise the next check could see
  // the first activation still running and take it for a second one.
  while (tfThreadIsActive(w.GestureDetector()->worker) && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  Eval("r = Vantelisk.NNGestureDetectorInference(det, frame);");
  EXPECT_EQ(tfThreadIsActive(w.GestureDetector()->worker), 0);
  EXPECT_EQ(Number("r[1]"), 1);  // the finished result
  // The test plays the frame driver's part: once the value is back at 0, the next call may wake
  // the worker again and sets it to 1.
  w.SetFliteSwitchThreadValue(0);
  Eval("r = Vantelisk.NNGestureDetectorInference(det, frame);");
  EXPECT_EQ(w.GetFliteSwitchThreadValue(), 1);
}

TEST_F(WrapperNNTest, SegmenterObjectsOwnTheirSegmenter) {
  // Counts are compared with this starting value, as the fixture may hold handles of its own.
  const int live = VKAITEST_LiveHandleCount();
  Eval("var seg = Vantelisk.NNLoadBackgroundSegmenter({model_name: 'seg.tflite', image_height: 1, image_width: 2, "
       "image_channels: 4, json_string: 'NULL', blur_kernel: 3, upper_threshold: 0.5});");
  EXPECT_EQ(VKAITEST_LiveHandleCount(), live + 1);
  Eval("var out = Vantelisk.NNBackgroundSegmenterInference(seg, {image_data: new Float32Array(8)}, 1);");
  // One output value per pixel of the 1 x 2 image, whereas the input needs 1 * 2 * 4 = 8 floats.
  EXPECT_EQ(Number("out.output_data.length"), 2);
  EXPECT_EQ(Number("out.output_data[0]"), 0.25);
  // Seven floats are one too few, and the object in the next line holds no segmenter; both give an
  // empty object.
  EXPECT_EQ(Json("Vantelisk.NNBackgroundSegmenterInference(seg, {image_data: new Float32Array(7)}, 0)"), "{}");
  EXPECT_EQ(Json("Vantelisk.NNBackgroundSegmenterInference({}, {image_data: new Float32Array(8)}, 0)"), "{}");
  // Dropping the variables makes the objects unreachable. Two collections are run because Duktape
  // may need a further pass to free an object after its finalizer has run.
  Eval("seg = undefined; out = undefined; Duktape.gc(); Duktape.gc();");
  EXPECT_EQ(VKAITEST_LiveHandleCount(), live);
}

TEST_F(WrapperNNTest, SegmenterConfigurationIsBuiltFromTheOptions) {
  // Cleared so that the trace holds only the calls of this one load.
  VKAITEST_ClearTrace();
  Eval("var seg = Vantelisk.NNLoadBackgroundSegmenter({model_name: 'seg.tflite', image_height: 1, image_width: 2, "
       "image_channels: 4, json_string: 'NULL', blur_kernel: 3, upper_threshold: 0.5});");
  auto calls = CallsLike({"VKAI_NewBackgroundSegmenterV1"});
  ASSERT_EQ(calls.size(), 1u);
  // Options the script leaves out are written as 0, and the thresholds are printed with six
  // decimals. The match is on text, so the order of the keys counts as well.
  EXPECT_NE(calls[0].find(R"("{"image_height":1,"image_width":2,"image_channels":4,"blur_kernel":3,)"
                          R"("minfilter_kernel":0,"remove_hole":0,"use_thresholds":0,"upper_threshold":0.500000,)"
                          R"("lower_threshold":0.000000}")"),
            std::string::npos)
      << calls[0];
  // A missing model gives null here, while the gesture loader gives an empty object.
  EXPECT_EQ(Eval("Vantelisk.NNLoadBackgroundSegmenter({model_name: 'nothing'})").type(), DukValue::NULLREF);
}

TEST_F(WrapperNNTest, CnnInputNeedsAMatrixAndAnImage) {
  // A single RGBA pixel. The frame context keeps only a pointer to it, so the vector must live
  // until the last extraction.
  std::vector<uint8_t> pixels = {10, 20, 30, 255};
  w.FrameContext().detector_input.format = 0;
  w.FrameContext().detector_input.width = 1;
  w.FrameContext().detector_input.height = 1;
  w.FrameContext().detector_input.packed.data = pixels.data();
  w.FrameContext().detector_input.packed.stride = 4;
  Eval("var m = new Float32Array([1, 0, 0, 1, 0, 0]);");
  // Rounding lets the resampled floats be compared as whole numbers.
  Eval("function rounded(a) { return Array.prototype.map.call(a, function (v) { return Math.round(v); }); }");
  // Three channels are asked for, so the alpha of 255 is left out.
  EXPECT_EQ(Json("rounded(Vantelisk.NNExtractInput(1, 1, 3, m).image_data)"), "[10,20,30]");
  // Blue, green, red with the means taken off.
  EXPECT_EQ(Json("rounded(Vantelisk.NNExtractSSDInput(1, 1, 3, m).image_data)"), "[-74,-97,-113]");
  // A matrix of five floats, a matrix in a plain array and a negative size each give an empty
  // image_data, not a script error.
  EXPECT_EQ(Number("Vantelisk.NNExtractInput(1, 1, 3, new Float32Array(5)).image_data.length"), 0);
  EXPECT_EQ(Number("Vantelisk.NNExtractInput(1, 1, 3, [1, 0, 0, 1, 0, 0]).image_data.length"), 0);
  EXPECT_EQ(Number("Vantelisk.NNExtractInput(-1, 1, 3, m).image_data.length"), 0);
  // The input is one typed array: no more floats than an engine buffer holds.
  EXPECT_EQ(Number("Vantelisk.NNExtractInput(1024, 4096, 1, m).image_data.length"), 4194304);
  // 1024 * 4096 is 4194304 floats, the largest size accepted; one more row or column of 4096 makes
  // 4198400 and gives an empty array.
  EXPECT_EQ(Number("Vantelisk.NNExtractInput(1025, 4096, 1, m).image_data.length"), 0);
}

TEST_F(WrapperNNTest, ConfigFilesParseAsJsonAndMissingOnesRaise) {
  std::string text = R"({"a": [1, 2]})";
  files["config.json"] = std::vector<uint8_t>(text.begin(), text.end());
  EXPECT_EQ(Json("Vantelisk.NNLoadConfig('config.json')"), R"({"a":[1,2]})");
  // The exception is caught inside the script, so Eval gets an ordinary string back and the test
  // can go on with the same engine.
  EXPECT_EQ(Eval("(function(){ try { Vantelisk.NNLoadConfig('none.json'); return 'no'; } catch (e) { return 'raised'; } })()")
                .as_string(),
            "raised");
  EXPECT_EQ(Number("1 + 1"), 2);  // the engine stays usable
}

}  // namespace

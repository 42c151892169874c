// Frames through the public render call on the test context: the library set up once, items from
// in-memory packages, stand-in faces, and the output read back as host buffers.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/api/frame_formats.h"
#include "core/api/kelo_c_api.h"
#include "core/api/kelo_render_api.h"
#include "modules/vkai_wrapper/vkai_types.h"
#include "modules/vkai_wrapper/vkai_wrapper.h"
#include "support/item_frame_harness.h"
#include "support/item_packages.h"
#include "tests/support/vkai_test_support.h"

namespace kelo::test {

// An item that logs each callback it receives into its own list; GetParam("log") reads it.
inline std::string RecordingScript(int aitype) {
  return "({ aitype: " + std::to_string(aitype) +
         ", log: [],\n"
         "  note: function(s) { this.log.push(s); },\n"
         "  BeautifyImage: function(w, h) { this.note('BeautifyImage'); },\n"
         "  OnGeneralExtraDetector: function() { this.note('OnGeneralExtraDetector'); },\n"
         "  FilterEntireImage: function() { this.note('FilterEntireImage'); },\n"
         "  OnUpdate: function(u) { this.note('OnUpdate'); },\n"
         "  Preprocess: function(u) { this.note('Preprocess'); },\n"
         "  Render: function(f) { this.note('Render:' + f.face_ord + ':' + f.pass); },\n"
         "  ChangeFaceFilter: function(o) { this.note('ChangeFaceFilter'); },\n"
         "  MakeupBeautifyBody: function(a, b) { this.note('MakeupBeautifyBody'); },\n"
         "  RenderNonFace: function(f) { this.note('RenderNonFace:' + f.face_count); },\n"
         "  GetParam: function(n) { if (n == 'log') { var s = this.log.join(','); this.log = []; return s; } }\n"
         "})";
}

inline std::string ItemLog(int item) {
  char buffer[1024] = {};
  const int n = vkItemGetParams(item, "log", buffer, sizeof buffer - 1);
  return n > 0 ? std::string(buffer, size_t(n)) : std::string();
}

// A stand-in face model whose every frame holds n faces.
inline void UseStandInFaces(int n) {
  nlohmann::json faces = nlohmann::json::array();
  for (int k = 0; k < n; ++k) {
    std::vector<float> landmarks;
    for (int i = 0; i < 75; ++i) {
      landmarks.push_back(10.f + float(i % 7) + float(k));
      landmarks.push_back(10.f + float(i % 4));
    }
    faces.push_back({{"rect", {10, 10, 20, 20}}, {"score", 0.9}, {"track_id", k}, {"landmarks", landmarks}});
  }
  const nlohmann::json bundle = {{"kind", "face"}, {"frames", {{{"faces", faces}}}}};
  std::vector<uint8_t> bytes = Bytes(bundle);
  ASSERT_TRUE(VkAIWrapper::Instance().AIOnDemandCreateModel(int(VKAITYPE_FACEPROCESSOR), bytes));
}

inline void DropStandInFaces() { VkAIWrapper::Instance().AIOnDemandReleaseModel(int(VKAITYPE_FACEPROCESSOR)); }

// One RGBA frame in and out through vkRenderItemsEx2; returns the output pixels.
inline std::vector<uint8_t> RenderRgba(const std::vector<uint8_t>& input, int w, int h, std::vector<int> items,
                                       int flags = 0x1F0, int frame_id = 1, int* result = nullptr) {
  std::vector<uint8_t> out(input.size(), 0);
  std::vector<uint8_t> in = input;
  const int r = vkRenderItemsEx2(FRAME_FORMAT_RGBA_BUFFER, out.data(), FRAME_FORMAT_RGBA_BUFFER, in.data(), w, h,
                                 frame_id, items.data(), int(items.size()), flags, nullptr);
  if (result) *result = r;
  return out;
}

// The library on a GL test's context with one inverting item (items_); Fresh() releases the library
// and makes the item again, as a host finds the library before its first frame.
class InvertingItemLibraryTest : public LibraryGLTest {
 protected:
  void SetUp() override {
    LibraryGLTest::SetUp();
    MakeItem();
  }
  void MakeItem() {
    items_ = {CreateItem({{"script.js", InvertingScript()}})};
    ASSERT_GT(items_[0], 0);
  }
  void Fresh() {
    ReleaseLibraryGL();
    MakeItem();
  }

  std::vector<int> items_;
};

}  // namespace kelo::test

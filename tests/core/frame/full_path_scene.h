// Frames through vkRender on the test context: a test clock for the frame clock, and an item
// whose scene holds a two-frame sprite sliding along an animation curve, a wall it passes, both
// with box colliders, and entity scripts that log their messages into the script global SceneLog.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/api/frame_formats.h"
#include "core/api/kelo_render_api.h"
#include "core/ecs/screen_space.h"
#include "tests/core/frame/render_frame.h"
#include "tests/core/scene_package.h"

namespace kelo::test {

// The frame clock's source in these tests: microseconds the test sets.
inline uint64_t g_test_now = 0;
inline uint64_t TestClock() { return g_test_now; }

// One RGBA frame in and out through vkRender.
inline std::vector<uint8_t> RenderFull(const std::vector<uint8_t>& input, int w, int h, std::vector<int> items,
                                       int flags = 0x1F0, int frame_id = 1, int* result = nullptr) {
  std::vector<uint8_t> out(input.size(), 0);
  std::vector<uint8_t> in = input;
  const int r = vkRender(FRAME_FORMAT_RGBA_BUFFER, out.data(), FRAME_FORMAT_RGBA_BUFFER, in.data(), w, h, frame_id,
                         items.data(), int(items.size()), flags, nullptr);
  if (result) *result = r;
  return out;
}

inline std::vector<uint8_t> Solid(int w, int h, Rgba colour) {
  std::vector<uint8_t> px(size_t(w) * h * 4);
  for (size_t i = 0; i < px.size(); i += 4)
    for (size_t k = 0; k < 4; ++k) px[i + k] = colour[k];
  return px;
}

inline Rgba PixelAt(const std::vector<uint8_t>& px, int w, int x, int y) {
  const uint8_t* p = &px[(size_t(y) * w + size_t(x)) * 4];
  return {p[0], p[1], p[2], p[3]};
}

// The sprite scene for a w x h frame. The hero is a 12 x 12 pixel sprite, red in its first frame
// and green in its second (10 frames a second), whose curve slides it from a quarter of the width
// to three quarters in 400 ms (x = w / 4 + w / 2 * t / 400); the wall stands at the middle. Both
// have 8 x 8 pixel boxes, so they touch while the hero's centre is within 8 pixels of the middle.
// The item's OnUpdate switches both entities on; GetParam answers "log" (SceneLog as JSON) and
// "deltatime" (Vantelisk.deltatime).
inline ScenePackage SpriteScene(int w, int h) {
  const float k = ScreenScaleFor(w, h);
  const std::string half = std::to_string(6.f / k), box = std::to_string(4.f / k);
  const std::string quad = "[-" + half + ", -" + half + ", " + half + ", " + half + "]";
  const std::string collider = "[-" + box + ", -" + box + ", " + box + ", " + box + "]";
  const std::string scene = R"({"scene": [
    {"name": "hero", "components": [
      {"type": "transform", "localtrans": [1,0,0,0, 0,1,0,0, 0,0,1,0, -0.5,0,0,1]},
      {"type": "sprite", "fps": 10, "sort_layer": 1, "order_layer": 0, "texture_frames": [
        {"v": )" + quad + R"(, "vt": [0, 0, 1, 1], "bigtexidx": 0},
        {"v": )" + quad + R"(, "vt": [0, 0, 1, 1], "bigtexidx": 1}]},
      {"type": "anim_curves", "anim_list": [
        {"md5": "slide", "json_path": "clips/slide.json", "bin_path": "clips/slide.bin", "active": true,
         "blend_ratio": 1}]},
      {"type": "collidershape2d", "shapetype": "aabb", "v": )" + collider + R"(},
      {"type": "script", "path": "scripts/logger.js", "script_type": "js"}]},
    {"name": "wall", "components": [
      {"type": "transform", "localtrans": [1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1]},
      {"type": "collidershape2d", "shapetype": "aabb", "v": )" + collider + R"(},
      {"type": "script", "path": "scripts/logger.js", "script_type": "js"}]}
  ]})";
  const char* logger = R"((function () {
  if (typeof SceneLog === 'undefined') SceneLog = { fixed: 0, fixedMs: 0, updates: 0, ms: 0, events: [] };
  return {
    note: function (what) { SceneLog.events.push(this.gameObject.name + ':' + what); },
    FixedUpdate: function (m) { if (this.gameObject.name == 'hero') { SceneLog.fixed++; SceneLog.fixedMs = m.delta_time; } },
    Update: function (m) { if (this.gameObject.name == 'hero') { SceneLog.updates++; SceneLog.ms += m.delta_time; } },
    OnCollisionEnter: function (m) { this.note('enter'); },
    OnCollisionStay: function (m) { this.note('stay'); },
    OnCollisionExit: function (m) { this.note('exit'); }
  };
})())";
  const char* item = R"(({
  started: false,
  OnUpdate: function (u) {
    if (this.started) return;
    this.started = true;
    Vantelisk.GetGameObjectByName('hero').enable();
    Vantelisk.GetGameObjectByName('wall').enable();
  },
  GetParam: function (n) {
    if (n == 'log') return typeof SceneLog === 'undefined' ? '' : JSON.stringify(SceneLog);
    if (n == 'deltatime') return String(Vantelisk.deltatime);
  }
}))";
  ScenePackage p;
  p.Set("script.js", item)
      .Set("scene.json", scene)
      .Set("scripts/logger.js", logger)
      .Set("clips/slide.json", R"({"md5": "slide", "total_frame_num": 2, "fps": 5, "section_desc": [
        {"section_type": 2, "offset": 0, "frame_unit_size": 8, "frame_num": 2}]})")
      .SetFloats("clips/slide.bin", {-0.5f, 0.f, 0.5f, 0.f})
      .Set("2d_bigtex_desc.json", R"({"bigtexs": ["red.png", "green.png"]})")
      .Set("red.png", SolidImage(2, 2, 0xFF0000FFu))
      .Set("green.png", SolidImage(2, 2, 0xFF00FF00u));
  return p;
}

// The same package as the host hands it over.
inline int CreateSceneItem(const ScenePackage& p) {
  ZipWriter zip;
  for (const char* name : {"script.js", "scene.json", "scripts/logger.js", "clips/slide.json", "clips/slide.bin",
                           "2d_bigtex_desc.json", "red.png", "green.png"})
    zip.Add(name, p.Get(name));
  return CreateItem(zip.Finish());
}

}  // namespace kelo::test

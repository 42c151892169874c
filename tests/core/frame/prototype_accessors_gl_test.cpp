// One item defines an accessor on Object.prototype under a name the library writes into the
// script objects it makes or is handed, or reads back of its own from them: a getter without a
// setter, or one with a setter that throws. The accessor outlives the item (every item shares the
// prototype), yet nothing of it reaches the others: their frames on the item, bundle and full
// paths draw and see what they did before, the avatar example's bundles are made, bound and
// drawn, and so after the first item is destroyed and after the library is set up again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/api/kelo_avatar_api.h"
#include "support/example_package.h"
#include "tests/core/frame/render_bundles.h"
#include "tests/support/promised_bounds.h"

namespace kelo::test {
namespace {

// The names the library writes into script objects or reads back of its own, by where; a test
// a group.
struct Names {
  const char* where;
  std::vector<std::string> names;
};

const Names kNames[] = {
    {"FrameRecords",  // RenderNonFace's, and what each pass writes into a frame's records
     {"frame_id", "w", "h", "face_count", "focal_length", "pass", "ShadowPass", "hack_type", "isTracked",
      "boards_bk"}},
    {"FacePoses",  // the face records of the face stages
     {"face_identifier", "face_ord", "translation", "rotation", "translation_v2", "rotation_v2",
      "translation_aligned", "rotation_aligned", "expression", "expression_aligned", "eye_rotation", "pupil_pos",
      "rotation_mode"}},
    {"FaceGeometry",
     {"landmarks_origin", "landmarks", "landmarks_ar", "mat_rigid", "mat_face_camera_rotation", "w_dde", "h_dde",
      "tracker_space_w", "tracker_space_h", "ar_mesh", "g_mirror_mode", "flip_y", "is_last", "identity"}},
    {"PassSizes", {"rot_enable", "Orientation"}},  // of ChangeFaceFilter and MakeupBeautifyBody
    {"ItemAndBundleRecords", {"aitype", "handle", "name", "UUID", "is_controller_resource_bundle"}},
    {"SceneScripts", {"gameObject", "properties", "delta_time", "entity", "pos"}},  // and their messages
    {"WhatScriptsHandOver",  // options, uniforms and packages the library stores on
     {"shader_hash", "n_vertices", "use_custom_gl_states", "texture", "FBO", "is_bgra", "skeletonData",
      "allSkeletonDatas", "tex_deform", "mesh_ext_data"}},
    {"FunctionResults",
     {"feature_pos_data", "data", "CJson", "is_face", "fov", "cluster_num", "memory_uid", "arrvec4_deform",
      "arrmat16", "frames", "frames_local", "anim_translate", "anim_rotate", "anim_scale", "anim_expression", "size",
      "type", "length"}},
    {"AIResults",
     {"x", "y", "z", "mat", "texid", "mat_inv", "human_state", "internal_global_rts", "gesture_type_buffer", "rect",
      "joint2ds", "joint3ds", "track_id", "score", "handtype", "trackid", "tongue_expression", "eye_quat"}},
    {"Vantelisk",  // values each frame publishes on it
     {"m_texid_raw_input", "m_is_bgra", "g_image_w", "g_current_rmode", "m_n_valid_faces", "m_face_param",
      "demand_aitype", "currenttime", "force_portrait"}},
    {"HeapHolders", {"ptr", "token"}},  // the library's own, in the heap
    // elements of the arrays the library makes, its slots for the script values it keeps among them
    {"ArrayElements", {"0", "1", "2", "3", "7", "40"}},
};

struct Accessor {
  const char* name;
  const char* descriptor;
};

constexpr Accessor kAccessors[] = {
    {"a getter without a setter", "{ configurable: true, get: function () { return undefined; } }"},
    {"a throwing setter",
     "{ configurable: true, get: function () { return undefined; }, set: function () { throw new Error('no'); } }"},
};

// Records what the library hands it in each callback, whole; it tints the frame through a video
// filter (whose uniforms the library writes into). Its log is text, not an array, so that an
// accessor on an index cannot refuse the script's own writes.
constexpr const char kRecorder[] = R"JS(({ aitype: 256, FilterType: 1, log: '', uniforms: { strength: 0.5 },
  note: function (s, o) { this.log += s + ':' + JSON.stringify(o) + ';'; },
  VideoFilters: function (p) { this.note('VideoFilters', p);
    Vantelisk.RunVideoFilters('tint', 'void main(){ vec4 c = texture2D(tex, st);'
      + ' gl_FragColor = vec4(c.rgb * vec3(1.0, 0.9, 0.8), 1.0); }', null, this.uniforms); },
  Render: function (f) { this.note('Render', f); },
  ChangeFaceFilter: function (o) { this.note('ChangeFaceFilter', o); },
  MakeupBeautifyBody: function (a) { this.note('MakeupBeautifyBody', a); },
  RenderNonFace: function (f) { this.note('RenderNonFace', f); },
  GetParam: function (n) { if (n == 'log') { var s = this.log; this.log = ''; return s; } } }))JS";

constexpr int kW = 48, kH = 32;

using Render = int (*)(int, void*, int, void*, int, int, int, int*, int, int, const uint32_t*);

struct Path {
  const char* name;
  Render render;
};

constexpr Path kPaths[] = {
    {"item path", vkRenderItemsEx2}, {"bundle path", vkRenderBundlesEx}, {"full path", vkRender}};

// What the host and the recorder see of a frame.
struct Seen {
  bool drawn = false;
  std::vector<uint8_t> out;
  std::string log;
};

// The avatar example's controller and bundles, packed once.
const std::vector<std::vector<unsigned char>>& AvatarPackages() {
  static const std::vector<std::vector<unsigned char>> packages = {
      ExamplePackage("avatar/controller"), MadeExamplePackage("avatar", "body"),
      MadeExamplePackage("avatar", "background"), ExamplePackage("avatar/light")};
  return packages;
}

class PrototypeAccessors : public LibraryGLTest, public ::testing::WithParamInterface<Names> {
 protected:
  // Not about time: a first frame on a slow or busy machine fits this budget.
  const ScopedScriptBudget untimed_{kRoomyBudget};
 protected:
  void SetUp() override {
    LibraryGLTest::SetUp();
    UseStandInFaces(1);
  }
  void TearDown() override {
    DropStandInFaces();
    vkDestroyAllItems();
    Controller::ControllerManager::GetInstance().Destroy();
    LibraryGLTest::TearDown();
  }

  static std::string Log(int item) {
    std::vector<char> buffer(1 << 20);
    const int n = vkItemGetParams(item, "log", buffer.data(), int(buffer.size()) - 1);
    return n > 0 ? std::string(buffer.data(), size_t(n)) : std::string();
  }
  // The second of two frames of the items (the first builds what the path needs).
  Seen Frame(Render render, std::vector<int> items, int recorder) {
    Seen seen;
    for (int k = 0; k < 2; ++k) {
      std::vector<uint8_t> in = input_;
      seen.out.assign(in.size(), 0);
      seen.drawn = render(FRAME_FORMAT_RGBA_BUFFER, seen.out.data(), FRAME_FORMAT_RGBA_BUFFER, in.data(), kW, kH, 7,
                          items.data(), int(items.size()), kFrameDefaultFlags, nullptr) != 0;
      seen.log = recorder ? Log(recorder) : std::string();
    }
    return seen;
  }
  // The recorder and an inverting item on every path.
  std::vector<Seen> ItemFrames() {
    const int recorder = CreateItem({{"script.js", kRecorder}}),
              invert = CreateItem({{"script.js", InvertingScript()}});
    EXPECT_GT(recorder, 0);
    EXPECT_GT(invert, 0);
    std::vector<Seen> seen;
    for (const Path& path : kPaths) seen.push_back(Frame(path.render, {recorder, invert}, recorder));
    vkDestroyItem(recorder);
    vkDestroyItem(invert);
    return seen;
  }
  // The avatar example made, its bundles bound to an instance of its scene, and drawn on the
  // bundle path; then destroyed again.
  Seen Avatar() {
    std::vector<int> items;
    for (const auto& package : AvatarPackages()) items.push_back(CreateItem(package));
    for (int item : items) EXPECT_GT(item, 0);
    const int scene = vkCreateScene();
    EXPECT_EQ(vkSetCurrentScene(scene), 1);
    EXPECT_GT(vkCreateInstance(scene), 0);
    EXPECT_EQ(vkBindItemsToScene(scene, items.data() + 1, 3), 3);
    Seen seen = Frame(vkRenderBundlesEx, {items[0]}, 0);
    for (int item : items) vkDestroyItem(item);
    Controller::ControllerManager::GetInstance().Destroy();
    return seen;
  }

  // Whether what the items and the avatar see now is what they saw at first.
  void ExpectAsAtFirst(const char* when) {
    SCOPED_TRACE(when);
    const std::vector<Seen> now = ItemFrames();
    for (size_t k = 0; k < now.size(); ++k) {
      SCOPED_TRACE(kPaths[k].name);
      EXPECT_TRUE(now[k].drawn);
      EXPECT_EQ(MaxDifference(now[k].out, first_[k].out), 0);
      EXPECT_EQ(now[k].log, first_[k].log);
    }
    const Seen avatar = Avatar();
    EXPECT_TRUE(avatar.drawn);
    EXPECT_EQ(MaxDifference(avatar.out, first_avatar_.out), 0);
  }

  const std::vector<uint8_t> input_ = Gradient(kW, kH);
  std::vector<Seen> first_;
  Seen first_avatar_;
};

TEST_P(PrototypeAccessors, ReachNoOtherItemNorTheAvatar) {
  first_ = ItemFrames();
  first_avatar_ = Avatar();
  // The frames the test compares with draw: the recorder's tint over the inverted input.
  for (size_t k = 0; k < first_.size(); ++k) {
    SCOPED_TRACE(kPaths[k].name);
    ASSERT_TRUE(first_[k].drawn);
    EXPECT_GT(MaxDifference(first_[k].out, input_), 100);
    EXPECT_NE(first_[k].log.find("RenderNonFace:{\"frame_id\":7,"), std::string::npos) << first_[k].log;
  }
  EXPECT_NE(first_[0].log.find("Render:{"), std::string::npos);
  ASSERT_TRUE(first_avatar_.drawn);
  EXPECT_GT(MaxDifference(first_avatar_.out, input_), 100);

  for (const std::string& name : GetParam().names) {
    for (const Accessor& accessor : kAccessors) {
      SCOPED_TRACE(name + " with " + accessor.name);
      const int clobber = CreateItem({{"script.js", "Object.defineProperty(Object.prototype, '" + name + "', " +
                                                        accessor.descriptor + ");\n({})"}});
      ASSERT_GT(clobber, 0);
      ExpectAsAtFirst("while the item lives");
      vkDestroyItem(clobber);
      ExpectAsAtFirst("after it is destroyed");
      vkDestroyLibData();
      ASSERT_EQ(vkSetup(nullptr, 0, nullptr), 1);
      DropStandInFaces();
      UseStandInFaces(1);
      ExpectAsAtFirst("after the library is set up again");
      dukglue_peval<void>(g_context.m_jscontext.get(), ("delete Object.prototype['" + name + "'];").c_str());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Names, PrototypeAccessors, ::testing::ValuesIn(kNames),
                         [](const ::testing::TestParamInfo<Names>& info) { return std::string(info.param.where); });

}  // namespace
}  // namespace kelo::test

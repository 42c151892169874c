// An avatar of the test's own turned by the turn setters, seen from straight above: a figure of
// three bones (a trunk on the root, a crown on the head, a marker on a bone of its own off the
// axis) with hair, a body part, glasses and a hat placed rigidly on it (the last two by their
// fitting rows), and a box on its root alone. On every frame path, both 3.3 contexts, with the
// model matrix in the object block or in the skeleton's root, and by each form of the setters,
// every marker turns by the angle asked, once, and the bone, box and head-centre queries answer
// where the pixels are. A shader that reads only the object block's model turns the avatar too.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/gl_test.h"
#include "support/item_packages.h"
#include "support/mesh_package_writer.h"
#include "tests/modules/avt_components/instance/turn_frames.h"

namespace kelo::test {
namespace {

using json = nlohmann::json;
using turn::Rgb;

// A host's mesh shader: skinned (or placed by its one placement, by columns) first, then the
// object block's model.
constexpr char kSkinningShader[] = R"(#version 330
#define SHADER_NAME vert_default
#pragma shader_feature USE_SKELETON
#pragma shader_feature USE_HEAD_SKELETON_TRANSFORM
layout(location = 0) in vec3 a_position;
layout(location = 4) in vec2 a_uv;
layout(location = 6) in vec4 a_bone_index;
layout(location = 7) in vec4 a_bone_weight;
layout(std140) uniform ObjectUniforms { vec4 scales; mat4 model; vec4 size_aspect; };
layout(std140) uniform FrameUniforms { mat4 view; mat4 view_inverse; mat4 projection; };
layout(std140) uniform BonesUniforms { vec4 bone_count; vec4 bone_rows[3 * 75]; };
out vec2 v_uv;
mat4 Bone(int b) { return transpose(mat4(bone_rows[3 * b], bone_rows[3 * b + 1], bone_rows[3 * b + 2], vec4(0, 0, 0, 1))); }
void main() {
  mat4 place = mat4(1.0);
#if defined(USE_SKELETON)
  place = mat4(0.0);
  for (int i = 0; i < 4; ++i) place += a_bone_weight[i] * Bone(int(a_bone_index[i] + 0.5));
#elif defined(USE_HEAD_SKELETON_TRANSFORM)
  place = mat4(bone_rows[0], bone_rows[1], bone_rows[2], bone_rows[3]);
#endif
  v_uv = a_uv;
  gl_Position = projection * view * model * place * vec4(a_position * scales.xyz, 1.0);
  gl_Position.y = -gl_Position.y;
}
)";

// The stored host fixture's mesh shader, which reads the object block's model alone; named apart
// from the skinning one, which the shader registry keeps under its own name.
std::string ModelOnlyShader() {
  std::ifstream file(std::string(KELO_FIXTURES_DIR) + "/avatar_host/controller/complete_shader/vert_default.glsl");
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const std::string name = "SHADER_NAME vert_default";
  const size_t at = text.find(name);
  if (at != std::string::npos) text.replace(at, name.size(), "SHADER_NAME vert_model_only");
  return text;
}

// The base colour, unlit; hair materials name it their albedo.
std::string FlatFragmentShader(const std::string& name) {
  const std::string texture = name == "frag_hair" ? "tex_albedo" : "tex_base_color";
  return "#version 330\n#define SHADER_NAME " + name + "\nuniform sampler2D " + texture +
         ";\nin vec2 v_uv;\nout vec4 color;\nvoid main() { color = vec4(texture(" + texture + ", v_uv).rgb, 1.0); }\n";
}

std::string SolidPng(Rgb c) {
  return SolidImage(4, 4, uint32_t(c[0]) | uint32_t(c[1]) << 8 | uint32_t(c[2]) << 16 | 0xff000000u);
}

PackageEntries ControllerPackage(const std::string& vertex_shader) {
  PackageEntries files = {{"script.js",
                           "(function () { Vantelisk.ControllerCreate(0); return { controller_manager: {},\n"
                           "  RenderNonFace: function() { Vantelisk.ControllerRender(); } }; })()"},
                          {"bone_group.json", R"({"bone_name_map": {"Root_M": "Root_M", "Head_M": "Head_M"}})"},
                          {"sharetextures.json", R"({"white": "white.png"})"},
                          {"white.png", SolidPng({255, 255, 255})},
                          {"complete_shader/vert_default.glsl", vertex_shader}};
  for (const char* name :
       {"frag_default", "frag_eye", "frag_head", "frag_body", "frag_hair", "frag_facepup", "frag_cartoon"})
    files[std::string("complete_shader/") + name + ".glsl"] = FlatFragmentShader(name);
  return files;
}

// A box of the avatar in one colour, on one bone (or on the bone's fitting row, for glasses and
// hats), or placed rigidly (bone -1). Positions are stored over kScale.
constexpr float kScale = 50.0f;
struct Part {
  const char* name;
  std::array<float, 3> min, max;
  Rgb colour;
  int bone;
};

struct Bone {
  const char* name;
  const char* parent;
  std::array<float, 3> local;
};

PackageEntries MeshPackage(const char* kind, json globals, const std::vector<Part>& parts,
                           const std::vector<Bone>& bones = {}, const std::vector<float>& feature_pos = {}) {
  std::vector<PkgDrawCall> calls;
  json materials = json::object();
  PackageEntries files;
  for (const Part& p : parts) {
    PkgDrawCall call = BoxMesh(p.name, p.min, p.max);
    for (auto& v : call.positions)
      for (float& c : v) c /= kScale;
    call.scales = {kScale, kScale, kScale};
    call.dynamic = false;
    call.extra["bounding"] = {p.min[0], p.min[1], p.min[2], p.max[0], p.max[1], p.max[2]};
    if (p.bone >= 0) {
      std::vector<float> index, weight;
      for (int v = 0; v < call.vert_count; ++v) {
        index.insert(index.end(), {float(p.bone), 0.0f, 0.0f, 0.0f});
        weight.insert(weight.end(), {1.0f, 0.0f, 0.0f, 0.0f});
      }
      call.streams = {{"SKEL0", 4, index}, {"WEIGHT0", 4, weight}};
    }
    calls.push_back(call);
    const std::string texture = std::string(p.name) + ".png";
    materials[p.name] = {{"tex_base_color", texture}, {"tex_albedo", texture}, {"enable_doubleside", 1}};
    files[std::string(p.name) + ".png"] = SolidPng(p.colour);
  }
  PackageSpec spec = MakeSpec(calls);
  spec.feature_pos = feature_pos;
  const Package mesh = WritePackage(spec);
  files["builtin_info.json"] = json{{"name", kind}}.dump();
  files["globals.json"] = globals.dump();
  files["avatar.json"] = mesh.HeaderText();
  files["avatar.bin"] = std::string(mesh.blob.begin(), mesh.blob.end());
  files["materials.json"] = materials.dump();
  if (!bones.empty()) {
    json map = json::object();
    for (size_t i = 0; i < bones.size(); ++i)
      map[bones[i].name] = {{"index", i},
                            {"parentname", bones[i].parent},
                            {"localpos", bones[i].local},
                            {"localrot", {0, 0, 0, 1}},
                            {"localscale", {1, 1, 1}}};
    files["boneMap.json"] = map.dump();
  }
  return files;
}

constexpr Rgb kGrey{100, 100, 100}, kLight{170, 170, 170}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kRed{255, 0, 0},
    kMagenta{255, 0, 255}, kYellow{255, 255, 0};

// The figure turns about its head bone, on the vertical axis through the origin. Seen from
// above, every other part lies within the trunk's outline, over it, and apart from the others.
PackageEntries Figure(const std::vector<float>& feature_pos) {
  return MeshPackage(
      "default", {{"name", "figure"}, {"is_head", 1}},
      {{"trunk", {-7, 0, -3}, {13, 20, 7}, kGrey, 0},
       {"crown", {-4, 20, -2}, {4, 24, 4}, kLight, 1},
       {"mark", {5, 21, 3}, {8, 24, 6}, kGreen, 2}},
      {{"Root_M", "NULL", {0, 0, 0}}, {"Head_M", "Root_M", {0, 20, 0}}, {"Mark", "Head_M", {6.5f, 2.5f, 4.5f}}},
      feature_pos);
}
PackageEntries Rigid(const char* kind, const char* name, std::array<float, 3> min, std::array<float, 3> max, Rgb c,
                     int row = -1) {
  return MeshPackage(kind, {{"name", name}}, {{name, min, max, c, row}});
}
// A box on its one bone, the root, which sits at the marker off the axis: no head bone, so the box
// turns about the origin.
PackageEntries RootBox() {
  return MeshPackage("body", {{"name", "box"}},
                     {{"block", {-8, 0, -4}, {8, 16, 4}, kGrey, 0}, {"mark", {3, 16, 1}, {6, 17, 4}, kGreen, 0}},
                     {{"Root_M", "NULL", {4.5f, 16.5f, 2.5f}}});
}

struct Marker {
  Rgb colour;
  const char* bone;  // the bone the marker sits on, for the bone query; null for none
};

template <class Base>
class TurnT : public turn::ControllerFrames<Base> {
 protected:
  using ControllerBundles::Bind;
  using ControllerBundles::CurrentEntity;
  using ControllerBundles::Scene;
  // The controller with that vertex shader, the bundles bound to its scene's instance and the
  // camera above them.
  void Make(const std::string& vertex_shader, const std::function<std::vector<PackageEntries>()>& bundles) {
    controller_ = CreateItem(ControllerPackage(vertex_shader));
    ASSERT_GT(controller_, 0);
    ASSERT_TRUE(Scene());
    for (const PackageEntries& files : bundles()) {
      const int item = CreateItem(files);
      ASSERT_GT(item, 0);
      ASSERT_EQ(Bind(Scene()->handle, item), 1);
    }
    turn::LookDown(static_cast<int>(Scene()->handle), 36.0f);
  }
  std::vector<uint8_t> Frame(turn::Path path) { return turn::Render(path, controller_, ++frame_id_); }
  int Instance() const { return static_cast<int>(CurrentEntity()); }
  // The fitting rows' rest matrices are the identity when the head's feature points are the
  // scene's reference points.
  static std::vector<float> ReferencePoints() {
    const Controller::SceneParams& s = *Scene();
    std::vector<float> out;
    for (const glm::vec3& p : {s.male_ref_right, s.male_ref_left, s.male_ref_center, s.male_ref_hat_left,
                               s.male_ref_hat_right, s.male_ref_hat_front, s.male_ref_hat_back, s.male_ref_hat_top})
      out.insert(out.end(), {p.x, p.y, p.z});
    return out;
  }

  // The figure with hair and a body part placed rigidly on it, glasses on their first fitting row
  // and a hat on its first (the rest matrices and thus the rows' placements at rest are the
  // identity), each part within the trunk's outline seen from above.
  std::vector<PackageEntries> FigureAndParts() {
    return {Figure(ReferencePoints()), Rigid("hair", "hair", {9, 21, 3}, {12, 23, 6}, kMagenta),
            Rigid("decoration", "badge", {-6.5f, 21, -2.5f}, {-4.5f, 23, 0.5f}, kYellow),
            Rigid("glass", "glasses", {-6.5f, 21, 3}, {-4.5f, 23, 6}, kBlue, 0),
            Rigid("hat", "hat", {9, 21, -2.5f}, {12, 23, 0.5f}, kRed, 0)};
  }

  // Every marker turned by `expected` from where it rests; the queries where the pixels are.
  void ExpectTurned(const std::vector<uint8_t>& frame, const std::vector<Marker>& markers,
                    const std::vector<turn::Region>& rest, double expected, bool head) {
    SCOPED_TRACE(testing::Message() << "turned " << expected);
    for (size_t i = 0; i < markers.size(); ++i) {
      const Marker& m = markers[i];
      SCOPED_TRACE(testing::Message() << "marker " << int(m.colour[0]) << "," << int(m.colour[1]) << ","
                                      << int(m.colour[2]));
      const turn::Region now = turn::Find(frame, turn::Colour(m.colour));
      ASSERT_GT(now.pixels, rest[i].pixels / 2) << "the marker is in view";
      EXPECT_NEAR(turn::TurnBetween(rest[i], now), expected, 1.0);
      if (!m.bone) continue;
      float q[2] = {-1, -1};
      ASSERT_EQ(vkGetInstanceBoneScreenCoordinate(Instance(), m.bone, q, 2), 1);
      EXPECT_LE(turn::Distance(turn::FromQuery(q), now.x, now.y), 2.0) << q[0] << ", " << q[1];
    }
    const turn::Region drawn = turn::Find(frame, turn::Drawn);
    float box[4] = {};
    ASSERT_EQ(vkGetInstanceBoundingBoxScreenCoordinate(Instance(), box, 4), 1);
    EXPECT_NEAR(box[0], drawn.min_x, 2.0);
    EXPECT_NEAR(box[2], drawn.max_x, 2.0);
    EXPECT_NEAR(turn::kSize - box[3], drawn.min_y, 2.0);
    EXPECT_NEAR(turn::kSize - box[1], drawn.max_y, 2.0);
    if (!head) return;
    // The head's box is the figure's, the trunk's outline: its centre turns about the axis.
    float centre[2] = {};
    ASSERT_EQ(vkGetInstanceHeadCenterScreenCoordinate(Instance(), centre, 2), 1);
    EXPECT_LE(
        turn::Distance(turn::FromQuery(centre), (drawn.min_x + drawn.max_x) / 2.0, (drawn.min_y + drawn.max_y) / 2.0),
        2.0);
  }

  // The markers where they rest, then every turn on every path, in both settings.
  void ExpectEveryTurnOnce(const std::vector<Marker>& markers, bool head) {
    const std::vector<uint8_t> first = Frame(turn::Path::kBundle);
    std::vector<turn::Region> rest;
    for (const Marker& m : markers) {
      rest.push_back(turn::Find(first, turn::Colour(m.colour)));
      ASSERT_GT(rest.back().pixels, 20) << int(m.colour[0]) << "," << int(m.colour[1]) << "," << int(m.colour[2]);
    }
    turn::EveryTurn(
        Instance(), [this](turn::Path path) { return Frame(path); },
        [&](const std::vector<uint8_t>& frame, double expected) {
          ExpectTurned(frame, markers, rest, expected, head);
        });
    EXPECT_EQ(vkCheckGLError(), 0);
  }

  int controller_ = 0;
  int frame_id_ = 0;
};

using Turn = TurnT<GLTest>;
using TurnCore = TurnT<GLCoreTest>;

const std::vector<Marker> kFigureMarkers = {
    {kGreen, "Mark"}, {kMagenta, nullptr}, {kYellow, nullptr}, {kBlue, nullptr}, {kRed, nullptr}};

TEST_F(Turn, EveryPartOfTheFigureTurnsOnce) {
  Make(kSkinningShader, [this] { return FigureAndParts(); });
  ExpectEveryTurnOnce(kFigureMarkers, true);
}
TEST_F(TurnCore, EveryPartOfTheFigureTurnsOnce) {
  Make(kSkinningShader, [this] { return FigureAndParts(); });
  ExpectEveryTurnOnce(kFigureMarkers, true);
}

TEST_F(Turn, ABoxOnItsRootAloneTurnsOnce) {
  Make(kSkinningShader, [] { return std::vector<PackageEntries>{RootBox()}; });
  ExpectEveryTurnOnce({{kGreen, "Root_M"}}, false);
}
TEST_F(TurnCore, ABoxOnItsRootAloneTurnsOnce) {
  Make(kSkinningShader, [] { return std::vector<PackageEntries>{RootBox()}; });
  ExpectEveryTurnOnce({{kGreen, "Root_M"}}, false);
}

// Seen by a camera in front, a positive angle turns the front (+z) toward the frame's left.
TEST_F(Turn, APositiveAngleTurnsTheFrontTowardTheFramesLeft) {
  Make(kSkinningShader, [] { return std::vector<PackageEntries>{RootBox()}; });
  const int scene = static_cast<int>(Scene()->handle);
  ASSERT_EQ(vkSetViewMatrix(scene, 0, 16.5f, 300, 0, 16.5f, 0, 0, 1, 0), 1);
  constexpr float kAcross = 36.0f;
  // The marker's centre rests at x 4.5, z 2.5.
  for (const float angle : {0.0f, 35.0f, -35.0f}) {
    SCOPED_TRACE(angle);
    ASSERT_EQ(vkSetInstanceTargetAngle(Instance(), angle), 1);
    const turn::Region mark = turn::Find(Frame(turn::Path::kBundle), turn::Colour(kGreen));
    ASSERT_GT(mark.pixels, 10);
    const double a = angle * 3.14159265358979323846 / 180.0;
    const double x = 4.5 * std::cos(a) - 2.5 * std::sin(a);
    EXPECT_NEAR(mark.x, turn::kSize / 2.0 + x * turn::kSize / kAcross, 1.0);
  }
}

// Stored packages whose shader reads only the object block's model: the meshes in their rest
// pose, placed and turned by the model matrix, which the block carries unless it is handed to
// the bone.
TEST_F(Turn, AShaderOfTheModelAloneTurnsTheAvatarOnce) {
  const std::string shader = ModelOnlyShader();
  ASSERT_NE(shader.find("uniform ObjectUniforms"), std::string::npos);
  Make(shader, [] { return std::vector<PackageEntries>{RootBox()}; });
  const std::vector<uint8_t> first = Frame(turn::Path::kBundle);
  const turn::Region rest = turn::Find(first, turn::Colour(kGreen));
  ASSERT_GT(rest.pixels, 20);
  for (const float angle : turn::kAngles) {
    ASSERT_EQ(vkSetInstanceTargetAngle(Instance(), angle), 1);
    const turn::Region now = turn::Find(Frame(turn::Path::kBundle), turn::Colour(kGreen));
    ASSERT_GT(now.pixels, rest.pixels / 2);
    EXPECT_NEAR(turn::TurnBetween(rest, now), angle, 1.0);
  }
}

}  // namespace
}  // namespace kelo::test

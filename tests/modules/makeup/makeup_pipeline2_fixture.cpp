/*
 * Generates the face, mesh, package and script that the second-generation makeup tests run on, all
 * from fixed formulas, so an expected position or colour can be worked out by hand. One face in
 * unit coordinates, with y growing towards the chin, is the root: scaled, it gives the landmarks,
 * and its first 75 points open the face template of the mesh arguments. The item package takes its
 * JSON lists from those same mesh arguments, so a change to the mesh reaches the packaged item
 * too. The tracking helpers instead act on the AI wrapper's shared instance, and the model they
 * load stays there after they return.
 */
#include "makeup_pipeline2_fixture.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "modules/vkai_wrapper/vkai_types.h"
#include "modules/vkai_wrapper/vkai_wrapper.h"
#include <sstream>

namespace kelo::test {
namespace {

constexpr float kPi = 3.14159265f;

struct P {
  float x, y;
};

// n points on an ellipse from angle a0, turning one way (direction 1) or the other (-1).
void Ellipse(std::vector<P>& out, int n, P c, float rx, float ry, float a0, float direction = 1) {
  for (int i = 0; i < n; ++i) {
    // Dividing by n stops the last point one step short of the first, so the closed contour has no
    // doubled point.
    const float a = a0 + direction * 2 * kPi * float(i) / float(n);
    out.push_back({c.x + rx * std::cos(a), c.y + ry * std::sin(a)});
  }
}

// Unlike the ellipse this includes both end angles, since the step divides by n - 1; n must
// therefore be at least 2. With 15 points from pi to 0, point 7 lies at pi / 2, the largest y.
void Arc(std::vector<P>& out, int n, P c, float rx, float ry, float a0, float a1) {
  for (int i = 0; i < n; ++i) {
    const float a = a0 + (a1 - a0) * float(i) / float(n - 1);
    out.push_back({c.x + rx * std::cos(a), c.y + ry * std::sin(a)});
  }
}

std::vector<P> UnitFace() {
  std::vector<P> p;
  Arc(p, 15, {0.5f, 0.45f}, 0.36f, 0.42f, kPi, 0.0f);  // jaw, 7 under the chin
  // Fills 15 to 74 with a grid of 8 columns, x from 0.36 to 0.64 and rows 0.03 apart from y 0.5.
  // It makes the numbering reach 75, and the assignments below then replace single entries by
  // index, so they must come after it.
  for (int i = 0; p.size() < 75; ++i) p.push_back({0.36f + 0.28f * float(i % 8) / 7.0f, 0.5f + 0.03f * float(i / 8)});
  p[24] = {0.32f, 0.40f};
  p[37] = {0.68f, 0.40f};
  p[35] = {0.42f, 0.72f};
  p[39] = {0.5f, 0.58f};
  p[43] = {0.58f, 0.72f};
  p[64] = {0.5f, 0.66f};
  // 73 and 74 are the centres of the two eye ellipses added below; moving an eye means moving its
  // centre here too.
  p[73] = {0.65f, 0.42f};
  p[74] = {0.35f, 0.42f};
  // The first brow and eye on the right, the second mirrored on the left; 101 and 117 are the
  // outer corners.
  Arc(p, 13, {0.65f, 0.36f}, 0.09f, 0.035f, kPi * 1.9f, kPi * 1.1f);  // 75..87
  // The angles run the other way round from the first brow, so both brows start at their outer
  // end: x goes from about 0.26 to 0.44 here and from about 0.74 to 0.56 there.
  Arc(p, 13, {0.35f, 0.36f}, 0.09f, 0.035f, kPi * 1.1f, kPi * 1.9f);  // 88..100
  Ellipse(p, 16, {0.65f, 0.42f}, 0.06f, 0.025f, 0.0f);                // 101..116
  // Starting at pi and turning backwards mirrors the first eye point for point: 105 and 121, four
  // steps on, are both the lowest point of their eye.
  Ellipse(p, 16, {0.35f, 0.42f}, 0.06f, 0.025f, kPi, -1.0f);          // 117..132
  // The other 106 points, 133 to 238, go twice round the mouth, 53 to a turn. The radius cycles
  // through seven values, and as 53 is no multiple of 7, the second turn does not repeat the
  // points of the first.
  for (int i = 0; p.size() < 239; ++i) {
    const float a = 2 * kPi * float(i) / 53.0f, r = 0.04f + 0.003f * float(i % 7);
    p.push_back({0.5f + r * std::cos(a), 0.7f + 0.5f * r * std::sin(a)});
  }
  return p;
}

// One eye's 42 template coordinates: the opening in contour order, the ring, four tail points.
void EyeTemplate(std::vector<float>& uv) {
  // For each of the 22 ring points, the contour position whose angle it takes. Six positions
  // appear twice; the two copies are neighbours, so the 0.05 added for odd j below keeps them
  // apart.
  const std::vector<int> ringContour = {0, 0, 1, 2, 3, 4, 4, 5, 6, 7, 7, 8, 8, 9, 10, 11, 12, 13, 13, 14, 15, 15};
  // Position 0 is the left corner (8 / 16 of a turn, pi), 4 the largest y and 8 the right corner.
  // Adding 16 keeps the remainder from going negative for positions above 8: 12 gives 12, not -4.
  const auto at = [](int position) { return 2 * kPi * float((8 - position + 16) % 16) / 16.0f; };
  for (int k = 0; k < 16; ++k) uv.insert(uv.end(), {0.5f + 0.2f * std::cos(at(k)), 0.5f + 0.1f * std::sin(at(k))});
  for (int j = 0; j < 22; ++j) {
    const float a = at(ringContour[size_t(j)]) + 0.05f * float(j % 2);
    uv.insert(uv.end(), {0.5f + 0.32f * std::cos(a), 0.5f + 0.22f * std::sin(a)});
  }
  // Tails: inner-lower, upper, outer, lower-outer on the face (the template's left is the inner
  // corner; side +1 places it mirrored top to bottom).
  for (float a : {kPi + 0.6f, kPi / 2, 0.0f, 0.6f - kPi / 2})
    uv.insert(uv.end(), {0.5f + 0.45f * std::cos(a), 0.5f + 0.4f * std::sin(a)});
}

}  // namespace

// Ps, UV, stf and uv are not declared in the text, so it compiles only with their declarations put
// ahead of it. The same holds for the other shader texts here.
const char kVertex2[] = "void main(){ stf = Ps; uv = UV; gl_Position = vec4(Ps * 2.0 - 1.0, 0.0, 1.0); }";
// The third position value goes on as lar, so a mesh drawn with this shader needs three floats a
// position where the one above needs two.
const char kVertex3[] =
    "void main(){ stf = Ps.xy; uv = UV; lar = Ps.z; gl_Position = vec4(Ps.xy * 2.0 - 1.0, 0.0, 1.0); }";

// The test is on the interpolated sum, so a triangle with just one non-zero corner is painted
// throughout its inside. Coordinates of opposite sign, such as (-0.5, 0.5), count as unset.
std::string PaintWhereUv(const std::string& colour) {
  return "void main(){ vec4 s = texture2D(tex, stf); gl_FragColor = (uv.x + uv.y > 0.0) ? " + colour + " : s; }";
}

std::vector<float> SecondGenFace(float size) {
  std::vector<float> out;
  for (const P& p : UnitFace()) out.insert(out.end(), {p.x * size, p.y * size});
  return out;
}

// The outer parentheses make the text an expression when evaluated; without them the braces would
// open a block. brow_origin holds 17 points, x from 5 to 165 in steps of 10.
std::string BrowWarpObjectText() {
  std::ostringstream o;
  o << "({lens1: [";
  for (int i = 0; i < 13; ++i) o << (i ? "," : "") << 0.02 * (i % 3);
  o << "], angles1: [";
  for (int i = 0; i < 13; ++i) o << (i ? "," : "") << 0.3 * i;
  o << "], brow_origin: [";
  for (int i = 0; i < 17; ++i) o << (i ? "," : "") << 10 * i + 5 << "," << 40 + 3 * (i % 4);
  o << "]})";
  return o.str();
}

// Precondition: from + n must not pass the end of v, because nothing here checks it.
template <class T>
std::vector<T> Slice(const std::vector<T>& v, size_t from, size_t n) {
  return std::vector<T>(v.begin() + std::ptrdiff_t(from), v.begin() + std::ptrdiff_t(from + n));
}

PackageEntries MakeupItemFiles(const std::string& script, bool everyLayer) {
  // The package stores one eye where the mesh arguments hold two, so the first half of each eye
  // list is taken: 84 of 168 coordinates and 6 of 12 indices. That works because the first six
  // indices, 38 to 41, stay inside one eye's 42 points.
  const MeshArgs a = SecondGenArgs(DukValue());
  const std::vector<float> eye = Slice(a.eyeUv, 0, a.eyeUv.size() / 2);
  const std::vector<int> eyeTriangles = Slice(a.eyeEbo, 0, a.eyeEbo.size() / 2);
  nlohmann::json uv = {{"brow_uv_new", a.browUv},         {"brow_triangle_new", a.browEbo},
                       {"uv_new", eye},                    {"triangle_new", eyeTriangles},
                       {"triangle_new2", eyeTriangles},    {"face_uv", a.faceUv},
                       {"face_uv2", a.faceUv2},            {"face_uv3_extra", a.faceUv2},
                       {"face_ebo3", a.faceEbo},           {"face_ebo4_extra", a.faceEbo},
                       {"face_interpolate", nlohmann::json::array()},
                       {"eye_interpolate", a.eyeInterpolate},
                       {"brow_interpolate", a.browInterpolate},
                       {"face_img_width", a.faceImgWidth}, {"face_img_height", a.faceImgHeight},
                       {"face_index", a.faceIndex}};
  // A copy of uv with three lists added, so an entry meant for both JSON files has to be in uv
  // before this line.
  nlohmann::json v2 = uv;
  v2["brow_uv_new_standard"] = a.browUvStandard;
  v2["uv_new_standard"] = eye;
  v2["face_uv_extra_standard"] = a.faceUvExtraStandard;
  const std::string paint =
      "void main(){ vec4 s = texture2D(tex, stf); gl_FragColor = (uv.x + uv.y > 0.0) ? makeup_color1 : s; }";
  PackageEntries files = {{"script.js", script},
                           {"uv.json", uv.dump()},
                           {"uv_v2.json", v2.dump()},
                           {"v2.glsl", kVertex2},
                           {"v3.glsl", kVertex3},
                           {"f_face_color.glsl", paint},
                           {"zhuangrong_fd.png", SolidImage(4, 4, 0xFFFFFFFFu)}};
  // The short package has no lip, eye, brow or pupil shader, so a script using it can draw no more
  // than the face layer from its own files.
  if (!everyLayer) return files;
  for (const char* image : {"brow.png", "eye.png", "eye2.png", "eyepupil.png", "eyeLash.png", "lip_top2.png",
                            "eyeLiner.png", "zhuangrong_sh.png", "zhuangrong_gg.png", "zhuangrong_yy.png", "lip_bz.png",
                            "lip_zz.png", "lip_bite_bz.png", "lip_bite_zz.png", "lip_bz2.png", "gloss_lut.png",
                            "lip_level.png", "shimmer.png", "eye_mask.png", "4.png"})
    files[image] = SolidImage(4, 4, 0xC08040FFu);
  // Keeps 70 % of the source, so layers drawn over each other all leave a trace: a grey of 0.5
  // becomes about (0.59, 0.41, 0.44).
  const std::string tint = PaintWhereUv("vec4(mix(s.rgb, vec3(0.8, 0.2, 0.3), 0.3), 1.0)");
  for (const char* shader : {"f_lip2.glsl", "lip_new.glsl", "f_eye_color.glsl", "f_brow_color.glsl",
                             "f_eye_color_v2.glsl", "f_brow_color_v2.glsl", "pupil_f.glsl", "f_shader.glsl"})
    files[shader] = tint;
  files["v_shader2.glsl"] = "void main(){ stf = st; gl_Position = vec4(Ps * 2.0 - 1.0, 0.0, 1.0); }";
  files["v_shader3.glsl"] = "void main(){ stf = Ps; gl_Position = vec4(Ps * 2.0 - 1.0, 0.0, 1.0); }";
  files["pupil_v.glsl"] = kVertex2;
  files["lip_v.glsl"] = kVertex2;
  files["lip_f.glsl"] = "void main(){ gl_FragColor = texture2D(tex, uv); }";
  files["occu_shader.glsl"] = "void main(){ gl_FragColor = vec4(texture2D(tex_mouthoccu, stf).r); }";
  return files;
}

// The item: a controller loaded at creation with the fixture's brow object, its landmarks from the
// face's 239 points.
bool TrackStandInFaces(const nlohmann::json& faces, int inputWidth, int inputHeight) {
  return RunStandInFrame({{"faces", faces}}, uint64_t(VKAITYPE_FACEPROCESSOR), inputWidth, inputHeight);
}

bool RunStandInFrame(const nlohmann::json& frameResults, uint64_t aiType, int inputWidth, int inputHeight,
                     int maxFaces) {
  // The inner braces make "frames" an array holding this one record.
  const std::string text = nlohmann::json{{"kind", "face"}, {"frames", {frameResults}}}.dump();
  std::vector<uint8_t> bytes(text.begin(), text.end());
  VkAIWrapper& w = VkAIWrapper::Instance();
  // The release comes before the create, so each call runs on a model made from its own bytes. The
  // face processor model is the one loaded whatever aiType says; aiType goes into the frame.
  w.AIOnDemandReleaseModel(int(VKAITYPE_FACEPROCESSOR));
  if (!w.AIOnDemandCreateModel(int(VKAITYPE_FACEPROCESSOR), bytes)) return false;
  if (maxFaces > 0) w.SetMaxFace(maxFaces);
  // The picture is a blank 8 x 4 image of 4 bytes a pixel, whatever size the caller gives; that
  // size goes to the wrapper's frame context instead, and must be set before the inference. The
  // vector has to outlive the call, since the frame holds a bare pointer to it.
  std::vector<uint8_t> image(8 * 4 * 4, 0);
  PipelineContext frame{};
  frame.ai_type = aiType;
  frame.pixel_format = 1;
  frame.width = 8;
  frame.height = 4;
  frame.plane0 = image.data();
  frame.stride0 = 8 * 4;
  w.FrameContext().ai_type = frame.ai_type;
  w.FrameContext().input_width = inputWidth;
  w.FrameContext().input_height = inputHeight;
  return w.AIOnDemandInference(&frame) != nullptr;
}

std::string MouthMeshText(const std::string& object) {
  // The 56 lip points and the lip frame's four corners: a fan, texture coordinates on a ring.
  std::ostringstream o;
  o << "  " << object << ".ebo_mouth2 = [";
  // 58 triangles around point 0, from 0,1,2 to 0,58,59, so the largest index is the last of the 60
  // points.
  for (int i = 1; i + 1 < 60; ++i) o << (i > 1 ? "," : "") << "0," << i << "," << i + 1;
  o << "];\n  " << object << ".uv_mouth = [";
  for (int i = 0; i < 60; ++i)
    o << (i ? "," : "") << 0.5 + 0.4 * std::cos(2 * kPi * i / 60) << "," << 0.5 + 0.3 * std::sin(2 * kPi * i / 60);
  // The standard list is the same script array, not a copy, so a script that changes one changes
  // both.
  o << "];\n  " << object << ".uv_mouth_standard = " << object << ".uv_mouth;\n";
  return o.str();
}

// The function runs once on evaluation, and the object it returns keeps the controller alive
// through its closures. The mouth statements must follow the declaration of brow, which they
// extend, and precede LoadResource. The load result can be read back as the parameter 'loaded';
// with no tracked face, MakeupFilter gets an empty landmark list.
std::string MakeupItemScript() {
  return "(function () {\n"
         "  var mc = new MakeUpController();\n"
         "  var brow = " + BrowWarpObjectText() + ";\n"
         "  brow.ebo_final = [0, 1, 13, 1, 2, 14];\n" + MouthMeshText("brow") +
         "  var loaded = mc.LoadResource(brow, brow);\n"
         "  mc.SetParamDV('makeup_blusher_color', [0.2, 0.4, 0.8, 1.0]);\n"
         "  return {\n"
         "    aitype: 256, loaded: loaded,\n"
         "    SetParam: function (k, v) { return mc.SetParamD(k, v); },\n"
         "    GetParam: function (k) { return k == 'loaded' ? this.loaded : 0; },\n"
         "    MakeupFilter: function (face) {\n"
         "      var r = Vantelisk.GetFaceLandmarksResult(32768, face.face_ord);\n"
         "      var l = r && r[0] ? r[0].landmarks : [];\n"
         "      return mc.MakeupFilter({landmarks: l, landmarks_origin: l, w: face.w, h: face.h, w_dd: face.w,\n"
         "                              h_dd: face.h, face_ord: face.face_ord, rotation: face.rotation});\n"
         "    }\n"
         "  };\n"
         "})()";
}

MeshArgs SecondGenArgs(DukValue browWarpData) {
  MeshArgs a;
  const std::vector<P> face = UnitFace();
  a.landmarkIndexMap = IdentityMap(kSecondGenPoints);
  a.faceIndex.clear();
  for (int i = 0; i < 138; ++i) a.faceIndex.push_back(i);
  a.faceImgWidth = a.faceImgHeight = kFace2Size;
  a.faceUv.clear();
  for (int i = 0; i < 75; ++i) a.faceUv.insert(a.faceUv.end(), {face[size_t(i)].x, face[size_t(i)].y});
  for (int i = 0; i < 7; ++i) {  // the forehead, from the right temple to the left, closing the jaw
    // The middle step, i = 3, gives 1.5 pi and so the top of the forehead, (0.5, 0.15). These
    // seven follow the 75 face points, so template entry 75 + k belongs to mesh point 138 + k.
    const float t = kPi * (1.9f - 0.8f * float(i) / 6.0f);
    a.faceUv.insert(a.faceUv.end(), {0.5f + 0.34f * std::cos(t), 0.4f + 0.25f * std::sin(t)});
  }
  // 162 points are the 145 of the mesh, 14 midpoints and 3 extra ones. The two fills differ, 0.5
  // and 0.25, so the lists can be told apart, and neither is zero, which the paint shaders would
  // pass through.
  a.faceUv2.assign(2 * 162, 0.5f);
  a.faceUvExtraStandard.assign(2 * 162, 0.25f);
  // Two of these five triangles use 145 and 148, the ends of the range the pipeline drops, while
  // 144 and 149 sit just outside it and must survive.
  a.faceEbo = {0, 1, 2, 145, 1, 2, 144, 149, 150, 0, 148, 3, 3, 4, 5};
  // The inside of the face: a fan over the jaw and the forehead back to the first point.
  std::vector<int> loop;
  for (int i = 1; i <= 14; ++i) loop.push_back(i);
  for (int i = 138; i <= 144; ++i) loop.push_back(i);
  for (size_t i = 0; i + 1 < loop.size(); ++i) a.faceEbo.insert(a.faceEbo.end(), {0, loop[i], loop[i + 1]});
  a.eyeUv.clear();
  EyeTemplate(a.eyeUv);
  EyeTemplate(a.eyeUv);
  a.eyeUv2 = a.eyeUv;
  a.eyeUvStandard = a.eyeUv;
  // Each eye's triangles use its four tail points: 38 to 41, and the same plus 42 for the second
  // eye.
  a.eyeEbo = {38, 39, 40, 38, 40, 41, 80, 81, 82, 80, 82, 83};
  a.eyeInterpolate.clear();
  // Runs from the middle of the arc to its left end (entries 0 to 6), then from the right end back
  // towards the middle. Entry 0 has order 6, so t is 1.5 pi and the point is (0.5, 0.4).
  const std::vector<int> order = {6, 5, 4, 3, 2, 1, 0, 12, 11, 10, 9, 8, 7};
  a.browUv.clear();
  for (int k = 0; k < 13; ++k) {
    const float t = kPi * (1.1f + 0.8f * float(order[size_t(k)]) / 12.0f);
    a.browUv.insert(a.browUv.end(), {0.5f + 0.4f * std::cos(t), 0.7f + 0.3f * std::sin(t)});
  }
  for (int k = 0; k < 4; ++k) a.browUv.insert(a.browUv.end(), {0.2f + 0.2f * float(k), 0.15f});
  a.browUv2 = a.browUv;
  a.browUvStandard = a.browUv;
  a.browEbo = {13, 14, 0, 14, 15, 3, 15, 16, 6};
  a.browWarpData = std::move(browWarpData);
  a.browWarpEbo = {0, 1, 13, 1, 2, 14, 61, 62, 74, 62, 63, 75};
  a.browInterpolate.clear();
  // 44 pairs, each value an index below the 17 brow points.
  for (int i = 0; i < 88; ++i) a.browInterpolate.push_back(i % 17);
  const std::string paint = PaintWhereUv("vec4(0.9, 0.2, 0.1, 1.0)");
  // The order is a contract with the tests, which replace texts by position: 1 is the first lip
  // shader, 8 the warp's fragment shader, 9 the second-generation vertex shader and 10 the
  // second-generation eye shader. Entry 8 must end with its closing brace, since the occlusion
  // lines are inserted before it.
  a.texts = {kVertex2,
             paint,
             paint,
             paint,
             paint,
             paint,
             "void main(){ stf = st; gl_Position = vec4(Ps * 2.0 - 1.0, 0.0, 1.0); }",
             "void main(){ stf = Ps; gl_Position = vec4(Ps * 2.0 - 1.0, 0.0, 1.0); }",
             "void main(){ vec4 color = texture2D(tex, stf); gl_FragColor = color; }",
             kVertex3,
             paint,
             paint,
             paint};
  return a;
}

}  // namespace kelo::test

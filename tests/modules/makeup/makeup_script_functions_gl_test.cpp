// The makeup renderer's script functions of "Vantelisk" on the 3.3 compatibility and core
// contexts: registration, argument conversion, the data set-ups, the face mask, the filter pass,
// the lip-mask functions, arguments of every wrong kind, and a preloaded image of a makeup item.
#include <gtest/gtest.h>

#include <iomanip>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/gl/gl_texture.h"
#include "core/item_factory.h"
#include "core/raw_item.h"
#include "makeup_fixture.h"
#include "makeup_pass_fixture.h"
#include "modules/makeup/makeup_controller.h"
#include "support/item_packages.h"
#include "tests/core/log_capture.h"
#include "tests/core/scene_package.h"

namespace kelo::test {
namespace {

// Writes a list as script source for an array literal. Nine significant digits are enough for a
// float to survive the trip through text. The comma after the last element adds none in script, so
// {1, 2} gives "[1,2,]" of length 2, and an empty list gives "[]".
template <class T>
std::string List(const std::vector<T>& values) {
  std::ostringstream s;
  s << std::setprecision(9) << '[';
  for (const T& v : values) s << v << ',';
  s << ']';
  return s.str();
}

// The script argument list of a data set-up; `at` replaces single arguments by their index.
std::string DataInitArgs(const MeshArgs& a, bool first, const std::map<int, std::string>& at = {}) {
  // The position in this list is the script argument's index, which is what the keys of `at` refer
  // to: 5 is the face image width, 7 the face coordinates, 23 and 24 the brow coordinates and
  // triangles. Inserting an entry shifts the later indices that the tests use.
  std::vector<std::string> v = {List(a.quadVertices), List(a.quadIndices), std::to_string(a.useLandmarkIndexMap),
                                List(a.landmarkIndexMap), List(a.faceIndex), std::to_string(a.faceImgWidth),
                                std::to_string(a.faceImgHeight), List(a.faceUv), List(a.faceUv2), List(a.faceEbo),
                                List(a.eyeUv), List(a.eyeEbo), std::to_string(a.eyeImgWidth),
                                std::to_string(a.eyeImgHeight), List(a.eyeInterpolate)};
  // The shader texts spell their own index, so a check such as "s15" in the lip vertex shader
  // shows which argument reached which field.
  for (int i = 15; i <= 22; ++i) v.push_back("'s" + std::to_string(i) + "'");
  v.insert(v.end(), {List(a.browUv), List(a.browEbo), std::to_string(a.browImgWidth),
                     std::to_string(a.browImgHeight), "({brow_origin: [1, 2]})", List(a.browWarpEbo),
                     List(a.browInterpolate), "'s30'", "'s31'", "'s32'"});
  // Only the first-generation set-up takes an argument 33; MakeupDataInit2 is called with the 33
  // arguments 0 to 32.
  if (first) v.push_back("0");
  // Replacement comes after the list is complete so that indices are final. The key must name an
  // existing argument, because the subscript is not range-checked.
  for (const auto& [index, text] : at) v[size_t(index)] = text;
  std::string out;
  for (const std::string& s : v) out += (out.empty() ? "" : ",") + s;
  return out;
}

// Shared by the registration test and the wrong-kinds test, so a name added here is covered by
// both.
constexpr const char* kFunctions[] = {"DrawFaceMask",  "MakeupPipeline",     "MakeupPipeline2",   "LipMaskInit",
                                      "LipMaskGetSize", "LipMaskGetTexture2", "LipMaskGetTexture", "LipMaskGetAABB",
                                      "MakeupDataInit", "MakeupDataInit2",    "MakeupFilterPass",  "DrawEyeMask"};

template <class Base>
class MakeupScriptFunctions : public MakeupPassTest<Base> {
 protected:
  // The body needs its own return statement. Results come back as text, so the tests compare with
  // "0" or "128", and a script error arrives as text that starts with "caught:".
  static std::string Run(const std::string& body) { return RunOnModules(body); }
};

using Contexts = ::testing::Types<GLTest, GLCoreTest>;
TYPED_TEST_SUITE(MakeupScriptFunctions, Contexts);

TYPED_TEST(MakeupScriptFunctions, TheTwelveNamesAndTheLipMaskDefaults) {
  for (const char* name : kFunctions)
    EXPECT_EQ(this->Run(std::string("return typeof Vantelisk.") + name + ";"), "function") << name;
  // typeof of a missing property is the string "undefined", so two unregistered names join to
  // "undefinedundefined".
  EXPECT_EQ(this->Run("return typeof Vantelisk.LipMaskGetSize_js + typeof Vantelisk.LipMaskGetTexture239;"),
            "undefinedundefined");
  // The defaults are read before the LipMaskInit call further down, which changes the lip data.
  EXPECT_EQ(this->Run("return Vantelisk.LipMaskGetSize();"), "128");
  EXPECT_EQ(this->Run("return JSON.stringify(Vantelisk.LipMaskGetAABB());"), "[0,0,0,0]");
  LogCapture log;
  EXPECT_EQ(this->Run("return Vantelisk.LipMaskGetTexture2();"), "0");
  EXPECT_TRUE(log.Has("GetLipMaskTexture: please set landmarks array!!!"));
  // Short landmarks, a frame of other than eight values or no mask: 0, nothing drawn.
  EXPECT_EQ(this->Run("var l = []; for (var i = 0; i < 478; ++i) l.push(i % 64);"
                      " return [Vantelisk.LipMaskGetTexture2(l.slice(0, 400), 0, 64, 32, 0, [0,0,0,0,0,0,0,0], null,"
                      " null, 0, 1), Vantelisk.LipMaskGetTexture2(l, 0, 64, 32, 0, [0, 0], null, null, 0, 1),"
                      " Vantelisk.LipMaskGetTexture([1, 2], 0, 64, 32, '', '', {}, 0, [])].join();"),
            "0,0,0");
  // Numbers in place of the shader texts store empty ones.
  EXPECT_EQ(this->Run("return Vantelisk.LipMaskInit([0, 1, 2], [0, 0, 1, 0, 1, 1], [], 5, {});"), "0");
  // LipMaskInit returns 0 here, so what it stored is read from the renderer itself: the triangle
  // list arrived, and the number 5 given as vertex shader left an empty text.
  EXPECT_EQ(CMakeup::Lips().ebo, (std::vector<int>{0, 1, 2}));
  EXPECT_TRUE(CMakeup::Lips().vertexShader.empty());
}

TYPED_TEST(MakeupScriptFunctions, IntegerArgumentsAndTheDataSetUps) {
  CMakeup& m = *CMakeup::Instance();
  const MeshArgs args;
  struct Case {
    // Script source put in place of argument 5, not a C++ value: fractions are cut toward zero,
    // true counts as 1, strings and NaN give 0, and numbers beyond the int range stop at its ends.
    const char* value;
    // The smallest int is written as a subtraction because 2147483648 is no int literal that could
    // be negated.
    int expected;
  } cases[] = {{"2.9", 2}, {"-2.9", -2}, {"true", 1}, {"'5'", 0}, {"NaN", 0}, {"1e20", 2147483647},
               {"-1e20", -2147483647 - 1}, {"undefined", 0}};
  for (const Case& k : cases) {
    EXPECT_EQ(this->Run("return Vantelisk.MakeupDataInit(" + DataInitArgs(args, true, {{5, k.value}}) + ");"), "0")
        << k.value;
    EXPECT_EQ(m.Data().m_faceImgWidth, k.expected) << k.value;
  }
  // These fields hold what the last call of the loop stored.
  EXPECT_EQ(m.Data().m_lipVertexShader, "s15");
  EXPECT_EQ(m.Data().m_browWarpFragmentShader, "s32");

  // Face coordinates of 150 numbers give no template point, of 152 one.
  std::vector<float> face(150, 0.5f);
  // 150 numbers are 75 points and 152 are 76. The template list is flat, so the one point it then
  // gains shows as a size of 2.
  this->Run("return Vantelisk.MakeupDataInit2(" + DataInitArgs(args, false, {{7, List(face)}}) + ");");
  EXPECT_TRUE(m.Data().m_faceTemplatePoints.empty());
  face.resize(152, 0.5f);
  this->Run("return Vantelisk.MakeupDataInit2(" + DataInitArgs(args, false, {{7, List(face)}}) + ");");
  EXPECT_EQ(m.Data().m_faceTemplatePoints.size(), 2u);

  // One brow of 34 numbers becomes both; its triangles address the second copy from point 17.
  std::vector<float> brow(34);
  // Distinct values below 1, from 0 to 33 / 40 = 0.825, stand in for 17 brow points.
  for (size_t i = 0; i < brow.size(); ++i) brow[i] = float(i) / 40.0f;
  this->Run("return Vantelisk.MakeupDataInit(" +
            DataInitArgs(args, true, {{23, List(brow)}, {24, "[0, 1, 2]"}}) + ");");
  // 34 numbers doubled make 68. The first brow has 17 points, so triangle 0, 1, 2 appears again as
  // 17, 18, 19.
  EXPECT_EQ(m.Data().m_browUv.size(), 68u);
  EXPECT_EQ(m.Data().m_browEbo, (std::vector<int>{0, 1, 2, 17, 18, 19}));
  EXPECT_EQ(m.Data().m_browOrigin, (std::vector<float>{1, 2}));
  // A string element raises a script error and stores nothing.
  EXPECT_EQ(this->Run("return Vantelisk.MakeupDataInit(" +
                      DataInitArgs(args, true, {{24, "[0, 'x', 2]"}, {5, "77"}}) + ");")
                .rfind("caught:", 0),
            0u);
  // The width 77 is argument 5 and the bad triangle list is argument 24. The width staying
  // different shows that nothing is stored until the later arguments have been converted too.
  EXPECT_NE(m.Data().m_faceImgWidth, 77);
}

// A 73-point face over the frame, its coordinates, and triangles of both halves.
std::string FaceMaskArgs(int size) {
  // Landmarks are in pixels of a square frame and the coordinates are the same points divided by
  // its size. The triangle 73, 80, 87 is 0, 7, 14 moved on by the 73 points of the first copy. The
  // text ends without the uniform object, which the caller appends or leaves out.
  const std::vector<float> landmarks = Face(Pose::kFrontal, 73, float(size), float(size));
  std::vector<float> uv;
  for (float v : landmarks) uv.push_back(v / float(size));
  const std::string s = std::to_string(size);
  return List(landmarks) + ", [], " + List(uv) + ", [0, 7, 14, 73, 80, 87], " + s + ", " + s + ", " + s + ", " + s +
         ", 0, 'void main(){ gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }',"
         " 'void main(){ uv = st; stf = Ps; gl_Position = vec4(Ps * 2.0 - 1.0, 0.0, 1.0); }'";
}

TYPED_TEST(MakeupScriptFunctions, TheFaceMaskNeedsItsUniformObject) {
  constexpr int kMask = 256;
  this->Frame(kMask, kMask);
  // The two calls differ only in the trailing uniform object: without it the result is 0, with an
  // empty one it is the texture of the mask target.
  EXPECT_EQ(this->Run("return Vantelisk.DrawFaceMask(" + FaceMaskArgs(kMask) + ");"), "0");
  const std::string texture = this->Run("return Vantelisk.DrawFaceMask(" + FaceMaskArgs(kMask) + ", {});");
  auto it = g_context.m_rtts.find("face_mask_rtt");
  ASSERT_NE(it, g_context.m_rtts.end());
  EXPECT_EQ(texture, std::to_string(it->second->getTex()));
  // The jaw triangle of the left copy is red; the right half holds the copy's own.
  const std::vector<float> f = Face(Pose::kFrontal, 73, kMask, kMask);
  // The centre of triangle 0, 7, 14, which surely lies inside it. In the flat list point n starts
  // at 2n, hence x from 0, 14, 28 and y from 1, 15, 29.
  const float cx = (f[0] + f[14] + f[28]) / 3, cy = (f[1] + f[15] + f[29]) / 3;
  // Each copy is squeezed into half the width, so x is halved, and the second copy starts at kMask
  // / 2 = 128.
  EXPECT_EQ(this->Pixel(*it->second, int(cx / 2), int(cy)), kRed);
  EXPECT_EQ(this->Pixel(*it->second, kMask / 2 + int(cx / 2), int(cy)), kRed);
  EXPECT_EQ(this->Pixel(*it->second, int(cx / 2), 2), (Rgba{0, 0, 0, 255}));
}

TYPED_TEST(MakeupScriptFunctions, TheFilterPassFormsDrawAlike) {
  this->Pair();
  this->nine->bind();
  // The text stops in the middle of the argument list, so the two calls share their shaders and
  // uniforms and differ only in the geometry and the two closing arguments.
  const std::string head = "return Vantelisk.MakeupFilterPass('vec2 uv;', '" + std::string(kLayerVertex) +
                           "', {}, 'void main(){ gl_FragColor = vec4(uv, 0.5, 1.0); }', {}, ";
  EXPECT_EQ(this->Run(head + "{a: [.1, .2], b: [.9, .2], c: [.5, .9]}, {a: [0, 0], b: [1, 0], c: [.5, 1]},"
                             " {t: [0, 1, 2]}, 0, 1);"),
            "0");
  const std::vector<uint8_t> object = this->Pixels(*this->nine);
  // Without this check two untouched frames would also compare equal below.
  EXPECT_NE(this->Pixel(*this->nine, 32, 12), kBlue);
  // Back to the starting blue, or the second comparison could be met by what the first draw left
  // behind.
  this->Fill(*this->nine, 0, 0, 1);
  // The flat form is chosen by the argument 1.7, which is cut to 1; the object form above passed
  // 0.
  EXPECT_EQ(this->Run(head + "[.1, .2, .9, .2, .5, .9], [0, 0, 1, 0, .5, 1], [0, 1, 2], 1.7, true);"), "0");
  EXPECT_EQ(this->Pixels(*this->nine), object);
}

// Every function with arguments of every wrong kind: a number, or a script error, never a crash.
TYPED_TEST(MakeupScriptFunctions, ArgumentsOfEveryWrongKind) {
  // An entry is a whole argument list, not one argument; the empty one calls the function with
  // none. They include an object that claims a length of 1e9 and numbers beyond the range of float
  // and int.
  const char* kinds[] = {"", "undefined", "null, null, null, null", "'x', 'y', 'z'", "NaN, Infinity, -Infinity, 1e300",
                         "{}, [], {length: 1e9}, [1, 2]", "new Uint8Array(4), function(){}, true, false",
                         "[NaN], [Infinity], [-1e30], [1e30, -5, 7], 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3"};
  for (const char* name : kFunctions) {
    for (const char* args : kinds) {
      // A number is reduced to the word "number" since its value does not matter here. The array
      // of LipMaskGetAABB comes back as JSON, which is why a leading "[" is accepted as well.
      const std::string got = this->Run(std::string("var r = Vantelisk.") + name + "(" + args +
                                        "); return typeof r === 'number' ? 'number' : JSON.stringify(r);");
      EXPECT_TRUE(got == "number" || got.rfind("caught:", 0) == 0 || got.rfind("[", 0) == 0)
          << name << "(" << args << ") gave " << got;
    }
  }
}

// The package holds "EYE.png" while the script and the controller's table say "eye.png", so this
// also covers lookup without regard to case.
TYPED_TEST(MakeupScriptFunctions, APreloadedImageServesTheControllersLoad) {
  ScenePackage package;
  package.Set("EYE.png", SolidImage(2, 2, 0xFF0000FFu));
  auto item = std::make_shared<CRawItem>(package.Archive());
  PreloadImages(*item, true);
  // The current item is a plain pointer that does not keep the item alive. It is set before the
  // controller is made and cleared at the end, before the shared pointer lets the item go.
  g_context.m_current_item = item.get();
  MakeUpController::Indices().live.clear();
  {
    // The inner block ends the controller's life while its item is still the current one.
    MakeUpController c;
    EXPECT_EQ(c.LoadResource(DukValue(), DukValue()), 1);
    GLTexture* eye = c.GetParamTex("tex_eye");
    ASSERT_NE(eye, nullptr);
    EXPECT_TRUE(c.SlotFlag(MakeUpController::kEye));
    EXPECT_EQ(this->Run("return Vantelisk.GetTextureId(Vantelisk.LoadTexture('eye.png'));"),
              std::to_string(eye->GetTexture(0, false)));
    // Compares the texture objects themselves: the controller must hold the preloaded one, not a
    // second upload of the same picture.
    EXPECT_EQ(c.filter_items["eye.png"].texture, item->m_preload_textures.begin()->second);
  }
  g_context.m_current_item = nullptr;
}

}  // namespace
}  // namespace kelo::test

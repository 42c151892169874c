// What a caller the library is not working for writes into the GL objects items share never shows
// in another item's frames. For each shared object (makeup's one lip-mask texture, the AR mesh's
// vertex buffer, the frame's input texture, a technique: the screen quad's, one made by name, and
// that of each pass that takes a script's texts and uniforms) item B uses it in its frames; item A, run
// in a third item's frame (as the source that item is bound to, or answering its StoryBoard
// question) or, for a native that draws into the framebuffer bound, in a parameter call of its own,
// finds the object's GL name as a script can (what a native answers, the library's texture numbers,
// small names guessed) and writes into it through the natives that fill it and every write the gl
// object has. B's next frame is then B's frame alone.
#include <cmath>
#include <string>
#include <vector>

#include "core/kelo_context.h"
#include "tests/core/frame/isolation_fixture.h"
#include "tests/core/frame/lip_scripts.h"

namespace kelo::test {
namespace {

// Draws a texture over the frame as it is.
std::string ShowTexture(const std::string& texture) {
  return "Vantelisk.RenderScreenQuad('vec4 shader_main(){ return vec4(texture2D(tex_in, st).rgb, 1.0); }', {tex_in: " +
         texture + "}, {});";
}

// Runs what A tries; `refused` counts the calls refused as the gl object refuses them.
constexpr char kTryIt[] =
    "var refused = 0;\n"
    "var tryIt = function (fn) { try { fn(); } catch (e) { if (String(e.message).indexOf(': refused') > 0) ++refused; } };\n";
std::string Tried(const std::string& call) { return "tryIt(function () { " + call + " });\n"; }

// Every write the gl object has into a texture's and a buffer's contents, at each name the script
// found (`known`) and at names 1 to 64, each tried.
constexpr char kGlWrites[] =
    "var names = known.slice(); for (var g = 1; g <= 64; ++g) names.push(g);\n"
    "var pixels = new Uint8Array(4 * 4 * 4); for (var p = 0; p < pixels.length; ++p) pixels[p] = 255;\n"
    "var bytes = new Float32Array(64); for (var q = 0; q < bytes.length; ++q) bytes[q] = 1000.0;\n"
    "names.forEach(function (n) {\n"
    "  tryIt(function () { gl.bindTexture(gl.TEXTURE_2D, n); });\n"
    "  tryIt(function () { gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, 4, 4, gl.RGBA, gl.UNSIGNED_BYTE, pixels); });\n"
    "  tryIt(function () { gl.copyTexSubImage2D(gl.TEXTURE_2D, 0, 0, 0, 0, 0, 4, 4); });\n"
    "  tryIt(function () { gl.generateMipmap(gl.TEXTURE_2D); });\n"
    "  tryIt(function () { gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST); });\n"
    "  tryIt(function () { gl.copyTexImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 0, 0, 4, 4, 0); });\n"
    "  tryIt(function () { gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 4, 4, 0, gl.RGBA, gl.UNSIGNED_BYTE, pixels); });\n"
    "  tryIt(function () { gl.bindBuffer(gl.ARRAY_BUFFER, n); });\n"
    "  tryIt(function () { gl.bufferSubData(gl.ARRAY_BUFFER, 0, bytes); });\n"
    "  tryIt(function () { gl.bufferData(gl.ARRAY_BUFFER, bytes, gl.STATIC_DRAW); });\n"
    "});\n";

// A face of 4 vertices whose AR mesh is a square in the middle of the frame.
void TrackARSquare() {
  constexpr float kFov = 60.f;
  const float s = 0.5f * 1000.f * std::tan(kFov * 3.14159265f / 360.f) * 0.5f;
  std::vector<float> landmarks;
  for (int i = 0; i < 75; ++i) landmarks.insert(landmarks.end(), {10.f + float(i % 7), 10.f + float(i % 4)});
  const nlohmann::json face = {{"rect", {10, 10, 20, 20}},  {"score", 0.9},
                               {"track_id", 0},             {"landmarks", landmarks},
                               {"rotation", {0, 0, 0, 1}},  {"translation", {0, 0, 1000}},
                               {"expression", std::vector<float>(46, 0.f)},
                               {"armesh", {-s, -s, 0, s, -s, 0, s, s, 0, -s, s, 0}}};
  const nlohmann::json bundle = {{"kind", "face"},
                                 {"frames", {{{"faces", {face}}}}},
                                 {"dde", {{"vertices", 4}, {"triangles", {0, 1, 2, 0, 2, 3}},
                                          {"texcoords", {0, 0, 1, 0, 1, 1, 0, 1}}}},
                                 {"fov", kFov}};
  std::vector<uint8_t> bytes = Bytes(bundle);
  ASSERT_TRUE(VkAIWrapper::Instance().AIOnDemandCreateModel(int(VKAITYPE_FACEPROCESSOR), bytes));
}

// B's script.js, and what A runs while refused to find and write into the object B uses (after
// what A's script does when it is made).
struct SharedObject {
  const char* name;
  std::string b;
  std::string a;
  PackageEntries files;  // both items' packages hold these
  std::string aMade = {};
  // The native draws into the framebuffer bound when it is called.
  bool drawsWhereCalled = false;
};

// B sets its gain once, in its first frame, on a technique it shares with every caller of the same
// name or texts; A, refused, sets another. The whole text of such a technique, reading `sampler`.
// (A technique's uniforms go to GL at its next draw, then count as unset: a refused draw that
// consumes them shows nothing; what a refused caller leaves set, its next user's draw shows.)
std::string GainText(const std::string& sampler) {
  return "void main(){ vec4 c = texture2D(" + sampler +
         ", st); gl_FragColor = vec4(1.0 - c.rgb + vec3(u_gain), 1.0); }";
}
constexpr char kQuadVertex[] = "void main(){ gl_Position = vec4(P_quad * 2.0 - 1.0, 0.0, 1.0); st = P_quad; }";
constexpr char kCompositionVertex[] = "void main(){ gl_Position = vec4(P * 2.0 - 1.0, 0.0, 1.0); }";
constexpr char kCompositionGrey[] = "void main(){ gl_FragColor = vec4(vec3(0.5 - 0.5 * u_gain), 1.0); }";

// What B's first frame gives u_gain, and A's call with another: `call` names the uniforms `u`.
std::string GainOnce(const std::string& call) { return "var u = {}; if (this.n++ === 0) u.u_gain = 0.0;\n  " + call; }

std::vector<SharedObject> SharedObjects() {
  const std::string lipsOfB = LipLandmarks(130, 215), lipsOfA = LipLandmarks(150, 200);
  const std::string masks = "var full = Vantelisk.LoadTexture('full.png', 0), half = Vantelisk.LoadTexture('half.png', 0);\n";
  const std::string gain =
      "vec4 shader_main(){ vec4 c = texture2D(tex_in, st); return vec4(1.0 - c.rgb + vec3(u_gain), 1.0); }";
  // A triangle over the middle of the frame, inverted at the gain `uniforms` give.
  const auto makeupPass = [](const std::string& uniforms) {
    return "Vantelisk.MakeupFilterPass('vec2 uv;', 'void main(){ stf = Ps; uv = UV;"
           " gl_Position = vec4(Ps * 2.0 - 1.0, 0.0, 1.0); }', {}, 'void main(){"
           " gl_FragColor = vec4(1.0 - texture2D(tex, stf).rgb + vec3(u_gain), 1.0); }', " +
           uniforms + ", [0.2, 0.2, 0.8, 0.3, 0.5, 0.9], [0, 0, 1, 0, 0.5, 1], [0, 1, 2], 1, 0);";
  };
  const std::string arGain = "vec4 shader_main(vec4 C){ return vec4(1.0 - C.rgb + vec3(u_gain), 1.0); }";
  return {
      {"the lip-mask texture",
       masks + LipInit() +
           "({ n: 0, tex: 0, RenderNonFace: function () {\n"
           "  if (this.n++ === 0) this.tex = Vantelisk.LipMaskGetTexture2(" + lipsOfB +
           ", Vantelisk.m_texid_raw_input, 320, 320, 1, " + kLipExtra + ", full, half, 0, 1);\n"
           "  " + ShowTexture("this.tex") + " } })",
       masks +
           // With no second mask the segmenter's red is 0 where B's is its second crop's.
           "var lipMask = function (second, type) {\n"
           "  try { return Vantelisk.LipMaskGetTexture2(" + lipsOfA +
           ", Vantelisk.m_texid_raw_input, 320, 320, second, " + kLipExtra + ", half, full, type, 1); }"
           " catch (e) { return 0; } };\n"
           "lipMask(1, 0);\n"
           "var known = [lipMask(0, 3)];\n",
       {{"full.png", SolidImage(8, 8, 0xFFFFFFFFu)}, {"half.png", SolidImage(8, 8, 0x80808080u)}}},
      {"the lip masks' texts and mesh",
       masks + LipInit() +
           "({ RenderNonFace: function () {\n"
           "  var tex = Vantelisk.LipMaskGetTexture2(" + lipsOfB +
           ", Vantelisk.m_texid_raw_input, 320, 320, 1, " + kLipExtra + ", full, half, 0, 1);\n"
           "  " + ShowTexture("tex") + " } })",
       "var known = [];\n" + Tried(LipInit("0.0")),
       {{"full.png", SolidImage(8, 8, 0xFFFFFFFFu)}, {"half.png", SolidImage(8, 8, 0x80808080u)}}},
      {"the AR mesh's vertex buffer",
       "({ aitype: 256, Render: function (f) { Vantelisk.RenderAR(Vantelisk.m_texid_raw_input, '', {}, f, 0, 0, 0); } })",
       "var known = [];\n"
       "[[0, 0], [1, 0], [0, 1]].forEach(function (w) {\n"
       "  try { Vantelisk.RenderAR(Vantelisk.m_texid_raw_input, '', {}, face, w[0], w[1], 0); } catch (e) {}\n"
       "  try { Vantelisk.RenderARV2(Vantelisk.m_texid_raw_input, '', {}, face, w[0], w[1], 0); } catch (e) {}\n"
       "  try { Vantelisk.RenderARWithLight('', '', {}, 0, 0, face); } catch (e) {} });\n",
       {}},
      {"a technique",
       "({ n: 0, RenderNonFace: function () {\n"
       "  var u = {tex_in: Vantelisk.m_texid_raw_input};\n"
       "  if (this.n++ === 0) u.u_gain = 0.0;\n"
       "  Vantelisk.RenderScreenQuad('" + gain + "', u, {}); } })",
       "var known = [];\n" +
           Tried("Vantelisk.RenderScreenQuad('" + gain + "', {tex_in: Vantelisk.m_texid_raw_input, u_gain: 1.0}, {});"),
       {}, {}, true},
      {"the frame's input texture", InvertingScript(),
       "var known = [Vantelisk.m_texid_raw_input, Vantelisk.m_texid_beautified];\n", {}},
      {"a technique made by name",
       "({ n: 0, RenderNonFace: function () {\n"
       "  var t = ngl.CheckAndCreateTec('shared_gain');\n"
       "  t.SetFragmentShader('" + GainText("tex_in") + "');\n"
       "  t.SetTexture2D('tex_in', Vantelisk.m_texid_raw_input);\n"
       "  " + GainOnce("t.SetUniformJS(u); t.DrawScreenQuad(); } })"),
       "var known = [];\n" + Tried("ngl.QueryTec('shared_gain').SetUniformJS({u_gain: 1.0});") +
           Tried("ngl.CheckAndCreateTec('shared_gain').SetUniformJS({u_gain: 1.0});") +
           Tried("ngl.QueryTec('shared_gain').SetTexture2D('tex_in', Vantelisk.m_texid_beautified);"),
       {}},
      {"a video filter's technique",
       "({ n: 0, VideoFilters: function () {\n  " +
           GainOnce("Vantelisk.RunVideoFilters('shared_gain_filter', '" + GainText("tex") + "', null, u); } })"),
       "var known = [];\n" +
           Tried("Vantelisk.RunVideoFilters('shared_gain_filter', '" + GainText("tex") + "', null, {u_gain: 1.0});"),
       {}},
      {"a composition pass's technique",
       "var comp = {}; Vantelisk.InitCompositionTexture('gain', 8, 8, comp);\n"
       "({ n: 0, RenderNonFace: function () {\n  " +
           GainOnce("Vantelisk.RenderCompositionTexture('" + std::string(kCompositionVertex) + "', '" +
                    kCompositionGrey + "', u, 8, 8, comp);\n  " + ShowTexture("comp.texture") + " } })"),
       "var known = [];\n" + Tried("Vantelisk.RenderCompositionTexture('" + std::string(kCompositionVertex) + "', '" +
                                    kCompositionGrey + "', {u_gain: 1.0}, 8, 8, comp);"),
       {},
       "var comp = {}; Vantelisk.InitCompositionTexture('gain', 8, 8, comp);\n"},
      {"an AR mesh's technique",
       "({ aitype: 256, n: 0, Render: function (f) {\n  " +
           GainOnce("Vantelisk.RenderAR(Vantelisk.m_texid_raw_input, '" + arGain + "', u, f, 0, 0, 0); } })"),
       "var known = [];\n" +
           Tried("Vantelisk.RenderAR(Vantelisk.m_texid_raw_input, '" + arGain + "', {u_gain: 1.0}, face, 0, 0, 0);"),
       {}, {}, true},
      {"a makeup filter pass's technique",
       "({ aitype: 256, n: 0, MakeupFilter: function (f) {\n  " + GainOnce(makeupPass("u") + " return 1; } })"),
       "var known = [];\n" + Tried(makeupPass("{u_gain: 1.0}")), {}},
      {"a green screen pass's technique",
       "({ n: 0, RenderNonFace: function () {\n  " +
           GainOnce("var t = Vantelisk.GreenScreen(32, 32, '" + std::string(kQuadVertex) + "', '" + GainText("tex_src") +
                    "', u);\n  " + ShowTexture("t") + " } })"),
       // A size the refused caller may not give the pass's target: the pass ends before it draws.
       "var known = [];\n" + Tried("Vantelisk.GreenScreen(16, 16, '" + std::string(kQuadVertex) + "', '" +
                                    GainText("tex_src") + "', {u_gain: 1.0});"),
       {}},
  };
}

constexpr uint32_t kEntity = 4747;

// Asks, on GetParam("ask"), in its next frame: its bound source's act(face), or StoryBoard's
// question about kEntity (4747); GetParam("said") gives the answer.
constexpr char kAskingScript[] = R"JS(({
  aitype: 256, src: null, ask: false, said: '',
  OnBind: function (s) { this.src = s; return 1; },
  OnUnbind: function () { this.src = null; return 1; },
  go: function (f) {
    if (!this.ask) return;
    this.ask = false;
    try { this.said = String(this.src ? this.src.act(f) : StoryBoard.GetVariableValue(4747, 'x')); }
    catch (e) { this.said = 'error: ' + e.message; }
  },
  Render: function (f) { this.go(f); },
  RenderNonFace: function () { this.go(null); },
  GetParam: function (n) { if (n === 'ask') { this.ask = true; return 1; } return this.said; }
}))JS";

// Where A runs: in the asker's frame (its bound source, or answering it), or in a parameter call of
// its own, in no frame, where what it draws would go into a framebuffer it may not draw into.
enum class Place { kBoundSource, kAnswer, kOwnParameterCall };
constexpr const char* kPlaceNames[] = {", A the asker's bound source", ", A answering the asker",
                                       ", A in a parameter call of its own"};

class SharedObjectWrites : public IsolationTest {};

TEST_P(SharedObjectWrites, ARefusedCallersWritesChangeNothingAnotherItemsNextFrameShows) {
  for (const SharedObject& object : SharedObjects()) {
    for (const Place place : {Place::kBoundSource, Place::kAnswer, Place::kOwnParameterCall}) {
      if (place == Place::kOwnParameterCall && !object.drawsWhereCalled) continue;
      SCOPED_TRACE(std::string(object.name) + kPlaceNames[int(place)]);
      TrackARSquare();
      PackageEntries filesOfB = object.files, filesOfA = object.files;
      filesOfB["script.js"] = object.b;
      const int b = CreateItem(filesOfB);
      const int asker = CreateItem({{"script.js", kAskingScript}});
      ASSERT_GT(b, 0);
      ASSERT_GT(asker, 0);
      RenderRgba(input_, kW, kH, {b});  // B's first frame makes what it keeps
      const std::vector<uint8_t> alone = RenderRgba(input_, kW, kH, {b});
      ASSERT_GT(MaxDifference(alone, input_), 1) << "B shows nothing of the object";
      ASSERT_TRUE(FrameGives({b}, alone)) << "B's frames are not steady";

      filesOfA["script.js"] = object.aMade + "var act = function (face) {\n" + kTryIt + object.a + kGlWrites +
                              "return refused > 0 ? 'refused' : 'let through'; };\n"
                              "({ aitype: 256, face: null, act: act, GetVariable: function () { return act(null); },\n"
                              "  Render: function (f) { this.face = f; },\n"
                              "  GetParam: function (n) { return n === 'act' ? act(this.face) : ''; } })";
      const int a = CreateItem(filesOfA);
      ASSERT_GT(a, 0);
      int sources[] = {a};
      if (place == Place::kOwnParameterCall) {
        RenderRgba(input_, kW, kH, {a});  // A keeps its face
        EXPECT_EQ(ItemText(a, "act"), "refused");
      } else {
        if (place == Place::kBoundSource) {
          ASSERT_EQ(vkBindItems(asker, sources, 1), 1);
        } else {
          g_context.m_entity_handles[Entity(kEntity)] = a;
        }
        ASSERT_EQ(vkItemGetParamd(asker, "ask"), 1.0);
        RenderRgba(input_, kW, kH, {asker});
        EXPECT_EQ(ItemText(asker, "said"), "refused");
      }
      EXPECT_TRUE(FrameGives({b}, alone));
      g_context.m_entity_handles.erase(Entity(kEntity));
      vkDestroyAllItems();
      DropStandInFaces();
    }
  }
}

KELO_ISOLATION_CONTEXTS(SharedObjectWrites);

}  // namespace
}  // namespace kelo::test

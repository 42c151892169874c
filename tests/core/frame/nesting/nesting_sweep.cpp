/*
 * Builds an example's packages, swaps the files of one bundle for a changed copy, and checks that
 * frames still draw and that an unrelated item keeps working, whether the changed bundle is made
 * or refused. SetUp unpacks every bundle into bundles_ and creates the long-lived good_ item;
 * AskedNames finds which files the library reads from the bundle under test, and RunWith tries one
 * replacement of it. Both pair Make with Drop, so the example's items and scene last for one call
 * while good_ and its frame count carry on. NestedText and WithFirstLeaf produce deeply nested
 * text and splice it into an existing file.
 */
#include "tests/core/frame/nesting/nesting_sweep.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "common/zip_file.h"
#include "core/api/frame_formats.h"
#include "core/api/kelo_avatar_api.h"
#include "core/api/kelo_c_api.h"
#include "core/api/kelo_render_api.h"
#include "core/kelo_context.h"
#include "modules/avt_components/controller/controller_manager.h"
#include "modules/avt_components/scene/scene_params.h"
#include "script/item_script.h"
#include "script/script_budget.h"
#include "support/example_package.h"
#include "support/item_frame_harness.h"
#include "support/item_packages.h"
#include "support/promised_bounds.h"
#include "support/zip_writer.h"
#include "tests/core/frame/render_frame.h"
#include "tests/core/log_capture.h"
#include "tests/examples/face_photo.h"
#include "tools/kelo_render/scenario.h"
#include "utils/count_limits.h"

namespace kelo::test {
namespace {

constexpr int kFrameW = kPhotoBandW, kFrameH = kPhotoBandH;
constexpr int kFlags = 0x1F0;

// The order within a bundle list matters: Make needs the first bundle to succeed before it binds
// the rest, and binds those in the order listed. The Host value picks what they are bound to:
// nothing, an instance in a scene that Make creates, or the controller's current scene.
const std::vector<NestingExample>& Examples() {
  static const std::vector<NestingExample> examples = {
      {"beauty", false, Host::kNone, {{"", false}}, Faces::kPhoto},
      {"makeup", false, Host::kNone, {{"", false}}, Faces::kPhoto},
      {"face_edit", false, Host::kNone, {{"", false}}, Faces::kPhoto},
      {"invert", false, Host::kNone, {{"", false}}, Faces::kNone},
      {"color_filter", false, Host::kNone, {{"", false}}, Faces::kNone},
      {"animated_tint", false, Host::kNone, {{"", false}}, Faces::kNone},
      {"physics_drop", false, Host::kNone, {{"", false}}, Faces::kNone},
      {"sprite_scene", true, Host::kNone, {{"", false}}, Faces::kNone},
      {"avatar_minimal", false, Host::kInstance, {{"controller", true}, {"body", true}}, Faces::kNone},
      {"avatar",
       false,
       Host::kControllerScene,
       {{"controller", false}, {"body", true}, {"background", true}, {"light", false}},
       Faces::kNone},
      {"avatar_behaviour",
       true,
       Host::kControllerScene,
       {{"controller", true},
        {"data", true},
        {"face_map", true},
        {"body", true},
        {"b12", true},
        {"hat", true},
        {"wave", true},
        {"camera", true}},
       Faces::kBehaviour},
  };
  return examples;
}

// Beside the example in each of its frames, it counts them; alone it draws the input inverted.
std::string GoodItem() {
  return std::string("({ opts: {}, frames: 0, RenderNonFace: function () {\n  this.frames++;\n"
                     "  Vantelisk.RenderScreenQuad(\"") +
         kInvertShader + "\", {tex_in: Vantelisk.m_texid_raw_input}, this.opts);\n} })";
}

// For a bundle that is not made by the test, the folder is joined to the example's name, so
// "avatar" with "light" is read from "avatar/light".
std::vector<unsigned char> BundlePackage(const NestingExample& e, const BundleSource& b) {
  const std::string folder = std::string(e.name) + (*b.folder ? std::string("/") + b.folder : "");
  return b.made ? MadeExamplePackage(e.name, b.folder) : ExamplePackage(folder);
}

// A package's files as the library's reader gives them.
Files FilesOf(const std::vector<unsigned char>& package) {
  CVeraRUD::CZipFile zip(std::make_shared<std::vector<unsigned char>>(package));
  Files files;
  for (const std::string& name : zip.AllFileNames()) {
    const std::vector<unsigned char> bytes = zip.ReadAll(name);
    files[name] = std::string(bytes.begin(), bytes.end());
  }
  return files;
}

// Large entries are stored: the deepest texts are megabytes of brackets.
std::vector<unsigned char> PackageOf(const Files& files) {
  ZipWriter zip;
  for (const auto& [name, bytes] : files)
    zip.Add(name, bytes, {bytes.size() > (1u << 16) ? ZipWriter::Method::kStored : ZipWriter::Method::kDeflate});
  return zip.Finish();
}

// What the package reader is asked, by archive, while recording.
struct Ask {
  // Used as a key to tell archives apart; it is compared and not dereferenced.
  const void* archive;
  std::string name;
};
std::mutex g_asks_lock;
// Points at a local vector of AskedNames while it records and is null otherwise, so a late call to
// RecordAsk adds nothing. Read and written under g_asks_lock.
std::vector<Ask>* g_asks = nullptr;
void RecordAsk(const CVeraRUD::CZipFile& archive, const std::string& name) {
  std::lock_guard<std::mutex> guard(g_asks_lock);
  if (g_asks) g_asks->push_back({archive.Identity(), name});
}

}  // namespace

// One case per bundle, not per example: "avatar" lists four bundles and so gives four cases, each
// changing a different bundle while the other three stay as they are.
std::vector<NestingCase> NestingCases() {
  std::vector<NestingCase> cases;
  for (const NestingExample& e : Examples())
    for (size_t b = 0; b < e.bundles.size(); ++b) cases.push_back({e, b});
  return cases;
}

// The folder suffix keeps the names of one example's cases distinct, such as "avatar_body" and
// "avatar_light".
std::string NestingCaseName(const ::testing::TestParamInfo<NestingCase>& info) {
  const NestingCase& c = info.param;
  const char* folder = c.example.bundles[c.bundle].folder;
  return std::string(c.example.name) + (*folder ? std::string("_") + folder : "");
}

// Gives exactly depth levels, the innermost one empty: depth 3 with arrays adds "[[", then "[]",
// then "]]". The depth must be at least 1, because depth - 1 is unsigned and would wrap for 0.
std::string NestedText(bool arrays, size_t depth) {
  std::string text;
  text.reserve(depth * (arrays ? 2 : 6));
  for (size_t i = 1; i < depth; ++i) text += arrays ? "[" : "{\"a\":";
  text += arrays ? "[]" : "{}";
  text.append(depth - 1, arrays ? ']' : '}');
  return text;
}

// Puts value, as raw text, in place of the first leaf of the JSON in file, keeping what stands
// before the JSON. With file x={"a":[1,2]} and value [[]], the parse fails at 0, '=' is skipped,
// and the object at 2 runs to the end; its first leaf is 1, so out becomes x={"a":[[[]],2]}. An
// empty object or array counts as a leaf. Returns false, with out untouched, when no such document
// is found.
bool WithFirstLeaf(const std::string& file, const std::string& value, std::string& out) {
  // The JSON document that runs to the file's end from the first place one does.
  for (size_t at = 0; at < file.size(); ++at) {
    if (at > 0 && file[at] != '{' && file[at] != '[') continue;
    // With exceptions off, a failed parse gives a discarded value and the search moves on. Text
    // after the document also fails it, so a match reaches the end of the file. The ordered type
    // keeps members in file order, which makes begin() the first one written.
    nlohmann::ordered_json doc = nlohmann::ordered_json::parse(file.begin() + long(at), file.end(), nullptr, false);
    if (doc.is_discarded()) continue;
    if (at == 0 && !doc.is_structured()) return false;  // a number or a word: no JSON file
    nlohmann::ordered_json* leaf = &doc;
    while (leaf->is_structured() && !leaf->empty()) leaf = leaf->is_object() ? &leaf->begin().value() : &(*leaf)[0];
    // The marker stands in for value so that value itself is not parsed here and may be nested to
    // any depth. It is looked up in its dumped form, since dump() escapes the control characters.
    const std::string mark = "\x01nested\x01";
    *leaf = mark;
    std::string text = doc.dump();
    const std::string quoted = nlohmann::ordered_json(mark).dump();
    text.replace(text.find(quoted), quoted.size(), value);
    out = file.substr(0, at) + text;
    return true;
  }
  return false;
}

// What one call of Make created and Drop must destroy. The scene stays 0 unless Make created it
// itself, so a scene that belongs to the controller is not destroyed through here.
struct NestingSweep::Made {
  std::vector<int> items;  // by bundle; 0 for one refused
  int scene = 0;
};

NestingSweep::NestingSweep() : GLTestBase(GLVariant::Compat33) {}

void NestingSweep::SetUp() {
  GLTestBase::SetUp();
  input_ = PhotoBand();
  ASSERT_FALSE(input_.empty()) << "the face photograph is missing: run 'bash scripts/photo.sh fetch'";
  SetUpLibraryOnThisContext();
  // Not about time: a first frame on a slow or busy machine fits this budget.
  SetScriptTimeBudget(kRoomyBudget);
  const NestingExample& e = GetParam().example;
  if (e.faces == Faces::kPhoto) LoadPhotoBandFace();
  if (e.faces == Faces::kBehaviour) {
    std::ifstream in(std::string(KELO_EXAMPLES_SOURCE) + "/scenarios/avatar_behaviour.json");
    std::string error;
    ASSERT_TRUE(LoadScenarioAsHost(std::string(std::istreambuf_iterator<char>(in), {}), error)) << error;
  }
  // Kept as unpacked files so that RunWith can exchange one bundle and repack them all.
  for (const BundleSource& b : e.bundles) bundles_.push_back(FilesOf(BundlePackage(e, b)));
  good_ = CreateItem({{"script.js", GoodItem()}});
  ASSERT_GT(good_, 0);
}

void NestingSweep::TearDown() {
  // Repeated here in case a test ended while AskedNames was still observing.
  CVeraRUD::CZipFile::ObserveAsks(nullptr);
  SetScriptTimeBudget(kDefaultScriptTimeBudget);
  vkDestroyAllItems();
  Controller::ControllerManager::GetInstance().Destroy();
  DropStandInFaces();
  ReleaseLibraryGL();
  GLTestBase::TearDown();
}

// Renders one frame with a new frame id and returns its pixels. The input is copied because the
// render calls take a mutable pointer, and input_ is needed unchanged for later comparisons.
std::vector<uint8_t> NestingSweep::Frame(const std::vector<int>& items, int* drawn) {
  std::vector<uint8_t> out(input_.size(), 0), in = input_;
  std::vector<int> list = items;
  const bool full = GetParam().example.full_path;
  const int r = (full ? vkRender : vkRenderItemsEx2)(FRAME_FORMAT_RGBA_BUFFER, out.data(), FRAME_FORMAT_RGBA_BUFFER,
                                                    in.data(), kFrameW, kFrameH, ++frame_id_, list.data(),
                                                    int(list.size()), kFlags, nullptr);
  if (drawn) *drawn = r;
  return out;
}

// Fills made by reference and returns void because the ASSERT macros need a void function. Leaving
// early is a normal outcome: a refused first bundle or a missing scene still leaves a list that
// Drop can handle.
void NestingSweep::Make(const std::vector<const Files*>& bundles, Made& made) {
  const NestingExample& e = GetParam().example;
  // A refused bundle is stored as 0 rather than left out, so an index in items stays the index of
  // its bundle.
  for (const Files* files : bundles) made.items.push_back(std::max(0, CreateItemInBudget(PackageOf(*files))));
  if (made.items[0] <= 0) return;  // nothing to bind to
  if (e.host == Host::kInstance) {
    // A controller item whose controller was refused makes no scene: the host goes on without.
    made.scene = std::max(0, vkCreateScene());
    if (made.scene == 0) return;
    ASSERT_EQ(vkSetCurrentScene(made.scene), 1);
    const int instance = vkCreateInstance(made.scene);
    ASSERT_GT(instance, 0);
    for (size_t i = 1; i < made.items.size(); ++i)
      if (made.items[i] > 0) vkBindItemsToInstance(instance, &made.items[i], 1);
    vkSetViewMatrix(made.scene, 0, 5, 60, 0, 5, 0, 0, 1, 0);
    vkSetProjectionMatrixFov(made.scene, 30.0f);
  } else if (e.host == Host::kControllerScene) {
    const auto scene = Controller::ControllerManager::GetInstance().m_current_scene;
    if (!scene) return;  // no controller, nothing to bind to
    for (size_t i = 1; i < made.items.size(); ++i)
      if (made.items[i] > 0) vkBindItemsToScene(int(scene->handle), &made.items[i], 1);
  }
}

// Takes things down in the reverse of Make's order: bound items, then the scene, then the first
// item they depended on. Clearing made at the end lets a second call find nothing to destroy.
void NestingSweep::Drop(Made& made) {
  // Index 0 is left for last: with three items the loop visits 2 and 1, and with none it does not
  // run.
  for (size_t i = made.items.size(); i-- > 1;)
    if (made.items[i] > 0) vkDestroyItem(made.items[i]);
  if (made.scene > 0) vkDestroyScene(made.scene);
  if (!made.items.empty() && made.items[0] > 0) vkDestroyItem(made.items[0]);
  g_context.DestroyPendingItems();
  made = {};
}

// Reads the counter that the good item's own script raises in RenderNonFace; good_ must still
// exist.
int NestingSweep::GoodFrames() const {
  return ScriptGetInt(*g_context.ScriptOf(g_context.ItemAt(good_).get()), "frames");
}

// Returns the names asked of the swept bundle's archive, each once and in the order first asked,
// so asks for a, b, a give a, b. Two frames are drawn as well, to catch files read while rendering
// and not just at creation.
std::vector<std::string> NestingSweep::AskedNames() {
  std::vector<Ask> asks;
  {
    std::lock_guard<std::mutex> guard(g_asks_lock);
    g_asks = &asks;
  }
  CVeraRUD::CZipFile::ObserveAsks(&RecordAsk);
  std::vector<const Files*> all;
  for (const Files& f : bundles_) all.push_back(&f);
  Made made;
  Make(all, made);
  const std::vector<int> listed = {made.items[0], good_};
  for (int frame = 0; frame < 2; ++frame) Frame(listed);
  CVeraRUD::CZipFile::ObserveAsks(nullptr);
  {
    std::lock_guard<std::mutex> guard(g_asks_lock);
    g_asks = nullptr;
  }
  const size_t swept = GetParam().bundle;
  EXPECT_GT(made.items[swept], 0) << "the example's own bundle is made";
  // The identity has to be taken before Drop, while the item still holds its archive.
  const void* archive = nullptr;
  if (const std::shared_ptr<CRawItem> item = g_context.ItemAt(made.items[swept]); item && item->m_archive)
    archive = item->m_archive->Identity();
  std::vector<std::string> names;
  for (const Ask& ask : asks)
    if (ask.archive == archive && std::find(names.begin(), names.end(), ask.name) == names.end())
      names.push_back(ask.name);
  Drop(made);
  return names;
}

// The name must be in lower case, because the log line is lowered before the search and the name
// is not.
void NestingSweep::RunWith(const std::string& name, const Files& swept) {
  std::vector<const Files*> bundles;
  for (size_t i = 0; i < bundles_.size(); ++i) bundles.push_back(i == GetParam().bundle ? &swept : &bundles_[i]);
  LogCapture log(4);  // errors
  Made made;
  Make(bundles, made);
  std::vector<int> listed = {good_};
  if (made.items[0] > 0) listed.insert(listed.begin(), made.items[0]);
  // The count is compared with an earlier reading since good_ outlives each call: the two frames
  // below and the one drawn alone raise it by three per run, so a run that starts at 2 expects 4
  // here and leaves 5.
  const int before = GoodFrames();
  for (int frame = 0; frame < 2; ++frame) {
    int drawn = 0;
    Frame(listed, &drawn);
    EXPECT_NE(drawn, 0) << "the frame drew";
  }
  EXPECT_EQ(GoodFrames(), before + 2) << "the good item's part of each frame";
  // Saved now because Drop empties made, while the log checks below still need to know whether the
  // bundle was refused.
  const int item = made.items[GetParam().bundle];
  Drop(made);
  // The good item alone on the item path, after the example is gone.
  int alone = 0;
  std::vector<uint8_t> out(input_.size(), 0), in = input_;
  alone = vkRenderItemsEx2(FRAME_FORMAT_RGBA_BUFFER, out.data(), FRAME_FORMAT_RGBA_BUFFER, in.data(), kFrameW,
                           kFrameH, ++frame_id_, &good_, 1, kFlags, nullptr);
  EXPECT_NE(alone, 0);
  // A difference of one step per channel is allowed for rounding in the shader's output.
  EXPECT_LE(MaxDifference(out, Inverted(input_)), 1) << "the good item alone";
  // Refused with one line, or made; a text too deep is said to be so once, in a line that names
  // the file when the library read it making the bundle (a script hands on texts of its own).
  const std::string fault = "nested deeper than " + std::to_string(kMaxNestingDepth);
  std::vector<std::string> lines;
  std::istringstream text(log.text());
  for (std::string line; std::getline(text, line);)
    if (line.find(fault) != std::string::npos) lines.push_back(line);
  EXPECT_LE(lines.size(), 1u) << log.text().substr(0, 2000);
  // A refusal must leave something in the error log, but it need not be about depth; the file name
  // is required just in lines that report the depth limit.
  if (item <= 0) {
    EXPECT_FALSE(log.text().empty()) << "a line says why the bundle was refused";
    for (std::string line : lines) {
      std::transform(line.begin(), line.end(), line.begin(), [](unsigned char c) { return char(std::tolower(c)); });
      EXPECT_NE(line.find(name), std::string::npos) << "the line names the file: " << line;  // names are lower-cased
    }
  }
}

}  // namespace kelo::test

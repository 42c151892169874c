// The calling item's mesh data, shader texts and brow-warp data stored into its own MakeupData,
// with the face, eye and brow template points derived from them.
#include <cstddef>
#include <utility>
#include <vector>

#include "modules/makeup/makeup.h"
#include "script/item_script.h"
#include "utils/log.h"

namespace {

// One brow is 17 points, so 34 floats. The same number is the offset from a point of the first
// brow to its twin in the second.
constexpr int kBrowPoints = 17;              // one brow; the second repeats it
// A face list of 80 points therefore yields template points 75 to 79, which is 10 floats.
constexpr int kFaceTemplateFirst = 75;       // face coordinates from this point on are template points
// Both ends are included: four points, read from floats 26 to 33 of the brow list.
constexpr int kBrowTemplateFirst = 13, kBrowTemplateLast = 16;
constexpr int kEyeFirstNarrow = 16, kEyeLastNarrow = 41;  // 26 eye template points
constexpr int kEyeFirstWide = 22, kEyeLastWide = 48;      // 27, the first generation's default range
constexpr int kLandmarkPoints = 239;
constexpr size_t kBoundQuadPositions = 8, kBoundQuadUv = 44;

// Points first..last of uv scaled into template pixels; the caller has checked the length.
void ScaledPoints(const std::vector<float>& uv, int first, int last, int width, int height, std::vector<float>& out) {
  // Starts from empty, so a repeated set-up replaces the earlier points instead of adding to them.
  out.clear();
  // The range includes last. With width 200 and height 100, a point stored as (0.5, 0.25) comes
  // out as (100, 25). The highest element read is 2 * last + 1, which is what the length rules in
  // StoreMeshData are built on.
  for (int p = first; p <= last; ++p) {
    out.push_back(float(width) * uv[size_t(2 * p)]);
    out.push_back(float(height) * uv[size_t(2 * p + 1)]);
  }
}

// The brow's values repeated, so the sequence holds both brows.
void Doubled(std::vector<float>& uv) {
  // The count is taken before the loop because the loop grows the same vector. An empty list stays
  // empty, which keeps "not given" recognisable for the optional second brow lists.
  const size_t n = uv.size();
  uv.reserve(2 * n);
  for (size_t i = 0; i < n; ++i) uv.push_back(uv[i]);
}

// These two conversions run while MakeupDataInit builds its arguments, so an element that cannot
// be converted ends the call before StoreMeshData is reached.
std::vector<float> Floats(const DukValue& v) { return v.asVector<float>(); }
std::vector<int> Ints(const DukValue& v) { return v.asVector<int>(); }

}  // namespace

// One set-up's arguments; the second-generation members stay empty in a first-generation call.
struct CMakeup::MeshData {
  // Name of the entry point, put in front of the log lines so a rejected set-up can be traced to
  // its call.
  const char* who = "";
  // Decides whether StoreMeshData writes the second-generation fields at all, not just whether
  // they hold values.
  bool second = false;
  // Point range for the eye template, both ends included. It also sets the minimum length demanded
  // of eyeUv, so the two cannot drift apart.
  int eyeFirst = kEyeFirstNarrow, eyeLast = kEyeLastNarrow;
  std::vector<float> quadVertices;
  std::vector<int> quadIndices;
  int useLandmarkIndexMap = 0;
  std::vector<int> landmarkIndexMap, faceIndex;
  int faceImgWidth = 0, faceImgHeight = 0;
  std::vector<float> faceUv, faceUv2, faceUvExtraStandard;
  std::vector<int> faceEbo;
  std::vector<float> eyeUv, eyeUv2, eyeUvStandard;
  std::vector<int> eyeEbo;
  int eyeImgWidth = 0, eyeImgHeight = 0;
  std::vector<int> eyeInterpolate;
  std::vector<float> browUv, browUv2, browUvStandard;
  std::vector<int> browEbo;
  int browImgWidth = 0, browImgHeight = 0;
  DukValue browWarpData;
  std::vector<float> browOrigin;
  std::vector<int> browWarpEbo, browInterpolate;
  // Shader texts by the field each goes into.
  std::vector<std::pair<std::string MakeupData::*, const std::string*>> texts;
};

namespace {

struct LengthRule {
  // Wording for the log line only; the lengths below count floats, not points.
  const char* name;
  size_t have;
  size_t need;
  bool exact;     // exactly need values, else at least need
  bool emptyOk;   // an empty list stands for "not given"
};

// The first rule the lists break, logged; true when every list is long enough.
bool ListsFit(const char* who, std::initializer_list<LengthRule> rules) {
  for (const LengthRule& r : rules) {
    // Tested before the length, since an empty optional list would otherwise fail both the exact
    // and the minimum comparison.
    if (r.emptyOk && r.have == 0) continue;
    // With need 34 and exact set, 36 values are refused; with need 84 and exact unset, 100 values
    // pass and the surplus is kept.
    if (r.exact ? r.have == r.need : r.have >= r.need) continue;
    KLOGE(LOG_MODULE_KELO_MAKEUP, "{}: {} holds {} values, needs {}{}; nothing stored", who, r.name, r.have,
          r.exact ? "exactly " : "at least ", r.need);
    return false;
  }
  return true;
}

// The "brow_origin" array of the brow-warp object; only an object of a heap is read.
std::vector<float> BrowOrigin(const char* who, const DukValue& browWarpData) {
  // A missing or non-object value costs only the origin: the warning is logged, an empty list
  // comes back and the set-up goes on, unlike a broken length rule, which stops it.
  if (!browWarpData.is_object() || !browWarpData.context()) {
    KLOGW(LOG_MODULE_KELO_MAKEUP, "{}: brow warp data ({}) is not an object; no brow origin", who,
          browWarpData.type_name());
    return {};
  }
  return kelo::ScriptGetValue(browWarpData, "brow_origin").asVector<float>();
}

}  // namespace

// Works in two phases: first every check and the one read that can raise a script error, then the
// writes. The writes move the lists out of d, so d is spent afterwards and later steps must read
// the stored copies in data instead.
void CMakeup::StoreMeshData(MeshData& d) {
  constexpr size_t kBrowValues = 2 * kBrowPoints;
  // The narrow eye range ends at point 41 and needs 84 floats; the wide one ends at 48 and needs
  // 98. The second eye list is always measured against the narrow range because its template
  // points are always taken from it. Brow lists must match exactly, since doubling places the
  // second brow directly behind the first and any other length would shift it. Face lists have no
  // rule here; their template range is bounded by their own size further down.
  if (!ListsFit(d.who, {{"eye coordinates", d.eyeUv.size(), size_t(2 * (d.eyeLast + 1)), false, false},
                        {"second eye coordinates", d.eyeUv2.size(), size_t(2 * (kEyeLastNarrow + 1)), false, true},
                        {"brow coordinates", d.browUv.size(), kBrowValues, true, false},
                        {"second brow coordinates", d.browUv2.size(), kBrowValues, true, true},
                        {"standard brow coordinates", d.browUvStandard.size(), kBrowValues, true, true}}))
    return;
  // The flip table numbers landmarks of a 239-point face.
  for (int entry : d.landmarkIndexMap) {
    // Valid entries run from 0 to 238. An empty table has nothing to refuse and passes.
    if (entry >= 0 && entry < kLandmarkPoints) continue;
    KLOGE(LOG_MODULE_KELO_MAKEUP, "{}: flip table entry {} is not a landmark number; nothing stored", d.who, entry);
    return;
  }
  // Brow triangles number the points of one brow; the second brow's are derived from them.
  for (int index : d.browEbo) {
    // Valid indices are 0 to 16. An index of 17 would already point into the second brow, and its
    // shifted twin, 34, would lie past the last of the 34 doubled points.
    if (index >= 0 && index < kBrowPoints) continue;
    KLOGE(LOG_MODULE_KELO_MAKEUP, "{}: brow triangle index {} is not a brow point; nothing stored", d.who, index);
    return;
  }
  // Read before anything is stored: a bad element raises the script error with no field changed.
  d.browOrigin = BrowOrigin(d.who, d.browWarpData);

  // No check returns early past this point, so a refused set-up leaves the item's earlier data
  // whole. Add new checks above this line.
  MakeupData& data = Data();
  data.m_quadIndices = std::move(d.quadIndices);
  data.m_quadVertices = std::move(d.quadVertices);
  data.m_landmarkIndexMap = std::move(d.landmarkIndexMap);
  data.m_faceIndex = std::move(d.faceIndex);
  data.m_faceUv = std::move(d.faceUv);
  data.m_faceUv2 = std::move(d.faceUv2);
  data.m_faceImgHeight = d.faceImgHeight;
  data.m_faceImgWidth = d.faceImgWidth;
  // Any non-zero number from the script, negative ones included, turns the map on.
  data.m_useLandmarkIndexMap = d.useLandmarkIndexMap != 0;
  // A first-generation call skips this, so a value stored by an earlier second-generation call
  // stays as it was.
  if (d.second) data.m_faceUvExtraStandard = std::move(d.faceUvExtraStandard);

  // Cleared here because ScaledPoints, which also clears, is not called for a short face list;
  // template points of a previous mesh would otherwise survive.
  data.m_faceTemplatePoints.clear();
  // Two floats make a point, and an odd trailing float is dropped: 161 floats count as 80 points.
  const int facePoints = int(data.m_faceUv.size() / 2);
  // Exactly 75 points leave no template points, as the highest is number 74. The image size must
  // already be stored, because the scaling reads it from data.
  if (facePoints > kFaceTemplateFirst)
    ScaledPoints(data.m_faceUv, kFaceTemplateFirst, facePoints - 1, data.m_faceImgWidth, data.m_faceImgHeight,
                 data.m_faceTemplatePoints);

  data.m_faceEbo = std::move(d.faceEbo);
  data.m_eyeUv = std::move(d.eyeUv);
  data.m_eyeEbo = std::move(d.eyeEbo);
  data.m_eyeImgWidth = d.eyeImgWidth;
  data.m_eyeImgHeight = d.eyeImgHeight;
  // Each pair names a MakeupData string and the text for it. Strings without a pair keep what they
  // held, so the first-generation list leaves the second-generation shaders untouched.
  for (auto& [field, text] : d.texts) data.*field = *text;

  // Reads the stored list because d.eyeUv has been moved from. The length rule used the same
  // eyeLast, so the last read stays within the list: 26 points give 52 floats, the wide 27 give
  // 54.
  ScaledPoints(data.m_eyeUv, d.eyeFirst, d.eyeLast, data.m_eyeImgWidth, data.m_eyeImgHeight, data.m_eyeTemplatePoints);
  // The second eye list, its standard coordinates and its template points are replaced together,
  // and only by a second-generation call.
  if (d.second) {
    data.m_eyeUv2 = std::move(d.eyeUv2);
    data.m_eyeUvStandard = std::move(d.eyeUvStandard);
    // An empty second list is allowed, so the old points are dropped first and then rebuilt only
    // if there is something to scale.
    data.m_eyeTemplatePoints2.clear();
    // ScaledPoints indexes without checking, and the length rule lets an empty list through, so
    // this test is what keeps it from reading past the end.
    if (!data.m_eyeUv2.empty())
      ScaledPoints(data.m_eyeUv2, kEyeFirstNarrow, kEyeLastNarrow, data.m_eyeImgWidth, data.m_eyeImgHeight,
                   data.m_eyeTemplatePoints2);
  }

  data.m_eyeInterpolate = std::move(d.eyeInterpolate);
  data.m_browUv = std::move(d.browUv);
  data.m_browEbo = std::move(d.browEbo);
  data.m_browImgHeight = d.browImgHeight;
  data.m_browImgWidth = d.browImgWidth;
  // Done after the exact length check: 34 floats become 68, and point p of the first brow
  // reappears as point p + 17.
  Doubled(data.m_browUv);
  if (d.second) {
    data.m_browUv2 = std::move(d.browUv2);
    data.m_browUvStandard = std::move(d.browUvStandard);
    // Optional lists that were not given are still empty after doubling, which the test on
    // m_browUv2 below relies on.
    Doubled(data.m_browUv2);
    Doubled(data.m_browUvStandard);
  }
  // The original count is fixed before appending; a bound that followed the growing vector would
  // never be reached.
  const size_t browIndices = data.m_browEbo.size();
  data.m_browEbo.reserve(2 * browIndices);
  // The triangle 0, 1, 2 gains the twin 17, 18, 19, matching the order in which Doubled laid out
  // the points. Changing one without the other would connect the wrong points.
  for (size_t i = 0; i < browIndices; ++i) data.m_browEbo.push_back(data.m_browEbo[i] + kBrowPoints);

  // Points 13 to 16 lie in the first half, so these template points describe one brow and come out
  // the same whether taken before or after doubling. The result is 8 floats.
  ScaledPoints(data.m_browUv, kBrowTemplateFirst, kBrowTemplateLast, data.m_browImgWidth, data.m_browImgHeight,
               data.m_browTemplatePoints);
  // Same pattern as for the eyes: clear first, then scale only a list that was given.
  if (d.second) {
    data.m_browTemplatePoints2.clear();
    if (!data.m_browUv2.empty())
      ScaledPoints(data.m_browUv2, kBrowTemplateFirst, kBrowTemplateLast, data.m_browImgWidth, data.m_browImgHeight,
                   data.m_browTemplatePoints2);
  }

  // Handed over only now, since BrowOrigin needed the object intact during the checking phase. The
  // origin read then is stored next to it, so the two come from the same call.
  data.StoreBrowWarpData(std::move(d.browWarpData));
  data.m_browOrigin = std::move(d.browOrigin);
  data.m_browWarpEbo = std::move(d.browWarpEbo);
  data.m_browInterpolate = std::move(d.browInterpolate);

  // Only the sizes are set here. New elements start at zero, while a vector that already has this
  // size keeps its contents through a repeated set-up.
  data.m_boundQuadPositions.resize(kBoundQuadPositions);
  data.m_boundQuadUv.resize(kBoundQuadUv);
}

// First-generation entry for lists that are already converted. It gathers the arguments into a
// MeshData and leaves all checking and storing to StoreMeshData. The lists arrive by value, so
// they can be moved along without another copy.
void CMakeup::MakeupDataInit_Native(
    std::vector<float> quadVertices, std::vector<int> quadIndices, int useLandmarkIndexMap,
    std::vector<int> landmarkIndexMap, std::vector<int> faceIndex, int faceImgWidth, int faceImgHeight,
    std::vector<float> faceUv, std::vector<float> faceUv2, std::vector<int> faceEbo, std::vector<float> eyeUv,
    std::vector<int> eyeEbo, int eyeImgWidth, int eyeImgHeight, std::vector<int> eyeInterpolate,
    const std::string& lipVertexShader, const std::string& lipFragmentShader, const std::string& faceVertexShader,
    const std::string& faceFragmentShader, const std::string& eyeVertexShader, const std::string& eyeFragmentShader,
    const std::string& browVertexShader, const std::string& browFragmentShader, std::vector<float> browUv,
    std::vector<int> browEbo, int browImgWidth, int browImgHeight, DukValue browWarpData,
    std::vector<int> browWarpEbo, std::vector<int> browInterpolate, const std::string& browWarpVertexShader,
    const std::string& browWarpVertexShader2, const std::string& browWarpFragmentShader, int eyeRangeSelect) {
  MeshData d;
  d.who = "MakeupDataInit_Native";
  // The comma joins both assignments under the one condition. Selector 0 takes points 22 to 48,
  // raising the required eye list from 84 to 98 floats; any other value keeps 16 to 41.
  if (eyeRangeSelect == 0) d.eyeFirst = kEyeFirstWide, d.eyeLast = kEyeLastWide;
  d.quadVertices = std::move(quadVertices);
  d.quadIndices = std::move(quadIndices);
  d.useLandmarkIndexMap = useLandmarkIndexMap;
  d.landmarkIndexMap = std::move(landmarkIndexMap);
  d.faceIndex = std::move(faceIndex);
  d.faceImgWidth = faceImgWidth;
  d.faceImgHeight = faceImgHeight;
  d.faceUv = std::move(faceUv);
  d.faceUv2 = std::move(faceUv2);
  d.faceEbo = std::move(faceEbo);
  d.eyeUv = std::move(eyeUv);
  d.eyeEbo = std::move(eyeEbo);
  d.eyeImgWidth = eyeImgWidth;
  d.eyeImgHeight = eyeImgHeight;
  d.eyeInterpolate = std::move(eyeInterpolate);
  d.browUv = std::move(browUv);
  d.browEbo = std::move(browEbo);
  d.browImgWidth = browImgWidth;
  d.browImgHeight = browImgHeight;
  d.browWarpData = std::move(browWarpData);
  d.browWarpEbo = std::move(browWarpEbo);
  d.browInterpolate = std::move(browInterpolate);
  // The pairs hold pointers to the caller's strings, not copies, so d must not outlive this call.
  // StoreMeshData copies the texts before it returns. A new shader text needs a pair here, or its
  // parameter is silently ignored.
  d.texts = {{&MakeupData::m_lipVertexShader, &lipVertexShader},
             {&MakeupData::m_lipFragmentShader, &lipFragmentShader},
             {&MakeupData::m_faceVertexShader, &faceVertexShader},
             {&MakeupData::m_faceFragmentShader, &faceFragmentShader},
             {&MakeupData::m_eyeVertexShader, &eyeVertexShader},
             {&MakeupData::m_eyeFragmentShader, &eyeFragmentShader},
             {&MakeupData::m_browVertexShader, &browVertexShader},
             {&MakeupData::m_browFragmentShader, &browFragmentShader},
             {&MakeupData::m_browWarpVertexShader, &browWarpVertexShader},
             {&MakeupData::m_browWarpVertexShader2, &browWarpVertexShader2},
             {&MakeupData::m_browWarpFragmentShader, &browWarpFragmentShader}};
  StoreMeshData(d);
}

// Script-facing form of the first-generation set-up: converts each array and forwards. The
// brow-warp data stays a script value, because its origin is read later by name and the object
// itself is handed to the item's data.
void CMakeup::MakeupDataInit(DukValue quadVertices, DukValue quadIndices, int useLandmarkIndexMap,
                             DukValue landmarkIndexMap, DukValue faceIndex, int faceImgWidth, int faceImgHeight,
                             DukValue faceUv, DukValue faceUv2, DukValue faceEbo, DukValue eyeUv, DukValue eyeEbo,
                             int eyeImgWidth, int eyeImgHeight, DukValue eyeInterpolate,
                             const std::string& lipVertexShader, const std::string& lipFragmentShader,
                             const std::string& faceVertexShader, const std::string& faceFragmentShader,
                             const std::string& eyeVertexShader, const std::string& eyeFragmentShader,
                             const std::string& browVertexShader, const std::string& browFragmentShader,
                             DukValue browUv, DukValue browEbo, int browImgWidth, int browImgHeight,
                             DukValue browWarpData, DukValue browWarpEbo, DukValue browInterpolate,
                             const std::string& browWarpVertexShader, const std::string& browWarpVertexShader2,
                             const std::string& browWarpFragmentShader, int eyeRangeSelect) {
  MakeupDataInit_Native(Floats(quadVertices), Ints(quadIndices), useLandmarkIndexMap, Ints(landmarkIndexMap),
                        Ints(faceIndex), faceImgWidth, faceImgHeight, Floats(faceUv), Floats(faceUv2), Ints(faceEbo),
                        Floats(eyeUv), Ints(eyeEbo), eyeImgWidth, eyeImgHeight, Ints(eyeInterpolate),
                        lipVertexShader, lipFragmentShader, faceVertexShader, faceFragmentShader, eyeVertexShader,
                        eyeFragmentShader, browVertexShader, browFragmentShader, Floats(browUv), Ints(browEbo),
                        browImgWidth, browImgHeight, std::move(browWarpData), Ints(browWarpEbo),
                        Ints(browInterpolate), browWarpVertexShader, browWarpVertexShader2, browWarpFragmentShader,
                        eyeRangeSelect);
}

// Despite the 2 in its name this is still a first-generation set-up: it forwards to MakeupDataInit
// with the eye selector fixed at 1, the narrow range, and second stays false.
void CMakeup::MakeupDataInit2(DukValue quadVertices, DukValue quadIndices, int useLandmarkIndexMap,
                              DukValue landmarkIndexMap, DukValue faceIndex, int faceImgWidth, int faceImgHeight,
                              DukValue faceUv, DukValue faceUv2, DukValue faceEbo, DukValue eyeUv, DukValue eyeEbo,
                              int eyeImgWidth, int eyeImgHeight, DukValue eyeInterpolate,
                              const std::string& lipVertexShader, const std::string& lipFragmentShader,
                              const std::string& faceVertexShader, const std::string& faceFragmentShader,
                              const std::string& eyeVertexShader, const std::string& eyeFragmentShader,
                              const std::string& browVertexShader, const std::string& browFragmentShader,
                              DukValue browUv, DukValue browEbo, int browImgWidth, int browImgHeight,
                              DukValue browWarpData, DukValue browWarpEbo, DukValue browInterpolate,
                              const std::string& browWarpVertexShader, const std::string& browWarpVertexShader2,
                              const std::string& browWarpFragmentShader) {
  MakeupDataInit(std::move(quadVertices), std::move(quadIndices), useLandmarkIndexMap, std::move(landmarkIndexMap),
                 std::move(faceIndex), faceImgWidth, faceImgHeight, std::move(faceUv), std::move(faceUv2),
                 std::move(faceEbo), std::move(eyeUv), std::move(eyeEbo), eyeImgWidth, eyeImgHeight,
                 std::move(eyeInterpolate), lipVertexShader, lipFragmentShader, faceVertexShader, faceFragmentShader,
                 eyeVertexShader, eyeFragmentShader, browVertexShader, browFragmentShader, std::move(browUv),
                 std::move(browEbo), browImgWidth, browImgHeight, std::move(browWarpData), std::move(browWarpEbo),
                 std::move(browInterpolate), browWarpVertexShader, browWarpVertexShader2, browWarpFragmentShader, 1);
}

// Second-generation entry. Beyond the first it takes second and standard coordinate lists and five
// more shader texts. It has no eye selector, so the eye range keeps its narrow default and eyeUv
// needs at least 84 floats.
void CMakeup::MakeupDataInit2_Native(
    std::vector<float> quadVertices, std::vector<int> quadIndices, int useLandmarkIndexMap,
    std::vector<int> landmarkIndexMap, std::vector<int> faceIndex, int faceImgWidth, int faceImgHeight,
    std::vector<float> faceUv, std::vector<float> faceUv2, std::vector<float> faceUvExtraStandard,
    std::vector<int> faceEbo, std::vector<float> eyeUv, std::vector<float> eyeUv2, std::vector<float> eyeUvStandard,
    std::vector<int> eyeEbo, int eyeImgWidth, int eyeImgHeight, std::vector<int> eyeInterpolate,
    const std::string& lipVertexShader, const std::string& lipFragmentShader,
    const std::string& lipFragmentShaderNew, const std::string& faceVertexShader,
    const std::string& faceFragmentShader, const std::string& eyeVertexShader, const std::string& eyeFragmentShader,
    const std::string& browVertexShader, const std::string& browFragmentShader, std::vector<float> browUv,
    std::vector<float> browUv2, std::vector<float> browUvStandard, std::vector<int> browEbo, int browImgWidth,
    int browImgHeight, DukValue browWarpData, std::vector<int> browWarpEbo, std::vector<int> browInterpolate,
    const std::string& browWarpVertexShader, const std::string& browWarpVertexShader2,
    const std::string& browWarpFragmentShader, const std::string& vertexShaderV3,
    const std::string& eyeFragmentShaderV2, const std::string& browFragmentShaderV2,
    const std::string& occlusionFragmentShader) {
  MeshData d;
  d.who = "MakeupDataInit2_Native";
  // Without this the extra lists collected below would still be checked for length but never
  // stored.
  d.second = true;
  d.quadVertices = std::move(quadVertices);
  d.quadIndices = std::move(quadIndices);
  d.useLandmarkIndexMap = useLandmarkIndexMap;
  d.landmarkIndexMap = std::move(landmarkIndexMap);
  d.faceIndex = std::move(faceIndex);
  d.faceImgWidth = faceImgWidth;
  d.faceImgHeight = faceImgHeight;
  d.faceUv = std::move(faceUv);
  d.faceUv2 = std::move(faceUv2);
  d.faceUvExtraStandard = std::move(faceUvExtraStandard);
  d.faceEbo = std::move(faceEbo);
  d.eyeUv = std::move(eyeUv);
  // May be empty, as may browUv2 and browUvStandard; the matching template points then end up
  // empty too. A non-empty brow list must hold exactly 34 floats.
  d.eyeUv2 = std::move(eyeUv2);
  d.eyeUvStandard = std::move(eyeUvStandard);
  d.eyeEbo = std::move(eyeEbo);
  d.eyeImgWidth = eyeImgWidth;
  d.eyeImgHeight = eyeImgHeight;
  d.eyeInterpolate = std::move(eyeInterpolate);
  d.browUv = std::move(browUv);
  d.browUv2 = std::move(browUv2);
  d.browUvStandard = std::move(browUvStandard);
  d.browEbo = std::move(browEbo);
  d.browImgWidth = browImgWidth;
  d.browImgHeight = browImgHeight;
  d.browWarpData = std::move(browWarpData);
  d.browWarpEbo = std::move(browWarpEbo);
  d.browInterpolate = std::move(browInterpolate);
  // Sixteen pairs against the eleven of the first generation. They are applied in list order and
  // each names a different field, so their order does not matter.
  d.texts = {{&MakeupData::m_lipVertexShader, &lipVertexShader},
             {&MakeupData::m_lipFragmentShader, &lipFragmentShader},
             {&MakeupData::m_lipFragmentShaderNew, &lipFragmentShaderNew},
             {&MakeupData::m_faceVertexShader, &faceVertexShader},
             {&MakeupData::m_faceFragmentShader, &faceFragmentShader},
             {&MakeupData::m_eyeVertexShader, &eyeVertexShader},
             {&MakeupData::m_eyeFragmentShader, &eyeFragmentShader},
             {&MakeupData::m_browVertexShader, &browVertexShader},
             {&MakeupData::m_browFragmentShader, &browFragmentShader},
             {&MakeupData::m_vertexShaderV3, &vertexShaderV3},
             {&MakeupData::m_eyeFragmentShaderV2, &eyeFragmentShaderV2},
             {&MakeupData::m_browFragmentShaderV2, &browFragmentShaderV2},
             {&MakeupData::m_occlusionFragmentShader, &occlusionFragmentShader},
             {&MakeupData::m_browWarpVertexShader, &browWarpVertexShader},
             {&MakeupData::m_browWarpVertexShader2, &browWarpVertexShader2},
             {&MakeupData::m_browWarpFragmentShader, &browWarpFragmentShader}};
  // Must come last: it consumes d, and the strings behind the pairs are only guaranteed to live
  // until this call returns.
  StoreMeshData(d);
}

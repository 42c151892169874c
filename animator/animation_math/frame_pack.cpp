/*
 * Builds the packs that tie a pair's units together, dumps them as JSON and moves skeleton poses
 * between matrix and split form. Each constructor takes over its units first and then sizes its
 * scratch frames from the first one. The conversions run between matrixFrame and the units' own
 * current frames, so sampled values must be in place on the source side before a call.
 * CurrentFrames and UnitsOf give callers a view of a pack without knowing its class in advance.
 */
#include "animator/animation_math/frame_pack.h"

#include <utility>

#include "animator/animation_math/frame_convert.h"
#include "animator/animation_math/frame_kind.h"
#include "animator/base/json_value.h"

namespace animator {
namespace {

// Reads through currentFrame with no null test, so a pack may only be built from, or asked for its
// range with, a first unit that has a current frame.
int StartOf(FrameUnit const& unit) { return unit.currentFrame->startIndex; }
int EndOf(FrameUnit const& unit) { return unit.currentFrame->endIndex; }

// The range is copied when the scratch frame is made; a later change to the unit's current frame
// does not resize it.
template <typename T>
std::shared_ptr<Frame<T>> Scratch(FrameUnit const& first, T const& value) {
  return std::make_shared<Frame<T>>(StartOf(first), EndOf(first), value);
}

const glm::vec3 kZero(0.0f);
const glm::vec3 kOne(1.0f);
// The glm constructor takes w first, so this is w = 1 with x, y and z at 0, although flat arrays
// store x, y, z, w.
const glm::quat kIdentityRotation(1.0f, 0.0f, 0.0f, 0.0f);
const glm::mat4 kIdentityMatrix(1.0f);

// The members a pack kind adds after "FramePack": its indices, then its units.
struct Member {
  // Must point to storage that outlives the document, such as a string literal: StringRef in
  // PackDump keeps the pointer and copies no characters.
  const char* indexName;
  uint32_t index;
  const char* unitName;
  // Borrowed from the pack's shared_ptr, so a Member is good only while the pack still holds that
  // unit.
  FrameUnit* unit;
};

// Two passes over the members keep all indices ahead of all units, since a RapidJSON object
// preserves insertion order.
template <size_t N>
rapidjson::Value PackDump(rapidjson::Value base, std::array<Member, N> const& members, rapidjson::Document& document,
                          DetailLevel level) {
  auto& allocator = document.GetAllocator();
  rapidjson::Value out(rapidjson::kObjectType);
  // AddMember moves the value in and leaves base null, so base cannot be read after this line.
  out.AddMember("FramePack", base, allocator);
  for (Member const& m : members) out.AddMember(rapidjson::StringRef(m.indexName), to_value(m.index, document), allocator);
  for (Member const& m : members)
    out.AddMember(rapidjson::StringRef(m.unitName), dump_or_empty(m.unit, document, level), allocator);
  return out;
}

// The default nlohmann object sorts its keys by name, so the order of insertion does not show in
// this form of the dump.
template <size_t N>
nlohmann::json PackDump(nlohmann::json base, std::array<Member, N> const& members, DetailLevel level) {
  nlohmann::json out = nlohmann::json::object();
  out["FramePack"] = std::move(base);
  for (Member const& m : members) out[m.indexName] = m.index;
  for (Member const& m : members) out[m.unitName] = dump_or_empty(m.unit, level);
  return out;
}

std::array<Member, 1> MembersOf(FramePackNormal const& p) {
  return {{{"index", p.index, "frameunit", p.frameunit.get()}}};
}

// Serves both skeleton kinds; a FramePackNormal goes to the overload above, because a non-template
// function wins over an equally good template.
template <typename Pack>
auto MembersOf(Pack const& p) {
  // Sets the array length, which in turn fixes the N of PackDump: 3 for the scale kind, 2 for the
  // other.
  constexpr bool kScale = std::same_as<Pack, FramePackMat4TRS>;
  std::array<Member, kScale ? 3 : 2> out{{{"index_translate", p.index_translate, "frameunit_translate",
                                           p.frameunit_translate.get()},
                                          {"index_rotate", p.index_rotate, "frameunit_rotate", p.frameunit_rotate.get()}}};
  // Has to be if constexpr: FramePackMat4TR has no scale members, and the discarded branch is not
  // instantiated for it. For the scale kind the third slot is value-initialized until this
  // assignment.
  if constexpr (kScale) out[2] = {"index_scale", p.index_scale, "frameunit_scale", p.frameunit_scale.get()};
  return out;
}

}  // namespace

rapidjson::Value FramePack::PrintSelf(rapidjson::Document& document, DetailLevel level) {
  auto& allocator = document.GetAllocator();
  rapidjson::Value out(rapidjson::kObjectType);
  out.AddMember("Base", Base::PrintSelf(document, level), allocator);
  out.AddMember("pairUid", to_value(pairUid, document), allocator);
  out.AddMember("type", to_value(to_string(type), document), allocator);
  out.AddMember("characteristic", to_value(characteristic, document), allocator);
  return out;
}

nlohmann::json FramePack::PrintSelf(DetailLevel level) {
  nlohmann::json out = nlohmann::json::object();
  out["Base"] = Base::PrintSelf(level);
  out["pairUid"] = pairUid;
  out["type"] = to_string(type);
  out["characteristic"] = characteristic;
  return out;
}

// The body reads the frameunit member because the unit parameter is empty once moved from.
// GetStartIndex and GetEndIndex are virtual, but inside this constructor they resolve to this
// class's versions, and frameunit is already set by then.
FramePackNormal::FramePackNormal(unsigned int pair, std::shared_ptr<FrameUnit> unit, unsigned int key)
    : FramePack(pair, FramePackType::Normal, key), frameunit(std::move(unit)), index(key) {
  const FrameType frameType = frameunit->currentFrame->GetType();
  if (frameType == FrameType::Quat || frameType == FrameType::Mat4)
    tempFrame = MakeIdentityFrame(frameType, GetStartIndex(), GetEndIndex());
}

rapidjson::Value FramePackNormal::PrintSelf(rapidjson::Document& document, DetailLevel level) {
  return PackDump(FramePack::PrintSelf(document, level), MembersOf(*this), document, level);
}

nlohmann::json FramePackNormal::PrintSelf(DetailLevel level) {
  return PackDump(FramePack::PrintSelf(level), MembersOf(*this), level);
}

int FramePackNormal::GetStartIndex() { return StartOf(*frameunit); }
int FramePackNormal::GetEndIndex() { return EndOf(*frameunit); }
bool FramePackNormal::isFake() { return frameunit->isFake; }

// Members are initialized in the order the class declares them, so frameunit_translate must stay
// declared ahead of the scratch frames that read it. Only the translate range counts: if it spans
// 0 to 64, all five frames span 0 to 64, whatever the rotate and scale units hold. The translate
// index doubles as the pack's characteristic.
FramePackMat4TRS::FramePackMat4TRS(unsigned int pair, std::shared_ptr<FrameUnit> translate, unsigned int indexTranslate,
                                   std::shared_ptr<FrameUnit> rotate, unsigned int indexRotate,
                                   std::shared_ptr<FrameUnit> scale, unsigned int indexScale)
    : FramePack(pair, FramePackType::Mat4TRS, indexTranslate),
      frameunit_translate(std::move(translate)),
      index_translate(indexTranslate),
      frameunit_rotate(std::move(rotate)),
      index_rotate(indexRotate),
      frameunit_scale(std::move(scale)),
      index_scale(indexScale),
      tempMatrixFrame(Scratch(*frameunit_translate, kIdentityMatrix)),
      tempTranslateFrame(Scratch(*frameunit_translate, kZero)),
      tempRotateFrame(Scratch(*frameunit_translate, kIdentityRotation)),
      tempScaleFrame(Scratch(*frameunit_translate, kOne)),
      matrixFrame(Scratch(*frameunit_translate, kIdentityMatrix)) {}

rapidjson::Value FramePackMat4TRS::PrintSelf(rapidjson::Document& document, DetailLevel level) {
  return PackDump(FramePack::PrintSelf(document, level), MembersOf(*this), document, level);
}

nlohmann::json FramePackMat4TRS::PrintSelf(DetailLevel level) {
  return PackDump(FramePack::PrintSelf(level), MembersOf(*this), level);
}

int FramePackMat4TRS::GetStartIndex() { return StartOf(*frameunit_translate); }
int FramePackMat4TRS::GetEndIndex() { return EndOf(*frameunit_translate); }
bool FramePackMat4TRS::isFake() { return frameunit_translate->isFake; }

// Overwrites the units' current frames for the selected elements. As the targets are widened to
// the matrix range, GetStartIndex and GetEndIndex can return a wider range afterwards.
bool FramePackMat4TRS::Mat4_To_TRS(Mask const& mask, int maskValue) {
  return Matrix2TRS(matrixFrame.get(), frameunit_translate->currentFrame.get(), frameunit_rotate->currentFrame.get(),
                    frameunit_scale->currentFrame.get(), mask, maskValue);
}

// The current frames are passed as FrameBase pointers, which selects the overload that checks
// value types at run time. The result is false if the three units' ranges differ, so it needs
// testing before matrixFrame is used.
bool FramePackMat4TRS::TRS_To_Mat4(Mask const& mask, int maskValue) {
  return TRS2Matrix(matrixFrame.get(), frameunit_translate->currentFrame.get(), frameunit_rotate->currentFrame.get(),
                    frameunit_scale->currentFrame.get(), false, mask, maskValue);
}

// Relies on the same declaration order as the scale kind, with four frames made over the translate
// unit's range.
FramePackMat4TR::FramePackMat4TR(unsigned int pair, std::shared_ptr<FrameUnit> translate, unsigned int indexTranslate,
                                 std::shared_ptr<FrameUnit> rotate, unsigned int indexRotate)
    : FramePack(pair, FramePackType::Mat4TR, indexTranslate),
      frameunit_translate(std::move(translate)),
      index_translate(indexTranslate),
      frameunit_rotate(std::move(rotate)),
      index_rotate(indexRotate),
      tempMatrixFrame(Scratch(*frameunit_translate, kIdentityMatrix)),
      tempTranslateFrame(Scratch(*frameunit_translate, kZero)),
      tempRotateFrame(Scratch(*frameunit_translate, kIdentityRotation)),
      matrixFrame(Scratch(*frameunit_translate, kIdentityMatrix)) {}

rapidjson::Value FramePackMat4TR::PrintSelf(rapidjson::Document& document, DetailLevel level) {
  return PackDump(FramePack::PrintSelf(document, level), MembersOf(*this), document, level);
}

nlohmann::json FramePackMat4TR::PrintSelf(DetailLevel level) {
  return PackDump(FramePack::PrintSelf(level), MembersOf(*this), level);
}

int FramePackMat4TR::GetStartIndex() { return StartOf(*frameunit_translate); }
int FramePackMat4TR::GetEndIndex() { return EndOf(*frameunit_translate); }
bool FramePackMat4TR::isFake() { return frameunit_translate->isFake; }

bool FramePackMat4TR::Mat4_To_TR(Mask const& mask, int maskValue) {
  return Matrix2TR(matrixFrame.get(), frameunit_translate->currentFrame.get(), frameunit_rotate->currentFrame.get(),
                   mask, maskValue);
}

// The literal false asks for the composed matrices themselves, not their inverses.
bool FramePackMat4TR::TR_To_Mat4(Mask const& mask, int maskValue) {
  return TR2Matrix(matrixFrame.get(), frameunit_translate->currentFrame.get(), frameunit_rotate->currentFrame.get(),
                   false, mask, maskValue);
}

namespace {

FrameBase* CurrentOf(std::shared_ptr<FrameUnit> const& unit) { return unit ? unit->currentFrame.get() : nullptr; }

}  // namespace

// The pointers are borrowed: they hold only while the units keep their present current frames, so
// fetch them again after a unit or its currentFrame is replaced.
PoseFrames CurrentFrames(FramePackMat4TRS const& pack) {
  return {AsFrame<glm::vec3>(CurrentOf(pack.frameunit_translate)), AsFrame<glm::quat>(CurrentOf(pack.frameunit_rotate)),
          AsFrame<glm::vec3>(CurrentOf(pack.frameunit_scale))};
}

// With s always null here, code shared by both kinds has to test it before touching scale.
PoseFrames CurrentFrames(FramePackMat4TR const& pack) {
  return {AsFrame<glm::vec3>(CurrentOf(pack.frameunit_translate)), AsFrame<glm::quat>(CurrentOf(pack.frameunit_rotate)),
          nullptr};
}

bool UnitsOf(FramePack const& pack, PackUnits& out) {
  // Clearing first drops units left from an earlier call when out is reused, and leaves count at 0
  // on the false path.
  out = PackUnits{};
  // The casts below are unchecked and trust type to match the real class. The constructors set it
  // so, but the field is public and must not be changed later.
  switch (pack.type) {
    case FramePackType::Normal: {
      auto const& p = static_cast<FramePackNormal const&>(pack);
      out.count = 1;
      out.index = {p.index, 0, 0};
      // Copies the shared_ptr, so the units stay alive as long as out does, even if the pack is
      // destroyed.
      out.unit = {p.frameunit, nullptr, nullptr};
      return true;
    }
    case FramePackType::Mat4TRS: {
      auto const& p = static_cast<FramePackMat4TRS const&>(pack);
      out.count = 3;
      out.index = {p.index_translate, p.index_rotate, p.index_scale};
      out.unit = {p.frameunit_translate, p.frameunit_rotate, p.frameunit_scale};
      return true;
    }
    case FramePackType::Mat4TR: {
      auto const& p = static_cast<FramePackMat4TR const&>(pack);
      out.count = 2;
      // The trailing 0 is filler that looks like a real track index, so loops must stop at count:
      // translate 4 and rotate 5 give count 2 and index {4, 5, 0}.
      out.index = {p.index_translate, p.index_rotate, 0};
      out.unit = {p.frameunit_translate, p.frameunit_rotate, nullptr};
      return true;
    }
    default:
      return false;
  }
}

}  // namespace animator

// The units of one pair in a clip, keyed by the first unit's track index (the characteristic): a
// one-unit pack for a blendshape's weights or one camera value, a translate-rotate-scale pack for
// a skeleton (and a translate-rotate kind beside it). The skeleton kinds keep a matrix frame and
// scratch frames through which the clip converts between the two forms; all of them are made
// over the first unit's range when the pack is built and are reused on every call.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "animator/animation_math/frame_unit.h"
#include "animator/base/transform.h"

namespace animator {

class FramePack : public Base {
 public:
  // {"Base", "pairUid", "type", "characteristic"}
  rapidjson::Value PrintSelf(rapidjson::Document& document, DetailLevel level) override;
  nlohmann::json PrintSelf(DetailLevel level) override;

  // The range and fake flag of the first unit's current frame, read at the call.
  virtual int GetStartIndex() = 0;
  virtual int GetEndIndex() = 0;
  virtual bool isFake() = 0;

  uint32_t pairUid = 0;
  FramePackType type = FramePackType::Unknown;
  uint32_t characteristic = 0;

 protected:
  FramePack(uint32_t pair, FramePackType packType, uint32_t key) : pairUid(pair), type(packType), characteristic(key) {}
};

class FramePackNormal : public FramePack {
 public:
  FramePackNormal(unsigned int pairUid, std::shared_ptr<FrameUnit> frameunit, unsigned int index);

  // {"FramePack", "index", "frameunit"}
  rapidjson::Value PrintSelf(rapidjson::Document& document, DetailLevel level) override;
  nlohmann::json PrintSelf(DetailLevel level) override;
  int GetStartIndex() override;
  int GetEndIndex() override;
  bool isFake() override;

  std::shared_ptr<FrameUnit> frameunit;
  uint32_t index;
  // Identity scratch for blending quaternion and matrix units; null for the other types.
  std::shared_ptr<FrameBase> tempFrame;
};

class FramePackMat4TRS : public FramePack {
 public:
  FramePackMat4TRS(unsigned int pairUid, std::shared_ptr<FrameUnit> frameunit_translate, unsigned int index_translate,
                   std::shared_ptr<FrameUnit> frameunit_rotate, unsigned int index_rotate,
                   std::shared_ptr<FrameUnit> frameunit_scale, unsigned int index_scale);

  // {"FramePack", "index_translate", "index_rotate", "index_scale", "frameunit_translate",
  // "frameunit_rotate", "frameunit_scale"}
  rapidjson::Value PrintSelf(rapidjson::Document& document, DetailLevel level) override;
  nlohmann::json PrintSelf(DetailLevel level) override;
  int GetStartIndex() override;
  int GetEndIndex() override;
  bool isFake() override;

  // matrixFrame split into the three current frames, and composed from them.
  bool Mat4_To_TRS(Mask const& mask, int maskValue);
  bool TRS_To_Mat4(Mask const& mask, int maskValue);

  std::shared_ptr<FrameUnit> frameunit_translate;
  uint32_t index_translate;
  std::shared_ptr<FrameUnit> frameunit_rotate;
  uint32_t index_rotate;
  std::shared_ptr<FrameUnit> frameunit_scale;
  uint32_t index_scale;
  std::shared_ptr<Frame<glm::mat4>> tempMatrixFrame;
  std::shared_ptr<Frame<glm::vec3>> tempTranslateFrame;
  std::shared_ptr<Frame<glm::quat>> tempRotateFrame;
  std::shared_ptr<Frame<glm::vec3>> tempScaleFrame;
  std::shared_ptr<Frame<glm::mat4>> matrixFrame;
  // The additive reference as poses, by element index, made with the reference frame it stands
  // for (keyZeroOf): what makes the sampled values relative without a matrix per frame.
  std::vector<PoseInverse> keyZero;
  FrameBase const* keyZeroOf = nullptr;
};

class FramePackMat4TR : public FramePack {
 public:
  FramePackMat4TR(unsigned int pairUid, std::shared_ptr<FrameUnit> frameunit_translate, unsigned int index_translate,
                  std::shared_ptr<FrameUnit> frameunit_rotate, unsigned int index_rotate);

  // {"FramePack", "index_translate", "index_rotate", "frameunit_translate", "frameunit_rotate"}
  rapidjson::Value PrintSelf(rapidjson::Document& document, DetailLevel level) override;
  nlohmann::json PrintSelf(DetailLevel level) override;
  int GetStartIndex() override;
  int GetEndIndex() override;
  bool isFake() override;

  bool Mat4_To_TR(Mask const& mask, int maskValue);
  bool TR_To_Mat4(Mask const& mask, int maskValue);

  std::shared_ptr<FrameUnit> frameunit_translate;
  uint32_t index_translate;
  std::shared_ptr<FrameUnit> frameunit_rotate;
  uint32_t index_rotate;
  std::shared_ptr<Frame<glm::mat4>> tempMatrixFrame;
  std::shared_ptr<Frame<glm::vec3>> tempTranslateFrame;
  std::shared_ptr<Frame<glm::quat>> tempRotateFrame;
  std::shared_ptr<Frame<glm::mat4>> matrixFrame;
  std::vector<PoseInverse> keyZero;  // as FramePackMat4TRS's
  FrameBase const* keyZeroOf = nullptr;
};

// A skeleton pack's current frames as their value types: null where a unit or its frame is missing
// or holds another type, and no scale for the translate-rotate kind.
struct PoseFrames {
  Frame<glm::vec3>* t = nullptr;
  Frame<glm::quat>* r = nullptr;
  Frame<glm::vec3>* s = nullptr;
};
PoseFrames CurrentFrames(FramePackMat4TRS const& pack);
PoseFrames CurrentFrames(FramePackMat4TR const& pack);

// The units a pack names, with their track indices, in pack order (translate, rotate, scale).
struct PackUnits {
  int count = 0;
  std::array<uint32_t, 3> index{};
  std::array<std::shared_ptr<FrameUnit>, 3> unit;
};
// False, with no units, for a pack of no known type.
bool UnitsOf(FramePack const& pack, PackUnits& out);

}  // namespace animator

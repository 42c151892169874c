// Bone maps: the three text forms, the structure hash that identifies a skeleton on every
// platform, form 0's parents by index, refusals, and layer masks.
#include "modules/avt_components/behaviour/bone_map.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "modules/avt_components/behaviour/structure_hash.h"
#include "tests/core/log_capture.h"

namespace Controller {
namespace {

// Hips (root), Spine, Head in each form; the form-2 root names a parent that is not a bone.
constexpr const char* kForm0 =
    R"({"Spine":{"index":1,"parent":0},"Hips":{"index":0,"parent":-1},"Head":{"index":"2","parent":"1"}})";
constexpr const char* kForm1 =
    R"({"Hips":{"index":0,"parentname":""},"Spine":{"index":1,"parentname":"Hips"},)"
    R"("Head":{"index":2,"parentname":"Spine"}})";
constexpr const char* kForm2 =
    R"({"Head":{"index":2,"parentname":"Spine","localpos":[0,10,0],"localrot":[0,0.7071068,0,0.7071068],"localscale":[2,2,2]},)"
    R"("Hips":{"index":0,"parentname":"Scene","localpos":[1,2,3],"localrot":[0,0,0,1],"localscale":[1,1,1]},)"
    R"("Spine":{"index":1,"parentname":"Hips","localpos":[0,5,0],"localrot":[0,0,0,1],"localscale":[1,1,1]}})";

TEST(StructureHash, IsTheSkeletonVariantOfCityHash) {
  const struct {
    std::string text;
    uint64_t hash;
  } cases[] = {
      {"Root_0_NULL\nSpine_1_Root\n", 0x447b5e1b0aef6a25ULL},                // 17 to 32 bytes
      {"Head_2_Spine\nHips_0_NULL\nSpine_1_Hips\n", 0xee3c26cc141015f2ULL},  // 33 to 64: z adds byte 24
      {"abcdef", 0x5aaa9feec70fdb9cULL},                                     // 4 to 8: a << 3 stays 32 bits
  };
  for (const auto& c : cases) EXPECT_EQ(StructureHashCode(c.text), c.hash) << c.text;
  // Bytes above 0x7f are unsigned and the long path reads every byte.
  std::string longText(200, 'x');
  const uint64_t before = StructureHashCode(longText);
  longText[3] = char(0xe9);
  EXPECT_NE(StructureHashCode(longText), before);
  EXPECT_EQ(StructureHashCode(longText), StructureHashCode(std::string(longText)));
}

TEST(BoneMapHash, NamesIndicesAndParentsMakeIt) {
  EXPECT_EQ(BoneMap(R"({"Root":{"index":0,"parent":-1},"Spine":{"index":1,"parent":0}})").hashCode,
            0x447b5e1b0aef6a25ULL);
  const BoneMap form0(kForm0), form1(kForm1), form2(kForm2);
  EXPECT_EQ(form0.hashCode, 0xee3c26cc141015f2ULL);
  EXPECT_EQ(form1.hashCode, form0.hashCode);
  EXPECT_EQ(form2.hashCode, form0.hashCode);  // rest transforms and an outside root parent do not count
  EXPECT_NE(BoneMap(R"({"Hips":{"index":0,"parentname":""},"Spine":{"index":2,"parentname":"Hips"}})").hashCode,
            BoneMap(R"({"Hips":{"index":0,"parentname":""},"Spine":{"index":1,"parentname":"Hips"}})").hashCode);
  EXPECT_EQ(BoneMap("").hashCode, 0u);
  EXPECT_EQ(BoneMap("{}").hashCode, 0u);
}

TEST(BoneMapForm, IsTheFirstMembersInTextOrder) {
  const struct {
    const char* text;
    int32_t form;
  } cases[] = {
      {kForm0, BoneMap::kIndexParentForm},
      {kForm1, BoneMap::kParentNameForm},
      {kForm2, BoneMap::kParentNameTransformForm},
      // Two of the three arrays are not enough: form 1, and the arrays are not read.
      {R"({"A":{"index":0,"parentname":"","localpos":[1,1,1],"localrot":[0,0,1,0]},)"
       R"("B":{"index":1,"parentname":"A","localpos":[1,2,3],"localrot":[0,0,0,1],"localscale":[2,2,2]}})",
       BoneMap::kParentNameForm},
      // The first member decides even when later ones carry more.
      {R"({"B":{"index":1,"parentname":"A"},"A":{"index":0,"parentname":"","localpos":[1,1,1],)"
       R"("localrot":[0,0,0,1],"localscale":[1,1,1]}})",
       BoneMap::kParentNameForm},
      {"", BoneMap::kIndexParentForm},
  };
  for (const auto& c : cases) {
    const BoneMap map(c.text);
    EXPECT_EQ(map.format, c.form) << c.text;
    if (map.format != BoneMap::kParentNameTransformForm)
      for (const auto& [name, bone] : map.bones) {
        EXPECT_EQ(bone.localpos, glm::vec3(0.0f)) << c.text << " " << name;
        EXPECT_EQ(bone.localrot, glm::quat(1, 0, 0, 0)) << c.text << " " << name;
        EXPECT_EQ(bone.localscale, glm::vec3(1.0f)) << c.text << " " << name;
      }
  }
}

TEST(BoneMapForm, TwoReadsRestTransformsXYZW) {
  const BoneMap map(kForm2);
  ASSERT_EQ(map.bones.size(), 3u);
  const Bone& head = map.bones.at("Head");
  EXPECT_EQ(head.index, 2);
  EXPECT_EQ(head.parentname, "Spine");
  EXPECT_EQ(head.localpos, glm::vec3(0, 10, 0));
  EXPECT_FLOAT_EQ(head.localrot.y, 0.7071068f);
  EXPECT_FLOAT_EQ(head.localrot.w, 0.7071068f);
  EXPECT_EQ(head.localscale, glm::vec3(2.0f));
  EXPECT_EQ(map.bones.at("Hips").parentname, "Scene");  // kept as written; only the hash says NULL

  // Short arrays set their first components; a rotation of three values stays the identity; a
  // later bone without the arrays keeps the defaults.
  const BoneMap partial(R"({"A":{"index":0,"parentname":"","localpos":[5],"localrot":[0,1,0],"localscale":[3,4]},)"
                        R"("B":{"index":1,"parentname":"A"}})");
  const Bone& a = partial.bones.at("A");
  EXPECT_EQ(a.localpos, glm::vec3(5, 0, 0));
  EXPECT_EQ(a.localrot, glm::quat(1, 0, 0, 0));
  EXPECT_EQ(a.localscale, glm::vec3(3, 4, 1));
  EXPECT_EQ(partial.bones.at("B").localscale, glm::vec3(1.0f));
}

TEST(BoneMapForm, ZeroResolvesParentsByIndex) {
  const BoneMap map(kForm0);
  EXPECT_EQ(map.bones.at("Hips").parentname, "NULL");
  EXPECT_EQ(map.bones.at("Spine").parentname, "Hips");
  EXPECT_EQ(map.bones.at("Head").parentname, "Spine");
  EXPECT_EQ(map.bones.at("Head").index, 2);  // "2" read as a number

  // -1, the bone count and beyond, and an index no bone carries all name no parent; where bones
  // share an index, the last in name order is the parent.
  const BoneMap odd(R"({"A":{"index":0,"parent":-1},"B":{"index":0,"parent":4},"C":{"index":"12","parent":3},)"
                    R"("D":{"index":1,"parent":2},"E":{"index":3,"parent":" 0 bones"}})");
  EXPECT_EQ(odd.bones.at("A").parentname, "NULL");
  EXPECT_EQ(odd.bones.at("B").parentname, "NULL");
  EXPECT_EQ(odd.bones.at("C").parentname, "E");
  EXPECT_EQ(odd.bones.at("C").index, 12);
  EXPECT_EQ(odd.bones.at("D").parentname, "NULL");
  EXPECT_EQ(odd.bones.at("E").parentname, "B");
}

TEST(BoneMapForm, MemberOrderChangesNothing) {
  const BoneMap a(R"({"Hips":{"index":0,"parentname":""},"Spine":{"index":1,"parentname":"Hips"},)"
                  R"("Head":{"index":2,"parentname":"Spine"}})");
  const BoneMap b(R"({"Head":{"index":2,"parentname":"Spine"},"Hips":{"index":0,"parentname":""},)"
                  R"("Spine":{"index":1,"parentname":"Hips"}})");
  EXPECT_EQ(a.format, b.format);
  EXPECT_EQ(a.hashCode, b.hashCode);
  const std::vector<std::string> names{"Spine"};
  EXPECT_EQ(a.GetMaskArray(names), b.GetMaskArray(names));
}

TEST(BoneMapRefusal, TextThatIsNoObjectGivesAnEmptyMapAndAWarning) {
  for (const char* text : {"{", R"({"A":{"index":0,"parentname":""}} x)", "[1, 2]", "// c\n{}", "3"}) {
    kelo::test::LogCapture log;
    const BoneMap map(text);
    EXPECT_TRUE(map.bones.empty()) << text;
    EXPECT_EQ(map.hashCode, 0u) << text;
    EXPECT_EQ(map.format, BoneMap::kIndexParentForm) << text;
    EXPECT_TRUE(log.Has("BoneMap: invalid bone_map_str")) << text;
  }
  kelo::test::LogCapture log;
  EXPECT_TRUE(BoneMap("").bones.empty());
  EXPECT_TRUE(BoneMap("{}").bones.empty());
  EXPECT_FALSE(log.Has("invalid bone_map_str"));
  // The text ends at its first zero byte.
  const std::string cut = std::string(R"({"A":{"index":0,"parent":-1}})") + '\0' + "garbage";
  EXPECT_EQ(BoneMap(cut).bones.size(), 1u);
}

TEST(BoneMapRefusal, BonesItCannotReadThrow) {
  const struct {
    const char* text;
    bool outOfRange;
  } cases[] = {
      {R"({"A":{"index":"twelve","parent":-1}})", false},
      {R"({"A":{"index":0,"parent":"x1"}})", false},
      {R"({"A":{"index":"99999999999","parent":-1}})", true},
      {R"({"A":{"index":4294967296,"parent":-1}})", true},
      {R"({"A":{"index":0}})", false},
      {R"({"A":{"index":1.5,"parent":-1}})", false},
      {R"({"A":{"index":0,"parentname":""},"B":{"index":1}})", false},
      {R"({"A":{"index":"0","parentname":""}})", false},
      {R"({"A":{"index":0,"parentname":3}})", false},
      {R"({"A":{"index":0,"parent":-1},"B":7})", false},
      {R"({"A":{"index":0,"parentname":"","localpos":[0,"up",0],"localrot":[0,0,0,1],"localscale":[1,1,1]}})", false},
  };
  for (const auto& c : cases) {
    if (c.outOfRange) {
      EXPECT_THROW(BoneMap{c.text}, std::out_of_range) << c.text;
    } else {
      EXPECT_THROW(BoneMap{c.text}, std::invalid_argument) << c.text;
    }
  }
}

TEST(BoneMapMask, NamedBonesAreZeroAtTheirIndex) {
  const BoneMap map(kForm2);
  EXPECT_EQ(map.GetMaskArray({}), (std::vector<int32_t>{1, 1, 1}));
  EXPECT_EQ(map.GetMaskArray({"Head", "Tail", "Head"}), (std::vector<int32_t>{1, 1, 0}));
  EXPECT_EQ(map.GetMaskArray({"Hips", "Spine"}), (std::vector<int32_t>{0, 0, 1}));
  EXPECT_EQ(BoneMap("").GetMaskArray({"Head"}), (std::vector<int32_t>{0}));
  // An index outside the bone count has no entry to clear.
  const BoneMap sparse(R"({"A":{"index":0,"parentname":""},"B":{"index":7,"parentname":"A"}})");
  EXPECT_EQ(sparse.GetMaskArray({"A", "B"}), (std::vector<int32_t>{0, 1}));
}

}  // namespace
}  // namespace Controller

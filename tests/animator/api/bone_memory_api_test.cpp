/*
 * Tests bone memories: float buffers with one slot per bone name, filled from a tree and, for
 * local matrices, written back to it. A creator turns a bone map or a list of names into slots and
 * gives back a handle and access to the buffer. The copies into a memory take a tree and a memory
 * handle, bring the buffer to the width of their layout and fill the slots, with identity values
 * for names the tree lacks. Local layouts read the bones' locals directly; global and delta
 * layouts depend on the passes run before the copy.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "animator/api/bone_memory.h"
#include "animator/base/uid.h"
#include "tests/animator/api/bone_api_fixture.h"
#include "tests/core/log_capture.h"

namespace {

using kelo::test::Mat16;
using kelo::test::Near;
using kelo::test::ToMat16;
using kelo::test::ToMat4;

// Twelve floats are the upper three rows of a matrix, row by row, so a translation stands at 3, 7
// and 11.
constexpr float kMat12Identity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
// Sixteen floats are the whole matrix column by column, so here a translation stands at 12, 13 and
// 14.
constexpr float kMat16Identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// Translation, rotation as x, y, z, w, then scale, starting at 0, 3 and 7.
constexpr float kTRS10Identity[10] = {0, 0, 0, 0, 0, 0, 1, 1, 1, 1};

// hip, a name the chain lacks, spine: three slots.
constexpr const char* kHipTailSpine = R"({"hip":{"index":0},"tail":{"index":1},"spine":{"index":2}})";

glm::mat4 Translate(float x, float y, float z) { return glm::translate(glm::mat4(1.0f), glm::vec3(x, y, z)); }

std::vector<float> Floats(const float* values, int count) { return {values, values + count}; }
// Copies one slot out, so the result outlives a resize of the buffer. Slot 2 at width 12 is floats
// 24 to 35; the data must reach that far, as the iterators are not checked.
std::vector<float> Slot(std::vector<float> const& data, int slot, int width) {
  return {data.begin() + slot * width, data.begin() + (slot + 1) * width};
}

// Adds memories to the fixture's tree. Handles collected in made are deleted in TearDown, before
// the base class deletes the tree.
class BoneMemoryTest : public kelo::test::BoneTreeTest {
 protected:
  void TearDown() override {
    for (unsigned int m : made) DeleteBoneAnimationMemory(m);
    BoneTreeTest::TearDown();
  }
  // A memory of the given bone map and floats per bone, deleted with the fixture.
  std::vector<float>& Memory(const char* boneMap, int width, unsigned int* handle = nullptr) {
    std::vector<float>* data = nullptr;
    const unsigned int m = CreateBoneAnimationMemoryVectorFloatWithBoneMap(boneMap, &data, width);
    EXPECT_NE(m, 0u);
    made.push_back(m);
    if (handle) *handle = m;
    // This is the memory's own vector and not a copy: tests see later copies through the
    // reference, even those that change its size. It must not be used once the memory is deleted.
    return *data;
  }
  std::vector<unsigned int> made;
};

TEST(BoneMemoryObject, NamesStandAtTheirIndexAndTheBufferStartsAtZero) {
  // The slot comes from the index and not from the order in the map, and an index may also be
  // given as a string. Three names of 12 floats make 36.
  const BoneMemory fromMap(R"({"c":{"index":2},"a":{"index":0},"b":{"index":"1"}})", 12);
  EXPECT_EQ(fromMap.boneNames, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(fromMap.data, std::vector<float>(36, 0.0f));
  const char* names[] = {"x", "y"};
  // A count of 0 leaves the names unused, yet the object still takes a uid, as the next one shows.
  const BoneMemory none(names, 0, 16);
  EXPECT_TRUE(none.boneNames.empty());
  EXPECT_TRUE(none.data.empty());
  const BoneMemory next(names, 2, 10);
  EXPECT_EQ(next.uid, none.uid + 1);
  EXPECT_EQ(next.boneNames, (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(next.data.size(), 20u);
}

TEST(BoneMemoryObject, AViewKeepsReadingZerosAfterTheBufferMoves) {
  const char* names[] = {"a", "b"};
  BoneMemory memory(names, 2, 12);
  // Fives make the later zeros meaningful: both the new buffer and the old one must have been
  // cleared.
  std::fill(memory.data.begin(), memory.data.end(), 5.0f);
  // The view shares ownership of the present buffer, so the old address stays readable after
  // Reshape has given the memory another one.
  const std::shared_ptr<const void> view = memory.ShareStorage();
  const float* old = memory.data.data();
  // Reshape takes the total number of floats, here 2 bones of 16, not the width of one bone.
  memory.Reshape(32);
  EXPECT_NE(memory.data.data(), old);
  EXPECT_EQ(memory.data, std::vector<float>(32, 0.0f));
  EXPECT_EQ(Floats(old, 24), std::vector<float>(24, 0.0f));  // still owned, by the view
  memory.Reshape(32);
  EXPECT_EQ(memory.data.size(), 32u);
}

TEST(BoneMemoryCreators, EveryCreatorRegistersItsWidthAndRefusesBadInput) {
  kelo::test::LogCapture log;
  const char* map = kHipTailSpine;
  const char* names[] = {"hip", "tail", "spine"};
  const char* holed[] = {"hip", nullptr, "spine"};
  float* address = nullptr;
  unsigned int count = 99;
  std::vector<float>* vector = nullptr;
  struct Case {
    const char* what;
    std::function<unsigned int()> create;
    size_t floats;  // 0: refused
  };
  // The last column is names times width, for instance 3 * 12 = 36 or 3 * 7 = 21. Widths that
  // match no matrix layout are accepted; negative ones are refused.
  const Case cases[] = {
      {"address, 12", [&] { return CreateBoneAnimationMemory(map, &address, &count); }, 36},
      {"address, 16", [&] { return CreateBoneAnimationMemoryMat16(map, &address, &count); }, 48},
      {"vector, 12", [&] { return CreateBoneAnimationMemoryVectorFloat(map, &vector); }, 36},
      {"vector, 16", [&] { return CreateBoneAnimationMemoryMat16VectorFloat(map, &vector); }, 48},
      {"vector, map, 10", [&] { return CreateBoneAnimationMemoryVectorFloatWithBoneMap(map, &vector, 10); }, 30},
      {"vector, names, 7", [&] { return CreateBoneAnimationMemoryVectorFloatWithBoneArray(names, 3, &vector, 7); }, 21},
      {"null map", [&] { return CreateBoneAnimationMemory(nullptr, &address, &count); }, 0},
      {"null address", [&] { return CreateBoneAnimationMemoryMat16(map, nullptr, &count); }, 0},
      {"null count", [&] { return CreateBoneAnimationMemory(map, &address, nullptr); }, 0},
      {"null vector", [&] { return CreateBoneAnimationMemoryVectorFloat(map, nullptr); }, 0},
      {"null map, vector", [&] { return CreateBoneAnimationMemoryMat16VectorFloat(nullptr, &vector); }, 0},
      {"negative width", [&] { return CreateBoneAnimationMemoryVectorFloatWithBoneMap(map, &vector, -1); }, 0},
      {"negative width, names",
       [&] { return CreateBoneAnimationMemoryVectorFloatWithBoneArray(names, 3, &vector, -12); }, 0},
      {"negative count", [&] { return CreateBoneAnimationMemoryVectorFloatWithBoneArray(names, -1, &vector, 12); }, 0},
      {"null names", [&] { return CreateBoneAnimationMemoryVectorFloatWithBoneArray(nullptr, 2, &vector, 12); }, 0},
      {"null name", [&] { return CreateBoneAnimationMemoryVectorFloatWithBoneArray(holed, 3, &vector, 12); }, 0},
  };
  for (Case const& c : cases) {
    // Cleared for each case, because the check on address and vector below relies on the one the
    // creator does not set being null.
    address = nullptr;
    count = 99;
    vector = nullptr;
    // Taken before the call so that a refused creation can be shown to leave no entry behind.
    const size_t registered = animator::boneMemories().size();
    const unsigned int handle = c.create();
    if (c.floats == 0) {
      EXPECT_EQ(handle, 0u) << c.what;
      EXPECT_EQ(animator::boneMemories().size(), registered) << c.what;
      continue;
    }
    ASSERT_NE(handle, 0u) << c.what;
    const std::vector<float>& data = animator::boneMemories().at(handle)->data;
    EXPECT_EQ(data, std::vector<float>(c.floats, 0.0f)) << c.what;
    // Address creators hand out the first float, vector creators the vector object; either way it
    // must be the registered memory's own storage.
    EXPECT_TRUE(address == data.data() || vector == &data) << c.what;
    if (address) {
      // The count is in floats, not bones: 36 for three bones of 12.
      EXPECT_EQ(count, c.floats) << c.what;
    }
    EXPECT_EQ(animator::boneMemories().at(handle)->boneNames, (std::vector<std::string>{"hip", "tail", "spine"}))
        << c.what;
    EXPECT_EQ(DeleteBoneAnimationMemory(handle), 1) << c.what;
  }
  // Deleting again: logged, 0.
  log.Clear();
  const unsigned int handle = CreateBoneAnimationMemory(map, &address, &count);
  EXPECT_EQ(DeleteBoneAnimationMemory(handle), 1);
  EXPECT_EQ(DeleteBoneAnimationMemory(handle), 0);
  EXPECT_TRUE(log.Has("(DeleteBoneAnimationMemory) can not find boneMemories UID=" + std::to_string(handle)));
}

TEST_F(BoneMemoryTest, EmptyAndMalformedMapsGiveMemoriesWithoutBones) {
  kelo::test::LogCapture log;
  // Both outputs start with other values, so the null address and the count of 0 below must have
  // been written by the creator.
  float* address = reinterpret_cast<float*>(&log);
  unsigned int count = 99;
  const unsigned int empty = CreateBoneAnimationMemory("", &address, &count);
  ASSERT_NE(empty, 0u);
  made.push_back(empty);
  EXPECT_EQ(address, nullptr);
  EXPECT_EQ(count, 0u);
  using Copy = int (*)(unsigned int, unsigned int);
  // Without slots there is nothing to fill, and this still counts as success. The copy back passes
  // its size check too, since 0 floats equal 0 names times 16.
  for (Copy copy : {CopyBoneToMemory, CopyBoneToMemoryDeltaMat12, CopyBoneToMemoryDeltaMat16,
                    CopyBoneToMemoryLocalMat16, CopyBoneToMemoryGlobalMat16, CopyBoneToMemoryLocalTRS10,
                    CopyBoneToMemoryGlobalTRS10, CopyMemoryLocalMat16ToBone})
    EXPECT_EQ(copy(tree, empty), 1);
  EXPECT_TRUE(animator::boneMemories().at(empty)->data.empty());

  // Indices have to lie below the number of names, here 3. One index of 5 costs the memory all its
  // bones, but it is still created and has a handle.
  const std::vector<float>& outOfRange = Memory(R"({"hip":{"index":0},"spine":{"index":1},"head":{"index":5}})", 12);
  EXPECT_TRUE(outOfRange.empty());
  EXPECT_TRUE(log.Has("(makeIndexNameMap) this boneMap size=3, but there is a bone named=head index=5"));
}

TEST_F(BoneMemoryTest, ASlotNoMemberNamesGetsTheAbsentValuesOfEveryLayout) {
  unsigned int handle = 0;
  // Two names claim index 0 and none claims 1. Of the two, head keeps the slot, and slot 1 is left
  // with an empty name that finds no bone.
  std::vector<float>& data = Memory(R"({"hip":{"index":0},"spine":{"index":2},"head":{"index":0}})", 12, &handle);
  EXPECT_EQ(animator::boneMemories().at(handle)->boneNames, (std::vector<std::string>{"head", "", "spine"}));
  const struct {
    const char* what;
    int (*copy)(unsigned int, unsigned int);
    int width;
    const float* absent;
  } layouts[] = {
      {"CopyBoneToMemory", CopyBoneToMemory, 12, kMat12Identity},
      {"DeltaMat12", CopyBoneToMemoryDeltaMat12, 12, kMat12Identity},
      {"DeltaMat16", CopyBoneToMemoryDeltaMat16, 16, kMat16Identity},
      {"LocalMat16", CopyBoneToMemoryLocalMat16, 16, kMat16Identity},
      {"GlobalMat16", CopyBoneToMemoryGlobalMat16, 16, kMat16Identity},
      {"LocalTRS10", CopyBoneToMemoryLocalTRS10, 10, kTRS10Identity},
      {"GlobalTRS10", CopyBoneToMemoryGlobalTRS10, 10, kTRS10Identity},
  };
  // Away from the rest pose, so the held bone's deltas are not the identity either.
  ASSERT_EQ(SetBoneLocalMatByName(tree, "hip", ToMat16(Translate(0, 3, 0)).data()), 1);
  ASSERT_EQ(BoneLocalToGlobal(tree), 1);
  // The order of the rows matters: CopyBoneToMemory comes first and recomputes the deltas from the
  // moved globals, and the two delta layouts after it copy those stored deltas.
  for (auto const& layout : layouts) {
    // Sevens reveal a slot that a copy of unchanged width passes over instead of giving it the
    // absent values.
    std::fill(data.begin(), data.end(), 7.0f);
    ASSERT_EQ(layout.copy(tree, handle), 1) << layout.what;
    ASSERT_EQ(data.size(), size_t(3 * layout.width)) << layout.what;
    EXPECT_EQ(Slot(data, 1, layout.width), Floats(layout.absent, layout.width)) << layout.what;
    // Slot 2 is the spine, which the tree holds, so its values must differ from the absent ones.
    EXPECT_NE(Slot(data, 2, layout.width), Floats(layout.absent, layout.width)) << layout.what;
  }
}

TEST_F(BoneMemoryTest, LayoutsPlaceTheBonesValues) {
  unsigned int handle = 0;
  std::vector<float>& data = Memory(kHipTailSpine, 12, &handle);
  // A delta that only translates: 1, 2, 3 at the ends of the three rows, and in the last column.
  ASSERT_EQ(SetBoneDeltaMatByName(tree, "hip", ToMat16(Translate(1, 2, 3)).data()), 1);
  // This copy takes the stored delta as it stands. CopyBoneToMemory would recompute it from the
  // global and lose the value written above.
  ASSERT_EQ(CopyBoneToMemoryDeltaMat12(tree, handle), 1);
  EXPECT_EQ(Slot(data, 0, 12), (std::vector<float>{1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3}));
  ASSERT_EQ(CopyBoneToMemoryDeltaMat16(tree, handle), 1);
  EXPECT_EQ(Slot(data, 0, 16), (std::vector<float>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1}));

  // A local transform last written as parts: the matrix composed from them, and the parts as set.
  const float t[3] = {0.5f, -1, 2}, s[3] = {2, 1, 0.5f};
  const glm::quat q = glm::angleAxis(0.6f, glm::vec3(0, 1, 0));
  // The C functions take x, y, z, w, so the members are listed by name rather than relying on the
  // order glm uses for its constructor.
  const float r[4] = {q.x, q.y, q.z, q.w};
  ASSERT_EQ(SetBoneLocalTranslation(tree, "spine", t, 0), 1);
  ASSERT_EQ(SetBoneLocalRotation(tree, "spine", r, 0), 1);
  ASSERT_EQ(SetBoneLocalScale(tree, "spine", s, 0), 1);
  ASSERT_EQ(CopyBoneToMemoryLocalTRS10(tree, handle), 1);
  EXPECT_TRUE(Near(Slot(data, 2, 10).data(), std::vector<float>{0.5f, -1, 2, q.x, q.y, q.z, q.w, 2, 1, 0.5f}.data(), 10));
  ASSERT_EQ(CopyBoneToMemoryLocalMat16(tree, handle), 1);
  // Scale is applied first, then rotation, then translation. The scale is uneven, so swapping it
  // with the rotation would give another matrix.
  const glm::mat4 composed = Translate(0.5f, -1, 2) * glm::mat4_cast(q) * glm::scale(glm::mat4(1.0f), {2, 1, 0.5f});
  EXPECT_TRUE(Near(Slot(data, 2, 16).data(), &composed[0][0], 16));

  // Global layouts read the last pass.
  ASSERT_EQ(BoneLocalToGlobal(tree), 1);
  ASSERT_EQ(CopyBoneToMemoryGlobalMat16(tree, handle), 1);
  EXPECT_TRUE(Near(Slot(data, 2, 16).data(), Global("spine").data(), 16));
  ASSERT_EQ(CopyBoneToMemoryGlobalTRS10(tree, handle), 1);
  float globalTranslation[3];
  ASSERT_EQ(GetBoneGlobalTranslation(tree, "spine", globalTranslation), 1);
  EXPECT_TRUE(Near(Slot(data, 2, 10).data(), globalTranslation, 3));
  // The hip neither turns nor scales, so the spine's global scale is its local one, at floats 7 to
  // 9 of the slot.
  EXPECT_TRUE(Near(Slot(data, 2, 10).data() + 7, s, 3));
}

TEST_F(BoneMemoryTest, CopyBoneToMemoryRecomputesDeltasFromTheStoredGlobals) {
  unsigned int handle = 0;
  std::vector<float>& data = Memory(kHipTailSpine, 12, &handle);
  ASSERT_EQ(BoneLocalToGlobal(tree), 1);
  ASSERT_EQ(BoneGlobalToDelta(tree), 1);
  // The hip goes from y = 1 to y = 3, which must show up as a delta of 2 upwards.
  ASSERT_EQ(SetBoneLocalMatByName(tree, "hip", ToMat16(Translate(0, 3, 0)).data()), 1);
  ASSERT_EQ(BoneLocalToGlobal(tree), 1);
  ASSERT_EQ(CopyBoneToMemoryDeltaMat12(tree, handle), 1);
  EXPECT_EQ(Slot(data, 0, 12), Floats(kMat12Identity, 12));  // stale: the rest pose's
  ASSERT_EQ(CopyBoneToMemory(tree, handle), 1);
  // Float 7 ends the second row and holds the y translation: 3 now minus 1 in the bind pose.
  EXPECT_EQ(Slot(data, 0, 12), (std::vector<float>{1, 0, 0, 0, 0, 1, 0, 2, 0, 0, 1, 0}));
  Mat16 delta{};
  // The recomputed delta is stored in the tree as well, where y is element 13 of the column
  // layout.
  ASSERT_EQ(GetBoneDeltaMatByName(tree, "hip", delta.data()), 1);
  EXPECT_EQ(delta[13], 2.0f);
}

// A memory finds its bones again when a skeleton brings a bone it names, takes one away, or the
// memory is copied from another tree.
TEST_F(BoneMemoryTest, ACopyFollowsTheTreesBones) {
  unsigned int handle = 0;
  std::vector<float>& data = Memory(kHipTailSpine, 12, &handle);
  ASSERT_EQ(CopyBoneToMemoryDeltaMat12(tree, handle), 1);
  ASSERT_EQ(Slot(data, 1, 12), Floats(kMat12Identity, 12));

  // The spine is listed to give the new bone its parent; tail, which the memory named from the
  // start, now exists in the tree.
  ASSERT_EQ(MergeBone(tree, R"({"spine":{"parentname":"hip"},"tail":{"parentname":"spine","localpos":[0,1,0]}})"), 1);
  ASSERT_EQ(SetBoneDeltaMatByName(tree, "tail", ToMat16(Translate(4, 5, 6)).data()), 1);
  ASSERT_EQ(CopyBoneToMemoryDeltaMat12(tree, handle), 1);
  EXPECT_EQ(Slot(data, 1, 12), (std::vector<float>{1, 0, 0, 4, 0, 1, 0, 5, 0, 0, 1, 6}));

  ASSERT_EQ(SeparateBone(tree, R"({"tail":{}})"), 1);
  // The memory found tail at the last copy. After the bone is taken out, the slot must go back to
  // identity and not keep reading the old bone.
  ASSERT_EQ(CopyBoneToMemoryLocalMat16(tree, handle), 1);
  EXPECT_EQ(Slot(data, 1, 16), Floats(kMat16Identity, 16));

  const unsigned int other = CreateBone(R"({"tail":{"parentname":"","localpos":[0,7,0]}})");
  ASSERT_NE(other, 0u);
  // This tree has just a tail, so slot 1 gets its y of 7 and the hip's slot falls back to
  // identity.
  ASSERT_EQ(CopyBoneToMemoryLocalMat16(other, handle), 1);
  EXPECT_EQ(Slot(data, 1, 16)[13], 7.0f);
  EXPECT_EQ(Slot(data, 0, 16), Floats(kMat16Identity, 16));
  // Back on the first tree the memory must find that tree's bones again: the hip at y = 1.
  ASSERT_EQ(CopyBoneToMemoryLocalMat16(tree, handle), 1);
  EXPECT_EQ(Slot(data, 0, 16)[13], 1.0f);
  DeleteBone(other);
}

TEST_F(BoneMemoryTest, CopiesOfAnotherWidthResizeTheBuffer) {
  kelo::test::LogCapture log;
  unsigned int handle = 0;
  std::vector<float>& data = Memory(kHipTailSpine, 12, &handle);
  const float* first = data.data();
  ASSERT_EQ(CopyBoneToMemoryDeltaMat12(tree, handle), 1);
  EXPECT_EQ(data.data(), first);  // the right width: written in place
  // Copying back does not resize. It needs 16 floats per name, and 36 is not 3 * 16 = 48, so it
  // refuses and logs both sizes.
  EXPECT_EQ(CopyMemoryLocalMat16ToBone(tree, handle), 0);
  EXPECT_TRUE(log.Has("(CopyMemoryLocalMat16ToBone) _data.size() != _map.size() * 16 !!!  _data.size()=36,_map.size()=3"));
  // The vector stays the same object while its size goes from 36 to 48 and back, so the reference
  // taken above remains usable.
  ASSERT_EQ(CopyBoneToMemoryLocalMat16(tree, handle), 1);
  EXPECT_EQ(data.size(), 48u);
  ASSERT_EQ(CopyBoneToMemoryDeltaMat12(tree, handle), 1);
  EXPECT_EQ(data.size(), 36u);
}

TEST_F(BoneMemoryTest, LocalMatricesGoBackIntoTheTree) {
  unsigned int handle = 0;
  std::vector<float>& data = Memory(kHipTailSpine, 16, &handle);
  ASSERT_EQ(CopyBoneToMemoryLocalMat16(tree, handle), 1);
  const Mat16 moved = ToMat16(Translate(4, 5, 6) * glm::mat4_cast(glm::angleAxis(0.3f, glm::vec3(1, 0, 0))));
  // Slot 2, the spine, starts at 2 * 16 = 32.
  std::copy(moved.begin(), moved.end(), data.begin() + 32);
  std::fill(data.begin() + 16, data.begin() + 32, 9.0f);  // the name the tree lacks: passed over
  const Mat16 hip = Local("hip");
  // Set to a different state on purpose, so that kSyncMatrix afterwards shows the copy marked the
  // matrix as the newer side. Without that mark the translation read below would still come from
  // the old parts.
  Bone("spine").localSync = animator::kSyncAgree;
  ASSERT_EQ(CopyMemoryLocalMat16ToBone(tree, handle), 1);
  EXPECT_EQ(Local("spine"), moved);
  EXPECT_EQ(Bone("spine").localSync, animator::kSyncMatrix);
  // The hip's slot was not edited, so its local must come through the trip out and back bit for
  // bit.
  EXPECT_EQ(Local("hip"), hip);
  float translation[3];
  ASSERT_EQ(GetBoneLocalTranslation(tree, "spine", translation), 1);  // the parts re-derived
  EXPECT_TRUE(Near(translation, std::vector<float>{4, 5, 6}.data(), 3));
}

TEST_F(BoneMemoryTest, MissingHandlesAreNamedTreeFirst) {
  kelo::test::LogCapture log;
  unsigned int handle = 0;
  std::vector<float>& data = Memory(kHipTailSpine, 12, &handle);
  const std::vector<float> before = data;
  const std::vector<std::pair<const char*, int (*)(unsigned int, unsigned int)>> copies = {
      {"CopyBoneToMemory", CopyBoneToMemory},
      {"CopyBoneToMemoryDeltaMat12", CopyBoneToMemoryDeltaMat12},
      {"CopyBoneToMemoryDeltaMat16", CopyBoneToMemoryDeltaMat16},
      {"CopyBoneToMemoryLocalMat16", CopyBoneToMemoryLocalMat16},
      {"CopyBoneToMemoryGlobalMat16", CopyBoneToMemoryGlobalMat16},
      {"CopyBoneToMemoryLocalTRS10", CopyBoneToMemoryLocalTRS10},
      {"CopyBoneToMemoryGlobalTRS10", CopyBoneToMemoryGlobalTRS10},
      {"CopyMemoryLocalMat16ToBone", CopyMemoryLocalMat16ToBone},
  };
  for (auto const& [name, copy] : copies) {
    const std::string prefix = std::string("(") + name + ") can not find ";
    log.Clear();
    // Both handles are missing here, and just the tree is reported: it is looked up first and the
    // call ends there.
    EXPECT_EQ(copy(0, 0), 0) << name;
    EXPECT_TRUE(log.Has(prefix + "bone uid=0")) << name;
    EXPECT_FALSE(log.Has("boneMemories")) << name;
    EXPECT_EQ(copy(0, handle), 0) << name;
    log.Clear();
    EXPECT_EQ(copy(tree, 0), 0) << name;
    EXPECT_TRUE(log.Has(prefix + "boneMemories UID=0")) << name;
  }
  // None of the refused calls may touch the buffer of the valid memory.
  EXPECT_EQ(data, before);
}

TEST_F(BoneMemoryTest, MemoriesMadeAfterAUidResetNeverShareAHandle) {
  unsigned int live = 0;
  std::vector<float>& liveData = Memory(kHipTailSpine, 12, &live);
  const float* liveStorage = liveData.data();
  // Restarts the count while the first memory is still registered, so new handles can run into its
  // number.
  animator::UID::Reset();
  std::vector<unsigned int> handles;
  // A count from 1 has to pass the living handle within this many steps; with live at 3, five
  // memories are made and none may be 3.
  for (unsigned int i = 0; i < live + 2; ++i) {
    std::vector<float>* data = nullptr;
    const unsigned int handle = CreateBoneAnimationMemoryVectorFloat(kHipTailSpine, &data);
    ASSERT_NE(handle, 0u);
    made.push_back(handle);
    EXPECT_NE(handle, live);
    EXPECT_NE(data, &liveData);
    // The uid inside the object and its key in the registry must stay equal, also where a number
    // had to be skipped.
    EXPECT_EQ(animator::boneMemories().at(handle)->uid, handle);
    EXPECT_EQ(&animator::boneMemories().at(handle)->data, data);
    for (unsigned int h : handles) EXPECT_NE(handle, h);
    handles.push_back(handle);
  }
  // The older memory must still be the one registered under its handle, with its buffer unmoved,
  // since callers may hold that address.
  EXPECT_EQ(&animator::boneMemories().at(live)->data, &liveData);
  EXPECT_EQ(liveData.data(), liveStorage);
}

TEST_F(BoneMemoryTest, SkinningWithTheRowsPlacesVerticesWhereTheTreeDoes) {
  unsigned int handle = 0;
  std::vector<float>& rows = Memory(R"({"hip":{"index":0},"spine":{"index":1},"head":{"index":2}})", 12, &handle);
  ASSERT_EQ(SetRootBoneMat(tree, ToMat16(Translate(0, 0, -1)).data()), 1);
  ASSERT_EQ(MulBoneLocalMatByName(tree, "spine", ToMat16(glm::rotate(glm::mat4(1.0f), 0.7f, {1, 0, 0})).data(), 1),
            1);
  // The order counts: globals from the locals, deltas from the globals, then the copy, which
  // recomputes nothing itself.
  ASSERT_EQ(BoneLocalToGlobal(tree), 1);
  ASSERT_EQ(BoneGlobalToDelta(tree), 1);
  ASSERT_EQ(CopyBoneToMemoryDeltaMat12(tree, handle), 1);
  // Vertices skinned fully to the head: one at its bind position lands at its current position,
  // one 0.3 along its bind y axis lands 0.3 along its current y axis.
  Mat16 invBind{};
  ASSERT_EQ(GetBoneInvBindMatByName(tree, "head", invBind.data()), 1);
  // Undoing the inverse bind gives the head's bind matrix; column 3 is its position and column 1
  // its y axis.
  const glm::mat4 bind = glm::inverse(ToMat4(invBind));
  const glm::mat4 global = ToMat4(Global("head"));
  // The head has index 2, so its rows start at 2 * 12 = 24.
  const float* slot = rows.data() + 24;
  for (float along : {0.0f, 0.3f}) {
    const glm::vec4 vertex = bind[3] + along * bind[1];
    float skinned[3];
    // Each row is multiplied with the vertex, whose w is 1, so the fourth float of the row is
    // added as it is.
    for (int r = 0; r < 3; ++r)
      skinned[r] = slot[4 * r] * vertex.x + slot[4 * r + 1] * vertex.y + slot[4 * r + 2] * vertex.z + slot[4 * r + 3];
    // The delta is global times inverse bind, and the vertex is bind times (0, along, 0, 1). The
    // bind parts cancel, which leaves global times (0, along, 0, 1).
    const glm::vec4 expected = global[3] + along * global[1];
    EXPECT_TRUE(Near(skinned, &expected[0], 3)) << along;
  }
  // Guards against an empty success: in the bind pose, identity rows would pass the checks above
  // as well.
  EXPECT_GT(glm::length(glm::vec3(global[3] - bind[3])), 0.25f);  // the pose moved the head
}

}  // namespace

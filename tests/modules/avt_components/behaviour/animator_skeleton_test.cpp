// The animator's skeleton tree: bone maps merged and separated with reference counts, the bone
// memories they share, the frame's passes into the skinning rows, and single-bone reads.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "tests/core/log_capture.h"
#include "tests/modules/avt_components/behaviour/animator_test_support.h"

namespace Controller {
namespace {

using test::Chain;
using test::HashOf;
using test::kRootSpineHead;
using test::LocalTranslation;
using test::Vec3;

// These tests merge bone maps into an animator's skeleton tree, separate them again and check
// which bones and bone memories remain. A bone map is known by its hash, and merging the same one
// again only raises a count on its shared memory. Whether a bone is in the tree is asked by
// reading its local translation, and whether a memory lives by copying into it. The frame tests
// follow the order the data needs: local transforms to global, global to delta, then the copy into
// the floats that renderers read.
bool HasBone(const AnimatorComponent& animator, const std::string& name) {
  std::array<float, 3> v{};
  return animator.GetBoneLocalTranslationFromSkeletonTree(name, v.data());
}

// The copy call returns 1 only if it finds the memory, so it serves as a probe. It also needs the
// animator's bone tree, which is why a check made after the animator is gone has to use another
// call. The capture takes the log output of an expected miss.
bool MemoryExists(const AnimatorComponent& animator, unsigned int memory) {
  kelo::test::LogCapture quiet;
  return CopyBoneToMemoryDeltaMat12(animator.m_bone_uid, memory) == 1;
}

TEST(SkeletonTree, HashZeroIsNoBoneMap) {
  AnimatorComponent animator;
  // The text is a valid skeleton, so the refusal comes from the zero hash alone, and nothing may
  // be left in the tree or the memories.
  EXPECT_FALSE(animator.MergeBoneToSkeletonTree(0, kRootSpineHead, 75));
  EXPECT_FALSE(animator.SeparateBoneFromSkeletonTree(0, kRootSpineHead));
  EXPECT_TRUE(animator.m_bone_memories.empty());
  EXPECT_FALSE(HasBone(animator, "Spine"));
  EXPECT_EQ(animator.GetBoneMemory(0), nullptr);
}

TEST(SkeletonTree, MergesAreCountedAndTheLastSeparationRemoves) {
  AnimatorComponent animator;
  const uint64_t hash = HashOf(kRootSpineHead);
  kelo::test::LogCapture log;
  ASSERT_TRUE(animator.MergeBoneToSkeletonTree(hash, kRootSpineHead, 75));
  ASSERT_TRUE(animator.MergeBoneToSkeletonTree(hash, kRootSpineHead, 75));
  EXPECT_TRUE(log.Has("MergeBoneToSkeletonTree: MergeBone bone_uid = " + std::to_string(animator.m_bone_uid) +
                      ", hash_code = " + std::to_string(hash)));
  std::shared_ptr<BoneMemory> memory = animator.GetBoneMemory(hash);
  ASSERT_NE(memory, nullptr);
  // The second merge adds to the count and makes no second memory: two merges, one entry.
  EXPECT_EQ(memory->refCount, 2);
  EXPECT_EQ(animator.m_bone_memories.size(), 1u);
  // Kept as a plain number so that the library can still be asked about the memory once the object
  // is gone.
  const unsigned int memoryUid = memory->memoryUid;

  EXPECT_TRUE(animator.SeparateBoneFromSkeletonTree(hash, kRootSpineHead));
  EXPECT_EQ(animator.GetBoneMemory(hash), memory);
  EXPECT_EQ(memory->refCount, 1);
  EXPECT_TRUE(HasBone(animator, "Head"));
  EXPECT_TRUE(MemoryExists(animator, memoryUid));

  // Had the second merge reached the library, its bones would outlive this separation.
  EXPECT_TRUE(animator.SeparateBoneFromSkeletonTree(hash, kRootSpineHead));
  EXPECT_TRUE(log.Has("SeparateBoneFromSkeletonTree: SeparateBone bone_uid = " + std::to_string(animator.m_bone_uid)));
  EXPECT_EQ(animator.GetBoneMemory(hash), nullptr);
  EXPECT_FALSE(HasBone(animator, "Head"));
  EXPECT_FALSE(HasBone(animator, "Root"));
  // The animator has dropped its entry, but this pointer still holds the memory; only letting go
  // of it frees the library's side.
  memory.reset();
  EXPECT_FALSE(MemoryExists(animator, memoryUid));
  // The count ended at zero and the entry went with it, so one separation too many is refused.
  EXPECT_FALSE(animator.SeparateBoneFromSkeletonTree(hash, kRootSpineHead));
}

// A renderer may still hold a bone memory, or a copy of its view, when the bone map is separated
// or the animator goes: the floats stay readable until the last holder lets go.
TEST(SkeletonTree, AHeldViewKeepsItsFloats) {
  // Declared outside the block so that it outlives the animator; the single element is replaced by
  // the real view below.
  NativeTypedArray<float> copy(1);
  unsigned int memoryUid = 0;
  {
    AnimatorComponent animator;
    const uint64_t hash = HashOf(kRootSpineHead);
    ASSERT_TRUE(animator.MergeBoneToSkeletonTree(hash, kRootSpineHead, 75));
    std::shared_ptr<BoneMemory> held = animator.GetBoneMemory(hash);
    memoryUid = held->memoryUid;
    animator.CopyToBoneMemory();
    // This copies the view and not the floats: it refers to the same memory and counts as one more
    // holder.
    copy = *held->data;
    ASSERT_TRUE(animator.SeparateBoneFromSkeletonTree(hash, kRootSpineHead));
    EXPECT_EQ(animator.GetBoneMemory(hash), nullptr);
    EXPECT_EQ(held->data->data()[0], 1.0f);
    EXPECT_TRUE(MemoryExists(animator, memoryUid));
    // From here on the copied view is the only holder left.
    held.reset();
    EXPECT_EQ(copy[11], 0.0f);
    EXPECT_TRUE(MemoryExists(animator, memoryUid));
  }
  // The animator is destroyed by now, and the view still covers 3 bones of 12 floats.
  EXPECT_EQ(copy.size(), 36u);
  EXPECT_EQ(copy[10], 1.0f);
  // Assigning a new array drops the last view of the memory, which has to free it.
  copy = NativeTypedArray<float>(1);
  kelo::test::LogCapture log;
  EXPECT_EQ(DeleteBoneAnimationMemory(memoryUid), 0);  // gone with the last view
}

TEST(SkeletonTree, SharedBonesStayForTheOtherBoneMap) {
  AnimatorComponent animator;
  const std::string body = kRootSpineHead;
  const std::string head =  // Head and a jaw under it, Head's parent outside this map
      R"({"Head":{"index":0,"parentname":"Spine","localpos":[0,1,0],"localrot":[0,0,0,1],"localscale":[1,1,1]},)"
      R"("Jaw":{"index":1,"parentname":"Head","localpos":[0,-0.2,0.1],"localrot":[0,0,0,1],"localscale":[1,1,1]}})";
  ASSERT_TRUE(animator.MergeBoneToSkeletonTree(HashOf(body), body, 75));
  ASSERT_TRUE(animator.MergeBoneToSkeletonTree(HashOf(head), head, 75));
  EXPECT_TRUE(animator.SeparateBoneFromSkeletonTree(HashOf(body), body));
  // Head is in both maps and stays for the second one. Spine was only in the separated map and
  // goes, although Head names it as its parent.
  EXPECT_TRUE(HasBone(animator, "Head"));
  EXPECT_TRUE(HasBone(animator, "Jaw"));
  EXPECT_FALSE(HasBone(animator, "Spine"));
  EXPECT_NE(animator.GetBoneMemory(HashOf(head)), nullptr);
}

TEST(SkeletonTree, FortyBonesGiveTwelveFloatsEach) {
  AnimatorComponent animator;
  const std::string chain = Chain(40);
  ASSERT_TRUE(animator.MergeBoneToSkeletonTree(HashOf(chain), chain, 75));
  const auto memory = animator.GetBoneMemory(HashOf(chain));
  ASSERT_NE(memory, nullptr);
  EXPECT_EQ(memory->boneCount, 40u);
  // 40 bones of 12 floats, a 3 by 4 matrix each, make 480.
  EXPECT_EQ(memory->data->size(), 480u);
  // The 75 given to the merge is stored as a limit and doesn't size the array, which would
  // otherwise hold 900 floats.
  EXPECT_EQ(memory->maxBones, 75);
  EXPECT_EQ(memory->refCount, 1);
  EXPECT_EQ(memory->texture, nullptr);
}

// Spine moved 10 up from its rest place: its skinning rows and its child's carry the move in
// their last column, the root's stay identity, and the rest pose brings it back.
TEST(SkeletonTree, PassesFillTheSkinningRowsInPlace) {
  AnimatorComponent animator;
  const uint64_t hash = HashOf(kRootSpineHead);
  ASSERT_TRUE(animator.MergeBoneToSkeletonTree(hash, kRootSpineHead, 75));
  const auto memory = animator.GetBoneMemory(hash);
  // Taken before the passes to show later that the floats are rewritten in place and not moved to
  // a new array.
  const float* rows = memory->data->data();

  // Spine rests at 1, so 11 is a move of 10.
  const float moved[] = {0.0f, 11.0f, 0.0f};
  ASSERT_TRUE(animator.SetBoneLocalTranslationToSkeletonTree("Spine", moved));
  // The order matters: the delta pass works on the globals computed here, and the copy hands on
  // the deltas.
  EXPECT_TRUE(animator.SkeletonTreeLocalToGlobal());
  EXPECT_TRUE(animator.SkeletonTreeGlobalToDelta());
  animator.CopyToBoneMemory();
  EXPECT_EQ(memory->data->data(), rows);  // the renderer's view still reads the same floats
  const std::vector<float> identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
  // Element 7 ends the second of three rows of four and holds the move along y.
  const std::vector<float> spine{1, 0, 0, 0, 0, 1, 0, 10, 0, 0, 1, 0};
  for (int bone = 0; bone < 3; ++bone) {
    const std::vector<float> got(rows + bone * 12, rows + bone * 12 + 12);
    // Head is compared with Spine's rows: its own local transform didn't change, so it moves by
    // the same 10.
    for (int i = 0; i < 12; ++i) EXPECT_NEAR(got[i], (bone == 0 ? identity : spine)[i], 1e-5f) << bone << " " << i;
  }
  std::array<float, 3> global{};
  ASSERT_TRUE(animator.GetBoneGlobalTranslationFromSkeletonTree("Head", global.data()));
  // 11 for Spine plus Head's own 1.
  EXPECT_NEAR(global[1], 12.0f, 1e-5f);  // the child follows

  EXPECT_TRUE(animator.ResetSkeletonTreeToLocalOrigin());
  EXPECT_EQ(LocalTranslation(animator, "Spine"), (Vec3{0, 1, 0}));
}

TEST(SkeletonTree, BonesTheTreeLacksAreNotRead) {
  AnimatorComponent animator;
  ASSERT_TRUE(animator.MergeBoneToSkeletonTree(HashOf(kRootSpineHead), kRootSpineHead, 75));
  ASSERT_TRUE(animator.SkeletonTreeLocalToGlobal());
  using Read = bool (AnimatorComponent::*)(const std::string&, float*) const;
  // The eight readers share one signature, so a table of member pointers puts them through the
  // same checks.
  const Read reads[] = {&AnimatorComponent::GetBoneGlobalMatFromSkeletonTree,
                        &AnimatorComponent::GetBoneDeltaMatFromSkeletonTree,
                        &AnimatorComponent::GetBoneLocalRotationFromSkeletonTree,
                        &AnimatorComponent::GetBoneLocalScaleFromSkeletonTree,
                        &AnimatorComponent::GetBoneLocalTranslationFromSkeletonTree,
                        &AnimatorComponent::GetBoneGlobalRotationFromSkeletonTree,
                        &AnimatorComponent::GetBoneGlobalScaleFromSkeletonTree,
                        &AnimatorComponent::GetBoneGlobalTranslationFromSkeletonTree};
  for (const Read read : reads) {
    // Sixteen floats have room for the largest result, a 4 by 4 matrix. The fill of 7 shows
    // whether a failed read wrote anything.
    std::array<float, 16> out;
    out.fill(7.0f);
    EXPECT_FALSE((animator.*read)("Tail", out.data()));
    EXPECT_EQ(out, (std::array<float, 16>{7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7}));
    EXPECT_TRUE((animator.*read)("Head", out.data()));
  }
  // A quarter turn about z in x, y, z, w order: the sine and cosine of 45 degrees are both about
  // 0.7071.
  const float q[] = {0, 0, 0.7071068f, 0.7071068f};
  EXPECT_FALSE(animator.SetBoneLocalRotationToSkeletonTree("Tail", q));
  // The rotation only stands in as a buffer with at least three floats; the missing bone makes the
  // call fail.
  EXPECT_FALSE(animator.SetBoneLocalTranslationToSkeletonTree("Tail", q));
  EXPECT_TRUE(animator.SetBoneLocalRotationToSkeletonTree("Head", q));
  std::array<float, 4> r{};
  ASSERT_TRUE(animator.GetBoneLocalRotationFromSkeletonTree("Head", r.data()));
  EXPECT_NEAR(r[2], 0.7071068f, 1e-6f);
  EXPECT_NEAR(r[3], 0.7071068f, 1e-6f);

  // With no bone memory the copy has nothing to do.
  AnimatorComponent empty;
  kelo::test::LogCapture log;
  empty.CopyToBoneMemory();
  // An empty log shows that the copy ended without reporting an error.
  EXPECT_EQ(log.text(), "");
}

}  // namespace
}  // namespace Controller

#include "core/ecs/transform_manager.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <memory>
#include <vector>

#include "core/ecs/entity_manager.h"
#include "core/ecs/transform_manager_impl.h"
#include "log_capture.h"

namespace kelo {
namespace {

using Instance = TransformManager::Instance;
const glm::mat4 kIdentity(1.0f);

glm::mat4 Translation(float x, float y, float z = 0) { return glm::translate(kIdentity, {x, y, z}); }

class TransformTest : public ::testing::Test {
 protected:
  std::shared_ptr<TransformManagerImpl> impl = std::make_shared<TransformManagerImpl>();
  TransformManager& tm = *impl;  // the facade the other managers see
};

TEST_F(TransformTest, NewRecordIsIdentityWithoutParent) {
  impl->create(Entity(1));
  const Instance i = tm.getInstance(Entity(1));
  ASSERT_EQ(i, Instance(1));
  EXPECT_EQ(tm.getTransform(i), kIdentity);
  EXPECT_EQ(tm.getWorldTransform(i), kIdentity);
  EXPECT_TRUE(tm.getParent(i).isNull());
  EXPECT_EQ(tm.getChildCount(i), 0u);
  EXPECT_FALSE(tm.hasComponent(Entity()));
  tm.create(Entity(), Instance(), Translation(1, 2));  // the null entity is ignored
  EXPECT_EQ(impl->getComponentCount(), 1u);
}

TEST_F(TransformTest, SetAndTranslateLocal) {
  impl->create(Entity(1));
  const Instance i = tm.getInstance(Entity(1));
  glm::mat4 m = glm::rotate(Translation(3, 4, 5), 0.5f, {0, 0, 1});
  tm.setTransform(i, m);
  EXPECT_EQ(tm.getWorldTransform(i), m);
  tm.translate(i, {1, 2, 3});
  glm::mat4 expected = m;
  expected[3][0] += 1;
  expected[3][1] += 2;
  expected[3][2] += 3;
  EXPECT_EQ(tm.getTransform(i), expected);  // only elements 12, 13 and 14 change
  // Instance 0 changes nothing and reads the identity; so does an instance past the end.
  tm.setTransform(Instance(), m);
  tm.translate(Instance(), {1, 1, 1});
  tm.translate(Instance(99), {1, 1, 1});
  EXPECT_EQ(tm.getTransform(Instance()), kIdentity);
  EXPECT_EQ(tm.getWorldTransform(Instance(99)), kIdentity);
}

TEST_F(TransformTest, SecondCreateUpdatesRecordAndWarns) {
  test::LogCapture log;
  impl->create(Entity(1));
  impl->create(Entity(2));
  tm.create(Entity(2), tm.getInstance(Entity(1)), Translation(5, 0));
  EXPECT_EQ(tm.getInstance(Entity(2)), Instance(2));
  EXPECT_EQ(impl->getComponentCount(), 2u);
  EXPECT_EQ(tm.getParent(Instance(2)), Entity(1));
  EXPECT_EQ(tm.getTransform(Instance(2)), Translation(5, 0));
  EXPECT_TRUE(log.contains("Entity:2 already comtains a Transform component:2"));
}

TEST_F(TransformTest, ChildrenFollowParentWorld) {
  impl->create(Entity(1));
  const Instance root = tm.getInstance(Entity(1));
  tm.create(Entity(2), root, Translation(1, 0));
  tm.create(Entity(3), tm.getInstance(Entity(2)), Translation(0, 1));
  tm.setTransform(root, Translation(10, 20));
  EXPECT_EQ(tm.getWorldTransform(tm.getInstance(Entity(3))), Translation(11, 21));
  tm.translate(tm.getInstance(Entity(2)), {0, 0, 7});
  EXPECT_EQ(tm.getWorldTransform(tm.getInstance(Entity(3))), Translation(11, 21, 7));
}

TEST_F(TransformTest, ChildListReadsInListOrder) {
  impl->create(Entity(1));
  const Instance p = tm.getInstance(Entity(1));
  for (uint32_t e = 2; e <= 4; ++e) tm.create(Entity(e), p);
  EXPECT_EQ(tm.getChildCount(p), 3u);
  Entity out[3];
  ASSERT_EQ(tm.getChildren(p, out, 2), 2u);
  std::vector<uint32_t> viaIterator;
  for (auto it = tm.getChildrenBegin(p); it != tm.getChildrenEnd(p); ++it) viaIterator.push_back((*it).asValue());
  EXPECT_EQ(viaIterator, (std::vector<uint32_t>{4, 3, 2}));
  Entity all[3];
  ASSERT_EQ(tm.getChildren(p, all, 3), 3u);
  EXPECT_EQ(out[0], all[0]);
  EXPECT_EQ(out[1], all[1]);
  EXPECT_EQ(tm.getChildren(p, out, 0), 0u);
  // Newest child first.
  EXPECT_EQ((std::vector<Entity>(all, all + 3)), (std::vector<Entity>{Entity(4), Entity(3), Entity(2)}));
}

std::vector<Entity> Children(const TransformManager& tm, Instance parent) {
  std::vector<Entity> out(tm.getChildCount(parent));
  out.resize(tm.getChildren(parent, out.data(), out.size()));
  return out;
}

// Parent 1 with children 2, 3 and 4, listed newest first: 4, 3, 2.
TEST_F(TransformTest, RemoveNodeUnlinksFirstMiddleAndLastChild) {
  const struct {
    uint32_t removed;
    std::vector<Entity> left;
  } cases[] = {{4, {Entity(3), Entity(2)}}, {3, {Entity(4), Entity(2)}}, {2, {Entity(4), Entity(3)}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.removed);
    TransformManagerImpl m;
    m.create(Entity(1));
    for (uint32_t e = 2; e <= 4; ++e) m.create(Entity(e), Instance(1));
    m.removeNode(c.removed);
    EXPECT_EQ(Children(m, Instance(1)), c.left);
    EXPECT_EQ(m.getParent(Instance(c.removed)), Entity(1));  // its own links are kept
    // The back links of the list stay right: a second removal still reads true.
    m.removeNode(m.getInstance(c.left.back()).asValue());
    EXPECT_EQ(Children(m, Instance(1)), std::vector<Entity>{c.left.front()});
  }
  TransformManagerImpl m;
  m.removeNode(0);
  m.removeNode(5);  // nothing there: nothing happens
  EXPECT_EQ(m.getComponentCount(), 0u);
}

TEST_F(TransformTest, SwapNodeLeavesLinksThatUpdateNodeRepoints) {
  // 1 holds 4, 3, 2; 5 is a root holding 6.
  impl->create(Entity(1));
  for (uint32_t e = 2; e <= 4; ++e) tm.create(Entity(e), Instance(1));
  impl->create(Entity(5));
  tm.create(Entity(6), Instance(5), Translation(0, 1));

  impl->swapNode(3, 5);
  EXPECT_EQ(tm.getInstance(Entity(3)), Instance(5));
  EXPECT_EQ(tm.getInstance(Entity(5)), Instance(3));
  // The neighbours still name the old slots: 4's next link reaches entity 5, whose record ends
  // the list, and 6 names slot 5, where entity 3 now is.
  EXPECT_EQ(Children(*impl, Instance(1)), (std::vector<Entity>{Entity(4), Entity(5)}));
  EXPECT_EQ(tm.getParent(tm.getInstance(Entity(6))), Entity(3));

  impl->updateNode(5);
  impl->updateNode(3);
  EXPECT_EQ(Children(*impl, Instance(1)), (std::vector<Entity>{Entity(4), Entity(3), Entity(2)}));
  EXPECT_EQ(Children(*impl, tm.getInstance(Entity(5))), std::vector<Entity>{Entity(6)});
  EXPECT_EQ(tm.getParent(tm.getInstance(Entity(6))), Entity(5));
  tm.setTransform(tm.getInstance(Entity(5)), Translation(7, 0));
  EXPECT_EQ(tm.getWorldTransform(tm.getInstance(Entity(6))), Translation(7, 1));
  // The back links were re-pointed too: unlinking 2 leaves 4 and 3.
  impl->removeNode(tm.getInstance(Entity(2)).asValue());
  EXPECT_EQ(Children(*impl, Instance(1)), (std::vector<Entity>{Entity(4), Entity(3)}));
}

TEST_F(TransformTest, TerminateAndGcKeepEveryRecord) {
  impl->create(Entity(1));
  tm.create(Entity(2), Instance(1), Translation(1, 0));
  EXPECT_TRUE(impl->getWorldTransforms().empty());
  impl->terminate();
  impl->gc(EntityManager::get());
  EXPECT_EQ(impl->getComponentCount(), 2u);
  EXPECT_EQ(tm.getWorldTransform(tm.getInstance(Entity(2))), Translation(1, 0));
}

TEST_F(TransformTest, SwapWithLastKeepsEveryRecordReachable) {
  impl->create(Entity(1));
  impl->create(Entity(2));
  tm.create(Entity(3), Instance(), Translation(3, 3));
  tm.destroy(Entity(1));
  EXPECT_EQ(tm.getInstance(Entity(3)), Instance(1));  // moved from instance 3
  EXPECT_EQ(tm.getInstance(Entity(2)), Instance(2));
  EXPECT_EQ(tm.getTransform(Instance(1)), Translation(3, 3));
  EXPECT_FALSE(tm.hasComponent(Entity(1)));
  tm.destroy(Entity(1));  // no record: nothing
  tm.destroy(Entity(77));
  EXPECT_EQ(impl->getComponentCount(), 2u);
}

TEST_F(TransformTest, MovedRecordKeepsItsLinks) {
  // Entity 1 is the parent of 2, 9 and 5; 5 is the parent of 3. Destroying 9 and 4 moves the
  // records of 3 and then 5 into the freed slots.
  impl->create(Entity(1));
  const Instance r = tm.getInstance(Entity(1));
  tm.create(Entity(2), r);
  tm.create(Entity(9), r);  // instance 3, destroyed below
  tm.create(Entity(4), Instance());
  tm.create(Entity(5), r);
  tm.create(Entity(3), tm.getInstance(Entity(5)), Translation(0, 1));
  tm.setParent(tm.getInstance(Entity(3)), tm.getInstance(Entity(5)));
  tm.destroy(Entity(9));  // Entity(3)'s record moves into instance 3
  tm.destroy(Entity(4));  // Entity(5)'s record moves into instance 4
  tm.setTransform(r, Translation(100, 0));
  EXPECT_EQ(tm.getParent(tm.getInstance(Entity(3))), Entity(5));
  EXPECT_EQ(tm.getParent(tm.getInstance(Entity(5))), Entity(1));
  EXPECT_EQ(tm.getChildCount(r), 2u);
  EXPECT_EQ(tm.getChildCount(tm.getInstance(Entity(5))), 1u);
  EXPECT_EQ(tm.getWorldTransform(tm.getInstance(Entity(3))), Translation(100, 1));
}

TEST_F(TransformTest, DestroyedParentLeavesNoStaleLink) {
  impl->create(Entity(1));
  tm.create(Entity(2), tm.getInstance(Entity(1)), Translation(1, 0));
  tm.create(Entity(3), tm.getInstance(Entity(2)), Translation(0, 1));
  tm.setTransform(tm.getInstance(Entity(1)), Translation(10, 0));
  tm.destroy(Entity(1));
  // Entity 2 is a root now; its world matrix stays as last computed until it changes.
  const Instance two = tm.getInstance(Entity(2));
  EXPECT_TRUE(tm.getParent(two).isNull());
  EXPECT_EQ(tm.getWorldTransform(two), Translation(11, 0));
  // Reusing the freed slot must not re-attach the orphan to the newcomer.
  impl->create(Entity(4));
  tm.setTransform(tm.getInstance(Entity(4)), Translation(50, 50));
  tm.setTransform(two, Translation(1, 0));
  EXPECT_EQ(tm.getWorldTransform(two), Translation(1, 0));
  EXPECT_EQ(tm.getWorldTransform(tm.getInstance(Entity(3))), Translation(1, 1));
  EXPECT_EQ(tm.getChildCount(tm.getInstance(Entity(4))), 0u);
}

TEST_F(TransformTest, SetParentRefusesCyclesAndUnknownParents) {
  test::LogCapture log;
  impl->create(Entity(1));
  tm.create(Entity(2), tm.getInstance(Entity(1)));
  tm.create(Entity(3), tm.getInstance(Entity(2)));
  const Instance one = tm.getInstance(Entity(1)), three = tm.getInstance(Entity(3));
  tm.setParent(one, three);  // would close a loop
  tm.setParent(one, one);
  tm.setParent(one, Instance(42));
  EXPECT_TRUE(tm.getParent(one).isNull());
  EXPECT_EQ(log.count("cannot take transform parent"), 3u);
  // Moving a record re-links the child lists; matrices wait for the next change.
  tm.setParent(three, one);
  EXPECT_EQ(tm.getChildCount(one), 2u);
  EXPECT_EQ(tm.getChildCount(tm.getInstance(Entity(2))), 0u);
  tm.setParent(three, Instance());
  EXPECT_EQ(tm.getChildCount(one), 1u);
  tm.setTransform(one, Translation(5, 5));
  EXPECT_EQ(tm.getWorldTransform(three), kIdentity);
}

TEST_F(TransformTest, DeepHierarchyUpdatesWithoutRecursion) {
  // A chain this long would overflow a recursive walk.
  constexpr uint32_t kDepth = 100000;
  impl->create(Entity(1));
  for (uint32_t e = 2; e <= kDepth; ++e) tm.create(Entity(e), Instance(e - 1), Translation(1, 0));
  tm.setTransform(Instance(1), Translation(0, 2));
  EXPECT_EQ(tm.getWorldTransform(Instance(kDepth)), Translation(float(kDepth - 1), 2));
}

}  // namespace
}  // namespace kelo

/*
 * Checks the BVH model from the bottom up: the matrix helpers, the per-frame stores of a joint,
 * the channel count of a model, and the pass that turns channel values into a world matrix and
 * position for each joint and frame. That pass starts at the root and goes down through the child
 * lists, each joint building on its parent's matrix. A three-joint chain supplies the hierarchy
 * and motion values, and its frame count and channel order can be altered before the pass runs.
 * Matrices are glm's, indexed by column and then row.
 */
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "modules/avt_components/rigging/bvh_parser/bvh.h"
#include "tests/core/log_capture.h"

namespace {

using bvh::Bvh;
using bvh::Joint;
namespace utils = bvh::utils;

// Sets the link to the parent only. The parent's child list and the model's joint list are left to
// the caller, as the constructor of Chain shows.
std::shared_ptr<Joint> MakeJoint(const std::string& name, glm::vec3 offset, std::vector<Joint::Channel> channels,
                                 const std::shared_ptr<Joint>& parent = nullptr) {
  auto j = std::make_shared<Joint>();
  j->set_name(name);
  j->set_offset(offset);
  j->set_channels_order(std::move(channels));
  j->set_parent(parent);
  return j;
}

const std::vector<Joint::Channel> kRootChannels = {Joint::XPOSITION, Joint::YPOSITION, Joint::ZPOSITION,
                                                   Joint::ZROTATION, Joint::XROTATION, Joint::YROTATION};

// The default tolerance allows for float rounding; passing 0 demands equal values.
void ExpectMatrix(const glm::mat4& expected, const glm::mat4& actual, float tolerance = 1e-5f) {
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) EXPECT_NEAR(expected[c][r], actual[c][r], tolerance) << "column " << c << " row " << r;
}

TEST(BvhRotationMatrix, QuarterTurnsAreExact) {
  // Compared with EXPECT_EQ on purpose: the plain float cosine of 90 degrees is a tiny nonzero
  // number, so these zeros hold only because the helper snaps them. Column 0 becoming (0, 1, 0)
  // means that X turns onto Y.
  const glm::mat4 z = utils::rotation_matrix(90, utils::Z);
  EXPECT_EQ(z[0][0], 0.0f);
  EXPECT_EQ(z[0][1], 1.0f);
  EXPECT_EQ(z[1][0], -1.0f);
  EXPECT_EQ(z[1][1], 0.0f);
  EXPECT_EQ(z[2][2], 1.0f);
  // The snapped zeros are never negative zeros.
  EXPECT_FALSE(std::signbit(utils::rotation_matrix(180, utils::X)[2][1]));
  // Column 1, row 2 is the sine of the angle for a turn about X, so -90 degrees gives -1.
  EXPECT_EQ(utils::rotation_matrix(-90, utils::X)[1][2], -1.0f);
  EXPECT_EQ(utils::rotation_matrix(90, utils::Y)[0][2], -1.0f);
  EXPECT_EQ(utils::rotation_matrix(90, utils::Y)[2][0], 1.0f);
  // Any axis but X and Y turns about Z.
  ExpectMatrix(utils::rotation_matrix(30, utils::Z), utils::rotation_matrix(30, utils::Axis(7)), 0.0f);
  // Agrees with the right-handed rotation of glm at angles off the quarter turns.
  ExpectMatrix(glm::rotate(glm::mat4(1), glm::radians(33.0f), {1, 0, 0}), utils::rotation_matrix(33, utils::X));
  ExpectMatrix(glm::rotate(glm::mat4(1), glm::radians(-71.0f), {0, 1, 0}), utils::rotation_matrix(-71, utils::Y));
}

TEST(BvhMatrixHelpers, TranslateShiftsColumnThreeUnrotated) {
  // The shift is added without being turned by the matrix. Multiplying by a translation on the
  // right, as glm::translate does, would turn (1, 2, 3) into (-2, 1, 3) here.
  const glm::mat4 m = utils::translate(utils::rotation_matrix(90, utils::Z), {1, 2, 3});
  EXPECT_EQ(glm::vec3(m[3]), glm::vec3(1, 2, 3));
  EXPECT_EQ(m[0][1], 1.0f);
  // The rotate helper multiplies on the right, so the newly added turn is the inner one.
  ExpectMatrix(utils::rotation_matrix(20, utils::Z) * utils::rotation_matrix(40, utils::X),
               utils::rotate(utils::rotation_matrix(20, utils::Z), 40, utils::X));
}

TEST(BvhMatrixHelpers, TextForms) {
  // A vector has no separator after its last number, while a matrix row ends with a comma and a
  // space before the line break.
  EXPECT_EQ(utils::vec3tos({1, -0.5f, 0}), "1.000000, -0.500000, 0.000000\n");
  const std::string identity = utils::mat4tos(glm::mat4(1));
  EXPECT_EQ(identity.substr(0, identity.find('\n') + 1), "1.000000, 0.000000, 0.000000, 0.000000, \n");
  // Rows of the text are rows of the matrix: the translation ends rows 0 to 2.
  const std::string moved = utils::mat4tos(utils::translate(glm::mat4(1), {7, 8, 9}));
  EXPECT_NE(moved.find("0.000000, 1.000000, 0.000000, 8.000000, \n"), std::string::npos);
}

TEST(BvhJoint, NewJointAndFrameStores) {
  Joint j;
  EXPECT_EQ(j.channel_name(), (std::vector<std::string>{"XPOSITION", "YPOSITION", "ZPOSITION", "ZROTATION",
                                                        "XROTATION", "YROTATION"}));
  EXPECT_EQ(j.offset(), glm::vec3(0));
  EXPECT_TRUE(j.channels_order().empty() && j.children().empty() && j.ltm().empty() && j.pos().empty());

  const glm::mat4 a(2), b(3), c(4);
  // The frame number chooses between two actions: below the stored count it replaces that entry,
  // otherwise it appends at the end whatever the number is. Frame 3 on a store of one entry
  // therefore lands at index 1.
  j.set_ltm(a, 0);  // nothing stored: appends
  j.set_ltm(b, 3);  // beyond the end: appends
  ASSERT_EQ(j.ltm().size(), 2u);
  j.set_ltm(c, 0);  // an existing entry is replaced, frame 0 included
  EXPECT_EQ(j.ltm(), (std::vector<glm::mat4>{c, b}));
  // The frames 2, 3 and 4 each equal the stored count when they arrive, so all three append and
  // give c, b, a, a, a. Writing b at 3 then replaces the fourth entry.
  for (int i = 0; i < 3; ++i) j.set_ltm(a, 2 + unsigned(i));
  j.set_ltm(b, 3);
  EXPECT_EQ(j.ltm(), (std::vector<glm::mat4>{c, b, a, b, a}));
  j.set_pos({1, 1, 1}, 0);
  // Positions follow the same rule, so the second write to frame 0 leaves a single entry.
  j.set_pos({2, 2, 2}, 0);
  EXPECT_EQ(j.pos(), std::vector<glm::vec3>{glm::vec3(2)});
}

TEST(BvhModel, AddJointCountsChannels) {
  Bvh model;
  EXPECT_FALSE(model.root_joint());
  EXPECT_EQ(model.num_frames(), 0u);
  EXPECT_EQ(model.frame_time(), 0.0);
  model.add_joint(MakeJoint("root", {}, kRootChannels));
  model.add_joint(MakeJoint("End Site", {}, {}));
  // Six from the root and none from the End Site, which still counts as a joint.
  EXPECT_EQ(model.num_channels(), 6u);
  EXPECT_EQ(model.joints().size(), 2u);
}

// A root, a child that carries position channels, and the child's End Site.
struct Chain {
  Bvh model;
  std::shared_ptr<Joint> root, child, end;
  // Takes six values per frame for the root and four for the child (X position, then Z, X and Y
  // rotation). The root's list sets the frame count, so the child's list needs at least as many
  // entries.
  Chain(std::vector<std::vector<float>> root_frames, std::vector<std::vector<float>> child_frames) {
    root = MakeJoint("root", {1, 2, 3}, kRootChannels);
    child = MakeJoint("child", {0, 5, 0}, {Joint::XPOSITION, Joint::ZROTATION, Joint::XROTATION, Joint::YROTATION},
                      root);
    end = MakeJoint("End Site", {0, 1, 0}, {}, child);
    root->set_children({child});
    child->set_children({end});
    for (auto& j : {root, child, end}) model.add_joint(j);
    model.set_root_joint(root);
    model.set_num_frames(uint32_t(root_frames.size()));
    for (size_t f = 0; f < root_frames.size(); ++f) {
      root->add_frame_motion_data(root_frames[f]);
      child->add_frame_motion_data(child_frames[f]);
      // The End Site has no channels but still gets an empty entry, which keeps one entry per
      // frame in each joint.
      end->add_frame_motion_data({});
    }
  }
};

TEST(BvhRecalculate, RootTranslatesByOffsetPlusChannelsAndRotatesExactly) {
  Chain chain({{10, 20, 30, 90, 0, 0}}, {{0, 0, 0, 0}});
  chain.model.recalculate_joints_ltm();
  ASSERT_EQ(chain.root->ltm().size(), 1u);
  const glm::mat4& m = chain.root->ltm()[0];
  // The model adds the root's position channels to its offset: 1 + 10, 2 + 20, 3 + 30. The input
  // processor differs here, as there the channels replace the offset.
  EXPECT_EQ(glm::vec3(m[3]), glm::vec3(11, 22, 33));
  const glm::mat4 z = utils::rotation_matrix(90, utils::Z);
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) EXPECT_EQ(m[c][r], z[c][r]) << c << "," << r;
  EXPECT_EQ(chain.root->pos(), std::vector<glm::vec3>{glm::vec3(11, 22, 33)});
}

TEST(BvhRecalculate, ChildFollowsParentAndIgnoresItsPositionChannels) {
  // The two chains differ just in the child's X position, 99 against 0, so equal matrices prove
  // that this channel is ignored. The root's quarter turn about Z carries the child's offset (0,
  // 5, 0) to (-5, 0, 0), which puts the child at (6, 22, 33).
  Chain moved({{10, 20, 30, 90, 0, 0}}, {{99, 0, 0, 0}});
  Chain still({{10, 20, 30, 90, 0, 0}}, {{0, 0, 0, 0}});
  moved.model.recalculate_joints_ltm();
  still.model.recalculate_joints_ltm();
  EXPECT_EQ(moved.child->ltm()[0], still.child->ltm()[0]);
  // The child's origin: the root's frame applied to its offset, before its own rotation.
  EXPECT_NEAR(glm::distance(moved.child->pos()[0], glm::vec3(11 - 5, 22, 33)), 0.0f, 1e-5f);
  // The End Site is its parent's matrix times its offset translation.
  ExpectMatrix(moved.child->ltm()[0] * utils::translate(glm::mat4(1), {0, 1, 0}), moved.end->ltm()[0]);
}

TEST(BvhRecalculate, RotationsComposeInChannelOrder) {
  Chain zxy({{0, 0, 0, 0, 0, 0}}, {{0, 30, 40, 50}});
  zxy.model.recalculate_joints_ltm();
  const glm::mat4 expected = zxy.root->ltm()[0] * utils::translate(glm::mat4(1), {0, 5, 0}) *
                             utils::rotation_matrix(30, utils::Z) * utils::rotation_matrix(40, utils::X) *
                             utils::rotation_matrix(50, utils::Y);
  ExpectMatrix(expected, zxy.child->ltm()[0]);

  Chain xyz({{0, 0, 0, 0, 0, 0}}, {{0, 30, 40, 50}});
  // The values are stored by place and not by kind. With this order the same 30, 40 and 50 become
  // turns about X, Y and Z, and the pass reads the order when it runs.
  xyz.child->set_channels_order({Joint::XPOSITION, Joint::XROTATION, Joint::YROTATION, Joint::ZROTATION});
  xyz.model.recalculate_joints_ltm();
  ExpectMatrix(xyz.root->ltm()[0] * utils::translate(glm::mat4(1), {0, 5, 0}) *
                   utils::rotation_matrix(30, utils::X) * utils::rotation_matrix(40, utils::Y) *
                   utils::rotation_matrix(50, utils::Z),
               xyz.child->ltm()[0]);
}

TEST(BvhRecalculate, SecondPassReplacesAndZeroFramesStillVisitsEveryJoint) {
  Chain chain({{1, 2, 3, 0, 0, 0}, {4, 5, 6, 0, 90, 0}, {7, 8, 9, 0, 0, 90}}, {{0, 0, 0, 0}, {0, 10, 0, 0}, {0, 0, 0, 10}});
  chain.model.recalculate_joints_ltm();
  // A copy, so the second pass cannot change what it is compared with.
  const auto first_ltm = chain.child->ltm();
  const auto first_pos = chain.child->pos();
  chain.model.recalculate_joints_ltm(chain.root);
  EXPECT_EQ(chain.child->ltm(), first_ltm);
  EXPECT_EQ(chain.child->pos(), first_pos);
  // Still one entry per frame; a pass that appended would have left six.
  EXPECT_EQ(chain.end->ltm().size(), 3u);

  // With zero frames nothing is stored, so the log lines are what shows that the pass reached each
  // joint.
  Chain empty({}, {});
  kelo::test::LogCapture log;
  empty.model.recalculate_joints_ltm();
  EXPECT_TRUE(empty.root->ltm().empty() && empty.end->pos().empty());
  for (const char* name : {"root", "child", "End Site"})
    EXPECT_TRUE(log.Has(std::string("recalculate_joints_ltm: ") + name)) << name;

  // No root and no start: nothing, not even a log line.
  Bvh none;
  // The lines logged for the empty chain would otherwise fail the check for an empty log.
  log.Clear();
  none.recalculate_joints_ltm();
  EXPECT_EQ(log.text(), "");
}

TEST(BvhRecalculate, ShortChannelDataReadsZerosInsteadOfOverrunning) {
  Chain chain({{10, 20, 30, 0, 0, 0}}, {{0, 0, 0, 0}});
  chain.model.set_num_frames(2);  // a frame the joints carry no values for
  chain.model.recalculate_joints_ltm();
  ASSERT_EQ(chain.root->ltm().size(), 2u);
  // The missing channel values count as zero, which leaves the root at its bare offset of (1, 2,
  // 3).
  EXPECT_EQ(glm::vec3(chain.root->ltm()[1][3]), glm::vec3(1, 2, 3));
}

}  // namespace
